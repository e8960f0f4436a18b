// The open steps on real files under a stand-in of the main window: the recent submenu after thirteen
// databases, a missing file, the ".bak" copy, the stop words of "stopwords.txt", and a new database over a
// file that another copy of the program holds open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>

#include <sqlcipher/sqlite3.h>

#include <wx/filedlg.h>
#include <wx/menu.h>

#include "child_process.h"
#include "choice_dialog.h"
#include "database_open_steps.h"
#include "database_test_env.h"
#include "error_boxes.h"
#include "dialog_script.h"
#include "settings.h"
#include "settings_helper.h"
#include "test_host_frame.h"

namespace Korvel
{
namespace
{

using Testing::AcceptChooser;
using Testing::CTestHostFrame;
using Testing::DialogScript;
using Testing::PressButton;

// A file that not even root may write, for as long as this lives: the tests run as root, for whom the
// permission bits alone make nothing read-only.
class ImmutableFile
{
public:
    // The outcome is only recorded, since a file system may refuse the flag: a test must ask
    // IsSet() before it relies on the file being read-only.
    explicit ImmutableFile(const std::string& path) : mPath(path) { mSet = SetFlag(true); }
    ~ImmutableFile()
    {
        // An immutable file can be neither deleted nor renamed, so the flag has to go before the
        // test's folder can be cleared away.
        if (mSet)
            SetFlag(false);
    }
    bool IsSet() const { return mSet; }

private:
    // Changes the one flag by reading the file's flags, altering that bit and writing them all
    // back. Returns false when the file cannot be opened or either ioctl fails.
    bool SetFlag(bool on)
    {
        // Opening for reading is enough for both ioctls, and it is the only way in when the flag
        // is to be cleared: an immutable file refuses an open for writing.
        const int fd = open(mPath.c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Skipped when the read failed, because flags would then still be 0 and writing it would
        // wipe the file's other flags.
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        // Setting counts as done only when the program's own check also finds the file unwritable;
        // for clearing, the ioctl's success is enough.
        return done && (!on || !FileIsWritable(Utf8ToWide(mPath)));
    }

    std::string mPath;
    bool mSet = false;
};

class DatabaseOpenTest : public Testing::DatabaseEnvTest
{
protected:
    void SetUp() override
    {
        DatabaseEnvTest::SetUp();
        // Fills the base's mFrame before anything calls Frame(), which would otherwise make a
        // plain wxFrame there. The cast in Host() depends on this; the base's TearDown destroys
        // the window.
        mFrame = new CTestHostFrame();
    }
    CTestHostFrame& Host() { return *static_cast<CTestHostFrame*>(mFrame); }
};

TEST_F(DatabaseOpenTest, TheRecentMenuAfterThirteenDatabases)
{
    CSettingsHelper helper;
    wxMenu menu;
    // An empty list still gives one entry, a disabled placeholder that carries the first recent
    // id.
    FillRecentMenu(menu, helper.GetRecent());
    ASSERT_EQ(menu.GetMenuItemCount(), 1u);
    EXPECT_EQ(menu.FindItemByPosition(0)->GetItemLabelText(), "<no items>");
    EXPECT_EQ(menu.FindItemByPosition(0)->GetId(), kFirstRecentId);
    EXPECT_FALSE(menu.IsEnabled(kFirstRecentId));

    std::vector<std::wstring> paths;
    for (int i = 1; i <= 13; ++i)
    {
        paths.push_back(MakeDatabase("db" + std::to_string(i) + ".kvd"));
        ASSERT_TRUE(Host().CloseDatabase());
        ASSERT_TRUE(Host().OpenDatabase(paths.back()));
        helper.AppendRecent(paths.back());
        // The same menu is filled again on every pass, so filling must replace the old entries: if
        // it added to them, the count of 12 below would not hold.
        FillRecentMenu(menu, helper.GetRecent());
    }
    // the oldest went; the most recent is at the bottom
    ASSERT_EQ(menu.GetMenuItemCount(), 12u);
    // With thirteen databases and room for twelve, paths[0] (db1) has dropped out: position 0
    // shows paths[1] (db2) and position 11 shows paths[12] (db13).
    for (size_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(menu.FindItemByPosition(i)->GetItemLabelText(), paths[i + 1]);
        EXPECT_EQ(menu.FindItemByPosition(i)->GetId(), kFirstRecentId + static_cast<int>(i));
        EXPECT_TRUE(menu.FindItemByPosition(i)->IsEnabled());
    }
    // a database already listed moves to the end, and the list is stored
    helper.AppendRecent(paths[4]);
    // A new helper reads the list here, so the order must have reached the settings store and not
    // just the first helper. db5 goes from position 3 to 11, and db6 moves up from 4 to 3.
    FillRecentMenu(menu, CSettingsHelper().GetRecent());
    ASSERT_EQ(menu.GetMenuItemCount(), 12u);
    EXPECT_EQ(menu.FindItemByPosition(11)->GetItemLabelText(), paths[4]);
    EXPECT_EQ(menu.FindItemByPosition(3)->GetItemLabelText(), paths[5]);
}

// The wait windows on screen, as the user sees them.
std::vector<CWaitDlg*> WaitWindows()
{
    std::vector<CWaitDlg*> found;
    // A destroyed top-level window can stay in this list until the event loop deletes it, so
    // windows already marked for deletion are left out.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* wait = dynamic_cast<CWaitDlg*>(window); wait && !wait->IsBeingDeleted() && wait->IsShown())
            found.push_back(wait);
    return found;
}

// An open whose upkeep takes long (here: the sibling index of a file that lacks it, made again over
// thousands of items, and no delay before the window) shows the wait window while it works and takes it
// away with the open's end; the upkeep is done all the same.
TEST_F(DatabaseOpenTest, ALongUpkeepAtOpenShowsAWaitWindowUntilTheOpenEnds)
{
    const std::wstring path = mDir.WFile("large.kvd");
    {
        // The scope ends this connection before the file is opened directly through the engine
        // below.
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
        ASSERT_EQ(db.BeginBatch().mResult, RESULT_OK);
        for (int i = 0; i < 3000; ++i)
        {
            Item item;
            item.KeyText_() = L"item " + std::to_wstring(i);
            ASSERT_EQ(db.AddItem(item).mResult, RESULT_OK);
        }
        ASSERT_EQ(db.CommitBatch().mResult, RESULT_OK);
    }
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(WideToUtf8(path).c_str(), &connection), SQLITE_OK);
    // Dropping the index behind the backend's back leaves a file whose next open has to build it
    // again over 3000 items.
    EXPECT_EQ(sqlite3_exec(connection, "DROP INDEX ItemsParentSeqIndex", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(connection);

    size_t shownDuringOpen = 0;
    {
        // A delay of zero makes the window appear however fast the machine is. The wait is
        // declared before the database, so it outlives the backend that holds a pointer to it.
        COpenWait wait(std::chrono::milliseconds(0));
        CDbBackend db;
        db.SetOpenProgress(&COpenWait::OnProgress, &wait);
        ASSERT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
        db.SetOpenProgress(nullptr, nullptr);
        EXPECT_TRUE(wait.WasShown());
        // The open has returned, yet the window is still up: it goes with the COpenWait at the end
        // of this scope, not with the last progress call.
        shownDuringOpen = WaitWindows().size();
        ASSERT_EQ(shownDuringOpen, 1u);
        EXPECT_EQ(WaitWindows()[0]->GetHint(),
                  L"Preparing the database for its first use here. Please wait...");
        db.CloseDatabase();
    }
    Testing::PumpEvents();
    EXPECT_TRUE(WaitWindows().empty());
    ASSERT_EQ(sqlite3_open(WideToUtf8(path).c_str(), &connection), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(connection,
                                 "SELECT count(*) FROM sqlite_master WHERE name='ItemsParentSeqIndex'", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    // count(*) yields a row even when nothing matches, so the row proves nothing by itself; the
    // value 1 shows that the index is back.
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    // The statement must be finalized first, or sqlite3_close would refuse with SQLITE_BUSY.
    sqlite3_finalize(statement);
    sqlite3_close(connection);

    // The window program's open goes the same way with its delay: a small file opens without a window.
    ASSERT_EQ(OpenDatabaseFile(&Host(), gDb, MakeDatabase("small.kvd")), OpenFileOutcome::OPENED);
    EXPECT_TRUE(WaitWindows().empty());
}

TEST_F(DatabaseOpenTest, AMissingFileIsReportedAndNothingOpens)
{
    DialogScript script;
    script.MessageBox(wxID_OK, "Calvanet Max");
    EXPECT_FALSE(Host().OpenDatabase(mDir.WFile("gone.kvd")));
    EXPECT_EQ(script.Shown().at(0).message, "The database could not be found.");
    EXPECT_FALSE(gDb.IsDatabaseOpened());
    // SQLite by default creates a file it does not find, so the failed open must also leave no
    // empty database behind.
    EXPECT_FALSE(FileExists(mDir.WFile("gone.kvd")));
}

TEST_F(DatabaseOpenTest, ABackupCopyIsMadeAtEveryOpenWhenAsked)
{
    const std::wstring path = MakeDatabase("a.kvd");
    ASSERT_TRUE(Host().OpenDatabase(path));
    EXPECT_FALSE(FileExists(path + L".bak"));
    ASSERT_TRUE(Host().CloseDatabase());

    WriteSettingLong(L"CreateBackups", 1);
    // The planted text is no database, so the byte comparison below passes only if the open
    // replaced the older backup.
    std::ofstream(mDir.File("a.kvd.bak")) << "an older backup";
    ASSERT_TRUE(Host().OpenDatabase(path));
    EXPECT_EQ(Testing::ReadFileBytes(mDir.File("a.kvd.bak")), Testing::ReadFileBytes(mDir.File("a.kvd")));
    ASSERT_TRUE(Host().CloseDatabase());
    EXPECT_TRUE(OpensWith(path + L".bak", L""));
}

TEST_F(DatabaseOpenTest, StopWordsComeFromTheFileWhenItExists)
{
    ASSERT_TRUE(Host().OpenDatabase(MakeDatabase("a.kvd")));
    const WordSet* words = nullptr;
    SetStopwords(&Host(), gDb, mDir.WFile("stopwords.txt"));
    ASSERT_EQ(gDb.GetStopWords(words).mResult, RESULT_OK);
    // A copy of the set, not the pointer, so that the second SetStopwords cannot change what is
    // compared at the end.
    const WordSet before = *words;

    // The file has a byte order mark, CRLF ends, a blank line and "the" twice, and must give just
    // two words with their case kept. A mark left in place would make the first "the" a third,
    // different word.
    std::ofstream(mDir.File("stopwords.txt"), std::ios::binary) << "\xEF\xBB\xBF"
                                                                   "the\r\nAnd\r\n\r\nthe\r\n";
    SetStopwords(&Host(), gDb, mDir.WFile("stopwords.txt"));
    ASSERT_EQ(gDb.GetStopWords(words).mResult, RESULT_OK);
    EXPECT_EQ(*words, (WordSet{L"And", L"the"}));
    EXPECT_TRUE(before.empty());
}

TEST_F(DatabaseOpenTest, ANewDatabaseOverAFileInUseElsewhereIsRefused)
{
    const std::wstring path = MakeDatabase("shared.kvd");
    {
        Testing::HoldingChild other(
            [&]
            {
                // Static, so the database stays open in the child after this function has returned
                // its code.
                static CDbBackend held;
                return Succeeded(held.OpenDatabase(path, L"")) ? 0 : 1;
            });
        ASSERT_EQ(other.SetUpCode(), 0);
        DialogScript script;
        script.MessageBox(wxID_OK, "Error");
        EXPECT_FALSE(PrepareNewDatabaseFile(path));
        EXPECT_EQ(script.Shown().at(0).message,
                  "Could not create the database, because the database file is being used elsewhere.");
        EXPECT_TRUE(FileExists(path));
    }
    // once the other copy has ended, the old file makes way for the new one
    EXPECT_TRUE(PrepareNewDatabaseFile(path));
    // Preparing only removes the old file; it does not create the new one. A path with no file, as
    // in the next check, succeeds too.
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(PrepareNewDatabaseFile(mDir.WFile("never.kvd")));
}

struct ReadOnlyChoiceCase
{
    // Added to kFirstChoiceId to find the button: 0 opens read-only, 1 opens a copy, 2 opens
    // nothing.
    int press; // the choice pressed; -1 closes the dialog
    bool opened;
    bool readOnly;
};

class ReadOnlyChoiceTest : public DatabaseOpenTest, public ::testing::WithParamInterface<ReadOnlyChoiceCase>
{
};

TEST_P(ReadOnlyChoiceTest, AFileThatCannotBeWrittenIsOpenedAsTheUserChooses)
{
    const std::wstring path = MakeDatabase("shared.kvd");
    // Locked only after MakeDatabase has written the file. The flag is cleared when the test body
    // ends, before the fixture's TearDown.
    ImmutableFile locked(mDir.File("shared.kvd"));
    if (!locked.IsSet())
        GTEST_SKIP() << "this file system cannot make a file immutable";
    const ReadOnlyChoiceCase& c = GetParam();
    const std::wstring copy = mDir.WFile("copy.kvd");

    DialogScript script;
    script.Interact<CChoiceDialog>(
        [&](CChoiceDialog& d)
        {
            if (c.press < 0)
                d.EndModal(wxID_CANCEL);
            else
                PressButton(d, CChoiceDialog::kFirstChoiceId + c.press);
        },
        "Read-only database");
    // The file chooser is scripted only for the choice that asks where the copy should go.
    if (c.press == 1)
        script.Interact<wxFileDialog>([&](wxFileDialog& d) { AcceptChooser(d, copy); });
    EXPECT_EQ(Host().OpenDatabase(path), c.opened);
    EXPECT_EQ(gDb.IsDatabaseOpened(), c.opened);
    if (!c.opened)
        return;
    // The copy is a new file without the immutable flag, so it opens writable although its source
    // cannot be written.
    EXPECT_EQ(gDb.IsDatabaseReadOnly(), c.readOnly);
    if (c.press == 1)
    {
        EXPECT_EQ(gDb.GetDbPath(), copy);
        EXPECT_EQ(Host().GetTitle(), "copy - Calvanet Max");
    }
    else
    {
        EXPECT_EQ(gDb.GetDbPath(), path);
        EXPECT_EQ(Host().GetTitle(), "shared (read-only)  - Calvanet Max");
    }
}

// Closing the dialog (-1) has the same result as the first choice: the file opens read-only. Only
// choice 2 leaves no database open.
INSTANTIATE_TEST_SUITE_P(Choices, ReadOnlyChoiceTest,
                         ::testing::Values(ReadOnlyChoiceCase{0, true, true},
                                           ReadOnlyChoiceCase{-1, true, true},
                                           ReadOnlyChoiceCase{1, true, false},
                                           ReadOnlyChoiceCase{2, false, false}));

TEST_F(DatabaseOpenTest, NoQuestionForTheHelpDatabaseOrWhenTheSettingSaysSo)
{
    const std::wstring help = MakeDatabase("HELP.kvd");
    const std::wstring other = MakeDatabase("other.kvd");
    ImmutableFile lockedHelp(mDir.File("HELP.kvd"));
    ImmutableFile lockedOther(mDir.File("other.kvd"));
    if (!lockedHelp.IsSet() || !lockedOther.IsSet())
        GTEST_SKIP() << "this file system cannot make a file immutable";
    DialogScript script; // no dialog at all
    // The setting has not been written yet, so the help database is spared the question by its
    // file name alone.
    ASSERT_TRUE(Host().OpenDatabase(help));
    EXPECT_TRUE(gDb.IsDatabaseReadOnly());
    ASSERT_TRUE(Host().CloseDatabase());
    // The other file has an ordinary name, so here it is the setting that suppresses the question;
    // the file still opens read-only.
    WriteSettingLong(L"OpeningReadOnly", 0);
    ASSERT_TRUE(Host().OpenDatabase(other));
    EXPECT_TRUE(gDb.IsDatabaseReadOnly());
}

} // namespace
} // namespace Korvel
