// The password dialogs and the copy that changes a database's protection: the dialog that sets a new
// password, the prompt for the password of a protected database, the progress of the copy, and the two
// functions that the password command calls. GUI thread only.
//
// A typed password is never shown in a window of its own: "Show the password" reveals it in place, in the
// fields where it was typed, until it is pressed again.
#pragma once

#include <string>

#include <wx/dialog.h>
#include <wx/stopwatch.h>

#include "protection_command.h"
#include "results.h"

class wxButton;
class wxCheckBox;
class wxGauge;
class wxStaticText;
class wxTextCtrl;

namespace Korvel
{

// The longest password the fields accept.
constexpr int kMaxPasswordLength = 64;

// Asks for a new password twice, and whether to keep a backup of the original.
class CPasswordProtectDialog : public wxDialog
{
public:
    static constexpr int kFirstPasswordId = 10139;
    static constexpr int kSecondPasswordId = 10140;
    static constexpr int kBackupId = 10141;
    static constexpr int kUnprotectedBackupId = 10142;
    static constexpr int kShowPasswordId = 100;

    // offerUnprotectedBackup: the database has no password yet, so its backup may stay unprotected when
    // the user asks for that (the check box is shown only then).
    explicit CPasswordProtectDialog(wxWindow* parent, bool offerUnprotectedBackup = false);

    // The accepted password and backup choices (after ShowModal returned 4).
    EncryptionOptions GetOptions() const { return mOptions; }

    void OnPasswordChanged(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnShowPassword(wxCommandEvent& event);
    void OnBackupChanged(wxCommandEvent& event);

    // The two fields are equal, exactly; otherwise a box says so.
    bool ComparePasswords();
    bool IsPasswordShown() const { return mShown; }
    wxTextCtrl* FirstField() const { return mFirst; }
    wxTextCtrl* SecondField() const { return mSecond; }

private:
    wxTextCtrl* MakeField(int id, const wxString& value);
    void UpdateButtons();

    wxTextCtrl* mFirst;
    wxTextCtrl* mSecond;
    wxCheckBox* mBackup;
    wxCheckBox* mUnprotectedBackup = nullptr;
    wxButton* mShowButton;
    wxButton* mOkButton;
    bool mShown = false;
    EncryptionOptions mOptions;

    wxDECLARE_EVENT_TABLE();
};

// Asks for the password of a protected database.
class CEnterPasswordDialog : public wxDialog
{
public:
    static constexpr int kPasswordId = 100;

    // fileName: the database's file name with its extension, without the folder.
    CEnterPasswordDialog(wxWindow* parent, const std::wstring& fileName);

    const std::wstring& GetPassword() const { return mPassword; }
    wxTextCtrl* Field() const { return mField; }

    void OnPasswordChange(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

private:
    wxTextCtrl* mField;
    wxButton* mOkButton;
    std::wstring mPassword;

    wxDECLARE_EVENT_TABLE();
};

// The progress of the copy: the engine's steps and how much of the source's size the target has reached.
// It lives exactly as long as the copy runs; Cancel asks the engine to stop at its next step.
class CCryptProgressDialog : public wxDialog
{
public:
    CCryptProgressDialog(wxWindow* parent, const std::wstring& source, const std::wstring& destination,
                         bool encrypt);

    // The engine's progress handler; context is the dialog. Non-zero asks the engine to stop.
    static int SqliteProgressCallback(void* context);
    int SqliteProgressCallback2();

    void OnCancel(wxCommandEvent& event);

    bool IsCancelled() const { return mCancelled; }
    unsigned long GetLastPercent() const { return mLastPercent; }
    int GetStepCount() const { return mStepCount; }
    wxStaticText* StepLabel() const { return mStepLabel; }
    wxGauge* Gauge() const { return mGauge; }

private:
    std::wstring mSource;
    std::wstring mDestination;
    unsigned long mLastPercent = 0;
    bool mCancelled = false;
    int mStepCount = 0;
    wxGauge* mGauge;
    wxStaticText* mStepLabel;
    wxStopWatch mStopWatch;

    wxDECLARE_EVENT_TABLE();
};

// Asks whether to set, change or remove the password of gDb's database; true when the record holds a
// decision to carry out.
bool GetEncryptionOptions(EncryptionOptions& options, wxWindow* parent);

// Copies gDb's open database into the destination under the options' password, with the progress dialog
// over the parent and every other window disabled. The destination is deleted after a failure.
Result EncryptDatabaseTo(wxWindow* parent, const std::wstring& destination, EncryptionOptions options);

} // namespace Korvel
