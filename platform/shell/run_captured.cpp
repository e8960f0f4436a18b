/*
 * Runs a program to its end or to a time limit, passing its standard output to a callback piece by
 * piece and collecting its standard error in the result. Three pipes join parent and child: one
 * for each output stream and one that tells whether the exec worked. The parent first waits for
 * that answer, then polls both outputs until they close or time runs out, and reaps the child
 * last.
 */
#include "run_captured.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_start.h"
#include "utf.h"

extern char** environ;

namespace Korvel::Shell
{

namespace
{

class Fd
{
public:
    Fd() = default;
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Assigning through this reference closes nothing, so it is meant for an Fd that is still
    // empty.
    int& Get() { return mFd; }
    int Value() const { return mFd; }
    void Close()
    {
        if (mFd >= 0)
            close(mFd);
        mFd = -1;
    }

private:
    int mFd = -1;
};

bool MakePipe(Fd& readEnd, Fd& writeEnd)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    readEnd.Get() = ends[0];
    writeEnd.Get() = ends[1];
    return true;
}

// Gives -1 both for a child ended by a signal and for a failed wait, so -1 is never an exit
// status.
int Reap(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

CapturedRun RunProgramCaptured(const std::wstring& path, const std::vector<std::wstring>& args,
                               std::chrono::milliseconds limit,
                               const std::function<void(const char* bytes, size_t count)>& onOutput)
{
    CapturedRun run;
    if (path.empty() || path[0] != L'/')
    {
        run.error = EINVAL;
        return run;
    }
    const std::string program = WideToUtf8(path);
    std::vector<std::string> texts{program};
    for (const std::wstring& arg : args)
        texts.push_back(WideToUtf8(arg));
    std::vector<char*> argv;
    // These pointers lead into texts, which must not change from here on. All of it is built
    // before the fork, since the child of a threaded process must not allocate.
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    Fd outRead, outWrite, errRead, errWrite;
    if (!MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite))
    {
        run.error = errno;
        return run;
    }
    // The child reports a failed exec through a pipe that closes by itself on a successful one.
    Fd reportRead, reportWrite, input;
    if (!MakePipe(reportRead, reportWrite))
    {
        run.error = errno;
        return run;
    }
    input.Get() = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid < 0)
    {
        run.error = errno;
        return run;
    }
    if (pid == 0)
    {
        ResetChildBeforeExec();
        if (input.Value() >= 0)
            dup2(input.Value(), 0);
        // The copies made by dup2 do not carry close-on-exec, so 0, 1 and 2 survive the exec while
        // the pipe ends they came from close.
        dup2(outWrite.Value(), 1);
        dup2(errWrite.Value(), 2);
        execve(program.c_str(), argv.data(), environ);
        const int error = errno;
        ssize_t ignored = write(reportWrite.Value(), &error, sizeof error);
        (void)ignored;
        // Unlike exit, this runs no exit handlers and flushes no buffers copied from the parent.
        _exit(127);
    }
    // While the parent held a write end of its own, the reads below would never see the end of the
    // stream.
    outWrite.Close();
    errWrite.Close();
    reportWrite.Close();
    int execError = 0;
    ssize_t got;
    // Blocks until the exec is decided: 0 bytes mean that it worked, a whole int is the errno of
    // its failure.
    while ((got = read(reportRead.Value(), &execError, sizeof execError)) < 0 && errno == EINTR)
    {
    }
    if (got == static_cast<ssize_t>(sizeof execError))
    {
        Reap(pid);
        run.error = execError;
        return run;
    }
    run.started = true;

    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[32768];
    while (outRead.Value() >= 0 || errRead.Value() >= 0)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // A stream already closed has the value -1 here, which poll skips, leaving its revents at
        // 0.
        pollfd fds[2] = {{outRead.Value(), POLLIN, 0}, {errRead.Value(), POLLIN, 0}};
        // A silent child with a limit of 2500 ms is waited for in steps of about 1000, 1000 and
        // 500 ms.
        const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        // Tests for any event, as a hang-up may come without POLLIN; read then returns 0 and the
        // stream is closed.
        if (fds[0].revents)
        {
            const ssize_t n = read(outRead.Value(), buffer, sizeof buffer);
            if (n > 0)
                onOutput(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                outRead.Close();
        }
        if (fds[1].revents)
        {
            const ssize_t n = read(errRead.Value(), buffer, sizeof buffer);
            if (n > 0)
                run.errorText.append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                errRead.Close();
        }
    }
    run.exitCode = Reap(pid);
    return run;
}

} // namespace Korvel::Shell
