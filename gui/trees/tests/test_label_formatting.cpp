// The stored title-formatting text, both ways.
#include "label_formatting.h"

#include <gtest/gtest.h>

#include <optional>

namespace Korvel
{
namespace
{

const CLabelColour kRed = CLabelColour::Rgb(0xFF, 0, 0);
const CLabelColour kYellow = CLabelColour::Rgb(0xFF, 0xFF, 0);
const CLabelColour kBlack = CLabelColour::Rgb(0, 0, 0);
const CLabelColour kWhite = CLabelColour::Rgb(0xFF, 0xFF, 0xFF);

// One formatting and its stored text. The mask adds 1 for bold, 2 for a text colour and 4 for a
// background, so bold with a background is 5.
struct FormattingCase
{
    bool mBold;
    std::optional<CLabelColour> mFore;
    std::optional<CLabelColour> mBack;
    uint32_t mMask;
    std::wstring mText;
};

class LabelFormattingText : public ::testing::TestWithParam<FormattingCase>
{
};

TEST_P(LabelFormattingText, WritesTheTextAndReadsItBack)
{
    const FormattingCase& c = GetParam();
    CLabelFormatting f;
    f.SetBold(c.mBold);
    if (c.mFore)
        f.SetForeColor(*c.mFore);
    if (c.mBack)
        f.SetBackColor(*c.mBack);
    EXPECT_EQ(f.GetMask(), c.mMask);
    // Starts empty because ToString appends instead of replacing.
    std::wstring text;
    EXPECT_TRUE(f.ToString(text));
    EXPECT_EQ(text, c.mText);

    // A fresh object is read into, so values set above cannot hide a failed read.
    CLabelFormatting read;
    ASSERT_TRUE(read.FromString(c.mText));
    EXPECT_EQ(read.GetMask(), c.mMask);
    if (c.mFore)
    {
        EXPECT_EQ(read.GetForeColor(), *c.mFore);
    }
    if (c.mBack)
    {
        EXPECT_EQ(read.GetBackColor(), *c.mBack);
    }
}

// With a background alone the text is "1;4;;FFFF00", the empty field holding the place of the text
// colour. As repeated separators count as one when reading, it is the mask 4 that makes FFFF00 the
// background. Mask 0 is written as an empty text, without even a version.
INSTANTIATE_TEST_SUITE_P(Table, LabelFormattingText,
                         ::testing::Values(FormattingCase{false, {}, {}, 0, L""},
                                           FormattingCase{true, {}, {}, 1, L"1;1;"},
                                           FormattingCase{false, kRed, {}, 2, L"1;2;FF0000"},
                                           FormattingCase{true, kRed, {}, 3, L"1;3;FF0000"},
                                           FormattingCase{false, {}, kYellow, 4, L"1;4;;FFFF00"},
                                           FormattingCase{true, {}, kYellow, 5, L"1;5;;FFFF00"},
                                           FormattingCase{true, kBlack, kWhite, 7, L"1;7;000000;FFFFFF"}));

TEST(LabelFormatting, ToStringAppendsToTheGivenText)
{
    CLabelFormatting f;
    f.SetBold(true);
    std::wstring text = L"x";
    f.ToString(text);
    EXPECT_EQ(text, L"x1;1;");
}

TEST(LabelFormatting, SetBoldFalseKeepsTheBoldBit)
{
    CLabelFormatting f;
    f.SetBold(true);
    // SetBold raises the bit but does not lower it, so a formatting without bold has to start from
    // a new object.
    f.SetBold(false);
    EXPECT_EQ(f.GetMask(), 1u);
}

TEST(LabelFormatting, AnotherVersionFailsAndLeavesTheValueUnchanged)
{
    CLabelFormatting f;
    ASSERT_TRUE(f.FromString(L"1;2;00FF00"));
    // The version is checked before anything is taken over, so the earlier mask and colour remain.
    // A version that is not a number fails in the same way.
    EXPECT_FALSE(f.FromString(L"2;1;"));
    EXPECT_EQ(f.GetMask(), 2u);
    EXPECT_EQ(f.GetForeColor(), CLabelColour::Rgb(0, 0xFF, 0));
    EXPECT_FALSE(CLabelFormatting().FromString(L"x;1;"));
}

TEST(LabelFormatting, ReadsLenientTexts)
{
    CLabelFormatting bold;
    // The separator after the mask may be missing.
    ASSERT_TRUE(bold.FromString(L"1;1"));
    EXPECT_EQ(bold.GetMask(), 1u);

    CLabelFormatting lower;
    ASSERT_TRUE(lower.FromString(L"1;2;ff00aa"));
    EXPECT_EQ(lower.GetForeColor(), CLabelColour::Rgb(0xFF, 0, 0xAA));

    // Several separators count as one, and line breaks separate too.
    CLabelFormatting spaced;
    // The pieces are 1, 6, 112233 and 445566; mask 6 is 2 + 4, so both colours are expected.
    ASSERT_TRUE(spaced.FromString(L";;1;;6;\n112233;;445566"));
    EXPECT_EQ(spaced.GetForeColor(), CLabelColour::Rgb(0x11, 0x22, 0x33));
    EXPECT_EQ(spaced.GetBackColor(), CLabelColour::Rgb(0x44, 0x55, 0x66));
}

TEST(LabelFormatting, AMalformedColourStaysUnsetWithItsBitKept)
{
    CLabelFormatting f;
    // "FFF" is too short and "12345G" has a character that is no hex digit, yet reading succeeds.
    // A set bit alone therefore does not promise a usable colour; mValid must be checked as well.
    ASSERT_TRUE(f.FromString(L"1;6;FFF;12345G"));
    EXPECT_EQ(f.GetMask(), 6u);
    EXPECT_FALSE(f.GetForeColor().mValid);
    EXPECT_FALSE(f.GetBackColor().mValid);

    CLabelFormatting missing;
    ASSERT_TRUE(missing.FromString(L"1;2;"));
    EXPECT_EQ(missing.GetMask(), 2u);
    EXPECT_FALSE(missing.GetForeColor().mValid);
}

TEST(LabelFormatting, UnknownMaskBitsAreKept)
{
    CLabelFormatting f;
    // 9 is bold plus the bit 8, which stands for none of the three settings, and still comes back
    // unchanged when written.
    ASSERT_TRUE(f.FromString(L"1;9;"));
    EXPECT_EQ(f.GetMask(), 9u);
    std::wstring text;
    f.ToString(text);
    EXPECT_EQ(text, L"1;9;");
}

} // namespace
} // namespace Korvel
