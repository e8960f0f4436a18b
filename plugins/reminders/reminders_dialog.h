// The dialog of the reminders that produced an alert: the caller reads the chosen snooze span and the
// item to jump to after it has closed; the dialog itself changes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "my_timer.h"
#include "reminder_document.h"

class wxButton;
class wxComboBox;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

namespace Korvel
{

class IDbBackend;

class CRemindersDialog : public wxDialog
{
public:
    enum
    {
        ID_LIST = 10082,
        ID_DESCRIPTION = 10083,
        ID_GOTO = 10084,
        ID_SNOOZE = 10085,
    };

    CRemindersDialog(wxWindow* parent, IDbBackend* db, const std::vector<CReminderDocument>* alerts,
                     const wxString& title);
    ~CRemindersDialog() override;

    wxTimeSpan GetSnooze() const { return mSnooze; }
    // The moment the user chose the snooze, from which it counts; invalid without a snooze.
    wxDateTime GetSnoozeStart() const { return mSnoozeStart; }
    uint32_t GetJumpItemId() const { return mJumpItemId; }

    void OnTimer();
    // The number of snooze choices and the span of one.
    static size_t SnoozeCount();
    static wxTimeSpan SnoozeSpan(size_t index);
    // The reminder picture at that size (48 beside the text, 16 in the list).
    static wxBitmap ReminderBitmap(int size);

private:
    void FillItems();
    long GetSelectedReminder() const;
    void OnListItemSelect(wxListEvent& event);
    void OnListItemDeselect(wxListEvent& event);
    void OnGotoReminder(wxCommandEvent& event);
    void OnSnoozeComboChanged(wxCommandEvent& event);

    wxListCtrl* mList = nullptr;
    wxTextCtrl* mDescription = nullptr;
    wxComboBox* mSnoozeCombo = nullptr;
    wxButton* mCloseButton = nullptr;
    CMyTimer<CRemindersDialog>* mTimer = nullptr;
    wxButton* mGotoButton = nullptr;
    IDbBackend* mDb = nullptr;
    const std::vector<CReminderDocument>* mAlerts = nullptr;
    wxTimeSpan mSnooze;
    wxDateTime mSnoozeStart;
    uint32_t mJumpItemId = static_cast<uint32_t>(-1);
};

} // namespace Korvel
