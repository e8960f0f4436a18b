/*
 * Asks for database passwords and runs the copy that encrypts or decrypts a database while showing
 * its progress. GetEncryptionOptions comes first and fills the options, through a choice when the
 * database is already protected and through CPasswordProtectDialog when a new password is needed;
 * an empty password in them stands for removing the protection. EncryptDatabaseTo then has the
 * global gDb write the destination and report to CCryptProgressDialog through a callback.
 * CEnterPasswordDialog stands apart and only collects one password. Both password dialogs end with
 * wxOK, not wxID_OK, and callers must compare with that.
 */
#include "password_dialogs.h"

#include <sys/stat.h>

#include <memory>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "choice_dialog.h"
#include "storix/db_backend.h"
#include "dialog_texts.h"
#include "kv_app.h"
#include "logger.h"
#include "padlock_picture.h"
#include "picture.h"
#include "utf.h"

namespace Korvel
{

namespace
{

wxString Tr(const char* text)
{
    return wxGetTranslation(text);
}

// The padlock at the left of a row and the wrapped explanation beside it.
wxBoxSizer* PadlockRow(wxWindow* parent, const wxString& text, int wrap)
{
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(parent, wxID_ANY,
                                PictureFromPng(Pictures::kPadlockPng, sizeof Pictures::kPadlockPng)),
             0, wxLEFT | wxTOP, 15);
    wxStaticText* label = new wxStaticText(parent, wxID_ANY, text);
    // Wrapped before the sizers measure the label, which would otherwise ask for the width of one
    // long line.
    label->Wrap(wrap);
    row->Add(label, 1, wxTOP | wxLEFT | wxRIGHT, 15);
    return row;
}

// The size of a file; false when it cannot be read.
bool SizeOf(const std::wstring& path, unsigned long long& size)
{
    // On failure the size is left as it was, so callers must test the answer before using it.
    struct stat info;
    if (stat(WideToUtf8(path).c_str(), &info) != 0)
        return false;
    size = static_cast<unsigned long long>(info.st_size);
    return true;
}

} // namespace

// ---- CPasswordProtectDialog ----

// clang-format off
wxBEGIN_EVENT_TABLE(CPasswordProtectDialog, wxDialog)
    EVT_TEXT(CPasswordProtectDialog::kFirstPasswordId, CPasswordProtectDialog::OnPasswordChanged)
    EVT_TEXT(CPasswordProtectDialog::kSecondPasswordId, CPasswordProtectDialog::OnPasswordChanged)
    EVT_BUTTON(wxID_OK, CPasswordProtectDialog::OnOk)
    EVT_BUTTON(CPasswordProtectDialog::kShowPasswordId, CPasswordProtectDialog::OnShowPassword)
    EVT_CHECKBOX(CPasswordProtectDialog::kBackupId, CPasswordProtectDialog::OnBackupChanged)
wxEND_EVENT_TABLE()
    // clang-format on

    CPasswordProtectDialog::CPasswordProtectDialog(wxWindow* parent, bool offerUnprotectedBackup)
    : wxDialog(parent, wxID_ANY, Tr("Password protection"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    KV_ENTRY("Korvel::CPasswordProtectDialog::CPasswordProtectDialog");
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(
        PadlockRow(this,
                   Tr("This dialog allows to protect the database by setting a password. You will be able "
                      "to remove the password protection, or change the password, at any time."),
                   400),
        0, wxEXPAND);
    top->AddSpacer(7);

    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 4, 7);
    grid->AddGrowableCol(1);
    mFirst = MakeField(kFirstPasswordId, wxString());
    mSecond = MakeField(kSecondPasswordId, wxString());
    grid->Add(new wxStaticText(this, wxID_ANY, Tr("Type new password") + ":"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(mFirst, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(this, wxID_ANY, Tr("Type it again") + ":"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(mSecond, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 15);

    mBackup = new wxCheckBox(this, kBackupId, Tr("Create backup from the original database"));
    mBackup->SetValue(true);
    top->Add(mBackup, 0, wxLEFT | wxRIGHT | wxTOP, 15);
    // Offered only for a database that has no password yet, as GetEncryptionOptions decides. The
    // other methods therefore test the pointer before they use the check box.
    if (offerUnprotectedBackup)
    {
        // Without this choice the backup gets the new password as well.
        mUnprotectedBackup =
            new wxCheckBox(this, kUnprotectedBackupId, Tr("Keep the backup without a password"));
        top->Add(mUnprotectedBackup, 0, wxLEFT | wxRIGHT | wxTOP, 15);
    }

    wxStaticText* note =
        new wxStaticText(this, wxID_ANY,
                         Tr("You will be prompted to save your changes. Then your database will be "
                            "closed, encrypted, and opened again with this password."));
    note->Wrap(450);
    // A margin on the right as on the left: the wrapped text would otherwise run up to the dialog's edge.
    top->Add(note, 0, wxLEFT | wxRIGHT | wxTOP, 15);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    mShowButton = new wxButton(this, kShowPasswordId, Tr("Show the password"));
    buttons->Add(mShowButton);
    buttons->AddStretchSpacer();
    mOkButton = new wxButton(this, wxID_OK, Tr("OK"));
    mOkButton->SetDefault();
    buttons->Add(mOkButton, 0, wxLEFT, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, Tr("Cancel")), 0, wxLEFT, 5);
    top->Add(buttons, 0, wxEXPAND | wxALL, 15);

    SetSizerAndFit(top);
    // Called by hand because filling the fields sends no event: both are empty now, so OK and the
    // show button start disabled.
    wxCommandEvent none;
    OnPasswordChanged(none);
}

// Makes a field masked or plain according to mShown, so OnShowPassword must flip that flag before
// it calls this.
wxTextCtrl* CPasswordProtectDialog::MakeField(int id, const wxString& value)
{
    wxTextCtrl* field =
        new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(250, -1), mShown ? 0 : wxTE_PASSWORD);
    field->SetMaxLength(kMaxPasswordLength);
    // ChangeValue sends no text event, as SetValue would. An event here would reach UpdateButtons
    // from the constructor, before the second field and the buttons exist.
    field->ChangeValue(value);
    return field;
}

// OK needs text in both fields, which rules out an empty password. Whether the two agree is not
// shown here but told by ComparePasswords when OK is pressed.
void CPasswordProtectDialog::UpdateButtons()
{
    const bool both = !mFirst->GetValue().empty() && !mSecond->GetValue().empty();
    mOkButton->Enable(both);
    // A revealed password can always be hidden again.
    mShowButton->Enable(both || mShown);
}

void CPasswordProtectDialog::OnPasswordChanged(wxCommandEvent&)
{
    UpdateButtons();
}

void CPasswordProtectDialog::OnBackupChanged(wxCommandEvent&)
{
    // The choice depends on there being a backup at all. Disabling keeps its tick, so it comes
    // back as it was when the backup is ticked again.
    if (mUnprotectedBackup)
        mUnprotectedBackup->Enable(mBackup->GetValue());
}

// Reports the mismatch itself, so that the caller has only to stay open; the typed text is kept.
bool CPasswordProtectDialog::ComparePasswords()
{
    KV_ENTRY("Korvel::CPasswordProtectDialog::ComparePasswords");
    if (mFirst->GetValue() == mSecond->GetValue())
        return true;
    wxMessageBox(Tr("The two passwords you typed are not equal. Please try again."),
                 Tr("Password protection"), wxOK | wxICON_ERROR, this);
    KV_LOG(LOG_DETAIL) << "Not equal";
    return false;
}

// Takes the place of the default handling of OK. The options are filled only once the passwords
// agree, and before the dialog ends, because the caller reads them after ShowModal returns.
void CPasswordProtectDialog::OnOk(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CPasswordProtectDialog::OnOk");
    if (!ComparePasswords())
        return;
    mOptions.mPassword = mFirst->GetValue().ToStdWstring();
    mOptions.mCreateBackup = mBackup->GetValue();
    // A disabled check box can still be ticked, so the backup choice has to be asked as well.
    mOptions.mUnprotectedBackup =
        mOptions.mCreateBackup && mUnprotectedBackup && mUnprotectedBackup->GetValue();
    // GetEncryptionOptions compares with this same value; changing one without the other would
    // turn OK into a cancel.
    EndModal(wxOK);
}

void CPasswordProtectDialog::OnShowPassword(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CPasswordProtectDialog::OnShowPassword");
    // The masking of a field is fixed when it is made: each field is made again, with the same id, text and
    // place, masked or not.
    mShown = !mShown;
    // Asked before the old fields are destroyed, when the answer would be lost. If the focus is
    // elsewhere, as on the show button, it goes to the second field.
    const bool firstHadFocus = FindFocus() == mFirst;
    // Pointers to the members, so that the loop can put the new control into mFirst and mSecond
    // themselves.
    for (wxTextCtrl** field : {&mFirst, &mSecond})
    {
        wxTextCtrl* old = *field;
        // The event table finds the fields by id, so keeping the id keeps OnPasswordChanged
        // connected.
        wxTextCtrl* fresh = MakeField(old->GetId(), old->GetValue());
        // A new control would come last in the tab order, behind the buttons. It needs the old one
        // as its neighbour, so this precedes Destroy.
        fresh->MoveAfterInTabOrder(old);
        // Replace keeps the grid cell and its flags but does not delete the old control; that is
        // done next.
        old->GetContainingSizer()->Replace(old, fresh);
        old->Destroy();
        *field = fresh;
    }
    (firstHadFocus ? mFirst : mSecond)->SetFocus();
    mShowButton->SetLabel(mShown ? Tr("Hide the password") : Tr("Show the password"));
    // The new fields get their place and size only from a layout, and the changed label may need
    // another width.
    Layout();
    UpdateButtons();
}

// ---- CEnterPasswordDialog ----

// clang-format off
wxBEGIN_EVENT_TABLE(CEnterPasswordDialog, wxDialog)
    EVT_TEXT(CEnterPasswordDialog::kPasswordId, CEnterPasswordDialog::OnPasswordChange)
    EVT_BUTTON(wxID_OK, CEnterPasswordDialog::OnOk)
wxEND_EVENT_TABLE()
    // clang-format on

    CEnterPasswordDialog::CEnterPasswordDialog(wxWindow* parent, const std::wstring& fileName)
    : wxDialog(parent, wxID_ANY, Tr("Password protection"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    KV_ENTRY("Korvel::CEnterPasswordDialog::CEnterPasswordDialog");
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    // The file name comes first, so that the user can tell which database is asking.
    top->Add(PadlockRow(this, wxString(fileName) + ": " + Tr("This database is password-protected."), 400), 0,
             wxEXPAND);

    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, Tr("Password") + ":"), 0, wxALIGN_CENTER_VERTICAL);
    mField = new wxTextCtrl(this, kPasswordId, wxString(), wxDefaultPosition, wxSize(200, -1), wxTE_PASSWORD);
    mField->SetMaxLength(kMaxPasswordLength);
    row->Add(mField, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 15);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    mOkButton = new wxButton(this, wxID_OK, Tr("OK"));
    mOkButton->SetDefault();
    buttons->Add(mOkButton, 0, wxLEFT, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, Tr("Cancel")), 0, wxLEFT, 5);
    top->Add(buttons, 0, wxEXPAND | wxALL, 15);

    SetSizerAndFit(top);
    mField->SetFocus();
    // Sets the first state of OK, disabled while the field is empty, since no text event has come
    // yet.
    wxCommandEvent none;
    OnPasswordChange(none);
}

void CEnterPasswordDialog::OnPasswordChange(wxCommandEvent&)
{
    // Without text there is no OK, so a dialog ended with wxOK carries a password that is not
    // empty.
    mOkButton->Enable(!mField->GetValue().empty());
}

// Only hands over what was typed; whether the password fits is not tested here but shows when the
// file is opened with it.
void CEnterPasswordDialog::OnOk(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CEnterPasswordDialog::OnOk");
    mPassword = mField->GetValue().ToStdWstring();
    EndModal(wxOK);
}

// ---- CCryptProgressDialog ----

// clang-format off
wxBEGIN_EVENT_TABLE(CCryptProgressDialog, wxDialog)
    EVT_BUTTON(wxID_CANCEL, CCryptProgressDialog::OnCancel)
wxEND_EVENT_TABLE()
    // clang-format on

    CCryptProgressDialog::CCryptProgressDialog(wxWindow* parent, const std::wstring& source,
                                               const std::wstring& destination, bool encrypt)
    : wxDialog(parent, wxID_ANY, Tr("Password protection"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU),
      mSource(source), mDestination(destination)
{
    KV_ENTRY("Korvel::CCryptProgressDialog::CCryptProgressDialog");
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(PadlockRow(this,
                        encrypt ? Tr("Please wait while the database is being encrypted.")
                                : Tr("Please wait while the database is being decrypted."),
                        400),
             0, wxEXPAND);
    // The range of 100 lets the callback set percentages directly.
    mGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(-1, 20), wxGA_HORIZONTAL);
    mGauge->SetValue(0);
    top->Add(mGauge, 0, wxEXPAND | wxALL, 15);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    mStepLabel = new wxStaticText(this, wxID_ANY, wxString());
    row->Add(mStepLabel, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(new wxButton(this, wxID_CANCEL, Tr("Cancel")), 0, wxLEFT, 5);
    top->Add(row, 0, wxEXPAND | wxALL, 15);
    SetSizerAndFit(top);
    mLastPercent = 0;
    mCancelled = false;
    mStepCount = 0;
    // The callback measures the time since its last update with this watch, so it must be running
    // before the copy starts.
    mStopWatch.Start();
}

// The back end takes a plain function and a context pointer. The context must be the
// CCryptProgressDialog itself, as EncryptDatabaseTo passes it, because the cast back from void*
// checks nothing.
int CCryptProgressDialog::SqliteProgressCallback(void* context)
{
    return static_cast<CCryptProgressDialog*>(context)->SqliteProgressCallback2();
}

// Called again and again during the copy; 1 asks for it to be stopped, 0 lets it go on. It
// measures progress by the size of the growing destination file and lets the window handle its
// events.
int CCryptProgressDialog::SqliteProgressCallback2()
{
    // OnCancel runs during the yield at the end of a call, so a cancel takes effect at the next
    // call.
    if (mCancelled)
        return 1;
    ++mStepCount;
    // Labels, file sizes and gauge are refreshed at most about every 100 milliseconds, so that
    // they do not slow the copy.
    if (mStopWatch.Time() > 100)
    {
        mStepLabel->SetLabel(wxString::Format("%d", mStepCount * 10));
        unsigned long long target = 0;
        if (!SizeOf(mDestination, target))
            return 0;
        unsigned long long source = 0;
        // An empty source would mean a division by zero below.
        if (SizeOf(mSource, source) && source > 0)
        {
            // Multiplied before dividing, since whole numbers would otherwise give 0 until the
            // sizes are equal: 3,000,000 of 12,000,000 bytes gives 25.
            const unsigned long percent = static_cast<unsigned long>(target * 100 / source);
            if (percent != mLastPercent)
            {
                // A destination larger than its source would pass 100, the end of the gauge.
                mGauge->SetValue(static_cast<int>(std::min<unsigned long>(percent, 100)));
                mLastPercent = percent;
            }
        }
        // Start sets the watch back to zero, which begins the next interval.
        mStopWatch.Start();
    }
    // Cancel and painting get through; timers wait until the copy has ended.
    if (wxTheApp)
        wxTheApp->SafeYieldFor(this, wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_TIMER);
    return 0;
}

void CCryptProgressDialog::OnCancel(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CCryptProgressDialog::OnCancel");
    // Only sets a flag: the copy is still running further up the call stack, so the window must
    // not be closed here.
    mCancelled = true;
}

// ---- the two functions of the password command ----

bool GetEncryptionOptions(EncryptionOptions& options, wxWindow* parent)
{
    KV_ENTRY("Korvel::GetEncryptionOptions");
    const bool encrypted = gDb.IsDatabaseEncrypted();
    if (encrypted)
    {
        KV_LOG(LOG_DETAIL) << "Already encrypted";
        // The order of the entries is what the tests below rely on: 0 changes the password, 1
        // removes it, 2 cancels.
        CChoiceDialog choice(
            parent, Tr("Password protection").ToStdWstring(),
            Tr("This database is already password protected.").ToStdWstring(),
            {(Tr("Change password") + "|" + Tr("You will be prompted to enter a new password."))
                 .ToStdWstring(),
             (Tr("Remove password protection") + "|" +
              Tr("The database will be closed, decrypted, and reopened."))
                 .ToStdWstring(),
             (Tr("Cancel") + "|" + Tr("Do not change the status of password protection.")).ToStdWstring()});
        choice.ShowModal();
        const int chosen = choice.GetChosenIndex();
        KV_LOG(LOG_DETAIL) << "Choice=" << chosen;
        if (chosen == 1)
        {
            // The empty password makes EncryptDatabaseTo show the decrypting text. A backup is
            // always asked for on this way, as no dialog offers the choice.
            options.mPassword.clear();
            options.mCreateBackup = true;
            options.mUnprotectedBackup = false;
            return true;
        }
        // Anything but a change of the password ends here with the options untouched, a cancel
        // included.
        if (chosen != 0)
            return false;
    }
    KV_LOG(LOG_DETAIL) << "Will show encryption dialog";
    // A backup without a password is offered only when the database has none now.
    CPasswordProtectDialog dialog(parent, !encrypted);
    if (dialog.ShowModal() == wxOK)
    {
        options = dialog.GetOptions();
        return true;
    }
    KV_LOG(LOG_DETAIL) << "Cancel";
    return false;
}

Result EncryptDatabaseTo(wxWindow* parent, const std::wstring& destination, EncryptionOptions options)
{
    // Only the destination is logged; the options carry the password and must stay out of the log.
    KV_ENTRY_ARGS("Korvel::EncryptDatabaseTo", L"destination=" + destination);
    // The kind of operation follows from the password alone: an empty one decrypts, any other
    // encrypts.
    CCryptProgressDialog* progress =
        new CCryptProgressDialog(parent, gDb.GetDbPath(), destination, !options.mPassword.empty());
    // Shown without a modal loop, because the copy runs in this function and the callback handles
    // the events.
    progress->Show();
    Result result;
    {
        // Keeps the program's other windows from taking input while events are handled during the
        // copy. The block ends before the dialog is destroyed, so the main window is enabled again
        // by then and can become active.
        wxWindowDisabler disabler(progress);
        // Handles the waiting events first, to give the dialog a chance to be drawn before the
        // copy begins.
        if (wxTheApp && wxTheApp->Pending())
            wxTheApp->Yield(true);
        result = gDb.EncryptDatabaseTo(options.mPassword, destination,
                                       &CCryptProgressDialog::SqliteProgressCallback, progress);
        KV_LOG(LOG_DETAIL) << "Finished encrypting";
        // A failed copy leaves no partial file behind. The destination must therefore not be a
        // file the caller wants to keep.
        if (IsError(result))
            RemoveFile(destination);
    }
    progress->Destroy();
    return result;
}

} // namespace Korvel
