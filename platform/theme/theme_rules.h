// The colour choices of the windows, without the toolkit: the colours themselves come from the desktop
// theme; these rules only pick among them so that text, links, selections and pictures stay visible on
// a light theme and a dark one alike.
#pragma once

#include <cstdint>

namespace Korvel::Theme
{

struct Rgb
{
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The relative luminance of the colour, 0 (black) to 1 (white), as the usual contrast measure defines it.
double Luminance(Rgb c);

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double Contrast(Rgb a, Rgb b);

// The least contrast of a link, and of a selection band, against the background it lies on.
inline constexpr double kLinkContrast = 3.0;
inline constexpr double kSelectionContrast = 1.5;

// The theme's link colour while it reads on the background, else the theme's text colour.
Rgb LinkColour(Rgb link, Rgb text, Rgb background);

// The band of a selection in a window that lacks the focus: the theme's quiet shadow colour while it
// stands out from the window, else the theme's selection colour (dark themes make the shadow nearly the
// window's own colour).
Rgb UnfocusedSelection(Rgb shadow, Rgb highlight, Rgb window);

// Of the two text colours, the one that reads better on the background.
Rgb ReadableOn(Rgb background, Rgb first, Rgb second);

// A pixel of dark line art drawn for light backgrounds, made to show on a dark one: greys turn over
// (black becomes white), coloured pixels keep their colour.
Rgb ForDarkBackground(Rgb pixel);

// Whether a picture is dark line art: the mean luminance of its visible pixels is low.
bool IsDarkLineArt(double meanLuminance);

// The brightness (0 to 255) that a disabled picture is faded toward: the background's own, so that on a
// dark toolbar it fades into the dark rather than lighting up.
uint8_t DisabledBrightness(Rgb background);

} // namespace Korvel::Theme
