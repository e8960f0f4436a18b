// The crash filter: handlers for the signals of a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), run on
// an alternate stack so that a stack overflow is caught as well. The program gives one hook, which runs
// inside the signal handler on the thread that crashed.
//
// Nothing may stop a plug-in module or a library from installing handlers of its own, so the program
// installs the filter again after it loads each module (InstallCrashFilter again, with the same hook).
//
// The hook runs in signal context: it may only use calls that are safe in a signal handler. It must not
// allocate, lock, log through the logger or touch the toolkit. What it can do: read flags, write prepared
// text to a file descriptor (WriteToFd, WriteBacktrace below), and start a helper program whose argument
// vector was prepared beforehand (PreparedCommand in spawn.h), which does the real work in a process of its
// own. A crash inside the hook enters the hook again (the program's once-only mark decides what then).
#pragma once

#include <cstdint>

namespace Korvel::Shell
{

struct CrashInfo
{
    int signal = 0;
    int code = 0;                  // si_code
    const void* address = nullptr; // the faulting address, where the signal gives one
};

// What the process does once the hook returns.
enum class CrashAnswer
{
    SystemHandling, // the signal's default action follows: the process ends by the signal (and may dump core)
    EndQuietly,     // the process ends at once with exit status 1, nothing more runs
};

using CrashHook = CrashAnswer (*)(const CrashInfo& info);

// Installs (or installs again) the handlers of the five signals and the alternate stack of the calling
// thread, with the hook. The hook replaces an earlier one. False when a handler could not be installed.
bool InstallCrashFilter(CrashHook hook);

// True when all five signals are handled by the filter now (and not by handlers someone installed since).
bool IsCrashFilterInstalled();

// Gives the calling thread an alternate stack of its own, so that a stack overflow on it is caught too.
// Threads without one still run the filter, on their own stack. False when no stack could be had.
bool PrepareThreadForCrashes();

// Signal-safe writers for the hook. The text must be NUL-terminated; numbers are written in decimal.
void WriteToFd(int fd, const char* text);
void WriteNumberToFd(int fd, long long number);
// The call stack of the calling thread, one frame a line, as the C library can name the frames.
void WriteBacktrace(int fd);

// Name of a crash signal ("SIGSEGV" ...), "signal" for any other; signal-safe.
const char* CrashSignalName(int signal);

} // namespace Korvel::Shell
