// A settings store and a cache folder of the test's own, so that recovery marks and opened copies never
// touch the user's; and a child process that takes a recovery mark and then waits to be killed, as a run
// of the program that ends abnormally while a file is open outside.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "file_bytes.h"
#include "file_recovery.h"
#include "registry_store.h"
#include "test_process.h"
#include "utf.h"

namespace Korvel::Testing
{

// A folder for one test inside the test program's scratch folder. The toolkit's libraries note the user's
// folders from the environment the first time they look and write there afterwards (the file chooser
// does), so what they write after this folder went lands in the program's scratch folder, which goes at
// the end of the program, instead of counting as left behind by a test.
class ScratchDir
{
public:
    ScratchDir()
    {
        std::string pattern = ProgramScratchFolder() + "/test-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            mPath = buf.data();
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }
    std::wstring WFile(const std::string& name) const { return Utf8ToWide(File(name)); }

private:
    std::string mPath;
};

class RecoveryEnv
{
public:
    RecoveryEnv()
    {
        for (const char* name : {"XDG_CONFIG_HOME", "KORVEL_SYSTEM_CONFIG_DIR", "XDG_CACHE_HOME", "KorvelRegKey"})
        {
            const char* v = std::getenv(name);
            mSaved[name] = {v != nullptr, v ? v : ""};
        }
        setenv("XDG_CONFIG_HOME", mDir.File("config").c_str(), 1);
        setenv("KORVEL_SYSTEM_CONFIG_DIR", mDir.File("system").c_str(), 1);
        setenv("XDG_CACHE_HOME", mDir.File("cache").c_str(), 1);
        setenv("KorvelRegKey", "KorvelCalvanet", 1);
    }
    ~RecoveryEnv()
    {
        for (const auto& [name, value] : mSaved)
        {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    CRegistryStore& Store() { return *CRegistryStore::Application(); }
    static std::wstring ValueOf(const std::wstring& path) { return std::wstring(kRecoveryGroup) + L"/" + path; }

    ScratchDir mDir;

private:
    std::map<std::string, std::pair<bool, std::string>> mSaved;
};

// A child that marks the copy and waits; Kill ends it as a crash would (SIGKILL: nothing runs after).
class MarkingChild
{
public:
    explicit MarkingChild(const std::wstring& copyPath)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        mPid = fork();
        if (mPid == 0)
        {
            close(ready[0]);
            CRecoveryLock lock(nullptr);
            lock.Lock(copyPath);
            const char answer = lock.IsHolding() ? 'y' : 'n';
            if (write(ready[1], &answer, 1) != 1)
                _exit(2);
            for (;;)
                pause();
        }
        close(ready[1]);
        char answer = 0;
        mMarked = mPid > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
    }
    ~MarkingChild() { Kill(); }

    bool Marked() const { return mMarked; }
    void Kill()
    {
        if (mPid <= 0)
            return;
        kill(mPid, SIGKILL);
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = -1;
    }

private:
    pid_t mPid = -1;
    bool mMarked = false;
};

} // namespace Korvel::Testing
