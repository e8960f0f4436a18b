#include "gui_pump.h"

#include <wx/app.h>
#include <wx/evtloop.h>

namespace Korvel::Testing
{

namespace
{

wxEventLoopBase* ActiveLoop()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    wxASSERT_MSG(loop, "the GUI test main keeps an event loop active");
    return loop;
}

} // namespace

void PumpEvents()
{
    wxEventLoopBase* loop = ActiveLoop();
    if (!loop)
        return;
    // A bound on the rounds keeps a handler that keeps posting events from holding the test forever.
    for (int round = 0; round < 1000; ++round)
    {
        bool any = false;
        while (loop->Pending())
        {
            loop->Dispatch();
            any = true;
        }
        if (wxTheApp->HasPendingEvents())
        {
            wxTheApp->ProcessPendingEvents();
            any = true;
        }
        // Idle handling answers true when it wants more idle time.
        if (loop->ProcessIdle())
            any = true;
        if (!any)
            return;
    }
}

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    wxEventLoopBase* loop = ActiveLoop();
    for (;;)
    {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        PumpEvents();
        if (condition())
            return true;
        // Waits for the next event, or wakes after a short while to look at the condition and the clock.
        if (loop)
            loop->DispatchTimeout(10);
    }
}

} // namespace Korvel::Testing
