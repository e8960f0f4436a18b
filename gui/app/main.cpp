// The entry of korvel: the program's UTF-8 locale, then the toolkit, whose factory makes the CKvApp.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/string.h>

#include "command_line.h"
#include "kv_app.h"
#include "locale_init.h"
#ifdef KORVEL_MAIN_WINDOW
#include "main_window_start.h"
#endif

wxIMPLEMENT_APP_NO_MAIN(Korvel::CKvApp);

// A variable that is set but empty names no display either.
static bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

int main(int argc, char** argv)
{
    if (!Korvel::EnsureUtf8Locale())
        std::fprintf(stderr, "korvel: no UTF-8 locale is available; texts outside ASCII may be lost\n");
    // The usage and a wrong option are answered on the terminal, before any window or display is needed.
    {
        std::vector<std::wstring> args;
        for (int i = 0; i < argc; ++i)
            args.push_back(wxString(argv[i]).ToStdWstring());
        const Korvel::EarlyCommandLine early = Korvel::CheckCommandLineEarly(args);
        if (early.mExitCode >= 0)
        {
            std::fputs(early.mOut.c_str(), stdout);
            std::fputs(early.mErr.c_str(), stderr);
            return early.mExitCode;
        }
    }
    if (!HasDisplay())
    {
        std::fprintf(stderr,
                     "korvel: there is no display to show the program on (neither DISPLAY nor "
                     "WAYLAND_DISPLAY is set). Start it in a desktop session, or under a virtual "
                     "display: xvfb-run -a %s\n",
                     argv[0]);
        return 2;
    }
#ifdef KORVEL_MAIN_WINDOW
    Korvel::MainWindowHooks hooks;
    hooks.mOpen = &Korvel::OpenMainWindow;
    hooks.mFilterEvent = &Korvel::MainWindowFilterEvent;
    Korvel::CKvApp::SetMainWindowHooks(hooks);
#endif
    return wxEntry(argc, argv);
}
