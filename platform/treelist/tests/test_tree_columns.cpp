// Columns: lookup by internal name, slots that survive insertion, the layout that hidden columns leave
// out, and fitting the shown columns to a width.
#include "tree_columns.h"

#include <gtest/gtest.h>

namespace Korvel::TreeList
{
namespace
{

// The name serves as title and internal name alike, so a test can look a column up by the text it
// was made with.
ColumnSpec Spec(const wchar_t* name, int width, bool shown = true)
{
    ColumnSpec spec;
    spec.internalName = name;
    spec.title = name;
    spec.width = width;
    spec.shown = shown;
    return spec;
}

TEST(TreeColumns, InsertingShiftsIndexesButNotSlots)
{
    TreeColumns columns;
    columns.Add(Spec(L"Label", 280));
    columns.Add(Spec(L"Type", 80));
    // The slot is noted before the insertions, because afterwards index 1 belongs to another
    // column.
    const size_t typeSlot = columns.At(1).slot;
    EXPECT_EQ(columns.Insert(1, Spec(L"Save", 100)), 1);
    EXPECT_EQ(columns.Insert(2, Spec(L"MakeRev", 100)), 2);
    EXPECT_EQ(columns.ByInternalName(L"Type"), 3);
    EXPECT_EQ(columns.At(3).slot, typeSlot) << "cells of existing nodes stay with their column";
    EXPECT_EQ(columns.ByInternalName(L"type"), -1) << "names compare exactly";
    EXPECT_EQ(columns.ByInternalName(L"Size"), -1);
    // An index past the end appends: four columns exist by now, so the new one gets index 4.
    EXPECT_EQ(columns.Insert(99, Spec(L"Last", 10)), 4);
}

struct AtCase
{
    int x;
    int column;
    int left;
};

class TreeColumnsAt : public ::testing::TestWithParam<AtCase>
{
};

TEST_P(TreeColumnsAt, FindsTheShownColumnUnderX)
{
    TreeColumns columns;
    columns.Add(Spec(L"a", 100));
    columns.Add(Spec(L"hidden", 50, false));
    columns.Add(Spec(L"c", 30));
    // The left edge is compared only when a column was found; the zeros in the cases that expect
    // -1 are mere fillers.
    int left = -1;
    EXPECT_EQ(columns.ColumnAtX(GetParam().x, &left), GetParam().column);
    if (GetParam().column >= 0)
    {
        EXPECT_EQ(left, GetParam().left);
    }
}

// The hidden column takes no room, so the third one covers [100,130): 99 is the last pixel of the
// first column and 130 lies past them all.
INSTANTIATE_TEST_SUITE_P(Cases, TreeColumnsAt,
                         ::testing::Values(AtCase{-1, -1, 0}, AtCase{0, 0, 0}, AtCase{99, 0, 0},
                                           AtCase{100, 2, 100}, AtCase{129, 2, 100}, AtCase{130, -1, 0}));

TEST(TreeColumns, LayoutSkipsHiddenColumns)
{
    TreeColumns columns;
    columns.Add(Spec(L"a", 100));
    columns.Add(Spec(L"b", 50, false));
    columns.Add(Spec(L"c", 30));
    EXPECT_EQ(columns.Left(2), 100);
    EXPECT_EQ(columns.TotalWidth(), 130);
}

TEST(TreeColumns, RedistributeFillsTheWidthInProportionAndLeavesHiddenColumnsAlone)
{
    TreeColumns columns;
    columns.Add(Spec(L"a", 300));
    columns.Add(Spec(L"b", 77, false));
    columns.Add(Spec(L"c", 100));
    // The shown widths add up to 400, so the first column gets 300 * 801 / 400 = 600.75, cut to
    // 600, and the last gets the remaining 201.
    columns.Redistribute(801);
    EXPECT_EQ(columns.At(0).width, 600);
    EXPECT_EQ(columns.At(2).width, 201) << "the last shown column takes the rounding";
    EXPECT_EQ(columns.At(1).width, 77);
    EXPECT_EQ(columns.TotalWidth(), 801);
    // Four pixels cannot hold two columns of the least width, so here only the lower limit is
    // checked and not the total.
    columns.Redistribute(4);
    EXPECT_GE(columns.At(0).width, TreeColumns::kMinWidth);
    EXPECT_GE(columns.At(2).width, TreeColumns::kMinWidth);
}

} // namespace
} // namespace Korvel::TreeList
