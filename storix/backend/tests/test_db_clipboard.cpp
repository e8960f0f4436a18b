// Filling the clipboard record from a database: what a copy takes in either mode, the icons, the
// progress with its cancel, the cut's trip to the recycle bin and its reported failure, and the selection's
// reduction.
#include <gtest/gtest.h>

#include "branch_fixture.h"
#include "clipboard_object.h"
#include "item_set_normalizer.h"

using namespace Korvel;
using namespace Korvel::Testing;

using Events = std::vector<std::string>;

namespace
{
// Records every report; answers false from the given call on (0: never).
class Progress : public IDbProgressSubscriber
{
public:
    explicit Progress(size_t cancelAt = 0) : mCancelAt(cancelAt) {}
    bool OnDbProgress(const std::wstring& hint, int percent) override
    {
        // Filling the clipboard sends percentages without any hint text.
        EXPECT_TRUE(hint.empty());
        // Recorded before the answer is worked out, so the size is the number of the present call.
        // With 2 given, the first call answers true (1 < 2) and the second false, and both are in
        // the list.
        mReports.push_back(percent);
        return mCancelAt == 0 || mReports.size() < mCancelAt;
    }
    std::vector<int> mReports;

private:
    size_t mCancelAt;
};

// The seed alone makes one image differ from another. The icon has no usable id until AddIcon has
// stored it, so tests read the id afterwards.
Icon MakeIcon(unsigned char seed)
{
    const unsigned char bytes[4] = {seed, 1, 2, 3};
    Icon icon;
    icon.GetImage().SetData(bytes, 4);
    return icon;
}
} // namespace

class ClipboardFillTest : public ::testing::Test
{
protected:
    void SetUp() override { mO.AddOutline(); }
    CDbBackend& Db() { return mO.Backend(); }
    // Returns a set, so the tests compare which items were taken and not the order in which they
    // were read.
    std::set<std::wstring> Titles(const CClipboardBranch& branch)
    {
        std::set<std::wstring> titles;
        for (const Item& item : branch.mAllItems)
            titles.insert(item.KeyText_());
        return titles;
    }

    OutlineDatabase mO;
};

TEST_F(ClipboardFillTest, BranchModeTakesTheRootAndItsNormalDescendantsWithEveryAttribute)
{
    CClipboardObject record;
    ASSERT_EQ(record.Copy(Db(), {mO.Id(L"P"), mO.Id(L"T")}, IClipboardObject::ENTIRE_BRANCH, nullptr).mResult,
              RESULT_OK);
    // The branches stand in the order of the ids passed in, P before T, so they can be addressed
    // by index below.
    ASSERT_EQ(record.GetBranches().size(), 2u);
    const CClipboardBranch& first = record.GetBranches()[0];
    // c2 is deleted, so c2a below it is out too; revisions stay behind.
    EXPECT_EQ(Titles(first), (std::set<std::wstring>{L"P", L"c1", L"c3"}));
    EXPECT_EQ(first.GetOriginalBranchRoot().ItemId_(), mO.Id(L"P"));
    EXPECT_EQ(Titles(record.GetBranches()[1]), (std::set<std::wstring>{L"T"}));
    const Item& root = first.GetOriginalBranchRoot();
    // The apostrophe checks that a quote character in a text comes through the copy unchanged.
    EXPECT_EQ(root.Author_(), L"O'Brien");
    EXPECT_EQ(root.FullText_(),
              mO.Text(L"SELECT FullText FROM FullTextTbl WHERE ItemId=" + std::to_wstring(root.ItemId_())));
    // The data is raw bytes with a length and not a terminated string, so the length has to be
    // given.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(root.Data_().GetData()), root.Data_().GetLength()),
              "content of P");
    EXPECT_EQ(record.GetSourceDb(), mO.Db().WPath());
    EXPECT_EQ(record.GetCopyMode(), IClipboardObject::ENTIRE_BRANCH);
    // Indexed: the children can be asked at once.
    std::vector<const Item*> children;
    // The caller takes no step between the fill and this query. The two children are c1 and c3.
    ASSERT_TRUE(first.GetChildren(mO.Id(L"P"), children));
    EXPECT_EQ(children.size(), 2u);
}

// A module holds the record and the back end through their interfaces only: the fill is the same, and
// a record of another kind is refused.
TEST_F(ClipboardFillTest, FillThroughTheInterfacesIsTheSameCopy)
{
    // The back end creates this record and the caller ends it with Delete().
    IClipboardObject* record = Db().CreateClipboardObject();
    // A const reference is enough for a fill, which only reads from the database.
    const IDbBackend& db = Db();
    ASSERT_EQ(record->Copy(db, {mO.Id(L"P")}, IClipboardObject::ENTIRE_BRANCH, nullptr).mResult, RESULT_OK);
    // The cast to a reference throws if the back end returned some other type, so the test can't
    // go on with a wrong record.
    const CClipboardObject& filled = dynamic_cast<const CClipboardObject&>(*record);
    ASSERT_EQ(filled.GetBranches().size(), 1u);
    EXPECT_EQ(Titles(filled.GetBranches()[0]), (std::set<std::wstring>{L"P", L"c1", L"c3"}));
    // Last use of the record: the reference to the filled object refers to it too and must not be
    // used after this.
    record->Delete();

    // Overrides two methods and leaves Copy as inherited, so the call below reaches the
    // interface's own Copy, which refuses an object that isn't the expected record type. Delete
    // does nothing because the object lives on the stack.
    class CForeignRecord : public IClipboardObject
    {
    public:
        std::map<uint32_t, uint32_t> GetIdsMap() const override { return {}; }
        void Delete() override {}
    } foreign;
    EXPECT_EQ(foreign.Copy(db, {mO.Id(L"P")}, IClipboardObject::ENTIRE_BRANCH, nullptr).mResult, ERR_TYPECAST);
    EXPECT_FALSE(db.IsDatabaseEncrypted());
}

TEST_F(ClipboardFillTest, ItemModeTakesEachItemAloneWhateverItsStatus)
{
    CClipboardObject record;
    ASSERT_EQ(record.Copy(Db(), {mO.Id(L"P"), mO.Id(L"D")}, IClipboardObject::ITEM_ONLY, nullptr).mResult,
              RESULT_OK);
    ASSERT_EQ(record.GetBranches().size(), 2u);
    EXPECT_EQ(Titles(record.GetBranches()[0]), (std::set<std::wstring>{L"P"}));
    // D is taken although it is deleted, and the copy keeps that status. Branch mode, in contrast,
    // leaves deleted descendants out.
    EXPECT_EQ(record.GetBranches()[1].GetOriginalBranchRoot().Status_(), IItem::DELETED);
}

TEST_F(ClipboardFillTest, IconsOfTheItemsAreTakenOnceInIdOrder)
{
    Icon a = MakeIcon(1), b = MakeIcon(2), unused = MakeIcon(3);
    // Added in the order a, unused, b, so a has a lower id than b. The root uses b and is met
    // first, so finding a in front shows that the icons are sorted by id and not by first use.
    ASSERT_EQ(Db().AddIcon(a).mResult, RESULT_OK);
    ASSERT_EQ(Db().AddIcon(unused).mResult, RESULT_OK);
    ASSERT_EQ(Db().AddIcon(b).mResult, RESULT_OK);
    const uint32_t top = mO.Add(L"top", 0, IItem::NORMAL, b.GetIconId());
    mO.Add(L"x", top, IItem::NORMAL, a.GetIconId());
    mO.Add(L"y", top, IItem::NORMAL, b.GetIconId());
    // The only user of this icon is deleted and so isn't copied, which must keep the icon out of
    // the record as well.
    mO.Add(L"z", top, IItem::DELETED, unused.GetIconId());

    CClipboardObject record;
    ASSERT_EQ(record.Copy(Db(), {top}, IClipboardObject::ENTIRE_BRANCH, nullptr).mResult, RESULT_OK);
    ASSERT_EQ(record.GetIcons().size(), 2u);
    EXPECT_EQ(record.GetIcons()[0].GetIconId(), a.GetIconId());
    EXPECT_EQ(record.GetIcons()[1].GetIconId(), b.GetIconId());
    EXPECT_EQ(record.GetIcons()[1].GetImage().Hash(), b.GetImage().Hash());

    // An item whose icon row is gone cannot be copied.
    mO.Db().Exec(L"UPDATE Items SET Icon=555 WHERE KeyText='y'");
    CClipboardObject broken;
    EXPECT_EQ(broken.Copy(Db(), {top}, IClipboardObject::ENTIRE_BRANCH, nullptr).mResult, ERR_NOT_FOUND);
}

TEST_F(ClipboardFillTest, ProgressCountsEveryStatusAndFalseCancels)
{
    // P has six descendants of any status, so seven steps are expected; three items are read.
    Progress progress;
    CClipboardObject record;
    ASSERT_EQ(record.Copy(Db(), {mO.Id(L"P")}, IClipboardObject::ENTIRE_BRANCH, &progress).mResult,
              RESULT_OK);
    // Percentages are cut off, not rounded: 1/7 gives 14, 2/7 gives 28 and 3/7 = 42.8 gives 42.
    // The reports stop there, so a subscriber can't wait for 100 to learn that the fill has ended.
    EXPECT_EQ(progress.mReports, (std::vector<int>{14, 28, 42}));

    Progress items;
    CClipboardObject itemRecord;
    ASSERT_EQ(itemRecord.Copy(Db(), {mO.Id(L"P"), mO.Id(L"T")}, IClipboardObject::ITEM_ONLY, &items).mResult,
              RESULT_OK);
    // Item mode expects one step for each selected item, so two items give 50 and 100.
    EXPECT_EQ(items.mReports, (std::vector<int>{50, 100}));

    Progress cancel(2);
    CClipboardObject cancelled;
    EXPECT_EQ(cancelled.Copy(Db(), {mO.Id(L"P")}, IClipboardObject::ENTIRE_BRANCH, &cancel).mResult,
              ERR_CANCELLED);
    // The fill stops at the refused report: the third item, which the first run reported, is no
    // longer reached.
    EXPECT_EQ(cancel.mReports.size(), 2u);

    CClipboardObject missing;
    EXPECT_EQ(missing.Copy(Db(), {9999}, IClipboardObject::ENTIRE_BRANCH, nullptr).mResult, ERR_NOT_FOUND);
    CDbBackend closed;
    EXPECT_EQ(missing.Copy(closed, {1}, IClipboardObject::ENTIRE_BRANCH, nullptr).mResult, ERR_NOT_OPEN);
}

TEST_F(ClipboardFillTest, CutFillsThenSendsEveryBranchToTheRecycleBin)
{
    const std::wstring rows = mO.Text(L"SELECT count(*) FROM Items");
    CClipboardObject record;
    ASSERT_EQ(record.Cut(Db(), {mO.Id(L"P"), mO.Id(L"Q")}, nullptr).mResult, RESULT_OK);
    EXPECT_EQ(record.GetBranches().size(), 2u);
    // Nothing is purged: every row is still there, in the recycle bin, revisions as they were.
    EXPECT_EQ(mO.Text(L"SELECT count(*) FROM Items"), rows);
    EXPECT_EQ(mO.Tree(0), L"P:2[c1:2 c2:2[c2a:2] c3:2[r3:4] rP:4] D:2 T Q:2");
    // One delete event for each selected branch, in the order of the selection.
    EXPECT_EQ(mO.mEvents.mEvents, (Events{"delete " + mO.S(L"P") + " " + mO.Ids(L"P c1 c2 c2a c3 r3 rP"),
                                          "delete " + mO.S(L"Q") + " " + mO.Ids(L"Q")}));
}

TEST_F(ClipboardFillTest, CutOfAnItemInsideAnotherCutBranchIsNoFailure)
{
    CClipboardObject record;
    // Deleting P has already put c1 in the recycle bin when its own turn comes. Deleting an
    // already deleted item returns OK, so the cut as a whole does too.
    EXPECT_EQ(record.Cut(Db(), {mO.Id(L"P"), mO.Id(L"c1")}, nullptr).mResult, RESULT_OK);
    EXPECT_EQ(mO.Tree(0), L"P:2[c1:2 c2:2[c2a:2] c3:2[r3:4] rP:4] D:2 T Q");
}

TEST_F(ClipboardFillTest, CutReportsAFailedDeleteAndAFailedFillTouchesNothing)
{
    const std::wstring before = mO.Snapshot();
    CClipboardObject unfilled;
    // T is valid and comes first, yet it stays as it was: the whole selection is read before
    // anything is deleted, so the bad second id stops the cut in time.
    EXPECT_EQ(unfilled.Cut(Db(), {mO.Id(L"T"), 9999}, nullptr).mResult, ERR_NOT_FOUND);
    Progress cancel(1);
    EXPECT_EQ(unfilled.Cut(Db(), {mO.Id(L"T")}, &cancel).mResult, ERR_CANCELLED);
    EXPECT_EQ(mO.Snapshot(), before);

    // A cut never reaches the purge.
    {
        // Makes a purge fail, so the successful result below shows that the cut took another way.
        SimulatedError on(CSimErrors::PURGE_BRANCH);
        CClipboardObject record;
        EXPECT_EQ(record.Cut(Db(), {mO.Id(L"T")}, nullptr).mResult, RESULT_OK);
        EXPECT_EQ(mO.Tree(0), L"P[c1 c2:2[c2a] c3[r3:4] rP:4] D:2 T:2 Q");
    }

    // From here on the database aborts every update of Items. Reading still works, so the fill
    // succeeds and the delete that follows it fails.
    mO.Text(L"CREATE TRIGGER refuse_status BEFORE UPDATE ON Items BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // A new snapshot is needed because the cut above has moved T to the recycle bin.
    const std::wstring refused = mO.Snapshot();
    CClipboardObject record;
    EXPECT_EQ(record.Cut(Db(), {mO.Id(L"Q"), mO.Id(L"P")}, nullptr).mResult, ERR_ENGINE);
    // The record stays filled after the failed delete, so the error alone doesn't mean that it is
    // empty.
    EXPECT_EQ(record.GetBranches().size(), 2u);
    EXPECT_EQ(mO.Snapshot(), refused);
}

TEST_F(ClipboardFillTest, NormalizerKeepsOnlyBranchRootsInSelectionOrder)
{
    struct Case
    {
        const char* what;
        std::vector<std::wstring> added;
        std::vector<std::wstring> roots;
    };
    // An item is dropped when another in the selection is its ancestor, whichever was added first.
    // In the third case c3 replaces r3 but keeps its own place after T. An item isn't inside its
    // own branch, so adding T twice gives it twice.
    const Case cases[] = {
        {"item then grandchild", {L"P", L"c2a"}, {L"P"}},
        {"grandchild then item", {L"c2a", L"P"}, {L"P"}},
        {"revision inside", {L"r3", L"T", L"c3"}, {L"T", L"c3"}},
        {"unrelated, in order", {L"Q", L"T", L"D"}, {L"Q", L"T", L"D"}},
        {"twice", {L"T", L"T"}, {L"T", L"T"}},
    };
    for (const Case& c : cases)
    {
        // The normalizer gathers items over its calls, so each case needs a new one.
        CItemSetNormalizer normalizer(Db());
        for (const std::wstring& name : c.added)
            ASSERT_EQ(normalizer.AddItem(mO.Id(name)).mResult, RESULT_OK) << c.what;
        std::vector<uint32_t> roots;
        normalizer.GetResult(roots);
        std::vector<uint32_t> expected;
        for (const std::wstring& name : c.roots)
            expected.push_back(mO.Id(name));
        EXPECT_EQ(roots, expected) << c.what;
    }
    CItemSetNormalizer normalizer(Db());
    // Adding looks the item up in the database, so an unknown id is refused at once and not only
    // when the result is fetched.
    EXPECT_EQ(normalizer.AddItem(9999).mResult, ERR_NOT_FOUND);
}
