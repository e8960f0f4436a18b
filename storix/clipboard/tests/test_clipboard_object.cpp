// The clipboard record in memory: progress steps, the parent index and the sibling order a paste
// follows, the shape check that keeps a paste finite, and the ids map.
#include <gtest/gtest.h>

#include <vector>

#include "clipboard_object.h"

using namespace Korvel;

namespace
{

class RecordingSubscriber : public IDbProgressSubscriber
{
public:
    explicit RecordingSubscriber(int cancelAtCall = -1) : mCancelAtCall(cancelAtCall) {}
    bool OnDbProgress(const std::wstring& hint, int percent) override
    {
        mHints.push_back(hint);
        mPercents.push_back(percent);
        return static_cast<int>(mPercents.size()) != mCancelAtCall;
    }

    std::vector<std::wstring> mHints;
    std::vector<int> mPercents;

private:
    int mCancelAtCall;
};

Item MakeItem(uint32_t id, uint32_t parentId, uint32_t seq)
{
    Item item;
    item.ItemId_() = id;
    item.ParentId_() = parentId;
    item.SeqNumber_() = seq;
    return item;
}

std::vector<uint32_t> Ids(const std::vector<const Item*>& items)
{
    std::vector<uint32_t> ids;
    for (const Item* item : items)
        ids.push_back(item->ItemId_());
    return ids;
}

} // namespace

TEST(ClipboardProgressTest, FourStepsReport25To100WithEmptyHints)
{
    RecordingSubscriber subscriber;
    ClipboardProgress progress(&subscriber, 4);
    for (int i = 0; i < 4; ++i)
        progress.Step();
    EXPECT_EQ(subscriber.mPercents, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(subscriber.mHints, std::vector<std::wstring>(4));
    EXPECT_FALSE(progress.mCancelled);
    EXPECT_EQ(progress.mDone, 4u);
}

TEST(ClipboardProgressTest, PercentIsTruncatedAndCanStayBelow100)
{
    RecordingSubscriber subscriber;
    ClipboardProgress progress(&subscriber, 3);
    progress.Step();
    progress.Step();
    EXPECT_EQ(subscriber.mPercents, (std::vector<int>{33, 66}));
}

TEST(ClipboardProgressTest, FalseAnswerCancelsAndALaterTrueAnswerClearsIt)
{
    RecordingSubscriber subscriber(1);
    ClipboardProgress progress(&subscriber, 2);
    progress.Step();
    EXPECT_TRUE(progress.mCancelled);
    progress.Step();
    EXPECT_FALSE(progress.mCancelled);
}

TEST(ClipboardProgressTest, WithoutSubscriberOnlyCountsAndNothingExpectedDoesNotDivideByZero)
{
    ClipboardProgress quiet;
    quiet.Step();
    EXPECT_EQ(quiet.mDone, 1u);
    EXPECT_FALSE(quiet.mCancelled);

    RecordingSubscriber subscriber;
    ClipboardProgress empty(&subscriber, 0);
    empty.Step();
    EXPECT_EQ(subscriber.mPercents, std::vector<int>{100});
}

TEST(ClipboardProgressTest, LargeCountsDoNotWrapAround)
{
    RecordingSubscriber subscriber;
    ClipboardProgress progress(&subscriber, 100000000);
    progress.mDone = 50000000 - 1;
    progress.Step();
    EXPECT_EQ(subscriber.mPercents, std::vector<int>{50});
}

// Children come in ascending source sequence number, whatever order the record holds them in.
TEST(ClipboardBranchTest, ChildrenAreSortedBySequenceNumberAsUnsigned)
{
    CClipboardBranch branch;
    branch.mAllItems = {MakeItem(1, 0, 1), MakeItem(4, 1, 0x80000000), MakeItem(2, 1, 7), MakeItem(3, 1, 2),
                        MakeItem(5, 3, 1)};
    branch.Index();

    std::vector<const Item*> children;
    ASSERT_TRUE(branch.GetChildren(1, children));
    EXPECT_EQ(Ids(children), (std::vector<uint32_t>{3, 2, 4}));
    EXPECT_EQ(&branch.GetOriginalBranchRoot(), &branch.mAllItems[0]);
    EXPECT_EQ(branch.GetItemCount(), 5u);
}

TEST(ClipboardBranchTest, ChildrenAreAppendedAndTheWholeVectorIsSorted)
{
    CClipboardBranch branch;
    branch.mAllItems = {MakeItem(1, 0, 1), MakeItem(2, 1, 5), MakeItem(3, 1, 1)};
    branch.Index();
    const Item outsider = MakeItem(9, 0, 3);

    std::vector<const Item*> children = {&outsider};
    ASSERT_TRUE(branch.GetChildren(1, children));
    EXPECT_EQ(Ids(children), (std::vector<uint32_t>{3, 9, 2}));
}

TEST(ClipboardBranchTest, NoChildrenAnswersFalseAndLeavesTheVectorAlone)
{
    CClipboardBranch branch;
    branch.mAllItems = {MakeItem(1, 0, 1), MakeItem(2, 1, 1)};
    branch.Index();
    const Item outsider = MakeItem(9, 0, 3);

    std::vector<const Item*> children = {&outsider};
    EXPECT_FALSE(branch.GetChildren(2, children));
    EXPECT_FALSE(branch.GetChildren(77, children));
    EXPECT_EQ(Ids(children), std::vector<uint32_t>{9});
}

TEST(ClipboardBranchTest, IndexFollowsChangedItemsOnlyWhenRebuilt)
{
    CClipboardBranch branch;
    branch.mAllItems = {MakeItem(1, 0, 1), MakeItem(2, 1, 1)};
    branch.Index();
    branch.mAllItems[1].ParentId_() = 0;
    branch.Index();

    std::vector<const Item*> children;
    EXPECT_FALSE(branch.GetChildren(1, children));
    ASSERT_TRUE(branch.GetChildren(0, children));
    EXPECT_EQ(Ids(children).size(), 2u);
}

TEST(ClipboardBranchTest, CopyKeepsItemsIndexAndProgress)
{
    ClipboardProgress progress;
    CClipboardBranch branch(&progress);
    branch.mAllItems = {MakeItem(1, 0, 1), MakeItem(2, 1, 1)};
    branch.Index();

    const CClipboardBranch copy = branch;
    std::vector<const Item*> children;
    ASSERT_TRUE(copy.GetChildren(1, children));
    // The copy's index points into the copy's own items.
    EXPECT_EQ(children[0], &copy.mAllItems[1]);
    EXPECT_EQ(copy.GetProgress(), &progress);
    EXPECT_EQ(CClipboardBranch().GetProgress(), nullptr);
}

namespace
{

struct ShapeCase
{
    const char* name;
    std::vector<Item> items;
    bool valid;
};

class ClipboardBranchShapeTest : public ::testing::TestWithParam<ShapeCase>
{
};

} // namespace

TEST_P(ClipboardBranchShapeTest, OnlyShapesThatAFillProducesAreValid)
{
    CClipboardBranch branch;
    branch.mAllItems = GetParam().items;
    EXPECT_EQ(branch.HasValidShape(), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ClipboardBranchShapeTest,
    ::testing::Values(ShapeCase{"Empty", {}, false},
                      ShapeCase{"SingleTopLevelItem", {MakeItem(5, 0, 1)}, true},
                      ShapeCase{
                          "TreeInAnyOrder", {MakeItem(5, 2, 1), MakeItem(7, 6, 1), MakeItem(6, 5, 1)}, true},
                      // Normal items whose parent was left out stay unreachable; a paste skips them.
                      ShapeCase{"UnreachableItem", {MakeItem(5, 2, 1), MakeItem(7, 99, 1)}, true},
                      ShapeCase{"RootIsItsOwnParent", {MakeItem(5, 5, 1)}, false},
                      ShapeCase{"RootUnderItsChild", {MakeItem(5, 6, 1), MakeItem(6, 5, 1)}, false},
                      ShapeCase{"IdTwice", {MakeItem(5, 0, 1), MakeItem(6, 5, 1), MakeItem(6, 6, 2)}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipboardObjectTest, NewRecordIsEmptyInBranchMode)
{
    const CClipboardObject record;
    EXPECT_TRUE(record.GetBranches().empty());
    EXPECT_TRUE(record.GetIcons().empty());
    EXPECT_TRUE(record.GetSourceDb().empty());
    EXPECT_TRUE(record.GetIdsMap().empty());
    EXPECT_EQ(record.GetCopyMode(), IClipboardObject::ENTIRE_BRANCH);
}

TEST(ClipboardObjectTest, ArchivedStateIsIndexedAndKeepsTheIdsMap)
{
    CClipboardObject record;
    record.RecordPastedId(1, 100);
    CClipboardBranch branch;
    branch.mAllItems = {MakeItem(1, 0, 1), MakeItem(2, 1, 1)};
    Icon icon;
    icon.GetIconId() = 3;
    record.SetArchivedState({branch}, {icon}, L"/tmp/\u00E9.kvd");

    std::vector<const Item*> children;
    ASSERT_TRUE(record.GetBranches()[0].GetChildren(1, children));
    EXPECT_EQ(record.GetIcons()[0].GetIconId(), 3u);
    EXPECT_EQ(record.GetSourceDb(), L"/tmp/\u00E9.kvd");
    EXPECT_EQ(record.GetIdsMap(), (std::map<uint32_t, uint32_t>{{1, 100}}));
}

TEST(ClipboardObjectTest, PastedIdKeepsItsFirstEntryAndTheMapIsReturnedAsACopy)
{
    const CClipboardObject record;
    EXPECT_TRUE(record.RecordPastedId(7, 70));
    EXPECT_FALSE(record.RecordPastedId(7, 71));
    EXPECT_TRUE(record.RecordPastedId(8, 80));

    std::map<uint32_t, uint32_t> ids = record.GetIdsMap();
    EXPECT_EQ(ids, (std::map<uint32_t, uint32_t>{{7, 70}, {8, 80}}));
    ids.clear();
    EXPECT_EQ(record.GetIdsMap().size(), 2u);

    const CClipboardObject copy = record;
    EXPECT_EQ(copy.GetIdsMap(), record.GetIdsMap());
}

// Tells its flag when it is destroyed.
class CWatchedClipboardObject : public CClipboardObject
{
public:
    explicit CWatchedClipboardObject(bool& destroyed) : mDestroyed(destroyed) {}
    ~CWatchedClipboardObject() override { mDestroyed = true; }

private:
    bool& mDestroyed;
};

TEST(ClipboardObjectTest, DeleteReleasesAnObjectMadeOnTheHeap)
{
    bool destroyed = false;
    auto* watched = new CWatchedClipboardObject(destroyed);
    ASSERT_TRUE(watched->RecordPastedId(7, 70));
    IClipboardObject* record = watched;
    EXPECT_EQ(record->GetIdsMap().size(), 1u);
    EXPECT_FALSE(destroyed);
    // Through the interface, as a module holding only the interface releases it.
    record->Delete();
    EXPECT_TRUE(destroyed);
}
