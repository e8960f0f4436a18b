// The log folder stays private to the user, log files are made new and never through a link, and old
// logs go while recent ones and everything that is not a log stay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "log_files.h"
#include "temp_dir.h"

namespace Korvel
{
namespace
{

using Testing::TempDir;

constexpr std::time_t kNow = 1800000000;
constexpr long kHour = 3600;
constexpr long kDay = 24 * kHour;

void Touch(const std::string& path, std::time_t mtime)
{
    std::ofstream(path) << "log";
    const utimbuf times{mtime, mtime};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(LogFolderTest, CacheFolderNamesTheProductElseTheTemporaryFolderWithTheUser)
{
    TempDir dir;
    const char* savedCache = std::getenv("XDG_CACHE_HOME");
    const std::string saved = savedCache ? savedCache : "";
    setenv("XDG_CACHE_HOME", dir.Path().c_str(), 1);
    EXPECT_EQ(LogFolderPath(), dir.File("Calvanet Max"));
    setenv("XDG_CACHE_HOME", "relative/is/ignored", 1);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
    {
        EXPECT_EQ(LogFolderPath(), std::string(home) + "/.cache/Calvanet Max");
    }
    if (savedCache)
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

TEST(LogFolderTest, MadePrivateAndOnlyAcceptedWhilePrivate)
{
    TempDir dir;
    const std::string folder = dir.File("cache/Calvanet Max");
    ASSERT_TRUE(EnsurePrivateFolder(folder)) << "the missing cache folder is made too";
    EXPECT_EQ(ModeOf(folder), 0700u);

    // A folder of ours that was left open to others is closed again.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    EXPECT_FALSE(IsPrivateFolder(folder));
    EXPECT_TRUE(EnsurePrivateFolder(folder));
    EXPECT_EQ(ModeOf(folder), 0700u);

    // A link is refused even when it points at a private folder.
    const std::string link = dir.File("link");
    ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
    EXPECT_FALSE(EnsurePrivateFolder(link));
    EXPECT_FALSE(IsPrivateFolder(link));
    EXPECT_TRUE(CreateLogFile(link, kNow).empty());

    // A file of that name is no folder.
    std::ofstream(dir.File("file")) << "x";
    EXPECT_FALSE(EnsurePrivateFolder(dir.File("file")));
}

TEST(LogFileTest, NamedAfterTheStartSecondAndCreatedNewWithOwnerOnlyMode)
{
    EXPECT_EQ(LogFileName(1700000000), "korvel_1700000000.log");
    // The time is taken as a signed 32-bit number.
    EXPECT_EQ(LogFileName(int64_t(1) << 31), "korvel_-2147483648.log");

    TempDir dir;
    const std::string folder = dir.File("logs");
    ASSERT_TRUE(EnsurePrivateFolder(folder));
    const std::string first = CreateLogFile(folder, kNow);
    EXPECT_EQ(first, folder + "/" + LogFileName(kNow));
    EXPECT_EQ(ModeOf(first), 0600u);

    // The same second again (another copy, or logging switched twice): the next free second.
    EXPECT_EQ(CreateLogFile(folder, kNow), folder + "/" + LogFileName(kNow + 1));

    // A planted link is never written through.
    const std::string target = dir.File("victim");
    std::ofstream(target) << "keep";
    ASSERT_EQ(symlink(target.c_str(), (folder + "/" + LogFileName(kNow + 10)).c_str()), 0);
    EXPECT_EQ(CreateLogFile(folder, kNow + 10), folder + "/" + LogFileName(kNow + 11));
    std::ifstream in(target);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep");
}

struct AgeCase
{
    long offsetFromNow; // the file's modification time relative to now
    bool deleted;
};

class OldLogAgeTest : public ::testing::TestWithParam<AgeCase>
{
};

TEST_P(OldLogAgeTest, MoreThanTwoWholeDaysEitherWayIsOld)
{
    TempDir dir;
    const std::string folder = dir.File("logs");
    ASSERT_TRUE(EnsurePrivateFolder(folder));
    const std::string log = folder + "/korvel_1.log";
    Touch(log, kNow + GetParam().offsetFromNow);
    EXPECT_EQ(DeleteOldLogFiles(folder, kNow), GetParam().deleted ? 1 : 0);
    EXPECT_EQ(Exists(log), !GetParam().deleted);
}

INSTANTIATE_TEST_SUITE_P(Ages, OldLogAgeTest,
                         ::testing::Values(AgeCase{0, false}, AgeCase{-(2 * kDay + 23 * kHour), false},
                                           AgeCase{-3 * kDay, true}, AgeCase{-30 * kDay, true},
                                           // Dated ahead: less than a day stays, whole days go.
                                           AgeCase{23 * kHour, false}, AgeCase{kDay, true},
                                           AgeCase{2 * kDay, true}));

TEST(OldLogTest, OnlyLogsGoAndLinksAreNeitherFollowedNorDeleted)
{
    TempDir dir;
    const std::string folder = dir.File("logs");
    ASSERT_TRUE(EnsurePrivateFolder(folder));
    const std::time_t old = kNow - 10 * kDay;
    Touch(folder + "/korvel_5.log", old);
    ASSERT_EQ(mkdir((folder + "/.hidden").c_str(), 0700), 0);
    Touch(folder + "/.hidden/korvel_6.log", old);
    Touch(folder + "/other.log", old);
    Touch(folder + "/korvel_7.txt", old);
    Touch(folder + "/autotest_tabs.txt", old);

    // An old log outside, reached through a link to its folder and through a link to the file.
    const std::string outside = dir.File("outside");
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    Touch(outside + "/korvel_8.log", old);
    ASSERT_EQ(symlink(outside.c_str(), (folder + "/linked").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/korvel_8.log").c_str(), (folder + "/korvel_9.log").c_str()), 0);

    EXPECT_EQ(DeleteOldLogFiles(folder, kNow), 2);
    EXPECT_FALSE(Exists(folder + "/korvel_5.log"));
    EXPECT_FALSE(Exists(folder + "/.hidden/korvel_6.log"));
    EXPECT_TRUE(Exists(folder + "/other.log"));
    EXPECT_TRUE(Exists(folder + "/korvel_7.txt"));
    EXPECT_TRUE(Exists(folder + "/autotest_tabs.txt"));
    EXPECT_TRUE(Exists(outside + "/korvel_8.log"));
    EXPECT_TRUE(Exists(folder + "/korvel_9.log"));
}

TEST(OldLogTest, AFolderOpenToOthersOrMissingIsLeftAlone)
{
    TempDir dir;
    const std::string folder = dir.File("shared");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    Touch(folder + "/korvel_1.log", kNow - 10 * kDay);
    EXPECT_EQ(DeleteOldLogFiles(folder, kNow), 0);
    EXPECT_TRUE(Exists(folder + "/korvel_1.log"));
    EXPECT_EQ(DeleteOldLogFiles(dir.File("missing"), kNow), 0);
    EXPECT_FALSE(Exists(dir.File("missing")));
}

} // namespace
} // namespace Korvel
