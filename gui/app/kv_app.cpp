#include "kv_app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include <langinfo.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "app_language.h"
#include "crash_filter.h"
#include "crash_handler.h"
#include "custom_keys.h"
#include "product_name.h"
#include "storix/db_backend.h"
#include "locale_init.h"
#include "log_files.h"
#include "logger.h"
#include "plugin_manager.h"
#include "program_folder.h"
#include "running_mark.h"
#include "settings.h"
#include "settings_helper.h"
#include "utf.h"

namespace Korvel
{

CDbBackend gDb;
BoolSetOnce gTestMode;

namespace
{

constexpr int kLogPeriodMs = 43200000;
constexpr const wchar_t* kRegistryKeyName = L"KorvelCalvanet";

MainWindowHooks& Hooks()
{
    static MainWindowHooks hooks;
    return hooks;
}

std::wstring Wide(const wxChar* text)
{
    return text ? std::wstring(text) : std::wstring();
}

} // namespace

CLogRefresher::CLogRefresher()
{
    Start(kLogPeriodMs, wxTIMER_CONTINUOUS);
}

void CLogRefresher::Notify()
{
    KV_ENTRY("Korvel::CLogRefresher::Notify");
    ++mFileNumber;
    CKvApp::InitLogFile(mFileNumber);
    CKvApp::DeleteOldLogs();
}

std::wstring GetBuildTimeString()
{
    return Utf8ToWide(std::string(__DATE__ " " __TIME__));
}

bool IsIgnoredAssertion(const std::wstring& function, const std::wstring& condition)
{
    static const struct
    {
        const wchar_t* function;
        const wchar_t* condition;
    } kIgnored[] = {
        {L"wxMenuItem::OnDrawItem", L"nBmpWidth <= imgWidth && nBmpHeight <= (rcImg.bottom - rcImg.top)"},
        {L"wxMenuBase::SetInvokingWindow", L"!GetParent()"},
    };
    for (const auto& row : kIgnored)
    {
        if (function == row.function && condition == row.condition)
            return true;
    }
    return false;
}

void CKvApp::InitLogFile(int n)
{
    gLogFile.Close();
    const std::time_t now = std::time(nullptr);
    std::wstring path = L"NUL";
    if (ReadSettingLong(L"EnableLogs") != 0)
    {
        const std::string folder = LogFolderPath();
        const std::string created = EnsurePrivateFolder(folder) ? CreateLogFile(folder, now) : std::string();
        // Without a private folder the lines are lost rather than written where others could reach them.
        if (!created.empty())
            path = Utf8ToWide(created);
    }
    gLogFile.Open(path);
    PrepareCrashReport(path);

    KV_LOG(LOG_DETAIL) << "Creating log file: " << path;
    KV_LOG(LOG_DETAIL) << n << "-th log file in session.";
    KV_LOG(LOG_ENTRY) << kProductName << " version "
                      << "2.9.4";
    KV_LOG(LOG_ENTRY) << CDbBackend::GetBuildTime() << " - storix.dll";
    KV_LOG(LOG_ENTRY) << GetBuildTimeString() << " - korvel.exe";
    KV_LOG(LOG_ENTRY) << "User is admin: " << (geteuid() == 0 ? "Yes" : "No");
    KV_LOG(LOG_ENTRY) << wxGetOsDescription().ToStdWstring();
    KV_LOG(LOG_ENTRY) << "Is 64-bit: " << (sizeof(void*) == 8 ? 1 : 0);
    // The system's rich-edit library and web browser control have no counterpart here to ask.
    KV_LOG(LOG_DETAIL) << "Richedit version: could not get version info";
    KV_LOG(LOG_WARNING) << "LogMsieVersion: No hBrowser";
}

void CKvApp::DeleteOldLogs()
{
    KV_ENTRY("Korvel::CKvApp::DeleteOldLogs");
    DeleteOldLogFiles(LogFolderPath(), std::time(nullptr));
}

void CKvApp::SetMainWindowHooks(const MainWindowHooks& hooks)
{
    Hooks() = hooks;
}

CKvApp::CKvApp() = default;

CKvApp::~CKvApp() = default;

void CKvApp::ParseCommandLine(const std::wstring& startFolder)
{
    std::vector<std::wstring> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i].ToStdWstring());
    mCommandLine = Korvel::ParseCommandLine(mCmdLineParser, args, startFolder);
}

bool CKvApp::OnInit()
{
    KV_ENTRY("Korvel::CKvApp::OnInit");
    // 1. The mark other programs (the updater) look for; it never keeps a second copy from starting.
    Shell::HoldRunningMark();
    // 2. The toolkit's own messages are neither shown nor written.
    wxLog::EnableLogging(false);
    // 3.
    CSettings::Instance()->RegisterListener(this);
    // 4.
    InitLogFile(0);
    DeleteOldLogs();
    // 5. Catalogs, modules, helper programs and "help.kvd" are found beside the program; a database named
    // on the command line is found from the folder the user started the program in.
    const std::wstring startFolder = wxGetCwd().ToStdWstring();
    const std::wstring programFolder = Shell::ProgramFolder();
    if (programFolder.empty() || !wxSetWorkingDirectory(programFolder))
        KV_LOG(LOG_FAILURE) << "Cannot work in the program's folder: " << programFolder;
    KV_LOG(LOG_DETAIL) << "Working directory: " << wxGetCwd().ToStdWstring();
    // 6. Modules that are loaded later install the filter again after each load.
    PrepareCrashHandling(programFolder);
    gDb.AddSubscriber(&CrashRecoverySubscriber());
    if (!Shell::InstallCrashFilter(&CrashFilter))
        KV_LOG(LOG_FAILURE) << "The crash filter could not be installed";
    CPluginLibrary::SetCrashHook(&CrashFilter);
    // 7.
    wxInitAllImageHandlers();
    // 8., 9.
    ParseCommandLine(startFolder);
    gTestMode.Set(mCommandLine.mTestMode);
    // 10., 11.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix("languages");
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix("plugins/languages");
    const long storedLanguage = gTestMode ? kStoredLanguageEnglish : ReadSettingLong(L"Language");
    if (mLocale.Init(ToolkitLanguage(storedLanguage), wxLOCALE_LOAD_DEFAULT) && mLocale.IsOk())
        mLocale.AddCatalog("korvel");
    // The toolkit cannot encode every character under a locale whose character set is not UTF-8.
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || std::strcmp(codeset, "UTF-8") != 0)
        EnsureUtf8Locale();
    // The crash box speaks the language just chosen.
    PrepareCrashHandling(programFolder);
    // 12.
    if (gTestMode && !OpenAutoTestConnectionFiles())
    {
        wxMessageBox("Could not open autotest connection files. Automated testing scripts will fail.",
                     kProductName, wxOK | wxICON_WARNING);
    }
    // 13. Plug-in modules open the same settings key.
    if (setenv("KorvelRegKey", WideToUtf8(kRegistryKeyName).c_str(), 1) != 0)
    {
        KV_LOG(LOG_UNEXPECTED) << "Could not set environment variable KorvelPluginsRegKey to "
                               << kRegistryKeyName << "\n";
    }
    // 14. The plug-in manager, which loads and checks every module.
    CPluginManager::Instance();

    // 15.
    mWindowTitle = Utf8ToWide(kProductName);
    if (gTestMode)
    {
        KV_LOG(LOG_DETAIL) << "Executing in Test mode";
        if (mCommandLine.mHasWindowTitle)
            mWindowTitle = mCommandLine.mWindowTitle;
        KV_LOG(LOG_DETAIL) << "Window title: " << mWindowTitle;
    }
    // 16. Detects the first run, loads the recent list, cleans the open-databases list.
    CSettingsHelper::Instance();

    // 17. to 19.: the main window (title, 1024 x 768) and the first database.
    if (Hooks().mOpen)
    {
        mMainFrame = Hooks().mOpen(mWindowTitle, mCommandLine);
        return true;
    }
    const std::wstring logPath = gLogFile.GetFilename();
    KV_LOG(LOG_DETAIL) << "Start-up done; no main window in this program, shutting down";
    std::fprintf(stderr, "korvel: start-up done (log: %s); no main window in this program, so it ends here.\n",
                 WideToUtf8(logPath).c_str());
    CallAfter([this] { ExitMainLoop(); });
    return true;
}

int CKvApp::OnExit()
{
    KV_ENTRY("Korvel::CKvApp::OnExit");
    // 1. Unloads every module; every plug-in object is gone with the main window by now.
    CPluginManager::DeleteInstance();
    // 2.
    CCustomKeys::DeleteInstance();
    // 3.
    CSettings::Instance()->UnregisterListener(this);
    // gDb outlives this object and the subscriber.
    gDb.RemoveSubscriber(&CrashRecoverySubscriber());
    // 4. A crash from here on ends the process without the box.
    gExiting = true;
    return 0;
}

int CKvApp::FilterEvent(wxEvent& event)
{
    // The main window's FilterEvent decides while the main window exists.
    if (mMainFrame && Hooks().mFilterEvent)
        return Hooks().mFilterEvent(mMainFrame, event);
    return -1;
}

void CKvApp::HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const
{
    try
    {
        wxApp::HandleEvent(handler, func, event);
    }
    catch (const std::exception& e)
    {
        const char* what = e.what();
        KV_LOG(LOG_UNEXPECTED) << "Unhandled std::exception: " << (what && *what ? what : "unexplained")
                               << "\n";
        throw;
    }
}

namespace
{

void HandleException()
{
    KV_LOG(LOG_UNEXPECTED) << "Unhandled C++ exception";
    const CCallStack stack = gCallStack;
    gLogFile << stack;
    if (gCrashHandled.exchange(true))
        KV_LOG(LOG_ENTRY) << "Prevented double crash";
    else
        HandleCrash();
}

} // namespace

bool CKvApp::OnExceptionInMainLoop()
{
    HandleException();
    return false;
}

void CKvApp::OnUnhandledException()
{
    HandleException();
}

void CKvApp::OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                             const wxChar* msg)
{
    KV_LOG(LOG_UNEXPECTED) << "wxWidgets assert failed";
    KV_LOG(LOG_ENTRY) << "File: " << Wide(file) << ", line: " << line << ", func: " << Wide(func);
    KV_LOG(LOG_ENTRY) << "Cond: " << Wide(cond) << ", msg: " << Wide(msg);
    const CCallStack stack = gCallStack;
    gLogFile << stack;
    if (IsIgnoredAssertion(Wide(func), Wide(cond)))
    {
        KV_LOG(LOG_ENTRY) << "Ignoring this ASSERT";
        return;
    }
    if (gCrashHandled.exchange(true))
        KV_LOG(LOG_ENTRY) << "Prevented double crash";
    else
        HandleCrash();
    std::terminate();
}

void CKvApp::OnSettingChanged_Long(const std::wstring& key, long value)
{
    if (key != L"EnableLogs")
        return;
    KV_LOG(LOG_ENTRY) << "Logs are being enabled (before): " << value;
    mLogRefresher.Notify();
    KV_LOG(LOG_ENTRY) << "Logs are being enabled (after): " << value;
}

} // namespace Korvel
