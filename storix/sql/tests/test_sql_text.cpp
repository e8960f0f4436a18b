// The SQL text pieces: literal escaping, the status condition of the tree queries, the length rule of
// an item's short texts, and the masking of literals in the log of an encrypted database.
#include <gtest/gtest.h>

#include "records.h"
#include "sql_text.h"

using namespace Korvel;

TEST(EscapeQuotesTest, DoublesEveryApostropheAndNothingElse)
{
    EXPECT_EQ(EscapeQuotes(L"''"), L"''''");
    EXPECT_EQ(EscapeQuotes(L"don't"), L"don''t");
    EXPECT_EQ(EscapeQuotes(L"plain \"text\" \\ %_"), L"plain \"text\" \\ %_");
    EXPECT_EQ(EscapeQuotes(L""), L"");
}

struct StatusCase
{
    int32_t mask;
    const wchar_t* sql;
};

class GenerateStatusQueryTest : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(GenerateStatusQueryTest, BuildsTheConditionOfBits1To4)
{
    EXPECT_EQ(GenerateStatusQuery(GetParam().mask), GetParam().sql);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, GenerateStatusQueryTest,
    ::testing::Values(
        StatusCase{-1, L""}, StatusCase{0, L" AND ()"}, StatusCase{1, L" AND ( Items.Status=1)"},
        StatusCase{2, L" AND ( Items.Status=2)"}, StatusCase{3, L" AND ( Items.Status=1 OR  Items.Status=2)"},
        StatusCase{4, L" AND ( Items.Status=4)"}, StatusCase{5, L" AND ( Items.Status=1 OR  Items.Status=4)"},
        StatusCase{6, L" AND ( Items.Status=2 OR  Items.Status=4)"},
        StatusCase{7, L" AND ( Items.Status=1 OR  Items.Status=2 OR  Items.Status=4)"},
        StatusCase{8, L" AND ()"}, StatusCase{9, L" AND ( Items.Status=1)"},
        StatusCase{-2, L" AND ( Items.Status=2 OR  Items.Status=4)"}, StatusCase{-8, L" AND ()"}));

namespace
{
// 255 BMP characters followed by one character outside the BMP: 257 UTF-16 units.
std::wstring TextWithNonBmpAtEdge(size_t bmpCharacters)
{
    return std::wstring(bmpCharacters, L'\u00e9') + L"\U0001F600";
}
} // namespace

TEST(CheckMetaStringLengthTest, CountsUtf16UnitsWithTheLimitAt256)
{
    Item item;
    item.KeyText_() = TextWithNonBmpAtEdge(254); // 256 units
    EXPECT_TRUE(CheckMetaStringLength(item));
    item.KeyText_() = TextWithNonBmpAtEdge(255); // 257 units, 256 characters
    EXPECT_FALSE(CheckMetaStringLength(item));

    using Field = std::wstring& (*)(Item&);
    for (Field field : {Field([](Item& i) -> std::wstring& { return i.Author_(); }),
                        Field([](Item& i) -> std::wstring& { return i.DataType_(); }),
                        Field([](Item& i) -> std::wstring& { return i.Tags_(); })})
    {
        Item other;
        field(other) = std::wstring(256, L'a');
        EXPECT_TRUE(CheckMetaStringLength(other));
        field(other) = std::wstring(257, L'a');
        EXPECT_FALSE(CheckMetaStringLength(other));
    }
    Item free;
    free.Formatting_() = std::wstring(1000, L'x'); // formatting has no limit
    EXPECT_TRUE(CheckMetaStringLength(free));
}

TEST(MaskSqlLiteralsTest, HidesLiteralContentsKeepsStructure)
{
    EXPECT_EQ(MaskSqlLiterals(L"UPDATE Items SET KeyText='secret' WHERE ItemId=5"),
              L"UPDATE Items SET KeyText='\u2026'(6) WHERE ItemId=5");
    EXPECT_EQ(MaskSqlLiterals(L"VALUES ('it''s', '', 3)"), L"VALUES ('\u2026'(4), '\u2026'(0), 3)");
    // A literal left open runs to the end of the text.
    EXPECT_EQ(MaskSqlLiterals(L"X='abc"), L"X='\u2026'(3)");
    EXPECT_EQ(MaskSqlLiterals(L"SELECT 1"), L"SELECT 1");
}

TEST(IdListTest, JoinsTheIdsInAscendingOrderWithCommas)
{
    EXPECT_EQ(IdList({}), L"");
    EXPECT_EQ(IdList({7}), L"7");
    EXPECT_EQ(IdList({30, 2, 4294967295u}), L"2,30,4294967295");
}
