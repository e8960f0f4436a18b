// Texts that the program puts into the pages of its browser, made safe for where they go: a string for a
// script the program runs in a page, and the script that marks searched words. Toolkit-free.
#pragma once

#include <string>
#include <vector>

namespace Korvel::Browser
{

// The text as a JavaScript (and JSON) string literal, quotes included. Besides quotes, backslashes and
// control characters, "<", ">", "&" and the two line separators U+2028/U+2029 are written as \u escapes, so
// the literal cannot end a script element or a line wherever it is put.
std::wstring ScriptStringLiteral(const std::wstring& text);

// The class that every mark of a searched word carries in the page.
inline constexpr const wchar_t* SearchHitClass = L"korvel-search-hit";

// One script that marks every occurrence of every term, in letter case as it comes, with a yellow
// background: the terms in their order, each over the text of the whole body (marks of earlier terms
// included), and then scrolls the first mark of the first term that occurs to the top. Its result is the
// number of marks made as a string, or "no body" for a page without one.
std::wstring HighlightScript(const std::vector<std::wstring>& terms);

} // namespace Korvel::Browser
