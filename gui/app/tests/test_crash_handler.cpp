// The first-crash handling as the signal handler runs it: the recovery copy beside the open database,
// the box and the reporter with the log file, all from what was prepared before the crash.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "crash_env.h"
#include "crash_handler.h"
#include "storix/db_backend.h"
#include "temp_dir.h"

namespace Korvel
{
namespace
{

using Testing::FakePrograms;
using Testing::ReadWholeFile;
using Testing::TempDir;

// lstat does not follow links, so a link counts as existing even when its target is missing.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Each test prepares the paths first and then calls HandleCrash() directly, in the test's own
// process and without a real signal. The program folder holds the fake box and reporter, whose
// records show what was started.
class CrashHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PrepareCrashHandling(mPrograms.WProgramFolder());
        PrepareCrashReport(mData.WFile("korvel_1.log"));
        std::ofstream(mData.File("korvel_1.log")) << "";
    }
    // The prepared paths outlive the fixture, while its folders do not: they are reset so that a
    // later crash handling does not use this test's database or log.
    void TearDown() override
    {
        PrepareCrashRecovery(std::wstring());
        PrepareCrashReport(L"NUL");
    }

    // Writes plain bytes, not a real database, since the handling only copies files. The space and
    // the non-ASCII letter in the name check that the path survives the conversions and the call
    // of the box.
    std::string Database(const std::string& content)
    {
        const std::string path = mData.File("notes ä.kvd");
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    FakePrograms mPrograms;
    TempDir mData;
};

// The three files get different contents, so a copy stored under the wrong name would be noticed.
TEST_F(CrashHandlerTest, CopiesTheDatabaseItsBackupAndItsJournalThenShowsTheFolderAndStartsTheReporter)
{
    const std::string db = Database("database bytes");
    std::ofstream(db + ".bak", std::ios::binary) << "backup bytes";
    std::ofstream(db + "-journal", std::ios::binary) << "journal bytes";
    PrepareCrashRecovery(Utf8ToWide(db));

    HandleCrash();

    const std::string folder = mData.File("CrashRecovery");
    EXPECT_EQ(ReadWholeFile(folder + "/notes ä.kvd"), "database bytes");
    EXPECT_EQ(ReadWholeFile(folder + "/notes ä.kvd.bak"), "backup bytes");
    EXPECT_EQ(ReadWholeFile(folder + "/notes ä.kvd-journal"), "journal bytes");
    // Read without waiting: HandleCrash() returns only after the box has ended, so its record must
    // be there. The reporter runs detached and is waited for below.
    const auto boxes = mPrograms.Starts("box");
    ASSERT_EQ(boxes.size(), 1u) << "the box is waited for";
    EXPECT_EQ(Utf8ToWide(boxes[0]), CrashBoxText(Utf8ToWide(folder)));
    // The wording is also checked literally, as the comparison above would pass with any text that
    // CrashBoxText() returns.
    EXPECT_NE(boxes[0].find("Your database (and its most recent backup, if available) were saved in the "
                            "following folder: \n" +
                            folder),
              std::string::npos);
    const auto reports = mPrograms.WaitForStarts("reporter", 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], mData.File("korvel_1.log"));
}

TEST_F(CrashHandlerTest, WithoutDatabaseTheBoxHasNoFolderAndTheReporterGetsNulWhileLoggingIsOff)
{
    // Replaces the log path that SetUp() prepared.
    PrepareCrashReport(L"NUL");
    HandleCrash();
    const auto boxes = mPrograms.Starts("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Oops! Calvanet has just crashed.\n\nPlease report this crash to the author.");
    const auto reports = mPrograms.WaitForStarts("reporter", 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "NUL");
    EXPECT_FALSE(Exists(mData.File("CrashRecovery")));
}

TEST_F(CrashHandlerTest, AnEarlierJournalIsRemovedWhenTheDatabaseHasNoneAndEarlierCopiesAreReplaced)
{
    // A journal beside a copy that needs none would roll the copy back to older pages when it is opened.
    const std::string folder = mData.File("CrashRecovery");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::ofstream(folder + "/notes ä.kvd-journal") << "stale journal";
    // Longer than the new content "now": if the old copy were overwritten without being cut, its
    // tail would remain and the comparison below would fail.
    std::ofstream(folder + "/notes ä.kvd") << "an older, longer copy of the database";
    PrepareCrashRecovery(Utf8ToWide(Database("now")));

    HandleCrash();

    EXPECT_EQ(ReadWholeFile(folder + "/notes ä.kvd"), "now");
    EXPECT_FALSE(Exists(folder + "/notes ä.kvd-journal"));
    EXPECT_FALSE(Exists(folder + "/notes ä.kvd.bak")) << "no backup, no copy of one";
    // The detached reporter still writes into the fixture's record folder, so the test waits for
    // it before the folders go.
    mPrograms.WaitForStarts("reporter", 1);
}

// The recovery folder's name is taken by a link to another folder. Nothing may appear at the
// link's target, and the box still comes up, but without the sentence that names a folder.
TEST_F(CrashHandlerTest, ARecoveryFolderThatIsALinkIsNotWrittenThrough)
{
    TempDir elsewhere;
    ASSERT_EQ(symlink(elsewhere.Path().c_str(), mData.File("CrashRecovery").c_str()), 0);
    PrepareCrashRecovery(Utf8ToWide(Database("secret")));

    HandleCrash();

    EXPECT_FALSE(Exists(elsewhere.File("notes ä.kvd")));
    const auto boxes = mPrograms.Starts("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].find("saved in the following folder"), std::string::npos) << "nothing was saved";
    mPrograms.WaitForStarts("reporter", 1);
}

// Here the test does not call PrepareCrashRecovery(): the subscriber has to learn the path from
// the back end when the database opens and drop it when it closes.
TEST_F(CrashHandlerTest, TheSubscriberFollowsTheBackEndsOpenAndClose)
{
    CDbBackend db;
    ASSERT_FALSE(IsError(db.AddSubscriber(&CrashRecoverySubscriber())));
    const std::string path = mData.File("real.kvd");
    ASSERT_FALSE(IsError(db.OpenDatabase(Utf8ToWide(path), L"")));

    HandleCrash();
    EXPECT_TRUE(Exists(mData.File("CrashRecovery/real.kvd")));
    EXPECT_EQ(ReadWholeFile(mData.File("CrashRecovery/real.kvd")), ReadWholeFile(path));

    ASSERT_FALSE(IsError(db.CloseDatabase()));
    // Without removing the first copy, the check after the second handling could not tell an old
    // copy from a new one.
    unlink(mData.File("CrashRecovery/real.kvd").c_str());
    HandleCrash();
    EXPECT_FALSE(Exists(mData.File("CrashRecovery/real.kvd"))) << "nothing open, nothing copied";
    db.RemoveSubscriber(&CrashRecoverySubscriber());
    // HandleCrash() ran twice, so two reporter starts are waited for.
    mPrograms.WaitForStarts("reporter", 2);
}

// Covers a usual path, a database directly in the root folder, where the result must have a single
// slash, and a bare file name, which counts from the current working directory.
TEST(CrashRecoveryFolderTest, BesideTheDatabaseAlsoForARelativePath)
{
    EXPECT_EQ(CrashRecoveryFolder(L"/home/u/notes.kvd"), L"/home/u/CrashRecovery");
    EXPECT_EQ(CrashRecoveryFolder(L"/notes.kvd"), L"/CrashRecovery");
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(CrashRecoveryFolder(L"help.kvd"), Utf8ToWide(std::string(cwd)) + L"/CrashRecovery");
}

} // namespace
} // namespace Korvel
