/*
 * Carries out the steps around opening a database file, together with the questions and error
 * boxes that belong to them. PrepareDatabaseOpen settles beforehand whether and which file to
 * open: it offers recovery first, then checks that the file exists and can be written. It may
 * replace the caller's path by that of a copy, so later steps must use the path as it stands
 * afterwards. OpenDatabaseFile does the opening and repeats it with new passwords, while a
 * COpenWait receives the progress reports and shows a window if it takes long. The remaining
 * functions stand alone: backup, stop words, clearing the way for a new file, window title and
 * recent files menu.
 */
#include "database_open_steps.h"

#include <sys/stat.h>

#include <wx/control.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "choice_dialog.h"
#include "chooser_folder.h"
#include "product_name.h"
#include "save_chooser.h"
#include "storix/db_backend.h"
#include "dialog_texts.h"
#include "error_boxes.h"
#include "logger.h"
#include "password_dialogs.h"
#include "settings.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// The text before the bar is shown and the part behind it is the pattern. The whole string is the
// translation key, so a translation must keep the bar.
const char* const kDatabaseWildcard = "Calvanet database (*.kvd)|*.kvd";

wxString Tr(const char* text)
{
    return wxGetTranslation(text);
}

// The platform's form of clearing a copy's read-only attribute: its owner may write it.
bool MakeWritable(const std::wstring& path)
{
    // The mask drops the file type and keeps the permission bits, to which the owner's write bit
    // is added: a mode of 0100444 becomes 0444 and then 0644.
    struct stat info;
    const std::string p = WideToUtf8(path);
    return stat(p.c_str(), &info) == 0 && chmod(p.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

} // namespace

// The answer tells the caller whether to go on. Without a leftover it is true even if the database
// is missing; that case is left to the caller's own check. A recovery that was tried and failed
// gives false.
bool OfferLeftoverRecovery(wxWindow* parent, const std::wstring& path)
{
    const std::wstring leftover = FindProtectionLeftover(path);
    if (leftover.empty())
        return true;
    KV_LOG(LOG_WARNING) << "Leftover of a password change: " << LogUtf8(leftover);
    const wxString question = wxString::Format(
        Tr("The database \"%s\" is missing or empty, but a change of its password "
           "protection was interrupted and left the file \"%s\" beside it.\n\nDo you want to "
           "restore the database from that file?"),
        wxString(path), wxString(DatabaseFileName(leftover)));
    if (wxMessageBox(question, kProductName, wxYES_NO | wxICON_QUESTION, parent) != wxYES)
    {
        KV_LOG(LOG_DETAIL) << "User declined the recovery";
        // An empty database opens as it is; none is made where there is no file.
        return FileSizeOf(path) > 0;
    }
    if (!RecoverProtectionLeftover(path, leftover))
    {
        wxMessageBox(Tr("The database could not be restored."), kProductName, wxOK | wxICON_ERROR, parent);
        return false;
    }
    return true;
}

bool PrepareDatabaseOpen(wxWindow* parent, std::wstring& path, bool isNew)
{
    KV_ENTRY_ARGS("Korvel::PrepareDatabaseOpen", L"path=" + path);
    if (!path.empty() && !OfferLeftoverRecovery(parent, path))
        return false;
    // Looked up only after the recovery, which may just have put the file back.
    const bool exists = !path.empty() && FileExists(path);
    if (!isNew && !path.empty() && !exists)
    {
        wxMessageBox(Tr("The database could not be found."), kProductName, wxOK | wxICON_ERROR, parent);
        return false;
    }
    const ReadOnlyHandling handling =
        DecideReadOnly(exists, exists && FileIsWritable(path), ReadSettingLong(L"OpeningReadOnly"), path);
    if (handling != ReadOnlyHandling::ASK)
        return true;

    KV_LOG(LOG_DETAIL) << "DB is not writable";
    // Each entry is a title and an explanation joined by a bar. Their order is tied to the switch
    // below: 0 opens read-only, 1 copies, 2 cancels.
    CChoiceDialog choice(parent, Tr("Read-only database").ToStdWstring(),
                         Tr("The database you are about to open cannot be opened for writing, it can only be "
                            "read from. If you "
                            "open the database in read-only mode, you will not be able to make changes.")
                             .ToStdWstring(),
                         {(Tr("Open as read-only") + "|" +
                           Tr("Open the database from its original location in read-only mode."))
                              .ToStdWstring(),
                          (Tr("Copy to new location") + "|" +
                           Tr("Copy the database to a new writable location, and open from there."))
                              .ToStdWstring(),
                          (Tr("Cancel") + "|" + Tr("Do not open the database.")).ToStdWstring()});
    choice.ShowModal();
    switch (choice.GetChosenIndex())
    {
    case 1:
    {
        KV_LOG(LOG_DETAIL) << "User chose copy";
        wxFileDialog save(parent, Tr("Save a copy"), ChooserStartFolder(CSettings::Instance()), wxString(),
                          Tr(kDatabaseWildcard), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        const std::wstring copy = ChooseSavePath(save, L".kvd");
        if (copy.empty())
        {
            KV_LOG(LOG_DETAIL) << "User cancelled copy";
            return false;
        }
        RememberChosenFolder(CSettings::Instance(), copy);
        if (!ShellCopy(parent, path, copy, Tr("Saving a copy of the database...").ToStdWstring()))
        {
            wxMessageBox(Tr("Copy of the database could not be created, or copying was cancelled."),
                         Tr("Read-only database"), wxOK | wxICON_ERROR, parent);
            KV_LOG(LOG_DETAIL) << "Copy failed";
            return false;
        }
        // The caller's path changes only now that the copy is there; a cancelled or failed copy
        // leaves it naming the original.
        path = copy;
        // A copy can carry over the read-only mode of its original. Failing to lift it is reported
        // but does not stop the open.
        if (!MakeWritable(path))
        {
            wxMessageBox(Tr("Cannot unset the read-only attribute of the database copy. It will be opened as "
                            "read-only"),
                         Tr("Read-only database"), wxOK | wxICON_ERROR, parent);
            KV_LOG(LOG_DETAIL) << "SetFileAttributes failed";
        }
        return true;
    }
    case 2:
        KV_LOG(LOG_DETAIL) << "User chose cancel";
        return false;
    default:
        // Closing the dialog without a choice opens the file read-only as well.
        KV_LOG(LOG_DETAIL) << "User chose open read-only";
        return true;
    }
}

COpenWait::COpenWait(std::chrono::milliseconds after)
    : mAfter(after), mStart(std::chrono::steady_clock::now())
{
}

COpenWait::~COpenWait()
{
    if (mWindow)
        mWindow->Destroy();
}

// The callback is a plain function, so the object comes back through context. The cast checks
// nothing: context must be the COpenWait that was registered with it.
int COpenWait::OnProgress(void* context)
{
    static_cast<COpenWait*>(context)->Step();
    return 0;
}

// Runs at each progress report. With a delay of 500 ms, a report at 300 ms does nothing, one at
// 520 ms makes the window and draws it, one at 580 ms is skipped because only 60 ms have passed,
// and one at 630 ms draws again.
void COpenWait::Step()
{
    const auto now = std::chrono::steady_clock::now();
    if (!mWindow)
    {
        if (now - mStart < mAfter)
            return;
        KV_LOG(LOG_DETAIL) << "The open takes long: a wait window is shown";
        mWindow =
            new CWaitDlg(Tr("Preparing the database for its first use here. Please wait...").ToStdWstring());
        mWindow->Show();
    }
    else if (now - mDrawn < std::chrono::milliseconds(100))
        return;
    // A new window comes here at once, without the 100 ms pause. The time was taken on entry, so
    // the painting itself counts towards the next pause.
    mDrawn = now;
    // Paint and size events only: a click or a key would reach windows while the file is half open.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_UI);
    else
        mWindow->Update();
}

OpenFileOutcome OpenDatabaseFile(wxWindow* parent, CDbBackend& db, const std::wstring& path,
                                 const std::wstring& password, bool readOnly)
{
    KV_ENTRY_ARGS("Korvel::OpenDatabaseFile", L"path=" + path);
    // Each attempt gets its own COpenWait, so the time the user spends typing a password does not
    // count towards the delay before the window.
    const auto open = [&](const std::wstring& password)
    {
        COpenWait wait;
        db.SetOpenProgress(&COpenWait::OnProgress, &wait);
        const Result opened =
            readOnly ? db.OpenDatabaseReadOnly(path, password) : db.OpenDatabase(path, password);
        // The hook must be taken out before wait goes out of scope, or the database would keep a
        // pointer to a destroyed object.
        db.SetOpenProgress(nullptr, nullptr);
        return opened;
    };
    Result result;
    {
        // The inner block ends the busy cursor before any message or password prompt appears.
        wxBusyCursor busy;
        result = open(password);
    }
    // A password was tried and was wrong: it is said, and asked for again.
    bool tried = !password.empty();
    // Only password failures repeat; success or another error leaves the loop. With an empty
    // password the first prompt comes without the "incorrect" message, since nothing was tried
    // yet.
    while (IsPasswordFailure(result))
    {
        KV_LOG(LOG_DETAIL) << "SQLITE_NOTADB";
        if (tried)
            wxMessageBox(Tr("Database could not be opened. ") + Tr("The password is incorrect."),
                         kProductName, wxOK | wxICON_ERROR, parent);
        CEnterPasswordDialog prompt(parent, DatabaseFileName(path));
        if (prompt.ShowModal() != wxOK)
        {
            KV_LOG(LOG_DETAIL) << "User cancelled";
            return OpenFileOutcome::CANCELLED;
        }
        wxBusyCursor busy;
        result = open(prompt.GetPassword());
        tried = true;
    }
    if (Succeeded(result))
        return OpenFileOutcome::OPENED;
    ShowError(Tr("Database could not be opened. ").ToStdWstring(), parent, result);
    return OpenFileOutcome::FAILED;
}

// A failed or cancelled backup is only logged, and the caller is not told, so it cannot hold up
// what follows.
void MakeDatabaseBackup(wxWindow* parent, const std::wstring& path)
{
    KV_ENTRY("Korvel::MakeDatabaseBackup");
    if (ReadSettingLong(L"CreateBackups") == 0)
        return;
    if (!ShellCopy(parent, path, BackupPathOf(path), Tr("Creating database backup...").ToStdWstring()))
        KV_LOG(LOG_WARNING) << "Backup failed or cancelled";
}

void SetStopwords(wxWindow* parent, CDbBackend& db, const std::wstring& file)
{
    KV_ENTRY("Korvel::SetStopwords");
    WordSet words;
    // Without a usable word list the step ends silently and leaves the database's stop words
    // alone.
    if (!ReadStopWordsFile(file, words))
        return;
    const Result result = db.SetStopWords(words);
    if (IsError(result))
        ShowError(Tr("Could not set stopwords. ").ToStdWstring(), parent, result);
}

// True means that no file stands at the path any more, either because there was none or because it
// was deleted.
bool PrepareNewDatabaseFile(const std::wstring& path)
{
    KV_ENTRY_ARGS("Korvel::PrepareNewDatabaseFile", L"path=" + path);
    if (!FileExists(path))
        return true;
    KV_LOG(LOG_DETAIL) << "File exists";
    // Deleting would succeed here even while the file is open, so the lock decides.
    if (IsDatabaseInUse(path) || std::remove(WideToUtf8(path).c_str()) != 0)
    {
        KV_LOG(LOG_DETAIL) << "Could not delete file";
        wxMessageBox(Tr("Could not create the database, because the database file is being used elsewhere."),
                     Tr("Error"), wxOK | wxICON_ERROR);
        return false;
    }
    return true;
}

std::wstring OpenDatabaseTitle(const std::wstring& path, bool readOnly, const std::wstring& baseTitle)
{
    return DatabaseWindowTitle(path, readOnly, Tr("(read-only)").ToStdWstring(), baseTitle);
}

void FillRecentMenu(wxMenu& menu, const std::vector<std::wstring>& recent)
{
    // Removing an item moves the others up, so position 0 is the next one until the menu is empty.
    while (menu.GetMenuItemCount() > 0)
        menu.Destroy(menu.FindItemByPosition(0));
    // The ids follow the order of the list: the third path gets kFirstRecentId + 2, so an id less
    // kFirstRecentId is the index in recent.
    int id = kFirstRecentId;
    // A "&" of a file name ("R&D_notes.kvd") is a character, not the mark of a shortcut letter.
    for (const std::wstring& path : recent)
        menu.Append(id++, wxControl::EscapeMnemonics(path));
    if (recent.empty())
    {
        // The placeholder takes the id of the first path and is therefore disabled, so that it
        // cannot be chosen as if it were one.
        menu.Append(kFirstRecentId, Tr("<no items>"));
        menu.Enable(kFirstRecentId, false);
    }
}

} // namespace Korvel
