// Row geometry: which part of a row a point falls on, as painting lays the row out, and how far the view
// scrolls to show a row.
#include "row_geometry.h"

#include <gtest/gtest.h>

namespace Korvel::TreeList
{
namespace
{

// The expected positions in all the tests below are worked out from these numbers, so changing one
// of them means recalculating the cases.
RowMetrics Metrics()
{
    RowMetrics m;
    m.rowHeight = 20;
    m.indent = 16;
    m.imageWidth = 16;
    m.imageGap = 4;
    m.cellMargin = 2;
    return m;
}

struct MainCase
{
    int x;
    int depth;
    bool expander;
    bool image;
    RowPart part;
};

class RowGeometryMainCell : public ::testing::TestWithParam<MainCase>
{
};

// Depth 1 with margin 2 and indent 16: indent [0,18), button [18,34), image [34,50), gap to 54, text 40 wide.
TEST_P(RowGeometryMainCell, FindsThePart)
{
    const MainCase& c = GetParam();
    EXPECT_EQ(HitTestMainCell(Metrics(), c.x, c.depth, c.expander, c.image, 40), c.part) << "x=" << c.x;
}

// The cases sit on both sides of the edges: 33 is the last pixel of the button and 34 the first of
// the image, 93 the last of the text and 94 the first past it. At 52 the point lies in the gap,
// which counts as icon. Without an image the text begins at 34 + 4 / 2 = 36.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowGeometryMainCell,
    ::testing::Values(
        MainCase{-1, 1, true, true, RowPart::Nowhere}, MainCase{10, 1, true, true, RowPart::Indent},
        MainCase{18, 1, true, true, RowPart::Button}, MainCase{33, 1, true, true, RowPart::Button},
        MainCase{20, 1, false, true, RowPart::Indent}, MainCase{34, 1, true, true, RowPart::Icon},
        MainCase{52, 1, true, true, RowPart::Icon}, MainCase{54, 1, true, true, RowPart::Label},
        MainCase{93, 1, true, true, RowPart::Label}, MainCase{94, 1, true, true, RowPart::Right},
        MainCase{36, 1, true, false, RowPart::Label}, MainCase{2, 0, true, true, RowPart::Button}));

TEST(RowGeometry, OtherCellsFollowTheirAlignment)
{
    const RowMetrics m = Metrics();
    // 100 wide, image and a 40-wide text: content 60 wide
    EXPECT_EQ(HitTestCell(m, 1, 100, true, 40, 0), RowPart::Indent);
    // Left-aligned content starts at the margin, 2. The image and its gap take 20, so the text
    // covers [22,62).
    EXPECT_EQ(HitTestCell(m, 2, 100, true, 40, 0), RowPart::Icon);
    EXPECT_EQ(HitTestCell(m, 22, 100, true, 40, 0), RowPart::Label);
    EXPECT_EQ(HitTestCell(m, 62, 100, true, 40, 0), RowPart::Right);
    EXPECT_EQ(HitTestCell(m, 19, 100, false, 40, 1), RowPart::Indent) << "centred text starts at 30";
    EXPECT_EQ(HitTestCell(m, 30, 100, false, 40, 1), RowPart::Label);
    // Right-aligned text covers [58,98), because 100 - 2 - 40 = 58; the last two pixels are margin
    // and still belong to the cell.
    EXPECT_EQ(HitTestCell(m, 97, 100, false, 40, 2), RowPart::Label) << "right-aligned text ends at 98";
    EXPECT_EQ(HitTestCell(m, 98, 100, false, 40, 2), RowPart::Right);
    EXPECT_EQ(HitTestCell(m, 100, 100, false, 40, 2), RowPart::Nowhere);
    // With a text width of 0 the gap is dropped, and the image starts at (100 - 16) / 2 = 42.
    EXPECT_EQ(HitTestCell(m, 41, 100, true, 0, 1), RowPart::Indent);
    EXPECT_EQ(HitTestCell(m, 42, 100, true, 0, 1), RowPart::Icon) << "a lone image is centred without a gap";
}

TEST(RowGeometry, RowUnderYAndScrollingARowIntoView)
{
    EXPECT_EQ(RowAtY(0, 20, 3), 0u);
    EXPECT_EQ(RowAtY(59, 20, 3), 2u);
    EXPECT_EQ(RowAtY(60, 20, 3), kNoRow);
    EXPECT_EQ(RowAtY(-1, 20, 3), kNoRow);
    EXPECT_EQ(TopRowToShow(5, 0, 10), 0u) << "in view: no scrolling";
    EXPECT_EQ(TopRowToShow(10, 0, 10), 1u) << "below: it becomes the last row in view";
    EXPECT_EQ(TopRowToShow(3, 8, 10), 3u) << "above: it becomes the first";
    // The row becomes the last of 25 in view: 99999 - 25 + 1 = 99975.
    EXPECT_EQ(TopRowToShow(99999, 0, 25), 99975u);
}

} // namespace
} // namespace Korvel::TreeList
