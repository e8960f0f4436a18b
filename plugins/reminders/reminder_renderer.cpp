/*
 * Shows one reminder as a scrolling form and keeps an embedded document in step with the controls.
 * SyncRenderer copies the document into the controls and SyncDocument copies them back;
 * CheckConfiguration runs after changes to validate the input, sync the document and recompute the
 * next occurrence. The flag mChanged marks unsaved edits: it blocks a reload, drops a pending
 * snooze and is cleared by a successful save. Saving first takes over the alert fields stored
 * meanwhile, then syncs and writes, and that order must be kept.
 */
#include "reminder_renderer.h"

#include <algorithm>

#include <wx/calctrl.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "i_init_structs.h"
#include "logger.h"
#include "module_pictures.h"
#include "pictures/editor_pictures.h"
#include "time_entry_ctrl.h"

namespace Korvel
{

namespace
{

using Rules = CReminderRendererRules;

// The index is the weekday number of the document, 0 for Sunday, and also the offset of the check
// box id, so the order is fixed. The names are only marked for translation here, because a static
// table is filled before a language can be chosen; they are looked up when the boxes are created.
const char* const kWeekdayNames[7] = {
    wxTRANSLATE("Sunday"),   wxTRANSLATE("Monday"), wxTRANSLATE("Tuesday"), wxTRANSLATE("Wednesday"),
    wxTRANSLATE("Thursday"), wxTRANSLATE("Friday"), wxTRANSLATE("Saturday")};

// Positions are relative to the parent window, so the result is of use only for placing siblings
// of the given window.
int Bottom(const wxWindow* window)
{
    return window->GetPosition().y + window->GetSize().GetHeight();
}

int Right(const wxWindow* window)
{
    return window->GetPosition().x + window->GetSize().GetWidth();
}

// The panel scrolls itself; the toolkit gives a window its scroll bar only when it is created with one.
IRendererInitStruct* WithVerticalScrollBar(IRendererInitStruct* init)
{
    init->GetStyle() |= wxVSCROLL;
    return init;
}

wxBitmap Picture(const unsigned char* data, size_t size)
{
    return wxBitmap(ImageFromPng(data, size));
}

} // namespace

CTextCtrl::CTextCtrl(wxWindow* parent, const wxString& text, const wxPoint& pos, const wxSize& size)
    : wxTextCtrl(parent, CReminderRenderer::ID_NOTE, text, pos, size, wxTE_MULTILINE)
{
    // A multi-line text has no length limit here.
    Bind(wxEVT_KEY_DOWN, &CTextCtrl::OnKeyDown, this);
}

// The parent gets the key first, so that its Ctrl+Q and Ctrl+R work while the note has the focus.
// For other keys the parent skips the event, ProcessEvent returns false, and skipping the original
// lets the text control handle it as normal typing.
void CTextCtrl::OnKeyDown(wxKeyEvent& event)
{
    // Key-down events do not travel to the parent by themselves.
    wxKeyEvent forwarded(event);
    if (!GetParent()->GetEventHandler()->ProcessEvent(forwarded))
        event.Skip();
}

// The controls are placed from top to bottom, each from the measured position of earlier ones, so
// their order of creation matters. The handlers are bound only after all controls exist, because a
// single change makes CheckConfiguration read nearly all of them.
CReminderRenderer::CReminderRenderer(IRendererInitStruct* init)
    : IRenderer(WithVerticalScrollBar(init)), mDocument(init), mScroller(this)
{
    KV_ENTRY("Korvel::CReminderRenderer::CReminderRenderer");
    const wxBitmap reminder = Picture(EditorPictures::kReminder48Png, sizeof EditorPictures::kReminder48Png);
    const wxBitmap warning = Picture(EditorPictures::kWarning32Png, sizeof EditorPictures::kWarning32Png);
    const wxBitmap information =
        Picture(EditorPictures::kInformation32Png, sizeof EditorPictures::kInformation32Png);

    // Child windows are destroyed by their parent, so this and the other controls created with new
    // are not deleted by hand.
    new wxStaticBitmap(this, wxID_ANY, reminder, wxPoint(30, 30));
    wxStaticText* intro = new wxStaticText(
        this, wxID_ANY,
        _("Reminder items produce alerts as configured, once or periodically. Place a reminder item as a "
          "child of another item to be reminded about it. You can create as many reminders as you wish, "
          "anywhere in the database."),
        wxPoint(100, 30));
    // Wrapping changes the height of the text, and everything below is placed from its bottom
    // edge, so it must come before the next control.
    intro->Wrap(500);
    wxStaticText* noteLabel =
        new wxStaticText(this, wxID_ANY, _("Reminder note:"), wxPoint(30, Bottom(intro) + 30));
    mNote = new CTextCtrl(this, wxString(), wxPoint(30, Bottom(noteLabel) + 8), wxSize(400, 50));
    mEnable = new wxCheckBox(this, ID_ENABLE, _("Enable alert"), wxPoint(30, Bottom(mNote) + 20));
    mNext = new wxStaticText(this, ID_NEXT, "Next occurrence",
                             wxPoint(Right(mEnable) + 150, mEnable->GetPosition().y));
    mNext->SetFont(wxFont(9, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));

    const wxString modeNames[5] = {_("Once"), _("Daily"), _("Weekly"), _("Monthly"), _("Yearly")};
    const int modeTop = Bottom(mEnable) + 20;
    int left = 30;
    // The index is the document's mode number, 0 for once to 4 for yearly, and the offset of the
    // button's id. Only the first button opens a group, which makes all five exclude one another.
    for (int i = 0; i < 5; ++i)
    {
        mModes[i] = new wxRadioButton(this, ID_ONCE + i, modeNames[i], wxPoint(left, modeTop), wxDefaultSize,
                                      i == 0 ? wxRB_GROUP : 0);
        left = Right(mModes[i]) + 20;
    }
    // The row height for the rest of the form. With radio buttons 20 pixels high it is 25, which
    // puts Thursday's box, number 4, at y 100 in its panel.
    const uint16_t r = static_cast<uint16_t>(mModes[0]->GetSize().GetHeight() + 5);
    mModeHint = new wxStaticText(this, wxID_ANY, "Mode hint", wxPoint(30, Bottom(mModes[4]) + 6));

    mTime = new MyTimeCtrl(this, ID_TIME, FormatTime(Now()), wxPoint(30, Bottom(mModeHint) + r));
    mTimeCopy = new wxStaticText(this, ID_TIME_COPY, "Time duplication", wxPoint(30, Bottom(mTime)));
    const int timeTop = mTime->GetPosition().y;
    wxStaticText* remindLabel =
        new wxStaticText(this, wxID_ANY, _("Remind in advance:"), wxPoint(Right(mTime) + 30, timeTop + 3));
    wxArrayString remindRows;
    for (size_t i = 0; i < Rules::kRemindBeforehandCount; ++i)
        remindRows.Add(Rules::RemindBeforehandText(i));
    mRemind = new wxComboBox(this, ID_REMIND, remindRows[0], wxPoint(Right(remindLabel) + 10, timeTop),
                             wxDefaultSize, remindRows, wxCB_READONLY);
    mRemind->SetSelection(0);
    // The row number is the stored flag: row 0 is zone dependent and row 1 independent, so the
    // rows cannot change places.
    wxArrayString zoneRows;
    zoneRows.Add(_("Time zone dependent (different time in different time zones)."));
    zoneRows.Add(_("Time zone independent (same time in different time zones)."));
    mTimeZone =
        new wxComboBox(this, ID_TIMEZONE, zoneRows[0], wxPoint(30, static_cast<int>(Bottom(mTime) + 1.5 * r)),
                       wxDefaultSize, zoneRows, wxCB_READONLY);
    mTimeZone->SetSelection(0);

    // The date, weekday and month-day panels share this position. UpdateModeUI hides all three
    // before it shows one, so they never overlap.
    const wxPoint panelPos(30, static_cast<int>(Bottom(mTimeZone) + 1.5 * r));
    mDatePanel = new wxPanel(this, wxID_ANY, panelPos, wxSize(800, 180));
    mDatePanel->Hide();
    mCalendar = new wxCalendarCtrl(mDatePanel, ID_CALENDAR, wxDateTime::Today(), wxPoint(0, 0), wxDefaultSize,
                                   wxCAL_SHOW_HOLIDAYS, "CalendarCtrl");
    mCalendar->SetSize(mCalendar->GetBestSize().GetWidth() + 15, mCalendar->GetBestSize().GetHeight());
    mDateCopy = new wxStaticText(mDatePanel, ID_DATE_COPY, "Date duplication", wxPoint(0, Bottom(mCalendar)));
    // The calendar may be taller than the panel on this platform: the panel grows to hold it.
    mDatePanel->SetSize(800, std::max(180, Bottom(mDateCopy)));

    mWeekdayPanel = new wxPanel(this, wxID_ANY, panelPos, wxSize(800, 180));
    mWeekdayPanel->Hide();
    for (int k = 0; k < 7; ++k)
        mWeekdays[k] = new wxCheckBox(mWeekdayPanel, ID_WEEKDAY + k, wxGetTranslation(kWeekdayNames[k]),
                                      wxPoint(0, k * r));
    mMonthDayPanel = new wxPanel(this, wxID_ANY, panelPos, wxSize(800, 180));
    mMonthDayPanel->Hide();
    // The days fill rows of ten. Day 23 has index 22, so it stands in column 2 at x 100 and in row
    // 2 at y 2 * r. The array index is one less than the day, while the id carries the day itself.
    for (int d = 1; d <= 31; ++d)
        mMonthDays[d - 1] = new wxCheckBox(mMonthDayPanel, ID_MONTH_DAY + d, wxString::Format("%d", d),
                                           wxPoint(((d - 1) % 10) * 50, ((d - 1) / 10) * r));

    // The y of 0 is provisional here and for the next three controls; OnSize moves them to the
    // bottom of the page.
    mWarningPicture = new wxStaticBitmap(this, ID_WARNING_PICTURE, warning, wxPoint(30, 0));
    mWarningPicture->Hide();
    mWarning = new wxStaticText(this, ID_WARNING, "Reminder warning", wxPoint(100, 0));
    mWarning->Hide();
    mInfoPicture = new wxStaticBitmap(this, ID_INFO_PICTURE, information, wxPoint(30, 0));
    mInfoPicture->Hide();
    mInfo = new wxStaticText(this, ID_INFO, "Information", wxPoint(100, 0));
    mInfo->Hide();

    mChanged = false;
    // Computed from the measured controls, so it must follow their creation. OnSize uses it as the
    // least height of the page, which keeps the messages at the bottom from sliding over the
    // panels in a low window.
    mScroller.mVirtualHeight = panelPos.y + mCalendar->GetSize().GetHeight() +
                               mWarningPicture->GetSize().GetHeight() + mWarning->GetSize().GetHeight() + 100;

    // The radio buttons need their own handler because a new mode also swaps the panel. The other
    // controls share bindings on the form: command events travel up through the parents, so the
    // boxes inside the inner panels arrive there too.
    for (int i = 0; i < 5; ++i)
        mModes[i]->Bind(wxEVT_RADIOBUTTON, &CReminderRenderer::OnModeSelected, this);
    Bind(wxEVT_CHECKBOX, &CReminderRenderer::OnControlChanged, this);
    Bind(wxEVT_CALENDAR_SEL_CHANGED, &CReminderRenderer::OnControlChanged, this);
    Bind(MY_EVT_TIME_CHANGE, &CReminderRenderer::OnControlChanged, this);
    Bind(wxEVT_COMBOBOX, &CReminderRenderer::OnControlChanged, this);
    Bind(wxEVT_SIZE, &CReminderRenderer::OnSize, this);
    Bind(wxEVT_KEY_DOWN, &CReminderRenderer::OnKeyDown, this);
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, [this](wxScrollWinEvent& event) { mScroller.OnScroll(event); });

    SyncRenderer();
    CheckConfiguration();

    const bool readOnly = init->GetReadOnly();
    KV_LOG(LOG_DETAIL) << "readonly=" << (readOnly ? 1 : 0);
    if (readOnly)
    {
        // Only direct children are visited; the calendar and the day boxes are blocked through
        // their disabled panels. The explanatory texts stay enabled so that they are not greyed
        // out.
        for (wxWindow* child : GetChildren())
            if (child != intro && child != mNext && child != mWarning && child != mInfo)
                child->Disable();
    }
}

int CReminderRenderer::CheckedMode() const
{
    for (int i = 0; i < 5; ++i)
        if (mModes[i]->GetValue())
            return i;
    return Rules::kNoMode;
}

void CReminderRenderer::OnModeSelected(wxCommandEvent&)
{
    // Set before the update, because CheckConfiguration, reached through UpdateModeUI, hands the
    // flag to the rules and SyncDocument drops the snooze by it.
    mChanged = true;
    UpdateModeUI();
}

void CReminderRenderer::OnControlChanged(wxEvent&)
{
    mChanged = true;
    CheckConfiguration();
}

void CReminderRenderer::UpdateModeUI()
{
    mDatePanel->Hide();
    mWeekdayPanel->Hide();
    mMonthDayPanel->Hide();
    Rules::Panel panel = Rules::Panel::NONE;
    wxString hint;
    // When the rules give no interface for the mode, the panels stay hidden and the previous hint
    // remains.
    if (Rules::ModeUI(CheckedMode(), panel, hint))
    {
        if (panel == Rules::Panel::DATE)
            mDatePanel->Show();
        else if (panel == Rules::Panel::WEEKDAYS)
            mWeekdayPanel->Show();
        else if (panel == Rules::Panel::MONTH_DAYS)
            mMonthDayPanel->Show();
        mModeHint->SetLabel(hint);
    }
    CheckConfiguration();
}

// Despite its name it also writes: mDocument is overwritten from the controls, though nothing is
// stored in the database. The shift must be detected before SyncDocument, and the next occurrence
// calculated after it.
void CReminderRenderer::CheckConfiguration()
{
    Rules::Configuration c;
    c.mode = CheckedMode();
    c.chosen = GetChosenDateTime();
    c.now = Now();
    c.anyWeekday =
        std::any_of(std::begin(mWeekdays), std::end(mWeekdays), [](wxCheckBox* b) { return b->GetValue(); });
    c.anyMonthDay = std::any_of(std::begin(mMonthDays), std::end(mMonthDays),
                                [](wxCheckBox* b) { return b->GetValue(); });
    c.enabled = mEnable->GetValue();
    c.tzRow = mTimeZone->GetSelection();
    c.changed = mChanged;
    // The shift of the document as the previous copy of the controls left it.
    if (Rules::NeedsDateShift(c))
        c.dateShift = mDocument.DetectDateShift();
    const Rules::Messages messages = Rules::CheckConfiguration(c);
    // The warning goes first because ShowInfo stays hidden while a warning picture is shown. An
    // empty warning hides that picture and so makes room for the information.
    ShowWarning(messages.warning);
    ShowInfo(messages.info);

    SyncDocument();
    const wxDateTime next = mDocument.CalcNextOccurrence();
    // The occurrence is calculated in the reminder's own zone and converted for display. An
    // invalid one, meaning that nothing follows, is passed on as invalid.
    const wxDateTime local =
        next.IsValid() ? mDocument.Tz_OriginalToLocal_Conditional(next) : wxInvalidDateTime;
    mNext->SetLabel(Rules::NextOccurrenceText(local, c.now, IsTestMode()));
    // The text is measured in its own bold font: the size the toolkit gives it at once may still be that
    // of the plain font, which cuts the end of the text off.
    const wxSize extent = mNext->GetTextExtent(mNext->GetLabel());
    mNext->SetSize(std::max(mNext->GetBestSize().GetWidth(), extent.GetWidth() + 4),
                   std::max(mNext->GetBestSize().GetHeight(), extent.GetHeight()));
    mDateCopy->SetLabel(mCalendar->GetDate().FormatISODate());
    mTimeCopy->SetLabel(wxString::Format("%02d:%02d:00", mTime->GetHour(), mTime->GetMinute()));
}

void CReminderRenderer::ShowWarning(const wxString& text)
{
    if (text.empty())
    {
        mWarningPicture->Hide();
        mWarning->Hide();
        return;
    }
    // Both messages occupy the same place, so the information is hidden before the warning
    // appears.
    ShowInfo(wxString());
    mWarning->SetLabel(text);
    mWarningPicture->Show();
    mWarning->Show();
    KV_LOG(LOG_DETAIL) << "show: " << text.ToStdWstring();
}

void CReminderRenderer::ShowInfo(const wxString& text)
{
    // IsShown tells the picture's own state, whether or not the form itself is visible at the
    // moment.
    if (text.empty() || mWarningPicture->IsShown())
    {
        mInfoPicture->Hide();
        mInfo->Hide();
        return;
    }
    mInfo->SetLabel(text);
    mInfoPicture->Show();
    mInfo->Show();
    KV_LOG(LOG_DETAIL) << "show: " << text.ToStdWstring();
}

// Only the day, month and year are taken from the calendar; the hour and minute come from the time
// field.
wxDateTime CReminderRenderer::GetChosenDateTime() const
{
    const wxDateTime day = mCalendar->GetDate();
    const wxDateTime chosen = MakeLocalDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), mTime->GetHour(),
                                                mTime->GetMinute(), 0, 0);
    KV_LOG(LOG_DETAIL) << "Return " << FormatDateTime(chosen).ToStdWstring();
    return chosen;
}

// Rebuilds the document after a Reset, so a control that is not copied here leaves its field as
// Reset set it. Without a checked mode only the note and the enabled flag are copied.
void CReminderRenderer::SyncDocument()
{
    mDocument.Reset();
    mDocument.mDescription = mNote->GetValue();
    mDocument.mEnabled = mEnable->GetValue();
    const int mode = CheckedMode();
    if (mode != Rules::kNoMode)
    {
        mDocument.mMode = static_cast<uint32_t>(mode);
        mDocument.mTzIndependent = mTimeZone->GetSelection() != 0 ? 1 : 0;
        mDocument.SetDateTime(GetChosenDateTime());
        mDocument.mRemindInAdvance = Rules::SpanFromSelection(mRemind->GetSelection());
        // Days are copied only for the mode that uses them, so boxes left ticked under another
        // mode do not get into the reminder.
        if (mode == CReminderDocument::WEEKLY)
        {
            for (uint16_t k = 0; k < 7; ++k)
                if (mWeekdays[k]->GetValue())
                    mDocument.mWeekdays.insert(k);
        }
        else if (mode == CReminderDocument::MONTHLY)
        {
            for (uint16_t d = 1; d <= 31; ++d)
                if (mMonthDays[d - 1]->GetValue())
                    mDocument.mMonthDays.insert(d);
        }
    }
    // In Save this runs after the stored snooze has been reread: an unedited reminder keeps the
    // snooze and an edited one loses it.
    if (mChanged)
    {
        // An edited reminder loses a pending snooze when it is saved.
        mDocument.mSnoozeStart = wxInvalidDateTime;
        mDocument.mSnoozeDuration = wxTimeSpan();
    }
    mDocument.LogObject();
}

void CReminderRenderer::SyncRenderer()
{
    mDocument.LogObject();
    for (uint16_t k = 0; k < 7; ++k)
        mWeekdays[k]->SetValue(mDocument.mWeekdays.count(k) != 0);
    for (uint16_t d = 1; d <= 31; ++d)
        mMonthDays[d - 1]->SetValue(mDocument.mMonthDays.count(d) != 0);
    const wxDateTime local = mDocument.GetDateTime_TzLocal();
    // An invalid date leaves the calendar and the time field as they are.
    if (local.IsValid())
    {
        mCalendar->SetDate(wxDateTime(local.GetDay(), local.GetMonth(), local.GetYear()));
        mTime->SetTime(local.GetHour(), local.GetMinute());
    }
    mTimeZone->SetSelection(mDocument.mTzIndependent ? 1 : 0);
    mRemind->SetSelection(Rules::SelectionFromSpan(mDocument.mRemindInAdvance));
    // Unlike SetValue, ChangeValue sends no text event.
    mNote->ChangeValue(mDocument.mDescription);
    mEnable->SetValue(mDocument.mEnabled);
    // A mode above 4 would index past the five buttons; the current choice is then left alone.
    if (mDocument.mMode < 5)
        mModes[mDocument.mMode]->SetValue(true);
    // Must stay last: it ends in CheckConfiguration, which copies the controls back into the
    // document. A control not yet filled by then would overwrite its field with an old value.
    UpdateModeUI();
}

// Typing in the note has no change handler, so the text is compared with the copy from the last
// sync. A difference found once is remembered in mChanged.
bool CReminderRenderer::IsDirty()
{
    if (!mChanged && mNote->GetValue() != mDocument.mDescription)
        mChanged = true;
    return mChanged;
}

Result CReminderRenderer::Load()
{
    KV_ENTRY("Korvel::CReminderRenderer::Load");
    // Unsaved edits win over the stored copy, and the call still reports success although nothing
    // was read.
    if (mChanged)
    {
        KV_LOG(LOG_DETAIL) << "Reminder dirty. Won't reload.\n";
        return Result(RESULT_OK);
    }
    const Result loaded = mDocument.Load();
    if (IsError(loaded))
        return loaded;
    mChanged = false;
    SyncRenderer();
    return Result(RESULT_OK);
}

// Loads into a copy so that the edited fields of mDocument survive, then takes over just the three
// alert fields. If the load fails, mDocument is unchanged.
Result CReminderRenderer::RereadAlertFields()
{
    CReminderDocument stored(mDocument);
    const Result read = stored.Load();
    if (IsError(read))
        return read;
    mDocument.mLastAlert = stored.mLastAlert;
    mDocument.mSnoozeStart = stored.mSnoozeStart;
    mDocument.mSnoozeDuration = stored.mSnoozeDuration;
    return read;
}

Result CReminderRenderer::Save(bool createRevision)
{
    KV_ENTRY_ARGS("Korvel::CReminderRenderer::Save",
                  std::wstring(L"; createRevision=") + (createRevision ? L"1" : L"0"));
    // The alert cycle stores the last alert and the snooze while the editor is open; writing back the
    // copy read when it opened would raise an alert that was already shown once more.
    Result saved = RereadAlertFields();
    if (!IsError(saved))
    {
        SyncDocument();
        saved = mDocument.Save(createRevision);
        // Cleared only on success, so that a failed save leaves the form dirty and can be
        // repeated.
        if (!IsError(saved))
            mChanged = false;
    }
    // Runs after a failure too, since the messages depend on mChanged, which the save may have
    // cleared.
    CheckConfiguration();
    return saved;
}

bool CReminderRenderer::IsTestMode() const
{
    return mDocument.mTitle == "_test_mode";
}

// Pins the message line to the bottom of the page or of the window, whichever is lower. With a
// client height of 500, a virtual height of 700, no offset and a 32-pixel picture, top is 700 - 32
// - 30 = 638; the message text goes to 645 and the next occurrence to 608.
void CReminderRenderer::OnSize(wxSizeEvent& event)
{
    const int height = std::max(GetClientSize().GetHeight(), static_cast<int>(mScroller.mVirtualHeight));
    const int top = mScroller.mOffset + height - mWarningPicture->GetSize().GetHeight() - 30;
    mWarningPicture->Move(30, top);
    mWarning->Move(Right(mWarningPicture) + 30, top + 7);
    mInfoPicture->Move(30, top);
    mInfo->Move(Right(mInfoPicture) + 30, top + 7);
    mNext->Move(30, top - 30);
    mScroller.OnSize(event);
}

// Keys arrive here directly or forwarded by the note. The modifiers must be Ctrl alone, so
// Ctrl+Shift+Q is passed on. A handled key is not skipped, which keeps the text control from
// acting on it as well.
void CReminderRenderer::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetModifiers() != wxMOD_CONTROL)
    {
        event.Skip();
        return;
    }
    if (event.GetKeyCode() == 'R')
    {
        // Refills the controls from the document as last synced, not from the database, so note
        // text typed since then is replaced.
        SyncRenderer();
        return;
    }
    if (event.GetKeyCode() != 'Q')
    {
        event.Skip();
        return;
    }
    const wxString note = mNote->GetValue();
    KV_LOG(LOG_DETAIL) << "_descr:" << note.ToStdWstring();
    const Rules::NoteCommand command = Rules::ParseNoteCommand(note);
    if (command.kind == Rules::NoteCommand::NONE)
    {
        event.Skip();
        return;
    }
    // The command's text is emptied before the check copies the note into the document.
    mNote->ChangeValue(wxString());
    // NONE has been dealt with above, so a command that is not a date sets the time.
    if (command.kind == Rules::NoteCommand::DATE)
        mCalendar->SetDate(wxDateTime(command.day, command.month, command.year));
    else
        mTime->SetTime(command.hour, command.minute);
    // The controls were set by code rather than by the user, so the steps of OnControlChanged are
    // done here by hand.
    mChanged = true;
    CheckConfiguration();
}

} // namespace Korvel
