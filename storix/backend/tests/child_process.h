// Child processes for the tests of the database file: a second opener in another process, a holder
// killed without cleaning up, and an opener without the test's root rights (CI runs as root, and root
// may write to any file, so read-only cases must run under another user to test anything).
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace Korvel::Testing
{

// Drops to the unprivileged user "nobody" when running as root; returns false on failure.
inline bool DropRootRights()
{
    if (geteuid() != 0)
        return true;
    const gid_t nobodyGroup = 65534;
    const uid_t nobody = 65534;
    return setgroups(0, nullptr) == 0 && setresgid(nobodyGroup, nobodyGroup, nobodyGroup) == 0 &&
           setresuid(nobody, nobody, nobody) == 0;
}

// Runs body in a forked child and returns its exit code (or 128 + signal, -1 when fork fails). The
// child leaves with _exit, so the test program's own state is never torn down twice.
inline int RunInChild(const std::function<int()>& body, bool dropRootRights = false)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        int code = 100;
        if (!dropRootRights || DropRootRights())
            code = body();
        _exit(code);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// A child that runs setUp, reports back, and then waits until it is told to go (or is killed). The
// child's exit code is setUp's answer when that is not 0, else teardown's.
class HoldingChild
{
public:
    HoldingChild(const std::function<int()>& setUp, const std::function<int()>& teardown = [] { return 0; })
    {
        int ready[2];
        int go[2];
        if (pipe(ready) != 0 || pipe(go) != 0)
            return;
        mPid = fork();
        if (mPid == 0)
        {
            close(ready[0]);
            close(go[1]);
            const int code = setUp();
            const char answer = static_cast<char>(code);
            (void)!write(ready[1], &answer, 1);
            if (code != 0)
                _exit(code);
            char c;
            (void)!read(go[0], &c, 1);
            _exit(teardown());
        }
        close(ready[1]);
        close(go[0]);
        mGo = go[1];
        char answer = 1;
        mSetUpCode = read(ready[0], &answer, 1) == 1 ? answer : -1;
        close(ready[0]);
    }
    ~HoldingChild()
    {
        if (mPid > 0)
            Kill();
    }
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    // 0 when the child's setUp succeeded and it is now waiting.
    int SetUpCode() const { return mSetUpCode; }

    // Lets the child run its teardown and returns its exit code.
    int Finish()
    {
        if (mPid <= 0)
            return -1;
        close(mGo);
        return Wait();
    }

    // Ends the child at once, as a crash would: nothing of its teardown runs.
    void Kill()
    {
        if (mPid <= 0)
            return;
        kill(mPid, SIGKILL);
        close(mGo);
        Wait();
    }

private:
    int Wait()
    {
        int status = 0;
        const pid_t pid = mPid;
        mPid = -1;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    pid_t mPid = -1;
    int mGo = -1;
    int mSetUpCode = -1;
};

} // namespace Korvel::Testing
