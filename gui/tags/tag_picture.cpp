// The tag pictures.
#include "tag_picture.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>

namespace Korvel
{

// Draws a grey tag label in code at the requested pixel size, and supplies the 16-pixel version as
// an image list for list controls.
wxBitmap TagPicture(int size)
{
    wxBitmap bmp(size, size);
    {
        // The inner scope releases the bitmap from the DC before the mask is made from it.
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // Coordinates are on a 16-unit grid: at size 48 the scale is 3, so (1, 8) becomes (3, 24).
        const double s = size / 16.0;
        auto p = [s](double x, double y)
        { return wxPoint(static_cast<int>(x * s), static_cast<int>(y * s)); };
        // A label pointing left, with a hole near its point.
        const wxPoint shape[] = {p(1, 8), p(6, 3), p(15, 3), p(15, 13), p(6, 13)};
        dc.SetPen(wxPen(wxColour(90, 90, 90), std::max(1, size / 16)));
        dc.SetBrush(wxBrush(wxColour(170, 170, 170)));
        dc.DrawPolygon(5, shape);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawCircle(p(6, 8), std::max(1, static_cast<int>(1.5 * s)));
    }
    // White turns transparent, the hole as well as the background.
    bmp.SetMask(new wxMask(bmp, *wxWHITE));
    return bmp;
}

wxImageList* NewTagImageList()
{
    auto* images = new wxImageList(16, 16, true, 1);
    images->Add(TagPicture(16));
    return images;
}

} // namespace Korvel
