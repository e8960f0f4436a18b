/*
 * Edits a fixed-form time text one field at a time and converts between that text and hours and
 * minutes. A key or spin step selects the field at the caret, copies it out, alters the copy and
 * writes it back, then selects the field where the caret ends up. That order matters, as reading
 * and writing both use the current selection.
 */
#include "time_entry_rules.h"

namespace
{

// A field that does not read as a number (text pasted through the native context menu) counts as 0.
int Number(const wxString& text)
{
    long v = 0;
    return text.ToLong(&v) ? static_cast<int>(v) : 0;
}

} // namespace

CTimeEntryRules::CTimeEntryRules(const wxString& text, int caret)
    : mText(text), mSelStart(caret), mSelEnd(caret)
{
}

// A separator belongs to the field before it: position 2 is still the hours and 5 the minutes. The
// half of the day sets no limits, because neither digits nor number steps apply there.
void CTimeEntryRules::SelectField(int p)
{
    if (p <= 2)
    {
        mMin = 0;
        mMax = 12;
        mSelStart = 0;
    }
    else if (p <= 5)
    {
        mMin = 0;
        mMax = 59;
        mSelStart = 3;
    }
    else if (p <= 8)
    {
        mMin = 0;
        mMax = 59;
        mSelStart = 6;
    }
    else
        mSelStart = 9;
    mSelEnd = mSelStart + 2;
}

void CTimeEntryRules::ReadField()
{
    mField = mText.Mid(static_cast<size_t>(mSelStart), static_cast<size_t>(mSelEnd - mSelStart));
}

// Marks the outcome as changed even when the same characters are written back, which is why a
// plain Tab or arrow still sends an event.
void CTimeEntryRules::ApplyField(Outcome& out)
{
    mText.replace(static_cast<size_t>(mSelStart), static_cast<size_t>(mSelEnd - mSelStart), mField);
    mSelEnd = mSelStart + static_cast<int>(mField.length());
    out.changed = true;
}

void CTimeEntryRules::StepField(int p, bool up)
{
    if (p > 8)
    {
        // Anything but AM in either case becomes "AM".
        mField = mField.Upper() == "AM" ? "PM" : "AM";
        return;
    }
    int v = Number(mField) + (up ? 1 : -1);
    if (v < mMin)
        v = mMax;
    else if (v > mMax)
        v = mMin;
    mField = wxString::Format("%.2d", v);
}

CTimeEntryRules::Outcome CTimeEntryRules::Key(int keyCode, bool shift)
{
    Outcome out;
    int p = mSelStart;
    SelectField(p);
    ReadField();
    if (keyCode >= '0' && keyCode <= '9' && p < 8)
    {
        // Keeps the last two characters: "01" and 2 give "12", while "12" and 5 give "25", which
        // is over the hour limit and becomes "05".
        const wxString shifted = (mField + wxString(static_cast<wchar_t>(keyCode))).Right(2);
        const int v = Number(shifted);
        mField = v >= mMin && v <= mMax ? wxString::Format("%.2d", v)
                                        : "0" + wxString(static_cast<wchar_t>(keyCode));
        ApplyField(out);
    }
    switch (keyCode)
    {
    case KEY_TAB:
        ApplyField(out);
        // Fields start three apart, so a step of 3 lands in the neighbour from any position. From
        // 9 it gives 12, past the end, and the key is passed on.
        p += shift ? -3 : 3;
        if (p < 0 || p > 11)
        {
            out.skipped = true;
            return out;
        }
        break;
    case 'A':
    case 'a':
    case 'P':
    case 'p':
        if (p > 8)
            mField = (keyCode == 'A' || keyCode == 'a') ? "AM" : "PM";
        ApplyField(out);
        break;
    case KEY_LEFT:
        ApplyField(out);
        // Arrows stop at the ends instead of leaving the control.
        p = p - 3 < 0 ? 0 : p - 3;
        break;
    case KEY_RIGHT:
        ApplyField(out);
        p = p + 3 > 11 ? 11 : p + 3;
        break;
    case KEY_UP:
    case KEY_DOWN:
        StepField(p, keyCode == KEY_UP);
        ApplyField(out);
        break;
    default:
        break;
    }
    SelectField(p);
    return out;
}

CTimeEntryRules::Outcome CTimeEntryRules::Spin(bool up)
{
    Outcome out;
    const int p = mSelStart;
    SelectField(p);
    ReadField();
    StepField(p, up);
    ApplyField(out);
    SelectField(p);
    return out;
}

wxString CTimeEntryRules::FormatTime(int hour, int minute)
{
    wxString suffix = "AM";
    if (hour == 24)
        hour = 0;
    else if (hour > 11)
    {
        // Noon keeps its 12; 13 becomes 01.
        suffix = "PM";
        if (hour > 12)
            hour %= 12;
    }
    return wxString::Format("%.2d:%.2d:%.2d %s", hour, minute, 0, suffix);
}

int CTimeEntryRules::GetHour(const wxString& text)
{
    const int h = Number(text.Left(2));
    // 12 AM is hour 0, 12 PM stays 12, and 01 PM becomes 13.
    if (text.Right(2) == "AM")
        return h == 12 ? 0 : h;
    return h == 12 ? 12 : h + 12;
}

int CTimeEntryRules::GetMinute(const wxString& text)
{
    return Number(text.Mid(3, 2));
}
