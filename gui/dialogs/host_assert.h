// Assertions in the host's own code. A failed one is logged in three lines (level 5 "Assert failed: " and
// the condition, level 1 the running function and the source line, then the call stack at level 1); the
// caller then leaves its state unchanged or returns its default. Nothing is thrown and nothing ends.
#pragma once

namespace Korvel
{

// Logs a failed assertion; conditionText is the condition as the log shows it.
void LogFailedAssert(const char* conditionText, int line);

} // namespace Korvel

// KV_CHECK(cond, "text"): true when cond holds, else logs the failure with the given text and is false.
#define KV_CHECK(cond, text) ((cond) ? true : (::Korvel::LogFailedAssert((text), __LINE__), false))
