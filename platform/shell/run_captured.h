// Running another program to its end and taking what it writes: by absolute path, with an argument vector,
// never through a shell. Both of its output pipes are read as data arrives, so a program that writes much
// to one of them never blocks on the other; one that runs past the time limit is killed.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace Korvel::Shell
{

struct CapturedRun
{
    bool started = false;
    int error = 0;         // errno when not started: EINVAL for a relative path, else why it could not run
    bool timedOut = false; // killed at the time limit; what it wrote is still handed back
    int exitCode = -1;     // its exit status; -1 when killed by a signal or not started
    std::string errorText; // standard error, whole
};

// Runs the program at the absolute path with the arguments (argv[0] is the path itself) and no standard
// input; each block of standard output goes to onOutput as it arrives. Returns once the program has ended
// and both pipes are closed, or once it has been killed at the limit and reaped.
CapturedRun RunProgramCaptured(const std::wstring& path, const std::vector<std::wstring>& args,
                               std::chrono::milliseconds limit,
                               const std::function<void(const char* bytes, size_t count)>& onOutput);

} // namespace Korvel::Shell
