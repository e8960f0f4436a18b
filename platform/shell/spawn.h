// Starting another program: by absolute path, with an argument vector, never through a shell and never by a
// bare name looked up on PATH, and without waiting for it. The program runs detached (its parent is the
// system's reaper, not us), so no ended child is ever left behind as a zombie.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace Korvel::Shell
{

struct SpawnOutcome
{
    bool started = false;
    int error = 0; // errno: EINVAL for a relative or empty path, else why the program could not be executed
    int pid = 0;   // of the started program; 0 when not started

    explicit operator bool() const { return started; }
};

// Starts the program at the absolute path with the arguments (argv[0] is the path itself). Returns once the
// program has been executed or has failed to be; the program's outcome is not waited for. The started
// program inherits the environment, the working directory and the three standard streams, and no other
// file this process has open.
SpawnOutcome StartProgram(const std::wstring& path, const std::vector<std::wstring>& args);

struct WatchedStart
{
    bool started = false;
    int error = 0;         // as SpawnOutcome's
    bool ended = false;    // it ended within the limit
    int exitCode = -1;     // its exit status once ended; -1 when killed by a signal
    std::string errorText; // the first few KiB it wrote to standard error within the limit
};

// Starts the program as StartProgram does, its standard error going to a buffer in memory, and waits up
// to the limit for it to end, for programs that hand the work on and report in their exit status (the
// desktop's opener). A program still running at the limit is left running, detached as StartProgram's.
WatchedStart StartProgramWatched(const std::wstring& path, const std::vector<std::wstring>& args,
                                 std::chrono::milliseconds limit);

// A command made ready in ordinary code and run later from a signal handler, where nothing may allocate or
// take a lock: the argument strings are copied into buffers of their own when the command is set, and Run
// uses only calls that are safe in a signal handler. Set may be called again at any time (say, when the log
// file changes); a Run on another thread at that moment uses either the old or the new command, whole.
class PreparedCommand
{
public:
    PreparedCommand();
    ~PreparedCommand();
    PreparedCommand(const PreparedCommand&) = delete;
    PreparedCommand& operator=(const PreparedCommand&) = delete;

    // False (and the command unchanged) for a relative or empty path.
    bool Set(const std::wstring& path, const std::vector<std::wstring>& args);
    void Clear();
    bool IsSet() const;

    // Signal-safe. Starts the command; with wait, returns once it has ended (its exit status, or -1 when it
    // could not be started or was killed by a signal); without, runs it detached and returns 0 when it was
    // forked (-1 when not). Nothing set: -1.
    int Run(bool wait) const;

private:
    struct Buffer;
    std::atomic<Buffer*> mCurrent; // read by Run; swapped by Set
    Buffer*
        mRetired; // the one before, freed by the next Set, so that a Run in flight never reads freed memory
};

} // namespace Korvel::Shell
