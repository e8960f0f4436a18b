// outside_bench: korvel itself measured from outside, as a user sees it. The benchmark starts an X server
// of its own (Xvfb), starts build/bin/korvel on a prepared database with settings of the run's own, sends
// the keys and clicks as X events from a connection of its own (XTest), and watches the screen through
// XDamage: after every reported change the whole screen is read (MIT-SHM) and hashed. Each step is timed
// from the press to the first change drawn and to the screen as it finally settles (the first frame equal
// to the last one once nothing has changed for a while), with the number of frames drawn in between:
//   - Return in the toolbar's search box on the search_bench database (10,000 hits in titles), first
//     in a window without a result page (the page is made for it), then again in the same window;
//   - a click on the expander of a 10,000-child folder, first row under the root;
//   - a web page imported as a user does it: a click on a new web-page item opens the import dialog, the
//     address of a real-shaped page (webpage_site.h) on a server the benchmark runs on 127.0.0.1 is typed
//     in, and Space on "Import from the Internet" is timed to the new item's view settled on screen, beside
//     "wget -p -k" of the same page run right after; a second row times the view alone, from the moment the
//     import had stored the page (korvel's log line of the store's commit handing out its change events) to
//     the settled screen; at --log-level above 1 korvel does not log it and the row is left out.
// Each step runs in a fresh korvel (`--runs` times; the middle and the spread are shown) beside the same
// step measured inside a test program (search_bench's "result page made, filled and drawn" and
// trees_bench's "press its expander to rows drawn", both with the log written to a file as korvel does),
// with their ratio, and the CPU time korvel's main thread spent from the press to the settled screen
// (counted by the kernel, so less of the machine's other load than the wall time) and the page faults it
// took meanwhile (fresh memory touched, a count that the load does not change). korvel writes its log to a file as it ships; --log-level passes KORVEL_LOG_LEVEL.
// The caret does not blink and scroll bars are not overlaid (GTK settings of the run), so that the screen
// settles; the window opens at the top left at its default size, where the search box and the expander
// are found.
//
//     build/bin/outside_bench [--items 100000] [--runs 5] [--keep FILE] [--korvel PATH] [--log-level N]
//                             [--only search|expand|webpage] [--objects 15] [--dump FOLDER]
//                             [--outside-only] [--flat FILE]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/perf_event.h>
#include <poll.h>
#include <sys/syscall.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include "loopback_server.h"
#include "standard_types.h"
#include "storix/db_backend.h"
#include "storix/records.h"
#include "temp_folder.h"
#include "utf.h"
#include "webpage_site.h"

// Last: the X headers define short macro names.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

using namespace Korvel;
using SteadyClock = std::chrono::steady_clock;

namespace
{

// Where korvel's default window puts what the steps press (the window opens at the top left).
const int kSearchBoxX = 737, kSearchBoxY = 40;
const int kFirstChildExpanderX = 27, kFirstChildExpanderY = 134;
// The title of the first row under the root (a click there selects the item and opens its view).
const int kFirstRowTitleX = 90, kFirstRowTitleY = 134;
// Off the controls, so that no tooltip or hover look is drawn while a step is timed, but inside the window:
// without a window manager the keys go to the window under the pointer.
const int kParkX = 800, kParkY = 500;
// --dump FOLDER: every frame drawn during a timed step is written there (to see what each one was).
std::string gDumpFolder;
// Nothing drawn for this long: the screen has settled.
const int kQuietMs = 1500;

double MsSince(SteadyClock::time_point start, SteadyClock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

std::string Option(int argc, char** argv, const std::string& name, const std::string& fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name)
            return argv[i + 1];
    return fallback;
}

// A child process with its environment; ended (and waited for) when the object goes.
class Child
{
public:
    Child(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, int keepFd = -1)
    {
        mPid = fork();
        if (mPid < 0)
            throw std::runtime_error("fork failed");
        if (mPid == 0)
        {
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            for (int fd = 3; fd < 256; ++fd)
                if (fd != keepFd)
                    close(fd);
            std::vector<char*> argv;
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Child()
    {
        // Killed, not closed: a closing korvel would store its workspace, and the next run would open
        // with the result page already made.
        kill(mPid, SIGKILL);
        int status = 0;
        waitpid(mPid, &status, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t Pid() const { return mPid; }
    bool Running() const
    {
        int status = 0;
        return waitpid(mPid, &status, WNOHANG) == 0;
    }

private:
    pid_t mPid = -1;
};

// An X server of the benchmark's own, on the first free display number.
class Server
{
public:
    Server()
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        mProcess = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp"},
            std::map<std::string, std::string>{}, fds[1]);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            throw std::runtime_error("Xvfb did not start");
        mName = ":" + number;
    }
    const std::string& Name() const { return mName; }

private:
    std::unique_ptr<Child> mProcess;
    std::string mName;
};

// What one step drew: the press to the first change, to the screen as it settled, and the frames.
struct Drawn
{
    double first = 0;
    double settled = 0;
    size_t frames = 0;
    // CPU time of korvel's main thread from the press until the screen settled (less of the machine's
    // other load than the wall time); negative when it could not be counted.
    double cpu = -1;
    // Page faults of the main thread over the same span: a count of fresh memory touched that the
    // machine's load does not change; negative when it could not be counted.
    double faults = -1;
};

// A count of one thread kept by the kernel (software counters: no hardware counters needed): its CPU time
// (PERF_COUNT_SW_TASK_CLOCK, read with Ms) or its page faults (PERF_COUNT_SW_PAGE_FAULTS, read with Count).
class ThreadClock
{
public:
    explicit ThreadClock(pid_t thread, uint64_t counter = PERF_COUNT_SW_TASK_CLOCK)
    {
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_SOFTWARE;
        attr.config = counter;
        attr.disabled = 0;
        mFd = static_cast<int>(syscall(SYS_perf_event_open, &attr, thread, -1, -1, 0));
    }
    ~ThreadClock()
    {
        if (mFd >= 0)
            close(mFd);
    }
    ThreadClock(const ThreadClock&) = delete;
    ThreadClock& operator=(const ThreadClock&) = delete;
    // Milliseconds since the counter was opened; negative when it could not be.
    double Ms() const
    {
        const double ns = Count();
        return ns < 0 ? -1 : ns / 1e6;
    }
    // The count since the counter was opened; negative when it could not be.
    double Count() const
    {
        uint64_t value = 0;
        if (mFd < 0 || read(mFd, &value, sizeof value) != sizeof value)
            return -1;
        return static_cast<double>(value);
    }

private:
    int mFd = -1;
};

// The benchmark's own connection: input through XTest, the screen's changes through XDamage and MIT-SHM.
class Watcher
{
public:
    explicit Watcher(const std::string& display)
    {
        mDisplay = XOpenDisplay(display.c_str());
        if (!mDisplay)
            throw std::runtime_error("no connection to " + display);
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(mDisplay, &event, &error, &major, &minor) ||
            !XDamageQueryExtension(mDisplay, &mDamageEvent, &error) || !XShmQueryExtension(mDisplay))
            throw std::runtime_error("the X server lacks XTest, DAMAGE or MIT-SHM");
        mRoot = DefaultRootWindow(mDisplay);
        XWindowAttributes attributes;
        XGetWindowAttributes(mDisplay, mRoot, &attributes);
        mImage = XShmCreateImage(mDisplay, attributes.visual, attributes.depth, ZPixmap, nullptr, &mShm,
                                 attributes.width, attributes.height);
        mShm.shmid = shmget(IPC_PRIVATE, mImage->bytes_per_line * mImage->height, IPC_CREAT | 0600);
        mShm.shmaddr = mImage->data = static_cast<char*>(shmat(mShm.shmid, nullptr, 0));
        mShm.readOnly = False;
        XShmAttach(mDisplay, &mShm);
        shmctl(mShm.shmid, IPC_RMID, nullptr);
        mDamage = XDamageCreate(mDisplay, mRoot, XDamageReportNonEmpty);
        XSync(mDisplay, False);
    }
    ~Watcher()
    {
        XDamageDestroy(mDisplay, mDamage);
        XShmDetach(mDisplay, &mShm);
        shmdt(mShm.shmaddr);
        mImage->data = nullptr;
        XDestroyImage(mImage);
        XCloseDisplay(mDisplay);
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    void Click(int x, int y)
    {
        XTestFakeMotionEvent(mDisplay, -1, x, y, 0);
        XTestFakeButtonEvent(mDisplay, 1, True, 0);
        XTestFakeButtonEvent(mDisplay, 1, False, 0);
        XFlush(mDisplay);
    }
    void Move(int x, int y)
    {
        XTestFakeMotionEvent(mDisplay, -1, x, y, 0);
        XFlush(mDisplay);
    }
    void Key(KeySym sym)
    {
        const KeyCode code = XKeysymToKeycode(mDisplay, sym);
        // A sign on the key's second level (':' in an address) needs Shift held.
        const bool shifted = XkbKeycodeToKeysym(mDisplay, code, 0, 0) != sym;
        const KeyCode shift = XKeysymToKeycode(mDisplay, XK_Shift_L);
        if (shifted)
            XTestFakeKeyEvent(mDisplay, shift, True, 0);
        XTestFakeKeyEvent(mDisplay, code, True, 0);
        XTestFakeKeyEvent(mDisplay, code, False, 0);
        if (shifted)
            XTestFakeKeyEvent(mDisplay, shift, False, 0);
        XFlush(mDisplay);
    }
    // The top-level window with this title, waited for at most limitMs; its centre, or false.
    bool FindWindow(const std::string& title, int limitMs, int& x, int& y)
    {
        const auto limit = SteadyClock::now() + std::chrono::milliseconds(limitMs);
        while (SteadyClock::now() < limit)
        {
            Drain();
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            bool found = false;
            if (XQueryTree(mDisplay, mRoot, &root, &parent, &children, &count))
            {
                for (unsigned int i = 0; i < count && !found; ++i)
                {
                    char* name = nullptr;
                    XWindowAttributes attributes;
                    if (XFetchName(mDisplay, children[i], &name) && name)
                    {
                        found = title == name && XGetWindowAttributes(mDisplay, children[i], &attributes) &&
                                attributes.map_state == IsViewable;
                        if (found)
                        {
                            x = attributes.x + attributes.width / 2;
                            y = attributes.y + attributes.height / 2;
                        }
                        XFree(name);
                    }
                }
                if (children)
                    XFree(children);
            }
            if (found)
                return true;
            WaitForEvent(20);
        }
        return false;
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            Key(static_cast<KeySym>(static_cast<unsigned char>(c)));
    }

    // Waits until nothing has been drawn for quietMs, at most limitMs; false when it never settled. With
    // drawnFirst the quiet counts only once something has been drawn (a window starting up).
    bool WaitQuiet(int quietMs, int limitMs, bool drawnFirst = false)
    {
        const auto limit = SteadyClock::now() + std::chrono::milliseconds(limitMs);
        auto last = SteadyClock::now();
        bool drawn = !drawnFirst;
        while (SteadyClock::now() < limit)
        {
            if (Drain())
            {
                last = SteadyClock::now();
                drawn = true;
            }
            else if (drawn && MsSince(last, SteadyClock::now()) >= quietMs)
                return true;
            else
                WaitForEvent(20);
        }
        return false;
    }

    // The action (a press) timed to what it drew, until the screen has settled.
    Drawn Time(pid_t program, const std::function<void()>& press, int limitMs = 10000)
    {
        WaitQuiet(kQuietMs, 20000);
        std::vector<std::pair<double, uint64_t>> frames;
        std::vector<double> cpu, faults;
        ThreadClock clock(program);
        const ThreadClock faultCount(program, PERF_COUNT_SW_PAGE_FAULTS);
        const auto start = SteadyClock::now();
        press();
        auto last = start;
        if (!gDumpFolder.empty())
            std::fprintf(stderr, "  pressed\n");
        const auto limit = start + std::chrono::milliseconds(limitMs);
        while (SteadyClock::now() < limit)
        {
            if (Drain())
            {
                last = SteadyClock::now();
                cpu.push_back(clock.Ms());
                faults.push_back(faultCount.Count());
                frames.emplace_back(MsSince(start, last), Hash());
                if (!gDumpFolder.empty())
                    Dump(frames.size(), frames.back().first);
            }
            else if (!frames.empty() && MsSince(last, SteadyClock::now()) >= kQuietMs)
                break;
            else
                WaitForEvent(5);
        }
        if (!gDumpFolder.empty())
        {
            Hash();
            Dump(999, MsSince(start, SteadyClock::now()));
        }
        ++mStep;
        Drawn drawn;
        drawn.frames = frames.size();
        if (frames.empty())
            return drawn;
        drawn.first = frames.front().first;
        size_t settled = frames.size() - 1;
        while (settled > 0 && frames[settled - 1].second == frames.back().second)
            --settled;
        drawn.settled = frames[settled].first;
        drawn.cpu = cpu[settled];
        drawn.faults = faults[settled];
        return drawn;
    }

private:
    // Takes every pending damage report; true when there was one.
    bool Drain()
    {
        bool damaged = false;
        while (XPending(mDisplay))
        {
            XEvent event;
            XNextEvent(mDisplay, &event);
            if (event.type == mDamageEvent + XDamageNotify)
                damaged = true;
        }
        if (damaged)
        {
            XDamageSubtract(mDisplay, mDamage, None, None);
            XFlush(mDisplay);
        }
        return damaged;
    }
    void WaitForEvent(int ms)
    {
        pollfd fd{ConnectionNumber(mDisplay), POLLIN, 0};
        poll(&fd, 1, ms);
    }
    // The screen as last read, as a PPM picture named by the step, the frame and its time.
    void Dump(size_t frame, double ms)
    {
        char name[64];
        std::snprintf(name, sizeof name, "/step%02d_frame%03zu_%07.1fms.ppm", mStep, frame, ms);
        std::ofstream out(gDumpFolder + name, std::ios::binary);
        out << "P6\n" << mImage->width << " " << mImage->height << "\n255\n";
        for (int y = 0; y < mImage->height; ++y)
            for (int x = 0; x < mImage->width; ++x)
            {
                const unsigned long pixel = XGetPixel(mImage, x, y);
                const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8),
                                     static_cast<char>(pixel)};
                out.write(rgb, 3);
            }
    }
    uint64_t Hash()
    {
        XShmGetImage(mDisplay, mRoot, mImage, 0, 0, AllPlanes);
        const auto* words = reinterpret_cast<const uint64_t*>(mImage->data);
        const size_t count = static_cast<size_t>(mImage->bytes_per_line) * mImage->height / 8;
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < count; ++i)
            h = (h ^ words[i]) * 1099511628211ull;
        return h;
    }

    Display* mDisplay = nullptr;
    Window mRoot = 0;
    int mDamageEvent = 0;
    Damage mDamage = 0;
    XImage* mImage = nullptr;
    XShmSegmentInfo mShm{};
    int mStep = 0;
};

// korvel on the file, with settings, cache and data folders of its own; the screen has settled when it
// returns.
class Program
{
public:
    Program(const std::string& binary, const std::string& file, const std::string& display,
           const std::string& logLevel, Watcher& screen)
    {
        for (const char* sub : {"config", "cache", "data", "config/gtk-3.0"})
            std::filesystem::create_directories(mHome.File(sub));
        std::ofstream(mHome.File("config/gtk-3.0/settings.ini"))
            << "[Settings]\ngtk-cursor-blink = false\ngtk-enable-animations = false\n";
        std::map<std::string, std::string> env{{"DISPLAY", display},
                                               {"LC_ALL", "C.UTF-8"},
                                               {"XDG_CONFIG_HOME", mHome.File("config")},
                                               {"XDG_CACHE_HOME", mHome.File("cache")},
                                               {"XDG_DATA_HOME", mHome.File("data")},
                                               {"GTK_OVERLAY_SCROLLING", "0"},
                                               {"NO_AT_BRIDGE", "1"}};
        if (!logLevel.empty())
            env["KORVEL_LOG_LEVEL"] = logLevel;
        mProcess = std::make_unique<Child>(std::vector<std::string>{binary, file}, env);
        // A loaded machine may pause between the window and its contents: a longer quiet than a step's.
        screen.WaitQuiet(3 * kQuietMs, 120000, true);
        if (!mProcess->Running())
            throw std::runtime_error("korvel ended at start");
    }
    pid_t Pid() const { return mProcess->Pid(); }
    std::string LogText() const
    {
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mHome.File("cache")))
            if (entry.path().extension() == ".log")
            {
                std::ifstream in(entry.path());
                text += std::string(std::istreambuf_iterator<char>(in), {});
            }
        return text;
    }

private:
    Bench::TempFolder mHome{"outside_bench"};
    std::unique_ptr<Child> mProcess;
};

// A folder of 10,000 children as the first row under the root, then the hundred folders of the other
// benchmarks.
void BuildFlatFolder(const std::string& path)
{
    CDbBackend db;
    if (IsError(db.OpenDatabase(Utf8ToWide(path), L"")))
        throw std::runtime_error("cannot make " + path);
    db.GetTransaction().BeginTransaction();
    Item flat;
    flat.KeyText_() = L"Flat folder";
    if (IsError(db.AddItem(flat)))
        throw std::runtime_error("AddItem failed");
    for (size_t i = 0; i < 10000; ++i)
    {
        Item item;
        item.ParentId_() = flat.ItemId_();
        item.KeyText_() = L"Note " + std::to_wstring((i * 7919) % 100000) + L" " + std::to_wstring(i);
        if (IsError(db.AddItem(item)))
            throw std::runtime_error("AddItem failed");
    }
    for (int f = 0; f < 100; ++f)
    {
        Item folder;
        folder.KeyText_() = L"Folder " + std::to_wstring(f);
        if (IsError(db.AddItem(folder)))
            throw std::runtime_error("AddItem failed");
    }
    db.GetTransaction().Commit();
    db.CloseDatabase();
}

// One web-page item with nothing stored yet, the first row under the root: its view asks what to import.
void BuildNewPageItem(const std::string& path)
{
    CDbBackend db;
    if (IsError(db.OpenDatabase(Utf8ToWide(path), L"")))
        throw std::runtime_error("cannot make " + path);
    Item item;
    item.KeyText_() = L"-";
    item.DataType_() = kTypeHtml;
    if (IsError(db.AddItem(item)))
        throw std::runtime_error("AddItem failed");
    db.CloseDatabase();
}

// The time of the first log line naming `text` after the last one naming `after` ("2026-12-28
// 03:24:27.123 ..."), or nothing.
bool LogTimeAfter(const std::string& log, const std::string& after, const std::string& text,
                  std::chrono::system_clock::time_point& at)
{
    const size_t from = log.rfind(after);
    const size_t found = from == std::string::npos ? from : log.find(text, from + after.size());
    if (found == std::string::npos)
        return false;
    const size_t start = log.rfind('\n', found);
    const std::string line = log.substr(start == std::string::npos ? 0 : start + 1, 23);
    std::tm local{};
    int millis = 0;
    if (std::sscanf(line.c_str(), "%d-%d-%d %d:%d:%d.%d", &local.tm_year, &local.tm_mon, &local.tm_mday,
                    &local.tm_hour, &local.tm_min, &local.tm_sec, &millis) != 7)
        return false;
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    at = std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(millis);
    return true;
}

// The output of a command run under a display.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// The number in the column (from 1) of the table row that starts with the step's name; 0 when absent.
double Cell(const std::string& table, const std::string& step, int column)
{
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.rfind("| " + step, 0) != 0)
            continue;
        std::vector<std::string> cells;
        std::istringstream parts(line);
        std::string cell;
        while (std::getline(parts, cell, '|'))
            cells.push_back(cell);
        // cells[0] is the empty text before the first bar.
        if (column < static_cast<int>(cells.size()))
            return std::atof(cells[column].c_str());
    }
    return 0;
}

struct Row
{
    std::string step;
    std::vector<Drawn> runs;
    double inside = 0;
    std::string insideName;
};

double Middle(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Print(const Row& row)
{
    std::vector<double> first, settled, cpu, faults;
    size_t frames = 0;
    for (const Drawn& d : row.runs)
    {
        // A press that drew nothing missed its window (the program was not ready): not a timing.
        if (d.frames == 0)
            continue;
        first.push_back(d.first);
        settled.push_back(d.settled);
        cpu.push_back(d.cpu);
        faults.push_back(d.faults);
        frames = std::max(frames, d.frames);
    }
    if (first.empty())
        return;
    const auto [fLow, fHigh] = std::minmax_element(first.begin(), first.end());
    const auto [sLow, sHigh] = std::minmax_element(settled.begin(), settled.end());
    const double m = Middle(settled);
    const auto [cLow, cHigh] = std::minmax_element(cpu.begin(), cpu.end());
    const auto [pLow, pHigh] = std::minmax_element(faults.begin(), faults.end());
    std::printf("| %s | %zu of %zu | %.1f (%.1f–%.1f) | %.1f (%.1f–%.1f) | %.1f (%.1f–%.1f) | %.0f (%.0f–%.0f) | %zu | "
                "%.1f | %s | %.1f |\n",
                row.step.c_str(), first.size(), row.runs.size(), Middle(first), *fLow, *fHigh, m, *sLow, *sHigh,
                Middle(cpu), *cLow, *cHigh, Middle(faults), *pLow, *pHigh, frames, row.inside,
                row.insideName.c_str(),
                row.inside > 0 ? m / row.inside : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path bin = std::filesystem::absolute(argv[0]).parent_path();
    const std::string items = Option(argc, argv, "--items", "100000");
    const int runs = std::max(1, std::atoi(Option(argc, argv, "--runs", "5").c_str()));
    const std::string korvel = Option(argc, argv, "--korvel", (bin / "korvel").string());
    const std::string logLevel = Option(argc, argv, "--log-level", "");
    const std::string only = Option(argc, argv, "--only", "");
    gDumpFolder = Option(argc, argv, "--dump", "");
    // --outside-only: no inside measures (for comparing builds run after run).
    bool skipInside = false;
    for (int i = 1; i < argc; ++i)
        skipInside = skipInside || std::string(argv[i]) == "--outside-only";
    int status = 0;
    try
    {
        Bench::TempFolder dir("outside_bench");
        Server server;
        Watcher screen(server.Name());
        const std::string display = "DISPLAY=" + server.Name() + " ";
        std::vector<Row> rows;

        if (only.empty() || only == "search")
        {
            // The search_bench database, built by search_bench itself on the first run with --keep.
            const std::string kept = Option(argc, argv, "--keep", dir.File("search.kvd"));
            std::fprintf(stderr, "search_bench --items %s (builds the file when it is new)...\n", items.c_str());
            const std::string table =
                skipInside && std::filesystem::exists(kept)
                    ? std::string()
                    : Output(display + "'" + (bin / "search_bench").string() + "' --items " + items +
                             " --runs 3 --keep '" + kept + "' 2>/dev/null");
            const double inside = Cell(table, "result page made, filled and drawn", 6);
            Row first{"Return in the search box, result page made (" + items + " items, 10,000 hits)", {}, inside,
                      "search_bench: result page made, filled and drawn"};
            Row again{"Return in the search box, result page reused", {}, inside, first.insideName};
            for (int run = 0; run < runs; ++run)
            {
                Program program(korvel, kept, server.Name(), logLevel, screen);
                screen.Click(kSearchBoxX, kSearchBoxY);
                screen.Move(kParkX, kParkY);
                screen.Type("budget");
                first.runs.push_back(screen.Time(program.Pid(), [&] { screen.Key(XK_Return); }, 10000));
                screen.Type("budget");
                again.runs.push_back(screen.Time(program.Pid(), [&] { screen.Key(XK_Return); }, 10000));
                if (!gDumpFolder.empty())
                    std::ofstream(gDumpFolder + "/korvel_search" + std::to_string(run) + ".log") << program.LogText();
                std::fprintf(stderr, "  run %d: made %.1f / %.1f ms (CPU %.1f), reused %.1f / %.1f ms (CPU %.1f)\n",
                             run, first.runs.back().first, first.runs.back().settled, first.runs.back().cpu,
                             again.runs.back().first, again.runs.back().settled, again.runs.back().cpu);
            }
            rows.push_back(first);
            rows.push_back(again);
        }
        if (only.empty() || only == "expand")
        {
            std::fprintf(stderr, "trees_bench --sizes 1000 --expand-only...\n");
            const std::string table =
                skipInside ? std::string()
                           : Output(display + "'" + (bin / "trees_bench").string() +
                                    "' --sizes 1000 --expand-only 2>/dev/null");
            // --flat FILE: the folder's database is built there once and opened from there by later runs.
            const std::string flatFile = Option(argc, argv, "--flat", dir.File("flat.kvd"));
            if (!std::filesystem::exists(flatFile))
                BuildFlatFolder(flatFile);
            Row expand{"click the expander of a 10,000-child folder", {},
                       Cell(table, "press its expander to rows drawn (middle of 8)", 7),
                       "trees_bench: press its expander to rows drawn"};
            for (int run = 0; run < runs; ++run)
            {
                Program program(korvel, flatFile, server.Name(), logLevel, screen);
                screen.Move(kFirstChildExpanderX, kFirstChildExpanderY);
                expand.runs.push_back(
                    screen.Time(program.Pid(), [&] { screen.Click(kFirstChildExpanderX, kFirstChildExpanderY); }));
                std::fprintf(stderr, "  run %d: %.1f / %.1f ms\n", run, expand.runs.back().first,
                             expand.runs.back().settled);
            }
            rows.push_back(expand);
        }

        if (only.empty() || only == "webpage")
        {
            const std::string objects = Option(argc, argv, "--objects", "15");
            Testing::LoopbackHttpServer site(true);
            MakeSite(site, static_cast<size_t>(std::max(1, std::atoi(objects.c_str()))));
            const std::string address = site.Url("/doc/page.html");
            const bool wget = std::system("wget --version >/dev/null 2>&1") == 0;
            Row import{"Space on Import from the Internet to the new page's view settled (" + objects +
                           " objects on 127.0.0.1)",
                       {}, 0, wget ? "wget -p -k of the same page, right after" : "(wget is not installed)"};
            // Stored: the store's commit is done once its held change events go out.
            Row view{"the page stored (korvel's log: the store's commit done) to the view settled", {}, 0, ""};
            std::vector<double> wgets;
            for (int run = 0; run < runs; ++run)
            {
                const std::string file = dir.File("page" + std::to_string(run) + ".kvd");
                BuildNewPageItem(file);
                Program program(korvel, file, server.Name(), logLevel, screen);
                screen.Click(kFirstRowTitleX, kFirstRowTitleY);
                int x = 0, y = 0;
                if (!screen.FindWindow("Import a web page", 20000, x, y))
                    throw std::runtime_error("the import dialog did not open");
                // Without a window manager the keys go to the window under the pointer.
                screen.Move(x, y);
                screen.WaitQuiet(500, 5000);
                // The field holds "http://" at first: replaced by the whole address.
                screen.Key(XK_End);
                for (int i = 0; i < 7; ++i)
                    screen.Key(XK_BackSpace);
                screen.Type(address);
                screen.Key(XK_Tab);
                auto pressed = std::chrono::system_clock::now();
                import.runs.push_back(screen.Time(
                    program.Pid(),
                    [&]
                    {
                        pressed = std::chrono::system_clock::now();
                        screen.Key(XK_space);
                    },
                    60000));
                if (!gDumpFolder.empty())
                    std::ofstream(gDumpFolder + "/korvel_webpage" + std::to_string(run) + ".log") << program.LogText();
                std::chrono::system_clock::time_point stored;
                Drawn after;
                if (import.runs.back().frames > 0 &&
                    LogTimeAfter(program.LogText(), "CHtmlDocument::StorePage", "CPublisher::PublishHeld", stored))
                {
                    after.settled = after.first =
                        import.runs.back().settled -
                        std::chrono::duration<double, std::milli>(stored - pressed).count();
                    after.frames = 1;
                    view.runs.push_back(after);
                }
                double fetched = 0;
                if (wget)
                {
                    const std::string into = dir.File("wget" + std::to_string(run));
                    const auto start = SteadyClock::now();
                    std::system(("wget -q -p -k -P '" + into + "' '" + address + "' >/dev/null 2>&1").c_str());
                    fetched = MsSince(start, SteadyClock::now());
                    wgets.push_back(fetched);
                    std::filesystem::remove_all(into);
                }
                std::fprintf(stderr, "  run %d: import %.1f / %.1f ms, stored to settled %.1f ms, wget %.1f ms\n",
                             run, import.runs.back().first, import.runs.back().settled,
                             view.runs.empty() ? 0.0 : view.runs.back().settled, fetched);
            }
            import.inside = Middle(wgets);
            rows.push_back(import);
            rows.push_back(view);
        }

        std::printf("| step (seen from outside, middle and spread) | runs drawn | press to first drawn (ms) | "
                    "press to settled (ms) | korvel's CPU to settled (ms) | korvel's page faults to settled | frames (most) | "
                    "inside (ms) | inside measure | settled / inside |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
        for (const Row& row : rows)
            Print(row);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "outside_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
