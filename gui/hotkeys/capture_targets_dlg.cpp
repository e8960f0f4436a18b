/*
 * Fills a list box with the open databases, reads them again on a timer tick, and hands the chosen
 * entry's mHandle to the handler as the instance id. Both buttons end in Close(), so OnClose is
 * where the handler's pointer is cleared and the window's deletion requested. The two pointers
 * back to the handler may be null and are tested before use.
 */
#include "capture_targets_dlg.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "global_hotkey_handler.h"
#include "hotkey_rules.h"
#include "logger.h"

namespace Korvel
{

namespace
{

constexpr long kStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP;
constexpr int kRefreshMs = 500;

} // namespace

CCaptureTargetsDlg::CCaptureTargetsDlg(const wxString& title, CGlobalHotkeyHandler* handler,
                                       CCaptureTargetsDlg** dialogField, const wxString& hint,
                                       const wxString& choiceLabel)
    : wxDialog(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, kStyle), mDialogField(dialogField),
      mHandler(handler)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY,
                                 _("This list contains Calvanet databases that are open on this computer.") +
                                     "\n" + hint),
                0, wxALL, 10);
    mList = new wxListBox(this, ID_TARGETS_LIST);
    // Proportion 1 gives the list the extra height when the dialog is resized; the text and the
    // buttons keep theirs.
    column->Add(mList, 1, wxEXPAND | wxALL, 2);
    column->SetMinSize(400, 200);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* choice = new wxButton(this, ID_CHOICE, choiceLabel);
    choice->SetDefault();
    buttons->Add(choice, 0, wxRIGHT, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxRIGHT, 10);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxTOP | wxBOTTOM, 5);
    SetSizerAndFit(column);

    Bind(wxEVT_TIMER, &CCaptureTargetsDlg::OnTimer, this);
    // The stock handling of Cancel merely hides a modeless dialog; this binding makes it close and
    // be destroyed.
    Bind(wxEVT_BUTTON, &CCaptureTargetsDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &CCaptureTargetsDlg::OnChoice, this, ID_CHOICE);
    Bind(wxEVT_CLOSE_WINDOW, &CCaptureTargetsDlg::OnClose, this);
    Bind(wxEVT_LISTBOX_DCLICK, &CCaptureTargetsDlg::OnChoice, this);

    Populate();
    mTimer = new wxTimer(this);
    mTimer->Start(kRefreshMs);
    Raise();
}

CCaptureTargetsDlg::~CCaptureTargetsDlg()
{
    delete mTimer;
    if (mDialogField)
        *mDialogField = nullptr;
}

// Once both pointers are null, a choice does nothing but close, and neither OnClose nor the
// destructor writes into the handler.
void CCaptureTargetsDlg::ForgetHandler()
{
    mHandler = nullptr;
    mDialogField = nullptr;
}

void CCaptureTargetsDlg::Populate()
{
    mTargets.clear();
    CSettingsHelper::Instance()->EnumOpenedDatabases(mTargets);
    if (mTargets.empty())
    {
        Close();
        return;
    }
    if (mTargets.size() == mRows.size())
        return;
    mRows.clear();
    for (const OpenDatabaseEntry& target : mTargets)
        mRows.push_back(CaptureTargetRow(target.mPath));
    mList->Set(mRows);
    // Replacing the rows drops the selection, so the first is selected again for the default
    // button to act on.
    mList->SetSelection(0);
}

void CCaptureTargetsDlg::OnTimer(wxTimerEvent&)
{
    Populate();
}

void CCaptureTargetsDlg::OnChoice(wxCommandEvent&)
{
    KV_ENTRY("USR: Korvel::CCaptureTargetsDlg::OnChoice");
    const int row = mList->GetSelection();
    if (mHandler && row != wxNOT_FOUND && static_cast<size_t>(row) < mTargets.size())
        mHandler->ActUponInstance(mTargets[static_cast<size_t>(row)].mHandle);
    Close();
}

void CCaptureTargetsDlg::OnCancel(wxCommandEvent&)
{
    KV_ENTRY("USR: Korvel::CCaptureTargetsDlg::OnCancel");
    Close();
}

void CCaptureTargetsDlg::OnClose(wxCloseEvent&)
{
    KV_ENTRY("USR: Korvel::CCaptureTargetsDlg::OnClose");
    mTimer->Stop();
    // The handler may open a new list from now on.
    if (mDialogField)
        *mDialogField = nullptr;
    // Destroy() puts the deletion off until pending events are done, by which time the handler may
    // have stored a newer dialog in the field; the null here keeps the destructor from wiping that
    // pointer.
    mDialogField = nullptr;
    Destroy();
}

} // namespace Korvel
