/*
 * These decisions are pure functions of their arguments: they touch no control and keep no state,
 * so the caller gathers the values, passes them in and applies what comes back. One table of
 * reminder rows serves the texts, the spans and the search from a span back to its row. Results
 * that depend on several conditions are built by letting later tests overwrite earlier ones, so
 * the order of the tests is the order of precedence.
 */
#include "reminder_renderer_rules.h"

#include <wx/intl.h>

#include "logger.h"

namespace Korvel
{

namespace
{

struct RemindRow
{
    const char* text;
    int minutes;
};

// The minutes must stay in ascending order, because SelectionFromSpan treats each pair of
// neighbours as an interval. A row's index is also its selection number, so inserting a row shifts
// the meaning of the later ones. The texts are only marked for translation here and are translated
// in RemindBeforehandText.
const RemindRow kRemindRows[CReminderRendererRules::kRemindBeforehandCount] = {
    {wxTRANSLATE("Disabled"), 0},    {wxTRANSLATE("1 minute"), 1},    {wxTRANSLATE("3 minutes"), 3},
    {wxTRANSLATE("5 minutes"), 5},   {wxTRANSLATE("10 minutes"), 10}, {wxTRANSLATE("15 minutes"), 15},
    {wxTRANSLATE("20 minutes"), 20}, {wxTRANSLATE("30 minutes"), 30}, {wxTRANSLATE("45 minutes"), 45},
    {wxTRANSLATE("1 hour"), 60},     {wxTRANSLATE("1,5 hours"), 90},  {wxTRANSLATE("2 hours"), 120},
    {wxTRANSLATE("3 hours"), 180},
};

// A run of decimal digits of exactly the given length, at the given start.
bool Digits(const wxString& text, size_t start, size_t count, long& value)
{
    if (text.length() < start + count)
        return false;
    const wxString part = text.Mid(start, count);
    // ToLong alone would also take a sign, so "+5" would pass as two digits without this loop.
    for (wxUniChar ch : part)
        if (ch < '0' || ch > '9')
            return false;
    return part.ToLong(&value);
}

} // namespace

bool CReminderRendererRules::ModeUI(int mode, Panel& panel, wxString& hint)
{
    switch (mode)
    {
    case 0:
        panel = Panel::DATE;
        hint = _("Alert will occur once at the specified date and time.");
        return true;
    case 1:
        panel = Panel::NONE;
        hint = _("Alert will occur every day at the specified time.");
        return true;
    case 2:
        panel = Panel::WEEKDAYS;
        hint = _("Alert will occur every week at the specified weekdays and time.");
        return true;
    case 3:
        panel = Panel::MONTH_DAYS;
        hint = _("Alert will occur every month at the specified days of the month and time.");
        return true;
    case 4:
        panel = Panel::DATE;
        hint = _("Alert will occur every year at the specified day and time.");
        return true;
    // The hint is deliberately not assigned here, so the caller's previous text survives.
    default:
        panel = Panel::NONE;
        return false;
    }
}

bool CReminderRendererRules::NeedsDateShift(const Configuration& c)
{
    // A daily reminder names no day, so a shift of the date makes no difference to it.
    return c.tzRow == 0 && (c.mode == 2 || c.mode == 3);
}

CReminderRendererRules::Messages CReminderRendererRules::CheckConfiguration(const Configuration& c)
{
    Messages m;
    // Both times are tested for validity first, because wxDateTime comparisons need valid
    // operands. A chosen time equal to now is not earlier and gives no warning.
    if (c.mode == 0 && c.chosen.IsValid() && c.now.IsValid() && c.chosen.IsEarlierThan(c.now))
        m.warning = _("Warning: The alert will not occur, because it occurs in the past.");
    else if (c.mode == 2 && !c.anyWeekday)
        m.warning = _("Warning: The alert will not occur, because none of the weekdays are selected.");
    else if (c.mode == 3 && !c.anyMonthDay)
        m.warning = _("Warning: The alert will not occur, because none of the month days are selected.");
    // Being disabled outranks the mode's own warning: a disabled weekly reminder without weekdays
    // reports only that it is not enabled.
    if (!c.enabled)
        m.warning = _("Warning: The alert will not occur, because it is not enabled.");
    if (NeedsDateShift(c))
    {
        if (c.dateShift < 0)
            m.info = _("Due to time zone change, the periodical alerts will occur one day earlier than "
                       "configured.");
        else if (c.dateShift > 0)
            m.info = _("Due to time zone change, the periodical alerts will occur one day later than "
                       "configured.");
    }
    // Unsaved changes replace the date shift text, which comes back once the changes are saved.
    if (c.changed)
        m.info = _("The reminder's changes will not be effective until you save the reminder item.");
    // This has to come last, after both texts are final, to keep the rule that at most one of them
    // is shown.
    if (!m.warning.empty())
        m.info.clear();
    return m;
}

wxString CReminderRendererRules::RemindBeforehandText(size_t row)
{
    return row < kRemindBeforehandCount ? wxGetTranslation(kRemindRows[row].text) : wxString();
}

uint16_t CReminderRendererRules::SelectionFromSpan(const wxTimeSpan& span)
{
    const wxLongLong ms = span.GetMilliseconds();
    for (size_t i = 0; i + 1 < kRemindBeforehandCount; ++i)
    {
        // Each interval includes its lower end and excludes its upper one. Twelve minutes are
        // 720000 ms, which lies between 600000 and 900000, so the result is row 4, "10 minutes".
        const wxLongLong low = wxLongLong(kRemindRows[i].minutes) * 60000;
        const wxLongLong high = wxLongLong(kRemindRows[i + 1].minutes) * 60000;
        if (low <= ms && ms < high)
            return static_cast<uint16_t>(i);
    }
    // The loop stops one row short because the last row has no upper neighbour; whatever matched
    // no interval ends here.
    return kRemindBeforehandCount - 1;
}

wxTimeSpan CReminderRendererRules::SpanFromSelection(int row)
{
    // The row is signed so that a combo box's "nothing selected", -1, is caught here instead of
    // becoming a huge index.
    if (row < 0 || row >= static_cast<int>(kRemindBeforehandCount))
    {
        KV_LOG(LOG_UNEXPECTED) << "Assert failed: selection>=0 && selection<remindBeforehandCount";
        return wxTimeSpan();
    }
    return wxTimeSpan::Minutes(kRemindRows[row].minutes);
}

wxString CReminderRendererRules::FormatTimeSpan(const wxTimeSpan& span)
{
    // Each getter returns the whole span in its unit, not a remainder, hence the modulo below. The
    // largest non-zero unit picks the form: 1500 minutes are 1 day and 25 hours in total, shown as
    // "1 days 1 hours".
    const long weeks = span.GetWeeks();
    const long days = span.GetDays();
    const long hours = span.GetHours();
    const long minutes = span.GetMinutes();
    if (weeks != 0)
        return wxString::Format("%ld %s %ld %s", weeks, _("weeks"), days % 7, _("days"));
    if (days != 0)
        return wxString::Format("%ld %s %ld %s", days, _("days"), hours % 24, _("hours"));
    if (minutes != 0)
        return wxString::Format("%ld %s %ld %s", hours, _("hours"), minutes % 60, _("minutes"));
    return _("less than a minute");
}

wxString CReminderRendererRules::NextOccurrenceText(const wxDateTime& local, const wxDateTime& now,
                                                    bool testMode)
{
    if (testMode)
        return local.IsValid() ? local.FormatISODate() + " " + local.FormatISOTime() : wxString("-");
    if (!local.IsValid())
        return _("Next occurrence: ") + _("Never");
    // The locale's date and time without its weekday, which the full name before it gives already.
    return _("Next occurrence: ") + local.Format("%A") + " " + local.FormatDate() + " " + local.FormatTime() +
           " " + _("(due in") + " " + FormatTimeSpan(local - now) + ")";
}

CReminderRendererRules::NoteCommand CReminderRendererRules::ParseNoteCommand(const wxString& note)
{
    NoteCommand command;
    long a = 0;
    long b = 0;
    long c = 0;
    if (note.StartsWith("d:"))
    {
        // The fields sit at fixed positions after the two-character prefix: day at 2, month at 4,
        // year at 6.
        if (!Digits(note, 2, 2, a) || !Digits(note, 4, 2, b) || !Digits(note, 6, 4, c))
            return command;
        // The month is tested before it is cast, so GetNumberOfDays gets a real month.
        // "d:29022024" passes because February 2024 has 29 days, while "d:31042024" is no command
        // because April has 30.
        if (b < 1 || b > 12 || a < 1 || c < 1 ||
            a > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(b - 1), static_cast<int>(c)))
            return command;
        command.kind = NoteCommand::DATE;
        command.day = static_cast<int>(a);
        command.month = static_cast<wxDateTime::Month>(b - 1);
        command.year = static_cast<int>(c);
    }
    else if (note.StartsWith("t:"))
    {
        if (!Digits(note, 2, 2, a) || !Digits(note, 4, 2, b) || a > 23 || b > 59)
            return command;
        command.kind = NoteCommand::TIME;
        command.hour = static_cast<int>(a);
        command.minute = static_cast<int>(b);
    }
    return command;
}

} // namespace Korvel
