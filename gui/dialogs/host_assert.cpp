#include "host_assert.h"

#include "logger.h"

namespace Korvel
{

void LogFailedAssert(const char* conditionText, int line)
{
    // The running function is the innermost name on the call stack, which every function's entry keeps.
    const CCallStack stack = gCallStack;
    const auto names = stack.GetStack();
    KV_LOG(LOG_UNEXPECTED) << "Assert failed: " << conditionText;
    KV_LOG(LOG_ENTRY) << (names.empty() ? std::string("?") : names.back()) << " at " << line;
    gLogFile << stack;
}

} // namespace Korvel
