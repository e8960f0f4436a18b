// Opening and closing the database of the main window, closing the window, which closes the database
// first, and the File commands that act on the database as a whole. The open path runs in its fixed
// steps, made of the open steps of gui/database; the workspace joins it with its own subsystem.
#include "main_frame.h"

#include <unistd.h>

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "chooser_folder.h"
#include "command_table.h"
#include "database_open_steps.h"
#include "error_boxes.h"
#include "frame_companions.h"
#include "item_view_notebook.h"
#include "kv_app.h"
#include "logger.h"
#include "main_tree.h"
#include "password_dialogs.h"
#include "product_name.h"
#include "save_chooser.h"
#include "protection_command.h"
#include "reindexer.h"
#include "settings.h"
#include "settings_helper.h"

namespace Korvel
{

namespace
{

// The main window as the password command sees it.
class CFrameProtectionHost : public IProtectionHost
{
public:
    explicit CFrameProtectionHost(CKvMainFrame& frame) : mFrame(frame) {}

    bool IsDatabaseOpened() override { return gDb.IsDatabaseOpened(); }
    bool IsDatabaseReadOnly() override { return gDb.IsDatabaseReadOnly(); }
    bool IsDatabaseEncrypted() override { return gDb.IsDatabaseEncrypted(); }
    std::wstring GetDbPath() override { return gDb.GetDbPath(); }
    bool GetEncryptionOptions(EncryptionOptions& options) override
    {
        return Korvel::GetEncryptionOptions(options, &mFrame);
    }
    bool SaveChanges() override { return mFrame.SaveChanges(); }
    Result EncryptDatabaseTo(const std::wstring& target, const EncryptionOptions& options) override
    {
        return Korvel::EncryptDatabaseTo(&mFrame, target, options);
    }
    bool CloseDatabase() override { return mFrame.CloseDatabase(false); }
    bool OpenDatabase(const std::wstring& path, const std::wstring& password) override
    {
        return mFrame.OpenDatabase(path, false, password);
    }
    void ShowMessage(const std::wstring& text) override
    {
        wxMessageBox(wxGetTranslation(text), kProductName, wxOK | wxICON_ERROR, &mFrame);
    }
    void ShowError(const std::wstring& leading, const Result& result) override
    {
        Korvel::ShowError(wxGetTranslation(leading).ToStdWstring() + L" ", &mFrame, result);
    }

private:
    CKvMainFrame& mFrame;
};

const char* const kDatabaseWildcard = "Calvanet database (*.kvd)|*.kvd";

// The path goes last in the recent list; another spelling of the same file (a link, "..") leaves it, so
// that one database has one entry.
void AppendRecentDatabase(const std::wstring& path)
{
    CSettingsHelper* helper = CSettingsHelper::Instance();
    const std::vector<std::wstring> recent = helper->GetRecent();
    for (const std::wstring& listed : recent)
        if (listed != path && SameDatabasePath(listed, path))
            helper->RemoveFromRecentList(listed);
    helper->AppendRecent(path);
}

} // namespace

bool CKvMainFrame::OpenDatabase(const std::wstring& requested, bool isNew, const std::wstring& password)
{
    KV_ENTRY("Korvel::CKvMainFrame::OpenDatabase");
    KV_LOG(LOG_DETAIL) << "Path: " << requested << ", new: " << isNew;
    mOpenCancelled = false;
    // 1. and 2.: a missing file, a file that cannot be written (which may become a copy elsewhere).
    std::wstring path = requested;
    if (!PrepareDatabaseOpen(this, path, isNew))
        return false;
    // The help beside the program belongs to the installation, which every running copy shares: it is
    // only read, and nothing (lock, backup, workspace) is written into it or beside it. The program works
    // in its own folder, so that is where "help.kvd" is.
    const bool shippedHelp = IsShippedHelpDatabase(path, wxGetCwd().ToStdWstring());
    // 3.
    const wxString statusText = GetStatusBar()->GetStatusText(0);
    if (!path.empty())
    {
        // 4. to 6. The back end publishes its open event inside the call: the main tree fills itself there.
        const OpenFileOutcome opened = OpenDatabaseFile(this, gDb, path, password, shippedHelp);
        if (opened != OpenFileOutcome::OPENED)
        {
            mOpenCancelled = opened == OpenFileOutcome::CANCELLED;
            SetStatusText(statusText, 0);
            return false;
        }
        // 7.
        if (!shippedHelp)
        {
            if (ReadSettingLong(L"CreateBackups") != 0)
                SetStatusText(_("Creating database backup..."), 0);
            MakeDatabaseBackup(this, path);
        }
        // 8. This copy is named by its process id.
        CSettingsHelper::Instance()->RegisterOpenDatabase(path, static_cast<long>(getpid()));
        wxBusyCursor busy;
        // 9.
        SetStopwords(this, gDb);
        // 10.
        SetTitle(OpenDatabaseTitle(path, gDb.IsDatabaseReadOnly(), mTitle.ToStdWstring()));
        // 11.
        if (CMainTree* tree = GetMainTree(); tree && tree->GetRootItem().IsOk())
            tree->SelectItem(tree->GetRootItem(), wxTreeItemId(), true);
        AppendRecentDatabase(path);
        UpdateRecentList();
        LoadWorkspace();
    }
    // 12.
    SetStatusText(statusText, 0);
    // 13.
    if (mTrayIcon)
        mTrayIcon->SetTooltip(wxFileName(path).GetFullName());
    // 14.
    UpdateUI();
    UpdateTemplateMenu();
    return true;
}

bool CKvMainFrame::CloseDatabase(bool askToSave)
{
    KV_ENTRY("Korvel::CKvMainFrame::CloseDatabase");
    if (gDb.IsDatabaseOpened())
    {
        if (askToSave && !SaveChanges())
        {
            KV_LOG(LOG_DETAIL) << "SaveChanges() returned false";
            return false;
        }
        // A view may refuse the closing of the database.
        if (CItemViewNotebook* view = GetItemView(); view && !view->SendClosingNotifications())
            return false;
        const Result r = DoCloseDatabase();
        if (IsError(r))
        {
            ShowError2(this, r);
            return false;
        }
    }
    if (mTrayIcon)
        mTrayIcon->SetTooltip(kProductName);
    return true;
}

Result CKvMainFrame::DoCloseDatabase()
{
    KV_ENTRY("Korvel::CKvMainFrame::DoCloseDatabase");
    if (!gDb.IsDatabaseOpened())
        return Result();
    const std::wstring path = gDb.GetDbPath();
    // The workspace names the views' items: it is saved while they exist.
    SaveWorkspace();
    // The views show this database's items: they go, with every renderer, before it closes.
    DestroyItemView();
    // The close event empties the tree and removes the panes of the database.
    const Result r = gDb.CloseDatabase();
    SetTitle(mTitle);
    UpdateUI();
    UpdateTemplateMenu();
    CSettingsHelper::Instance()->UnregisterOpenDatabase(path, static_cast<long>(getpid()));
    mSearchFrameCount = 0;
    return r;
}

void CKvMainFrame::UpdateRecentList()
{
    if (!mRecentMenu)
        mRecentMenu = new wxMenu;
    FillRecentMenu(*mRecentMenu, CSettingsHelper::Instance()->GetRecent());
}

void CKvMainFrame::OnMenu_File_New(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_New");
    if (!CloseDatabase())
        return;
    wxFileDialog dialog(this, _("Create a new database"), ChooserStartFolder(CSettings::Instance()),
                        wxString(), _(kDatabaseWildcard), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    const std::wstring path = ChooseSavePath(dialog, L".kvd");
    RememberChosenFolder(CSettings::Instance(), path);
    if (path.empty())
    {
        UpdateUI();
        return;
    }
    // An existing file (the user agreed to replace it) goes first, unless a back end holds it open.
    if (!PrepareNewDatabaseFile(path))
        return;
    if (!OpenDatabase(path, true) || !gDb.IsDatabaseOpened())
        return;
    UpdateUI();
}

void CKvMainFrame::OnMenu_File_Open(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_Open");
    if (!CloseDatabase())
        return;
    wxFileDialog dialog(this, _("Open a database"), ChooserStartFolder(CSettings::Instance()), wxString(),
                        _(kDatabaseWildcard), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Cancelled: the path is empty, nothing opens and the window is refreshed.
    const std::wstring path =
        dialog.ShowModal() == wxID_OK ? dialog.GetPath().ToStdWstring() : std::wstring();
    RememberChosenFolder(CSettings::Instance(), path);
    OpenDatabase(path, false);
}

void CKvMainFrame::OnMenu_File_OpenRecent(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_OpenRecent");
    if (!mRecentMenu)
        return;
    wxMenu popup;
    for (wxMenuItem* entry : mRecentMenu->GetMenuItems())
    {
        wxMenuItem* copy =
            popup.Append(entry->GetId(), entry->GetItemLabel(), entry->GetHelp(), entry->GetKind());
        copy->Enable(entry->IsEnabled());
    }
    // A choice arrives as a recent-entry command.
    PopupMenu(&popup, ScreenToClient(wxGetMousePosition()));
}

void CKvMainFrame::OnMenu_File_Recent(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_Recent");
    const std::vector<std::wstring>& recent = CSettingsHelper::Instance()->GetRecent();
    const size_t index = static_cast<size_t>(event.GetId() - FIRST_RECENT_ID);
    if (index >= recent.size())
    {
        KV_LOG(LOG_WARNING) << "No recent database at " << index;
        return;
    }
    const std::wstring path = recent[index];
    if (!CloseDatabase())
        return;
    // A cancelled password prompt is no failure of the entry.
    if (OpenDatabase(path, false) || mOpenCancelled)
        return;
    if (wxMessageBox(
            _("The database failed to open. Do you want to remove it from the recent database list?"),
            kProductName, wxYES_NO | wxICON_QUESTION, this) == wxYES)
    {
        CSettingsHelper::Instance()->RemoveFromRecentList(path);
        UpdateRecentList();
    }
}

void CKvMainFrame::OnMenu_File_Close(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_Close");
    CloseDatabase();
}

void CKvMainFrame::OnMenu_File_Compact(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_Compact");
    Result r;
    {
        wxBusyCursor busy;
        r = gDb.Vacuum();
    }
    if (IsError(r))
        ShowError2(this, r);
}

void CKvMainFrame::OnMenu_File_Reindex(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_Reindex");
    // The constructor asks and runs.
    CReindexer reindexer(this);
}

void CKvMainFrame::OnMenu_File_PasswordProtect(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_PasswordProtect");
    CFrameProtectionHost host(*this);
    CProtectionCommand(host).Run();
}

void CKvMainFrame::OnClose(wxCloseEvent& event)
{
    KV_ENTRY("USR: Korvel::CKvMainFrame::OnClose");
    if (!CloseDatabase() && event.CanVeto())
    {
        KV_LOG(LOG_DETAIL) << "The database stays open; so does the window";
        event.Veto();
        return;
    }
    Destroy();
}

} // namespace Korvel
