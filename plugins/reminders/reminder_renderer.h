// The view of a reminder item: a scrolling panel of fixed-position controls that edits one reminder
// document. After every change it checks the configuration, shows at most one warning or one piece of
// information at its bottom, copies the controls into the document and shows the next occurrence. The
// host asks it to load, to report unsaved edits and to save; it never saves on its own.
#pragma once

#include <wx/calctrl.h>
#include <wx/textctrl.h>

#include "i_plugin_windows.h"
#include "reminder_document.h"
#include "reminder_renderer_rules.h"
#include "window_scroller.h"

class MyTimeCtrl;
class wxCheckBox;
class wxComboBox;
class wxPanel;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticText;

namespace Korvel
{

// The note box: a multi-line text without length limit that hands its key presses to the panel first,
// so that the panel's Ctrl+Q and Ctrl+R work while it has the focus.
class CTextCtrl : public wxTextCtrl
{
public:
    CTextCtrl(wxWindow* parent, const wxString& text, const wxPoint& pos, const wxSize& size);

private:
    void OnKeyDown(wxKeyEvent& event);
};

class CReminderRenderer : public IRenderer
{
public:
    enum
    {
        ID_NOTE = 10026,
        ID_ENABLE = 10027,
        ID_ONCE = 10028, // .. ID_ONCE + 4 yearly
        ID_TIME = 10033,
        ID_TIMEZONE = 10034,
        ID_CALENDAR = 10035,
        ID_WEEKDAY = 10036,   // + k, k = 0 Sunday .. 6
        ID_MONTH_DAY = 10042, // + d, d = 1 .. 31
        ID_WARNING_PICTURE = 10074,
        ID_WARNING = 10075,
        ID_INFO_PICTURE = 10076,
        ID_INFO = 10077,
        ID_NEXT = 10078,
        ID_DATE_COPY = 10079,
        ID_TIME_COPY = 10080,
        ID_REMIND = 10081,
    };

    explicit CReminderRenderer(IRendererInitStruct* init);

    // IPluginObject: the renderer goes with its window.
    void Delete() override { Destroy(); }
    // Reads the item unless the controls hold unsaved edits, which are kept.
    Result Load() override;
    // The controls into the document, which writes the item; the alert bookkeeping that the alert cycle
    // stored meanwhile is read first, so that an open editor never writes back an older copy of it.
    Result Save(bool createRevision) override;
    bool IsDirty() override;

    void UpdateModeUI();
    void CheckConfiguration();
    wxDateTime GetChosenDateTime() const;
    void ShowWarning(const wxString& text);
    void ShowInfo(const wxString& text);
    void SyncDocument();
    void SyncRenderer();
    bool IsTestMode() const;
    // The checked mode, 0 once .. 4 yearly, or CReminderRendererRules::kNoMode.
    int CheckedMode() const;

    CReminderDocument mDocument;
    CTextCtrl* mNote = nullptr;
    wxCheckBox* mEnable = nullptr;
    wxStaticText* mNext = nullptr;
    wxRadioButton* mModes[5] = {};
    wxStaticText* mModeHint = nullptr;
    wxPanel* mDatePanel = nullptr;
    wxCalendarCtrl* mCalendar = nullptr;
    wxStaticText* mDateCopy = nullptr;
    wxPanel* mWeekdayPanel = nullptr;
    wxCheckBox* mWeekdays[7] = {};
    wxPanel* mMonthDayPanel = nullptr;
    wxCheckBox* mMonthDays[31] = {};
    MyTimeCtrl* mTime = nullptr;
    wxStaticText* mTimeCopy = nullptr;
    wxComboBox* mRemind = nullptr;
    wxComboBox* mTimeZone = nullptr;
    wxStaticBitmap* mWarningPicture = nullptr;
    wxStaticText* mWarning = nullptr;
    wxStaticBitmap* mInfoPicture = nullptr;
    wxStaticText* mInfo = nullptr;
    CWindowScroller mScroller;
    bool mChanged = false;

private:
    void OnModeSelected(wxCommandEvent& event);
    void OnControlChanged(wxEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    // The stored last alert and snooze, into the document; an item not yet stored keeps the document's.
    Result RereadAlertFields();
};

} // namespace Korvel
