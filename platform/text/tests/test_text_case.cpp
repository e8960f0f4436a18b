// The one case mapping: letters of every script map, and the length never changes.
#include <gtest/gtest.h>

#include "locale_scope.h"
#include "text_case.h"

using namespace Korvel;

TEST(TextCaseTest, MapsNonAsciiLettersBothWays)
{
    EXPECT_EQ(ToLowerText(L"\u00C4\u00D6"), L"\u00E4\u00F6");
    EXPECT_EQ(ToUpperText(L"\u00E4\u00F6"), L"\u00C4\u00D6");
    EXPECT_EQ(ToUpperText(L"stra\u00DFe"), L"STRA\u00DFE"); // no expansion to "SS": lengths must hold
}

TEST(TextCaseTest, LettersOfEveryScriptAreLetters)
{
    for (wchar_t c : std::wstring(L"a\u00E4\u0436\u4E2D7"))
        EXPECT_TRUE(IsLetterOrDigit(c)) << static_cast<int>(c);
    for (wchar_t c : std::wstring(L" ,!_-'"))
        EXPECT_FALSE(IsLetterOrDigit(c)) << static_cast<int>(c);
}

// The mapping is the program's own, not the process locale's: a host that runs under "C" (or any
// other locale) stores and searches the same words.
TEST(TextCaseTest, ResultsDoNotDependOnTheProcessLocale)
{
    Testing::LocaleScope c("C");
    EXPECT_EQ(ToLowerText(L"K\u00C4SE \u00DCBUNG \u0416"), L"k\u00E4se \u00FCbung \u0436");
    EXPECT_EQ(ToUpperText(L"k\u00E4se \u00FCbung \u0436"), L"K\u00C4SE \u00DCBUNG \u0416");
    for (wchar_t c : std::wstring(L"\u00E4\u00DC\u0436\u4E2D\u0663"))
        EXPECT_TRUE(IsLetterOrDigit(c)) << static_cast<int>(c);
    for (wchar_t c : std::wstring(L" \u00A0\u2014-'"))
        EXPECT_FALSE(IsLetterOrDigit(c)) << static_cast<int>(c);
}
