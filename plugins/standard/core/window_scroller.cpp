/*
 * Moves a window's content on size and scroll events and keeps mOffset and the scrollbar in step
 * with it. A scroll event is classified, turned into a distance, cut at both ends and applied in
 * ScrollY; a resize scrolls only when the window has outgrown the content.
 */
#include "window_scroller.h"

#include <wx/event.h>
#include <wx/window.h>

#include "host_assert.h"
#include "window_scroller_rules.h"

namespace Korvel
{

namespace
{

ScrollerEvent Classify(const wxEventType type)
{
    if (type == wxEVT_SCROLLWIN_LINEUP)
        return ScrollerEvent::LINE_UP;
    if (type == wxEVT_SCROLLWIN_LINEDOWN)
        return ScrollerEvent::LINE_DOWN;
    if (type == wxEVT_SCROLLWIN_PAGEUP)
        return ScrollerEvent::PAGE_UP;
    if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        return ScrollerEvent::PAGE_DOWN;
    if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        return ScrollerEvent::THUMB;
    return ScrollerEvent::OTHER;
}

} // namespace

void CWindowScroller::OnSize(wxSizeEvent& event)
{
    const int32_t height = event.GetSize().GetHeight();
    if (ScrollBackOnResize(height, mVirtualHeight, mOffset))
    {
        mWindow->ScrollWindow(0, -mOffset);
        mOffset = 0;
    }
    mWindow->SetScrollbar(wxVERTICAL, mWindow->GetScrollPos(wxVERTICAL), height, mVirtualHeight, true);
    // Skipped so that other handlers still see the resize.
    event.Skip();
}

void CWindowScroller::OnScroll(wxScrollWinEvent& event)
{
    // Without a height the cut would go wrong: a page down from 0 gives -200, which is below
    // height - 0, and the content would jump down by the window's height.
    if (!KV_CHECK(mVirtualHeight != 0, "mVirtualHeight!=0"))
        return;
    if (event.GetOrientation() != wxVERTICAL)
        return;
    int32_t distance = 0;
    if (ScrollerEventDistance(Classify(event.GetEventType()), event.GetPosition(), mOffset, distance))
        ScrollY(distance);
}

void CWindowScroller::ScrollY(int32_t distance)
{
    const int32_t height = mWindow->GetSize().GetHeight();
    distance = ClampScrollDistance(mOffset, distance, height, mVirtualHeight);
    mWindow->ScrollWindow(0, distance);
    mOffset += distance;
    mWindow->SetScrollbar(wxVERTICAL, -mOffset, height, mVirtualHeight, true);
}

} // namespace Korvel
