// Opening and closing the database of the main window, and closing the window, which closes the database
// first. The open path runs in its fixed steps; the steps of password prompts, read-only files, backups,
// the open-databases list, stop words, the recent list and the workspace join with the File commands.
#include "main_frame.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "error_boxes.h"
#include "frame_companions.h"
#include "kv_app.h"
#include "logger.h"
#include "main_tree.h"

namespace Korvel
{

bool CKvMainFrame::OpenDatabase(const std::wstring& path, bool isNew)
{
    KV_ENTRY("Korvel::CKvMainFrame::OpenDatabase");
    KV_LOG(LOG_DETAIL) << "Path: " << path << ", new: " << isNew;
    // 1.
    if (!isNew && !path.empty() && !wxFileName::FileExists(path))
    {
        wxMessageDialog box(this, _("The database could not be found."), "Calvanet Max", wxOK | wxICON_ERROR);
        box.ShowModal();
        return false;
    }
    // 3.
    const wxString statusText = GetStatusBar()->GetStatusText(0);
    if (!path.empty())
    {
        // 4. The back end publishes its open event inside the call: the main tree fills itself there.
        Result r;
        {
            wxBusyCursor busy;
            r = gDb.OpenDatabase(path, L"");
        }
        // 6.
        if (IsError(r))
        {
            ShowError(_("Database could not be opened. ").ToStdWstring(), this, r);
            SetStatusText(statusText, 0);
            return false;
        }
        // 10.
        wxString title = wxFileName(path).GetName();
        if (gDb.IsDatabaseReadOnly())
            title += " " + _("(read-only)") + " ";
        SetTitle(title + " - " + mTitle);
        // 11.
        if (CMainTree* tree = GetMainTree(); tree && tree->GetRootItem().IsOk())
            tree->SelectItem(tree->GetRootItem(), wxTreeItemId(), true);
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

bool CKvMainFrame::CloseDatabase()
{
    KV_ENTRY("Korvel::CKvMainFrame::CloseDatabase");
    if (gDb.IsDatabaseOpened())
    {
        const Result r = DoCloseDatabase();
        if (IsError(r))
        {
            ShowError2(this, r);
            return false;
        }
    }
    if (mTrayIcon)
        mTrayIcon->SetTooltip("Calvanet Max");
    return true;
}

Result CKvMainFrame::DoCloseDatabase()
{
    KV_ENTRY("Korvel::CKvMainFrame::DoCloseDatabase");
    if (!gDb.IsDatabaseOpened())
        return Result();
    // The close event empties the tree and removes the panes of the database.
    const Result r = gDb.CloseDatabase();
    SetTitle(mTitle);
    UpdateUI();
    UpdateTemplateMenu();
    mSearchFrameCount = 0;
    return r;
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
