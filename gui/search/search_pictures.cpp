// Simple line drawings for the result page's buttons.
#include "search_pictures.h"

#include <cmath>

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "theme_colours.h"

namespace Korvel
{

namespace
{

// Paints small pictures with pens and brushes in code. Each maker clears a bitmap to magenta,
// draws on it through a memory DC that lives in a block of its own, and turns the magenta into a
// mask once the DC is gone. The button pictures then pass through Theme::Themed; the binoculars
// are returned as drawn.
constexpr int kSize = 16;

// Leaves its pen and brush set in the DC. Eight teeth stand 45 degrees apart and run from radius 5
// to radius 7 around (8, 8). The casts cut towards zero, so the second tooth goes from (11, 11) to
// (12, 12).
void DrawGear(wxDC& dc, const wxColour& colour)
{
    dc.SetPen(wxPen(colour, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawCircle(8, 8, 4);
    for (int i = 0; i < 8; ++i)
    {
        const double angle = i * M_PI / 4;
        dc.DrawLine(8 + static_cast<int>(5 * std::cos(angle)), 8 + static_cast<int>(5 * std::sin(angle)),
                    8 + static_cast<int>(7 * std::cos(angle)), 8 + static_cast<int>(7 * std::sin(angle)));
    }
}

} // namespace

wxBitmap MakeSearchPicture(SearchPicture which)
{
    wxBitmap bitmap(kSize, kSize);
    {
        // The block ends the DC's life before the mask is made: a bitmap still selected into a DC
        // must not be used elsewhere.
        wxMemoryDC dc(bitmap);
        const wxColour ground(255, 0, 255);
        // Whole pixels only: smoothed edges would blend with the masked ground and show as a coloured fringe.
        if (wxGraphicsContext* gc = dc.GetGraphicsContext())
            gc->SetAntialiasMode(wxANTIALIAS_NONE);
        dc.SetBackground(wxBrush(ground));
        dc.Clear();
        switch (which)
        {
        case SearchPicture::EditQuery:
            dc.SetPen(wxPen(wxColour(90, 60, 20), 3));
            dc.DrawLine(3, 13, 13, 3);
            dc.SetPen(wxPen(*wxBLACK, 1));
            dc.DrawLine(2, 14, 4, 12);
            break;
        case SearchPicture::Refresh:
            dc.SetPen(wxPen(wxColour(0, 110, 0), 2));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            // Arcs run counterclockwise around (8, 8), so this one is the upper half and the next,
            // with its ends swapped, the lower.
            dc.DrawArc(13, 8, 3, 8, 8, 8);
            dc.DrawArc(3, 8, 13, 8, 8, 8);
            dc.DrawLine(13, 8, 15, 5);
            dc.DrawLine(3, 8, 1, 11);
            break;
        case SearchPicture::Dispose:
            dc.SetPen(wxPen(wxColour(60, 60, 60), 1));
            dc.SetBrush(wxBrush(wxColour(170, 170, 170)));
            dc.DrawRectangle(4, 4, 9, 11);
            dc.DrawLine(2, 3, 15, 3);
            dc.DrawLine(7, 6, 7, 13);
            dc.DrawLine(10, 6, 10, 13);
            break;
        case SearchPicture::AutoOff:
            DrawGear(dc, wxColour(40, 40, 40));
            break;
        case SearchPicture::AutoOn:
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(wxColour(225, 225, 225)));
            dc.DrawRectangle(0, 0, kSize, kSize);
            DrawGear(dc, wxColour(130, 130, 130));
            break;
        }
    }
    // The bitmap takes the mask over and deletes it.
    bitmap.SetMask(new wxMask(bitmap, wxColour(255, 0, 255)));
    return Theme::Themed(bitmap);
}

wxBitmap MakeBinocularsPicture()
{
    wxBitmap bitmap(48, 48);
    {
        wxMemoryDC dc(bitmap);
        // Whole pixels only: smoothed edges would blend with the masked ground and show as a coloured fringe.
        if (wxGraphicsContext* gc = dc.GetGraphicsContext())
            gc->SetAntialiasMode(wxANTIALIAS_NONE);
        dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
        dc.Clear();
        dc.SetPen(wxPen(wxColour(30, 30, 30), 2));
        dc.SetBrush(wxBrush(wxColour(70, 90, 120)));
        dc.DrawRoundedRectangle(6, 10, 14, 26, 4);
        dc.DrawRoundedRectangle(28, 10, 14, 26, 4);
        dc.DrawRectangle(20, 16, 8, 8);
        dc.SetBrush(wxBrush(wxColour(170, 210, 240)));
        // Drawn last, so that the lenses cover the lower ends of the tubes; 13 and 35 are the
        // tubes' middles, 6 + 7 and 28 + 7.
        dc.DrawCircle(13, 34, 7);
        dc.DrawCircle(35, 34, 7);
    }
    bitmap.SetMask(new wxMask(bitmap, wxColour(255, 0, 255)));
    return bitmap;
}

} // namespace Korvel
