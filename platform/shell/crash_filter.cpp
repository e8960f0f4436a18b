#include "crash_filter.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <execinfo.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Korvel::Shell
{

namespace
{

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::atomic<CrashHook> gHook{nullptr};
// How many crash handlers run now, on all threads; a hook that keeps crashing is not entered forever.
std::atomic<int> gDepth{0};
constexpr int kMaxDepth = 3;

// An alternate stack big enough for the hook and a fork, whatever the C library's minimum says.
constexpr size_t kAltStackSize = 256 * 1024;
thread_local void* tAltStack = nullptr;

[[noreturn]] void EndBySignal(int sig)
{
    struct sigaction standard;
    std::memset(&standard, 0, sizeof standard);
    standard.sa_handler = SIG_DFL;
    sigaction(sig, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    // A signal whose default is not to end the process cannot come here; end it all the same.
    _exit(128 + sig);
}

void OnCrashSignal(int sig, siginfo_t* info, void*)
{
    if (gDepth.fetch_add(1) >= kMaxDepth)
        EndBySignal(sig);
    CrashInfo crash;
    crash.signal = sig;
    if (info)
    {
        crash.code = info->si_code;
        if (sig != SIGABRT)
            crash.address = info->si_addr;
    }
    const CrashHook hook = gHook.load();
    const CrashAnswer answer = hook ? hook(crash) : CrashAnswer::SystemHandling;
    if (answer == CrashAnswer::EndQuietly)
        _exit(1);
    EndBySignal(sig);
}

} // namespace

bool PrepareThreadForCrashes()
{
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= kAltStackSize)
        return true;
    if (!tAltStack)
    {
        // Kept for the thread's life: a stack that a handler may run on is never freed under it.
        void* memory =
            mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        tAltStack = memory;
    }
    stack_t stack;
    stack.ss_sp = tAltStack;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    return sigaltstack(&stack, nullptr) == 0;
}

bool InstallCrashFilter(CrashHook hook)
{
    gHook.store(hook);
    // The first backtrace loads the unwinder, which allocates: that must not first happen in a handler.
    void* frame[1];
    backtrace(frame, 1);
    PrepareThreadForCrashes();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &OnCrashSignal;
    // Not deferred: a crash inside the hook comes back to the hook, which knows it is the second.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    bool all = true;
    for (int sig : kCrashSignals)
        all = sigaction(sig, &action, nullptr) == 0 && all;
    return all;
}

bool IsCrashFilterInstalled()
{
    for (int sig : kCrashSignals)
    {
        struct sigaction current;
        if (sigaction(sig, nullptr, &current) != 0 || !(current.sa_flags & SA_SIGINFO) ||
            current.sa_sigaction != &OnCrashSignal)
            return false;
    }
    return true;
}

void WriteToFd(int fd, const char* text)
{
    size_t size = std::strlen(text);
    while (size > 0)
    {
        const ssize_t written = write(fd, text, size);
        if (written <= 0)
            return;
        text += written;
        size -= static_cast<size_t>(written);
    }
}

void WriteNumberToFd(int fd, long long number)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    *--p = '\0';
    // Works on the negative side, where the most negative number fits too.
    const bool negative = number < 0;
    long long rest = negative ? number : -number;
    do
    {
        *--p = static_cast<char>('0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative)
        *--p = '-';
    WriteToFd(fd, p);
}

void WriteBacktrace(int fd)
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
}

const char* CrashSignalName(int signal)
{
    switch (signal)
    {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

} // namespace Korvel::Shell
