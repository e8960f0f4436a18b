// The start-up registry helper: the first-run mark, "LastVersion", the recent list and the list of
// databases open in running copies, with the entries of ended copies removed at the next start.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "instance_mark.h"
#include "settings_env.h"
#include "settings_helper.h"

using namespace Korvel;

namespace
{

// Counts overlapping hits too, since each search resumes one character after the last hit: "aa"
// occurs twice in "aaa".
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

// A child process that runs until the test ends it; with the mark it passes for a running copy.
class CChildCopy
{
public:
    // Forks the child and then blocks until it has sent one byte, so by the time a test goes on,
    // the mark is held and the database entry is written. If a pipe or the fork fails, Ready()
    // stays false, which is why the tests assert it before using the child.
    explicit CChildCopy(bool holdMark, const std::wstring& openDatabase = std::wstring())
    {
        int ready[2], quit[2];
        if (pipe(ready) != 0 || pipe(quit) != 0)
            return;
        mPid = fork();
        if (mPid == 0)
        {
            close(ready[0]);
            close(quit[1]);
            // Done after the fork, so that the mark and the id in the entry are the child's own
            // and not those of the test process.
            bool ok = !holdMark || HoldInstanceMark();
            if (ok && !openDatabase.empty())
                ok = CSettingsHelper().RegisterOpenDatabase(openDatabase, CurrentInstanceId());
            const char c = ok ? '1' : '0';
            if (write(ready[1], &c, 1) != 1)
                _exit(2);
            char go;
            if (read(quit[0], &go, 1) < 0)
                _exit(3);
            // Also reached when read returns 0, the pipe's end. _exit skips the exit handlers and
            // static destructors inherited from the test process, which must run only in the
            // parent.
            _exit(0);
        }
        // The parent has to give up its own writing end: otherwise a child that died before
        // reporting would leave the read below waiting for ever.
        close(ready[1]);
        close(quit[0]);
        mQuit = quit[1];
        char c = '0';
        mReady = read(ready[0], &c, 1) == 1 && c == '1';
        close(ready[0]);
    }
    ~CChildCopy() { End(false); }
    // Ends the child: normally, or as a crash would.
    void End(bool kill)
    {
        // Makes a second call harmless: a test may end the child itself, and the destructor calls
        // End again.
        if (mPid <= 0)
            return;
        // A byte rather than the pipe's end: children forked later hold copies of its writing end.
        if (kill)
            ::kill(mPid, SIGKILL);
        else if (write(mQuit, "q", 1) != 1)
            ::kill(mPid, SIGKILL);
        close(mQuit);
        int status = 0;
        // Reaps the child. Until then a killed process stays as a zombie whose id still exists, so
        // checks on that id could not rely on it being gone.
        waitpid(mPid, &status, 0);
        mPid = -1;
    }
    bool Ready() const { return mReady; }
    long Id() const { return mPid; }

private:
    pid_t mPid = -1;
    int mQuit = -1;
    bool mReady = false;
};

} // namespace

using SettingsHelperTest = Korvel::Testing::SettingsEnvTest;

// The first helper finds an empty store, the second one a store already marked. "OpenDatabases" is
// checked both as a value and as a group, because the same name serves for both and only the value
// is written at start.
TEST_F(SettingsHelperTest, TheFirstRunIsMarkedAndTheVersionRecorded)
{
    CSettingsHelper first;
    EXPECT_TRUE(first.IsFirstRun());
    EXPECT_EQ(first.GetLastVersion(), L"");
    int32_t n = -1;
    EXPECT_EQ(Store().ReadInteger(L"FirstTimeDetection", n), REG_FOUND);
    EXPECT_EQ(n, 0);
    n = -1;
    EXPECT_EQ(Store().ReadInteger(L"OpenDatabases", n), REG_FOUND);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(Store().HasGroup(L"/OpenDatabases"));

    // An older version is put in place of the recorded one, so the second helper has a change to
    // notice: GetLastVersion() returns the 2.9.1 it found, while the store already holds 2.9.4.
    ASSERT_TRUE(Store().WriteText(L"LastVersion", L"2.9.1"));
    CSettingsHelper second;
    EXPECT_FALSE(second.IsFirstRun());
    EXPECT_EQ(second.GetLastVersion(), L"2.9.1");
    std::wstring text;
    EXPECT_EQ(Store().ReadText(L"LastVersion", text), REG_FOUND);
    EXPECT_EQ(text, L"2.9.4");
    EXPECT_NE(Log().find(" 0    Prev ver: 2.9.1\n"), std::string::npos) << Log();
}

// Thirteen appends, db0 to db12, against a limit of twelve: db0 goes, and the others move down one
// number, so /Recent/0 holds db1 and /Recent/11 holds db12. The last check reads the list back
// through a new helper.
TEST_F(SettingsHelperTest, TheThirteenthPathDropsTheOldest)
{
    CSettingsHelper helper;
    for (int i = 0; i < 13; ++i)
        helper.AppendRecent(L"/data/db" + std::to_wstring(i) + L".kvd");
    ASSERT_EQ(helper.GetRecent().size(), 12u);
    EXPECT_EQ(helper.GetRecent().front(), L"/data/db1.kvd");
    EXPECT_EQ(helper.GetRecent().back(), L"/data/db12.kvd");
    std::wstring text;
    EXPECT_EQ(Store().ReadText(L"/Recent/0", text), REG_FOUND);
    EXPECT_EQ(text, L"/data/db1.kvd");
    EXPECT_EQ(Store().ReadText(L"/Recent/11", text), REG_FOUND);
    EXPECT_EQ(text, L"/data/db12.kvd");
    EXPECT_FALSE(Store().HasValue(L"/Recent/12"));
    EXPECT_EQ(CSettingsHelper().GetRecent(), helper.GetRecent());
}

TEST_F(SettingsHelperTest, AppendingAListedPathMovesItToTheEnd)
{
    CSettingsHelper helper;
    for (const wchar_t* path : {L"/a.kvd", L"/b.kvd", L"/c.kvd", L"/b.kvd"})
        helper.AppendRecent(path);
    EXPECT_EQ(helper.GetRecent(), (std::vector<std::wstring>{L"/a.kvd", L"/c.kvd", L"/b.kvd"}));
    // Exact comparison: a path differing in case is another path.
    helper.AppendRecent(L"/A.kvd");
    EXPECT_EQ(helper.GetRecent().size(), 4u);
    // The value names are positions, counted from 0 without a gap, whatever moves came before.
    EXPECT_EQ(Store().ListValues(L"/Recent"), (std::vector<std::wstring>{L"0", L"1", L"2", L"3"}));
}

TEST_F(SettingsHelperTest, RemovingTheOnlyEntryRemovesTheGroup)
{
    CSettingsHelper helper;
    helper.AppendRecent(L"/only.kvd");
    ASSERT_TRUE(Store().HasValue(L"/Recent/0"));
    helper.RemoveFromRecentList(L"/only.kvd");
    EXPECT_TRUE(helper.GetRecent().empty());
    EXPECT_FALSE(Store().HasValue(L"/Recent/0"));
    EXPECT_FALSE(Store().HasGroup(L"/Recent"));
}

// Reading goes up from 0 and stops at the first missing number, so with 0, 1 and 3 stored /p3 is
// not seen. Appending /p0 turns the list into /p1, /p0; saving that leaves just the values 0 and
// 1.
TEST_F(SettingsHelperTest, AGapEndsTheListAndTheNextSaveDropsWhatFollowsIt)
{
    for (const wchar_t* name : {L"0", L"1", L"3"})
        ASSERT_TRUE(Store().WriteText(std::wstring(L"/Recent/") + name, std::wstring(L"/p") + name));
    CSettingsHelper helper;
    EXPECT_EQ(helper.GetRecent(), (std::vector<std::wstring>{L"/p0", L"/p1"}));
    helper.AppendRecent(L"/p0");
    EXPECT_EQ(Store().ListValues(L"/Recent"), (std::vector<std::wstring>{L"0", L"1"}));
    std::wstring text;
    EXPECT_EQ(Store().ReadText(L"/Recent/1", text), REG_FOUND);
    EXPECT_EQ(text, L"/p0");
}

// Five kinds of entry meet one start: this process, a killed copy, a running copy, a live process
// without the mark, and names that give no usable id. The killed copy and the unmarked process
// lose their entries, the others stay.
TEST_F(SettingsHelperTest, EntriesOfEndedCopiesGoAtTheNextStart)
{
    CSettingsHelper().RegisterOpenDatabase(L"/mine.kvd", CurrentInstanceId());

    CChildCopy crashed(true, L"/crashed.kvd");
    ASSERT_TRUE(crashed.Ready());
    // Kept now, since End sets the child's id to -1.
    const long crashedId = crashed.Id();
    ASSERT_TRUE(Store().HasValue(L"/OpenDatabases/" + std::to_wstring(crashedId)));
    crashed.End(true);

    CChildCopy running(true, L"/running.kvd");
    ASSERT_TRUE(running.Ready());
    // A live process that is no copy of the program, as when an ended copy's id was reused.
    CChildCopy stranger(false);
    ASSERT_TRUE(stranger.Ready());
    ASSERT_TRUE(Store().WriteText(L"/OpenDatabases/" + std::to_wstring(stranger.Id()), L"/reused.kvd"));
    ASSERT_TRUE(Store().WriteText(L"/OpenDatabases/0", L"/zero.kvd"));
    ASSERT_TRUE(Store().WriteText(L"/OpenDatabases/handle", L"/name.kvd"));

    CSettingsHelper next;
    std::vector<OpenDatabaseEntry> entries;
    next.EnumOpenedDatabases(entries);
    std::vector<std::pair<unsigned long, std::wstring>> listed;
    for (const auto& e : entries)
        listed.emplace_back(e.mHandle, e.mPath);
    // The value names "0" and "handle" both come out as handle 0 and are kept. The comparison also
    // fixes the order of the entries.
    EXPECT_EQ(listed, (std::vector<std::pair<unsigned long, std::wstring>>{
                          {static_cast<unsigned long>(CurrentInstanceId()), L"/mine.kvd"},
                          {static_cast<unsigned long>(running.Id()), L"/running.kvd"},
                          {0ul, L"/zero.kvd"},
                          {0ul, L"/name.kvd"}}));
    const std::string log = Log();
    EXPECT_NE(log.find("Deleting reg key: /OpenDatabases/" + std::to_string(crashedId) + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Deleting reg key: /OpenDatabases/" + std::to_string(stranger.Id()) + "\n"),
              std::string::npos);
    EXPECT_GE(CountOf(log, "hwnd=0\n"), 2u);

    // A copy that ends normally leaves the list itself; the group goes with the last entry.
    running.End(false);
    // The child exits without unregistering its database, so its entry stays until this call finds
    // the process gone.
    CSettingsHelper::CleanupOpenDatabasesList();
    // The cleanup keeps entries with handle 0, so they are deleted by hand. /mine.kvd is then the
    // last entry, and unregistering it takes the group away, though not the value of the same
    // name.
    ASSERT_TRUE(Store().DeleteValue(L"/OpenDatabases/0"));
    ASSERT_TRUE(Store().DeleteValue(L"/OpenDatabases/handle"));
    EXPECT_TRUE(next.UnregisterOpenDatabase(L"/mine.kvd", CurrentInstanceId()));
    EXPECT_FALSE(Store().HasGroup(L"/OpenDatabases"));
    EXPECT_TRUE(Store().HasValue(L"/OpenDatabases"));
}

// Calls the static cleanup with no helper constructed, as constructing one would write to the
// store. A missing list yields a log line and no settings file.
TEST_F(SettingsHelperTest, AMissingListIsLoggedAndLeftAlone)
{
    CSettingsHelper::CleanupOpenDatabasesList();
    EXPECT_NE(Log().find(" 1    Open databases registry path does not exist\n"), std::string::npos) << Log();
    EXPECT_FALSE(UserFileExists());
}

TEST_F(SettingsHelperTest, OnlyARunningCopyHoldingItsMarkCountsAsRunning)
{
    // To kill(), 0 and -1 stand for many processes rather than one, so neither may pass for a
    // copy.
    EXPECT_FALSE(IsInstanceRunning(0));
    EXPECT_FALSE(IsInstanceRunning(-1));
    ASSERT_TRUE(HoldInstanceMark());
    EXPECT_TRUE(IsInstanceRunning(CurrentInstanceId()));
    // Both children are alive, so only the mark can tell them apart.
    CChildCopy marked(true), unmarked(false);
    ASSERT_TRUE(marked.Ready() && unmarked.Ready());
    EXPECT_TRUE(IsInstanceRunning(marked.Id()));
    EXPECT_FALSE(IsInstanceRunning(unmarked.Id()));
    const long id = marked.Id();
    marked.End(true);
    EXPECT_FALSE(IsInstanceRunning(id));
}
