/*
 * Runs an X server and a window manager as child processes and reads the window state of that
 * display through Xlib. Start() brings them up in order: the server reports its display number
 * through a pipe, the connection is opened on it, then the manager is started and waited for. The
 * queries read properties of the root window over that connection and return empty results without
 * one. Input goes through a separate xdotool process that gets the same display name. The
 * destructor also clears up after a Start() that failed halfway.
 */
#include "own_desktop.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace Korvel::Testing
{

namespace
{

::Display* Connection(void* connection)
{
    return static_cast<::Display*>(connection);
}

// Returns the child's process id, or -1 when the fork failed. The caller has to reap the child;
// End() and XDoTool() do so. A program that cannot be executed shows only later, as exit code 127.
pid_t Spawn(const std::vector<std::string>& args, const std::string& display, int keepFd = -1)
{
    // argv points into these strings, so they have to live until execv; the copy is needed because
    // execv takes non-const pointers.
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Set in the child only, so the DISPLAY of the test process stays as it was.
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0)
        {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        // Without this the child would inherit the test's other descriptors, such as the read end
        // of the number pipe or the X connection. Only keepFd stays open, for the server to write
        // its number to.
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keepFd)
                close(fd);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Asks with SIGTERM, waits up to 200 x 10 ms = 2 seconds, then kills. The child is reaped either
// way and pid becomes -1, so a second call does nothing.
void End(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i)
    {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
        {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Reads a list of 32-bit values from a window property; empty when the property is missing, has
// another type or the window is gone. The length 4096 counts 32-bit units, so at most 4096 entries
// are read.
std::vector<unsigned long> WindowList(::Display* display, ::Window window, const char* name, Atom type)
{
    std::vector<unsigned long> ids;
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actual,
                           &format, &items, &after, &value) == Success &&
        value && format == 32)
    {
        // Xlib hands out format 32 data as an array of long, also where long has 64 bits.
        const auto* longs = reinterpret_cast<const unsigned long*>(value);
        ids.assign(longs, longs + items);
    }
    if (value)
        XFree(value);
    return ids;
}

// A window that is gone by now keeps its id but gets an empty title. The title is read up to 1024
// units of four bytes, 4096 bytes in all.
DesktopWindow Describe(::Display* display, unsigned long id)
{
    DesktopWindow window;
    window.id = id;
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, id, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &actual, &format, &items, &after,
                           &value) == Success &&
        value)
        window.title.assign(reinterpret_cast<const char*>(value), items);
    if (value)
        XFree(value);
    ::Window owner = 0;
    window.transient = XGetTransientForHint(display, id, &owner) && owner != 0;
    return window;
}

int IgnoreErrors(::Display*, XErrorEvent*)
{
    return 0;
}

// A window may go between listing and reading it: the errors of our own requests are ignored meanwhile.
class CQuietErrors
{
public:
    explicit CQuietErrors(::Display* display) : mDisplay(display), mPrevious(XSetErrorHandler(IgnoreErrors)) {}
    ~CQuietErrors()
    {
        // Waits until the server has answered the requests sent so far, so that their errors still
        // reach the ignoring handler and not the one restored next. The handler is process-wide.
        XSync(mDisplay, False);
        XSetErrorHandler(mPrevious);
    }
    CQuietErrors(const CQuietErrors&) = delete;
    CQuietErrors& operator=(const CQuietErrors&) = delete;

private:
    ::Display* mDisplay;
    XErrorHandler mPrevious;
};

} // namespace

COwnDesktop::~COwnDesktop()
{
    // The connection goes first, while the server still runs, and the manager ends before the
    // server it depends on.
    if (mConnection)
        XCloseDisplay(Connection(mConnection));
    End(mManager);
    End(mServer);
}

bool COwnDesktop::Start()
{
    int numberPipe[2];
    if (pipe(numberPipe) != 0)
        return false;
    mServer = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp"},
                    std::string(), numberPipe[1]);
    // The server now holds the only write end: if it ends early, read() reports the end of the
    // pipe and the loop stops instead of waiting out the limit.
    close(numberPipe[1]);
    std::string number;
    pollfd wait{numberPipe[0], POLLIN, 0};
    // Reads byte by byte up to the line end, each wait limited to 20 seconds; "99\n" gives the
    // display name ":99".
    while (number.find('\n') == std::string::npos && poll(&wait, 1, 20000) > 0)
    {
        char c = 0;
        if (read(numberPipe[0], &c, 1) != 1)
            break;
        number += c;
    }
    close(numberPipe[0]);
    if (number.empty() || number.back() != '\n')
        return false;
    number.pop_back();
    mDisplayName = ":" + number;
    mConnection = XOpenDisplay(mDisplayName.c_str());
    if (!mConnection)
        return false;
    mManager = Spawn({"/usr/bin/openbox"}, mDisplayName);
    ::Display* display = Connection(mConnection);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit)
    {
        // A window manager that follows the EWMH standard sets this property on the root window,
        // so its presence shows that the manager is running.
        if (!WindowList(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

DesktopWindow COwnDesktop::ActiveWindow() const
{
    ::Display* display = Connection(mConnection);
    if (!display)
        return DesktopWindow();
    const CQuietErrors quiet(display);
    const std::vector<unsigned long> active =
        WindowList(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // The manager may also store the id 0 to say that no window is active.
    if (active.empty() || active[0] == 0)
        return DesktopWindow();
    return Describe(display, active[0]);
}

std::vector<DesktopWindow> COwnDesktop::Stacking() const
{
    std::vector<DesktopWindow> windows;
    ::Display* display = Connection(mConnection);
    if (!display)
        return windows;
    const CQuietErrors quiet(display);
    for (unsigned long id : WindowList(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW))
        windows.push_back(Describe(display, id));
    return windows;
}

bool COwnDesktop::XDoTool(const std::vector<std::string>& args) const
{
    std::vector<std::string> all{"/usr/bin/xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = Spawn(all, mDisplayName);
    int status = 0;
    // Waits for xdotool to end, so the input was sent when this returns; a failed start (127) or
    // an end by a signal counts as false.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace Korvel::Testing
