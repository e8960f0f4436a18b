// Tree queries: children and branches by status, the depth limit, the children preview, ancestors,
// the sibling above, templates, and walks over a damaged file whose parent ids form a cycle.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "sql_text.h"
#include "tree_fixture.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{
struct ChildrenCase
{
    const wchar_t* parent; // nullptr: the root
    int32_t mask;
    bool recursive;
    const wchar_t* expected;
};

std::ostream& operator<<(std::ostream& out, const ChildrenCase& c)
{
    return out << (c.recursive ? "GetBranch(" : "GetChildren(")
               << (c.parent ? WideToUtf8(c.parent) : std::string("root")) << ", " << c.mask << ")";
}
} // namespace

class TreeQueryTest : public TreeFixture
{
};

class ChildrenByMaskTest : public TreeFixture, public ::testing::WithParamInterface<ChildrenCase>
{
};

TEST_P(ChildrenByMaskTest, ListsExactlyTheRowsReachedThroughMatchingStatuses)
{
    const ChildrenCase& c = GetParam();
    const uint32_t parent = c.parent ? Id(c.parent) : 0;
    std::set<uint32_t> ids;
    if (c.recursive)
        mItems.GetBranch(parent, ids, c.mask);
    else
        mItems.GetChildren(parent, ids, c.mask);
    EXPECT_EQ(Names(ids), Split(c.expected));
    EXPECT_EQ(ids.count(parent), 0u) << "a branch never holds its own root";
}

INSTANTIATE_TEST_SUITE_P(
    Tree, ChildrenByMaskTest,
    ::testing::Values(ChildrenCase{nullptr, 1, false, L"Pä T Q"}, ChildrenCase{nullptr, 2, false, L"D"},
                      ChildrenCase{nullptr, 4, false, L""}, ChildrenCase{nullptr, 3, false, L"Pä D T Q"},
                      ChildrenCase{nullptr, -1, false, L"Pä D T Q"},
                      // A negative mask other than -1 is read by its bits: -2 holds 2 and 4.
                      ChildrenCase{nullptr, -2, false, L"D"}, ChildrenCase{L"Pä", 1, false, L"c1 c3"},
                      ChildrenCase{L"Pä", 4, false, L"rP"}, ChildrenCase{L"Pä", -1, false, L"c1 c2 c3 rP"},
                      // The normal children of a deleted item are not visited under mask 1.
                      ChildrenCase{L"Pä", 1, true, L"c1 c3"}, ChildrenCase{L"Pä", 3, true, L"c1 c2 c2a c3"},
                      ChildrenCase{L"Pä", 5, true, L"c1 c3 r3 rP"},
                      ChildrenCase{L"Pä", -1, true, L"c1 c2 c2a c3 r3 rP"},
                      ChildrenCase{nullptr, 1, true, L"Pä c1 c3 T Q"},
                      // The starting item's own status is not tested.
                      ChildrenCase{L"c2", 1, true, L"c2a"}, ChildrenCase{L"c1", -1, true, L""}));

TEST_F(TreeQueryTest, ChildrenAndBranchOfAMissingItemFailWithNotFound)
{
    std::set<uint32_t> ids;
    EXPECT_EQ(RaisedBy([&] { mItems.GetChildren(999, ids, -1); }).mResult, ERR_NOT_FOUND);
    EXPECT_EQ(RaisedBy([&] { mItems.GetBranch(999, ids, -1); }).mResult, ERR_NOT_FOUND);
    EXPECT_TRUE(ids.empty());
}

TEST_F(TreeQueryTest, MaskWithoutAnyStatusBitFailsWithTheEngineError)
{
    // The facade refuses such masks before it calls; here the condition reaches the engine.
    std::set<uint32_t> ids;
    for (int32_t mask : {0, 8, -8})
    {
        EXPECT_EQ(RaisedBy([&] { mItems.GetBranch(0, ids, mask); }).mResult, ERR_ENGINE) << mask;
        EXPECT_EQ(RaisedBy([&] { mItems.HasChildren(0, mask); }).mResult, ERR_ENGINE) << mask;
        // Not taken for the first sibling (RESULT_NO_NEIGHBOUR).
        uint32_t neighbour = 0;
        EXPECT_EQ(RaisedBy([&] { mItems.GetUpperNeighbour(Id(L"c3"), neighbour, mask); }).mResult, ERR_ENGINE)
            << mask;
    }
    EXPECT_TRUE(ids.empty());
}

TEST_F(TreeQueryTest, BranchAppendsToTheCallersSet)
{
    std::set<uint32_t> ids{Id(L"Q"), 77};
    mItems.GetBranch(Id(L"c3"), ids, -1);
    EXPECT_EQ(Names(ids), Split(L"Q #77 r3"));
}

TEST_F(TreeQueryTest, ChildRowWithIdZeroIsAnInternalError)
{
    // Only a damaged file can hold this row: ItemId 0 is the root, which has no row.
    mDb.Exec(L"INSERT INTO Items (ItemId, ParentId, KeyText, Status, SeqNumber) VALUES (0, " +
             std::to_wstring(Id(L"Q")) + L", 'zero', 1, 1)");
    std::set<uint32_t> ids;
    EXPECT_EQ(RaisedBy([&] { mItems.GetChildren(Id(L"Q"), ids, -1); }).mResult, ERR_INTERNAL);
}

TEST_F(TreeQueryTest, QueriesRunTheirExactStatements)
{
    CapturedLog log(mDb.Dir());
    const std::wstring p = std::to_wstring(Id(L"Pä"));
    std::set<uint32_t> ids;
    mItems.GetChildren(Id(L"Pä"), ids, 3);
    std::vector<Item> preview;
    mItems.PreviewChildren(Id(L"Pä"), preview, 1);
    std::vector<uint32_t> all;
    mItems.GetAllItems(-1, all);
    mItems.GetAllTemplates(all);
    std::set<uint32_t> branch;
    mItems.GetBranch(Id(L"c2"), branch, 3);

    const auto sql = [](const std::wstring& text)
    { return "SQL: " + WideToUtf8(text.substr(0, 256)) + "\n"; };
    EXPECT_EQ(log.Count(sql(L"SELECT ItemId FROM items WHERE ParentId=" + p + GenerateStatusQuery(3))), 1u)
        << log.Text();
    // The preview is one statement, whether each child has children included.
    EXPECT_EQ(log.Count(sql(L"SELECT Child.ItemId, IFNULL(Child.KeyText, ''), IFNULL(Child.Formatting, ''), "
                            L"Child.Icon, Child.TimeCreated, Child.TimeModified, IFNULL(Child.Author, ''), "
                            L"Child.Status, IFNULL(Child.DataType, ''), Child.SeqNumber, EXISTS (SELECT 1 "
                            L"FROM items WHERE "
                            L"items.ParentId=Child.ItemId" +
                            GenerateStatusQuery(1) + L") FROM items AS Child WHERE Child.ParentId=" + p +
                            GenerateStatusQuery(1, L"Child") + L" ORDER BY Child.SeqNumber, Child.ItemId")),
              1u)
        << log.Text();
    EXPECT_EQ(log.Count(sql(L"SELECT ItemId FROM items WHERE ParentId=" + std::to_wstring(Id(L"c1")) +
                            GenerateStatusQuery(1) + L" LIMIT 1")),
              0u);
    EXPECT_EQ(log.Count(sql(L"SELECT ItemId FROM items WHERE 1=1 ")), 1u);
    EXPECT_EQ(log.Count(sql(L"SELECT ItemId FROM Items WHERE IsTemplate=1 AND Status=1")), 1u);
    // A walk runs the statement of one level for every item it reaches, each with its parent's id.
    for (const wchar_t* parent : {L"c2", L"c2a"})
        EXPECT_EQ(log.Count(sql(L"SELECT ItemId FROM items WHERE ParentId=" + std::to_wstring(Id(parent)) +
                                GenerateStatusQuery(3))),
                  1u)
            << log.Text();
    EXPECT_EQ(log.Count("?1="), 0u) << "parameters logged only through the line with their values";
}

// ---- The depth limit ----

class DepthLimitTest : public ItemsFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P(DepthLimitTest, TwoHundredLevelsPassAndTwoHundredOneFailWithRecursion)
{
    const int levels = GetParam();
    const bool passes = levels <= 200;
    const uint32_t leaf = Chain(0, levels);
    const uint32_t top = 1;

    std::set<uint32_t> branch;
    const Result walk = RaisedBy([&] { mItems.GetBranch(0, branch, 1); });
    EXPECT_EQ(walk.mResult, passes ? RESULT_OK : ERR_RECURSION);
    // What was listed before the refusal stays in the set: every level down to the deepest.
    EXPECT_EQ(branch.size(), static_cast<size_t>(levels));

    // The depth counts from the starting item.
    std::set<uint32_t> fromTop;
    EXPECT_EQ(RaisedBy([&] { mItems.GetBranch(top, fromTop, -1); }).mResult, RESULT_OK);
    EXPECT_EQ(fromTop.size(), static_cast<size_t>(levels - 1));

    std::vector<uint32_t> chain;
    EXPECT_EQ(RaisedBy([&] { mItems.GetParentChain(leaf, chain); }).mResult,
              passes ? RESULT_OK : ERR_RECURSION);
    if (passes)
    {
        ASSERT_EQ(chain.size(), static_cast<size_t>(levels));
        EXPECT_EQ(chain.front(), leaf - 1);
        EXPECT_EQ(chain.back(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, DepthLimitTest, ::testing::Values(200, 201));

// ---- Preview and has-children ----

TEST_F(TreeQueryTest, PreviewFillsTheTreeColumnsSortedBySequenceNumber)
{
    const uint32_t c1 = Id(L"c1");
    const uint32_t c3 = Id(L"c3");
    // c3 first, against the order of the ids, so that the sort is what orders the result.
    mDb.Exec(L"UPDATE Items SET SeqNumber=9 WHERE ItemId=" + std::to_wstring(c1));
    mDb.Exec(L"UPDATE Items SET KeyText='Drei ä', Formatting='b', Icon=4, TimeCreated=-1, TimeModified=20, "
             L"Author='O''Neil', IsTemplate=1, SortingOrder=2 WHERE ItemId=" +
             std::to_wstring(c3));

    std::vector<Item> children;
    mItems.PreviewChildren(Id(L"Pä"), children, 1);
    ASSERT_EQ(children.size(), 2u);
    const Item& first = children[0];
    EXPECT_EQ(first.ItemId_(), c3);
    EXPECT_EQ(children[1].ItemId_(), c1);
    EXPECT_EQ(first.KeyText_(), L"Drei ä");
    EXPECT_EQ(first.Formatting_(), L"b");
    EXPECT_EQ(first.IconId_(), 4u);
    EXPECT_EQ(first.TimeCreated_(), -1) << "the preview widens times with their sign";
    EXPECT_EQ(first.TimeModified_(), 20);
    EXPECT_EQ(first.Author_(), L"O'Neil");
    EXPECT_EQ(first.Status_(), IItem::NORMAL);
    EXPECT_EQ(first.DataType_(), L"RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4");
    EXPECT_EQ(first.SeqNumber_(), Seq(c3));
    EXPECT_EQ(first.ParentId_(), Id(L"Pä"));
    // Its only child is a revision, which mask 1 does not count.
    EXPECT_FALSE(first.HasChildren_());
    // Columns a tree row does not need keep their initial values.
    EXPECT_EQ(first.Data_().GetLength(), 0);
    EXPECT_FALSE(first.IsTemplate_());
    EXPECT_EQ(first.SortingOrder_(), 0u);
    EXPECT_EQ(first.LoadedId_(), 0u);

    std::vector<Item> any;
    mItems.PreviewChildren(Id(L"Pä"), any, -1);
    ASSERT_EQ(any.size(), 4u);
    std::vector<std::wstring> order;
    for (const Item& child : any)
    {
        order.push_back(mNames[child.ItemId_()]);
        EXPECT_EQ(child.HasChildren_(), child.ItemId_() == c3 || child.ItemId_() == Id(L"c2"))
            << mDb.Scalar(L"SELECT KeyText FROM Items WHERE ItemId=" + std::to_wstring(child.ItemId_()));
    }
    EXPECT_EQ(order, (std::vector<std::wstring>{L"c2", L"c3", L"rP", L"c1"}));
}

TEST_F(TreeQueryTest, PreviewWithoutHasChildrenGivesTheSameRowsWithNoFlagAndNoCheckInItsStatement)
{
    CapturedLog log(mDb.Dir());
    for (const int32_t mask : {1, -1})
    {
        std::vector<Item> with;
        std::vector<Item> without;
        mItems.PreviewChildren(Id(L"Pä"), with, mask);
        mItems.PreviewChildren(Id(L"Pä"), without, mask, false);
        ASSERT_EQ(without.size(), with.size());
        for (size_t i = 0; i < with.size(); ++i)
        {
            EXPECT_EQ(without[i].ItemId_(), with[i].ItemId_());
            EXPECT_EQ(without[i].KeyText_(), with[i].KeyText_());
            EXPECT_EQ(without[i].SeqNumber_(), with[i].SeqNumber_());
            EXPECT_FALSE(without[i].HasChildren_());
        }
    }
    // The log shows a statement's first 256 characters.
    const std::string statement =
        "SELECT Child.ItemId, IFNULL(Child.KeyText, ''), IFNULL(Child.Formatting, ''), "
        "Child.Icon, Child.TimeCreated, Child.TimeModified, IFNULL(Child.Author, ''), "
        "Child.Status, IFNULL(Child.DataType, ''), Child.SeqNumber, 0 FROM items AS "
        "Child WHERE Child.ParentId=" +
        std::to_string(Id(L"Pä"));
    EXPECT_EQ(log.Count("SQL: " + statement.substr(0, 256)), 2u) << log.Text();
}

TEST_F(TreeQueryTest, PreviewGivesEachRowItsStoredStatusForEveryMask)
{
    // Under Pä: c1 and c3 normal, c2 deleted, rP a revision.
    const std::map<uint32_t, IItem::Status> stored{{Id(L"c1"), IItem::NORMAL},
                                                   {Id(L"c2"), IItem::DELETED},
                                                   {Id(L"c3"), IItem::NORMAL},
                                                   {Id(L"rP"), IItem::REVISION}};
    for (const int32_t mask : {1, 2, 4, 3, 5, 6, -1})
    {
        for (const bool withHasChildren : {true, false})
        {
            std::vector<Item> children;
            mItems.PreviewChildren(Id(L"Pä"), children, mask, withHasChildren);
            size_t expected = 0;
            for (const auto& [id, status] : stored)
                expected += mask == -1 || (mask & status) != 0 ? 1 : 0;
            EXPECT_EQ(children.size(), expected) << "mask " << mask;
            for (const Item& child : children)
                EXPECT_EQ(child.Status_(), stored.at(child.ItemId_()))
                    << WideToUtf8(mNames[child.ItemId_()]) << ", mask " << mask;
        }
    }
}

TEST_F(TreeQueryTest, PreviewOfAMissingParentIsEmptyAndSucceeds)
{
    std::vector<Item> children;
    EXPECT_EQ(RaisedBy([&] { mItems.PreviewChildren(999, children, -1); }).mResult, RESULT_OK);
    EXPECT_TRUE(children.empty());
}

TEST_F(TreeQueryTest, HasChildrenCountsOnlyTheMasksStatuses)
{
    // Each time prepared anew, then with one statement kept per mask and run again for every next
    // parent (twice through, so that a kept statement answers after other parents and masks).
    std::map<int32_t, std::shared_ptr<CSqliteQuery>> kept;
    for (int pass = 0; pass < 3; ++pass)
    {
        const auto has = [&](uint32_t id, int32_t mask)
        { return mItems.HasChildren(id, mask, pass == 0 ? nullptr : &kept[mask]); };
        EXPECT_FALSE(has(Id(L"c1"), -1)) << pass;
        EXPECT_FALSE(has(999, -1)) << pass;
        EXPECT_FALSE(has(Id(L"c3"), 1)) << pass;
        EXPECT_TRUE(has(Id(L"c3"), -1)) << pass;
        EXPECT_TRUE(has(Id(L"Pä"), 4)) << pass;
        EXPECT_TRUE(has(0, 2)) << pass;
    }
    EXPECT_EQ(kept.size(), 4u);
}

// ---- Whole-table lists, ancestors and neighbours ----

TEST_F(TreeQueryTest, AllItemsByMaskAppendToTheVector)
{
    std::vector<uint32_t> ids{77};
    mItems.GetAllItems(1, ids);
    EXPECT_EQ(ids.front(), 77u);
    EXPECT_EQ(Names(ids), Split(L"#77 Pä T Q c1 c2a c3"));

    std::vector<uint32_t> revisions;
    mItems.GetAllItems(4, revisions);
    EXPECT_EQ(Names(revisions), Split(L"r3 rP"));

    std::vector<uint32_t> all;
    mItems.GetAllItems(-1, all);
    EXPECT_EQ(all.size(), 10u);
}

TEST_F(TreeQueryTest, ParentChainRunsUpToTheRoot)
{
    std::vector<uint32_t> top;
    mItems.GetParentChain(Id(L"Q"), top);
    EXPECT_EQ(top, std::vector<uint32_t>{0});

    std::vector<uint32_t> chain{5};
    mItems.GetParentChain(Id(L"c2a"), chain);
    EXPECT_EQ(chain, (std::vector<uint32_t>{5, Id(L"c2"), Id(L"Pä"), 0}));

    std::vector<uint32_t> missing;
    EXPECT_EQ(RaisedBy([&] { mItems.GetParentChain(999, missing); }).mResult, ERR_NOT_FOUND);
    EXPECT_TRUE(missing.empty());
}

TEST_F(TreeQueryTest, UpperNeighbourFollowsTheMaskAndTheFirstGetsCodeThree)
{
    uint32_t neighbour = 4711;
    EXPECT_EQ(RaisedBy([&] { mItems.GetUpperNeighbour(Id(L"c1"), neighbour, -1); }).mResult,
              RESULT_NO_NEIGHBOUR);
    EXPECT_EQ(neighbour, 4711u);

    mItems.GetUpperNeighbour(Id(L"c2"), neighbour, 1);
    EXPECT_EQ(neighbour, Id(L"c1"));
    // The deleted c2 lies between c1 and c3.
    mItems.GetUpperNeighbour(Id(L"c3"), neighbour, 1);
    EXPECT_EQ(neighbour, Id(L"c1"));
    mItems.GetUpperNeighbour(Id(L"c3"), neighbour, -1);
    EXPECT_EQ(neighbour, Id(L"c2"));
    EXPECT_EQ(RaisedBy([&] { mItems.GetUpperNeighbour(Id(L"rP"), neighbour, 4); }).mResult,
              RESULT_NO_NEIGHBOUR);

    EXPECT_EQ(RaisedBy([&] { mItems.GetUpperNeighbour(999, neighbour, -1); }).mResult, ERR_NOT_FOUND);
}

TEST_F(TreeQueryTest, TemplatesAreOnlyNormalRowsMarkedOne)
{
    for (const wchar_t* name : {L"T", L"D", L"rP"})
        mDb.Exec(L"UPDATE Items SET IsTemplate=1 WHERE ItemId=" + std::to_wstring(Id(name)));
    mDb.Exec(L"UPDATE Items SET IsTemplate=0 WHERE ItemId=" + std::to_wstring(Id(L"Q")));
    std::vector<uint32_t> ids{77};
    mItems.GetAllTemplates(ids);
    EXPECT_EQ(ids, (std::vector<uint32_t>{77, Id(L"T")}));
}

TEST(TreeQueryOlderFileTest, TemplatesOfAFileWithoutTheColumnFailWithTheEngineError)
{
    TempDatabase db;
    db.Exec(L"CREATE TABLE Items (ItemId INTEGER PRIMARY KEY, ParentId INTEGER NOT NULL, KeyText TEXT, "
            L"Formatting TEXT, Icon INTEGER,TimeCreated INTEGER,TimeModified INTEGER, Author TEXT, "
            L"Status INTEGER, DataType TEXT, SeqNumber INTEGER); "
            L"CREATE TABLE Blobs (ItemId INTEGER PRIMARY KEY, TheData BLOB);");
    CDbItems items(db.Db(), db.Backend());
    items.DetectFeatures();
    std::vector<uint32_t> ids;
    EXPECT_EQ(RaisedBy([&] { items.GetAllTemplates(ids); }).mResult, ERR_ENGINE);
    EXPECT_TRUE(ids.empty());
}

// ---- A damaged file: parent ids that form a cycle ----

class ParentCycleTest : public TreeFixture, public ::testing::WithParamInterface<int>
{
protected:
    // Items A1..An where A1's parent is An and each other's parent is the one before it; A1 also has
    // an ordinary child, so that the cycle carries a subtree.
    void SetUp() override
    {
        TreeFixture::SetUp();
        const int length = GetParam();
        for (int i = 1; i <= length; ++i)
            AddNamed(L"A" + std::to_wstring(i), 0);
        AddNamed(L"leaf", L"A1");
        for (int i = 1; i <= length; ++i)
        {
            const std::wstring parent = L"A" + std::to_wstring(i == 1 ? length : i - 1);
            mDb.Exec(L"UPDATE Items SET ParentId=" + std::to_wstring(Id(parent)) + L" WHERE ItemId=" +
                     std::to_wstring(Id(L"A" + std::to_wstring(i))));
        }
    }
};

TEST_P(ParentCycleTest, EveryWalkEndsWithRecursionAndOthersStillWork)
{
    const uint32_t a1 = Id(L"A1");
    for (int32_t mask : {-1, 1, 3})
    {
        std::set<uint32_t> ids;
        EXPECT_EQ(RaisedBy([&] { mItems.GetBranch(a1, ids, mask); }).mResult, ERR_RECURSION) << mask;
    }
    std::vector<uint32_t> chain;
    EXPECT_EQ(RaisedBy([&] { mItems.GetParentChain(Id(L"leaf"), chain); }).mResult, ERR_RECURSION);

    // The whole outline from the root never reaches the cycle, which hangs from no root-level row.
    std::set<uint32_t> fromRoot;
    EXPECT_EQ(RaisedBy([&] { mItems.GetBranch(0, fromRoot, -1); }).mResult, RESULT_OK);
    EXPECT_EQ(fromRoot.count(a1), 0u);

    // Walks that do not descend keep working.
    std::set<uint32_t> children;
    mItems.GetChildren(a1, children, -1);
    EXPECT_EQ(children.count(Id(L"leaf")), 1u);
    std::vector<Item> preview;
    mItems.PreviewChildren(a1, preview, -1);
    EXPECT_TRUE(mItems.HasChildren(a1, 1));
    std::vector<uint32_t> all;
    mItems.GetAllItems(-1, all);
    EXPECT_EQ(all.size(), 11u + GetParam());
}

TEST_P(ParentCycleTest, BranchOperationsOnTheCycleFailAndChangeNothing)
{
    const uint32_t a1 = Id(L"A1");
    const std::wstring before = Snapshot();
    std::set<uint32_t> ids;
    EXPECT_EQ(RaisedBy([&] { mItems.DeleteBranch(a1, ids); }).mResult, ERR_RECURSION);
    EXPECT_EQ(RaisedBy([&] { mItems.UndeleteBranch(a1); }).mResult, ERR_RECURSION);
    EXPECT_EQ(RaisedBy([&] { mItems.MoveBranch(a1, Id(L"Q")); }).mResult, ERR_RECURSION);
    EXPECT_EQ(Snapshot(), before);

    // Moving an ordinary item under the cycle and copying out of it only touch one row each.
    EXPECT_EQ(RaisedBy([&] { mItems.MoveBranch(Id(L"Q"), a1); }).mResult, RESULT_OK);
    Item copy;
    EXPECT_EQ(RaisedBy([&] { mItems.CopyItem(copy, a1, Id(L"T")); }).mResult, RESULT_OK);
    EXPECT_EQ(copy.ParentId_(), Id(L"T"));
}

INSTANTIATE_TEST_SUITE_P(Lengths, ParentCycleTest, ::testing::Values(1, 2, 3));
