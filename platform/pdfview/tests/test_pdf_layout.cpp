// The page layout of the PDF window: pages fitted to the width one under the other, and which pages a
// band of rows reaches.
#include "pdf_layout.h"

#include <gtest/gtest.h>

namespace Korvel
{
namespace
{

using Pdf::CPdfLayout;
using Pdf::PageSize;

TEST(PdfLayoutTest, PagesAreFittedToTheWidthOneUnderTheOther)
{
    CPdfLayout layout;
    layout.Lay({{595, 842}, {842, 595}, {0, 0}}, 616);  // portrait, landscape, a broken page
    ASSERT_EQ(3, layout.PageCount());
    EXPECT_EQ(600, layout.PageWidth());
    EXPECT_EQ(8, layout.Box(0).top);
    EXPECT_EQ(849, layout.Box(0).height);  // 600 * 842 / 595
    EXPECT_EQ(8 + 849 + 8, layout.Box(1).top);
    EXPECT_EQ(424, layout.Box(1).height);  // 600 * 595 / 842
    EXPECT_EQ(849, layout.Box(2).height);  // A4 for a page without a size
    EXPECT_EQ(8 + 849 + 8 + 424 + 8 + 849 + 8, layout.TotalHeight());
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(8, layout.Box(page).left);
}

TEST(PdfLayoutTest, ANarrowWindowStillDrawsPagesOfTheLeastWidth)
{
    CPdfLayout layout;
    layout.Lay({{100, 100}}, 0);
    EXPECT_EQ(CPdfLayout::kMinPageWidth, layout.PageWidth());
    EXPECT_EQ(CPdfLayout::kMinPageWidth, layout.Box(0).height);
}

TEST(PdfLayoutTest, TheRowsShownReachThePagesTheyOverlap)
{
    // Pages of 100 rows at 8, 116, 224 ... (a square page in a 116-pixel window).
    CPdfLayout layout;
    layout.Lay(std::vector<PageSize>(5, PageSize{10, 10}), 116);
    struct Case
    {
        int top;
        int height;
        int first;
        int last;
    };
    const Case cases[] = {
        {0, 8, 0, -1},      // the top margin alone
        {0, 9, 0, 0},       // one row of the first page
        {107, 9, 0, 0},     // the first page's last row and the gap
        {108, 8, 1, 0},     // the gap alone
        {100, 200, 0, 2},   // across two gaps
        {0, 10000, 0, 4},   // everything
        {10000, 100, 5, 4}, // below the last page
        {50, 0, 0, -1},     // no rows
    };
    for (const Case& c : cases)
    {
        const auto pages = layout.PagesIn(c.top, c.height);
        if (c.first > c.last)
            EXPECT_GT(pages.first, pages.second) << c.top << "+" << c.height;
        else
        {
            EXPECT_EQ(c.first, pages.first) << c.top << "+" << c.height;
            EXPECT_EQ(c.last, pages.second) << c.top << "+" << c.height;
        }
    }
    CPdfLayout empty;
    empty.Lay({}, 500);
    EXPECT_GT(empty.PagesIn(0, 100).first, empty.PagesIn(0, 100).second);
}

} // namespace
} // namespace Korvel
