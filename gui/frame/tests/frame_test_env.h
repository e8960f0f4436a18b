// The settings of the main window's test program: a private folder for the whole run, set once before
// any settings object binds its store, so the run is a fresh user's first run.
#pragma once

#include <cstdlib>
#include <string>

#include <wx/image.h>

#include "test_process.h"

namespace Korvel::Testing
{

inline void UsePrivateFrameSettings()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string& dir = ProgramScratchFolder();
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("KORVEL_SYSTEM_CONFIG_DIR", (dir + "/system").c_str(), 1);
    unsetenv("KorvelRegKey");
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
}

} // namespace Korvel::Testing
