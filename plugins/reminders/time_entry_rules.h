// The keys of the time-entry control, free of the toolkit: an eleven-character "hh:mm:ss AM" text in
// which the field under the caret is selected whole, digits shift into it within its limits, arrows and
// Tab move between fields or step them, and A and P set the half of the day.
#pragma once

#include <wx/string.h>

class CTimeEntryRules
{
public:
    // Key codes as the toolkit gives them.
    enum
    {
        KEY_TAB = 9,
        KEY_LEFT = 314,
        KEY_UP = 315,
        KEY_RIGHT = 316,
        KEY_DOWN = 317,
    };

    struct Outcome
    {
        bool changed = false; // the field was applied: the control sends a change event
        bool skipped = false; // the key goes on to the text control's own handling
    };

    CTimeEntryRules(const wxString& text, int caret);

    Outcome Key(int keyCode, bool shift);
    Outcome Spin(bool up);

    const wxString& Text() const { return mText; }
    int SelectionStart() const { return mSelStart; }
    int SelectionEnd() const { return mSelEnd; }

    // The text of a time of day (hour 0-24, minute 0-59), seconds always 00.
    static wxString FormatTime(int hour, int minute);
    // The hour 0-23 and the minute of a text; a field that does not read as a number counts as 0.
    static int GetHour(const wxString& text);
    static int GetMinute(const wxString& text);

private:
    void SelectField(int p);
    void ReadField();
    void ApplyField(Outcome& out);
    void StepField(int p, bool up);

    wxString mText;
    wxString mField;
    int mSelStart = 0;
    int mSelEnd = 0;
    int mMin = 0;
    int mMax = 12;
};
