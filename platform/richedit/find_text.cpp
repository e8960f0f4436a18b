// Searching the control's text (see find_text.h).
#include "find_text.h"

#include "text_case.h"

#include <algorithm>

namespace Korvel::RichEdit
{

namespace
{

// Finds a string within a range of a text, forward or backward, and answers where the match
// starts. FindInText lower-cases the text unless case must match, then hands it to
// FindInSearchText, which treats the sought string by the same flag so that both sides compare
// alike. That method resets the match record, clamps the range to the text and lets MatchesAt
// accept or refuse each candidate.
bool IsWordChar(wchar_t c)
{
    return c == L'_' || IsLetterOrDigit(c);
}

bool MatchesAt(const std::wstring& text, const std::wstring& what, size_t at, bool wholeWord)
{
    if (text.compare(at, what.size(), what) != 0)
        return false;
    if (!wholeWord)
        return true;
    const size_t end = at + what.size();
    return (at == 0 || !IsWordChar(text[at - 1])) && (end >= text.size() || !IsWordChar(text[end]));
}

} // namespace

long FindInText(const std::wstring& haystack, FindTextEx& find, int flags)
{
    if ((flags & FR_MATCHCASE) != 0)
        return FindInSearchText(haystack, find, flags);
    return FindInSearchText(ToLowerText(haystack), find, flags);
}

long FindInSearchText(const std::wstring& text, FindTextEx& find, int flags)
{
    find.chrgText = {-1, -1};
    if (find.text.empty())
        return -1;
    const bool matchCase = (flags & FR_MATCHCASE) != 0;
    const std::wstring what = matchCase ? find.text : ToLowerText(find.text);
    const long length = static_cast<long>(text.size());
    const long size = static_cast<long>(what.size());
    auto clamp = [length](long p) { return std::clamp<long>(p, 0, length); };
    const bool wholeWord = (flags & FR_WHOLEWORD) != 0;
    if (flags & FR_DOWN)
    {
        const long from = clamp(find.chrg.cpMin);
        const long to = find.chrg.cpMax < 0 ? length : clamp(find.chrg.cpMax);
        for (long at = from; at + size <= to; ++at)
        {
            at = static_cast<long>(text.find(what, at));
            // The whole match must lie inside the range: with a range of 0 to 5 and three
            // characters sought, a hit at 3 would end at 6, so the search stops.
            if (at < 0 || at + size > to)
                break;
            if (MatchesAt(text, what, at, wholeWord))
            {
                find.chrgText = {at, at + size};
                return at;
            }
        }
        return -1;
    }
    const long from = clamp(find.chrg.cpMin);
    const long to = find.chrg.cpMax < 0 ? 0 : clamp(find.chrg.cpMax);
    // Upwards, the match must end at or before the start position: from 10 with three characters
    // sought, the first candidate is 7.
    for (long at = from - size; at >= to; --at)
    {
        const size_t found = text.rfind(what, at);
        if (found == std::wstring::npos || static_cast<long>(found) < to)
            break;
        at = static_cast<long>(found);
        if (MatchesAt(text, what, at, wholeWord))
        {
            find.chrgText = {at, at + size};
            return at;
        }
    }
    return -1;
}

} // namespace Korvel::RichEdit
