// The decisions of the reminder editor, free of the toolkit: which panel and hint a mode shows, which
// warning or information the bottom of the panel shows for the controls' state, the remind-in-advance
// rows, the span texts and the note commands of Ctrl+Q.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/datetime.h>
#include <wx/string.h>

namespace Korvel
{

class CReminderRendererRules
{
public:
    // No radio button checked.
    static constexpr int kNoMode = -1;

    enum class Panel
    {
        NONE,
        DATE,
        WEEKDAYS,
        MONTH_DAYS,
    };

    // The panel and the hint of a mode (0 once .. 4 yearly); false when no mode is checked, which
    // leaves the hint as it was and shows no panel.
    static bool ModeUI(int mode, Panel& panel, wxString& hint);

    // The controls' state as the check reads it.
    struct Configuration
    {
        int mode = kNoMode;
        wxDateTime chosen; // the calendar's day at the entered time, local
        wxDateTime now;
        bool anyWeekday = false;
        bool anyMonthDay = false;
        bool enabled = true;
        int tzRow = 0;     // 0: zone-dependent
        int dateShift = 0; // the document's DetectDateShift, read only when NeedsDateShift
        bool changed = false;
    };
    // At most one of the two is non-empty, and a warning always wins over information.
    struct Messages
    {
        wxString warning;
        wxString info;
    };

    // A zone-dependent weekly or monthly reminder may fall on another day in the current zone.
    static bool NeedsDateShift(const Configuration& c);
    static Messages CheckConfiguration(const Configuration& c);

    // The remind-in-advance rows.
    static constexpr size_t kRemindBeforehandCount = 13;
    static wxString RemindBeforehandText(size_t row);
    // The row whose span is the largest not above the given one; 12 for 180 minutes and more, and for
    // a negative span.
    static uint16_t SelectionFromSpan(const wxTimeSpan& span);
    // The span of a row; a row outside the table logs a failed check and gives no span.
    static wxTimeSpan SpanFromSelection(int row);

    // "1 weeks 2 days", "0 hours 5 minutes", "less than a minute".
    static wxString FormatTimeSpan(const wxTimeSpan& span);

    // The next-occurrence line for a local occurrence (invalid: none). The test-mode form is ISO.
    static wxString NextOccurrenceText(const wxDateTime& local, const wxDateTime& now, bool testMode);

    // Ctrl+Q on the note box: "d:" and eight digits DDMMYYYY set the calendar's day, "t:" and four
    // digits HHMM (24-hour clock) set the time. A note whose digits are missing, not decimal, or name
    // no date or time is no command, and the key goes on to the note box.
    struct NoteCommand
    {
        enum Kind
        {
            NONE,
            DATE,
            TIME,
        } kind = NONE;
        int day = 0;
        wxDateTime::Month month = wxDateTime::Inv_Month;
        int year = 0;
        int hour = 0;
        int minute = 0;
    };
    static NoteCommand ParseNoteCommand(const wxString& note);
};

} // namespace Korvel
