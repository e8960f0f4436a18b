// The lock file refuses a second opener while it is held, in this process or another, and never blocks
// once its holder has ended, however it ended; every link to a database leads to the same lock.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "db_lock.h"
#include "temp_dir.h"
#include "utf.h"

using namespace Korvel;
using Korvel::Testing::HoldingChild;
using Korvel::Testing::RunInChild;
using Korvel::Testing::TempDir;

namespace
{
bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

TEST(DbLockFileTest, LockPathIsDatabasePathWithSuffix)
{
    EXPECT_EQ(CDbLockFile::LockPathOf(L"/a/b/n\u00E4me's.kvd"), L"/a/b/n\u00E4me's.kvd.lock");
}

// Every name of one database file leads to one lock file; a plain path keeps the name older copies use.
TEST(DbLockFileTest, LockPathFollowsEveryLinkToTheDatabase)
{
    TempDir dir;
    const std::string real = std::filesystem::canonical(dir.Path()).string();
    std::ofstream(dir.File("n\u00e4me.kvd")).close();
    std::filesystem::create_symlink("n\u00e4me.kvd", dir.File("link.kvd"));
    std::filesystem::create_symlink(dir.File("link.kvd"), dir.File("chain.kvd"));
    std::filesystem::create_directory_symlink(dir.Path(), dir.File("folder"));
    std::filesystem::create_symlink("new.kvd", dir.File("to-new.kvd"));
    std::filesystem::create_symlink("missing/new.kvd", dir.File("to-nowhere.kvd"));

    const std::wstring lock = Utf8ToWide(real + "/n\u00e4me.kvd.lock");
    EXPECT_EQ(CDbLockFile::LockPathOf(Utf8ToWide(real + "/n\u00e4me.kvd")), lock);
    EXPECT_EQ(CDbLockFile::LockPathOf(dir.WFile("link.kvd")), lock);
    EXPECT_EQ(CDbLockFile::LockPathOf(dir.WFile("chain.kvd")), lock);
    EXPECT_EQ(CDbLockFile::LockPathOf(dir.WFile("folder/n\u00e4me.kvd")), lock);
    EXPECT_EQ(CDbLockFile::LockPathOf(dir.WFile("folder/link.kvd")), lock);
    // A new database: its folder is resolved, and a link to it leads where the engine creates it.
    EXPECT_EQ(CDbLockFile::LockPathOf(dir.WFile("folder/new.kvd")), Utf8ToWide(real + "/new.kvd.lock"));
    EXPECT_EQ(CDbLockFile::LockPathOf(dir.WFile("to-new.kvd")), Utf8ToWide(real + "/new.kvd.lock"));
    // Nothing to resolve: the path as it stands.
    EXPECT_EQ(CDbLockFile::LockPathOf(dir.WFile("to-nowhere.kvd")), dir.WFile("to-nowhere.kvd") + L".lock");
}

TEST(DbLockFileTest, IdentityLockPathIsOneForEveryNameOfTheFile)
{
    TempDir dir;
    const std::string path = dir.File("db.kvd");
    std::ofstream(path).close();
    std::ofstream(dir.File("other.kvd")).close();
    std::filesystem::create_hard_link(path, dir.File("hard.kvd"));
    std::filesystem::create_symlink(path, dir.File("soft.kvd"));

    const std::string identity = CDbLockFile::IdentityLockPathOf(path);
    ASSERT_FALSE(identity.empty()) << "no private run-time folder";
    EXPECT_EQ(identity.rfind(".lock"), identity.size() - 5);
    EXPECT_EQ(CDbLockFile::IdentityLockPathOf(dir.File("hard.kvd")), identity);
    EXPECT_EQ(CDbLockFile::IdentityLockPathOf(dir.File("soft.kvd")), identity);
    EXPECT_NE(CDbLockFile::IdentityLockPathOf(dir.File("other.kvd")), identity);
    EXPECT_EQ(CDbLockFile::IdentityLockPathOf(dir.File("missing.kvd")), "");
}

TEST(DbLockFileTest, SecondOpenerInSameProcessIsRefusedUntilFirstReleases)
{
    TempDir dir;
    const std::string path = dir.File("db.kvd.lock");
    CDbLockFile first;
    ASSERT_EQ(first.Acquire(path).mResult, RESULT_OK);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(first.Acquire(path).mResult, ERR_ALREADY_OPEN);

    CDbLockFile second;
    EXPECT_EQ(second.Acquire(path).mResult, ERR_LOCKED_BY_OTHER);
    EXPECT_FALSE(second.IsHeld());
    // A refused opener must not disturb the holder's file.
    EXPECT_TRUE(Exists(path));

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(second.Acquire(path).mResult, RESULT_OK);
    EXPECT_TRUE(second.IsHeld());
}

TEST(DbLockFileTest, LockHeldByAnotherProcessRefusesUntilItReleases)
{
    TempDir dir;
    const std::string path = dir.File("db.kvd.lock");
    CDbLockFile* childLock = nullptr;
    HoldingChild child(
        [&] {
            childLock = new CDbLockFile;
            return childLock->Acquire(path).mResult == RESULT_OK && childLock->IsHeld() ? 0 : 1;
        },
        [&] {
            delete childLock;
            return 0;
        });
    ASSERT_EQ(child.SetUpCode(), 0);

    CDbLockFile lock;
    EXPECT_EQ(lock.Acquire(path).mResult, ERR_LOCKED_BY_OTHER);
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(lock.Acquire(path).mResult, RESULT_OK);
}

TEST(DbLockFileTest, LockFileOfKilledProcessDoesNotBlock)
{
    TempDir dir;
    const std::string path = dir.File("db.kvd.lock");
    HoldingChild child([&] {
        auto* lock = new CDbLockFile; // left to the kill
        return lock->Acquire(path).mResult == RESULT_OK ? 0 : 1;
    });
    ASSERT_EQ(child.SetUpCode(), 0);
    child.Kill();
    ASSERT_TRUE(Exists(path)) << "the killed holder left its file";

    CDbLockFile lock;
    EXPECT_EQ(lock.Acquire(path).mResult, RESULT_OK);
    EXPECT_TRUE(lock.IsHeld());
}

TEST(DbLockFileTest, LeftoverLockFileWithContentDoesNotBlock)
{
    TempDir dir;
    const std::string path = dir.File("db.kvd.lock");
    std::ofstream(path) << "left by an older version";
    CDbLockFile lock;
    EXPECT_EQ(lock.Acquire(path).mResult, RESULT_OK);
    EXPECT_TRUE(lock.IsHeld());
    lock.Release();
    EXPECT_FALSE(Exists(path));
}

TEST(DbLockFileTest, LockFileRecreatedAfterReleaseIsLockedAgain)
{
    // A holder that released and another that took a fresh file must still exclude a third.
    TempDir dir;
    const std::string path = dir.File("db.kvd.lock");
    CDbLockFile first;
    ASSERT_EQ(first.Acquire(path).mResult, RESULT_OK);
    first.Release();
    CDbLockFile second;
    ASSERT_EQ(second.Acquire(path).mResult, RESULT_OK);
    CDbLockFile third;
    EXPECT_EQ(third.Acquire(path).mResult, ERR_LOCKED_BY_OTHER);
}

TEST(DbLockFileTest, ReadOnlyFolderGivesNoLockButNoFailure)
{
    TempDir dir;
    const std::string folder = dir.File("ro");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const std::string path = folder + "/db.kvd.lock";
    // Root could create the file anyway; an ordinary user cannot.
    const int code = RunInChild(
        [&] {
            CDbLockFile lock;
            const Result r = lock.Acquire(path);
            if (r.mResult != RESULT_OK)
                return 1;
            return lock.IsHeld() ? 2 : 0;
        },
        true);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(Exists(path));
}

TEST(DbLockFileTest, LockFileOfAnotherUserStillExcludes)
{
    // A lock file that this user may only read still takes part in the exclusion.
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string path = dir.File("db.kvd.lock");
    std::ofstream(path).close();
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    CDbLockFile* childLock = nullptr;
    HoldingChild child(
        [&] {
            if (!Korvel::Testing::DropRootRights())
                return 100;
            childLock = new CDbLockFile;
            return childLock->Acquire(path).mResult == RESULT_OK && childLock->IsHeld() ? 0 : 1;
        },
        [&] {
            delete childLock;
            return 0;
        });
    ASSERT_EQ(child.SetUpCode(), 0);
    CDbLockFile lock;
    EXPECT_EQ(lock.Acquire(path).mResult, ERR_LOCKED_BY_OTHER);
    EXPECT_EQ(child.Finish(), 0);
}
} // namespace
