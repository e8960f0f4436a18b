// Pasting clipboard records: between two databases with the ids map, through the "KorvelItems" block,
// into the source database, with icons, progress and cancel, and a table of malformed branches that
// are refused before anything is written; and a cut brought back from the recycle bin into its own database.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "branch_fixture.h"
#include "clipboard_archive.h"
#include "clipboard_object.h"

using namespace Korvel;
using namespace Korvel::Testing;

using Events = std::vector<std::string>;

namespace
{
// Test double for the progress callback: it stores the percentages it is given and cancels by
// returning false. With cancelAt 0 it lets the paste run to its end; Progress(1) refuses at the
// first report.
class Progress : public IDbProgressSubscriber
{
public:
    explicit Progress(size_t cancelAt = 0) : mCancelAt(cancelAt) {}
    bool OnDbProgress(const std::wstring&, int percent) override
    {
        mReports.push_back(percent);
        // The current report is already stored here, so size() counts it. With cancelAt 2 the
        // first call gives 1 < 2 and goes on, the second gives 2 < 2 and cancels.
        return mCancelAt == 0 || mReports.size() < mCancelAt;
    }
    std::vector<int> mReports;

private:
    size_t mCancelAt;
};

// Implements the clipboard interface without being a CClipboardObject, so Paste and RestoreCut
// must answer ERR_TYPECAST instead of reading branches from it.
class ForeignRecord : public IClipboardObject
{
public:
    std::map<uint32_t, uint32_t> GetIdsMap() const override { return {}; }
    void Delete() override {}
};

// Images built from different seeds differ in their first byte only. No id is set here; the tests
// call AddIcon first and read GetIconId afterwards.
Icon MakeIcon(unsigned char seed)
{
    const unsigned char bytes[5] = {seed, 9, 8, 7, 6};
    Icon icon;
    icon.GetImage().SetData(bytes, 5);
    return icon;
}

// Builds an item from bare numbers without any database, so ids and parents may contradict each
// other. An empty title turns into "i" plus the id: RecordItem(10, 3) is titled "i10".
Item RecordItem(uint32_t id, uint32_t parent, uint32_t seq = 1, const std::wstring& title = L"")
{
    Item item;
    item.ItemId_() = id;
    item.ParentId_() = parent;
    item.SeqNumber_() = seq;
    item.KeyText_() = title.empty() ? L"i" + std::to_wstring(id) : title;
    item.DataType_() = L"PlainText";
    return item;
}

// Makes a record directly from item lists, past Copy and its database, which is how shapes that a
// real copy would not yield get into Paste. The first item of a list serves as the root of its
// branch. The lists are taken by value because their items are moved out.
CClipboardObject RecordOf(std::vector<std::vector<Item>> branches, std::vector<Icon> icons = {})
{
    std::vector<CClipboardBranch> list;
    for (auto& items : branches)
    {
        CClipboardBranch branch;
        branch.mAllItems = std::move(items);
        list.push_back(std::move(branch));
    }
    CClipboardObject record;
    record.SetArchivedState(std::move(list), std::move(icons), L"/elsewhere/source.kvd");
    return record;
}
} // namespace

// Two databases per test: the source holds the standard outline, while the target starts without
// it, so a test adds whatever it needs there first.
class PasteTest : public ::testing::Test
{
protected:
    void SetUp() override { mSource.AddOutline(); }
    // A failed copy is reported with EXPECT, since ASSERT cannot be used in a function that
    // returns a value; the test then goes on with the record as it is.
    CClipboardObject CopyOf(const std::vector<std::wstring>& names,
                            IClipboardObject::CopyMode mode = IClipboardObject::ENTIRE_BRANCH)
    {
        std::vector<uint32_t> ids;
        for (const std::wstring& name : names)
            ids.push_back(mSource.Id(name));
        CClipboardObject record;
        EXPECT_EQ(record.Copy(mSource.Backend(), ids, mode, nullptr).mResult, RESULT_OK);
        return record;
    }
    CDbBackend& Target() { return mTarget.Backend(); }
    Events& TargetEvents() { return mTarget.mEvents.mEvents; }
    std::wstring TargetText(const std::wstring& sql) { return mTarget.Text(sql); }
    // Joins title, author, content and status into one string for a single comparison. The title
    // goes into the SQL unescaped, so it must not contain an apostrophe. The inner join gives
    // nothing for an item without a Blobs row.
    std::wstring Row(const std::wstring& title)
    {
        return TargetText(L"SELECT KeyText||'|'||Author||'|'||CAST(TheData AS TEXT)||'|'||Status FROM Items "
                          L"JOIN Blobs USING (ItemId) WHERE KeyText='" +
                          title + L"'");
    }

    OutlineDatabase mSource{"source.kvd"};
    OutlineDatabase mTarget{"target.kvd"};
};

TEST_F(PasteTest, IntoAnotherDatabaseUnderNewIdsWithTheIdsMap)
{
    // With two top-level items already there, the tree check below also shows that pasted branches
    // go after the existing siblings, in the order in which they were copied.
    mTarget.Add(L"existing", 0);
    mTarget.Add(L"other", 0);
    CClipboardObject record = CopyOf({L"P", L"T"});
    // Drops whatever the set-up reported, so that the exact comparison of events at the end sees
    // the paste alone.
    TargetEvents().clear();
    ASSERT_EQ(Target().Paste(record, 0, nullptr).mResult, RESULT_OK);

    EXPECT_EQ(mTarget.Tree(0), L"existing other P[c1 c3] T");
    const std::map<uint32_t, uint32_t> ids = record.GetIdsMap();
    // Four entries for P, c1, c3 and T. The child c2, which is in the recycle bin, and the
    // revisions have none, because ENTIRE_BRANCH did not carry them over.
    ASSERT_EQ(ids.size(), 4u);
    for (const wchar_t* name : {L"P", L"c1", L"c3", L"T"})
    {
        ASSERT_EQ(ids.count(mSource.Id(name)), 1u) << WideToUtf8(name);
        EXPECT_EQ(TargetText(L"SELECT KeyText FROM Items WHERE ItemId=" +
                             std::to_wstring(ids.at(mSource.Id(name)))),
                  name);
    }
    // Texts with an apostrophe, content and the index rows arrive as the back end writes them.
    EXPECT_EQ(Row(L"c3"), L"c3|O'Brien|content of c3|1");
    const std::wstring newC3 = std::to_wstring(ids.at(mSource.Id(L"c3")));
    // The full-text row is compared with the source's own row, so the test does not depend on how
    // that text is put together.
    EXPECT_EQ(
        TargetText(L"SELECT FullText FROM FullTextTbl WHERE ItemId=" + newC3),
        mSource.Text(L"SELECT FullText FROM FullTextTbl WHERE ItemId=" + std::to_wstring(mSource.Id(L"c3"))));
    EXPECT_EQ(TargetText(L"SELECT count(*) FROM StringsTbl WHERE ItemId=" + newC3), L"1");
    // One copy event per pasted branch, not per item, and it names the new id of the branch's
    // root. The children c1 and c3 cause none.
    EXPECT_EQ(TargetEvents(), (Events{"copy " + std::to_string(ids.at(mSource.Id(L"P"))),
                                      "copy " + std::to_string(ids.at(mSource.Id(L"T"))), "progress 100"}));
}

TEST_F(PasteTest, ThroughTheClipboardBlockWithTheSourceGone)
{
    Icon icon = MakeIcon(4);
    ASSERT_EQ(mSource.Backend().AddIcon(icon).mResult, RESULT_OK);
    const uint32_t top = mSource.Add(L"with icon", 0, IItem::NORMAL, icon.GetIconId());
    mSource.Add(L"child with icon", top, IItem::NORMAL, icon.GetIconId());
    // Only these bytes outlive the inner scope: the copied record is destroyed there and the
    // source closed after it. The paste therefore has nothing but the block to draw on.
    std::vector<uint8_t> block;
    {
        CClipboardObject record;
        ASSERT_EQ(
            record.Copy(mSource.Backend(), {mSource.Id(L"P"), top}, IClipboardObject::ENTIRE_BRANCH, nullptr)
                .mResult,
            RESULT_OK);
        ASSERT_EQ(WriteClipboardArchive(record, block).mResult, RESULT_OK);
    }
    ASSERT_EQ(mSource.Backend().CloseDatabase().mResult, RESULT_OK);

    CClipboardObject pasted;
    ASSERT_EQ(ReadClipboardArchive(block, pasted).mResult, RESULT_OK);
    TargetEvents().clear();
    Progress progress;
    ASSERT_EQ(Target().Paste(pasted, 0, &progress).mResult, RESULT_OK);
    EXPECT_EQ(mTarget.Tree(0), L"P[c1 c3] with icon[child with icon]");
    EXPECT_EQ(pasted.GetIdsMap().size(), 5u);
    // Five items are pasted, P, c1, c3 and the two with the icon, so each one adds 100 / 5 = 20
    // percent.
    EXPECT_EQ(progress.mReports, (std::vector<int>{20, 40, 60, 80, 100}));
    // One icon stored, and both items show it under its new id.
    ASSERT_EQ(TargetText(L"SELECT count(*) FROM Icons"), L"1");
    // The pattern in the next query matches both "with icon" and "child with icon", so the joined
    // list must hold the one new id twice.
    const std::wstring newIcon = TargetText(L"SELECT IconId FROM Icons");
    EXPECT_EQ(TargetText(L"SELECT group_concat(Icon) FROM Items WHERE KeyText LIKE '%with icon'"),
              newIcon + L"," + newIcon);
    // The icon has to be stored before the items, since their rows refer to its new id.
    EXPECT_EQ(TargetEvents().front(), "addicon " + WideToUtf8(newIcon));
}

TEST_F(PasteTest, IntoTheSourceDatabaseMakesIndependentCopiesAndReusesIcons)
{
    Icon icon = MakeIcon(6);
    ASSERT_EQ(mSource.Backend().AddIcon(icon).mResult, RESULT_OK);
    mSource.Add(L"iconic", mSource.Id(L"T"), IItem::NORMAL, icon.GetIconId());
    CClipboardObject record = CopyOf({L"T"});
    // The same record is pasted twice, which shows that a paste does not use it up and that the
    // second one neither collides with the first nor stores the icon again.
    ASSERT_EQ(mSource.Backend().Paste(record, mSource.Id(L"Q"), nullptr).mResult, RESULT_OK);
    ASSERT_EQ(mSource.Backend().Paste(record, mSource.Id(L"Q"), nullptr).mResult, RESULT_OK);
    EXPECT_EQ(mSource.Tree(mSource.Id(L"Q")), L"T[iconic] T[iconic]");
    EXPECT_EQ(mSource.Text(L"SELECT count(*) FROM Icons"), L"1");
    EXPECT_EQ(mSource.Text(L"SELECT count(DISTINCT Icon) FROM Items WHERE KeyText='iconic'"), L"1");
    // The map keeps the entries of the first paste.
    const auto ids = record.GetIdsMap();
    ASSERT_EQ(ids.size(), 2u);
    // The original T is still in this database, so its copy must have received another id.
    EXPECT_NE(ids.at(mSource.Id(L"T")), mSource.Id(L"T"));
}

TEST_F(PasteTest, ChildrenFollowTheirSourceOrderWhateverTheRecordOrder)
{
    // The record lists the children of 10 with sequence numbers 9, 2 and 5, and item 14 before its
    // uncle 12. Sorting by number gives 2, 5, 9, hence first, second, third. The root's parent 3
    // is not in the branch, which is allowed for a root.
    CClipboardObject record =
        RecordOf({{RecordItem(10, 3), RecordItem(13, 10, 9, L"third"), RecordItem(11, 10, 2, L"first"),
                   RecordItem(14, 13, 1, L"deep"), RecordItem(12, 10, 5, L"second")}});
    ASSERT_EQ(Target().Paste(record, 0, nullptr).mResult, RESULT_OK);
    EXPECT_EQ(mTarget.Tree(0), L"i10[first second third[deep]]");
}

TEST_F(PasteTest, TargetChecksAndRefusedItemsRollBack)
{
    const uint32_t normal = mTarget.Add(L"normal", 0);
    const uint32_t deleted = mTarget.Add(L"deleted", 0, IItem::DELETED);
    const uint32_t revision = mTarget.Add(L"revision", normal, IItem::REVISION);
    CClipboardObject record = CopyOf({L"P"});
    // T is sound and D is in the recycle bin. The refusal comes from the second root, so the
    // snapshot check also proves that nothing of T stays behind.
    CClipboardObject deletedRoot = CopyOf({L"T", L"D"}, IClipboardObject::ITEM_ONLY);
    CClipboardObject longTitle = RecordOf({{RecordItem(1, 0, 1, std::wstring(257, L'x'))}});
    TargetEvents().clear();
    // Must be taken after the set-up and before the table below, because the pastes already run
    // while the table is being filled.
    const std::wstring before = mTarget.Snapshot();
    struct Case
    {
        const char* what;
        Result result;
        Results expected;
    };
    ForeignRecord foreign;
    CDbBackend closed;
    // The initialisers run in list order, so all these pastes have happened before the loop
    // starts; the loop only compares results. One snapshot comparison at the end then covers them
    // together.
    const Case cases[] = {
        {"deleted target", Target().Paste(record, deleted, nullptr), ERR_STATUS},
        {"revision target", Target().Paste(record, revision, nullptr), ERR_STATUS},
        {"missing target", Target().Paste(record, 9999, nullptr), ERR_PARENT_NOT_FOUND},
        {"deleted item in the record", Target().Paste(deletedRoot, normal, nullptr), ERR_STATUS},
        {"title too long", Target().Paste(longTitle, normal, nullptr), ERR_STRING_TOO_LONG},
        {"not a storix record", Target().Paste(foreign, normal, nullptr), ERR_TYPECAST},
        {"closed database", closed.Paste(record, 0, nullptr), ERR_NOT_OPEN},
        {"cancelled at once", Target().Paste(record, normal, std::make_unique<Progress>(1).get()),
         ERR_CANCELLED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result.mResult, c.expected) << c.what;
    {
        // The inner block limits the simulated error to this one paste, of a record and target
        // that have nothing wrong with them. It stands for a failure in the middle of the work.
        SimulatedError on(CSimErrors::PASTE_BRANCH);
        EXPECT_EQ(Target().Paste(record, normal, nullptr).mResult, ERR_SIMULATED);
    }
    EXPECT_EQ(mTarget.Snapshot(), before);
    EXPECT_TRUE(TargetEvents().empty());
    // A refused paste must also close its transaction; a depth left above 0 would draw later work
    // into it.
    EXPECT_EQ(Target().GetTransaction().GetDepth(), 0);
}

// ---- Records from damaged or crafted blocks: refused before anything is written ----

struct MalformedCase
{
    // Also becomes the test's name once the generator below has replaced spaces, so two cases must
    // still differ after that replacement.
    const char* name;
    std::vector<std::vector<Item>> branches;
    Results expected;
};

// Gives a root and the stated number of levels below it, one item in each: Chain(200) holds 201
// items with ids 1 to 201.
std::vector<Item> Chain(uint32_t levels)
{
    std::vector<Item> items{RecordItem(1, 0)};
    for (uint32_t id = 2; id <= levels + 1; ++id)
        items.push_back(RecordItem(id, id - 1));
    return items;
}

class MalformedPasteTest : public PasteTest, public ::testing::WithParamInterface<MalformedCase>
{
};

TEST_P(MalformedPasteTest, IsRefusedAndChangesNothing)
{
    const MalformedCase& c = GetParam();
    // A sound branch before the damaged one: nothing of it may stay either.
    std::vector<std::vector<Item>> branches{{RecordItem(500, 0)}};
    // Id 500 lies above the ids used by the cases, the highest being 202 in Chain(201), so the
    // sound branch cannot cause a refusal itself.
    branches.insert(branches.end(), c.branches.begin(), c.branches.end());
    CClipboardObject record = RecordOf(branches);
    const std::wstring before = mTarget.Snapshot();
    TargetEvents().clear();
    EXPECT_EQ(Target().Paste(record, 0, nullptr).mResult, c.expected);
    EXPECT_EQ(mTarget.Snapshot(), before);
    EXPECT_TRUE(TargetEvents().empty());
    // The sound branch must not leave an entry either: an id in the map would point to an item
    // that was never kept.
    EXPECT_TRUE(record.GetIdsMap().empty());
}

// Each case breaks one rule: a branch has a root, ids are unique, the root's parent lies outside
// the branch, every item hangs below the root, at most 200 levels lie under it, and an icon id
// used by an item is in the record.
INSTANTIATE_TEST_SUITE_P(
    Branches, MalformedPasteTest,
    ::testing::Values(
        MalformedCase{"empty", {{}}, ERR_INTERNAL},
        MalformedCase{
            "item id twice", {{RecordItem(1, 0), RecordItem(2, 1), RecordItem(2, 1)}}, ERR_INTERNAL},
        MalformedCase{"root its own parent", {{RecordItem(1, 1)}}, ERR_INTERNAL},
        MalformedCase{"root below its child", {{RecordItem(1, 2), RecordItem(2, 1)}}, ERR_INTERNAL},
        MalformedCase{"cycle apart from the root",
                      {{RecordItem(1, 0), RecordItem(2, 3), RecordItem(3, 2)}},
                      ERR_INTERNAL},
        MalformedCase{"item the root does not reach", {{RecordItem(1, 0), RecordItem(2, 77)}}, ERR_INTERNAL},
        MalformedCase{"201 levels", {Chain(201)}, ERR_RECURSION},
        MalformedCase{"icon missing from the record",
                      {{[]
                        {
                            Item item = RecordItem(1, 0);
                            // RecordOf is called without icons in this test, so any icon id set
                            // here has no match in the record.
                            item.IconId_() = 5;
                            return item;
                        }()}},
                      ERR_INTERNAL}),
    [](const ::testing::TestParamInfo<MalformedCase>& info)
    {
        // GoogleTest accepts only letters, digits and underscores in parameter names: "201 levels"
        // becomes "201_levels". The cast is needed because isalnum is undefined for negative char
        // values.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// The accepted side of the depth limit; the refused side is the "201 levels" case. The map has 201
// entries because the root counts as an item but not as a level.
TEST_F(PasteTest, ABranchOfExactly200LevelsIsPasted)
{
    CClipboardObject record = RecordOf({Chain(200)});
    ASSERT_EQ(Target().Paste(record, 0, nullptr).mResult, RESULT_OK);
    EXPECT_EQ(record.GetIdsMap().size(), 201u);
}

TEST_F(PasteTest, RandomParentLinksArePastedWholeOrNotAtAll)
{
    // Records as a damaged block could carry them: any parent for any item, repeated ids, self links.
    std::mt19937 random(20261218);
    // The target is not emptied between rounds, so successful pastes pile up and each round
    // compares with the state just before it.
    for (int round = 0; round < 300; ++round)
    {
        const uint32_t count = 1 + random() % 6;
        std::vector<Item> items;
        // Ids run from 1 to 7 and parents from 0 to 7 among at most six items, so repeated ids,
        // self links, cycles and parents that are not in the record all come up often, next to
        // sound trees.
        for (uint32_t i = 0; i < count; ++i)
            items.push_back(RecordItem(1 + random() % 7, random() % 8, random() % 4));
        CClipboardObject record = RecordOf({items});
        const std::wstring before = mTarget.Snapshot();
        const std::wstring rows = TargetText(L"SELECT count(*) FROM Items");
        const Result pasted = Target().Paste(record, 0, nullptr);
        if (IsError(pasted))
        {
            EXPECT_EQ(mTarget.Snapshot(), before) << round;
            continue;
        }
        EXPECT_EQ(std::stoul(TargetText(L"SELECT count(*) FROM Items")), std::stoul(rows) + count) << round;
        // Repeated ids would share one map entry, so a map as large as the item count shows that
        // an accepted record had distinct ids.
        EXPECT_EQ(record.GetIdsMap().size(), count) << round;
    }
    EXPECT_EQ(TargetText(L"PRAGMA integrity_check"), L"ok");
}

// ---- A cut pasted back into its own database: the originals come back from the recycle bin ----

class RestoreCutTest : public ::testing::Test
{
protected:
    void SetUp() override { mO.AddOutline(); }
    CDbBackend& Db() { return mO.Backend(); }
    // Clears the events after the cut, so that the tests see only what the restore reports.
    CClipboardObject CutOf(const std::vector<std::wstring>& names)
    {
        std::vector<uint32_t> ids;
        for (const std::wstring& name : names)
            ids.push_back(mO.Id(name));
        CClipboardObject record;
        EXPECT_EQ(record.Cut(Db(), ids, nullptr).mResult, RESULT_OK);
        mO.mEvents.mEvents.clear();
        return record;
    }

    OutlineDatabase mO;
};

TEST_F(RestoreCutTest, TheOriginalsComeBackUnderTheTargetWithTheirIdsRevisionsAndDeletedChildren)
{
    // Taken before the cut: the same count after the restore means that the rows themselves came
    // back, with none added as a copy and none lost.
    const std::wstring rows = mO.Text(L"SELECT count(*) FROM Items");
    const std::wstring words =
        mO.Text(L"SELECT FullText FROM FullTextTbl WHERE ItemId=" + std::to_wstring(mO.Id(L"c1")));
    const CClipboardObject record = CutOf({L"P"});
    ASSERT_EQ(Db().RestoreCut(record, mO.Id(L"Q")).mResult, RESULT_OK);
    // The cut's items are normal again; c2, in the recycle bin before the cut, stays there with its child.
    EXPECT_EQ(mO.Tree(0), L"D:2 T Q[P[c1 c2:2[c2a:2] c3[r3:4] rP:4]]");
    EXPECT_EQ(mO.Text(L"SELECT count(*) FROM Items"), rows);
    EXPECT_EQ(mO.Text(L"SELECT ParentId FROM Items WHERE ItemId=" + std::to_wstring(mO.Id(L"P"))),
              std::to_wstring(mO.Id(L"Q")));
    EXPECT_EQ(mO.Text(L"SELECT FullText FROM FullTextTbl WHERE ItemId=" + std::to_wstring(mO.Id(L"c1"))),
              words);
    // Both events name the root P only. The undelete comes before the move, and the move appears
    // because Q is not P's former parent.
    EXPECT_EQ(mO.mEvents.mEvents,
              (Events{"undelete " + mO.S(L"P"), "move " + mO.S(L"P") + " " + mO.S(L"Q")}));
    EXPECT_TRUE(record.GetIdsMap().empty());

    // Not in the recycle bin any more: a second restore is refused and changes nothing.
    mO.mEvents.mEvents.clear();
    const std::wstring restored = mO.Snapshot();
    EXPECT_EQ(Db().RestoreCut(record, mO.Id(L"T")).mResult, ERR_STATUS);
    EXPECT_EQ(mO.Snapshot(), restored);
    EXPECT_TRUE(mO.mEvents.mEvents.empty());
}

TEST_F(RestoreCutTest, BackUnderItsOwnParentItKeepsItsPlace)
{
    const CClipboardObject record = CutOf({L"T", L"Q"});
    ASSERT_EQ(Db().RestoreCut(record, 0).mResult, RESULT_OK);
    EXPECT_EQ(mO.Tree(0), L"P[c1 c2:2[c2a] c3[r3:4] rP:4] D:2 T Q");
    // The target 0 is already the parent of T and Q, so no move is reported and both keep their
    // places behind D.
    EXPECT_EQ(mO.mEvents.mEvents, (Events{"undelete " + mO.S(L"T"), "undelete " + mO.S(L"Q")}));
}

TEST_F(RestoreCutTest, WhatIsNoLongerTheCutInTheRecycleBinIsRefusedWithNothingChanged)
{
    struct Case
    {
        const char* what;
        // Runs between the cut and the restore, on the case's own database, to change what the
        // record remembers.
        std::function<void(OutlineDatabase&)> meanwhile;
        uint32_t target; // 0: Q
        Results expected;
    };
    const Case cases[] = {
        {"restored from the recycle bin", [](OutlineDatabase& o) { o.Backend().UndeleteBranch(o.Id(L"P")); },
         0, ERR_STATUS},
        {"one child restored", [](OutlineDatabase& o) { o.Backend().UndeleteBranch(o.Id(L"c1")); }, 0,
         ERR_STATUS},
        {"one child purged", [](OutlineDatabase& o) { o.Backend().PurgeBranch(o.Id(L"c3")); }, 0, ERR_STATUS},
        {"purged", [](OutlineDatabase& o) { o.Backend().PurgeBranch(o.Id(L"P")); }, 0, ERR_NOT_FOUND},
        {"the second branch restored", [](OutlineDatabase& o) { o.Backend().UndeleteBranch(o.Id(L"T")); }, 0,
         ERR_STATUS},
        {"a deleted target", [](OutlineDatabase&) {}, 1, ERR_STATUS},
        {"a revision as target", [](OutlineDatabase&) {}, 2, ERR_STATUS},
    };
    for (const Case& c : cases)
    {
        OutlineDatabase o;
        o.AddOutline();
        CClipboardObject record;
        // Two branches are cut so that a case can spoil T alone and leave P restorable.
        ASSERT_EQ(record.Cut(o.Backend(), {o.Id(L"P"), o.Id(L"T")}, nullptr).mResult, RESULT_OK);
        c.meanwhile(o);
        o.mEvents.mEvents.clear();
        // Taken after the interference, whose own changes are meant to stay; only those of the
        // restore must be missing.
        const std::wstring before = o.Snapshot();
        // Code 1 stands for D, which is in the recycle bin, and any code other than 0 or 1 for the
        // revision rP.
        const uint32_t target = c.target == 0 ? o.Id(L"Q") : c.target == 1 ? o.Id(L"D") : o.Id(L"rP");
        EXPECT_EQ(o.Backend().RestoreCut(record, target).mResult, c.expected) << c.what;
        // The first branch, restorable on its own, was rolled back with the rest.
        EXPECT_EQ(o.Snapshot(), before) << c.what;
        EXPECT_TRUE(o.mEvents.mEvents.empty()) << c.what;
        EXPECT_EQ(o.Backend().GetTransaction().GetDepth(), 0) << c.what;
    }

    // A copy's record is no cut; neither is a record of another kind, and nothing is open to restore into.
    CClipboardObject copy;
    ASSERT_EQ(copy.Copy(Db(), {mO.Id(L"P")}, IClipboardObject::ENTIRE_BRANCH, nullptr).mResult, RESULT_OK);
    EXPECT_EQ(Db().RestoreCut(copy, mO.Id(L"Q")).mResult, ERR_STATUS);
    ForeignRecord foreign;
    EXPECT_EQ(Db().RestoreCut(foreign, 0).mResult, ERR_TYPECAST);
    CDbBackend closed;
    // The same record gives ERR_STATUS on the open database above, so the check for an open
    // database comes before the check for a cut.
    EXPECT_EQ(closed.RestoreCut(copy, 0).mResult, ERR_NOT_OPEN);
}
