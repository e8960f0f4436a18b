// The arithmetic of CWindowScroller, without the toolkit. The offset is where the content's top stands
// relative to the window: 0 at the top, negative once scrolled up, never below (window height minus the
// content's height) while the content is taller than the window.
#pragma once

#include <cstdint>

namespace Korvel
{

enum class ScrollerEvent
{
    LINE_UP,
    LINE_DOWN,
    PAGE_UP,
    PAGE_DOWN,
    THUMB, // dragging or releasing the thumb
    OTHER, // to the top, to the bottom: ignored
};

constexpr int32_t kScrollerLine = 20;
constexpr int32_t kScrollerPage = 200;

// The distance an event asks for (positive moves the content down); false for an event that is ignored.
bool ScrollerEventDistance(ScrollerEvent event, int32_t thumbPosition, int32_t offset, int32_t& distance);
// The distance cut so that the content stops at the top and at the bottom.
int32_t ClampScrollDistance(int32_t offset, int32_t distance, int32_t windowHeight, int32_t virtualHeight);
// True when a window grown taller than its content must scroll the content back to the top.
bool ScrollBackOnResize(int32_t newHeight, int32_t virtualHeight, int32_t offset);

} // namespace Korvel
