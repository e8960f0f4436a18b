// What the capture tests share: programs of their own started and ended (the owner of the primary
// selection, xdotool, a second copy of the program), and a record of the balloons.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/window.h>

#include "tray_baloon.h"

extern char** environ;

namespace Korvel::Testing
{

// A program started with the arguments and the extra variables; its standard output is readable.
class ChildProgram
{
public:
    ChildProgram() = default;
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    ~ChildProgram() { Stop(); }

    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& extra = {},
               const std::vector<std::string>& unset = {})
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return false;
        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e)
        {
            const std::string entry = *e;
            const auto eq = entry.find('=');
            if (eq != std::string::npos)
                env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const std::string& name : unset)
            env.erase(name);
        for (const auto& [name, value] : extra)
            env[name] = value;
        std::vector<std::string> envStrings;
        for (const auto& [name, value] : env)
            envStrings.push_back(name + "=" + value);
        std::vector<char*> argv, envp;
        for (std::string& s : argStrings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        for (std::string& s : envStrings)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        mPid = fork();
        if (mPid == 0)
        {
            dup2(out[1], 1);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        mOut = out[0];
        return mPid > 0;
    }

    // Waits up to the limit for the line on the standard output.
    bool WaitForLine(const std::string& line, int limitMs = 20000)
    {
        return WaitForText(line + "\n", limitMs);
    }

    // Waits up to the limit for the text anywhere on the standard output.
    bool WaitForText(const std::string& text, int limitMs = 20000)
    {
        std::string got;
        while (got.find(text) == std::string::npos)
        {
            pollfd wait{mOut, POLLIN, 0};
            if (poll(&wait, 1, limitMs) <= 0)
                return false;
            char buffer[256];
            const ssize_t n = read(mOut, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            got.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    // Waits for the program's end; its exit status, -1 when it did not end within the limit (it is then
    // killed).
    int Wait(int limitMs = 20000)
    {
        for (int waited = 0; mPid > 0; waited += 10)
        {
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid)
            {
                mPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (waited >= limitMs)
            {
                Stop();
                return -1;
            }
            usleep(10000);
        }
        return -1;
    }

    void Stop()
    {
        if (mPid > 0)
        {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
        if (mOut >= 0)
            close(mOut);
        mOut = -1;
    }

    pid_t Pid() const { return mPid; }

private:
    pid_t mPid = -1;
    int mOut = -1;
};

// Strikes the keys as the keyboard would, through the server's test extension.
inline bool StrikeKeys(const std::string& keys)
{
    ChildProgram xdotool;
    return xdotool.Start("/usr/bin/xdotool", {"key", keys}) && xdotool.Wait() == 0;
}

struct RecordedBaloon
{
    std::wstring title;
    std::wstring message;
    int kind;
};

// Records the balloons instead of showing them, while it lives.
class BaloonRecord : public IBaloonSink
{
public:
    bool Show(const wxString& title, const wxString& message, int kind, wxWindow*) override
    {
        mShown.push_back(RecordedBaloon{title.ToStdWstring(), message.ToStdWstring(), kind});
        mUp = true;
        return true;
    }
    void Close() override
    {
        if (mUp)
            ++mClosed;
        mUp = false;
    }

    std::vector<RecordedBaloon> mShown;
    int mClosed = 0;
    bool mUp = false;

private:
    CBaloonSinkOverride mOverride{*this};
};

} // namespace Korvel::Testing
