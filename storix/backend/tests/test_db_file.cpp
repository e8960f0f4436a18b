// The database file's life: a new file gets its schema and version, existing files are checked, the
// lock file keeps a second opener out, passwords key the file, and the encrypted copy is really
// encrypted on disk, whatever other engine the process has loaded.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "db_backend.h"
#include "logger.h"
#include "opened_database.h"
#include "result_info.h"
#include "sqlite_query.h"
#include "temp_database.h"
#include "temp_dir.h"
#include "utf.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{
// The engine's result code for a statement that was stopped from outside, here by a progress
// callback that asks to cancel.
const int kSqliteInterrupt = 9;
// The engine reports this code when the first page cannot be read as a database, so a wrong key, a
// missing key and a file that is no database look alike to the caller.
const int kSqliteNotADatabase = 26;

// Keeps the events in the order they arrive, so a test can compare the whole list and also catch
// an event too many. It is declared after its backend and therefore destroyed before it. A test
// must remove it first, or a later close by the backend would call a dead object.
class RecordingSubscriber : public ISubscriber
{
public:
    explicit RecordingSubscriber(CDbBackend& backend) : mBackend(backend) {}
    void DbEvent_OnOpenDatabase(const std::wstring& path) override { mEvents.push_back(L"open " + path); }
    void DbEvent_OnCloseDatabase() override
    {
        mEvents.push_back(L"close");
        mOpenedDuringClose = mBackend.IsDatabaseOpened();
        // Reads back into the backend from inside the notification. The text read does not matter;
        // the result code shows what a subscriber gets when it tries this.
        std::wstring value;
        mReadDuringClose = mBackend.ReadScalarString(L"k", value).mResult;
    }
    void DbEvent_OnVacuum() override { mEvents.push_back(L"vacuum"); }

    CDbBackend& mBackend;
    std::vector<std::wstring> mEvents;
    // Both start at the opposite of what the close test expects (true and ERR_NOT_OPEN), so a
    // callback that never ran cannot pass for a right answer.
    bool mOpenedDuringClose = false;
    Results mReadDuringClose = RESULT_OK;
};

// Returns the names of tables and indexes in sorted order, each followed by a space, so an
// expected list ends with a space too. The filter drops the shadow tables of the full-text table
// and the engine's own sqlite_ objects, which leaves the names the backend declares.
std::wstring SchemaObjects(sqlite3* db)
{
    CSqliteQuery query(db);
    query.Prepare(L"SELECT name FROM sqlite_master WHERE name NOT LIKE '%_content' AND name NOT LIKE '%_segments' "
                  L"AND name NOT LIKE '%_segdir' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    std::wstring names;
    // Any result other than a row ends the loop, a failure as well as the end of the rows, so a
    // failing step shows up as a shorter list in the comparison.
    while (query.Execute().mResult == RESULT_ROW)
    {
        std::wstring name;
        query.GetRowText(0, name);
        names += name + L" ";
    }
    return names;
}

// Lists the databases joined to a connection in the same format as SchemaObjects. A connection
// with nothing attached gives "main " and one more name means that an ATTACH was left behind.
std::wstring AttachedNames(sqlite3* db)
{
    CSqliteQuery query(db);
    query.Prepare(L"PRAGMA database_list");
    std::wstring names;
    while (query.Execute().mResult == RESULT_ROW)
    {
        std::wstring name;
        StringFromSqliteResult(query, L"name", name);
        names += name + L" ";
    }
    return names;
}

// The lock file lies beside the database and keeps its full name: a.kvd has a.kvd.lock.
std::string LockPath(const std::string& dbPath)
{
    return dbPath + ".lock";
}

// Makes a database at the path whose version row (or its absence) is what the test needs.
void MakeFileWithVersionRow(const std::wstring& path, const std::wstring& versionStatement)
{
    CDbBackend backend;
    ASSERT_EQ(backend.OpenDatabase(path, L"").mResult, RESULT_OK);
    // Opening a new file has already written the row 0.3, so it has to go before another version
    // can stand alone in the table. With an empty statement the table stays without a row.
    CDbUtil::ExecSql(L"DELETE FROM DatabaseVersionInfo", backend.GetConnection());
    if (!versionStatement.empty())
        CDbUtil::ExecSql(versionStatement, backend.GetConnection());
    ASSERT_EQ(backend.CloseDatabase().mResult, RESULT_OK);
}

// A progress callback that stops the work on its first call: a result other than 0 means cancel.
int CancelAtOnce(void*)
{
    return 1;
}

// A progress callback that lets the work go on by returning 0 and counts its calls. The context
// must point to an int that lives as long as the callback is installed.
int CountCalls(void* context)
{
    ++*static_cast<int*>(context);
    return 0;
}
} // namespace

TEST(DbFileTest, NewFileGetsEveryTableAndVersionZeroThree)
{
    OpenedDatabase db;
    EXPECT_TRUE(db.Backend().IsDatabaseOpened());
    EXPECT_FALSE(db.Backend().IsDatabaseReadOnly());
    EXPECT_FALSE(db.Backend().IsDatabaseEncrypted());
    EXPECT_EQ(db.Backend().GetDbPath(), db.WPath());
    EXPECT_EQ(SchemaObjects(db.Db()),
              L"Blobs DatabaseVersionInfo FullTextTbl Icons Items ItemsParentIdIndex ItemsParentSeqIndex ScalarKeyIndex "
              L"Scalars StringsTbl ");
    EXPECT_EQ(db.Text(L"SELECT count(*) FROM DatabaseVersionInfo"), L"1");
    // The two numbers are joined by the engine into one text, so major 0 and minor 3 read as 0.3.
    EXPECT_EQ(db.Text(L"SELECT VersionMaj || '.' || VersionMin FROM DatabaseVersionInfo"), L"0.3");
    EXPECT_TRUE(FileExists(LockPath(db.Path())));
    // FULL, with the rollback journal.
    EXPECT_EQ(db.Text(L"PRAGMA synchronous"), L"2");
    EXPECT_EQ(db.Text(L"PRAGMA journal_mode"), L"delete");
}

TEST(DbFileTest, ReopeningLogsTheVersionAndCreatesNothing)
{
    TempDir dir;
    const std::wstring path = dir.WFile("a.kvd");
    CDbBackend backend;
    ASSERT_EQ(backend.OpenDatabase(path, L"").mResult, RESULT_OK);
    const std::wstring before = SchemaObjects(backend.GetConnection());
    ASSERT_EQ(backend.CloseDatabase().mResult, RESULT_OK);
    // A clean close removes the lock file, and the same backend object can then open again.
    EXPECT_FALSE(FileExists(LockPath(dir.File("a.kvd"))));

    // The capture begins after the first open and close, so the counts below belong to the second
    // open alone and the statements that created the file do not disturb them.
    CapturedLog log(dir);
    ASSERT_EQ(backend.OpenDatabase(path, L"").mResult, RESULT_OK);
    EXPECT_EQ(log.Count("DB file version: 0.3"), 1u);
    EXPECT_EQ(log.Count("exists=1 readonly=0"), 1u);
    EXPECT_EQ(log.Count("CREATE VIRTUAL TABLE"), 0u);
    EXPECT_EQ(log.Count("INSERT INTO DatabaseVersionInfo"), 0u);
    EXPECT_EQ(SchemaObjects(backend.GetConnection()), before);
    EXPECT_EQ(QueryText(backend.GetConnection(), L"SELECT count(*) FROM DatabaseVersionInfo"), L"1");
}

// An empty statement stands for a version table without any row.
struct VersionCase
{
    const char* name;
    std::wstring statement;
    Results expected;
};

// An empty fixture whose purpose is to give the TEST_P cases their parameter type.
class DbVersionTest : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(DbVersionTest, OpensOnlyMajorVersionZero)
{
    TempDir dir;
    const std::wstring path = dir.WFile("v.kvd");
    MakeFileWithVersionRow(path, GetParam().statement);

    // The file was made and closed by another backend object, so this open learns the version from
    // the file.
    CDbBackend backend;
    RecordingSubscriber subscriber(backend);
    backend.AddSubscriber(&subscriber);
    const Result r = backend.OpenDatabase(path, L"");
    EXPECT_EQ(r.mResult, GetParam().expected);
    if (IsError(r))
    {
        EXPECT_FALSE(backend.IsDatabaseOpened());
        EXPECT_EQ(backend.GetConnection(), nullptr);
        EXPECT_TRUE(backend.GetDbPath().empty());
        EXPECT_FALSE(FileExists(LockPath(dir.File("v.kvd"))));
        // The version can be read only after the file is open, so a refusal has to undo that open.
        // Subscribers then hear a close without an open before it, and must cope with that.
        EXPECT_EQ(subscriber.mEvents, std::vector<std::wstring>{L"close"});
        // A refused file is left as it was: the version is never rewritten.
        CDbBackend reader;
        // A raw connection is needed to look inside, because the backend would refuse this file
        // again.
        sqlite3* raw = CDbBackendTestAccess::OpenConnectionForTesting(dir.File("v.kvd"));
        EXPECT_EQ(QueryText(raw, L"SELECT count(*) FROM DatabaseVersionInfo"),
                  GetParam().statement.empty() ? L"0" : L"1");
        CDbBackendTestAccess::CloseConnectionForTesting(raw);
    }
    else
    {
        EXPECT_TRUE(backend.IsDatabaseOpened());
        EXPECT_EQ(subscriber.mEvents, std::vector<std::wstring>{L"open " + path});
    }
    // In the accepted cases the backend is still open here and outlives the subscriber, so it must
    // forget the subscriber before the test ends.
    backend.RemoveSubscriber(&subscriber);
}

// The minor versions lie on both sides of the 3 that new files get: 1 and 7 both open, so the
// minor number does not decide. Major 1 is refused, and so is a table without a row, each with its
// own result code.
INSTANTIATE_TEST_SUITE_P(
    Versions, DbVersionTest,
    ::testing::Values(
        VersionCase{"Minor1", L"INSERT INTO DatabaseVersionInfo (VersionMaj, VersionMin) VALUES (0, 1)", RESULT_OK},
        VersionCase{"Minor7", L"INSERT INTO DatabaseVersionInfo (VersionMaj, VersionMin) VALUES (0, 7)", RESULT_OK},
        VersionCase{"Major1", L"INSERT INTO DatabaseVersionInfo (VersionMaj, VersionMin) VALUES (1, 0)",
                    ERR_VERSION_NOT_SUPPORTED},
        VersionCase{"NoRow", L"", ERR_NO_VERSION_INFO}),
    [](const auto& info) { return std::string(info.param.name); });

// A new file killed while being created is left empty (zero bytes, or a database without any table
// after the engine's recovery); opening it must make it a new file, not refuse it for lacking a version.
struct EmptyFileCase
{
    const char* name;
    // Puts the leftover file at the path. It must leave no connection open, since the test opens
    // the same path next.
    void (*make)(const std::string& path);
};

// Opening a stream for writing creates the file, and closing it at once leaves it at zero bytes.
void MakeZeroByteFile(const std::string& path)
{
    std::ofstream(path).close();
}

// The engine writes nothing to a new file until a statement changes it. Creating and dropping a
// table forces the header out, so the file has a length but its schema is empty.
void MakeDatabaseWithoutTables(const std::string& path)
{
    sqlite3* raw = CDbBackendTestAccess::OpenConnectionForTesting(path);
    CDbUtil::ExecSql(L"CREATE TABLE t (x); DROP TABLE t;", raw);
    CDbBackendTestAccess::CloseConnectionForTesting(raw);
}

class EmptyFileTest : public ::testing::TestWithParam<EmptyFileCase>
{
};

TEST_P(EmptyFileTest, OpensAsANewFile)
{
    TempDir dir;
    GetParam().make(dir.File("e.kvd"));
    // Without this check a maker that failed would turn the test into a plain creation of a new
    // file, which would pass as well.
    ASSERT_TRUE(FileExists(dir.File("e.kvd")));
    CDbBackend backend;
    ASSERT_EQ(backend.OpenDatabase(dir.WFile("e.kvd"), L"").mResult, RESULT_OK);
    EXPECT_EQ(SchemaObjects(backend.GetConnection()),
              L"Blobs DatabaseVersionInfo FullTextTbl Icons Items ItemsParentIdIndex ItemsParentSeqIndex "
              L"ScalarKeyIndex Scalars StringsTbl ");
    EXPECT_EQ(QueryText(backend.GetConnection(),
                        L"SELECT VersionMaj || '.' || VersionMin FROM DatabaseVersionInfo"),
              L"0.3");
    // Storing an item and reading it after a reopen shows that the second open takes the file as
    // an existing one and does not set it up anew.
    Item item;
    item.KeyText_() = L"kept";
    ASSERT_EQ(backend.AddItem(item).mResult, RESULT_OK);
    ASSERT_EQ(backend.CloseDatabase().mResult, RESULT_OK);

    ASSERT_EQ(backend.OpenDatabase(dir.WFile("e.kvd"), L"").mResult, RESULT_OK);
    EXPECT_TRUE(backend.ItemExists(item.ItemId_()));
}

INSTANTIATE_TEST_SUITE_P(Files, EmptyFileTest,
                         ::testing::Values(EmptyFileCase{"ZeroBytes", MakeZeroByteFile},
                                           EmptyFileCase{"DatabaseWithoutTables", MakeDatabaseWithoutTables}),
                         [](const ::testing::TestParamInfo<EmptyFileCase>& info) { return info.param.name; });

TEST(DbFileTest, SimulationPointsWriteAnotherVersion)
{
    TempDir dir;
    // The switch belongs to one shared instance, so it would reach later tests if it stayed on.
    // The open in the block is checked with EXPECT, not ASSERT, so that a failure there still gets
    // to the line that turns the switch off.
    CSimErrors::Instance().SetSimulateErrorOn(CSimErrors::VERSION_MAJOR_PLUS_ONE);
    {
        CDbBackend backend;
        EXPECT_EQ(backend.OpenDatabase(dir.WFile("s.kvd"), L"").mResult, RESULT_OK);
    }
    CSimErrors::Instance().SetSimulateErrorOff(CSimErrors::VERSION_MAJOR_PLUS_ONE);
    // The switch is off by now, so the refusal can come only from the version stored in the file.
    CDbBackend backend;
    EXPECT_EQ(backend.OpenDatabase(dir.WFile("s.kvd"), L"").mResult, ERR_VERSION_NOT_SUPPORTED);
}

TEST(DbFileTest, OpenWhileOpenFailsAndChangesNothing)
{
    OpenedDatabase db;
    TempDir other;
    // The refusal comes before the new path is touched: the current database keeps its path and no
    // b.kvd appears in the other folder.
    EXPECT_EQ(db.Backend().OpenDatabase(other.WFile("b.kvd"), L"").mResult, ERR_ALREADY_OPEN);
    EXPECT_EQ(db.Backend().GetDbPath(), db.WPath());
    EXPECT_FALSE(FileExists(other.File("b.kvd")));
}

TEST(DbFileTest, SecondBackendIsRefusedUntilTheFirstCloses)
{
    OpenedDatabase db;
    CDbBackend second;
    EXPECT_EQ(second.OpenDatabase(db.WPath(), L"").mResult, ERR_LOCKED_BY_OTHER);
    EXPECT_FALSE(second.IsDatabaseOpened());
    // The refused opener must leave the holder's lock in place.
    CDbBackend third;
    EXPECT_EQ(third.OpenDatabase(db.WPath(), L"").mResult, ERR_LOCKED_BY_OTHER);
    ASSERT_EQ(db.Backend().CloseDatabase().mResult, RESULT_OK);
    // A refused backend keeps nothing that would stop it from trying again, so the same object
    // succeeds once the lock is free.
    EXPECT_EQ(second.OpenDatabase(db.WPath(), L"").mResult, RESULT_OK);
}

TEST(DbFileTest, OpenerInAnotherProcessIsRefusedUntilTheHolderCloses)
{
    TempDir dir;
    const std::wstring path = dir.WFile("shared.kvd");
    // Both functions given to the child run in its process, so they share the child's copy of this
    // pointer. Here it stays null and must not be used.
    CDbBackend* childBackend = nullptr;
    HoldingChild child(
        [&] {
            childBackend = new CDbBackend;
            return childBackend->OpenDatabase(path, L"").mResult == RESULT_OK ? 0 : 1;
        },
        [&] { return childBackend->CloseDatabase().mResult == RESULT_OK ? 0 : 1; });
    ASSERT_EQ(child.SetUpCode(), 0);

    CDbBackend backend;
    EXPECT_EQ(backend.OpenDatabase(path, L"").mResult, ERR_LOCKED_BY_OTHER);
    // Finishing the child runs its second function, the close, and returns that function's code.
    // Only after this may the open below succeed.
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_EQ(backend.OpenDatabase(path, L"").mResult, RESULT_OK);
}

// Another name of the same file must not give it a second writer: a symbolic link, a hard link or a
// linked folder, whether the holder opened the file under its own name or through the link, whether
// the file existed or the holder just made it, and whether the holder runs here or in another process.
enum class LinkKind
{
    SYMBOLIC,
    HARD,
    FOLDER,
};

struct LinkedOpenCase
{
    const char* name;
    LinkKind kind;
    // When true, the holder opens the link and the second opener the real name; when false, the
    // other way round. It must stay false for a hard link to a new file, because that link does
    // not exist yet when the holder's path is chosen.
    bool holderUsesLink;
    // When true, no file exists beforehand and the holder's own open creates it.
    bool newFile;
    bool holderInOtherProcess;
};

// The test framework prints a parameter through this operator when a case fails. Without it the
// output would be the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const LinkedOpenCase& c)
{
    return out << c.name;
}

class LinkedOpenTest : public ::testing::TestWithParam<LinkedOpenCase>
{
protected:
    // The other name of dir/held.kvd; a hard link needs the file, so it is made when the file exists.
    static std::wstring MakeLink(const TempDir& dir, LinkKind kind)
    {
        switch (kind)
        {
        case LinkKind::SYMBOLIC:
            // The target is stored as text relative to the link's own folder and need not exist.
            // That allows the case in which the holder creates the file through the link.
            std::filesystem::create_symlink("held.kvd", dir.File("link.kvd"));
            return dir.WFile("link.kvd");
        case LinkKind::HARD:
            // Both names are equal entries for one file, so resolving the path cannot show that
            // they belong together. Only the identity of the file itself can.
            std::filesystem::create_hard_link(dir.File("held.kvd"), dir.File("link.kvd"));
            return dir.WFile("link.kvd");
        case LinkKind::FOLDER:
            // The link points to the folder that contains it, so folder/held.kvd is held.kvd
            // again: the file name is the same and only the way to it differs.
            std::filesystem::create_directory_symlink(dir.Path(), dir.File("folder"));
            return dir.WFile("folder/held.kvd");
        }
        // Not reached for the three kinds above, but the function needs a result after the switch.
        return std::wstring();
    }
};

TEST_P(LinkedOpenTest, ALinkToAnOpenDatabaseIsRefusedByTheLock)
{
    const LinkedOpenCase& c = GetParam();
    TempDir dir;
    const std::wstring path = dir.WFile("held.kvd");
    // The maker goes out of scope at the end of the block and closes the file, so the holder finds
    // an existing and unlocked database.
    if (!c.newFile)
    {
        CDbBackend maker;
        ASSERT_EQ(maker.OpenDatabase(path, L"").mResult, RESULT_OK);
    }
    // A hard link to a new file can be made only once the holder has created it.
    std::wstring link = c.kind == LinkKind::HARD && c.newFile ? std::wstring() : MakeLink(dir, c.kind);
    // The link is still empty for a hard link to a new file, and the cases of that kind let the
    // holder use the real name.
    const std::wstring holderPath = c.holderUsesLink ? link : path;

    CDbBackend* holder = nullptr;
    // Runs either in this process or in the child, so it answers with an exit code, 0 for success,
    // and leaves the open backend in the holder pointer of the process that ran it. closeHolder
    // must run in that same process.
    auto openHolder = [&]
    {
        holder = new CDbBackend;
        Item item;
        item.KeyText_() = L"by the holder";
        return holder->OpenDatabase(holderPath, L"").mResult == RESULT_OK &&
                       holder->AddItem(item).mResult == RESULT_OK
                   ? 0
                   : 1;
    };
    // The holder goes on writing after the refusal, and its two items are there for the next opener.
    auto closeHolder = [&]
    {
        Item item;
        item.KeyText_() = L"after the refusal";
        const bool ok =
            holder->AddItem(item).mResult == RESULT_OK && holder->CloseDatabase().mResult == RESULT_OK;
        delete holder;
        return ok ? 0 : 1;
    };
    std::unique_ptr<HoldingChild> child;
    if (c.holderInOtherProcess)
    {
        child = std::make_unique<HoldingChild>(openHolder, closeHolder);
        ASSERT_EQ(child->SetUpCode(), 0);
    }
    else
        ASSERT_EQ(openHolder(), 0);
    // The holder has created the file by now, so the postponed hard link can be made.
    if (link.empty())
        link = MakeLink(dir, c.kind);
    // The second opener gets whichever name the holder did not use.
    const std::wstring secondPath = c.holderUsesLink ? path : link;

    CDbBackend second;
    EXPECT_EQ(second.OpenDatabase(secondPath, L"").mResult, ERR_LOCKED_BY_OTHER);
    EXPECT_FALSE(second.IsDatabaseOpened());
    // Finish runs closeHolder in the child; without a child it is called here directly. Either way
    // the holder writes its second item and lets go of the file before the next open.
    EXPECT_EQ(c.holderInOtherProcess ? child->Finish() : closeHolder(), 0);

    ASSERT_EQ(second.OpenDatabase(secondPath, L"").mResult, RESULT_OK);
    std::vector<uint32_t> ids;
    ASSERT_EQ(second.GetAllItems(-1, ids).mResult, RESULT_OK);
    // One item was added right after the holder's open and one after the refusal. Finding both
    // through the other name shows that the two names lead to the same data and that the refused
    // open did not hinder the holder.
    EXPECT_EQ(ids.size(), 2u);
    ASSERT_EQ(second.CloseDatabase().mResult, RESULT_OK);
    // The identity path may come back empty, and then there is nothing to look for. It is asked
    // for under the real name, whichever name the openers used.
    const std::string identity = CDbLockFile::IdentityLockPathOf(dir.File("held.kvd"));
    EXPECT_FALSE(!identity.empty() && FileExists(identity)) << "the close removes the identity lock";
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedOpenTest,
    ::testing::Values(
        LinkedOpenCase{"SymbolicLink", LinkKind::SYMBOLIC, false, false, false},
        LinkedOpenCase{"SymbolicLinkOtherProcess", LinkKind::SYMBOLIC, false, false, true},
        LinkedOpenCase{"HolderOpenedTheSymbolicLink", LinkKind::SYMBOLIC, true, false, false},
        // The holder creates the file through a link whose target does not exist yet.
        LinkedOpenCase{"HolderCreatedThroughTheSymbolicLink", LinkKind::SYMBOLIC, true, true, false},
        LinkedOpenCase{"HardLink", LinkKind::HARD, false, false, false},
        LinkedOpenCase{"HardLinkOtherProcess", LinkKind::HARD, false, false, true},
        LinkedOpenCase{"HolderOpenedTheHardLink", LinkKind::HARD, true, false, true},
        LinkedOpenCase{"HardLinkToAFileTheHolderCreated", LinkKind::HARD, false, true, false},
        LinkedOpenCase{"HardLinkToAFileTheHolderCreatedOtherProcess", LinkKind::HARD, false, true, true},
        LinkedOpenCase{"LinkedFolder", LinkKind::FOLDER, false, false, false},
        LinkedOpenCase{"LinkedFolderOtherProcess", LinkKind::FOLDER, false, false, true}),
    [](const ::testing::TestParamInfo<LinkedOpenCase>& info) { return std::string(info.param.name); });

TEST(DbFileTest, LockFileOfACrashedProcessDoesNotBlock)
{
    TempDir dir;
    const std::wstring path = dir.WFile("crashed.kvd");
    // The backend is left undeleted on purpose, so no destructor closes the database before the
    // child is killed.
    HoldingChild child([&] { return (new CDbBackend)->OpenDatabase(path, L"").mResult == RESULT_OK ? 0 : 1; });
    ASSERT_EQ(child.SetUpCode(), 0);
    child.Kill();
    // These checks make sure that the leftovers really are there. Otherwise the open below would
    // show nothing about a stale lock.
    ASSERT_TRUE(FileExists(LockPath(dir.File("crashed.kvd"))));
    const std::string identity = CDbLockFile::IdentityLockPathOf(dir.File("crashed.kvd"));
    ASSERT_TRUE(identity.empty() || FileExists(identity)) << "the killed holder left its identity lock";

    // The lock files still exist but their holder is gone, so the mere presence of a file must not
    // count as a held lock.
    CDbBackend backend;
    EXPECT_EQ(backend.OpenDatabase(path, L"").mResult, RESULT_OK);
}

TEST(DbFileTest, ReadOnlyFileOpensReadOnlyForAnOrdinaryUser)
{
    TempDir dir;
    const std::string path = dir.File("ro.kvd");
    {
        CDbBackend backend;
        ASSERT_EQ(backend.OpenDatabase(Utf8ToWide(path), L"").mResult, RESULT_OK);
        ASSERT_EQ(backend.WriteScalarString(L"k", L"v").mResult, RESULT_OK);
    }
    // The other user may enter this folder but not create anything in it, so opening the file has
    // to work without making a lock file beside it.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Root may append to a 0444 file, so the opener runs as another user.
    const int code = RunInChild(
        [&] {
            // Test macros in the child would not report to this process, so each step returns a
            // number of its own and the code seen below tells which step failed.
            CDbBackend backend;
            // A backend without a database counts as read-only and not encrypted. Step 6 checks
            // that it returns to that state after the close.
            if (!backend.IsDatabaseReadOnly() || backend.IsDatabaseEncrypted())
                return 1;
            if (backend.OpenDatabase(Utf8ToWide(path), L"").mResult != RESULT_OK)
                return 2;
            if (!backend.IsDatabaseReadOnly())
                return 3;
            std::wstring value;
            if (backend.ReadScalarString(L"k", value).mResult != RESULT_OK || value != L"v")
                return 4;
            if (backend.WriteScalarString(L"k", L"w").mResult != ERR_ENGINE)
                return 5;
            if (backend.CloseDatabase().mResult != RESULT_OK || !backend.IsDatabaseReadOnly())
                return 6;
            return 0;
        },
        true);
    EXPECT_EQ(code, 0);
}

// A file the user may not read says so, instead of an engine error with nothing after it; the engine's
// own failures to open carry its text.
TEST(DbFileTest, AFileThatMayNotBeReadSaysSo)
{
    TempDir dir;
    const std::string path = dir.File("secret.kvd");
    {
        CDbBackend backend;
        ASSERT_EQ(backend.OpenDatabase(Utf8ToWide(path), L"").mResult, RESULT_OK);
    }
    // The folder is open to everyone, so the mode of the file alone can cause the refusal.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    const int code = RunInChild(
        [&] {
            // Both ways to open must give the same message. The code is 1 when the ordinary open
            // differs and 2 when the read-only one does.
            for (const bool readOnly : {false, true})
            {
                CDbBackend backend;
                const Result r = readOnly ? backend.OpenDatabaseReadOnly(Utf8ToWide(path), L"")
                                          : backend.OpenDatabase(Utf8ToWide(path), L"");
                if (r.mResult != ERR_TEXT || r.mText != L"The file cannot be read: permission denied.")
                    return readOnly ? 2 : 1;
            }
            return 0;
        },
        true);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0700), 0);
    EXPECT_EQ(code, 0);

    // No file to read: the engine cannot open it, and its text says so.
    CDbBackend backend;
    // The folder named missing does not exist, so this is a failure to find the file and not one
    // of permission, and it takes the engine's path to the message.
    const Result r = backend.OpenDatabaseReadOnly(Utf8ToWide(dir.File("missing/none.kvd")), L"");
    EXPECT_EQ(r.mResult, ERR_ENGINE);
    EXPECT_EQ(CResultInfo().GetDescription(r),
              L"Relational database engine error: unable to open database file");
}

// The installation's files are opened this way by every running copy at once: nothing may change the
// file or appear beside it, whoever holds it otherwise, and the folder's other files are left alone.
TEST(DbFileTest, AReaderChangesNothingAndNeitherBlocksNorIsBlocked)
{
    TempDir dir;
    const std::string path = dir.File("shipped.kvd");
    {
        CDbBackend backend;
        ASSERT_EQ(backend.OpenDatabase(Utf8ToWide(path), L"").mResult, RESULT_OK);
        ASSERT_EQ(backend.WriteScalarString(L"k", L"v").mResult, RESULT_OK);
    }
    // Reads the whole file anew on each call, so two results can be compared byte for byte.
    const auto bytes = [&]
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Taken before any of the three backends opens the file. The comparison at the end therefore
    // also covers the writer, which opens and closes without storing anything.
    const std::string before = bytes();
    ASSERT_FALSE(before.empty());

    CDbBackend writer;
    ASSERT_EQ(writer.OpenDatabase(Utf8ToWide(path), L"").mResult, RESULT_OK);
    CDbBackend reader;
    ASSERT_EQ(reader.OpenDatabaseReadOnly(Utf8ToWide(path), L"").mResult, RESULT_OK) << "a writer holds it";
    EXPECT_TRUE(reader.IsDatabaseReadOnly());
    // The writer closes while the reader is still open, which shows that a reader does not hold up
    // the writer's close.
    ASSERT_EQ(writer.CloseDatabase().mResult, RESULT_OK);
    CDbBackend second;
    EXPECT_EQ(second.OpenDatabaseReadOnly(Utf8ToWide(path), L"").mResult, RESULT_OK) << "a reader holds it";

    std::wstring value;
    EXPECT_EQ(reader.ReadScalarString(L"k", value).mResult, RESULT_OK);
    EXPECT_EQ(value, L"v");
    const Result refused = reader.WriteScalarString(L"k", L"w");
    EXPECT_EQ(refused.mResult, ERR_ENGINE);
    // The engine itself refuses the write, because the connection was opened for reading.
    EXPECT_EQ(refused.mEngineCode, SQLITE_READONLY);
    // The writer has taken its lock file away and two readers are open at this point, so a file
    // here would have come from a reader.
    EXPECT_FALSE(FileExists(LockPath(path)));
    EXPECT_EQ(reader.CloseDatabase().mResult, RESULT_OK);
    EXPECT_EQ(second.CloseDatabase().mResult, RESULT_OK);

    EXPECT_EQ(bytes(), before);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files.push_back(entry.path().filename().string());
    // The folder holds the database alone: neither a lock file nor a journal was left beside it.
    EXPECT_EQ(files, std::vector<std::string>{"shipped.kvd"});
}

TEST(DbFileTest, AReaderMakesNoMissingFile)
{
    TempDir dir;
    CDbBackend backend;
    const Result r = backend.OpenDatabaseReadOnly(dir.WFile("missing.kvd"), L"");
    EXPECT_EQ(r.mResult, ERR_ENGINE);
    EXPECT_EQ(r.mEngineCode, SQLITE_CANTOPEN);
    EXPECT_FALSE(backend.IsDatabaseOpened());
    // The engine must not be allowed to create the file, and nothing may be prepared beside it
    // before the open fails.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// A file that another program wrote lacks the sibling-order index: the first writable open adds it, and
// a read-only open changes no byte of the file, with or without the index.
TEST(DbFileTest, SiblingOrderIndexIsAddedByAWritableOpenAndAReadOnlyOpenChangesNoByte)
{
    TempDir dir;
    const std::string path = dir.File("elsewhere.kvd");
    {
        CDbBackend backend;
        ASSERT_EQ(backend.OpenDatabase(Utf8ToWide(path), L"").mResult, RESULT_OK);
        Item item;
        item.KeyText_() = L"a";
        ASSERT_EQ(backend.AddItem(item).mResult, RESULT_OK);
        // The backend creates this index with every new file, so dropping it imitates a file from
        // a program that does not know it.
        CDbUtil::ExecSql(L"DROP INDEX ItemsParentSeqIndex", backend.GetConnection());
        ASSERT_EQ(backend.CloseDatabase().mResult, RESULT_OK);
    }
    // The limit is 1 << 24, which is 16777216 bytes. That is far more than this small database
    // takes, so the comparison covers the whole file.
    const auto bytesOf = [](const std::string& file) { return FileHead(file, 1 << 24); };
    // Looks through a raw connection, because a writable open by the backend would add the index
    // and spoil the answer. The condition on the statement text also checks the columns and their
    // order, not just the name.
    const auto hasIndex = [&]
    {
        sqlite3* raw = CDbBackendTestAccess::OpenConnectionForTesting(path);
        const std::wstring count =
            QueryText(raw, L"SELECT count(*) FROM sqlite_master WHERE type='index' AND name='ItemsParentSeqIndex' "
                           L"AND sql LIKE '%(ParentId, SeqNumber)'");
        CDbBackendTestAccess::CloseConnectionForTesting(raw);
        return count == L"1";
    };
    ASSERT_FALSE(hasIndex());
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    // The first pass meets the file without the index. The writable open at its end adds the
    // index, and the second pass repeats the read-only check with it and then stops.
    for (const bool withIndex : {false, true})
    {
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        const std::string before = bytesOf(path);
        // Root may write a 0444 file, so the opener runs as another user.
        const int code = RunInChild(
            [&]
            {
                CDbBackend backend;
                if (backend.OpenDatabase(Utf8ToWide(path), L"").mResult != RESULT_OK || !backend.IsDatabaseReadOnly())
                    return 1;
                // Listing children must work without the index too. The item was added without
                // setting a parent, so it is found under parent 0.
                std::vector<Item> children;
                if (backend.PreviewChildren(0, children, IItem::NORMAL).mResult != RESULT_OK || children.size() != 1)
                    return 2;
                return backend.CloseDatabase().mResult == RESULT_OK ? 0 : 3;
            },
            true);
        EXPECT_EQ(code, 0) << withIndex;
        EXPECT_EQ(bytesOf(path), before) << withIndex;
        // A read-only open must not have added the index in the first pass, nor lost it in the
        // second.
        EXPECT_EQ(hasIndex(), withIndex);
        if (withIndex)
            break;
        // The file must be writable again for the next open, since a read-only one does not add
        // the index.
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        CDbBackend backend;
        ASSERT_EQ(backend.OpenDatabase(Utf8ToWide(path), L"").mResult, RESULT_OK);
        ASSERT_FALSE(backend.IsDatabaseReadOnly());
        ASSERT_EQ(backend.CloseDatabase().mResult, RESULT_OK);
        ASSERT_TRUE(hasIndex());
    }
}

// A file made without the SeqNumber column (an old program) opens for writing without the index.
TEST(DbFileTest, FileWithoutSeqNumberOpensWithoutTheSiblingOrderIndex)
{
    TempDir dir;
    const std::string path = dir.File("old.kvd");
    // The tables are written by hand, because the backend would create its own Items table with
    // the column. The version row 0.3 is needed for the file to be accepted at all.
    sqlite3* raw = CDbBackendTestAccess::OpenConnectionForTesting(path);
    CDbUtil::ExecSql(L"CREATE TABLE DatabaseVersionInfo (VersionMaj INTEGER NOT NULL UNIQUE, VersionMin INTEGER "
                     L"NOT NULL UNIQUE); INSERT INTO DatabaseVersionInfo VALUES (0, 3); CREATE TABLE Items (ItemId "
                     L"INTEGER PRIMARY KEY, ParentId INTEGER NOT NULL, KeyText TEXT, Status INTEGER)",
                     raw);
    CDbBackendTestAccess::CloseConnectionForTesting(raw);
    CDbBackend backend;
    ASSERT_EQ(backend.OpenDatabase(Utf8ToWide(path), L"").mResult, RESULT_OK);
    // An index cannot be made on a column that is missing. The open has to go on without it
    // instead of failing.
    EXPECT_EQ(QueryText(backend.GetConnection(), L"SELECT count(*) FROM sqlite_master WHERE name='ItemsParentSeqIndex'"), L"0");
}

// At the shipped log level an operation writes its own lines, not one or more per row it reads: the
// log of reading, placing and adding under a parent is as long for 300 children as for 10, and no
// statement is logged.
TEST(DbFileTest, OperationsOnALargeParentLogPerOperationNotPerRow)
{
    // Builds a fresh database with the given number of children and returns how many log lines one
    // preview, one neighbour lookup and one insert write.
    const auto logLines = [](size_t children)
    {
        OpenedDatabase db;
        Item parent;
        parent.KeyText_() = L"parent";
        EXPECT_EQ(db.Backend().AddItem(parent).mResult, RESULT_OK);
        uint32_t last = 0;
        for (size_t i = 0; i < children; ++i)
        {
            Item child;
            child.KeyText_() = L"child " + std::to_wstring(i);
            child.ParentId_() = parent.ItemId_();
            EXPECT_EQ(db.Backend().AddItem(child).mResult, RESULT_OK);
            // The last child has all its siblings before it, so a neighbour search that logged
            // each row it passed would show most clearly here.
            last = child.ItemId_();
            // Every other child has one of its own.
            Item grandchild;
            // With 10 children 5 get a child of their own, with 300 it is 150. The preview
            // therefore meets both kinds of children in the same proportion in both runs.
            grandchild.ParentId_() = child.ItemId_();
            if (i % 2 == 0)
                EXPECT_EQ(db.Backend().AddItem(grandchild).mResult, RESULT_OK);
        }
        // The capture starts only after the setup, whose inserts grow with the number of children
        // and would upset the comparison.
        CapturedLog log(db.Dir());
        gLogFile.SetLevel(LOG_DETAIL);
        std::vector<Item> preview;
        EXPECT_EQ(db.Backend().PreviewChildren(parent.ItemId_(), preview, IItem::NORMAL).mResult, RESULT_OK);
        EXPECT_EQ(preview.size(), children);
        uint32_t upper = 0;
        EXPECT_EQ(db.Backend().GetUpperNeighbour(last, upper, IItem::NORMAL).mResult, RESULT_OK);
        Item added;
        added.ParentId_() = parent.ItemId_();
        EXPECT_EQ(db.Backend().AddItem(added).mResult, RESULT_OK);
        const std::string text = log.Text();
        EXPECT_EQ(text.find("SQL: "), std::string::npos) << "no statement at the shipped level";
        return std::count(text.begin(), text.end(), '\n');
    };
    const auto few = logLines(10);
    // Two empty logs would be equal as well, so the first must be shown to have lines.
    EXPECT_GT(few, 0);
    EXPECT_EQ(logLines(300), few);
}

TEST(DbFileTest, WritableFileOpenedByOrdinaryUserIsNotReadOnly)
{
    TempDir dir;
    const std::string path = dir.File("rw.kvd");
    {
        CDbBackend backend;
        ASSERT_EQ(backend.OpenDatabase(Utf8ToWide(path), L"").mResult, RESULT_OK);
    }
    // The opener makes its lock file beside the database, so the other user needs write access to
    // the folder as well as to the file.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    const int code = RunInChild(
        [&] {
            CDbBackend backend;
            if (backend.OpenDatabase(Utf8ToWide(path), L"").mResult != RESULT_OK)
                return 1;
            return backend.IsDatabaseReadOnly() ? 2 : 0;
        },
        true);
    EXPECT_EQ(code, 0);
}

TEST(DbFileTest, MissingFolderFailsWithTheEngineCodeAndLeavesNothing)
{
    TempDir dir;
    CDbBackend backend;
    RecordingSubscriber subscriber(backend);
    backend.AddSubscriber(&subscriber);
    const Result r = backend.OpenDatabase(dir.WFile("missing/x.kvd"), L"");
    EXPECT_EQ(r.mResult, ERR_ENGINE);
    EXPECT_EQ(r.mEngineCode, SQLITE_CANTOPEN);
    EXPECT_FALSE(backend.IsDatabaseOpened());
    // Nothing was opened, so there is nothing to report as closed. A file refused for its version
    // differs: there subscribers do get a close.
    EXPECT_TRUE(subscriber.mEvents.empty());
    backend.RemoveSubscriber(&subscriber);
}

TEST(DbFileTest, CloseTellsSubscribersWhileStillMarkedOpenButWithoutConnection)
{
    OpenedDatabase db;
    RecordingSubscriber subscriber(db.Backend());
    db.Backend().AddSubscriber(&subscriber);
    // The close first gives up the connection, then tells the subscribers, and clears the open
    // mark last. A subscriber that reads during the event gets ERR_NOT_OPEN instead of reaching a
    // connection that is gone.
    ASSERT_EQ(db.Backend().CloseDatabase().mResult, RESULT_OK);
    EXPECT_EQ(subscriber.mEvents, std::vector<std::wstring>{L"close"});
    EXPECT_TRUE(subscriber.mOpenedDuringClose);
    EXPECT_EQ(subscriber.mReadDuringClose, ERR_NOT_OPEN);
    EXPECT_FALSE(db.Backend().IsDatabaseOpened());
    EXPECT_TRUE(db.Backend().GetDbPath().empty());
    EXPECT_FALSE(FileExists(LockPath(db.Path())));
    db.Backend().RemoveSubscriber(&subscriber);
}

TEST(DbFileTest, OperationsOfAClosedBackendFailWithNotOpen)
{
    CDbBackend backend;
    std::wstring value;
    EXPECT_FALSE(backend.IsDatabaseOpened());
    EXPECT_TRUE(backend.IsDatabaseReadOnly());
    EXPECT_FALSE(backend.IsDatabaseEncrypted());
    EXPECT_EQ(backend.CloseDatabase().mResult, ERR_NOT_OPEN);
    EXPECT_EQ(backend.Vacuum().mResult, ERR_NOT_OPEN);
    EXPECT_EQ(backend.ReadScalarString(L"k", value).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(backend.WriteScalarString(L"k", L"v").mResult, ERR_NOT_OPEN);
    // The target could not be written either, but the check for an open database must come first
    // and decide the result.
    EXPECT_EQ(backend.EncryptDatabaseTo(L"pw", L"/nonexistent/x", nullptr, nullptr).mResult, ERR_NOT_OPEN);
}

TEST(DbFileTest, DestroyingAnOpenBackendClosesIt)
{
    TempDir dir;
    {
        CDbBackend* backend = new CDbBackend;
        ASSERT_EQ(backend->OpenDatabase(dir.WFile("d.kvd"), L"").mResult, RESULT_OK);
        ASSERT_TRUE(FileExists(LockPath(dir.File("d.kvd"))));
        // Delete() is the way to dispose of an object held by its interface. It must close the
        // database on the way, which the missing lock file proves below.
        backend->Delete();
    }
    EXPECT_FALSE(FileExists(LockPath(dir.File("d.kvd"))));
    CDbBackend again;
    EXPECT_EQ(again.OpenDatabase(dir.WFile("d.kvd"), L"").mResult, RESULT_OK);
}

TEST(DbFileTest, VacuumKeepsTheDataAndTellsSubscribers)
{
    OpenedDatabase db;
    ASSERT_EQ(db.Backend().WriteScalarString(L"Workspace", std::wstring(5000, L'x')).mResult, RESULT_OK);
    RecordingSubscriber subscriber(db.Backend());
    db.Backend().AddSubscriber(&subscriber);
    EXPECT_EQ(db.Backend().Vacuum().mResult, RESULT_OK);
    // The database stays open during a vacuum, so no close or open event may accompany this one.
    EXPECT_EQ(subscriber.mEvents, std::vector<std::wstring>{L"vacuum"});
    EXPECT_EQ(db.Text(L"PRAGMA integrity_check"), L"ok");
    std::wstring value;
    EXPECT_EQ(db.Backend().ReadScalarString(L"Workspace", value).mResult, RESULT_OK);
    EXPECT_EQ(value.size(), 5000u);
    db.Backend().RemoveSubscriber(&subscriber);
}

// Both the password and the target name vary, since both have to reach the engine as plain data
// whatever characters they contain.
struct SecretCase
{
    const char* name;
    std::wstring password;
    std::string target;
};

class EncryptDatabaseTest : public ::testing::TestWithParam<SecretCase>
{
};

TEST_P(EncryptDatabaseTest, CopyOpensOnlyWithItsPassword)
{
    const auto& c = GetParam();
    OpenedDatabase db;
    ASSERT_EQ(db.Backend().WriteScalarString(L"k", L"secret value").mResult, RESULT_OK);
    const std::string target = db.Dir().File(c.target);
    ASSERT_EQ(db.Backend().EncryptDatabaseTo(c.password, Utf8ToWide(target), nullptr, nullptr).mResult, RESULT_OK);
    // The open database is neither changed nor closed by the copy.
    EXPECT_TRUE(db.Backend().IsDatabaseOpened());
    EXPECT_FALSE(db.Backend().IsDatabaseEncrypted());
    EXPECT_EQ(FileHead(db.Path(), 16), PlainHeader());

    // A plain database begins with a fixed 16-byte header that anyone can recognise. In an
    // encrypted file those bytes must be something else.
    EXPECT_NE(FileHead(target, 16), PlainHeader());
    // A missing or shorter file would also differ from the plain header, so the length is needed
    // to give the line above its meaning.
    EXPECT_EQ(FileHead(target, 16).size(), 16u);

    CDbBackend copy;
    // Tries no password, an unrelated one, and the right one with a letter too many. One backend
    // makes all the attempts, so each failure must leave it closed and without a lock file, ready
    // for the next.
    for (const std::wstring& wrong : {std::wstring(), std::wstring(L"wrong"), c.password + L"x"})
    {
        const Result r = copy.OpenDatabase(Utf8ToWide(target), wrong);
        EXPECT_EQ(r.mResult, ERR_ENGINE);
        EXPECT_EQ(r.mEngineCode, kSqliteNotADatabase);
        EXPECT_FALSE(copy.IsDatabaseOpened());
        EXPECT_FALSE(FileExists(target + ".lock"));
    }
    ASSERT_EQ(copy.OpenDatabase(Utf8ToWide(target), c.password).mResult, RESULT_OK);
    EXPECT_TRUE(copy.IsDatabaseEncrypted());
    std::wstring value;
    EXPECT_EQ(copy.ReadScalarString(L"k", value).mResult, RESULT_OK);
    EXPECT_EQ(value, L"secret value");
    EXPECT_EQ(QueryText(copy.GetConnection(), L"PRAGMA integrity_check"), L"ok");
    ASSERT_EQ(copy.CloseDatabase().mResult, RESULT_OK);
    EXPECT_FALSE(copy.IsDatabaseEncrypted());
}

// Apostrophes would end a quoted SQL text early, and the last case would go on with a statement of
// its own if it were pasted into one. The NonAscii password has 5 characters but takes 9 bytes in
// UTF-8: one each for p, s and s, two for the umlaut and four for the key sign.
INSTANTIATE_TEST_SUITE_P(
    Secrets, EncryptDatabaseTest,
    ::testing::Values(SecretCase{"Plain", L"pass word", "copy.kvd"},
                      SecretCase{"Apostrophes", L"it's 'quoted''", "Bob's copy.kvd"},
                      SecretCase{"NonAscii", L"p\u00e4ss\U0001F511", "k\u00f6pie '.kvd"},
                      SecretCase{"StatementLike", L"x'; DETACH DATABASE encrypted; --", "x'; --.kvd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncryptDatabaseToTest, EmptyPasswordWritesAPlainCopy)
{
    OpenedDatabase db;
    ASSERT_EQ(db.Backend().WriteScalarString(L"k", L"v").mResult, RESULT_OK);
    const std::string target = db.Dir().File("plain copy.kvd");
    ASSERT_EQ(db.Backend().EncryptDatabaseTo(L"", Utf8ToWide(target), nullptr, nullptr).mResult, RESULT_OK);
    // An empty password means no encryption, so the copy has the ordinary header and opens without
    // a key.
    EXPECT_EQ(FileHead(target, 16), PlainHeader());
    CDbBackend copy;
    ASSERT_EQ(copy.OpenDatabase(Utf8ToWide(target), L"").mResult, RESULT_OK);
    EXPECT_FALSE(copy.IsDatabaseEncrypted());
    std::wstring value;
    EXPECT_EQ(copy.ReadScalarString(L"k", value).mResult, RESULT_OK);
    EXPECT_EQ(value, L"v");
}

TEST(EncryptDatabaseToTest, EncryptedDatabaseCopiesToANewPasswordAndToPlain)
{
    OpenedDatabase db("enc.kvd", L"first");
    ASSERT_TRUE(db.Backend().IsDatabaseEncrypted());
    ASSERT_EQ(db.Backend().WriteScalarString(L"k", L"v").mResult, RESULT_OK);
    EXPECT_NE(FileHead(db.Path(), 16), PlainHeader());

    // The copies take their protection from the password given for them, not from the source: one
    // gets a key of its own and the other none, although the source is encrypted.
    const std::string rekeyed = db.Dir().File("second.kvd");
    const std::string plain = db.Dir().File("plain.kvd");
    ASSERT_EQ(db.Backend().EncryptDatabaseTo(L"second", Utf8ToWide(rekeyed), nullptr, nullptr).mResult, RESULT_OK);
    ASSERT_EQ(db.Backend().EncryptDatabaseTo(L"", Utf8ToWide(plain), nullptr, nullptr).mResult, RESULT_OK);
    EXPECT_NE(FileHead(rekeyed, 16), PlainHeader());
    EXPECT_EQ(FileHead(plain, 16), PlainHeader());

    CDbBackend copy;
    // The source's password must not open the copy. The same backend then succeeds with the copy's
    // own password.
    EXPECT_EQ(copy.OpenDatabase(Utf8ToWide(rekeyed), L"first").mEngineCode, kSqliteNotADatabase);
    ASSERT_EQ(copy.OpenDatabase(Utf8ToWide(rekeyed), L"second").mResult, RESULT_OK);
    ASSERT_EQ(copy.CloseDatabase().mResult, RESULT_OK);
    ASSERT_EQ(copy.OpenDatabase(Utf8ToWide(plain), L"").mResult, RESULT_OK);
    std::wstring value;
    EXPECT_EQ(copy.ReadScalarString(L"k", value).mResult, RESULT_OK);
    EXPECT_EQ(value, L"v");
}

TEST(EncryptDatabaseToTest, CancelFailsWithInterruptAndASecondRunWorks)
{
    OpenedDatabase db;
    // The copy must be long enough to call the callback at least once. Without a call nothing
    // would be cancelled below, and the counter would stay at 0.
    ASSERT_EQ(db.Backend().WriteScalarString(L"k", std::wstring(20000, L'y')).mResult, RESULT_OK);
    const std::string target = db.Dir().File("cancelled.kvd");
    const Result cancelled = db.Backend().EncryptDatabaseTo(L"pw", Utf8ToWide(target), &CancelAtOnce, nullptr);
    EXPECT_EQ(cancelled.mResult, ERR_ENGINE);
    EXPECT_EQ(cancelled.mEngineCode, kSqliteInterrupt);
    // The connection is back to its one database even though the copy failed. A target that stayed
    // attached would stand in the way of the second run.
    EXPECT_EQ(AttachedNames(db.Db()), L"main ");
    // The target is the caller's to delete.
    std::remove(target.c_str());
    EXPECT_FALSE(FileExists(target));

    int calls = 0;
    // The same target path is used again, which works because the cancelled file was removed and
    // nothing still holds it.
    ASSERT_EQ(db.Backend().EncryptDatabaseTo(L"pw", Utf8ToWide(target), &CountCalls, &calls).mResult, RESULT_OK);
    EXPECT_GT(calls, 0);
    // The handler is gone afterwards: ordinary statements no longer call it.
    const int callsAfterCopy = calls;
    std::wstring value;
    EXPECT_EQ(db.Backend().ReadScalarString(L"k", value).mResult, RESULT_OK);
    EXPECT_EQ(calls, callsAfterCopy);

    CDbBackend copy;
    ASSERT_EQ(copy.OpenDatabase(Utf8ToWide(target), L"pw").mResult, RESULT_OK);
    EXPECT_EQ(copy.ReadScalarString(L"k", value).mResult, RESULT_OK);
    EXPECT_EQ(value.size(), 20000u);
}

TEST(EncryptDatabaseToTest, FileIsEncryptedAfterThePlainEngineWasLoadedGlobally)
{
    // The web view brings the plain engine into the process; a key must still encrypt.
    void* plain = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!plain)
        GTEST_SKIP() << "libsqlite3.so.0 not installed";
    TempDir dir;
    const std::string path = dir.File("after plain.kvd");
    {
        CDbBackend backend;
        ASSERT_EQ(backend.OpenDatabase(Utf8ToWide(path), L"pw").mResult, RESULT_OK);
        ASSERT_EQ(backend.WriteScalarString(L"k", L"v").mResult, RESULT_OK);
        const std::string copy = dir.File("copy.kvd");
        ASSERT_EQ(backend.EncryptDatabaseTo(L"pw2", Utf8ToWide(copy), nullptr, nullptr).mResult, RESULT_OK);
        EXPECT_NE(FileHead(copy, 16), PlainHeader());
    }
    EXPECT_NE(FileHead(path, 16), PlainHeader());
    CDbBackend backend;
    EXPECT_EQ(backend.OpenDatabase(Utf8ToWide(path), L"").mEngineCode, kSqliteNotADatabase);
    EXPECT_EQ(backend.OpenDatabase(Utf8ToWide(path), L"pw").mResult, RESULT_OK);
}

TEST(DbFileLogTest, NoPasswordOrContentOfAnEncryptedDatabaseReachesTheLog)
{
    TempDir dir;
    // The capture starts before the first open, so it covers creating, writing, copying and a
    // failed open.
    CapturedLog log(dir);
    {
        CDbBackend backend;
        ASSERT_EQ(backend.OpenDatabase(dir.WFile("s.kvd"), L"Op3n-Sesame").mResult, RESULT_OK);
        ASSERT_EQ(backend.WriteScalarString(L"k", L"Confidential-Value").mResult, RESULT_OK);
        ASSERT_EQ(backend.EncryptDatabaseTo(L"N3w-Secret", dir.WFile("t.kvd"), nullptr, nullptr).mResult,
                  RESULT_OK);
        // A failed open is included because error messages are another way for a password to get
        // into the log.
        CDbBackend wrong;
        EXPECT_EQ(wrong.OpenDatabase(dir.WFile("t.kvd"), L"Wr0ng-Guess").mResult, ERR_ENGINE);
    }
    const std::string text = log.Text();
    // The log must contain the entry line of the open. Otherwise an empty log would pass all the
    // checks that follow.
    EXPECT_NE(text.find("DBKEntry: Korvel::CDbBackend::OpenDatabase; thepath.c_str()="), std::string::npos);
    // The start of the key statement is searched for as well, since that statement would carry the
    // password in whatever form it was written.
    for (const char* secret : {"Op3n-Sesame", "N3w-Secret", "Wr0ng-Guess", "Confidential-Value", "PRAGMA key"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

struct TypeCase
{
    std::wstring type;
    int32_t code;
};

class TypeFromStringTest : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(TypeFromStringTest, MapsDeclaredTypes)
{
    EXPECT_EQ(CDbBackend::AttrInfo::TypeFromString(GetParam().type), GetParam().code);
}

// Upper and lower case do not matter: TEXT, text and TeXt all give 0. An empty type counts as
// INTEGER and gives 1. The whole word has to match, so INT is not taken for INTEGER but gives 6,
// as the unknown VARCHAR does.
INSTANTIATE_TEST_SUITE_P(Types, TypeFromStringTest,
                         ::testing::Values(TypeCase{L"TEXT", 0}, TypeCase{L"text", 0}, TypeCase{L"TeXt", 0},
                                           TypeCase{L"INTEGER", 1}, TypeCase{L"", 1}, TypeCase{L"Blob", 5},
                                           TypeCase{L"VARCHAR", 6}, TypeCase{L"INT", 6}));

TEST(TypeFromStringLogTest, UnknownTypeIsLoggedAsAssertion)
{
    TempDir dir;
    CapturedLog log(dir);
    // The assertion writes a log line and the call still returns, so an unknown column type does
    // not end the program.
    CDbBackend::AttrInfo::TypeFromString(L"VARCHAR");
    EXPECT_EQ(log.Count("Assert failed: Unknown type string"), 1u);
}

TEST(BuildTimeTest, IsTheCompilersDateAndTime)
{
    const std::string text = WideToUtf8(CDbBackend::GetBuildTime());
    // The compiler pads a day below 10 with a space instead of a zero, so the day is matched by a
    // space or one of 1 to 3 and then a digit: the fifth is written as two characters, a space and
    // a 5.
    EXPECT_TRUE(std::regex_match(text, std::regex("[A-Z][a-z]{2} [ 123][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << text;
}

TEST(EncryptDatabaseToTest, FilesKeyedByTheKeyStatementOpenWithTheSamePassword)
{
    // Older versions keyed files with the statement PRAGMA key = '<password>'; those files must open.
    TempDir dir;
    const std::string path = dir.File("keyed by statement.kvd");
    const std::wstring password = L"it's p\u00e4ss";
    sqlite3* raw = CDbBackendTestAccess::OpenConnectionForTesting(path);
    ASSERT_NE(raw, nullptr);
    // The key must be set before anything else touches the file, since the first read or write
    // already needs it. The apostrophe is doubled because the password stands inside a quoted SQL
    // text: it's becomes it''s.
    CDbUtil::ExecSql(L"PRAGMA key = 'it''s p\u00e4ss';", raw, false, false);
    CDbUtil::ExecSql(L"CREATE TABLE IF NOT EXISTS DatabaseVersionInfo (VersionMaj INTEGER NOT NULL UNIQUE, "
                     L"VersionMin INTEGER NOT NULL UNIQUE); INSERT INTO DatabaseVersionInfo VALUES (0, 3);",
                     raw);
    CDbBackendTestAccess::CloseConnectionForTesting(raw);
    // Shows that the statement really keyed the file. With a plain file the rest of the test would
    // say nothing about keys.
    ASSERT_NE(FileHead(path, 16), PlainHeader());

    CDbBackend backend;
    // The same password without its apostrophe must fail, which shows that the apostrophe is part
    // of the key and is not lost in quoting.
    EXPECT_EQ(backend.OpenDatabase(Utf8ToWide(path), L"its p\u00e4ss").mEngineCode, kSqliteNotADatabase);
    ASSERT_EQ(backend.OpenDatabase(Utf8ToWide(path), password).mResult, RESULT_OK);
    ASSERT_EQ(backend.CloseDatabase().mResult, RESULT_OK);

    // And the other way: a file the back end keyed opens with the statement.
    const std::string ours = dir.File("keyed by us.kvd");
    ASSERT_EQ(backend.OpenDatabase(Utf8ToWide(ours), password).mResult, RESULT_OK);
    ASSERT_EQ(backend.CloseDatabase().mResult, RESULT_OK);
    raw = CDbBackendTestAccess::OpenConnectionForTesting(ours);
    CDbUtil::ExecSql(L"PRAGMA key = 'it''s p\u00e4ss';", raw, false, false);
    EXPECT_EQ(QueryText(raw, L"SELECT VersionMaj || '.' || VersionMin FROM DatabaseVersionInfo"), L"0.3");
    CDbBackendTestAccess::CloseConnectionForTesting(raw);
}

TEST(DbFileTest, CloseRefusedByTheEngineStillClosesAndFreesTheFileLater)
{
    OpenedDatabase db;
    // A statement that has returned a row and is not finished keeps the connection busy. It is on
    // the heap so that the test can choose the moment at which it ends.
    auto* running = new CSqliteQuery(db.Db());
    running->Prepare(L"SELECT name FROM sqlite_master");
    ASSERT_EQ(running->Execute().mResult, RESULT_ROW);

    // The result reports the engine's refusal, yet the backend carries the close through: it gives
    // up the connection, clears its state and removes the lock file. A caller must not take this
    // error to mean that the database is still open.
    const Result r = db.Backend().CloseDatabase();
    EXPECT_EQ(r.mResult, ERR_ENGINE);
    EXPECT_EQ(r.mEngineCode, SQLITE_BUSY);
    EXPECT_FALSE(db.Backend().IsDatabaseOpened());
    EXPECT_EQ(db.Backend().GetConnection(), nullptr);
    EXPECT_FALSE(FileExists(LockPath(db.Path())));
    // The engine frees the connection once its last statement ends.
    delete running;
    // The same backend opens the same file again and writes to it, so nothing of the refused close
    // is left in the way.
    EXPECT_EQ(db.Backend().OpenDatabase(db.WPath(), L"").mResult, RESULT_OK);
    EXPECT_EQ(db.Backend().WriteScalarString(L"k", L"v").mResult, RESULT_OK);
}

// A module holds the back end only by its interface (it never links storix): every operation it uses
// must reach the implementation through that table.
TEST(DbFileTest, AModuleWorksThroughTheInterfaceAlone)
{
    TempDir dir;
    CDbBackend host;
    // The new object is a backend of its own and belongs to the caller, while the host never opens
    // a database. It is released through its Delete(), like the items made below.
    IDbBackend* db = host.CreateDbObject();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(db->OpenDatabase(dir.WFile("m\u00E4.kvd"), L"").mResult, RESULT_OK);
    EXPECT_TRUE(db->IsDatabaseOpened());
    // A closed backend also reports read-only, so the answer is asked for together with the open
    // state.
    EXPECT_FALSE(db->IsDatabaseOpened() && db->IsDatabaseReadOnly());

    IItem* item = db->CreateItemObject();
    item->KeyText_() = L"Through the table";
    item->DataType_() = L"TXT|0";
    ASSERT_EQ(db->AddItem(*item).mResult, RESULT_OK);
    // AddItem writes the new id into the item it was given, and an id of 0 would mean that none
    // was assigned.
    const uint32_t id = item->ItemId_();
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(db->ItemExists(id));

    // A second, empty object receives the read, so its text must come from the database and not
    // from the item that was added.
    IItem* read = db->CreateItemObject();
    ASSERT_EQ(db->ReadItem(id, *read, -1).mResult, RESULT_OK);
    EXPECT_EQ(read->KeyText_(), L"Through the table");
    std::set<uint32_t> children;
    ASSERT_EQ(db->GetChildren(0, children, 1).mResult, RESULT_OK);
    // The item was given no parent, so it is the single child of parent 0.
    EXPECT_EQ(children, std::set<uint32_t>{id});

    read->Delete();
    item->Delete();
    EXPECT_EQ(db->CloseDatabase().mResult, RESULT_OK);
    db->Delete();
}
