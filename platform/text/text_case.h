// The one case mapping and letter test of the program. The back end's index, its upper2 SQL function,
// the search compiler and the plug-in modules all call these, so that every side maps alike.
// Results follow a UTF-8 locale of the library's own, whatever locale the process has set.
#pragma once

#include <string>

namespace Korvel
{

// Lower or upper case, one character at a time: the result always has the source's length.
std::wstring ToLowerText(const std::wstring& text);
std::wstring ToUpperText(const std::wstring& text);
wchar_t ToLowerChar(wchar_t c);
wchar_t ToUpperChar(wchar_t c);

// Letters and digits of every script.
bool IsLetterOrDigit(wchar_t c);
// White space of every script.
bool IsSpaceChar(wchar_t c);

} // namespace Korvel
