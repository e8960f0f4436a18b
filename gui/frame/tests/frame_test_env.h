// The settings of the main window's test program: a private folder for the whole run, set once before
// any settings object binds its store, so the run is a fresh user's first run.
#pragma once

#include <cstdlib>
#include <string>

#include <wx/image.h>

#include "i_plugin_windows.h"
#include "main_frame.h"
#include "test_process.h"

namespace Korvel::Testing
{

// The view of every item in these tests: the modules beside the program do not render every data type
// of the help database yet, and these tests are about the window, not the views.
class CEmptyTestView : public IRenderer
{
public:
    explicit CEmptyTestView(IRendererInitStruct* init) : IRenderer(init) {}
    Result Load() override { return Result(); }
    Result Save(bool) override { return Result(); }
    bool IsDirty() override { return false; }
    void Delete() override { Destroy(); }
};

inline void UsePrivateFrameSettings()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CKvMainFrame::SetViewRendererFactory(
        [](const wxString&, IRendererInitStruct* init) -> IRenderer* { return new CEmptyTestView(init); });
    const std::string& dir = ProgramScratchFolder();
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("KORVEL_SYSTEM_CONFIG_DIR", (dir + "/system").c_str(), 1);
    unsetenv("KorvelRegKey");
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
}

} // namespace Korvel::Testing
