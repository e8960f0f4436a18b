/*
 * Starts other programs through fork and execve, for ordinary code and for a signal handler. The
 * two start functions fork a middle process that forks the program in turn; messages on a
 * close-on-exec pipe bring back the process id, an exec error or, when watched, the wait status,
 * and the end of the pipe tells the caller that no more will come. PreparedCommand does its
 * converting and allocating in Set, so that Run has only an atomic pointer to load before it
 * forks.
 */
#include "spawn.h"

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_start.h"
#include "utf.h"

extern char** environ;

namespace Korvel::Shell
{

namespace
{

// What the started program's helper processes report through the pipe; each message is written whole.
struct Report
{
    int kind; // kPid, kExecError or kExit
    // A process id, an errno value or a raw wait status, according to kind.
    int value;
};
constexpr int kPid = 1;
constexpr int kExecError = 2;
constexpr int kExit = 3; // the program's wait status, from a watching middle process

bool IsAbsolute(const std::wstring& path)
{
    return !path.empty() && path[0] == L'/';
}

// Everything between fork and exec is safe in a signal handler and in the child of a threaded process.
[[noreturn]] void ExecInChild(const char* path, char* const* argv, int reportFd)
{
    ResetChildBeforeExec();
    execve(path, argv, environ);
    if (reportFd >= 0)
    {
        const Report report{kExecError, errno};
        ssize_t ignored = write(reportFd, &report, sizeof report);
        (void)ignored;
    }
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed a second time.
    _exit(127);
}

// Returns the raw wait status, or -1 when waitpid fails for a reason other than an interrupting
// signal.
int WaitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

// The path and the arguments as the exec call takes them, made before any fork: a child may not allocate.
struct ArgVector
{
    ArgVector(const std::string& file, const std::vector<std::wstring>& args)
    {
        strings.reserve(args.size() + 1);
        strings.push_back(file);
        for (const std::wstring& arg : args)
            strings.push_back(WideToUtf8(arg));
        // Pointers are taken only once strings is complete: a later push_back could move the
        // strings, and a short one may keep its characters inside the object.
        for (std::string& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
    }
    // A copy's argv would still point into the strings of the original.
    ArgVector(const ArgVector&) = delete;
    ArgVector& operator=(const ArgVector&) = delete;

    std::vector<std::string> strings;
    std::vector<char*> argv;
};

} // namespace

SpawnOutcome StartProgram(const std::wstring& path, const std::vector<std::wstring>& args)
{
    SpawnOutcome outcome;
    if (!IsAbsolute(path))
    {
        outcome.error = EINVAL;
        return outcome;
    }
    // Everything the children need is made before the fork: they may not allocate.
    const std::string file = WideToUtf8(path);
    ArgVector command(file, args);
    char** const argvData = command.argv.data();

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
    {
        outcome.error = errno;
        return outcome;
    }
    // Two forks: the middle process ends at once, so the program is adopted by the system's reaper and
    // never waits as a zombie for us to collect it.
    const pid_t middle = fork();
    if (middle < 0)
    {
        outcome.error = errno;
        close(report[0]);
        close(report[1]);
        return outcome;
    }
    if (middle == 0)
    {
        close(report[0]);
        const pid_t program = _Fork();
        if (program == 0)
        {
            setsid();
            ExecInChild(argvData[0], argvData, report[1]);
        }
        // Sent whether or not the program's exec works out, so after a failed exec kPid and
        // kExecError may arrive in either order.
        const Report message{program > 0 ? kPid : kExecError, program > 0 ? program : errno};
        ssize_t ignored = write(report[1], &message, sizeof message);
        (void)ignored;
        _exit(0);
    }
    // Our own copy of the write end has to go, or the loop below would never see the end of the
    // pipe.
    close(report[1]);
    // The pipe ends when the middle process has ended and the program has been executed (close-on-exec)
    // or has failed to be.
    Report message;
    ssize_t got;
    while ((got = read(report[0], &message, sizeof message)) != 0)
    {
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (got != sizeof message)
            break;
        if (message.kind == kPid)
            outcome.pid = message.value;
        else
            outcome.error = message.value;
    }
    close(report[0]);
    WaitFor(middle);
    // A pid proves only the second fork; it takes the absence of an error as well to show that the
    // exec went through.
    outcome.started = outcome.pid > 0 && outcome.error == 0;
    if (!outcome.started)
    {
        outcome.pid = 0;
        // Neither message came, as when the middle process was killed early: a failed start still
        // carries a nonzero error.
        if (outcome.error == 0)
            outcome.error = ECHILD;
    }
    return outcome;
}

// Here the middle process stays as the program's parent and keeps the write end of the pipe open,
// so the read loop lasts until the program has ended or the limit has passed. When the middle
// process then exits, a program still running is adopted by the reaper.
WatchedStart StartProgramWatched(const std::wstring& path, const std::vector<std::wstring>& args,
                                 std::chrono::milliseconds limit)
{
    WatchedStart outcome;
    if (!IsAbsolute(path))
    {
        outcome.error = EINVAL;
        return outcome;
    }
    const std::string file = WideToUtf8(path);
    ArgVector command(file, args);
    char** const argvData = command.argv.data();

    // In memory, not a pipe: a program still running after the limit may go on writing to it unread.
    const int errors = memfd_create("korvel-started-stderr", MFD_CLOEXEC);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
    {
        outcome.error = errno;
        if (errors >= 0)
            close(errors);
        return outcome;
    }
    const long long limitNs = static_cast<long long>(limit.count()) * 1000000LL;
    const pid_t middle = fork();
    if (middle < 0)
    {
        outcome.error = errno;
        close(report[0]);
        close(report[1]);
        if (errors >= 0)
            close(errors);
        return outcome;
    }
    if (middle == 0)
    {
        // Only calls that are safe in the child of a threaded process from here on.
        close(report[0]);
        const pid_t program = _Fork();
        if (program == 0)
        {
            setsid();
            // dup2 leaves the new descriptor without close-on-exec, so it survives the exec. When
            // the memory file could not be made, the program keeps our standard error and
            // errorText stays empty.
            if (errors >= 0)
                dup2(errors, STDERR_FILENO);
            ExecInChild(argvData[0], argvData, report[1]);
        }
        const Report message{program > 0 ? kPid : kExecError, program > 0 ? program : errno};
        ssize_t ignored = write(report[1], &message, sizeof message);
        if (program > 0)
        {
            timespec start;
            clock_gettime(CLOCK_MONOTONIC, &start);
            // waitpid gives 0 while the program runs, so each round looks, checks the clock and
            // naps for 10 ms. A limit of zero still gets one look.
            for (;;)
            {
                int status = 0;
                const pid_t got = waitpid(program, &status, WNOHANG);
                if (got == program)
                {
                    const Report ended{kExit, status};
                    ignored = write(report[1], &ended, sizeof ended);
                    break;
                }
                if (got < 0 && errno != EINTR)
                    break;
                timespec now;
                clock_gettime(CLOCK_MONOTONIC, &now);
                // The nanosecond part may be negative: from 1.9 s to 2.1 s it is 1000000000 -
                // 800000000, which is 200000000.
                const long long spent =
                    (now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec);
                if (spent >= limitNs)
                    break;
                const timespec nap{0, 10000000};
                nanosleep(&nap, nullptr);
            }
        }
        (void)ignored;
        _exit(0);
    }
    close(report[1]);
    Report message;
    ssize_t got;
    int pid = 0;
    while ((got = read(report[0], &message, sizeof message)) != 0)
    {
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (got != sizeof message)
            break;
        if (message.kind == kPid)
            pid = message.value;
        else if (message.kind == kExit)
        {
            outcome.ended = true;
            outcome.exitCode = WIFEXITED(message.value) ? WEXITSTATUS(message.value) : -1;
        }
        else
            outcome.error = message.value;
    }
    close(report[0]);
    WaitFor(middle);
    // A failed exec leaves through _exit(127), which the watcher may report as an ordinary end;
    // the error is what keeps started false then.
    outcome.started = pid > 0 && outcome.error == 0;
    if (!outcome.started && outcome.error == 0)
        outcome.error = ECHILD;
    if (errors >= 0)
    {
        char text[4096];
        // The program shares this file's offset through its inherited descriptor. pread reads from
        // the start without depending on that offset or moving it under a program that is still
        // writing.
        const ssize_t n = pread(errors, text, sizeof text, 0);
        if (n > 0)
            outcome.errorText.assign(text, static_cast<size_t>(n));
        close(errors);
    }
    return outcome;
}

struct PreparedCommand::Buffer
{
    std::vector<std::string> strings;
    std::vector<char*> argv;
};

PreparedCommand::PreparedCommand() : mCurrent(nullptr), mRetired(nullptr) {}

PreparedCommand::~PreparedCommand()
{
    delete mCurrent.load();
    delete mRetired;
}

bool PreparedCommand::Set(const std::wstring& path, const std::vector<std::wstring>& args)
{
    if (!IsAbsolute(path))
        return false;
    auto* buffer = new Buffer;
    buffer->strings.push_back(WideToUtf8(path));
    for (const std::wstring& arg : args)
        buffer->strings.push_back(WideToUtf8(arg));
    for (std::string& s : buffer->strings)
        buffer->argv.push_back(s.data());
    buffer->argv.push_back(nullptr);
    // A replaced buffer outlives one more change: after setting A, B and C, A is freed, B is
    // retired and C is current. mRetired is not atomic, so calls of Set and Clear must not overlap
    // one another.
    delete mRetired;
    mRetired = mCurrent.exchange(buffer);
    return true;
}

void PreparedCommand::Clear()
{
    delete mRetired;
    mRetired = mCurrent.exchange(nullptr);
}

bool PreparedCommand::IsSet() const
{
    return mCurrent.load() != nullptr;
}

// There is no report pipe here, so an exec failure shows only as status 127 when waiting, and not
// at all when detached. Detached, the child waited for is a middle process that exits with 0 or 1
// to say whether its own fork worked.
int PreparedCommand::Run(bool wait) const
{
    const Buffer* buffer = mCurrent.load();
    if (!buffer)
        return -1;
    const char* path = buffer->argv[0];
    char* const* argv = buffer->argv.data();
    const pid_t child = _Fork();
    if (child < 0)
        return -1;
    if (child == 0)
    {
        if (!wait)
        {
            const pid_t program = _Fork();
            if (program != 0)
                _exit(program > 0 ? 0 : 1);
            setsid();
        }
        ExecInChild(path, argv, -1);
    }
    const int status = WaitFor(child);
    if (status < 0 || !WIFEXITED(status))
        return -1;
    if (wait)
        return WEXITSTATUS(status);
    return WEXITSTATUS(status) == 0 ? 0 : -1;
}

} // namespace Korvel::Shell
