// The Tools and Help commands of the main window: the settings dialog, the column customisation, the
// extension plug-ins' commands, the update checker and the error reporter, the test-mode crash, the
// help copy of the program, the website and the contact address. The keyboard-shortcuts dialog and the
// about box bind their own handlers.
//
// The helper programs are started through the launcher by absolute path from the program's folder,
// with an argument vector: never by a bare name looked up on the search path, never through a shell,
// so neither a program elsewhere on the path nor a quote in the log file's path can change what runs.
#include "main_frame_tools_menu.h"

#include <csignal>
#include <ctime>

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "command_table.h"
#include "error_boxes.h"
#include "kv_app.h"
#include "launcher.h"
#include "logger.h"
#include "main_frame.h"
#include "main_tree.h"
#include "plugin_manager.h"
#include "product_name.h"
#include "program_folder.h"
#include "settings.h"
#include "settings_dlg.h"

namespace Korvel
{

namespace
{

const wchar_t kDefaultWebsite[] = L"https://calvanet.example.org/";
const wchar_t kDefaultContact[] = L"support@calvanet.example.org";

bool Start(const ProgramStart& start)
{
    if (start.mPath.empty() || start.mPath.front() != L'/')
        return false;
    return Shell::GetLauncher().StartProgram(start.mPath, start.mArgs);
}

} // namespace

const ExtensionCommand* ToolCommandOfId(const CommandRegistry& commands, int id)
{
    int number = FIRST_TOOL_COMMAND_ID;
    for (const auto& [typeId, command] : commands)
    {
        if (command.mKind != COMMAND_KIND_TOOLS_MENU)
            continue;
        if (number == id)
            return &command;
        ++number;
    }
    return nullptr;
}

bool IsUpdateCheckDue(bool testMode, long checkForUpdates, int64_t lastCheck, int64_t now)
{
    return !testMode && checkForUpdates >= 1 && now - lastCheck > kUpdateCheckInterval;
}

ProgramStart UpdaterStart(const std::wstring& programFolder)
{
    return {programFolder.empty() ? L"" : programFolder + L"/korvel_updater", {}};
}

ProgramStart ErrorReporterStart(const std::wstring& programFolder, const std::wstring& logPath)
{
    return {programFolder.empty() ? L"" : programFolder + L"/korvel_error_reporter", {logPath}};
}

ProgramStart HelpStart(const std::wstring& programFolder)
{
    if (programFolder.empty())
        return {};
    return {programFolder + L"/korvel", {programFolder + L"/help.kvd"}};
}

std::wstring ProductWebsite()
{
    return CSettings::Instance()->ReadString(L"ProductWebsite", kDefaultWebsite);
}

std::wstring ContactAddress()
{
    return CSettings::Instance()->ReadString(L"ContactAddress", kDefaultContact);
}

void CKvMainFrame::BindToolsMenu()
{
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Tools_Settings, this, ID_SETTINGS);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Tools_CustomColumns, this, ID_CUSTOM_COLUMNS);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Tools_ToolCommand, this, FIRST_TOOL_COMMAND_ID,
         FIRST_TOOL_COMMAND_ID + ID_BLOCK_SIZE - 1);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Tools_CheckForUpdates, this, ID_CHECK_FOR_UPDATES);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Tools_SendErrorReport, this, ID_SEND_ERROR_REPORT);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Tools_Crash, this, ID_CRASH);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Help_Help, this, ID_HELP);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Help_Website, this, ID_WEBSITE);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Help_SendEmail, this, ID_CONTACT);
}

void CKvMainFrame::CheckForUpdatesWhenDue()
{
    if (IsUpdateCheckDue(gTestMode, ReadSettingLong(L"CheckForUpdates"), ReadSettingLong(L"LastUpdateCheck"),
                         static_cast<int64_t>(std::time(nullptr))))
    {
        wxCommandEvent event;
        OnMenu_Tools_CheckForUpdates(event);
    }
}

void CKvMainFrame::OnMenu_Tools_Settings(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Tools_Settings");
    {
        CSettingsDlg dialog(this, _("Settings"), wxDefaultPosition, wxDefaultSize, this);
        dialog.ShowModal();
    }
    ApplySettings();
}

void CKvMainFrame::OnMenu_Tools_CustomColumns(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Tools_CustomColumns");
    if (CMainTree* tree = GetMainTree())
        tree->ShowColumnsMenu();
}

void CKvMainFrame::OnMenu_Tools_ToolCommand(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Tools_ToolCommand");
    const ExtensionCommand* command = ToolCommandOfId(CPluginManager::Instance()->GetCommands(), event.GetId());
    if (!command)
    {
        KV_LOG(LOG_UNEXPECTED) << "Assert failed: command";
        return;
    }
    IExtension* extension = mExtensionObjects.GetExtensionObject(command->mExtensionTypeId);
    if (!extension)
    {
        KV_LOG(LOG_UNEXPECTED) << "Assert failed: extension";
        return;
    }
    const Result r = extension->ExecExtensionCommand(command->mCommandId);
    if (IsError(r))
        ShowError2(this, r);
}

void CKvMainFrame::OnMenu_Tools_CheckForUpdates(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Tools_CheckForUpdates");
    // Written before the start is tried: a failed start counts as a check for the automatic one.
    WriteSettingLong(L"LastUpdateCheck", static_cast<long>(std::time(nullptr)));
    const ProgramStart start = UpdaterStart(Shell::ProgramFolder());
    if (!Start(start))
    {
        KV_LOG(LOG_FAILURE) << "Could not start " << start.mPath;
        wxMessageDialog box(this, _("Could not start update checking."), _("Check for updates..."), wxOK);
        box.SetExtendedMessage(start.mPath);
        box.ShowModal();
    }
}

void CKvMainFrame::OnMenu_Tools_SendErrorReport(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Tools_SendErrorReport");
    const ProgramStart start = ErrorReporterStart(Shell::ProgramFolder(), gLogFile.GetFilename());
    if (!Start(start))
    {
        KV_LOG(LOG_FAILURE) << "Could not start " << start.mPath;
        wxMessageDialog box(this, _("Could not start error reporter."), _("Error"), wxOK | wxICON_ERROR);
        box.SetExtendedMessage(start.mPath);
        box.ShowModal();
    }
}

void CKvMainFrame::OnMenu_Tools_Crash(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Tools_Crash");
    if (!gTestMode)
        return;
    // The fault a stray pointer would raise, so the crash handling runs exactly as it would then.
    std::raise(SIGSEGV);
}

void CKvMainFrame::OnMenu_Help_Help(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Help_Help");
    const ProgramStart start = HelpStart(Shell::ProgramFolder());
    if (!Start(start))
        KV_LOG(LOG_MINOR) << "Could not start the help copy " << start.mPath;
}

void CKvMainFrame::OnMenu_Help_Website(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Help_Website");
    const std::wstring address = ProductWebsite();
    if (!Shell::GetLauncher().OpenAddress(address))
        KV_LOG(LOG_MINOR) << "Could not open " << address;
}

void CKvMainFrame::OnMenu_Help_SendEmail(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Help_SendEmail");
    wxMessageBox(_("Please send email to: ") + ContactAddress(), kProductName, wxOK | wxICON_INFORMATION,
                 this);
}

} // namespace Korvel
