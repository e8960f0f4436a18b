// Sibling order: numbering of new rows, gaps, shifts among normal siblings, and their failures.
#include <gtest/gtest.h>

#include "items_fixture.h"

using namespace Korvel;
using namespace Korvel::Testing;

// The tests start from an empty Items table, so the first row added under the root gets number 1.
class SiblingOrderTest : public ItemsFixture
{
};

TEST_F(SiblingOrderTest, NewChildrenFollowEveryExistingRowAndGapsStay)
{
    // 0 stands for no children at all, which makes the first new number 0 + 1.
    EXPECT_EQ(mItems.GetMaxSeqNumberOfChildren(0), 0u);
    const uint32_t parent = Add(0, L"parent");
    EXPECT_EQ(Seq(parent), 1u);
    EXPECT_EQ(mItems.GetMaxSeqNumberOfChildren(parent), 0u);
    Add(parent, L"a");
    Add(parent, L"b");
    const uint32_t c = Add(parent, L"c");
    const uint32_t d = Add(parent, L"d");
    Add(parent, L"e", IItem::DELETED); // 5
    // Removes numbers 3 and 4 for good; 1, 2 and the deleted row's 5 stay.
    mDb.Exec(L"DELETE FROM Items WHERE ItemId IN (" + std::to_wstring(c) + L"," + std::to_wstring(d) + L")");
    EXPECT_EQ(mItems.GetMaxSeqNumberOfChildren(parent), 5u);
    // The next number is the highest plus one: 6, not 4 from counting the three rows left, and not
    // the free 3.
    EXPECT_EQ(Seq(Add(parent, L"f")), 6u);
}

TEST_F(SiblingOrderTest, InsertsAtTheFirstAMiddleAndTheLastPlace)
{
    const uint32_t parent = Add(0, L"parent");
    Add(parent, L"B");
    Add(parent, L"D");
    EXPECT_EQ(Order(parent), L"B D");

    // A new row always comes last; moving it up places it first or between two siblings.
    const uint32_t a = Add(parent, L"A");
    EXPECT_EQ(Order(parent), L"B D A");
    // A shift passes one sibling: B D A becomes B A D, then A B D. The third call finds nobody
    // above and returns false without raising an error.
    EXPECT_TRUE(mItems.ShiftBranch(a, UP));
    EXPECT_TRUE(mItems.ShiftBranch(a, UP));
    EXPECT_FALSE(mItems.ShiftBranch(a, UP));
    EXPECT_EQ(Order(parent), L"A B D");

    const uint32_t c = Add(parent, L"C");
    EXPECT_TRUE(mItems.ShiftBranch(c, UP));
    EXPECT_EQ(Order(parent), L"A B C D");

    const uint32_t e = Add(parent, L"E");
    EXPECT_FALSE(mItems.ShiftBranch(e, DOWN));
    EXPECT_EQ(Order(parent), L"A B C D E");
    // Every number under the parent is still distinct.
    EXPECT_EQ(
        mDb.Scalar(L"SELECT count(DISTINCT SeqNumber) FROM Items WHERE ParentId=" + std::to_wstring(parent)),
        L"5");
}

TEST_F(SiblingOrderTest, ShiftPassesOverDeletedSiblingsAndRevisions)
{
    const uint32_t first = Add(0, L"first");
    const uint32_t deleted = Add(0, L"deleted", IItem::DELETED);
    const uint32_t third = Add(0, L"third");
    ASSERT_EQ(Seq(first), 1u);
    ASSERT_EQ(Seq(deleted), 2u);
    ASSERT_EQ(Seq(third), 3u);
    // The numbers 1, 2, 3 become 3, 2, 1: third swaps with first, the nearest normal sibling, and
    // the deleted row between them keeps its 2.
    EXPECT_TRUE(mItems.ShiftBranch(third, UP));
    EXPECT_EQ(Seq(third), 1u);
    EXPECT_EQ(Seq(first), 3u);
    EXPECT_EQ(Seq(deleted), 2u);

    const uint32_t revision = Add(third, L"rev", IItem::REVISION);
    const uint32_t child = Add(third, L"child");
    // The only row above child is a revision, so child counts as first already and nothing is
    // written.
    EXPECT_FALSE(mItems.ShiftBranch(child, UP));
    EXPECT_EQ(Seq(revision), 1u);
    EXPECT_EQ(Seq(child), 2u);
}

TEST_F(SiblingOrderTest, TwoShiftsUpThenTwoDownRestoreEveryNumber)
{
    std::vector<uint32_t> ids;
    for (const wchar_t* t : {L"a", L"b", L"c", L"d"})
        ids.push_back(Add(0, t));
    EXPECT_TRUE(mItems.ShiftBranch(ids[3], UP));
    EXPECT_TRUE(mItems.ShiftBranch(ids[3], UP));
    // d went from 4 to 3 to 2, and each step moved one neighbour down by one.
    EXPECT_EQ(Order(0), L"a d b c");
    EXPECT_TRUE(mItems.ShiftBranch(ids[3], DOWN));
    EXPECT_TRUE(mItems.ShiftBranch(ids[3], DOWN));
    // The ids were added in order, so ids[i] started with number i + 1. Checking the numbers is
    // stricter than checking the order, which gaps would not disturb.
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(Seq(ids[i]), i + 1);
}

TEST_F(SiblingOrderTest, FailuresOfModeMissingItemsAndNumbers)
{
    const uint32_t a = Add(0, L"a");
    uint32_t adjacent = 0;
    EXPECT_EQ(
        RaisedBy([&] { mItems.GetAdjacentSeqNum(static_cast<ShiftMode>(2), 0, 1, 1, adjacent); }).mResult,
        ERR_SHIFT_MODE);
    // The item exists, so the mode alone causes the failure.
    EXPECT_EQ(RaisedBy([&] { mItems.ShiftBranch(a, static_cast<ShiftMode>(2)); }).mResult, ERR_SHIFT_MODE);
    EXPECT_EQ(RaisedBy([&] { mItems.ShiftBranch(999, UP); }).mResult, ERR_NOT_FOUND);
    // The root has no row to shift and is reported as not found here, whereas DeleteBranch and
    // MoveBranch answer it with ERR_ROOT.
    EXPECT_EQ(RaisedBy([&] { mItems.ShiftBranch(0, UP); }).mResult, ERR_NOT_FOUND);
    EXPECT_EQ(RaisedBy([&] { mItems.FindItemBySeqNo(0, 42); }).mResult, ERR_INTERNAL);
    EXPECT_EQ(mItems.FindItemBySeqNo(0, 1), a);
}

TEST_F(SiblingOrderTest, NeighboursAreStrictlyAboveOrBelow)
{
    const uint32_t a = Add(0, L"a");
    const uint32_t b = Add(0, L"b");
    // Makes both rows share number 1, a tie that normal numbering does not produce.
    mDb.Exec(L"UPDATE Items SET SeqNumber=1 WHERE ItemId=" + std::to_wstring(b));
    uint32_t adjacent = 77;
    EXPECT_FALSE(mItems.GetAdjacentSeqNum(UP, 0, 1, 1, adjacent));
    EXPECT_FALSE(mItems.GetAdjacentSeqNum(DOWN, 0, 1, -1, adjacent));
    // When there is no neighbour the output keeps the caller's value, so it may be read only after
    // a true result.
    EXPECT_EQ(adjacent, 77u);
    // A sibling with an equal number is no neighbour in either direction, so a tie cannot be
    // shifted apart.
    EXPECT_FALSE(mItems.ShiftBranch(a, DOWN));
}

TEST_F(SiblingOrderTest, ExchangeRunsBothUpdatesInOneText)
{
    const uint32_t a = Add(0, L"a");
    const uint32_t b = Add(0, L"b");
    CapturedLog log(mDb.Dir());
    // The numbers are crosswise: b receives the third argument and a the fourth. They are written
    // as given, not read from the rows: a holds 1 at this point, not 2.
    mItems.ExchangeSeqNumbers(a, b, 2, 7);
    EXPECT_EQ(log.Count("SQL: UPDATE Items SET SeqNumber=7 WHERE ItemId=" + std::to_string(a) +
                        "; UPDATE Items SET SeqNumber=2 WHERE ItemId=" + std::to_string(b) + "; "),
              1u);
    EXPECT_EQ(Seq(a), 7u);
    EXPECT_EQ(Seq(b), 2u);
}
