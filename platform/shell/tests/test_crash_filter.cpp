// The crash filter catches every crash signal in the process that crashed, on an alternate stack, runs the
// program's hook there, and then ends the process as the hook answers. Each crash happens in a child process
// (a death test), which the test watches from outside.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "crash_filter.h"
#include "spawn.h"
#include "temp_dir.h"
#include "utf.h"

using namespace Korvel::Shell;

namespace
{

// The crashes are meant: they leave no core files behind.
void InstallWithoutCoreDumps(CrashHook hook)
{
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    InstallCrashFilter(hook);
}

volatile int gZero = 0;
volatile int gOne = 1;
volatile int* volatile gNowhere = nullptr;
volatile sig_atomic_t gHandled = 0;
volatile sig_atomic_t gDepthSeen = 0;

// Signal-safe, like every hook: it writes what it saw to the standard error for the test to read.
CrashAnswer ReportAndLetTheSystemEnd(const CrashInfo& info)
{
    WriteToFd(2, "caught ");
    WriteToFd(2, CrashSignalName(info.signal));
    WriteToFd(2, "\n");
    return CrashAnswer::SystemHandling;
}

CrashAnswer ReportAndEndQuietly(const CrashInfo& info)
{
    WriteToFd(2, "quietly ");
    WriteToFd(2, CrashSignalName(info.signal));
    WriteToFd(2, "\n");
    return CrashAnswer::EndQuietly;
}

// Crashes again inside the hook; the second entry knows that the first one ran.
CrashAnswer CrashAgain(const CrashInfo& info)
{
    if (gHandled)
    {
        WriteToFd(2, "Prevented double crash\n");
        return CrashAnswer::SystemHandling;
    }
    gHandled = 1;
    *gNowhere = 1;
    return CrashAnswer::SystemHandling;
}

volatile bool gBottomless = true;

int Recurse(int depth)
{
    if (!gBottomless)
        return 0;
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}

void BusError()
{
    // Touching a mapped page past the end of its file.
    char path[] = "/tmp/korvel-bus-XXXXXX";
    const int fd = mkstemp(path);
    unlink(path);
    auto* page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    page[0] = 1;
}

struct CrashCase
{
    const char* name;
    void (*crash)();
    int signal;
};

const CrashCase kCrashes[] = {
    {"null write", [] { *gNowhere = 1; }, SIGSEGV},
    {"stack overflow", [] { Recurse(0); }, SIGSEGV},
    {"bus error", BusError, SIGBUS},
    {"division by zero", [] { gZero = gOne / gZero; }, SIGFPE},
    {"illegal instruction", [] { __builtin_trap(); }, SIGILL},
    {"abort", [] { std::abort(); }, SIGABRT},
};

class CrashSignals : public ::testing::TestWithParam<CrashCase>
{
};

} // namespace

TEST_P(CrashSignals, HookRunsAndTheProcessEndsByTheSignal)
{
    const CrashCase& crash = GetParam();
    EXPECT_EXIT(
        {
            InstallWithoutCoreDumps(&ReportAndLetTheSystemEnd);
            crash.crash();
        },
        ::testing::KilledBySignal(crash.signal), std::string("caught ") + CrashSignalName(crash.signal))
        << crash.name;
}

TEST_P(CrashSignals, HookCanEndTheProcessQuietly)
{
    const CrashCase& crash = GetParam();
    EXPECT_EXIT(
        {
            InstallWithoutCoreDumps(&ReportAndEndQuietly);
            crash.crash();
        },
        ::testing::ExitedWithCode(1), std::string("quietly ") + CrashSignalName(crash.signal))
        << crash.name;
}

INSTANTIATE_TEST_SUITE_P(AllKinds, CrashSignals, ::testing::ValuesIn(kCrashes));

TEST(CrashFilter, HandlersReplacedByAModuleAreInstalledAgain)
{
    EXPECT_EXIT(
        {
            InstallWithoutCoreDumps(&ReportAndLetTheSystemEnd);
            if (!IsCrashFilterInstalled())
                _exit(10);
            // What a module may do when it loads.
            signal(SIGSEGV, SIG_DFL);
            if (IsCrashFilterInstalled())
                _exit(11);
            InstallCrashFilter(&ReportAndLetTheSystemEnd);
            if (!IsCrashFilterInstalled())
                _exit(12);
            *gNowhere = 1;
        },
        ::testing::KilledBySignal(SIGSEGV), "caught SIGSEGV");
}

TEST(CrashFilter, CrashInsideTheHookEntersTheHookAgain)
{
    EXPECT_EXIT(
        {
            InstallWithoutCoreDumps(&CrashAgain);
            *gNowhere = 1;
        },
        ::testing::KilledBySignal(SIGSEGV), "Prevented double crash");
}

TEST(CrashFilter, CrashOnAnotherThreadIsCaught)
{
    EXPECT_EXIT(
        {
            InstallWithoutCoreDumps(&ReportAndLetTheSystemEnd);
            std::thread worker(
                []
                {
                    PrepareThreadForCrashes();
                    Recurse(0);
                });
            worker.join();
        },
        ::testing::KilledBySignal(SIGSEGV), "caught SIGSEGV");
}

namespace
{

PreparedCommand* gReporter = nullptr;

CrashAnswer StartTheReporter(const CrashInfo&)
{
    WriteBacktrace(2);
    const int status = gReporter->Run(true);
    WriteToFd(2, "reporter ended with ");
    WriteNumberToFd(2, status);
    WriteToFd(2, "\n");
    return CrashAnswer::EndQuietly;
}

} // namespace

// The way the program hands a crash over: a helper program, prepared beforehand, started from the handler
// with its arguments, the log path with blanks among them.
TEST(CrashFilter, HookStartsAPreparedProgramWithItsArguments)
{
    Korvel::Testing::TempDir dir;
    const std::string script = dir.File("reporter.sh");
    const std::string out = dir.File("argv.txt");
    {
        std::ofstream file(script);
        file << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$KV_REPORTER_OUT\"\nexit 3\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    setenv("KV_REPORTER_OUT", out.c_str(), 1);
    EXPECT_EXIT(
        {
            static PreparedCommand reporter;
            reporter.Set(Korvel::Utf8ToWide(script), {L"/tmp/Calvanet Max/korvel_1700000000.log", L"2"});
            gReporter = &reporter;
            InstallWithoutCoreDumps(&StartTheReporter);
            *gNowhere = 1;
        },
        ::testing::ExitedWithCode(1), "reporter ended with 3");
    std::ifstream result(out);
    std::string first, second;
    std::getline(result, first);
    std::getline(result, second);
    EXPECT_EQ(first, "/tmp/Calvanet Max/korvel_1700000000.log");
    EXPECT_EQ(second, "2");
    unsetenv("KV_REPORTER_OUT");
}

TEST(CrashFilter, DecimalNumbersAreWrittenWhole)
{
    Korvel::Testing::TempDir dir;
    const std::string path = dir.File("n.txt");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    for (long long n : {0LL, 7LL, -42LL, 1700000000LL, static_cast<long long>(INT64_MIN)})
    {
        WriteNumberToFd(fd, n);
        WriteToFd(fd, " ");
    }
    close(fd);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "0 7 -42 1700000000 -9223372036854775808 ");
}
