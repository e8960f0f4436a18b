// The decisions of the alert cycle, free of the toolkit: which reminders are due, what of each one
// changes, and whether it needs writing. The cycle itself (timer, dialog, saving, errors) calls these.
#pragma once

#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "reminder_document.h"

namespace Korvel
{

// Equal only when both are valid and the same moment: two invalid values are not equal.
bool DateTimeEqual(wxDateTime a, wxDateTime b);

class CReminderAlertRules
{
public:
    // What one test found: an alert (a copy appended to the alert list) and whether the document's
    // stored fields changed, so that it must be saved.
    struct Outcome
    {
        bool alert = false;
        bool save = false;
    };

    // A writable database, no snooze pending. The occurrence stored by the previous cycle is the one
    // tested, so an occurrence raises one alert only (the last alert then holds it). Times are compared
    // in the reminder's own zone, as the schedule is calculated.
    static Outcome DetermineAlert_Normal(CReminderDocument& doc, std::vector<CReminderDocument>& alerts);
    // A writable database, a snooze pending: once its point has passed the reminder is shown again,
    // however late, and the snooze is cleared.
    static Outcome DetermineAlert_Snooze(CReminderDocument& doc, std::vector<CReminderDocument>& alerts);
    // A read-only database: nothing can be stored, so the alert is raised from 45 s before its point
    // until the occurrence has passed; never saves.
    static Outcome DetermineAlert_ReadOnly(CReminderDocument& doc, std::vector<CReminderDocument>& alerts);

    // The "Due" text of the alerts dialog for (now - occurrence): "3 minutes ago", "in 1 hours 30 minutes",
    // "now" under a minute either way.
    static wxString FormatTimeSpan(const wxTimeSpan& span);

    static constexpr int kCycleSeconds = 45;
};

} // namespace Korvel
