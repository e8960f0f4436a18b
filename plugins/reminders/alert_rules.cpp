/*
 * Decides whether a reminder is due now and words the time passed or left. When an alert is due,
 * each test appends a copy of the document to the caller's list. The two schedule tests work in
 * the reminder's own zone and set mLastAlert before copying, so the copy names the occurrence it
 * was raised for; the snooze test works in the machine's local time. Nothing is saved here.
 */
#include "alert_rules.h"

#include <wx/intl.h>

#include "logger.h"

namespace Korvel
{

// An invalid last alert therefore never counts as "already alerted" in DetermineAlert_Normal.
bool DateTimeEqual(wxDateTime a, wxDateTime b)
{
    return a.IsValid() && b.IsValid() && a == b;
}

namespace
{

wxDateTime NowInReminderZone(const CReminderDocument& doc)
{
    return doc.Tz_LocalToOriginal_Conditional(Now());
}

} // namespace

CReminderAlertRules::Outcome
CReminderAlertRules::DetermineAlert_Normal(CReminderDocument& doc, std::vector<CReminderDocument>& alerts)
{
    Outcome out;
    const wxDateTime next = doc.CalcNextOccurrence();
    const wxDateTime lastCalc = doc.mLastCalc.IsNone() ? wxInvalidDateTime : wxDateTime(doc.mLastCalc);
    const wxDateTime now = NowInReminderZone(doc);
    KV_LOG(LOG_DETAIL) << "next_occ=" << FormatDateTime(next).ToStdWstring();
    KV_LOG(LOG_DETAIL) << "last_next_occ=" << FormatDateTime(lastCalc).ToStdWstring();
    KV_LOG(LOG_DETAIL) << "now=" << FormatDateTime(now).ToStdWstring();
    KV_LOG(LOG_DETAIL) << "now+beforh=" << FormatDateTime(now + doc.mRemindInAdvance).ToStdWstring();
    const wxDateTime lastAlert = doc.mLastAlert.IsNone() ? wxInvalidDateTime : wxDateTime(doc.mLastAlert);
    KV_LOG(LOG_DETAIL) << "lastalert=" << FormatDateTime(lastAlert).ToStdWstring();

    // With the occurrence at 10:00 and 15 minutes' advance, this holds once now is past 9:45.
    // mLastAlert then becomes 10:00 too, so later cycles stay quiet until mLastCalc moves on.
    if (lastCalc.IsValid() && (now + doc.mRemindInAdvance).IsLaterThan(lastCalc) &&
        !DateTimeEqual(lastAlert, lastCalc))
    {
        KV_LOG(LOG_DETAIL) << "Found alert: " << doc.mTitle.ToStdWstring();
        doc.mLastAlert = doc.mLastCalc;
        alerts.push_back(doc);
        out.alert = true;
    }
    if (doc.IsExpiredOneShot())
        return out;
    // With no further occurrence the none value is stored, which the next cycle turns into an
    // invalid date and passes over.
    const CDateTime nextFields = next.IsValid() ? CDateTime(next) : CDateTime();
    // Only a change is written: an unchanged reminder costs no write and no commit per cycle.
    out.save = out.alert || !(nextFields == doc.mLastCalc);
    doc.mLastCalc = nextFields;
    return out;
}

CReminderAlertRules::Outcome
CReminderAlertRules::DetermineAlert_Snooze(CReminderDocument& doc, std::vector<CReminderDocument>& alerts)
{
    Outcome out;
    const wxDateTime now = Now();
    const wxDateTime point = doc.mSnoozeStart + doc.mSnoozeDuration;
    KV_LOG(LOG_DETAIL) << "now=" << now.Format().ToStdWstring();
    KV_LOG(LOG_DETAIL) << "snoozePoint=" << point.Format().ToStdWstring();
    // A snooze started at 10:00 for 5 minutes is due from exactly 10:05.
    if (now.IsEarlierThan(point))
        return out;
    // A snooze point missed while the program was not running is still shown, late, as a missed
    // occurrence is.
    alerts.push_back(doc);
    out.alert = true;
    doc.mSnoozeStart = wxInvalidDateTime;
    doc.mSnoozeDuration = wxTimeSpan();
    out.save = true;
    return out;
}

CReminderAlertRules::Outcome
CReminderAlertRules::DetermineAlert_ReadOnly(CReminderDocument& doc, std::vector<CReminderDocument>& alerts)
{
    Outcome out;
    const wxDateTime next = doc.CalcNextOccurrence();
    if (!next.IsValid())
        return out;
    const wxDateTime now = NowInReminderZone(doc);
    KV_LOG(LOG_DETAIL) << "next_occ=" << FormatDateTime(next).ToStdWstring();
    KV_LOG(LOG_DETAIL) << "now=" << FormatDateTime(now).ToStdWstring();
    KV_LOG(LOG_DETAIL) << "now+beforh=" << FormatDateTime(now + doc.mRemindInAdvance).ToStdWstring();
    // For 10:00 with 15 minutes' advance, 9:44:20 leaves 40 seconds and alerts; 9:50 gives a
    // negative span and alerts as well. mLastAlert is not consulted, so every call inside this
    // window reports the alert.
    if ((next - doc.mRemindInAdvance - now).GetSeconds() < kCycleSeconds)
    {
        KV_LOG(LOG_DETAIL) << "Found alert: " << doc.mTitle.ToStdWstring();
        // The occurrence alerted for is next: the dialog's "Due" must show it, not an older stored one.
        doc.mLastAlert = CDateTime(next);
        alerts.push_back(doc);
        out.alert = true;
    }
    return out;
}

wxString CReminderAlertRules::FormatTimeSpan(const wxTimeSpan& span)
{
    const long long secs = span.GetSeconds().GetValue();
    const long long abs = secs < 0 ? -secs : secs;
    // Each unit is a total, and the remainders below give the second figure: 5700 seconds are 1
    // hour and 95 % 60 = 35 minutes. The sign only picks "ago" or "in".
    const long long minutes = abs / 60, hours = abs / 3600, days = abs / 86400, weeks = abs / (7 * 86400);
    wxString body;
    if (weeks)
        body.Printf("%lld %s %lld %s", weeks, _("weeks"), days % 7, _("days"));
    else if (days)
        body.Printf("%lld %s %lld %s", days, _("days"), hours % 24, _("hours"));
    else if (hours)
        body.Printf("%lld %s %lld %s", hours, _("hours"), minutes % 60, _("minutes"));
    else if (minutes)
        body.Printf("%lld %s", minutes, _("minutes"));
    else
        return _("now");
    return wxString::Format(secs > 0 ? _("%s ago") : _("in %s"), body);
}

} // namespace Korvel
