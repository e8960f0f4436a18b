/*
 * Turns a failure into a log entry and an exception, and decides how much of the engine's text the
 * entry shows. RaiseResult logs what DescribeForLog returns and then throws the Result it was
 * given, so masking changes the log and not what the catcher receives. The masking switch is one
 * static flag for the whole process, off until SetLogContentMasked turns it on.
 */
#include "raise.h"

#include "logger.h"
#include "result_info.h"
#include "utf.h"

namespace Korvel
{

namespace
{
bool& LogContentMasked()
{
    static bool masked = false;
    return masked;
}
} // namespace

void SetLogContentMasked(bool masked)
{
    LogContentMasked() = masked;
}

bool IsLogContentMasked()
{
    return LogContentMasked();
}

std::wstring MaskedForLog(const std::wstring& text)
{
    return L"\u2026(" + std::to_wstring(text.size()) + L")";
}

std::wstring MaskEngineMessage(const std::wstring& message)
{
    const size_t open = message.find_first_of(L"\"'[");
    if (open == std::wstring::npos)
        return message;
    const wchar_t closer = message[open] == L'[' ? L']' : message[open];
    // Searching from the end keeps a quote character inside the quoted text from ending the masked
    // part early; whatever stands between two quoted parts is masked with them.
    const size_t close = message.rfind(closer);
    // For a quote that is never closed, rfind finds the opener itself, so close equals open and
    // the whole rest is masked.
    if (close == std::wstring::npos || close <= open)
        return message.substr(0, open + 1) + MaskedForLog(message.substr(open + 1));
    return message.substr(0, open + 1) + MaskedForLog(message.substr(open + 1, close - open - 1)) +
           message.substr(close);
}

std::wstring DescribeForLog(const Result& result)
{
    if (result.mResult != ERR_ENGINE)
        return CResultInfo().GetDescription(result);
    // The description of an engine failure holds the engine's message too.
    std::wstring message;
    if (result.HasEngineMessage())
        message = Utf8ToWide(std::string(result.EngineMessage()));
    if (!IsLogContentMasked())
        return CResultInfo().GetDescription(result) + L" | " + message;
    const std::wstring masked = MaskEngineMessage(message);
    // GetDescription appends the engine message itself, so it gets a Result rebuilt around the
    // masked text; passing the original would log the message in clear before the bar.
    return CResultInfo().GetDescription(Result(ERR_ENGINE, result.mEngineCode, WideToUtf8(masked).c_str())) +
           L" | " + masked;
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
