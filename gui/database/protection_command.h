// The password protection command: the open database is copied into a new file under the new password
// (or none), the copy takes the database's place, and the database is opened again. The command only
// decides; the window that runs it (the main window, a test's stand-in) asks the user, shows the progress
// and opens and closes through IProtectionHost.
//
// Files beside the database D: T = D + ".enctmp", the converted copy while it is made (the plaintext of the
// database when the protection is removed); B = D + ".enc.bak", the original while the copy takes its name,
// kept afterwards as the backup when the user asked for one.
//
// Whatever fails, the original stays intact under D and is open again afterwards (when it was protected,
// the user is asked for its password once more), T is gone, and the failure text is shown only once that
// holds. No unprotected copy of a protected database stays on disk, and a backup of a database that is
// protected now is protected with the same password, unless the user asked for an unprotected backup of a
// database that had no password.
#pragma once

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
    // The main window's close (which may be refused) and open (which asks for a password).
    virtual bool CloseDatabase() = 0;
    virtual bool OpenDatabase(const std::wstring& path) = 0;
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
        FIRST_RENAME,  // D to B
        SECOND_RENAME, // T to D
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
    static constexpr const wchar_t* kBackupFailureText =
        L"The password protection was updated, but the backup of the original database could not be made.";

    explicit CProtectionCommand(IProtectionHost& host) : mHost(host) {}

    // The step that fails instead of running; NONE (the default) runs them all.
    void SimulateFailure(Step step) { mSimulated = step; }

    Outcome Run();

private:
    bool Fails(Step step) const { return mSimulated == step; }
    bool Rename(const std::wstring& from, const std::wstring& to, Step step) const;
    // Puts the original back under its name and opens it; T is removed.
    void Restore(const std::wstring& db, const std::wstring& original, const std::wstring& temp);

    IProtectionHost& mHost;
    Step mSimulated = Step::NONE;
};

} // namespace Korvel
