/*
 * Ticks need both monitoring switched on and an open database; each event that supplies one of the
 * two checks the other before starting the timer, and losing either one stops it.
 */
#include "monitored_folder_timer.h"

#include "kv_app.h"
#include "logger.h"

namespace Korvel
{

CMonitoredFolderTimer::CMonitoredFolderTimer(wxEvtHandler* owner) : wxTimer(owner, kTimerId), mDb(&gDb) {}

void CMonitoredFolderTimer::Start()
{
    wxTimer::Start(kPeriodMs, wxTIMER_CONTINUOUS);
}

void CMonitoredFolderTimer::Stop()
{
    wxTimer::Stop();
}

void CMonitoredFolderTimer::On()
{
    KV_ENTRY("Korvel::CMonitoredFolderTimer::On");
    mEnabled = true;
    if (mDb->IsDatabaseOpened())
        Start();
}

void CMonitoredFolderTimer::Off()
{
    KV_ENTRY("Korvel::CMonitoredFolderTimer::Off");
    mEnabled = false;
    Stop();
}

void CMonitoredFolderTimer::Toggle()
{
    if (mEnabled)
        Off();
    else
        On();
}

void CMonitoredFolderTimer::DbEvent_OnOpenDatabase(const std::wstring& path)
{
    if (mEnabled)
        Start();
}

// mEnabled is left as it is, so the next database that opens starts the ticks again without
// another call to On.
void CMonitoredFolderTimer::DbEvent_OnCloseDatabase()
{
    Stop();
}

} // namespace Korvel
