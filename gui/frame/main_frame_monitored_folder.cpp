// The monitored folder in the main window: the timer made and subscribed at construction, the Tools
// command that switches monitoring on and off, and the tick that imports the folder's new files through
// the importer of files, which renames each one ".done" or ".failed" so that no tick takes it twice.
// Monitoring is off for the length of each import, so no tick starts inside one.
#include <string>
#include <vector>

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/treebase.h>

#include "command_table.h"
#include "kv_app.h"
#include "logger.h"
#include "main_frame.h"
#include "monitored_folder_rules.h"
#include "monitored_folder_timer.h"
#include "settings.h"
#include "utf.h"

namespace Korvel
{

void CKvMainFrame::CreateMonitoredFolderTimer()
{
    mMonitoredFolderTimer = new CMonitoredFolderTimer(this);
    gDb.AddSubscriber(mMonitoredFolderTimer);
    Bind(wxEVT_TIMER, &CKvMainFrame::OnMonitoredFolderTimer, this, ID_MONITORED_FOLDER_TIMER);
    Bind(wxEVT_MENU, &CKvMainFrame::OnToggleEnableFolderMonitoring, this, ID_MONITORED_FOLDER_TOGGLE);
}

void CKvMainFrame::ReleaseMonitoredFolderTimer()
{
    if (!mMonitoredFolderTimer)
        return;
    gDb.RemoveSubscriber(mMonitoredFolderTimer);
    mMonitoredFolderTimer->Stop();
    delete mMonitoredFolderTimer;
    mMonitoredFolderTimer = nullptr;
}

void CKvMainFrame::OnToggleEnableFolderMonitoring(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnToggleEnableFolderMonitoring");
    mMonitoredFolderTimer->Toggle();
    UpdateUI();
}

void CKvMainFrame::OnMonitoredFolderTimer(wxTimerEvent& event)
{
    KV_ENTRY("Korvel::CKvMainFrame::OnMonitoredFolderTimer");
    // A tick still queued when monitoring went off is dropped.
    if (!gDb.IsDatabaseOpened() || mDestroying || !mMonitoredFolderTimer ||
        !mMonitoredFolderTimer->IsEnabled())
        return;
    const std::wstring folder = ReadSettingString(L"SpecialFolder");
    const std::string path = WideToUtf8(folder);
    const auto fail = [&](const char* logText, const wxString& message)
    {
        mMonitoredFolderTimer->Off();
        UpdateUI();
        KV_LOG(LOG_FAILURE) << "Mon.folder \"" << folder << "\"" << logText;
        wxMessageDialog box(this, message, _("Error"), wxOK | wxICON_ERROR);
        box.ShowModal();
    };
    if (!EnsureMonitoredFolder(path))
    {
        fail(" could not be created", _("Special folder cannot be created."));
        return;
    }
    std::vector<std::string> found;
    if (!ListNewMonitoredFiles(path, found))
    {
        fail(" could not be opened.", _("Special folder cannot be opened."));
        return;
    }
    wxArrayString files;
    for (const std::string& file : found)
    {
        const std::wstring wide = Utf8ToWide(file);
        KV_LOG(LOG_DETAIL) << "Mon.folder. New file: " << wide;
        files.push_back(wxString(wide));
    }
    if (files.empty())
        return;
    mMonitoredFolderTimer->Off();
    ImportFiles(files, 1, wxTreeItemId());
    // The window may have gone while the import let events through.
    if (!mDestroying && mMonitoredFolderTimer)
        mMonitoredFolderTimer->On();
}

} // namespace Korvel
