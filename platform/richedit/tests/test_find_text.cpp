/*
 * Checks FindInText against one fixed sentence, with a table of cases for direction, letter case,
 * whole words and the limits of the range. Each case fills a FindTextEx, runs the search and
 * compares both the returned position and the range written back. A miss must give -1 in both
 * places, and an empty search text counts as a miss.
 */
#include "find_text.h"

#include <gtest/gtest.h>

using namespace Korvel::RichEdit;

struct FindCase
{
    const wchar_t* what;
    long cpMin, cpMax;
    int flags;
    long found;
};

class FindInTextCases : public testing::TestWithParam<FindCase>
{
};

TEST_P(FindInTextCases, MatchOrMinusOne)
{
    // The expected positions count from here: the words start at 0, 5, 10 and 20, with "word"
    // inside "swordfish" at 11. A range of 6 to 14 therefore misses it, as the match would end at
    // 15.
    const std::wstring text = L"Word word swordfish WORD \u00C9t\u00E9 \U0001F600x";
    FindTextEx find;
    find.chrg = {GetParam().cpMin, GetParam().cpMax};
    find.text = GetParam().what;
    const long at = FindInText(text, find, GetParam().flags);
    EXPECT_EQ(at, GetParam().found);
    EXPECT_EQ(find.chrgText.cpMin, GetParam().found);
    if (at >= 0)
    {
        EXPECT_EQ(find.chrgText.cpMax, at + static_cast<long>(find.text.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindInTextCases,
    testing::Values(FindCase{L"word", 0, -1, FR_DOWN, 0},                 // case ignored
                    FindCase{L"word", 0, -1, FR_DOWN | FR_MATCHCASE, 5},  // case kept
                    FindCase{L"word", 1, -1, FR_DOWN, 5},                 // from the start
                    FindCase{L"word", 6, -1, FR_DOWN, 11},                // inside a word
                    FindCase{L"word", 6, -1, FR_DOWN | FR_WHOLEWORD, 20}, // whole words only
                    FindCase{L"word", 6, 14, FR_DOWN, -1},                // the range's end
                    FindCase{L"word", 24, -1, 0, 20},                     // backward
                    FindCase{L"word", 19, -1, 0, 11},                     // backward in a word
                    FindCase{L"word", 19, -1, FR_WHOLEWORD, 5},           // backward, whole
                    FindCase{L"word", 19, 6, FR_WHOLEWORD, -1},           // down to the end
                    FindCase{L"\u00E9t\u00C9", 0, -1, FR_DOWN, 25},       // accented case
                    FindCase{L"\U0001F600", 0, -1, FR_DOWN, 29},          // outside the BMP
                    FindCase{L"", 0, -1, FR_DOWN, -1}, FindCase{L"absent", 0, -1, FR_DOWN, -1}));
