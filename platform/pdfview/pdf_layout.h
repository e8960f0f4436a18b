// Where the pages of a shown PDF lie: one under the other, each fitted to the window's width less a margin,
// with a gap between them. Plain arithmetic, so that the window's drawing and scrolling are tested without a
// display.
#pragma once

#include <utility>
#include <vector>

#include "pdf_document.h"

namespace Korvel::Pdf
{

struct PageBox
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class CPdfLayout
{
public:
    // Space around and between pages, in pixels.
    static constexpr int kMargin = 8;
    // The narrowest a page is drawn, however narrow the window.
    static constexpr int kMinPageWidth = 16;

    // Lays the pages of those sizes out for a window that wide. A page without a size (a broken page)
    // takes the proportions of a sheet of A4.
    void Lay(const std::vector<PageSize>& sizes, int viewWidth);

    int PageCount() const { return static_cast<int>(mBoxes.size()); }
    const PageBox& Box(int page) const { return mBoxes.at(page); }
    // From the top of the first margin to the bottom of the last.
    int TotalHeight() const { return mTotalHeight; }
    int PageWidth() const { return mPageWidth; }

    // The first and last page that reach into the rows [top, top + height); first > last when none does.
    std::pair<int, int> PagesIn(int top, int height) const;

private:
    std::vector<PageBox> mBoxes;
    int mTotalHeight = 0;
    int mPageWidth = 0;
};

} // namespace Korvel::Pdf
