// Searching the control's text as the rich-edit find does: forward from the start of the range to its end,
// or backward from its start down to its end, optionally for whole words only and with matching case.
// Positions are character indexes of the control's text.
#pragma once

#include <string>

namespace Korvel::RichEdit
{

constexpr int FR_DOWN = 1;
constexpr int FR_WHOLEWORD = 2;
constexpr int FR_MATCHCASE = 4;

struct CharRange
{
    long cpMin = 0;
    long cpMax = 0;
};

// The record of one search: the caller fills range and text; the match comes back in found
// (cpMin -1 when there is none).
struct FindTextEx
{
    CharRange chrg; // down: search [cpMin, cpMax), cpMax -1 for the end; up: from cpMin back to cpMax
    std::wstring text;
    CharRange chrgText{-1, -1};
};

// Answers the match's start, or -1.
long FindInText(const std::wstring& haystack, FindTextEx& find, int flags);
// The same on a text already in the form the search compares: lower-cased (ToLowerText) unless the flags
// match case, so that many searches over one text lower-case it once.
long FindInSearchText(const std::wstring& searched, FindTextEx& find, int flags);

} // namespace Korvel::RichEdit
