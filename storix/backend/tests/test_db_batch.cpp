// Batches of operations in one engine transaction: what another connection sees before and after the
// commit, when the subscribers hear the batch's events, the operations that join it, and the failures
// (inside the batch, of the commit itself, a close) that roll the whole batch back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "branch_fixture.h"
#include "db_backend_testing.h"
#include "temp_database.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// The number of normal items another connection sees: only committed rows.
class OtherConnection
{
public:
    explicit OtherConnection(const std::string& path)
        : mConnection(CDbBackendTestAccess::OpenConnectionForTesting(path))
    {
    }
    ~OtherConnection() { CDbBackendTestAccess::CloseConnectionForTesting(mConnection); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    std::wstring Text(const std::wstring& sql) { return QueryText(mConnection, sql); }
    std::wstring Items() { return Text(L"SELECT count(*) FROM Items WHERE ItemId!=0"); }
    sqlite3* Connection() const { return mConnection; }

private:
    sqlite3* mConnection;
};

// Records, at each event, what another connection sees and whether the subscriber may change the
// database there (a held event comes after the commit, outside any operation).
class CommitProbe : public ISubscriber
{
public:
    CommitProbe(CDbBackend& backend, const std::string& path) : mBackend(backend), mOther(path) {}
    void DbEvent_OnAddItem(const IItem& item) override
    {
        mSeen.push_back("add " + WideToUtf8(item.KeyText_()) + " seen " + WideToUtf8(mOther.Items()) +
                        " depth " + std::to_string(mBackend.GetTransaction().GetDepth()));
    }
    void DbEvent_OnWriteItem(const Item& item, int) override
    {
        mSeen.push_back("write " + WideToUtf8(item.KeyText_()) + " seen " + WideToUtf8(mOther.Items()));
    }
    void DbEvent_OnPurgeBranch(uint32_t, const std::set<uint32_t>& ids) override
    {
        mSeen.push_back("purge " + std::to_string(ids.size()) + " seen " + WideToUtf8(mOther.Items()));
    }
    void DbEvent_OnCopyBranch(const Item& root) override
    {
        mSeen.push_back("copy " + WideToUtf8(root.KeyText_()) + " seen " + WideToUtf8(mOther.Items()));
    }

    std::vector<std::string> mSeen;

private:
    CDbBackend& mBackend;
    OtherConnection mOther;
};

class BatchTest : public ::testing::Test
{
protected:
    BatchTest() : mOther(mDb.Path()), mProbe(mDb.Backend(), mDb.Path()) { Backend().AddSubscriber(&mProbe); }
    ~BatchTest() override { Backend().RemoveSubscriber(&mProbe); }

    CDbBackend& Backend() { return mDb.Backend(); }
    // Adds a normal item through the facade; its id, or 0 when the add failed (result in mLast).
    uint32_t Add(const std::wstring& title, uint32_t parent = 0)
    {
        Item item;
        item.KeyText_() = title;
        item.ParentId_() = parent;
        mLast = Backend().AddItem(item);
        return IsError(mLast) ? 0 : item.ItemId_();
    }
    std::wstring Titles()
    {
        return mDb.Text(L"SELECT ifnull(group_concat(KeyText, ' '), '') FROM (SELECT KeyText FROM Items "
                        L"WHERE ItemId!=0 AND Status=1 ORDER BY ItemId)");
    }

    OpenedDatabase mDb;
    OtherConnection mOther;
    CommitProbe mProbe;
    Result mLast;
};

} // namespace

TEST_F(BatchTest, CommitMakesEveryChangeVisibleAtOnceAndThenPublishesItsEventsInOrder)
{
    CapturedLog log(mDb.Dir());
    ASSERT_EQ(Backend().BeginBatch().mResult, RESULT_OK);
    const uint32_t a = Add(L"a");
    Add(L"b", a);
    const uint32_t c = Add(L"c");
    Item written;
    ASSERT_EQ(Backend().ReadItem(c, written, -1).mResult, RESULT_OK);
    written.KeyText_() = L"c2";
    uint32_t revision = 0;
    ASSERT_EQ(Backend().WriteItem(written, 1, false, revision).mResult, RESULT_OK);
    // Inside the batch its own reads see it; another connection and the subscribers see nothing yet.
    EXPECT_EQ(Titles(), L"a b c2");
    EXPECT_EQ(mOther.Items(), L"0");
    EXPECT_TRUE(mProbe.mSeen.empty());

    ASSERT_EQ(Backend().CommitBatch().mResult, RESULT_OK);
    EXPECT_EQ(mOther.Items(), L"3");
    EXPECT_EQ(mProbe.mSeen, (std::vector<std::string>{"add a seen 3 depth 0", "add b seen 3 depth 0",
                                                      "add c seen 3 depth 0", "write c2 seen 3"}));
    // One engine transaction for the four operations.
    EXPECT_EQ(log.Count("SQL: BEGIN TRANSACTION; "), 1u);
    EXPECT_EQ(log.Count("SQL: COMMIT; "), 1u);
    EXPECT_EQ(Backend().GetTransaction().GetDepth(), 0);
}

TEST_F(BatchTest, RollbackKeepsNothingAndPublishesNothing)
{
    Add(L"before");
    mProbe.mSeen.clear();
    ASSERT_EQ(Backend().BeginBatch().mResult, RESULT_OK);
    Add(L"x");
    Add(L"y");
    ASSERT_EQ(Backend().RollbackBatch().mResult, RESULT_OK);
    EXPECT_EQ(Titles(), L"before");
    EXPECT_TRUE(mProbe.mSeen.empty());
    EXPECT_EQ(Backend().GetTransaction().GetDepth(), 0);
    // The next change is an operation of its own again, published at once.
    Add(L"after");
    EXPECT_EQ(mProbe.mSeen, (std::vector<std::string>{"add after seen 2 depth 0"}));
}

// A subscriber that opens the next batch while the events of a committed one are delivered gets the
// rest of them at once all the same, and the next batch's own events wait for its commit.
TEST_F(BatchTest, TheNextBatchOpenedDuringDeliveryHoldsOnlyItsOwnEvents)
{
    struct Opener : ISubscriber
    {
        CDbBackend* backend = nullptr;
        std::vector<std::string> heard;
        void DbEvent_OnAddItem(const IItem& item) override
        {
            heard.push_back(WideToUtf8(item.KeyText_()));
            if (heard.size() == 1)
            {
                EXPECT_EQ(backend->BeginBatch().mResult, RESULT_OK);
                Item next;
                next.KeyText_() = L"next";
                EXPECT_EQ(backend->AddItem(next).mResult, RESULT_OK);
            }
        }
    } opener;
    opener.backend = &Backend();
    Backend().AddSubscriber(&opener);
    ASSERT_EQ(Backend().BeginBatch().mResult, RESULT_OK);
    Add(L"a");
    Add(L"b");
    ASSERT_EQ(Backend().CommitBatch().mResult, RESULT_OK);
    EXPECT_EQ(opener.heard, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(mOther.Items(), L"2");
    ASSERT_EQ(Backend().CommitBatch().mResult, RESULT_OK);
    Backend().RemoveSubscriber(&opener);
    EXPECT_EQ(opener.heard, (std::vector<std::string>{"a", "b", "next"}));
    EXPECT_EQ(mOther.Items(), L"3");
}

// Operations that enclose others (a branch copy, a purge) join the batch like any other, and their
// nested operations publish nothing of their own.
TEST_F(BatchTest, EnclosingOperationsJoinTheBatch)
{
    const uint32_t source = Add(L"s");
    Add(L"s1", source);
    Add(L"s2", source);
    mProbe.mSeen.clear();
    ASSERT_EQ(Backend().BeginBatch().mResult, RESULT_OK);
    ASSERT_EQ(Backend().CopyBranch(source, 0).mResult, RESULT_OK);
    const uint32_t gone = Add(L"gone");
    ASSERT_EQ(Backend().PurgeBranch(gone).mResult, RESULT_OK);
    EXPECT_EQ(mOther.Items(), L"3");
    ASSERT_EQ(Backend().CommitBatch().mResult, RESULT_OK);
    EXPECT_EQ(Titles(), L"s s1 s2 s s1 s2");
    EXPECT_EQ(mProbe.mSeen,
              (std::vector<std::string>{"copy s seen 6", "add gone seen 6 depth 0", "purge 1 seen 6"}));
}

// A failure inside the batch ends its engine transaction: the batch is lost as a whole, the changes
// asked for after it are refused instead of being committed one by one outside it, and the commit
// says so. Each simulated failure comes from inside an operation's transaction.
class BatchFailureTest : public BatchTest, public ::testing::WithParamInterface<unsigned>
{
};

TEST_P(BatchFailureTest, AFailureInsideRollsTheWholeBatchBack)
{
    Add(L"before");
    const uint32_t victim = Add(L"victim");
    mProbe.mSeen.clear();
    ASSERT_EQ(Backend().BeginBatch().mResult, RESULT_OK);
    Add(L"lost");
    {
        SimulatedError failing(GetParam());
        Result failure;
        switch (GetParam())
        {
        case CSimErrors::ADD_ITEM:
            Add(L"failing");
            failure = mLast;
            break;
        case CSimErrors::PURGE_BRANCH:
            failure = Backend().PurgeBranch(victim);
            break;
        default:
        {
            Item item;
            ASSERT_EQ(Backend().ReadItem(victim, item, -1).mResult, RESULT_OK);
            item.KeyText_() = L"changed";
            uint32_t revision = 0;
            failure = Backend().WriteItem(item, 1, false, revision);
        }
        }
        EXPECT_EQ(failure.mResult, ERR_SIMULATED);
    }
    EXPECT_EQ(Add(L"refused"), 0u);
    EXPECT_EQ(mLast.mResult, ERR_TRANSACTION);
    EXPECT_EQ(Backend().PurgeBranch(victim).mResult, ERR_TRANSACTION);
    EXPECT_EQ(Titles(), L"before victim");

    EXPECT_EQ(Backend().CommitBatch().mResult, ERR_TRANSACTION);
    EXPECT_EQ(Titles(), L"before victim");
    EXPECT_EQ(mOther.Items(), L"2");
    EXPECT_TRUE(mProbe.mSeen.empty());
    EXPECT_EQ(Backend().GetTransaction().GetDepth(), 0);
    EXPECT_EQ(mDb.Text(L"PRAGMA integrity_check"), L"ok");
    // The back end is whole again: a new batch commits.
    ASSERT_EQ(Backend().BeginBatch().mResult, RESULT_OK);
    Add(L"next");
    EXPECT_EQ(Backend().CommitBatch().mResult, RESULT_OK);
    EXPECT_EQ(Titles(), L"before victim next");
}

INSTANTIATE_TEST_SUITE_P(InnerFailures, BatchFailureTest,
                         ::testing::Values(CSimErrors::ADD_ITEM, CSimErrors::PURGE_BRANCH,
                                           CSimErrors::WRITE_ITEM));

// A check made before an operation's transaction (a title too long) fails that operation alone.
TEST_F(BatchTest, AnOperationRefusedBeforeItsTransactionLeavesTheBatchWhole)
{
    ASSERT_EQ(Backend().BeginBatch().mResult, RESULT_OK);
    Add(L"kept");
    EXPECT_EQ(Add(std::wstring(300, L'x')), 0u);
    EXPECT_EQ(mLast.mResult, ERR_STRING_TOO_LONG);
    Add(L"also kept");
    EXPECT_EQ(Backend().CommitBatch().mResult, RESULT_OK);
    EXPECT_EQ(Titles(), L"kept also kept");
}

// The engine refuses the commit while another connection reads: the batch is rolled back, not left
// open for the next operations to join unknowingly.
TEST_F(BatchTest, ACommitTheEngineRefusesRollsTheBatchBack)
{
    ASSERT_EQ(Backend().BeginBatch().mResult, RESULT_OK);
    Add(L"lost");
    CDbUtil::ExecSql(L"BEGIN; SELECT count(*) FROM Items;", mOther.Connection());
    const Result commit = Backend().CommitBatch();
    CDbUtil::ExecSql(L"COMMIT;", mOther.Connection());
    EXPECT_EQ(commit.mResult, ERR_ENGINE);
    EXPECT_EQ(Backend().GetTransaction().GetDepth(), 0);
    EXPECT_EQ(Titles(), L"");
    EXPECT_TRUE(mProbe.mSeen.empty());
    Add(L"after");
    EXPECT_EQ(mOther.Items(), L"1");
}

TEST_F(BatchTest, BatchesDoNotNestAndEndOnlyWhenOpen)
{
    EXPECT_EQ(Backend().CommitBatch().mResult, ERR_TRANSACTION);
    EXPECT_EQ(Backend().RollbackBatch().mResult, ERR_TRANSACTION);
    ASSERT_EQ(Backend().BeginBatch().mResult, RESULT_OK);
    EXPECT_EQ(Backend().BeginBatch().mResult, ERR_TRANSACTION);
    Add(L"one");
    EXPECT_EQ(Backend().CommitBatch().mResult, RESULT_OK);
    EXPECT_EQ(Backend().CommitBatch().mResult, ERR_TRANSACTION);
    EXPECT_EQ(Titles(), L"one");

    CDbBackend closed;
    EXPECT_EQ(closed.BeginBatch().mResult, ERR_NOT_OPEN);
    EXPECT_EQ(closed.CommitBatch().mResult, ERR_TRANSACTION);
}

// A subscriber called from inside a running operation (here a branch copy's progress) can neither
// begin nor end a batch under it.
TEST_F(BatchTest, NoBatchIsBegunOrEndedFromInsideARunningOperation)
{
    const uint32_t source = Add(L"s");
    for (int i = 0; i < 9; ++i)
        Add(L"c" + std::to_wstring(i), source);
    struct ProgressCaller : ISubscriber
    {
        CDbBackend* backend = nullptr;
        std::vector<int32_t> results;
        void DbEvent_OnProgress(uint32_t) override
        {
            results.push_back(backend->BeginBatch().mResult);
            results.push_back(backend->CommitBatch().mResult);
            results.push_back(backend->RollbackBatch().mResult);
        }
    } caller;
    caller.backend = &Backend();
    Backend().AddSubscriber(&caller);
    ASSERT_EQ(Backend().BeginBatch().mResult, RESULT_OK);
    ASSERT_EQ(Backend().CopyBranch(source, 0).mResult, RESULT_OK);
    Backend().RemoveSubscriber(&caller);
    ASSERT_FALSE(caller.results.empty());
    for (int32_t result : caller.results)
        EXPECT_EQ(result, ERR_TRANSACTION);
    EXPECT_EQ(Backend().CommitBatch().mResult, RESULT_OK);
    EXPECT_EQ(mOther.Items(), L"20");
}

TEST_F(BatchTest, ClosingRollsAnOpenBatchBack)
{
    Add(L"kept");
    mProbe.mSeen.clear();
    ASSERT_EQ(Backend().BeginBatch().mResult, RESULT_OK);
    Add(L"lost");
    ASSERT_EQ(Backend().CloseDatabase().mResult, RESULT_OK);
    EXPECT_TRUE(mProbe.mSeen.empty());
    ASSERT_EQ(Backend().OpenDatabase(mDb.WPath(), L"").mResult, RESULT_OK);
    EXPECT_EQ(Backend().CommitBatch().mResult, ERR_TRANSACTION);
    EXPECT_EQ(Titles(), L"kept");
    Add(L"next");
    EXPECT_EQ(mProbe.mSeen, (std::vector<std::string>{"add next seen 2 depth 0"}));
}

namespace
{

// What a batch does with an item it has just added, before the item's first index write.
struct HeldRowsCase
{
    const char* name;
    std::function<void(CDbBackend&, uint32_t)> step;
    // The item's stored full text and title afterwards; a null text when the item is gone.
    const wchar_t* fullText;
    const wchar_t* title = L"held";
};

class HeldRowsTest : public BatchTest, public ::testing::WithParamInterface<HeldRowsCase>
{
};

void WriteFullText(CDbBackend& backend, uint32_t id, const std::wstring& text, bool createRevision)
{
    Item item;
    ASSERT_EQ(backend.ReadItem(id, item, ItemRead::kEverything).mResult, RESULT_OK);
    item.FullText_() = text;
    const unsigned char bytes[] = {1, 2, 3};
    item.Data_().SetData(bytes, sizeof bytes);
    uint32_t revision = 0;
    ASSERT_EQ(
        backend.WriteItem(item, ItemWrite::kBlob | ItemWrite::kFullText, createRevision, revision).mResult,
        RESULT_OK);
}

const HeldRowsCase kHeldRowsCases[] = {
    {"CommittedUnwritten", [](CDbBackend& b, uint32_t) { ASSERT_EQ(b.CommitBatch().mResult, RESULT_OK); },
     L""},
    {"WrittenThenCommitted",
     [](CDbBackend& b, uint32_t id)
     {
         WriteFullText(b, id, L"alpha", false);
         ASSERT_EQ(b.CommitBatch().mResult, RESULT_OK);
     },
     L"alpha"},
    {"IconWrittenThenCommitted",
     [](CDbBackend& b, uint32_t id)
     {
         Item item;
         item.ItemId_() = id;
         item.IconId_() = 7;
         uint32_t revision = 0;
         ASSERT_EQ(b.WriteItem(item, ItemWrite::kIconId, false, revision).mResult, RESULT_OK);
         ASSERT_EQ(b.CommitBatch().mResult, RESULT_OK);
     },
     L""},
    {"TagsReadInTheBatch",
     [](CDbBackend& b, uint32_t id)
     {
         Item item;
         ASSERT_EQ(b.ReadItem(id, item, ItemRead::kTags | ItemRead::kFullText).mResult, RESULT_OK);
         ASSERT_EQ(b.CommitBatch().mResult, RESULT_OK);
     },
     L""},
    // The revision takes the texts stored before the write, so the held rows must be in by then.
    {"WrittenWithARevision",
     [](CDbBackend& b, uint32_t id)
     {
         WriteFullText(b, id, L"first", false);
         WriteFullText(b, id, L"second", true);
         ASSERT_EQ(b.CommitBatch().mResult, RESULT_OK);
     },
     L"second"},
    {"NextItemAdded",
     [](CDbBackend& b, uint32_t)
     {
         Item next;
         ASSERT_EQ(b.AddItem(next).mResult, RESULT_OK);
         WriteFullText(b, next.ItemId_(), L"beta", false);
         ASSERT_EQ(b.CommitBatch().mResult, RESULT_OK);
     },
     L""},
    {"Purged",
     [](CDbBackend& b, uint32_t id)
     {
         ASSERT_EQ(b.PurgeBranch(id).mResult, RESULT_OK);
         ASSERT_EQ(b.CommitBatch().mResult, RESULT_OK);
     },
     nullptr},
    // The held rows go with their item; the next add, outside the batch, takes its id back with rows of
    // its own.
    {"RolledBack",
     [](CDbBackend& b, uint32_t)
     {
         ASSERT_EQ(b.RollbackBatch().mResult, RESULT_OK);
         Item next;
         next.KeyText_() = L"next";
         ASSERT_EQ(b.AddItem(next).mResult, RESULT_OK);
     },
     L"", L"next"},
};

} // namespace

// An item added in a batch gets its index rows at its first index write, or before any other operation
// needs them: every item ends with exactly its own rows, with the texts last written.
TEST_P(HeldRowsTest, EveryItemEndsWithItsOwnIndexRows)
{
    ASSERT_EQ(Backend().BeginBatch().mResult, RESULT_OK);
    const uint32_t id = Add(L"held");
    ASSERT_NE(id, 0u);
    GetParam().step(Backend(), id);
    ASSERT_FALSE(Backend().GetTransaction().IsBatchOpen());
    EXPECT_EQ(mDb.Text(L"SELECT count(*) FROM Items WHERE ItemId!=0 AND (ItemId NOT IN (SELECT docid FROM "
                       L"FullTextTbl_content) OR ItemId NOT IN (SELECT docid FROM StringsTbl_content))"),
              L"0");
    EXPECT_EQ(
        mDb.Text(L"SELECT (SELECT count(*) FROM FullTextTbl_content WHERE docid NOT IN (SELECT ItemId FROM "
                 L"Items)) + (SELECT count(*) FROM StringsTbl_content WHERE docid NOT IN (SELECT ItemId "
                 L"FROM Items))"),
        L"0");
    const std::wstring stored =
        mDb.Text(L"SELECT ifnull((SELECT c1FullText FROM FullTextTbl_content WHERE docid=" +
                 std::to_wstring(id) + L"), 'none')");
    EXPECT_EQ(stored, GetParam().fullText ? GetParam().fullText : L"none");
    if (GetParam().fullText)
        EXPECT_EQ(mDb.Text(L"SELECT c2KeyText FROM StringsTbl_content WHERE docid=" + std::to_wstring(id)),
                  GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Batch, HeldRowsTest, ::testing::ValuesIn(kHeldRowsCases),
                         [](const ::testing::TestParamInfo<HeldRowsCase>& info) { return info.param.name; });

// Items added empty and then written, as an import writes each file, get their index rows written once:
// an update of rows inserted just before made the full-text engine write out a segment for every item.
TEST_F(BatchTest, ItemsAddedAndWrittenInABatchLeaveOneIndexSegment)
{
    ASSERT_EQ(Backend().BeginBatch().mResult, RESULT_OK);
    for (int i = 0; i < 40; ++i)
    {
        Item item;
        ASSERT_EQ(Backend().AddItem(item).mResult, RESULT_OK);
        item.FullText_() = L"common word" + std::to_wstring(i);
        item.KeyText_() = L"note " + std::to_wstring(i);
        uint32_t revision = 0;
        ASSERT_EQ(
            Backend().WriteItem(item, ItemWrite::kKeyText | ItemWrite::kFullText, false, revision).mResult,
            RESULT_OK);
    }
    ASSERT_EQ(Backend().CommitBatch().mResult, RESULT_OK);
    EXPECT_EQ(mDb.Text(L"SELECT count(*) FROM FullTextTbl_segdir"), L"1");
    EXPECT_EQ(mDb.Text(L"SELECT count(*) FROM StringsTbl_segdir"), L"1");
    EXPECT_EQ(mDb.Text(L"SELECT count(*) FROM FullTextTbl WHERE FullText MATCH 'common'"), L"40");
    EXPECT_EQ(mDb.Text(L"SELECT count(*) FROM StringsTbl WHERE KeyText MATCH 'note'"), L"40");
    EXPECT_EQ(mDb.Text(L"SELECT docid FROM FullTextTbl WHERE FullText MATCH 'word17'"),
              mDb.Text(L"SELECT ItemId FROM Items WHERE KeyText='note 17'"));
}
