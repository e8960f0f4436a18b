// A private settings store for one test: the user's and the machine-wide folders and the folder of
// running marks all point into a temporary folder, and the test's log can be read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

#include "logger.h"
#include "registry_store.h"
#include "temp_dir.h"

namespace Korvel::Testing
{

// Gives each test its own settings folders by redirecting environment variables into a temporary
// folder, and restores them afterwards. SetUp saves the old values and the log's file name before
// changing them, and TearDown puts them back. In between, tests can plant a machine-wide file,
// check for a user file and read the log through ReadFileBytes, which returns an empty string for
// a file it cannot open.
inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class SettingsEnvTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name :
             {"XDG_CONFIG_HOME", "KORVEL_SYSTEM_CONFIG_DIR", "KorvelRegKey", "XDG_RUNTIME_DIR", "HOME"})
        {
            const char* v = std::getenv(name);
            // The flag keeps an unset variable apart from an empty one, so TearDown can unset it
            // again.
            mSavedEnv[name] = {v != nullptr, v ? v : ""};
        }
        mkdir(mDir.File("runtime").c_str(), 0700);
        mkdir(mDir.File("home").c_str(), 0700);
        setenv("XDG_CONFIG_HOME", mDir.File("config").c_str(), 1);
        setenv("KORVEL_SYSTEM_CONFIG_DIR", mDir.File("system").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", mDir.File("runtime").c_str(), 1);
        setenv("HOME", mDir.File("home").c_str(), 1);
        unsetenv("KorvelRegKey");
        // Must be read before Open switches the log to the test's file.
        mSavedLog = gLogFile.GetFilename();
        gLogFile.Open(mDir.WFile("test.log"));
    }
    void TearDown() override
    {
        for (const auto& [name, value] : mSavedEnv)
        {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // Moves the log out of the temporary folder before mDir is destroyed.
        gLogFile.Open(mSavedLog.empty() ? L"NUL" : mSavedLog);
    }

    CRegistryStore& Store() { return *CRegistryStore::Application(); }
    std::string Log() const { return ReadFileBytes(mDir.File("test.log")); }
    bool UserFileExists() const
    {
        return std::ifstream(mDir.File("config/KorvelCalvanet/registry.conf")).good();
    }
    void WriteSystemFile(const std::string& bytes)
    {
        mkdir(mDir.File("system").c_str(), 0700);
        mkdir(mDir.File("system/KorvelCalvanet").c_str(), 0700);
        // The unnamed stream closes at the end of this statement, so the file is complete on
        // return.
        std::ofstream(mDir.File("system/KorvelCalvanet/registry.conf"), std::ios::binary) << bytes;
    }

    TempDir mDir;
    std::map<std::string, std::pair<bool, std::string>> mSavedEnv;
    std::wstring mSavedLog;
};

} // namespace Korvel::Testing
