#include "protection_command.h"

#include <cstdio>

#include "database_rules.h"
#include "dialog_texts.h"
#include "logger.h"
#include "utf.h"

namespace Korvel
{

bool CProtectionCommand::Rename(const std::wstring& from, const std::wstring& to, Step step) const
{
    if (Fails(step))
        return false;
    return std::rename(WideToUtf8(from).c_str(), WideToUtf8(to).c_str()) == 0;
}

void CProtectionCommand::Restore(const std::wstring& db, const std::wstring& original,
                                 const std::wstring& temp)
{
    RemoveFile(temp);
    if (!original.empty() && std::rename(WideToUtf8(original).c_str(), WideToUtf8(db).c_str()) != 0)
        KV_LOG(LOG_FAILURE) << "Could not rename the original back: " << LogUtf8(original);
    mHost.OpenDatabase(db);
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
        mHost.OpenDatabase(db);
        return Outcome::FAILED;
    }

    if (Fails(Step::CLOSE) || !mHost.CloseDatabase())
    {
        KV_LOG(LOG_DETAIL) << "Close failed";
        RemoveFile(temp);
        return Outcome::FAILED;
    }

    if (!Rename(db, original, Step::FIRST_RENAME))
    {
        KV_LOG(LOG_DETAIL) << "1st rename failed";
        Restore(db, std::wstring(), temp);
        mHost.ShowMessage(kFailureText);
        return Outcome::FAILED;
    }

    if (!Rename(temp, db, Step::SECOND_RENAME) || !FileExists(db))
    {
        KV_LOG(LOG_DETAIL) << "2nd rename failed";
        Restore(db, original, temp);
        mHost.ShowMessage(kFailureText);
        return Outcome::FAILED;
    }

    if (Fails(Step::REOPEN) || !mHost.OpenDatabase(db))
    {
        KV_LOG(LOG_DETAIL) << "Open as encrypted failed";
        // The converted file is kept for a look only when it is protected: without a password it is the
        // plaintext of the database.
        if (options.mPassword.empty())
            RemoveFile(db);
        else
            std::rename(WideToUtf8(db).c_str(), WideToUtf8(FailedConversionPathOf(db)).c_str());
        Restore(db, original, temp);
        mHost.ShowMessage(kFailureText);
        return Outcome::FAILED;
    }

    if (!options.mCreateBackup)
    {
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
