// Calls that reach the back end while one of its operations is running: from a paste's progress
// report, from a branch copy's progress event and from an event published inside a paste. A change
// asked for there would join the operation's transaction, so it is refused with ERR_TRANSACTION (1054)
// and leaves everything as it was; opening and closing are refused as well. Subscribers that change
// the database after an operation's commit keep working, and a close always leaves the transaction at
// depth 0 for the next open.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "branch_fixture.h"
#include "clipboard_object.h"
#include "incremental_blob.h"
#include "temp_database.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{
Icon MakeIcon(unsigned char seed)
{
    const unsigned char bytes[4] = {seed, 1, 2, 3};
    Icon icon;
    icon.GetImage().SetData(bytes, 4);
    return icon;
}

// The outline of branch_fixture.h plus a branch B of nine items with an icon, long enough for a
// branch copy to report progress on the way (every eighth item), and one stored scalar.
class ReentryDatabase : public OutlineDatabase
{
public:
    explicit ReentryDatabase(const std::string& name) : OutlineDatabase(name)
    {
        AddOutline();
        Icon icon = MakeIcon(7);
        EXPECT_EQ(Backend().AddIcon(icon).mResult, RESULT_OK);
        mIconId = icon.GetIconId();
        Add(L"B", 0, IItem::NORMAL, mIconId);
        for (int i = 1; i <= 8; ++i)
            Add(L"b" + std::to_wstring(i), L"B");
        EXPECT_EQ(Backend().WriteScalarString(L"key", L"value").mResult, RESULT_OK);
        mEvents.mEvents.clear();
    }

    // Everything a refused call could have touched: rows, index, icons, scalars, the file's health.
    std::wstring State()
    {
        return Snapshot() + L"|" + Tree(0) + L"|" + Text(L"SELECT count(*) FROM Icons") + L"|" +
               Text(L"SELECT group_concat(Key||'='||Value) FROM Scalars") + L"|" +
               Text(L"PRAGMA integrity_check") + L"|depth " +
               std::to_wstring(Backend().GetTransaction().GetDepth());
    }

    uint32_t mIconId = 0;
};

// One changing call made from inside; each would succeed if it were let through.
struct ReentryCall
{
    const char* name;
    std::function<Result(ReentryDatabase&)> call;
};

const std::vector<ReentryCall>& Calls()
{
    static const std::vector<ReentryCall> calls{
        {"AddItem",
         [](ReentryDatabase& db)
         {
             Item item;
             item.ParentId_() = db.Id(L"T");
             item.KeyText_() = L"inside";
             return db.Backend().AddItem(item);
         }},
        {"AddItemCopy",
         [](ReentryDatabase& db)
         {
             Item item, added;
             item.KeyText_() = L"inside";
             return db.Backend().AddItem(item, db.Id(L"T"), added);
         }},
        {"WriteItem",
         [](ReentryDatabase& db)
         {
             Item item;
             db.Backend().ReadItem(db.Id(L"T"), item, -1);
             item.KeyText_() = L"renamed";
             uint32_t revision = 0;
             return db.Backend().WriteItem(item, 0x1 | 0x10, true, revision);
         }},
        {"CreateRevision",
         [](ReentryDatabase& db)
         {
             Item item, revision;
             db.Backend().ReadItem(db.Id(L"T"), item, -1);
             return db.Backend().CreateRevision(item, revision);
         }},
        {"DeleteBranch", [](ReentryDatabase& db) { return db.Backend().DeleteBranch(db.Id(L"T")); }},
        {"UndeleteBranch", [](ReentryDatabase& db) { return db.Backend().UndeleteBranch(db.Id(L"D")); }},
        {"PurgeBranch", [](ReentryDatabase& db) { return db.Backend().PurgeBranch(db.Id(L"D")); }},
        {"CopyItem",
         [](ReentryDatabase& db)
         {
             Item copy;
             return db.Backend().CopyItem(db.Id(L"T"), db.Id(L"Q"), copy);
         }},
        {"CopyBranch", [](ReentryDatabase& db) { return db.Backend().CopyBranch(db.Id(L"P"), db.Id(L"T")); }},
        {"MoveBranch", [](ReentryDatabase& db) { return db.Backend().MoveBranch(db.Id(L"T"), db.Id(L"Q")); }},
        {"ShiftBranch", [](ReentryDatabase& db) { return db.Backend().ShiftBranch(db.Id(L"Q"), UP); }},
        {"Paste",
         [](ReentryDatabase& db)
         {
             CClipboardObject record;
             EXPECT_EQ(
                 record.Copy(db.Backend(), {db.Id(L"T")}, IClipboardObject::ENTIRE_BRANCH, nullptr).mResult,
                 RESULT_OK);
             return db.Backend().Paste(record, db.Id(L"Q"), nullptr);
         }},
        {"AddIcon",
         [](ReentryDatabase& db)
         {
             Icon icon = MakeIcon(99);
             return db.Backend().AddIcon(icon);
         }},
        {"RemoveIcon", [](ReentryDatabase& db) { return db.Backend().RemoveIcon(db.mIconId); }},
        {"OpenIncrementalBlobForWriting",
         [](ReentryDatabase& db)
         {
             std::unique_ptr<IIncrementalBlob, void (*)(IIncrementalBlob*)> blob(
                 db.Backend().CreateIncrementalBlob(), [](IIncrementalBlob* b) { b->Delete(); });
             const Result opened = db.Backend().OpenIncrementalBlob(db.Id(L"T"), true, *blob);
             if (Succeeded(opened))
                 blob->Write("X", 1, 0);
             return opened;
         }},
        {"SetStopWords", [](ReentryDatabase& db) { return db.Backend().SetStopWords(WordSet{L"content"}); }},
        {"WriteScalarString",
         [](ReentryDatabase& db) { return db.Backend().WriteScalarString(L"key", L"other"); }},
        {"Vacuum", [](ReentryDatabase& db) { return db.Backend().Vacuum(); }},
        {"EncryptDatabaseTo",
         [](ReentryDatabase& db)
         {
             return db.Backend().EncryptDatabaseTo(L"secret", Utf8ToWide(db.Db().Dir().File("copy.kvd")),
                                                   nullptr, nullptr);
         }},
        {"CloseDatabase", [](ReentryDatabase& db) { return db.Backend().CloseDatabase(); }},
        {"OpenDatabase", [](ReentryDatabase& db)
         { return db.Backend().OpenDatabase(Utf8ToWide(db.Db().Dir().File("other.kvd")), L""); }},
    };
    return calls;
}

// Where the call is made from, each a moment at which the operation's transaction is open.
enum class From
{
    PasteProgress,      // IDbProgressSubscriber::OnDbProgress of a paste
    CopyBranchProgress, // DbEvent_OnProgress published during a branch copy
    PasteIconEvent,     // DbEvent_OnAddIcon published while a paste stores the record's icons
};

// Runs the call once, at the first moment it is given.
class CallOnce : public ISubscriber, public IDbProgressSubscriber
{
public:
    CallOnce(ReentryDatabase& db, const ReentryCall& call) : mDb(db), mCall(call) {}

    bool OnDbProgress(const std::wstring&, int) override
    {
        Run();
        return mGoOn;
    }
    void DbEvent_OnProgress(uint32_t percent) override
    {
        if (mOnProgress && percent < 100)
            Run();
    }
    void DbEvent_OnAddIcon(uint32_t) override
    {
        if (mOnAddIcon)
            Run();
    }

    bool mOnProgress = false;
    bool mOnAddIcon = false;
    bool mGoOn = true;
    std::vector<Result> mResults;

private:
    void Run()
    {
        if (mResults.empty())
            mResults.push_back(mCall.call(mDb));
    }
    ReentryDatabase& mDb;
    const ReentryCall& mCall;
};

Result RunOperation(ReentryDatabase& db, From from, IDbProgressSubscriber* progress)
{
    if (from == From::CopyBranchProgress)
        return db.Backend().CopyBranch(db.Id(L"B"), db.Id(L"Q"));
    CClipboardObject record;
    EXPECT_EQ(record.Copy(db.Backend(), {db.Id(L"B")}, IClipboardObject::ENTIRE_BRANCH, nullptr).mResult,
              RESULT_OK);
    return db.Backend().Paste(record, db.Id(L"Q"), progress);
}
} // namespace

class ReentryTest : public ::testing::TestWithParam<std::tuple<size_t, From>>
{
protected:
    ReentryDatabase mDb{"reentry.kvd"};
    // The same outline, on which the operation runs undisturbed.
    ReentryDatabase mTwin{"twin.kvd"};
};

TEST_P(ReentryTest, AChangeFromInsideIsRefusedAndTheOperationEndsAsIfAlone)
{
    const ReentryCall& call = Calls()[std::get<0>(GetParam())];
    const From from = std::get<1>(GetParam());
    SCOPED_TRACE(call.name);

    CallOnce inside(mDb, call);
    inside.mOnProgress = from == From::CopyBranchProgress;
    inside.mOnAddIcon = from == From::PasteIconEvent;
    mDb.Backend().AddSubscriber(&inside);
    const Result operation = RunOperation(mDb, from, from == From::PasteProgress ? &inside : nullptr);
    mDb.Backend().RemoveSubscriber(&inside);

    ASSERT_EQ(inside.mResults.size(), 1u);
    EXPECT_EQ(inside.mResults[0].mResult, ERR_TRANSACTION);
    EXPECT_EQ(operation.mResult, RESULT_OK);
    EXPECT_TRUE(mDb.Backend().IsDatabaseOpened());

    ASSERT_EQ(RunOperation(mTwin, from, nullptr).mResult, RESULT_OK);
    EXPECT_EQ(mDb.State(), mTwin.State());
    EXPECT_EQ(mDb.mEvents.mEvents, mTwin.mEvents.mEvents);
}

INSTANTIATE_TEST_SUITE_P(EveryChangeFromEveryPlace, ReentryTest,
                         ::testing::Combine(::testing::Range<size_t>(0, Calls().size()),
                                            ::testing::Values(From::PasteProgress, From::CopyBranchProgress,
                                                              From::PasteIconEvent)));

TEST(ReentryCancelTest, ACancelledPasteTakesNothingWithItThatWasReportedDone)
{
    ReentryDatabase db("cancel.kvd");
    const std::wstring before = db.State();
    CallOnce inside(db, Calls()[0]);
    inside.mGoOn = false;
    EXPECT_EQ(RunOperation(db, From::PasteProgress, &inside).mResult, ERR_CANCELLED);
    ASSERT_EQ(inside.mResults.size(), 1u);
    // Refused, not reported as done and then rolled back with the paste.
    EXPECT_EQ(inside.mResults[0].mResult, ERR_TRANSACTION);
    EXPECT_EQ(db.State(), before);
    // Only the record's icon, found already stored, was told of.
    EXPECT_EQ(db.mEvents.mEvents, std::vector<std::string>{"addicon " + std::to_string(db.mIconId)});
}

namespace
{
// Changes the database from events that come after an operation's commit.
class WriterAfterCommit : public ISubscriber
{
public:
    explicit WriterAfterCommit(ReentryDatabase& db) : mDb(db) {}
    void DbEvent_OnCopyBranch(const Item& root) override
    {
        Item note;
        note.ParentId_() = root.ItemId_();
        note.KeyText_() = L"note";
        mAdded.push_back(mDb.Backend().AddItem(note));
        mNoteId = note.ItemId_();
        // The copy's events are still being delivered: the file must stay open under them.
        mClosed.push_back(mDb.Backend().CloseDatabase());
    }
    void DbEvent_OnAddItem(const IItem& item) override
    {
        Item renamed;
        renamed.Assign(item);
        renamed.KeyText_() = L"note, renamed";
        uint32_t revision = 0;
        mWritten.push_back(mDb.Backend().WriteItem(renamed, 0x1, false, revision));
    }

    std::vector<Result> mAdded, mWritten, mClosed;
    uint32_t mNoteId = 0;

private:
    ReentryDatabase& mDb;
};
} // namespace

TEST(ReentryAfterCommitTest, SubscribersThatWriteAfterTheCommitKeepWorking)
{
    for (From from : {From::PasteProgress, From::CopyBranchProgress})
    {
        ReentryDatabase db(from == From::PasteProgress ? "paste.kvd" : "copy.kvd");
        WriterAfterCommit writer(db);
        db.Backend().AddSubscriber(&writer);
        EXPECT_EQ(RunOperation(db, from, nullptr).mResult, RESULT_OK);
        db.Backend().RemoveSubscriber(&writer);

        ASSERT_EQ(writer.mAdded.size(), 1u);
        EXPECT_EQ(writer.mAdded[0].mResult, RESULT_OK);
        ASSERT_EQ(writer.mWritten.size(), 1u);
        EXPECT_EQ(writer.mWritten[0].mResult, RESULT_OK);
        ASSERT_EQ(writer.mClosed.size(), 1u);
        EXPECT_EQ(writer.mClosed[0].mResult, ERR_TRANSACTION);
        EXPECT_TRUE(db.Backend().IsDatabaseOpened());
        // The note is committed on its own, with its own event.
        EXPECT_EQ(db.Text(L"SELECT KeyText FROM Items WHERE ItemId=" + std::to_wstring(writer.mNoteId)),
                  L"note, renamed");
        EXPECT_NE(std::find(db.mEvents.mEvents.begin(), db.mEvents.mEvents.end(),
                            "add " + std::to_string(writer.mNoteId)),
                  db.mEvents.mEvents.end());
        EXPECT_EQ(db.Text(L"PRAGMA integrity_check"), L"ok");
        EXPECT_EQ(db.Backend().GetTransaction().GetDepth(), 0);
    }
}

namespace
{
// Opens or closes from inside the open and close events themselves.
class LifeChanger : public ISubscriber
{
public:
    explicit LifeChanger(CDbBackend& backend, std::wstring otherPath)
        : mBackend(backend), mOtherPath(std::move(otherPath))
    {
    }
    void DbEvent_OnOpenDatabase(const std::wstring&) override
    {
        mResults.push_back(mBackend.CloseDatabase());
    }
    void DbEvent_OnCloseDatabase() override { mResults.push_back(mBackend.OpenDatabase(mOtherPath, L"")); }
    std::vector<Result> mResults;

private:
    CDbBackend& mBackend;
    std::wstring mOtherPath;
};
} // namespace

TEST(ReentryLifeTest, OpenAndCloseEventsCannotCloseOrOpen)
{
    TempDir dir;
    CDbBackend backend;
    LifeChanger changer(backend, Utf8ToWide(dir.File("other.kvd")));
    backend.AddSubscriber(&changer);
    ASSERT_EQ(backend.OpenDatabase(Utf8ToWide(dir.File("first.kvd")), L"").mResult, RESULT_OK);
    EXPECT_TRUE(backend.IsDatabaseOpened());
    EXPECT_TRUE(FileExists(dir.File("first.kvd.lock")));
    ASSERT_EQ(backend.CloseDatabase().mResult, RESULT_OK);
    EXPECT_FALSE(backend.IsDatabaseOpened());
    EXPECT_FALSE(FileExists(dir.File("other.kvd")));
    EXPECT_FALSE(FileExists(dir.File("first.kvd.lock")));
    backend.RemoveSubscriber(&changer);
    ASSERT_EQ(changer.mResults.size(), 2u);
    EXPECT_EQ(changer.mResults[0].mResult, ERR_TRANSACTION);
    EXPECT_EQ(changer.mResults[1].mResult, ERR_TRANSACTION);
}

TEST(ReentryDepthTest, CloseAndOpenStartTheTransactionAgainAtDepthZero)
{
    TempDir dir;
    const std::wstring path = Utf8ToWide(dir.File("depth.kvd"));
    CDbBackend backend;
    ASSERT_EQ(backend.OpenDatabase(path, L"").mResult, RESULT_OK);
    Item item;
    item.KeyText_() = L"item";
    item.Data_().SetData(reinterpret_cast<const unsigned char*>("bytes"), 5);
    ASSERT_EQ(backend.AddItem(item).mResult, RESULT_OK);
    // A transaction left open when the file closes (a caller that never finished).
    backend.GetTransaction().BeginTransaction();
    ASSERT_EQ(backend.CloseDatabase().mResult, RESULT_OK);
    EXPECT_EQ(backend.GetTransaction().GetDepth(), 0);
    // Nothing to roll back on a closed connection, and no failure for it.
    EXPECT_EQ(RaisedBy([&] { backend.GetTransaction().Rollback(); }).mResult, RESULT_OK);

    ASSERT_EQ(backend.OpenDatabase(path, L"").mResult, RESULT_OK);
    EXPECT_EQ(backend.GetTransaction().GetDepth(), 0);
    // Operations are whole again: a failing write leaves no revision behind.
    {
        SimulatedError failing(CSimErrors::WRITE_ITEM);
        item.KeyText_() = L"changed";
        uint32_t revision = 0;
        EXPECT_EQ(backend.WriteItem(item, 0x1 | 0x10, true, revision).mResult, ERR_SIMULATED);
    }
    std::vector<uint32_t> revisions;
    ASSERT_EQ(backend.GetAllItems(IItem::REVISION, revisions).mResult, RESULT_OK);
    EXPECT_TRUE(revisions.empty());
    Item read;
    ASSERT_EQ(backend.ReadItem(item.ItemId_(), read, -1).mResult, RESULT_OK);
    EXPECT_EQ(read.KeyText_(), L"item");
    EXPECT_EQ(backend.GetTransaction().GetDepth(), 0);
}

namespace
{
// The engine's progress callback of a password change, which lets the host's events through.
struct EncryptionCallout
{
    ReentryDatabase* db;
    std::vector<Result> results;

    static int OnProgress(void* context)
    {
        auto* self = static_cast<EncryptionCallout*>(context);
        if (self->results.empty())
        {
            Item item;
            item.KeyText_() = L"during the copy";
            self->results.push_back(self->db->Backend().AddItem(item));
            self->results.push_back(self->db->Backend().CloseDatabase());
            Item read;
            self->results.push_back(self->db->Backend().ReadItem(self->db->Id(L"T"), read, 0x2));
        }
        return 0;
    }
};
} // namespace

TEST(ReentryEncryptionTest, TheCopysProgressMayReadButNotChangeOrClose)
{
    ReentryDatabase db("encrypt.kvd");
    const std::wstring before = db.State();
    EncryptionCallout callout{&db, {}};
    const std::string target = db.Db().Dir().File("encrypted.kvd");
    ASSERT_EQ(db.Backend()
                  .EncryptDatabaseTo(L"secret", Utf8ToWide(target), &EncryptionCallout::OnProgress, &callout)
                  .mResult,
              RESULT_OK);
    ASSERT_EQ(callout.results.size(), 3u);
    EXPECT_EQ(callout.results[0].mResult, ERR_TRANSACTION);
    EXPECT_EQ(callout.results[1].mResult, ERR_TRANSACTION);
    EXPECT_EQ(callout.results[2].mResult, RESULT_OK);
    EXPECT_TRUE(db.Backend().IsDatabaseOpened());
    EXPECT_EQ(db.State(), before);

    // The copy is whole: it opens with the new password and holds the same items.
    CDbBackend copy;
    ASSERT_EQ(copy.OpenDatabase(Utf8ToWide(target), L"secret").mResult, RESULT_OK);
    std::vector<uint32_t> ids, original;
    ASSERT_EQ(copy.GetAllItems(-1, ids).mResult, RESULT_OK);
    ASSERT_EQ(db.Backend().GetAllItems(-1, original).mResult, RESULT_OK);
    EXPECT_EQ(ids, original);
}
