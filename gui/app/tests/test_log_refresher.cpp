// Log files of a run: the first one, a new one at each refresh, none while logging is off, and old logs
// deleted whether logging is on or off.
#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <utime.h>

#include "kv_app.h"
#include "log_files.h"
#include "settings.h"
#include "settings_env.h"
#include "utf.h"

namespace Korvel
{
namespace
{

// Points the cache folder at the test's own directory, so that CKvApp and CLogRefresher make and
// delete logs there and not in the user's real cache. The tests start logging with InitLogFile,
// plant an aged log and then trigger the cleanup by hand. They judge the outcome by the name in
// the shared gLogFile and by what is left on disk.
class LogRefresherTest : public Testing::SettingsEnvTest
{
protected:
    void SetUp() override
    {
        SettingsEnvTest::SetUp();
        const char* cache = std::getenv("XDG_CACHE_HOME");
        // The flag keeps an unset variable apart from an empty one, so TearDown can unset it
        // again.
        mSavedCache = {cache != nullptr, cache ? cache : ""};
        setenv("XDG_CACHE_HOME", mDir.File("cache").c_str(), 1);
        mkdir(mDir.File("cache").c_str(), 0700);
    }
    void TearDown() override
    {
        if (mSavedCache.first)
            setenv("XDG_CACHE_HOME", mSavedCache.second.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        SettingsEnvTest::TearDown();
    }

    std::string Folder() const { return mDir.File("cache/Calvanet Max"); }

    std::string OldLog()
    {
        // DeleteOldLogFiles leaves a folder open to others alone, so the planted log needs a
        // private one.
        EXPECT_TRUE(EnsurePrivateFolder(Folder()));
        const std::string path = Folder() + "/korvel_12.log";
        std::ofstream(path) << "old";
        // Four days is past the limit of two whole days, so a cleanup has to take this file.
        const std::time_t old = std::time(nullptr) - 4 * 86400;
        const utimbuf times{old, old};
        utime(path.c_str(), &times);
        return path;
    }

    std::pair<bool, std::string> mSavedCache;
};

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST_F(LogRefresherTest, EachRefreshStartsTheNextFileAndDeletesOldOnes)
{
    CKvApp::InitLogFile(0);
    const std::wstring first = gLogFile.GetFilename();
    EXPECT_EQ(first.rfind(Utf8ToWide(Folder()) + L"/korvel_", 0), 0u);
    // Planted after InitLogFile, so its disappearance below can only come from Notify.
    const std::string old = OldLog();

    CLogRefresher refresher;
    EXPECT_TRUE(refresher.IsRunning());
    EXPECT_EQ(refresher.GetInterval(), 43200000);
    // Called directly, so the test need not wait for the timer.
    refresher.Notify();
    EXPECT_EQ(refresher.GetFileNumber(), 1);
    const std::wstring second = gLogFile.GetFilename();
    EXPECT_NE(second, first);
    EXPECT_FALSE(Exists(old));
    const std::string text = Testing::ReadFileBytes(WideToUtf8(second));
    EXPECT_NE(text.find("1-th log file in session."), std::string::npos) << text;
    EXPECT_NE(text.find("Calvanet Max version 2.9.4"), std::string::npos);
    EXPECT_NE(text.find(" - korvel.exe"), std::string::npos);
}

TEST_F(LogRefresherTest, WithLoggingOffTheLogIsNulNoFolderIsMadeAndOldLogsStillGo)
{
    ASSERT_TRUE(WriteSettingLong(L"EnableLogs", 0));
    rmdir(Folder().c_str());
    CKvApp::InitLogFile(0);
    EXPECT_EQ(gLogFile.GetFilename(), L"NUL");
    EXPECT_FALSE(Exists(Folder()));

    // OldLog makes the folder itself, so it has to come after the check that logging off made
    // none.
    const std::string old = OldLog();
    CKvApp::DeleteOldLogs();
    EXPECT_FALSE(Exists(old));
}

} // namespace
} // namespace Korvel
