// A desktop of the test's own: a virtual display (Xvfb) with a window manager (openbox) on it, so that what
// only a window manager decides (which window is active, which lies above) can be seen. A unit of its own:
// the X headers' macros would clash with the program's names.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace Korvel::Testing
{

struct DesktopWindow
{
    unsigned long id = 0;
    std::string title;
    bool transient = false; // a dialog that names the window it belongs to
};

class COwnDesktop
{
public:
    COwnDesktop() = default;
    ~COwnDesktop();
    COwnDesktop(const COwnDesktop&) = delete;
    COwnDesktop& operator=(const COwnDesktop&) = delete;

    // Starts the display and the window manager and waits until the manager runs; false when either
    // failed.
    bool Start();
    // ":N", for DISPLAY.
    const std::string& Display() const { return mDisplayName; }

    // The window the manager made active; none (id 0) when there is none.
    DesktopWindow ActiveWindow() const;
    // The managed windows, bottom first.
    std::vector<DesktopWindow> Stacking() const;
    // Runs xdotool with the arguments on this display; true when it ended well.
    bool XDoTool(const std::vector<std::string>& args) const;

private:
    pid_t mServer = -1;
    pid_t mManager = -1;
    std::string mDisplayName;
    void* mConnection = nullptr;
};

} // namespace Korvel::Testing
