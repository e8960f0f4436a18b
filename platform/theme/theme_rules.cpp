/*
 * Turns channel bytes into relative luminance and contrast, and lets the contrast decide between
 * two candidate colours. The pixel and picture rules work on raw channels or on a mean handed in
 * by the caller. The functions share no state, so they may be called in any order.
 */
#include "theme_rules.h"

#include <algorithm>
#include <cmath>

namespace Korvel::Theme
{
namespace
{

double Linear(uint8_t channel)
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Below this difference of its channels a pixel counts as grey.
constexpr int kGreyChroma = 48;
constexpr double kDarkArtLuminance = 0.2;

} // namespace

double Luminance(Rgb c)
{
    return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}

double Contrast(Rgb a, Rgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb LinkColour(Rgb link, Rgb text, Rgb background)
{
    return Contrast(link, background) >= kLinkContrast ? link : text;
}

Rgb UnfocusedSelection(Rgb shadow, Rgb highlight, Rgb window)
{
    return Contrast(shadow, window) >= kSelectionContrast ? shadow : highlight;
}

Rgb ReadableOn(Rgb background, Rgb first, Rgb second)
{
    // A tie goes to the first colour, so callers put the preferred one there.
    return Contrast(first, background) >= Contrast(second, background) ? first : second;
}

Rgb ForDarkBackground(Rgb p)
{
    const int high = std::max({p.r, p.g, p.b}), low = std::min({p.r, p.g, p.b});
    // The spread of the channels decides: (40,40,60) has 20 and becomes (215,215,195), while
    // (200,30,30) has 170 and stays as it is.
    if (high - low >= kGreyChroma)
        return p;
    return Rgb{static_cast<uint8_t>(255 - p.r), static_cast<uint8_t>(255 - p.g),
               static_cast<uint8_t>(255 - p.b)};
}

bool IsDarkLineArt(double meanLuminance)
{
    return meanLuminance < kDarkArtLuminance;
}

uint8_t DisabledBrightness(Rgb background)
{
    return static_cast<uint8_t>(
        std::lround(0.299 * background.r + 0.587 * background.g + 0.114 * background.b));
}

} // namespace Korvel::Theme
