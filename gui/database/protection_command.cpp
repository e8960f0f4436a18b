#include "protection_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "database_rules.h"
#include "dialog_texts.h"
#include "logger.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// Puts the file's data on the disk, so that a power cut after the rename that follows finds it whole.
bool SyncFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

// Puts a rename in the file's folder on the disk; a folder that cannot be synced is no reason to fail.
void SyncFolderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// The original stays under a second name: a link to the same file, or a copy where the file system has
// no links. An older file of that name goes first.
bool KeepUnder(const std::wstring& db, const std::wstring& kept)
{
    const std::string from = WideToUtf8(db);
    const std::string to = WideToUtf8(kept);
    RemoveFile(kept);
    if (link(from.c_str(), to.c_str()) == 0)
        return true;
    std::error_code error;
    if (!std::filesystem::copy_file(from, to, error) || !SyncFile(to))
    {
        KV_LOG(LOG_FAILURE) << "Could not keep the original: " << error.message();
        RemoveFile(kept);
        return false;
    }
    return true;
}

// One rename over the target: at every moment a file under the target's name is either the old one or
// the new one.
bool ReplaceWith(const std::wstring& target, const std::wstring& replacement)
{
    const std::string to = WideToUtf8(target);
    if (std::rename(WideToUtf8(replacement).c_str(), to.c_str()) != 0)
        return false;
    SyncFolderOf(to);
    return true;
}

} // namespace

bool CProtectionCommand::Fails(Step step) const
{
    if (mObserver)
        mObserver(step);
    return mSimulated == step;
}

void CProtectionCommand::Reopen(const std::wstring& db, const std::wstring& temp,
                                const std::wstring& original, bool keptOriginal)
{
    RemoveFile(temp);
    if (keptOriginal)
        RemoveFile(original);
    mHost.OpenDatabase(db, std::wstring());
}

CProtectionCommand::Outcome CProtectionCommand::Run()
{
    KV_ENTRY("Korvel::CProtectionCommand::Run");
    if (!mHost.IsDatabaseOpened())
        return Outcome::NOTHING;
    if (mHost.IsDatabaseReadOnly())
    {
        KV_LOG(LOG_FAILURE) << "Read-only db";
        mHost.ShowMessage(kReadOnlyText);
        return Outcome::REFUSED_READ_ONLY;
    }
    EncryptionOptions options;
    if (!mHost.GetEncryptionOptions(options))
    {
        KV_LOG(LOG_DETAIL) << "GetEncryptionOptions not ok";
        return Outcome::CANCELLED;
    }
    // The one save question: what is saved after the copy would stay in the old file.
    if (!mHost.SaveChanges())
    {
        KV_LOG(LOG_DETAIL) << "Cancel";
        return Outcome::CANCELLED;
    }

    const std::wstring db = mHost.GetDbPath();
    const std::wstring temp = ConversionPathOf(db);
    const std::wstring original = ProtectionBackupPathOf(db);
    const bool wasEncrypted = mHost.IsDatabaseEncrypted();

    // A copy left by a run that ended abnormally would be attached with the wrong key.
    RemoveFile(temp);
    const Result converted =
        Fails(Step::CONVERSION) ? Result(ERR_SIMULATED) : mHost.EncryptDatabaseTo(temp, options);
    if (IsError(converted))
    {
        RemoveFile(temp);
        mHost.ShowError(kFailureText, converted);
        mHost.CloseDatabase();
        mHost.OpenDatabase(db, std::wstring());
        return Outcome::FAILED;
    }

    if (Fails(Step::CLOSE) || !mHost.CloseDatabase())
    {
        KV_LOG(LOG_DETAIL) << "Close failed";
        RemoveFile(temp);
        return Outcome::FAILED;
    }

    // An original without a password is kept only when the user asked for it unprotected: its protected
    // backup is made once the database is open under the new password.
    const bool keepOriginal = wasEncrypted || (options.mCreateBackup && options.mUnprotectedBackup);
    if (keepOriginal && (Fails(Step::KEEP_ORIGINAL) || !KeepUnder(db, original)))
    {
        KV_LOG(LOG_DETAIL) << "Keeping the original failed";
        Reopen(db, temp, original, false);
        mHost.ShowMessage(kFailureText);
        return Outcome::FAILED;
    }

    if (Fails(Step::REPLACE) || !SyncFile(WideToUtf8(temp)) || !ReplaceWith(db, temp))
    {
        KV_LOG(LOG_DETAIL) << "Replacing the database failed";
        Reopen(db, temp, original, keepOriginal);
        mHost.ShowMessage(kFailureText);
        return Outcome::FAILED;
    }

    // The user has just typed the password twice: it is not asked for again.
    if (Fails(Step::REOPEN) || !mHost.OpenDatabase(db, options.mPassword))
    {
        KV_LOG(LOG_DETAIL) << "Open as encrypted failed";
        if (keepOriginal && ReplaceWith(db, original))
        {
            mHost.OpenDatabase(db, std::wstring());
            mHost.ShowMessage(kFailureText);
        }
        else
        {
            // The converted file holds every item under the new password; it stays.
            mHost.OpenDatabase(db, std::wstring());
            mHost.ShowMessage(kReopenFailureText);
        }
        return Outcome::FAILED;
    }

    if (!options.mCreateBackup)
    {
        if (keepOriginal)
            RemoveFile(original);
        return Outcome::CHANGED;
    }
    const bool keepAsItWas = options.mPassword.empty() || (options.mUnprotectedBackup && !wasEncrypted);
    if (!keepAsItWas)
    {
        // The backup is made again from the database now open, under its new password.
        RemoveFile(original);
        const Result backup =
            Fails(Step::BACKUP) ? Result(ERR_SIMULATED) : mHost.EncryptDatabaseTo(original, options);
        if (IsError(backup))
        {
            RemoveFile(original);
            mHost.ShowError(kBackupFailureText, backup);
        }
    }
    return Outcome::CHANGED;
}

} // namespace Korvel
