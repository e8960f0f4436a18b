// What the benchmarks of the window panes share: a temporary folder for their database and settings, a
// timer, a check of the back end's results, the numbers on the command line, the folders of their outlines,
// a pump of the pending window events, and the toolkit session with its shown frame.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "locale_init.h"
#include "logger.h"
#include "results.h"
#include "storix/db_backend.h"
#include "storix/records.h"
#include "temp_folder.h"

namespace Korvel::Bench
{

// Milliseconds that work takes.
inline double Ms(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline void Ok(const Result& r, const char* what)
{
    if (IsError(r))
        throw std::runtime_error(std::string(what) + " failed with " + std::to_string(r.mResult));
}

// The number after `name` on the command line, or fallback when it is not there.
inline size_t Argument(int argc, char** argv, const std::string& name, size_t fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (argv[i] == name)
            return std::stoul(argv[i + 1]);
    }
    return fallback;
}

// The 100 top-level folders "Folder 0" to "Folder 99" the outlines of the benchmarks lie in, in order.
inline std::vector<uint32_t> AddHundredFolders(CDbBackend& db)
{
    std::vector<uint32_t> folders;
    for (int f = 0; f < 100; ++f)
    {
        Item folder;
        folder.KeyText_() = L"Folder " + std::to_wstring(f);
        Ok(db.AddItem(folder), "AddItem");
        folders.push_back(folder.ItemId_());
    }
    return folders;
}

// Handles every pending event and idle handler, as the main loop would before the user sees the pane.
inline void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending())
        loop->Dispatch();
    while (wxTheApp->ProcessIdle())
    {
    }
}

class BenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

inline wxAppConsole* CreateBenchApp()
{
    return new BenchApp;
}

// The toolkit started with an event loop and one shown frame; settings go to a folder of the run's own,
// so a run changes nothing of the user's, and the log is discarded. Started() is false without a display.
class BenchSession
{
public:
    BenchSession(const char* name, char* argv0, const wxSize& frameSize) : mSettings(name)
    {
        setenv("XDG_CONFIG_HOME", mSettings.File("config").c_str(), 1);
        setenv("KORVEL_SYSTEM_CONFIG_DIR", mSettings.File("system").c_str(), 1);
        gLogFile.Open(L"NUL");
        int argc = 1;
        char* argv[] = {argv0, nullptr};
        wxApp::SetInitializerFunction(&CreateBenchApp);
        if (!wxEntryStart(argc, argv))
        {
            std::fprintf(stderr, "%s needs an X display (run it under xvfb-run)\n", name);
            return;
        }
        EnsureUtf8Locale();
        mLoop.reset(wxTheApp->GetTraits()->CreateEventLoop());
        wxEventLoopBase::SetActive(mLoop.get());
        wxTheApp->CallOnInit();
        mFrame = new wxFrame(nullptr, wxID_ANY, name, wxDefaultPosition, frameSize);
        mFrame->Show();
        Pump();
    }
    ~BenchSession()
    {
        if (!mFrame)
            return;
        mFrame->Destroy();
        Pump();
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    bool Started() const { return mFrame != nullptr; }
    wxFrame* Frame() const { return mFrame; }

private:
    TempFolder mSettings;
    std::unique_ptr<wxEventLoopBase> mLoop;
    wxFrame* mFrame = nullptr;
};

} // namespace Korvel::Bench
