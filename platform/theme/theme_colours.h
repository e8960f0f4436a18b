// The colours and pictures of the windows, taken from the desktop theme (light or dark) instead of fixed
// values; the choices among the theme's colours follow theme_rules.h.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>

#include "theme_rules.h"

namespace Korvel::Theme
{

Rgb ToRgb(const wxColour& colour);
wxColour ToColour(Rgb rgb);

// Whether the desktop theme is a dark one.
bool IsDark();

// The colour of a link shown on the background: the theme's link colour, else its text colour where the
// link colour would not read.
wxColour LinkColour(const wxColour& background);

// The band and text of a selected row of a list whose window has the background.
struct SelectionColours
{
    wxColour back;
    wxColour text;
};
SelectionColours Selection(bool focused, const wxColour& window);

// A toolbar or menu picture as the theme shows it: on a dark theme, dark line art is turned light;
// anything else is returned unchanged.
wxBitmap Themed(const wxBitmap& picture);

// The disabled form of a picture, greyed and faded toward the toolbars' background, so that it looks
// disabled on a dark toolbar as on a light one.
wxBitmap Disabled(const wxBitmap& picture);

} // namespace Korvel::Theme
