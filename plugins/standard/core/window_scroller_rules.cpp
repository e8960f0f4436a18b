/*
 * Pure arithmetic on pixel offsets: an event becomes a signed distance, which is then cut to the
 * content's two ends, and a resize is tested for the need to return to the top.
 */
#include "window_scroller_rules.h"

namespace Korvel
{

bool ScrollerEventDistance(ScrollerEvent event, int32_t thumbPosition, int32_t offset, int32_t& distance)
{
    switch (event)
    {
    case ScrollerEvent::LINE_UP:
        distance = kScrollerLine;
        return true;
    case ScrollerEvent::LINE_DOWN:
        distance = -kScrollerLine;
        return true;
    case ScrollerEvent::PAGE_UP:
        distance = kScrollerPage;
        return true;
    case ScrollerEvent::PAGE_DOWN:
        distance = -kScrollerPage;
        return true;
    // Thumb at 120 with offset -300: -(120 - 300) = 180, and -300 + 180 = -120.
    case ScrollerEvent::THUMB:
        // The offset becomes minus the thumb position.
        distance = -(thumbPosition + offset);
        return true;
    case ScrollerEvent::OTHER:
        break;
    }
    return false;
}

int32_t ClampScrollDistance(int32_t offset, int32_t distance, int32_t windowHeight, int32_t virtualHeight)
{
    if (offset + distance > 0)
        distance = -offset;
    // Offset -650, distance -200, window 300, content 1000: -850 is below -700, so -50 is left.
    if (offset + distance < windowHeight - virtualHeight)
        distance = windowHeight - virtualHeight - offset;
    return distance;
}

bool ScrollBackOnResize(int32_t newHeight, int32_t virtualHeight, int32_t offset)
{
    return newHeight > virtualHeight && offset != 0;
}

} // namespace Korvel
