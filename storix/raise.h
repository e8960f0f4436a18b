// Raising a failure inside the back end: the failure is logged with the raising function and the call
// stack, then thrown as a Result that the public operation's boundary catches and returns.
#pragma once

#include "results.h"

namespace Korvel
{

// Logs "Korvel exception <description> in <function>, <line>" and the call stack, then throws.
// The function is the innermost name on the call stack, which every function's entry line keeps.
[[noreturn]] void RaiseResult(const Result& result, int line);

// The description of a result as logged: for engine failures the engine's message follows " | ".
std::wstring DescribeForLog(const Result& result);

} // namespace Korvel

#define KV_RAISE(result) ::Korvel::RaiseResult((result), __LINE__)
