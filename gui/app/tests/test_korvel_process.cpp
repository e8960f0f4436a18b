// The program as a user starts it, in processes of its own: from another working directory, the first
// and a later run, the command line, its log files, crashes of every kind handled once, and, on a desktop
// of its own with a window manager, the start-up questions in front of the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include "crash_env.h"
#include "email_blob.h"
#include "own_desktop.h"
#include "registry_store.h"
#include "storix/db_backend.h"
#include "temp_dir.h"
#include "utf.h"
#include "window_close.h"
#include "workspace.h"

extern char** environ;

namespace Korvel
{
namespace
{

using Testing::FakePrograms;
using Testing::ReadWholeFile;
using Testing::TempDir;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

// A user's private folders for one run of the program, and the program started in them.
class ProgramRun
{
public:
    ProgramRun()
    {
        for (const char* folder : {"home", "config", "cache", "runtime", "work"})
            mkdir(mDir.File(folder).c_str(), 0700);
    }

    // Starts the program with the arguments in the folder "work"; the extra variables are set on top.
    pid_t Start(const std::string& program, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& extra = {})
    {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e)
        {
            const std::string entry = *e;
            const auto eq = entry.find('=');
            if (eq != std::string::npos)
                env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        env.erase("KorvelRegKey");
        env["HOME"] = mDir.File("home");
        env["XDG_CONFIG_HOME"] = mDir.File("config");
        env["XDG_CACHE_HOME"] = mDir.File("cache");
        env["XDG_RUNTIME_DIR"] = mDir.File("runtime");
        env["LD_LIBRARY_PATH"] = KORVEL_BIN_DIR;
        env["LC_ALL"] = "C.UTF-8";
        for (const auto& [name, value] : extra)
            env[name] = value;
        std::vector<std::string> envStrings;
        for (const auto& [name, value] : env)
            envStrings.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& s : envStrings)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : argStrings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        const std::string work = mDir.File("work");
        const pid_t pid = fork();
        const std::string out = mDir.File("stdout"), err = mDir.File("stderr");
        if (pid == 0)
        {
            if (chdir(work.c_str()) != 0)
                _exit(126);
            if (mKeepOutput)
            {
                const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0)
                    _exit(125);
            }
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        return pid;
    }

    // A program that has not ended within the limit is killed and fails the test, so that no run hangs.
    int Wait(pid_t pid)
    {
        int status = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit)
        {
            const pid_t ended = waitpid(pid, &status, WNOHANG);
            if (ended == pid || (ended < 0 && errno != EINTR))
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the program did not end by itself";
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return status;
    }

    int Run(const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& extra = {})
    {
        return Wait(Start(program, args, extra));
    }

    std::string LogFolder() const { return mDir.File("cache/Calvanet Max"); }

    // With mKeepOutput set before Start, what the program wrote to its standard output and error.
    std::string Out() const { return ReadWholeFile(mDir.File("stdout")); }
    std::string Err() const { return ReadWholeFile(mDir.File("stderr")); }
    bool mKeepOutput = false;

    // The log files, oldest first.
    std::vector<std::string> LogFiles() const
    {
        std::vector<std::string> files;
        if (DIR* dir = opendir(LogFolder().c_str()))
        {
            while (const dirent* entry = readdir(dir))
            {
                const std::string name = entry->d_name;
                if (name.rfind("korvel_", 0) == 0 && name.size() > 4 &&
                    name.substr(name.size() - 4) == ".log")
                    files.push_back(LogFolder() + "/" + name);
            }
            closedir(dir);
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    std::string LastLog() const
    {
        const auto files = LogFiles();
        return files.empty() ? std::string() : ReadWholeFile(files.back());
    }

    CRegistryStore* Settings() const
    {
        setenv("XDG_CONFIG_HOME", mDir.File("config").c_str(), 1);
        return CRegistryStore::Open(L"KorvelCalvanet");
    }

    TempDir mDir;
};

bool ExitedWith(int status, int code)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// The start-up alone: the test program runs the application's start-up as korvel does and, having no main
// window, ends after it (the main window's tests are the frame's own). It is copied among the fake helper
// programs, so it works in a folder of its own.
class StartupProgram
{
public:
    StartupProgram()
    {
        std::ofstream(mPath, std::ios::binary) << ReadWholeFile(KORVEL_TEST_CHILD);
        chmod(mPath.c_str(), 0700);
    }
    const std::string& Path() const { return mPath; }

private:
    FakePrograms mPrograms;
    std::string mPath = mPrograms.ProgramFolder() + "/korvel";
};

TEST(KorvelProcessTest, StartsFromAnotherFolderWorksInItsOwnAndEndsCleanly)
{
    ProgramRun run;
    StartupProgram program;
    const int status = run.Run(program.Path(), {});
    EXPECT_TRUE(ExitedWith(status, 0)) << status;
    const std::string log = run.LastLog();
    EXPECT_TRUE(Contains(log, "Working directory: " + FolderOf(program.Path()))) << log;
    EXPECT_TRUE(Contains(log, "Korvel::CKvApp::OnExit"));
    struct stat st;
    ASSERT_EQ(stat(run.LogFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(run.LogFiles().back().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(KorvelProcessTest, WithoutDisplayItSaysSo)
{
    ProgramRun run;
    const pid_t pid = run.Start(KORVEL_PROGRAM, {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_TRUE(ExitedWith(run.Wait(pid), 2));
    EXPECT_TRUE(run.LogFiles().empty()) << "nothing started";
}

TEST(KorvelProcessTest, TheFirstRunIsMarkedAndTheNextOneKnowsTheVersion)
{
    // The marks live in the settings; the fixture's folder makes this the machine's first run.
    ProgramRun run;
    StartupProgram program;
    ASSERT_TRUE(ExitedWith(run.Run(program.Path(), {}), 0));
    const std::string first = run.LastLog();
    EXPECT_TRUE(Contains(first, "Prev ver: \n")) << first;
    int32_t mark = -1;
    EXPECT_EQ(run.Settings()->ReadInteger(L"FirstTimeDetection", mark), REG_FOUND);
    std::wstring version;
    EXPECT_EQ(run.Settings()->ReadText(L"LastVersion", version), REG_FOUND);
    EXPECT_EQ(version, L"2.9.4");

    for (const std::string& file : run.LogFiles())
        unlink(file.c_str());
    ASSERT_TRUE(ExitedWith(run.Run(program.Path(), {}), 0));
    EXPECT_TRUE(Contains(run.LastLog(), "Prev ver: 2.9.4"));
}

struct CommandLineRunCase
{
    std::vector<std::string> args;
    std::vector<std::string> logged;
    std::vector<std::string> notLogged;
};

class KorvelCommandLineTest : public ::testing::TestWithParam<CommandLineRunCase>
{
};

TEST_P(KorvelCommandLineTest, EveryArgumentIsLoggedAndStartUpGoesOn)
{
    ProgramRun run;
    StartupProgram program;
    EXPECT_TRUE(ExitedWith(run.Run(program.Path(), GetParam().args), 0));
    const std::string log = run.LastLog();
    for (size_t i = 0; i < GetParam().args.size(); ++i)
        EXPECT_TRUE(Contains(log, "parameter " + std::to_string(i + 1) + ": " + GetParam().args[i])) << i;
    for (const std::string& line : GetParam().logged)
        EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
    for (const std::string& line : GetParam().notLogged)
        EXPECT_FALSE(Contains(log, line)) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KorvelCommandLineTest,
    ::testing::Values(
        CommandLineRunCase{{"-t", "-wt", "Run ü 7", "/nowhere/notes.kvd"},
                           {"Executing in Test mode", "Window title: Run ü 7"},
                           {"Error parsing"}},
        CommandLineRunCase{{"--test_mode"}, {"Executing in Test mode", "Window title: Calvanet Max"}, {}},
        // Outside test mode the title option is ignored.
        CommandLineRunCase{{"-wt", "Ignored"}, {}, {"Window title:", "Executing in Test mode"}},
        CommandLineRunCase{{"a.kvd", "b.kvd"}, {"Error parsing command-line parameters (1)"}, {}},
        CommandLineRunCase{{"--unknown"}, {"Error parsing command-line parameters (1)"}, {}}));

// The usage and a wrong option are answered on the terminal before anything starts, so even without a
// display: nothing is logged and no window is made.
struct EarlyAnswerCase
{
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> out;
    std::vector<std::string> err;
};

class KorvelEarlyAnswerTest : public ::testing::TestWithParam<EarlyAnswerCase>
{
};

TEST_P(KorvelEarlyAnswerTest, TheProgramAnswersOnTheTerminalAndEnds)
{
    ProgramRun run;
    run.mKeepOutput = true;
    const pid_t pid = run.Start(KORVEL_PROGRAM, GetParam().args, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    const int status = run.Wait(pid);
    EXPECT_TRUE(ExitedWith(status, GetParam().exitCode)) << status << "\n" << run.Err();
    for (const std::string& text : GetParam().out)
        EXPECT_TRUE(Contains(run.Out(), text)) << text << "\n" << run.Out();
    for (const std::string& text : GetParam().err)
        EXPECT_TRUE(Contains(run.Err(), text)) << text << "\n" << run.Err();
    if (GetParam().out.empty())
        EXPECT_EQ(run.Out(), "");
    if (GetParam().err.empty())
        EXPECT_EQ(run.Err(), "");
    EXPECT_FALSE(Contains(run.Err(), "no display"));
    EXPECT_TRUE(run.LogFiles().empty()) << "nothing started";
}

INSTANTIATE_TEST_SUITE_P(
    Table, KorvelEarlyAnswerTest,
    ::testing::Values(
        EarlyAnswerCase{{"--help"}, 0, {"Usage: korvel", "--test_mode", "--window_title", "input file"}, {}},
        EarlyAnswerCase{{"-h", "notes.kvd"}, 0, {"Usage: korvel", "-h, --help"}, {}},
        EarlyAnswerCase{{"--bogus"}, 2, {}, {"korvel: ", "bogus", "korvel --help"}},
        EarlyAnswerCase{{"-t", "-x", "notes.kvd"}, 2, {}, {"'x'", "korvel --help"}},
        EarlyAnswerCase{{"-wt"}, 2, {}, {"'wt'", "requires a value"}}));

// Waits up to the limit for the condition, asked every 20 ms.
template <class Condition> bool WaitFor(Condition condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string Describe(const std::vector<Testing::DesktopWindow>& windows)
{
    std::string text;
    for (const Testing::DesktopWindow& window : windows)
        text += "[" + window.title + (window.transient ? ", dialog" : "") + "] ";
    return text;
}

// The questions of the first database's open come up in front of the main window, the one the window
// manager makes active, so that the keys typed reach them: the password, the box of a wrong one and the
// password asked again.
// The database named on the command line (in test mode and outside it), or the last one of the run before.
struct StartUpDatabaseCase
{
    const char* name;
    bool testMode;
    bool last;
};

class KorvelDesktopTest : public ::testing::TestWithParam<StartUpDatabaseCase>
{
};

TEST_P(KorvelDesktopTest, ThePasswordPromptAtStartUpIsInFrontAndAskedAgainInFront)
{
    ProgramRun run;
    const std::string database = run.mDir.File("work/locked.kvd");
    {
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(Utf8ToWide(database), L"secret").mResult, RESULT_OK);
    }
    std::vector<std::string> args;
    if (GetParam().testMode)
        args.push_back("-t");
    if (GetParam().last)
    {
        ASSERT_TRUE(run.Settings()->WriteInteger(L"FirstTimeDetection", 0));
        ASSERT_TRUE(run.Settings()->WriteInteger(L"OpenLastDatabase", 1));
        ASSERT_TRUE(run.Settings()->WriteText(L"/Recent/0", Utf8ToWide(database)));
    }
    else
        args.push_back(database);
    Testing::COwnDesktop desktop;
    ASSERT_TRUE(desktop.Start()) << "Xvfb and openbox";
    // The main window and the prompt race to the window manager: several starts, so that a prompt that
    // may come up below is seen to.
    for (int start = 0; start < 3; ++start)
    {
        SCOPED_TRACE(start);
        const pid_t pid = run.Start(KORVEL_PROGRAM, args, {{"DISPLAY", desktop.Display()}});
        // The window manager sets the active window and the stacking list one after the other: both are
        // waited for, with the main window already shown below the prompt (a prompt that came up first
        // and was then covered by the main window never gets there).
        const bool inFront = WaitFor(
            [&]
            {
                const std::vector<Testing::DesktopWindow> stacking = desktop.Stacking();
                bool mainShown = false;
                for (const Testing::DesktopWindow& window : stacking)
                    mainShown = mainShown || window.title.find("Calvanet Max") != std::string::npos;
                return desktop.ActiveWindow().title == "Password protection" && mainShown &&
                       stacking.back().title == "Password protection";
            },
            std::chrono::seconds(20));
        const std::vector<Testing::DesktopWindow> stacking = desktop.Stacking();
        kill(pid, SIGKILL);
        run.Wait(pid);
        ASSERT_TRUE(inFront) << Describe(stacking);
        ASSERT_TRUE(WaitFor([&] { return desktop.Stacking().empty(); }, std::chrono::seconds(20)));
    }

    const pid_t pid = run.Start(KORVEL_PROGRAM, args, {{"DISPLAY", desktop.Display()}});
    const auto activeIs = [&](const std::string& title, bool dialog)
    {
        // Active and above every other window of the desktop (the two are set one after the other).
        const bool reached = WaitFor(
            [&]
            {
                const Testing::DesktopWindow active = desktop.ActiveWindow();
                const std::vector<Testing::DesktopWindow> stacking = desktop.Stacking();
                return active.title == title && active.transient == dialog && !stacking.empty() &&
                       stacking.back().title == title;
            },
            std::chrono::seconds(20));
        EXPECT_TRUE(reached) << Describe(desktop.Stacking());
        return reached;
    };

    ASSERT_TRUE(activeIs("Password protection", true))
        << "active: " << desktop.ActiveWindow().title << "; " << Describe(desktop.Stacking());
    ASSERT_TRUE(desktop.XDoTool({"type", "--delay", "20", "wrong"}));
    ASSERT_TRUE(desktop.XDoTool({"key", "Return"}));
    ASSERT_TRUE(activeIs("Calvanet Max", true)) << "the box of the wrong password";
    ASSERT_TRUE(desktop.XDoTool({"key", "Return"}));
    ASSERT_TRUE(activeIs("Password protection", true)) << "asked again";
    ASSERT_TRUE(desktop.XDoTool({"type", "--delay", "20", "secret"}));
    ASSERT_TRUE(desktop.XDoTool({"key", "Return"}));
    EXPECT_TRUE(WaitFor([&] { return desktop.ActiveWindow().title.rfind("locked - ", 0) == 0; },
                        std::chrono::seconds(20)))
        << "active: " << desktop.ActiveWindow().title;
    kill(pid, SIGKILL);
    run.Wait(pid);
}

INSTANTIATE_TEST_SUITE_P(Databases, KorvelDesktopTest,
                         ::testing::Values(StartUpDatabaseCase{"CommandLine", false, false},
                                           StartUpDatabaseCase{"CommandLineTestMode", true, false},
                                           StartUpDatabaseCase{"Last", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program itself, copied with its module into a folder of its own, started in another folder with the
// name of a database there: it opens that database, not one of that name beside the program.
TEST(KorvelProcessTest, ADatabaseNamedRelativelyIsOpenedFromTheStartingFolder)
{
    ProgramRun run;
    const std::string program = run.mDir.File("program");
    ASSERT_EQ(mkdir(program.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((program + "/plugins").c_str(), 0700), 0);
    std::ofstream(program + "/korvel", std::ios::binary) << ReadWholeFile(KORVEL_PROGRAM);
    chmod((program + "/korvel").c_str(), 0700);
    std::ofstream(program + "/plugins/korvel.kvp", std::ios::binary)
        << ReadWholeFile(std::string(KORVEL_BIN_DIR) + "/plugins/korvel.kvp");
    const std::string database = run.mDir.File("work/notes.kvd");
    {
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(Utf8ToWide(database), L"").mResult, RESULT_OK);
        ASSERT_EQ(db.CloseDatabase().mResult, RESULT_OK);
    }
    const std::string connection = run.mDir.File("autotest");
    ASSERT_EQ(mkdir(connection.c_str(), 0700), 0);

    const pid_t pid =
        run.Start(program + "/korvel", {"-t", "notes.kvd"}, {{"KORVEL_AUTOTEST_DIR", connection}});
    // Opening selects the root, which names the database file, in the test-mode selection file.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool selected = false;
    while (!selected && std::chrono::steady_clock::now() < limit && waitpid(pid, nullptr, WNOHANG) == 0)
    {
        selected = Contains(ReadWholeFile(connection + "/autotest_selection.txt"), "\tnotes.kvd");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(selected);
    const std::string log = run.LastLog();
    EXPECT_TRUE(Contains(log, "Working directory: " + program)) << log;
    EXPECT_TRUE(Contains(log, "Path: " + database + ", new: 1")) << log;
    struct stat st;
    EXPECT_NE(stat((program + "/notes.kvd").c_str(), &st), 0) << "a database made beside the program";
}

TEST(KorvelProcessTest, OldLogsAreDeletedAtStartAndSwitchingLoggingStartsNewFiles)
{
    ProgramRun run;
    ASSERT_EQ(mkdir(run.LogFolder().c_str(), 0700), 0);
    const std::string old = run.LogFolder() + "/korvel_1000.log";
    const std::string recent = run.LogFolder() + "/korvel_1001.log";
    std::ofstream(old) << "old";
    std::ofstream(recent) << "recent";
    const std::time_t now = std::time(nullptr);
    const utimbuf fiveDaysAgo{now - 5 * 86400, now - 5 * 86400};
    const utimbuf yesterday{now - 86400, now - 86400};
    ASSERT_EQ(utime(old.c_str(), &fiveDaysAgo), 0);
    ASSERT_EQ(utime(recent.c_str(), &yesterday), 0);

    FakePrograms programs;
    const std::string child = programs.ProgramFolder() + "/korvel";
    std::ofstream(child, std::ios::binary) << ReadWholeFile(KORVEL_TEST_CHILD);
    chmod(child.c_str(), 0700);
    EXPECT_TRUE(ExitedWith(run.Run(child, {}, {{"KORVEL_TEST_ACTION", "toggle-logs"}}), 0));

    struct stat st;
    EXPECT_NE(stat(old.c_str(), &st), 0) << "more than two days old";
    EXPECT_EQ(stat(recent.c_str(), &st), 0);
    std::vector<std::string> ours;
    for (const std::string& file : run.LogFiles())
    {
        if (file != recent)
            ours.push_back(ReadWholeFile(file));
    }
    // The first file, then none while logging is off, then a new one.
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_TRUE(Contains(ours[0], "0-th log file in session."));
    EXPECT_TRUE(Contains(ours[0], "Logs are being enabled (before): 0"));
    EXPECT_TRUE(Contains(ours[1], "2-th log file in session."));
    EXPECT_TRUE(Contains(ours[1], "Logs are being enabled (after): 1"));
    EXPECT_FALSE(Contains(ours[1], "(before): 1")) << "written while logging was off";
}

// A copy of the program among the fake box and reporter, with a database open when the crash comes.
class KorvelCrashTest : public ::testing::Test
{
protected:
    explicit KorvelCrashTest(bool boxWaits = false) : mPrograms(boxWaits)
    {
        mChild = mPrograms.ProgramFolder() + "/korvel";
        std::ofstream(mChild, std::ios::binary) << ReadWholeFile(KORVEL_TEST_CHILD);
        chmod(mChild.c_str(), 0700);
        mkdir(mRun.mDir.File("data").c_str(), 0700);
        mDatabase = mRun.mDir.File("data/notes.kvd");
    }

    pid_t Start(const std::string& action)
    {
        return mRun.Start(mChild, {}, {{"KORVEL_TEST_ACTION", action}, {"KORVEL_TEST_DATABASE", mDatabase}});
    }

    std::string Recovered() const { return mRun.mDir.File("data/CrashRecovery/notes.kvd"); }

    void ExpectHandledOnce()
    {
        struct stat st;
        EXPECT_EQ(stat(Recovered().c_str(), &st), 0) << "the recovery copy";
        const auto boxes = mPrograms.Starts("box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(Contains(boxes[0], "Oops! Calvanet has just crashed."));
        EXPECT_TRUE(Contains(boxes[0], mRun.mDir.File("data/CrashRecovery")));
        const auto reports = mPrograms.WaitForStarts("reporter", 1);
        ASSERT_EQ(reports.size(), 1u);
        ASSERT_FALSE(mRun.LogFiles().empty());
        EXPECT_EQ(reports[0], mRun.LogFiles().back());
    }

    FakePrograms mPrograms;
    ProgramRun mRun;
    std::string mChild;
    std::string mDatabase;
};

TEST_F(KorvelCrashTest, ASegmentationFaultIsHandledOnceAndTheProcessEndsByTheSignal)
{
    const int status = mRun.Wait(Start("segv"));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    ExpectHandledOnce();
    const std::string log = mRun.LastLog();
    EXPECT_TRUE(Contains(log, "Unhandled structured exception"));
    EXPECT_TRUE(Contains(log, "SIGSEGV"));
    EXPECT_TRUE(Contains(log, "Call stack: "));
    EXPECT_TRUE(Contains(log, "bakdir=" + mRun.mDir.File("data/CrashRecovery")));
    EXPECT_FALSE(Contains(log, "Prevented double crash"));
}

TEST_F(KorvelCrashTest, AFailedToolkitAssertionCountsAsACrashAndTheAbortAfterItIsOnlyLogged)
{
    const int status = mRun.Wait(Start("assert"));
    EXPECT_TRUE(ExitedWith(status, 1)) << status;
    ExpectHandledOnce();
    const std::string log = mRun.LastLog();
    EXPECT_TRUE(Contains(log, "wxWidgets assert failed"));
    EXPECT_TRUE(Contains(log, "msg: forced by the test"));
    // The program ends through the runtime's terminate, whose abort is the second crash.
    EXPECT_TRUE(Contains(log, "SIGABRT"));
    EXPECT_TRUE(Contains(log, "Prevented double crash"));
}

TEST_F(KorvelCrashTest, AnExceptionOutOfTheMainLoopIsHandledOnceAndShutdownFollows)
{
    const int status = mRun.Wait(Start("exception"));
    EXPECT_TRUE(ExitedWith(status, 0)) << status;
    ExpectHandledOnce();
    const std::string log = mRun.LastLog();
    EXPECT_TRUE(Contains(log, "Unhandled std::exception: forced by the test"));
    EXPECT_TRUE(Contains(log, "Unhandled C++ exception"));
    EXPECT_TRUE(Contains(log, "Korvel::CKvApp::OnExit"));
}

TEST_F(KorvelCrashTest, AnExceptionThatTheToolkitLetsPastItsLoopIsHandledOnceToo)
{
    const int status = mRun.Wait(Start("late-exception"));
    EXPECT_FALSE(ExitedWith(status, 0)) << status;
    ExpectHandledOnce();
    const std::string log = mRun.LastLog();
    EXPECT_TRUE(Contains(log, "Unhandled C++ exception"));
    EXPECT_TRUE(Contains(log, "Korvel::CKvApp::OnExit"));
}

class KorvelDoubleCrashTest : public KorvelCrashTest
{
protected:
    KorvelDoubleCrashTest() : KorvelCrashTest(true) {}
};

TEST_F(KorvelDoubleCrashTest, ACrashWhileTheBoxIsUpIsOnlyLogged)
{
    const pid_t pid = Start("segv");
    ASSERT_EQ(mPrograms.WaitForStarts("box", 1).size(), 1u);
    kill(pid, SIGSEGV);
    const int status = mRun.Wait(pid);
    mPrograms.Release();
    EXPECT_TRUE(ExitedWith(status, 1)) << status;
    EXPECT_TRUE(Contains(mRun.LastLog(), "Prevented double crash"));
    EXPECT_EQ(mPrograms.Starts("box").size(), 1u);
    EXPECT_TRUE(mPrograms.Starts("reporter").empty()) << "the second crash ended the process first";
}

// The module with the embedded browser stays loaded once it was loaded: after an e-mail message was shown
// (its tab restored from the database's workspace), closing the main window ends the program cleanly.
TEST(KorvelProcessTest, AfterAnEmailMessageWasShownTheProgramEndsCleanly)
{
    ProgramRun run;
    const std::string program = run.mDir.File("program");
    ASSERT_EQ(mkdir(program.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((program + "/plugins").c_str(), 0700), 0);
    std::ofstream(program + "/korvel", std::ios::binary) << ReadWholeFile(KORVEL_PROGRAM);
    chmod((program + "/korvel").c_str(), 0700);
    std::ofstream(program + "/plugins/korvel.kvp", std::ios::binary)
        << ReadWholeFile(std::string(KORVEL_BIN_DIR) + "/plugins/korvel.kvp");
    const std::string database = run.mDir.File("work/mail.kvd");
    {
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(Utf8ToWide(database), L"").mResult, RESULT_OK);
        const std::string mime = "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: Lunch\r\n"
                                 "Content-Type: text/html; charset=utf-8\r\n\r\n"
                                 "<html><body><p>Shall we meet at noon?</p></body></html>\r\n";
        std::string blob, why;
        EncodeEmailHeader("Lunch", blob);
        ASSERT_TRUE(CompressStream(mime, blob, nullptr, why)) << why;
        Item item;
        item.KeyText_() = L"Lunch";
        item.DataType_() = L"Email message|F85E241C-467B-11E1-9F74-09A14824019B";
        item.Data_().SetData(reinterpret_cast<const unsigned char*>(blob.data()),
                             static_cast<int32_t>(blob.size()));
        ASSERT_EQ(db.AddItem(item).mResult, RESULT_OK);
        Workspace workspace;
        workspace.mOpenItems = {item.ItemId_()};
        workspace.mCurrentItem = item.ItemId_();
        std::wstring text;
        ASSERT_EQ(SaveWorkspaceText(workspace, text).mResult, RESULT_OK);
        ASSERT_EQ(db.WriteScalarString(L"Workspace", text).mResult, RESULT_OK);
        ASSERT_EQ(db.CloseDatabase().mResult, RESULT_OK);
    }
    const std::string connection = run.mDir.File("autotest");
    ASSERT_EQ(mkdir(connection.c_str(), 0700), 0);
    std::map<std::string, std::string> extra{{"KORVEL_AUTOTEST_DIR", connection}, {"KORVEL_LOG_LEVEL", "0"}};
    if (geteuid() == 0)
        extra["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1";
    const pid_t pid = run.Start(program + "/korvel", {"-t", "mail.kvd"}, extra);
    // The page is shown once its header block went in.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < limit && waitpid(pid, nullptr, WNOHANG) == 0)
    {
        shown = Contains(run.LastLog(), "header block: inserted");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(shown) << run.LastLog();
    EXPECT_GE(Testing::CloseWindowsOf(pid), 1);
    const int status = run.Wait(pid);
    EXPECT_TRUE(ExitedWith(status, 0)) << status;
    const std::string log = run.LastLog();
    EXPECT_TRUE(Contains(log, "Korvel::CEmailRenderer::Load")) << log;
    EXPECT_TRUE(Contains(log, "Korvel::CKvApp::OnExit")) << log;
}

} // namespace
} // namespace Korvel
