// The main tree's lazy-loading decisions, shift targets, header sorting and the root's size text.
#include "main_tree_rules.h"

#include <gtest/gtest.h>

#include "storix/records.h"

namespace Korvel
{
namespace
{

// Checks the decisions behind a lazily filled tree as plain functions, with no window or database.
// A parameter table feeds the action for a newly appeared item through one test body, and the
// remaining tests call their function directly with literal values. Those cover where a shifted
// item goes, which header sorts, when a sort mode is read and applied, and the text of a size.
struct AppearedCase
{
    bool mHasNode, mIsRoot, mHasExpander, mHasChildNodes;
    AppearedItemAction mAction;
};

class AppearedItemTable : public ::testing::TestWithParam<AppearedCase>
{
};

TEST_P(AppearedItemTable, FollowsWhatIsLoaded)
{
    const AppearedCase& c = GetParam();
    EXPECT_EQ(ActionForAppearedItem(c.mHasNode, c.mIsRoot, c.mHasExpander, c.mHasChildNodes), c.mAction);
}

// The rows add one fact at a time: no node, then a node without expander, then an unopened
// expander, then loaded children. The last row differs from the second only in the root flag.
INSTANTIATE_TEST_SUITE_P(
    Table, AppearedItemTable,
    ::testing::Values(AppearedCase{false, false, false, false, AppearedItemAction::PARENT_NOT_LOADED},
                      AppearedCase{true, false, false, false, AppearedItemAction::GIVE_PARENT_EXPANDER},
                      AppearedCase{true, false, true, false, AppearedItemAction::LEAVE_FOR_EXPANSION},
                      AppearedCase{true, false, true, true, AppearedItemAction::INSERT_NODE},
                      // An empty root still takes the item at once.
                      AppearedCase{true, true, false, false, AppearedItemAction::INSERT_NODE}));

// An upward shift anchors two places above, because the neighbour directly above must end up below
// the item. In A B C D, moving C up inserts it after A (offset -2), and moving B down inserts it
// after C (offset 1); both give A C B D.
TEST(ShiftTarget, TakesThePlaceFromTheNeighboursBeforeTheChange)
{
    EXPECT_EQ(ShiftTargetFor(1, true, false).mMode, INSERT_AFTER);
    EXPECT_EQ(ShiftTargetFor(1, true, false).mAnchorOffset, 1);
    EXPECT_EQ(ShiftTargetFor(1, false, true).mMode, INSERT_LAST);
    EXPECT_EQ(ShiftTargetFor(0, false, true).mMode, INSERT_AFTER);
    EXPECT_EQ(ShiftTargetFor(0, false, true).mAnchorOffset, -2);
    // The second child shifted up has nothing two places above: it goes first.
    EXPECT_EQ(ShiftTargetFor(0, true, false).mMode, INSERT_FIRST);
}

TEST(HeaderSortMode, OnlyTitleAndDateModifiedSort)
{
    EXPECT_EQ(HeaderSortMode(L"Label"), ItemProperties::SORT_ALPHA);
    EXPECT_EQ(HeaderSortMode(L"DateModified"), ItemProperties::SORT_DATEMOD);
    EXPECT_EQ(HeaderSortMode(L"Type"), std::nullopt);
    // The column name is compared with case, so a lower-case spelling does not sort.
    EXPECT_EQ(HeaderSortMode(L"label"), std::nullopt);
}

TEST(SortModeAtFill, TheRootIsManualAndAModeIsReadOnce)
{
    EXPECT_FALSE(NeedsSortModeRead(true, ItemProperties::SORT_UNKNOWN));
    EXPECT_TRUE(NeedsSortModeRead(false, ItemProperties::SORT_UNKNOWN));
    EXPECT_FALSE(NeedsSortModeRead(false, ItemProperties::SORT_MANUAL));
    EXPECT_EQ(SortModeAtFill(true, ItemProperties::SORT_UNKNOWN, std::nullopt), ItemProperties::SORT_MANUAL);
    EXPECT_EQ(SortModeAtFill(false, ItemProperties::SORT_UNKNOWN, 2u), ItemProperties::SORT_DATEMOD);
    // A failed read leaves the mode unknown, so NeedsSortModeRead stays true for the next fill.
    EXPECT_EQ(SortModeAtFill(false, ItemProperties::SORT_UNKNOWN, std::nullopt),
              ItemProperties::SORT_UNKNOWN);
    // A mode that is already known wins over the number passed in.
    EXPECT_EQ(SortModeAtFill(false, ItemProperties::SORT_ALPHA, 0u), ItemProperties::SORT_ALPHA);
}

TEST(OrderChildren, SortsByTitleOrDateAndKeepsSequenceOrderOtherwise)
{
    std::vector<Item> children(3);
    children[0].KeyText_() = L"b";
    children[0].TimeModified_() = 30;
    children[1].KeyText_() = L"C";
    children[1].TimeModified_() = 10;
    children[2].KeyText_() = L"a";
    children[2].TimeModified_() = 20;
    std::vector<Item> manual = children;
    OrderChildren(manual, ItemProperties::SORT_UNKNOWN);
    EXPECT_EQ(manual[0].KeyText_(), L"b");
    OrderChildren(children, ItemProperties::SORT_ALPHA);
    // Titles compare without regard to case; by character code the capital C would come first.
    EXPECT_EQ(children[0].KeyText_() + children[1].KeyText_() + children[2].KeyText_(), L"abC");
    OrderChildren(children, ItemProperties::SORT_DATEMOD);
    // Dates run from oldest to newest: 10, 20, 30 gives C, a, b.
    EXPECT_EQ(children[0].KeyText_() + children[1].KeyText_() + children[2].KeyText_(), L"Cab");
}

TEST(RootSizeText, IsTheByteCountAndTheWord)
{
    EXPECT_EQ(RootSizeText(40960, L"bytes"), L"40960 bytes");
}

} // namespace
} // namespace Korvel
