// Scrolls a window whose content is taller than the window, for a page of controls laid out at fixed
// positions: the owner sets mVirtualHeight to the bottom edge of its lowest control once its layout is
// done, and forwards its size and scroll events here. The content moves by whole pixels, 20 a line and
// 200 a page, and stops with its top at the window's top and its last row at the window's bottom.
#pragma once

#include <cstdint>

class wxScrollWinEvent;
class wxSizeEvent;
class wxWindow;

namespace Korvel
{

struct CWindowScroller
{
    explicit CWindowScroller(wxWindow* window) : mWindow(window) {}

    void OnSize(wxSizeEvent& event);
    // Events while mVirtualHeight is 0 (no layout yet) are ignored after a logged assertion.
    void OnScroll(wxScrollWinEvent& event);
    // Moves the content by the distance (positive: down), cut at the top and the bottom.
    void ScrollY(int32_t distance);

    wxWindow* mWindow; // not owned
    int32_t mVirtualHeight = 0;
    int32_t mOffset = 0;
};

} // namespace Korvel
