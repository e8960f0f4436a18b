// A stand-in for the main window in the database tests: it opens and closes gDb's database with the open
// steps and runs the password command over itself, as the main window does; its save question comes from
// a test renderer's dirty flag until the item views exist.
#pragma once

#include <string>

#include <wx/frame.h>
#include <wx/msgdlg.h>

#include "database_open_steps.h"
#include "storix/db_backend.h"
#include "error_boxes.h"
#include "kv_app.h"
#include "password_dialogs.h"
#include "protection_command.h"

namespace Korvel::Testing
{

class CTestHostFrame : public wxFrame, public IProtectionHost
{
public:
    CTestHostFrame() : wxFrame(nullptr, wxID_ANY, "Calvanet Max") { Show(); }

    bool OpenDatabase(const std::wstring& requested, const std::wstring& password = std::wstring()) override
    {
        std::wstring path = requested;
        if (!PrepareDatabaseOpen(this, path, false) ||
            OpenDatabaseFile(this, gDb, path, password) != OpenFileOutcome::OPENED)
            return false;
        MakeDatabaseBackup(this, path);
        SetStopwords(this, gDb);
        SetTitle(OpenDatabaseTitle(path, gDb.IsDatabaseReadOnly(), L"Calvanet Max"));
        return true;
    }
    // The password command's close: it has asked to save before.
    bool CloseDatabase() override
    {
        ++mCloses;
        gDb.CloseDatabase();
        SetTitle("Calvanet Max");
        return true;
    }

    bool IsDatabaseOpened() override { return gDb.IsDatabaseOpened(); }
    bool IsDatabaseReadOnly() override { return gDb.IsDatabaseReadOnly(); }
    bool IsDatabaseEncrypted() override { return gDb.IsDatabaseEncrypted(); }
    std::wstring GetDbPath() override { return gDb.GetDbPath(); }
    bool GetEncryptionOptions(EncryptionOptions& options) override
    {
        return Korvel::GetEncryptionOptions(options, this);
    }
    bool SaveChanges() override
    {
        ++mSaveQuestions;
        return true;
    }
    Result EncryptDatabaseTo(const std::wstring& target, const EncryptionOptions& options) override
    {
        return Korvel::EncryptDatabaseTo(this, target, options);
    }
    void ShowMessage(const std::wstring& text) override
    {
        wxMessageBox(wxGetTranslation(text), "Calvanet Max", wxOK | wxICON_ERROR, this);
    }
    void ShowError(const std::wstring& leading, const Result& result) override
    {
        Korvel::ShowError(wxGetTranslation(leading).ToStdWstring() + L" ", this, result);
    }

    int mSaveQuestions = 0;
    int mCloses = 0;
};

} // namespace Korvel::Testing
