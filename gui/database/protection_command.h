// The password protection command: the open database is copied into a new file under the new password
// (or none), the copy takes the database's place, and the database is opened again with the password the
// user has just given. The command only decides; the window that runs it (the main window, a test's
// stand-in) asks the user, shows the progress and opens and closes through IProtectionHost.
//
// Files beside the database D: T = D + ".enctmp", the converted copy while it is made (the plaintext of the
// database when the protection is removed); B = D + ".enc.bak", the original, kept as the backup when the
// user asked for one.
//
// A file under D's name always holds every item: T replaces D in one rename over it, made only once T is on
// the disk, and the original is kept under B (a second link to it, or a copy) before that rename. A
// failure before the rename leaves the original open again and T gone; a failure to open the converted
// file puts the original back in one rename.
//
// No unprotected file lies beside a database that had no password unless the user asked for an
// unprotected backup: its original is then not kept under B at all, and a protected backup is made from
// the database once it is open under its new password. A backup of a protected database is protected.
#pragma once

#include <functional>
#include <string>

#include "results.h"

namespace Korvel
{

// What the user decided in the password dialogs.
struct EncryptionOptions
{
    // The new password; empty removes the protection.
    std::wstring mPassword;
    // Keep the original as D + ".enc.bak".
    bool mCreateBackup = false;
    // Keep that backup of a database that had no password unprotected, as it was (the user's explicit
    // choice; otherwise the backup gets the new password).
    bool mUnprotectedBackup = false;
};

// What the command needs of the window that runs it. Texts handed over are the catalog's message ids,
// which the host translates.
class IProtectionHost
{
public:
    virtual ~IProtectionHost() = default;

    virtual bool IsDatabaseOpened() = 0;
    virtual bool IsDatabaseReadOnly() = 0;
    virtual bool IsDatabaseEncrypted() = 0;
    virtual std::wstring GetDbPath() = 0;
    // Asks whether to set, change or remove the password; false when the user cancelled.
    virtual bool GetEncryptionOptions(EncryptionOptions& options) = 0;
    // Asks to save modified items; false when the user cancelled.
    virtual bool SaveChanges() = 0;
    // Copies the open database into the target under the options' password, with progress; the target is
    // gone again after a failure.
    virtual Result EncryptDatabaseTo(const std::wstring& target, const EncryptionOptions& options) = 0;
    // The main window's close without a second save question (the user answered it before the copy was
    // made; what is saved after the copy would stay in the old file); a view may still refuse it.
    virtual bool CloseDatabase() = 0;
    // The main window's open: with the password given, or, when it is empty, as the user opens a file
    // (a protected one asks for its password).
    virtual bool OpenDatabase(const std::wstring& path, const std::wstring& password) = 0;
    // A box captioned with the product's title, with the error icon.
    virtual void ShowMessage(const std::wstring& text) = 0;
    // The error box of a failed result after the leading text and a blank.
    virtual void ShowError(const std::wstring& leading, const Result& result) = 0;
};

class CProtectionCommand
{
public:
    // The steps whose failure a test can simulate.
    enum class Step
    {
        NONE,
        CONVERSION,    // the copy into T
        CLOSE,         // the close of the database (as if the user refused it)
        KEEP_ORIGINAL, // the original kept under B
        REPLACE,       // T renamed over D
        REOPEN,        // the open of the converted file
        BACKUP,        // the protected backup made after the change
    };
    enum class Outcome
    {
        NOTHING,           // no database open
        REFUSED_READ_ONLY, // the database is read-only
        CANCELLED,         // the user cancelled a question
        FAILED,            // a step failed; the original is back
        CHANGED,           // the protection is changed
    };

    static constexpr const wchar_t* kFailureText =
        L"Could not update password protection; your database remains unchanged.";
    static constexpr const wchar_t* kReadOnlyText = L"This operation is not possible on read-only databases.";
    static constexpr const wchar_t* kReopenFailureText =
        L"The password protection was updated, but the database could not be opened again with the new "
        L"password.";
    static constexpr const wchar_t* kBackupFailureText =
        L"The password protection was updated, but the backup of the original database could not be made.";

    explicit CProtectionCommand(IProtectionHost& host) : mHost(host) {}

    // The step that fails instead of running; NONE (the default) runs them all.
    void SimulateFailure(Step step) { mSimulated = step; }
    // Called just before each step runs, for a test that looks at the folder or stops the process there.
    void ObserveSteps(std::function<void(Step)> observer) { mObserver = std::move(observer); }

    Outcome Run();

private:
    // Tells the observer that the step begins; true when it is to fail.
    bool Fails(Step step) const;
    // Opens the original again after a failure before T took D's name; T and the original's second name
    // (when keptOriginal) are removed.
    void Reopen(const std::wstring& db, const std::wstring& temp, const std::wstring& original,
                bool keptOriginal);

    IProtectionHost& mHost;
    Step mSimulated = Step::NONE;
    std::function<void(Step)> mObserver;
};

} // namespace Korvel
