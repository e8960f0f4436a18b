/*
 * Shows a PDF as a scrolling column of pages. Open reads the page sizes, Relay fits them to the
 * client width, and OnPaint draws the pages in sight, taking their bitmaps from a small store of
 * recently used ones. The layout and the stored bitmaps both depend on the width, so Relay renews
 * them together. A failed Open leaves its message in mError, which is painted in place of pages.
 */
#include "pdf_view.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/settings.h>

namespace Korvel
{

namespace
{

constexpr int kScrollStep = 20;

wxBitmap BitmapOf(const Pdf::PagePixels& page)
{
    if (page.width <= 0 || page.height <= 0)
        return wxBitmap();
    // The image is not cleared first, since the loop writes every byte of it.
    wxImage image(page.width, page.height, false);
    unsigned char* rgb = image.GetData();
    for (const uint32_t pixel : page.pixels)
    {
        *rgb++ = static_cast<unsigned char>(pixel >> 16);
        *rgb++ = static_cast<unsigned char>(pixel >> 8);
        *rgb++ = static_cast<unsigned char>(pixel);
    }
    return wxBitmap(image);
}

} // namespace

CPdfView::CPdfView(wxWindow* parent, wxWindowID id)
    : wxScrolledCanvas(parent, id, wxDefaultPosition, wxSize(100, 100), wxVSCROLL | wxFULL_REPAINT_ON_RESIZE)
{
    // wxAutoBufferedPaintDC requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetScrollRate(0, kScrollStep);
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
    Bind(wxEVT_PAINT, &CPdfView::OnPaint, this);
    Bind(wxEVT_SIZE, &CPdfView::OnSize, this);
}

bool CPdfView::Open(const std::string& path, std::string& error)
{
    // Must come before the error is stored, because Close clears mError.
    Close();
    if (!mDocument.Open(path, error))
    {
        mError = error;
        Refresh();
        return false;
    }
    mSizes.clear();
    for (int page = 0; page < mDocument.PageCount(); ++page)
        mSizes.push_back(mDocument.SizeOfPage(page));
    // No client width equals -1, so Relay lays the new pages out even when the window has kept its
    // size.
    mLaidWidth = -1;
    Relay();
    Scroll(0, 0);
    Refresh();
    return true;
}

void CPdfView::Close()
{
    mDocument.Close();
    mSizes.clear();
    mKept.clear();
    // With no sizes the layout has no boxes, so no page of the old document can be found any more.
    mLayout.Lay(mSizes, GetClientSize().GetWidth());
    mLaidWidth = -1;
    mError.clear();
    SetVirtualSize(0, 0);
    Refresh();
}

int CPdfView::FirstShownPage() const
{
    int x = 0, y = 0;
    CalcUnscrolledPosition(0, 0, &x, &y);
    // A window without height still asks for one row, so that a page can be found in it.
    const auto pages = mLayout.PagesIn(y, std::max(1, GetClientSize().GetHeight()));
    return pages.first <= pages.second ? pages.first : -1;
}

void CPdfView::ShowPage(int page)
{
    // A page top of 313 gives (313 + 19) / 20 = 16 steps, which is 320 pixels.
    if (page < 0 || page >= mLayout.PageCount())
        return;
    // Rounded up to whole scroll steps, so that the window's top row lies on the page and not on the one
    // before it.
    Scroll(0, (mLayout.Box(page).top + kScrollStep - 1) / kScrollStep);
    Refresh();
}

void CPdfView::OnSize(wxSizeEvent& event)
{
    // Skipping lets the scrolled window's own size handling run as well.
    event.Skip();
    Relay();
}

void CPdfView::Relay()
{
    const int width = GetClientSize().GetWidth();
    if (width == mLaidWidth || !mDocument.IsOpen())
        return;
    // Keep the page in sight while the pages grow or shrink.
    const int shown = FirstShownPage();
    mLaidWidth = width;
    mLayout.Lay(mSizes, width);
    mKept.clear();
    SetVirtualSize(width, mLayout.TotalHeight());
    // Page 0 and -1 (none in sight) need no scrolling.
    if (shown > 0)
        ShowPage(shown);
}

// Keeps the bitmaps with the latest used in front. A hit moves its list node forward without
// copying the bitmap; a miss draws the page and drops the last entry once there are too many. The
// reference is good only while its entry is kept, so use it before asking for another page.
const wxBitmap& CPdfView::PageBitmap(int page)
{
    for (auto it = mKept.begin(); it != mKept.end(); ++it)
        if (it->first == page)
        {
            mKept.splice(mKept.begin(), mKept, it);
            return mKept.front().second;
        }
    mKept.emplace_front(page, BitmapOf(mDocument.Draw(page, mLayout.PageWidth())));
    if (mKept.size() > kKeptPages)
        mKept.pop_back();
    return mKept.front().second;
}

void CPdfView::OnPaint(wxPaintEvent&)
{
    // The toolkit may settle the client width (its scroll bar coming or going) after the last size event.
    Relay();
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    // A grey of its own around the white sheets: the themes' workspace colour is often white too.
    dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
    dc.Clear();
    mPagesPainted.clear();
    if (!mError.empty())
    {
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        dc.DrawText(wxString::FromUTF8(mError), Pdf::CPdfLayout::kMargin, Pdf::CPdfLayout::kMargin);
        return;
    }
    if (!mDocument.IsOpen())
        return;
    int left = 0, top = 0;
    // Boxes are placed in document coordinates; subtracting this origin turns them into window
    // ones.
    CalcUnscrolledPosition(0, 0, &left, &top);
    const auto pages = mLayout.PagesIn(top, client.GetHeight());
    for (int page = pages.first; page <= pages.second; ++page)
    {
        const Pdf::PageBox& box = mLayout.Box(page);
        const wxBitmap& bitmap = PageBitmap(page);
        // A page that could not be drawn, such as one beyond the size limit, still gets a white
        // sheet in its place.
        if (bitmap.IsOk())
            dc.DrawBitmap(bitmap, box.left - left, box.top - top);
        else
        {
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(box.left - left, box.top - top, box.width, box.height);
        }
        mPagesPainted.push_back(page);
    }
}

} // namespace Korvel
