/*
 * Connects the colour rules, which work on plain Rgb values, to wxWidgets. System colours are read
 * again at each call and nothing is cached here, so a later call sees the theme as it is then.
 * Pictures are first adapted to a dark theme by Themed, and its result can then go to Disabled for
 * the greyed form.
 */
#include "theme_colours.h"

#include <wx/image.h>
#include <wx/settings.h>

namespace Korvel::Theme
{

Rgb ToRgb(const wxColour& colour)
{
    return Rgb{colour.Red(), colour.Green(), colour.Blue()};
}

wxColour ToColour(Rgb rgb)
{
    return wxColour(rgb.r, rgb.g, rgb.b);
}

bool IsDark()
{
    return wxSystemSettings::GetAppearance().IsDark();
}

wxColour LinkColour(const wxColour& background)
{
    // The Rgb arguments select the rule of the same name, not this function again. The window text
    // colour is the substitute for a link that does not read on the background.
    return ToColour(Theme::LinkColour(ToRgb(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT)),
                                      ToRgb(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)),
                                      ToRgb(background)));
}

SelectionColours Selection(bool focused, const wxColour& window)
{
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour highlightText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    // With the focus, the theme's own pair is used as it stands and window plays no part.
    if (focused)
        return {highlight, highlightText};
    const Rgb back = UnfocusedSelection(ToRgb(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)),
                                        ToRgb(highlight), ToRgb(window));
    // The text is chosen against the background just picked, since that may be either the shadow
    // or the highlight.
    const Rgb text =
        ReadableOn(back, ToRgb(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)), ToRgb(highlightText));
    return {ToColour(back), ToColour(text)};
}

wxBitmap Themed(const wxBitmap& picture)
{
    if (!picture.IsOk() || !IsDark())
        return picture;
    wxImage image = picture.ConvertToImage();
    const int w = image.GetWidth(), h = image.GetHeight();
    double sum = 0;
    long visible = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!image.IsTransparent(x, y))
            {
                sum += Luminance(Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)});
                ++visible;
            }
    // The zero test comes first, so a fully transparent picture is never divided by. The mean
    // covers visible pixels only; otherwise the mask's colour would count as art.
    if (visible == 0 || !IsDarkLineArt(sum / visible))
        return picture;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!image.IsTransparent(x, y))
            {
                // Converted pixel by pixel, so a coloured detail can keep its hue while the dark
                // strokes around it turn light. Masked pixels are left alone, as their colour is
                // what marks them transparent.
                const Rgb p =
                    ForDarkBackground(Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)});
                image.SetRGB(x, y, p.r, p.g, p.b);
            }
    return wxBitmap(image, picture.GetDepth());
}

wxBitmap Disabled(const wxBitmap& picture)
{
    if (!picture.IsOk())
        return picture;
    return picture.ConvertToDisabled(
        DisabledBrightness(ToRgb(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE))));
}

} // namespace Korvel::Theme
