// The host program's application object: start-up in its fixed order, the command line, test mode, the
// log files of the run, the crash hooks of the toolkit and shutdown.
//
// Life of the program: static initialisation (gDb, no database open) -> CKvApp constructed (log
// refresher running) -> OnInit -> main loop -> OnExit -> static destruction. OnInit always answers true:
// every failure on the way is logged or shown and start-up goes on.
#pragma once

#include <string>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/intl.h>
#include <wx/timer.h>

#include "bool_set_once.h"
#include "command_line.h"
#include "i_settings.h"

namespace Korvel
{

class CDbBackend;
class CKvMainFrame;

// The host's one back end, constructed before the application object and destroyed after OnExit; every
// part of the host reaches the database through it.
extern CDbBackend gDb;

// Test mode: the switch "t", set once at start-up.
extern BoolSetOnce gTestMode;

// Starts a new log file every 12 hours, and whenever it is told to (logging switched on or off).
class CLogRefresher : public wxTimer
{
public:
    CLogRefresher();
    // The next log file of the run, then the deletion of old logs.
    void Notify() override;

    int GetFileNumber() const { return mFileNumber; }

private:
    int mFileNumber = 0;
};

// What the start-up needs of the main window, which is built above this code: open it with its first
// database, and pass it the application's events.
struct MainWindowHooks
{
    // Creates the window, makes it the top window and opens the first database.
    CKvMainFrame* (*mOpen)(const std::wstring& title, const CommandLine& commandLine) = nullptr;
    int (*mFilterEvent)(CKvMainFrame* frame, wxEvent& event) = nullptr;
};

class CKvApp : public wxApp, public ISettingListener
{
public:
    // Set by the program's main() before the toolkit starts. Without hooks the start-up ends after its
    // last step and the program exits (the start-up's own test programs run that way).
    static void SetMainWindowHooks(const MainWindowHooks& hooks);

    CKvApp();
    ~CKvApp() override;

    bool OnInit() override;
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;
    void HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const override;
    // An exception that escaped the main loop: logged and handled as a crash once; the main loop ends
    // and the normal shutdown follows.
    bool OnExceptionInMainLoop() override;
    // The same for an exception that the toolkit lets past its loop (one from a queued call on this
    // toolkit): the loop has ended and shutdown has run by then.
    void OnUnhandledException() override;
    // A failed toolkit assertion counts as a crash and ends the program after the handling, except the
    // few known harmless ones, which are logged and ignored.
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override;

    // "EnableLogs" starts the next log file at once; every other key is ignored.
    void OnSettingChanged_Long(const std::wstring& key, long value) override;

    // Null until the main window exists.
    CKvMainFrame* GetMainFrame() const { return mMainFrame; }
    // The main window tells the application when it goes.
    void SetMainFrame(CKvMainFrame* frame) { mMainFrame = frame; }
    const CommandLine& GetCommandLine() const { return mCommandLine; }
    const std::wstring& GetWindowTitle() const { return mWindowTitle; }

    // Starts log file number n of the run: in the log folder while "EnableLogs" is not 0, else "NUL".
    static void InitLogFile(int n);
    static void DeleteOldLogs();

private:
    void ParseCommandLine(const std::wstring& startFolder);

    wxLocale mLocale;
    CKvMainFrame* mMainFrame = nullptr;
    wxCmdLineParser mCmdLineParser;
    CLogRefresher mLogRefresher;
    CommandLine mCommandLine;
    std::wstring mWindowTitle;
};

// The toolkit assertions that are known to be harmless (compared exactly).
bool IsIgnoredAssertion(const std::wstring& function, const std::wstring& condition);

// The build's date and time: "Mmm dd yyyy hh:mm:ss".
std::wstring GetBuildTimeString();

} // namespace Korvel
