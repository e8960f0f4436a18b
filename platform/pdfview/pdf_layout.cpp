/*
 * Stacks the pages top to bottom in pixels and finds which of them a range of rows touches.
 * PagesIn searches by halving, which works because Lay adds the boxes in order of rising top.
 */
#include "pdf_layout.h"

#include <algorithm>
#include <cmath>

namespace Korvel::Pdf
{

namespace
{

constexpr double kA4HeightPerWidth = 297.0 / 210.0;

} // namespace

void CPdfLayout::Lay(const std::vector<PageSize>& sizes, int viewWidth)
{
    mBoxes.clear();
    mPageWidth = std::max(viewWidth - 2 * kMargin, kMinPageWidth);
    int top = kMargin;
    for (const PageSize& size : sizes)
    {
        const double ratio =
            size.width > 0 && size.height > 0 ? size.height / size.width : kA4HeightPerWidth;
        PageBox box;
        box.left = kMargin;
        box.top = top;
        box.width = mPageWidth;
        // For a view 226 wide, an A4 page is 210 by 297 at top 8; the next starts at 8 + 297 + 8 =
        // 313.
        box.height = std::max(1, static_cast<int>(std::lround(mPageWidth * ratio)));
        mBoxes.push_back(box);
        top += box.height + kMargin;
    }
    mTotalHeight = top;
}

std::pair<int, int> CPdfLayout::PagesIn(int top, int height) const
{
    const int bottom = top + height;  // exclusive
    if (mBoxes.empty() || height <= 0)
        return {0, -1};
    // The first page whose bottom lies below the top of the rows.
    auto first = std::partition_point(mBoxes.begin(), mBoxes.end(),
                                      [top](const PageBox& box) { return box.top + box.height <= top; });
    // The first page that starts at or below the rows' end.
    auto end = std::partition_point(first, mBoxes.end(), [bottom](const PageBox& box) { return box.top < bottom; });
    // Rows 305 to 312 of that example lie in the gap and give {1, 0}, an empty range.
    return {static_cast<int>(first - mBoxes.begin()), static_cast<int>(end - mBoxes.begin()) - 1};
}

} // namespace Korvel::Pdf
