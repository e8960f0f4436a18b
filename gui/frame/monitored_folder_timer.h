// The timer of the monitored folder: while monitoring is switched on and a database is open it ticks every
// 2,000 ms, and its owner (the main window) imports the folder's new files on each tick. It follows the
// database through the back end's events. Monitoring is not stored: every run starts with it off.
//
// States: off (not running) -> on: running while a database is open, stopped while none is -> off.
#pragma once

#include <string>

#include <wx/timer.h>

#include "storix/db_backend.h"

namespace Korvel
{

class CMonitoredFolderTimer : public wxTimer, public ISubscriber
{
public:
    static constexpr int kTimerId = 478;
    static constexpr int kPeriodMs = 2000;

    // The owner receives the ticks; the timer watches gDb but is not subscribed to it yet.
    explicit CMonitoredFolderTimer(wxEvtHandler* owner);

    // Starts ticking every 2,000 ms; beside the toolkit's Start, which it calls.
    void Start();
    void Stop() override;
    // Monitoring on: ticks start when a database is open.
    void On();
    // Monitoring off: ticks stop at once.
    void Off();
    void Toggle();
    bool IsEnabled() const { return mEnabled; }

    // ISubscriber
    void DbEvent_OnOpenDatabase(const std::wstring& path) override;
    void DbEvent_OnCloseDatabase() override;

private:
    CDbBackend* mDb;
    bool mEnabled = false;
};

} // namespace Korvel
