// The re-entrant transaction and the publisher on a real database file: nesting, rollback of the
// whole, the statements that reach the engine, and the order and timing of subscriber calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db_backend.h"
#include "db_items.h"
#include "sqlite_query.h"
#include "temp_database.h"

using namespace Korvel;
using Korvel::Testing::CapturedLog;
using Korvel::Testing::RaisedBy;
using Korvel::Testing::TempDatabase;

// Each test starts with an empty table t, so the row count alone shows which inserts survived a
// commit or a rollback.
class TransactionTest : public ::testing::Test
{
protected:
    void SetUp() override { mDb.Exec(L"CREATE TABLE t (a INTEGER);"); }
    std::wstring Rows() { return mDb.Scalar(L"SELECT count(*) FROM t"); }

    TempDatabase mDb;
    // Declared after mDb because members are initialised in declaration order and this reference
    // is taken from mDb's back end.
    CDbBackend::CReentrableTransaction& mTx = mDb.Backend().GetTransaction();
};

TEST_F(TransactionTest, OnlyTheOutermostBeginAndCommitReachTheEngine)
{
    // The capture starts before the first begin, so the counts at the end cover both levels.
    CapturedLog log(mDb.Dir());
    mTx.BeginTransaction();
    EXPECT_EQ(mTx.GetDepth(), 1);
    mTx.BeginTransaction();
    EXPECT_EQ(mTx.GetDepth(), 2);
    mDb.Exec(L"INSERT INTO t VALUES (1);");
    // This commit only takes the depth from 2 to 1. The row inserted at depth 2 stays uncommitted
    // until the outer commit below.
    mTx.Commit();
    EXPECT_EQ(mTx.GetDepth(), 1);
    mTx.Commit();
    EXPECT_EQ(mTx.GetDepth(), 0);
    EXPECT_EQ(log.Count("SQL: BEGIN TRANSACTION; "), 1u);
    EXPECT_EQ(log.Count("SQL: COMMIT; "), 1u);
    EXPECT_EQ(Rows(), L"1");
}

TEST_F(TransactionTest, InnerRollbackUndoesTheOuterWorkToo)
{
    mTx.BeginTransaction();
    mDb.Exec(L"INSERT INTO t VALUES (1);");
    mTx.BeginTransaction();
    mDb.Exec(L"INSERT INTO t VALUES (2);");
    // SQLite's ROLLBACK ends the whole transaction, so row 1 from the outer level goes together
    // with row 2. The depth still falls by one only, from 2 to 1, because the outer level has yet
    // to make its own closing call.
    mTx.Rollback();
    EXPECT_EQ(mTx.GetDepth(), 1);
    EXPECT_EQ(Rows(), L"0");

    // The outer level carries on outside a transaction; its commit finds none and fails.
    const Result commit = RaisedBy([&] { mTx.Commit(); });
    // At depth 1 the commit is passed on to SQLite, which has no open transaction and refuses it,
    // hence ERR_ENGINE. The failed commit does not lower the depth, so the caller still owes a
    // rollback.
    EXPECT_EQ(commit.mResult, ERR_ENGINE);
    EXPECT_EQ(mTx.GetDepth(), 1);
    // The engine has nothing left to undo here, yet the rollback raises nothing and brings the
    // depth from 1 to 0. A failure path can therefore call it without first asking whether an
    // inner level has already rolled back.
    EXPECT_EQ(RaisedBy([&] { mTx.Rollback(); }).mResult, RESULT_OK);
    EXPECT_EQ(mTx.GetDepth(), 0);
}

TEST_F(TransactionTest, DepthZeroRollbackIsQuietAndCommitFails)
{
    CapturedLog log(mDb.Dir());
    EXPECT_EQ(RaisedBy([&] { mTx.Rollback(); }).mResult, RESULT_OK);
    EXPECT_EQ(mTx.GetDepth(), 0);
    // The statement is issued even at depth 0. SQLite answers a ROLLBACK outside a transaction
    // with an error, which the rollback keeps to itself, and the depth does not drop below zero.
    EXPECT_EQ(log.Count("SQL: ROLLBACK; "), 1u);
    // An unmatched commit gives ERR_TRANSACTION, unlike the ERR_ENGINE of a commit at depth 1
    // whose engine transaction is already gone.
    EXPECT_EQ(RaisedBy([&] { mTx.Commit(); }).mResult, ERR_TRANSACTION);
}

TEST(TransactionWithoutConnectionTest, BeginAndCommitFailWithNotOpenAndRollbackIsQuiet)
{
    CDbBackend backend;
    auto& tx = backend.GetTransaction();
    EXPECT_EQ(RaisedBy([&] { tx.BeginTransaction(); }).mResult, ERR_NOT_OPEN);
    // A missing connection has its own result: on an open connection, a commit at depth zero gives
    // ERR_TRANSACTION instead.
    EXPECT_EQ(RaisedBy([&] { tx.Commit(); }).mResult, ERR_NOT_OPEN);
    // Failure paths roll back; with no connection there is nothing to undo and nothing to report.
    EXPECT_EQ(RaisedBy([&] { tx.Rollback(); }).mResult, RESULT_OK);
    EXPECT_EQ(tx.GetDepth(), 0);
}

namespace
{
// Writes "<name>:<event>" into a shared journal, and can act while being called.
class RecordingSubscriber : public ISubscriber
{
public:
    // The journal is held by reference, so it must outlive the subscriber. Sharing one journal
    // between several subscribers is what makes the order of calls among them visible.
    RecordingSubscriber(std::string name, std::vector<std::string>& journal)
        : mName(std::move(name)), mJournal(journal)
    {
    }

    void DbEvent_OnWriteItem(const Item& item, int writeMask) override
    {
        // The line is written before mOnCall runs, so the journal keeps the order of the calls
        // even when the callback changes the subscriber list.
        mJournal.push_back(mName + ":write" + std::to_string(item.ItemId_()) + "/" +
                           std::to_string(writeMask));
        if (mOnCall)
            mOnCall();
    }
    void DbEvent_OnShiftBranch(uint32_t itemId, ShiftMode mode) override
    {
        // The mode is written as its number: DOWN appears as 1 and UP as 0.
        mJournal.push_back(mName + ":shift" + std::to_string(itemId) + "/" + std::to_string(mode));
    }
    void DbEvent_OnCopyBranch(const Item& root) override { mJournal.push_back(mName + ":copy"); }

    std::function<void()> mOnCall;

private:
    std::string mName;
    std::vector<std::string>& mJournal;
};

// A subscriber that only takes the defaults.
class SilentSubscriber : public ISubscriber
{
};

// Writes every event it receives into a shared journal, one line each.
class FullRecordingSubscriber : public ISubscriber
{
public:
    explicit FullRecordingSubscriber(std::vector<std::string>& journal) : mJournal(journal) {}

    void DbEvent_OnOpenDatabase(const std::wstring& path) override
    {
        // Each wide character is narrowed to one char, which is enough for the ASCII paths used
        // here.
        Note("open " + std::string(path.begin(), path.end()));
    }
    void DbEvent_OnCloseDatabase() override { Note("close"); }
    void DbEvent_OnAddItem(const IItem& item) override { Note("add " + std::to_string(item.ItemId_())); }
    void DbEvent_OnWriteItem(const Item& item, int writeMask) override
    {
        Note("write " + std::to_string(item.ItemId_()) + "/" + std::to_string(writeMask));
    }
    void DbEvent_OnDeleteBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) override
    {
        // Only the size of the set is noted: root 1 with the ids {1, 2} becomes "delete 1/2". The
        // purge line has the same form.
        Note("delete " + std::to_string(rootId) + "/" + std::to_string(itemIds.size()));
    }
    void DbEvent_OnUndeleteBranch(uint32_t rootId) override { Note("undelete " + std::to_string(rootId)); }
    void DbEvent_OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) override
    {
        Note("purge " + std::to_string(rootId) + "/" + std::to_string(itemIds.size()));
    }
    void DbEvent_OnMoveBranch(uint32_t itemId, uint32_t newParentId) override
    {
        Note("move " + std::to_string(itemId) + ">" + std::to_string(newParentId));
    }
    void DbEvent_OnCopyBranch(const Item& newRoot) override
    {
        Note("copy " + std::to_string(newRoot.ItemId_()));
    }
    void DbEvent_OnShiftBranch(uint32_t itemId, ShiftMode mode) override
    {
        Note("shift " + std::to_string(itemId) + "/" + std::to_string(mode));
    }
    void DbEvent_OnProgress(uint32_t percent) override { Note("progress " + std::to_string(percent)); }
    void DbEvent_OnAddIcon(uint32_t iconId) override { Note("add icon " + std::to_string(iconId)); }
    void DbEvent_OnRemoveIcon(uint32_t iconId) override { Note("remove icon " + std::to_string(iconId)); }
    void DbEvent_OnVacuum() override { Note("vacuum"); }

private:
    void Note(const std::string& line) { mJournal.push_back(line); }
    std::vector<std::string>& mJournal;
};
} // namespace

class PublisherTest : public ::testing::Test
{
protected:
    // Comes before the recorders, which take a reference to it when they are constructed.
    std::vector<std::string> mJournal;
    CDbBackend mBackend;
    RecordingSubscriber mA{"a", mJournal};
    RecordingSubscriber mB{"b", mJournal};
    RecordingSubscriber mC{"c", mJournal};
};

TEST_F(PublisherTest, SubscribersHearEventsInRegistrationOrderOncePerListing)
{
    ASSERT_EQ(mBackend.AddSubscriber(&mB).mResult, RESULT_OK);
    mBackend.AddSubscriber(&mA);
    // Listing b a second time is accepted and not merged with the first, so the list is now b, a,
    // b.
    mBackend.AddSubscriber(&mB);
    Item item;
    item.ItemId_() = 3;
    mBackend.GetPublisher().OnWriteItem(item, 0x11);
    // The mask 0x11 is journalled in decimal, as 17.
    EXPECT_EQ(mJournal, (std::vector<std::string>{"b:write3/17", "a:write3/17", "b:write3/17"}));

    mJournal.clear();
    // One removal takes out both listings of b, so the next two events reach a alone.
    EXPECT_EQ(mBackend.RemoveSubscriber(&mB).mResult, RESULT_OK);
    mBackend.GetPublisher().OnShiftBranch(4, DOWN);
    // The publisher's OnCopyItem arrives at subscribers as DbEvent_OnCopyBranch.
    mBackend.GetPublisher().OnCopyItem(item);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"a:shift4/1", "a:copy"}));
}

TEST_F(PublisherTest, NullAndUnknownSubscribers)
{
    EXPECT_EQ(mBackend.AddSubscriber(nullptr).mResult, ERR_POINTER);
    EXPECT_EQ(mBackend.RemoveSubscriber(nullptr).mResult, ERR_POINTER);
    // Removing a subscriber that was never listed counts as success, so callers may remove without
    // checking.
    EXPECT_EQ(mBackend.RemoveSubscriber(&mA).mResult, RESULT_OK);
}

TEST_F(PublisherTest, ChangesDuringAPassFollowTheListAsItStands)
{
    mBackend.AddSubscriber(&mA);
    mBackend.AddSubscriber(&mB);
    mBackend.AddSubscriber(&mC);
    // b leaves during the pass and brings in a; c, listed after it, still hears the event.
    mB.mOnCall = [&]
    {
        mBackend.RemoveSubscriber(&mB);
        mBackend.AddSubscriber(&mA);
    };
    mA.mOnCall = [&] { mBackend.RemoveSubscriber(&mC); };
    Item item;
    // The list is a, b, c at the start, a, b after the first call, and a, a after the second. The
    // added a then removes c once more, which has no effect, and the pass ends.
    mBackend.GetPublisher().OnWriteItem(item, 1);
    // a removed c before c's turn, so c is skipped; the a that b added is called after the others.
    EXPECT_EQ(mJournal, (std::vector<std::string>{"a:write0/1", "b:write0/1", "a:write0/1"}));

    mJournal.clear();
    // Only a needs its callback cleared, as b is no longer listed and its callback cannot run.
    mA.mOnCall = nullptr;
    mBackend.GetPublisher().OnWriteItem(item, 2);
    // There are two lines because a is now listed twice: once from the start and once through b's
    // callback.
    EXPECT_EQ(mJournal, (std::vector<std::string>{"a:write0/2", "a:write0/2"}));
}

// A subscriber that overrides nothing takes every event through its defaults, which do nothing and let
// the delivery go on: the subscriber after it receives each event, in its own slot, once.
TEST_F(PublisherTest, EveryEventHasADefaultThatDoesNothing)
{
    SilentSubscriber silent;
    FullRecordingSubscriber after(mJournal);
    // Registered ahead of the recorder, so an event stopped by a default would leave a gap in the
    // journal.
    mBackend.AddSubscriber(&silent);
    mBackend.AddSubscriber(&after);
    auto& p = mBackend.GetPublisher();
    Item item;
    item.ItemId_() = 5;
    p.OnOpenDatabase(L"x.kvd");
    p.OnCloseDatabase();
    p.OnAddItem(item);
    p.OnWriteItem(item, 1);
    p.OnDeleteBranch(1, {1, 2});
    p.OnUndeleteBranch(1);
    p.OnPurgeBranch(1, {1});
    p.OnMoveBranch(1, 2);
    p.OnCopyItem(item);
    p.OnShiftBranch(1, UP);
    p.OnProgress(50);
    p.OnAddIcon(3);
    p.OnRemoveIcon(4);
    p.OnVacuum();
    EXPECT_EQ(mJournal,
              (std::vector<std::string>{"open x.kvd", "close", "add 5", "write 5/1", "delete 1/2",
                                        "undelete 1", "purge 1/1", "move 1>2", "copy 5", "shift 1/0",
                                        "progress 50", "add icon 3", "remove icon 4", "vacuum"}));
    // Publishing is notification only: announcing an open database through the publisher does not
    // make the back end open.
    EXPECT_FALSE(mBackend.IsDatabaseOpened());
}

namespace
{
// The shape of every changing operation: begin, work, commit, publish; a failure rolls back.
Result ChangingOperation(CDbBackend& backend, const std::wstring& sql, bool failAfterWork)
{
    try
    {
        // The begin is inside the try, so its failure also ends in the rollback below, which is
        // quiet when there is nothing to undo.
        backend.GetTransaction().BeginTransaction();
        CDbUtil::ExecSql(sql, backend.GetConnection());
        if (failAfterWork)
            throw Result(ERR_SIMULATED);
        // If the commit throws, control jumps to the handler and the publishing lines are skipped,
        // so no subscriber hears of a change that was not kept.
        backend.GetTransaction().Commit();
        Item item;
        // The probe below ignores the item it is given, so this id need not belong to a stored
        // row.
        item.ItemId_() = 1;
        backend.GetPublisher().OnWriteItem(item, 1);
        return Result(RESULT_OK);
    }
    catch (const Result& failure)
    {
        backend.GetTransaction().Rollback();
        return failure;
    }
}

// Counts the rows of t through a second connection, which sees only committed data.
class CommittedRowsProbe : public ISubscriber
{
public:
    explicit CommittedRowsProbe(const std::string& path) : mPath(path) {}
    void DbEvent_OnWriteItem(const Item&, int) override
    {
        // The connection is opened inside the event, so the count reflects what is committed at
        // the moment of the call. One opened inside the writer's transaction would see nothing of
        // the new row.
        sqlite3* other = CDbBackendTestAccess::OpenConnectionForTesting(mPath);
        CSqliteQuery query(other);
        query.Prepare(L"SELECT count(*) FROM t");
        // Stays 0 when the query yields no row, which the test would notice, as it expects 1.
        uint32_t rows = 0;
        if (query.Execute().mResult == RESULT_ROW)
            query.GetRowUInt(0, rows);
        // The statement has to be finalized before the connection closes, because SQLite cannot
        // complete a close while statements remain. The query's destructor would run too late, at
        // the end of the function.
        query.Finalize();
        CDbBackendTestAccess::CloseConnectionForTesting(other);
        mSeen.push_back(rows);
    }
    std::vector<uint32_t> mSeen;

private:
    std::string mPath;
};
} // namespace

TEST_F(TransactionTest, SubscribersHearOnlyCommittedChanges)
{
    // The name must be that of the file behind mDb. Opening creates a missing file, so another
    // name would give an empty database without the table t.
    CommittedRowsProbe probe(mDb.Dir().File("test \u00e4.kvd"));
    mDb.Backend().AddSubscriber(&probe);
    EXPECT_EQ(ChangingOperation(mDb.Backend(), L"INSERT INTO t VALUES (1);", false).mResult, RESULT_OK);
    // The second insert does run, but the simulated failure is thrown before the commit, so the
    // row is rolled back and no event is published.
    EXPECT_EQ(ChangingOperation(mDb.Backend(), L"INSERT INTO t VALUES (2);", true).mResult, ERR_SIMULATED);
    // One event, delivered when the first row was already visible to another connection.
    EXPECT_EQ(probe.mSeen, std::vector<uint32_t>{1});
    EXPECT_EQ(Rows(), L"1");
    EXPECT_EQ(mTx.GetDepth(), 0);
    // The probe is a local object while the back end belongs to the fixture and outlives it, so it
    // is taken off the list before it goes out of scope.
    mDb.Backend().RemoveSubscriber(&probe);
}

TEST(ReadItemTest, ReadsTheColumnsOfTheMaskAndRefusesBadMasks)
{
    TempDatabase db;
    CDbItems items(db.Db(), db.Backend());
    items.CreateTables();
    // The tags and full text read back below come from these two tables, which the test creates
    // and fills itself.
    db.Exec(
        L"CREATE VIRTUAL TABLE FullTextTbl USING FTS3 (ItemId INTEGER PRIMARY KEY, FullText TEXT); "
        L"CREATE VIRTUAL TABLE StringsTbl USING FTS3 (ItemId INTEGER PRIMARY KEY, Tags TEXT, KeyText TEXT);");
    Item item;
    item.KeyText_() = L"title";
    item.Author_() = L"me";
    items.AddItem(item);
    // AddItem stores the new id in the item. The two index rows must carry the same id to be found
    // with it.
    const std::wstring id = std::to_wstring(item.ItemId_());
    db.Exec(L"INSERT INTO StringsTbl (ItemId, Tags, KeyText) VALUES (" + id +
            L", 'my_project work', 'title');"
            L"INSERT INTO FullTextTbl (ItemId, FullText) VALUES (" +
            id + L", 'some words');");

    Item all;
    // As a mask, -1 has every bit set and so asks for all the columns.
    ASSERT_EQ(db.Backend().ReadItem(item.ItemId_(), all, -1).mResult, RESULT_OK);
    EXPECT_EQ(all.ItemId_(), item.ItemId_());
    // Tags are stored separated by spaces, with an underscore for a space inside a tag. Reading
    // turns 'my_project work' into "my project, work".
    EXPECT_EQ(all.Tags_(), L"my project, work");
    EXPECT_EQ(all.FullText_(), L"some words");
    EXPECT_EQ(all.Author_(), L"me");

    Item parentOnly;
    // The stored title is "title", so this different value shows whether a read without the
    // title's bit leaves the field alone.
    parentOnly.KeyText_() = L"kept";
    ASSERT_EQ(db.Backend().ReadItem(item.ItemId_(), parentOnly, 0x1).mResult, RESULT_OK);
    EXPECT_EQ(parentOnly.KeyText_(), L"kept");
    // The read selects by the id, so the id comes back with every mask.
    EXPECT_EQ(parentOnly.LoadedId_(), item.ItemId_());

    Item none;
    EXPECT_EQ(db.Backend().ReadItem(item.ItemId_(), none, 0).mResult, ERR_READ_MASK);
    EXPECT_EQ(db.Backend().ReadItem(item.ItemId_(), none, 2048).mResult, ERR_READ_MASK);
    // The value -2 has every bit set except bit 0. It is accepted although it includes the bit
    // 2048, which is refused when it stands alone.
    EXPECT_EQ(db.Backend().ReadItem(item.ItemId_(), none, -2).mResult, RESULT_OK);
    EXPECT_EQ(db.Backend().ReadItem(999, none, -1).mResult, ERR_NOT_FOUND);
    // Id 0 gets the same answer as an id that was never added, so callers have one result to
    // handle for both.
    EXPECT_EQ(db.Backend().ReadItem(0, none, -1).mResult, ERR_NOT_FOUND);

    CDbBackend closed;
    // With no database open the result is ERR_NOT_OPEN rather than ERR_NOT_FOUND, so a caller can
    // tell a closed back end from a missing item.
    EXPECT_EQ(closed.ReadItem(1, none, -1).mResult, ERR_NOT_OPEN);
}
