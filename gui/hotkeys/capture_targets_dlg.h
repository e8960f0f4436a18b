// The small always-on-top list of the databases open in the running copies, shown when a hot key could
// act on several: the user picks the copy to capture into or to bring up. Refreshed every 500 ms; it
// closes itself once no database is open anywhere.
#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "settings_helper.h"

class wxListBox;

namespace Korvel
{

class CGlobalHotkeyHandler;

class CCaptureTargetsDlg : public wxDialog
{
public:
    static constexpr int ID_TARGETS_LIST = 10103;
    static constexpr int ID_CHOICE = 1000;

    // No parent: it stays up while the main window is hidden. dialogField is the handler's pointer to it,
    // cleared when the dialog goes.
    CCaptureTargetsDlg(const wxString& title, CGlobalHotkeyHandler* handler, CCaptureTargetsDlg** dialogField,
                       const wxString& hint, const wxString& choiceLabel);
    ~CCaptureTargetsDlg() override;

    // The targets afresh; the rows only when their number changed; closes when there are none.
    void Populate();
    // The handler goes first: the dialog no longer reports to it.
    void ForgetHandler();

    const std::vector<OpenDatabaseEntry>& GetTargets() const { return mTargets; }
    wxListBox* GetList() const { return mList; }

private:
    void OnTimer(wxTimerEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    CCaptureTargetsDlg** mDialogField;
    CGlobalHotkeyHandler* mHandler;
    std::vector<OpenDatabaseEntry> mTargets;
    wxArrayString mRows;
    wxListBox* mList = nullptr;
    wxTimer* mTimer = nullptr;
};

} // namespace Korvel
