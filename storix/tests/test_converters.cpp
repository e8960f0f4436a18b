// Converters between the interface's wide text and the engine's UTF-8, and the index's case mapping.
#include <gtest/gtest.h>

#include <string>

#include "converters.h"
#include "results.h"

using namespace Korvel;

namespace
{
// The name becomes part of the test's name through the lambda given to INSTANTIATE_TEST_SUITE_P,
// so googletest needs it to be unique, not empty and made of letters, digits and underscores.
struct Utf8Case
{
    const char* name;
    std::wstring wide;
    std::string utf8;
};

class Utf8RoundTripTest : public ::testing::TestWithParam<Utf8Case>
{
};
} // namespace

// Length() counts units of the output plus the closing zero, so the empty text has length 1 both
// ways. For a_umlaut the UTF-8 side holds two bytes and reports 3, while the wide side holds one
// character and reports 2.
TEST_P(Utf8RoundTripTest, ConvertsBothWaysWithLengthsCountingTheZero)
{
    const auto& c = GetParam();
    WcharToUtf8Converter toUtf8(c.wide.c_str());
    EXPECT_EQ(std::string(toUtf8.GetResult()), c.utf8);
    EXPECT_EQ(toUtf8.Length(), static_cast<int32_t>(c.utf8.size() + 1));

    Utf8ToWcharConverter back(c.utf8.c_str());
    EXPECT_EQ(std::wstring(back.GetResult()), c.wide);
    EXPECT_EQ(back.Length(), static_cast<int32_t>(c.wide.size() + 1));
}

// The non_bmp row shows the counts drifting apart: with a four-byte wchar_t its three wide
// characters report 4 on the way back, and its six UTF-8 bytes report 7.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8RoundTripTest,
    ::testing::Values(Utf8Case{"empty", L"", ""},
        Utf8Case{"ascii", L"abc", "abc"},
        Utf8Case{"a_umlaut", L"\u00C4", "\xC3\x84"},
        Utf8Case{"bmp", L"\u20AC\u4E2D", "\xE2\x82\xAC\xE4\xB8\xAD"},
        Utf8Case{"non_bmp", L"x\U0001F600y", "x\xF0\x9F\x98\x80y"},
        Utf8Case{"last_code_point", L"\U0010FFFF", "\xF4\x8F\xBF\xBF"}),
    [](const auto& info) { return std::string(info.param.name); });

// A malformed sequence collapses into one U+FFFD rather than one for each byte: the four bytes F4
// 90 80 80 give a single character. Valid bytes next to it survive, as the bracket after a lone C3
// does. The literal "a\xFF" "b" is split because a hex escape would otherwise swallow the b as
// another digit.
TEST(ConverterTest, InvalidUtf8BecomesReplacementCharacters)
{
    const struct
    {
        const char* bytes;
        std::wstring expected;
    } cases[] = {
        {"a\xFF" "b", L"a\uFFFDb"},           // byte that starts nothing
        {"a\xC3", L"a\uFFFD"},                // truncated at the end
        {"\xC3(", L"\uFFFD("},                // broken continuation
        {"\xC0\xAF", L"\uFFFD"},              // overlong slash
        {"\xED\xA0\x80", L"\uFFFD"},          // encoded surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD"},      // above U+10FFFF
    };
    for (const auto& c : cases)
    {
        Utf8ToWcharConverter conv(c.bytes);
        EXPECT_EQ(std::wstring(conv.GetResult()), c.expected) << c.bytes;
    }
}

TEST(ConverterTest, WideTextOutsideUnicodeBecomesReplacementCharacter)
{
    // The value 0x110000 fits only where wchar_t has 32 bits. Each of the two bad units yields its
    // own EF BF BD, and the array ends with a zero because the converter is given no length.
    const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), L'b', 0};
    WcharToUtf8Converter conv(bad);
    EXPECT_EQ(std::string(conv.GetResult()), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
}

TEST(ConverterTest, NullSourceRaisesUnicodeError)
{
    // Returns the code of a thrown Result, or 0 when the constructor throws nothing, so a
    // converter that accepts null fails the comparison with 1031.
    auto code = [](auto&& make) {
        try
        {
            make();
        }
        catch (const Result& r)
        {
            return static_cast<int>(r.mResult);
        }
        return 0;
    };
    EXPECT_EQ(code([] { WcharToUtf8Converter c(nullptr); }), 1031);
    EXPECT_EQ(code([] { Utf8ToWcharConverter c(nullptr); }), 1031);
    EXPECT_EQ(code([] { LowerCaseConverter c(nullptr); }), 1031);
    EXPECT_EQ(code([] { UpperCaseConverter c(nullptr); }), 1031);
}

TEST(ConverterTest, CaseMappingCoversLettersBeyondAsciiAndKeepsLength)
{
    EXPECT_EQ(std::wstring(LowerCaseConverter(L"\u00C4\u00D6BC").GetResult()), L"\u00E4\u00F6bc");
    EXPECT_EQ(std::wstring(UpperCaseConverter(L"\u00E4\u00F6bc").GetResult()), L"\u00C4\u00D6BC");
    EXPECT_EQ(std::wstring(LowerCaseConverter(L"\u0416\u0401").GetResult()), L"\u0436\u0451");
    // Deseret capital and small letters lie outside the BMP.
    EXPECT_EQ(std::wstring(LowerCaseConverter(L"\U00010400").GetResult()), L"\U00010428");
    // The sharp s has the two-letter capital SS in full Unicode mapping, which would make the text
    // five characters long. The mapping must go character by character and keep the size at 4.
    const std::wstring mixed = L"A\U0001F600\u00DF1";
    EXPECT_EQ(std::wstring(UpperCaseConverter(mixed.c_str()).GetResult()).size(), mixed.size());
    EXPECT_EQ(std::wstring(LowerCaseConverter(L"").GetResult()), L"");
}
