// Raising a failure inside the back end: the failure is logged with the raising function and the call
// stack, then thrown as a Result that the public operation's boundary catches and returns.
#pragma once

#include "results.h"

namespace Korvel
{

// Logs "Korvel exception <description> in <function>, <line>" and the call stack, then throws.
// The function is the innermost name on the call stack, which every function's entry line keeps.
[[noreturn]] void RaiseResult(const Result& result, int line);

// The description of a result as logged: for engine failures the engine's message follows " | ",
// masked while the log's content is (below).
std::wstring DescribeForLog(const Result& result);

// While a database whose content is encrypted is open, the texts that may come from it are logged
// masked: the texts of condition dumps and whatever an engine message quotes of a statement. Where a
// failure is logged, the connection it came from is not known, so the switch holds for the process;
// the statement layer sets it from the connections it masks.
void SetLogContentMasked(bool masked);
bool IsLogContentMasked();
// A text's length in place of the text: "…(12)".
std::wstring MaskedForLog(const std::wstring& text);
// The engine's message with what it quotes masked: from the first double quote, apostrophe or opening
// bracket to the last of its kind ("near "…(3)": syntax error", "malformed MATCH expression: […(9)]").
std::wstring MaskEngineMessage(const std::wstring& message);

} // namespace Korvel

#define KV_RAISE(result) ::Korvel::RaiseResult((result), __LINE__)
