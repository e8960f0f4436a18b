#include "raise.h"

#include "logger.h"
#include "result_info.h"
#include "utf.h"

namespace Korvel
{

std::wstring DescribeForLog(const Result& result)
{
    std::wstring text = CResultInfo().GetDescription(result);
    if (result.mResult == ERR_ENGINE)
    {
        text += L" | ";
        if (result.HasEngineMessage())
            text += Utf8ToWide(std::string(result.EngineMessage()));
    }
    return text;
}

void RaiseResult(const Result& result, int line)
{
    const auto stack = gCallStack.GetStack();
    const std::string function = stack.empty() ? std::string("?") : stack.back();
    KV_LOG(LOG_WARNING) << "Korvel exception <" << DescribeForLog(result) << "> in " << function << ", " << line;
    gLogFile << gCallStack;
    throw result;
}

} // namespace Korvel
