// UTF-16 counting and order, which stored limits and token orders are defined in.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "utf.h"

using namespace Korvel;

TEST(Utf16Test, LengthCountsCharactersOutsideTheBmpTwice)
{
    EXPECT_EQ(Utf16Length(L""), 0u);
    EXPECT_EQ(Utf16Length(L"abc"), 3u);
    EXPECT_EQ(Utf16Length(L"\u00C4\uFFFF"), 2u);
    EXPECT_EQ(Utf16Length(L"a\U0001F600"), 3u);
    EXPECT_EQ(Utf16Length(std::wstring(255, L'x') + L"\U00010000"), 257u);
}

// Counting and cutting agree with what WideToUtf8 writes, also for values that are no characters.
TEST(Utf8Test, SizeAndCutFollowTheEncoder)
{
    const std::wstring texts[] = {L"", L"abc", L"\u00E9t\u00E9", L"\u4E2D\u6587", L"a\U0001F600b",
                                  std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x",
                                  std::wstring(1, static_cast<wchar_t>(0x110000))};
    for (const std::wstring& text : texts)
    {
        EXPECT_EQ(Utf8Size(text), WideToUtf8(text).size());
        for (size_t limit = 0; limit <= Utf8Size(text) + 1; ++limit)
        {
            const std::wstring cut = CutToUtf8Bytes(text, limit);
            EXPECT_LE(Utf8Size(cut), limit);
            EXPECT_EQ(text.compare(0, cut.size(), cut), 0);
            // One character more would not fit.
            if (cut.size() < text.size())
                EXPECT_GT(Utf8Size(text.substr(0, cut.size() + 1)), limit);
        }
    }
}

TEST(Utf16Test, OrderFollowsCodeUnitsNotCodePoints)
{
    // U+FF21 (fullwidth A) is above U+1F600 as a code point but below it as UTF-16 (D83D...).
    std::vector<std::wstring> words = {L"\uFF21", L"\U0001F600", L"z", L"\u00E4", L"za"};
    std::sort(words.begin(), words.end(), Utf16Less());
    const std::vector<std::wstring> expected = {L"z", L"za", L"\u00E4", L"\U0001F600", L"\uFF21"};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(Utf16Compare(L"ab", L"ab"), 0);
    EXPECT_LT(Utf16Compare(L"ab", L"abc"), 0);
}

TEST(Utf16Test, RoundTripsWithSurrogatePairsAndReplacesLoneSurrogates)
{
    const std::wstring text = L"a\u00C4\U0001F600\U0010FFFF";
    const std::u16string units = WideToUtf16(text);
    ASSERT_EQ(units.size(), 6u);
    EXPECT_EQ(units[2], 0xD83D);
    EXPECT_EQ(units[3], 0xDE00);
    EXPECT_EQ(Utf16ToWide(units), text);

    const char16_t lone[] = {u'x', 0xDC00, 0xD800, u'y', 0xD800};
    EXPECT_EQ(Utf16ToWide(lone, 5), L"x\uFFFD\uFFFDy\uFFFD");
}

TEST(Utf16Test, CountedLittleEndianFormCarriesCountThenUnitsLowByteFirst)
{
    std::string bytes = "x";
    ASSERT_TRUE(AppendCountedUtf16Le(L"A\u00C4\U0001F600", bytes));
    // Appended after what was there: count 4, then 0041, 00C4, D83D, DE00.
    EXPECT_EQ(bytes, std::string("x\x04\0\0\0A\0\xC4\0\x3D\xD8\x00\xDE", 13));
    EXPECT_EQ(Utf16LeToWide(bytes.data() + 5, 4), L"A\u00C4\U0001F600");

    std::string empty;
    ASSERT_TRUE(AppendCountedUtf16Le(L"", empty));
    EXPECT_EQ(empty, std::string(4, '\0'));
    EXPECT_EQ(Utf16LeToWide(empty.data() + 4, 0), L"");
    // A lone surrogate read back becomes U+FFFD, as in every other reader.
    EXPECT_EQ(Utf16LeToWide("\x00\xD8z\0", 2), L"\uFFFDz");
}
