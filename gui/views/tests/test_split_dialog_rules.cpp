// The rules of the revisions and recycle-bin dialogs: listing order, the buttons for a selection, when a
// selection previews, and the ids a command walks while the events of its own calls shrink the listed set.
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "split_dialog_rules.h"

using namespace Korvel;

TEST(SplitDialogRules, RevisionsAreListedNewestFirstAndDeletedItemsOldestFirst)
{
    const std::set<uint32_t> ids = {7, 3, 12};
    EXPECT_EQ(RevisionListingOrder(ids), (std::vector<uint32_t>{12, 7, 3}));
    EXPECT_EQ(DeletedListingOrder(ids), (std::vector<uint32_t>{3, 7, 12}));
    EXPECT_TRUE(RevisionListingOrder({}).empty());
}

struct ButtonCase
{
    const char* name;
    size_t entries;
    SplitSelection selection;
    bool all, selected, revert;
};

class SplitDialogButtonsTest : public ::testing::TestWithParam<ButtonCase>
{
};

TEST_P(SplitDialogButtonsTest, FollowTheSelectionAndWhatIsListed)
{
    const ButtonCase& c = GetParam();
    const SplitButtonStates states = SplitDialogButtons(c.entries, c.selection);
    EXPECT_EQ(states.mAll, c.all);
    EXPECT_EQ(states.mSelected, c.selected);
    EXPECT_EQ(states.mRevert, c.revert);
    EXPECT_EQ(ShowsSplitDialogMenu(c.selection), c.selected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitDialogButtonsTest,
                         ::testing::Values(
                             // An item without revisions: only the item is listed.
                             ButtonCase{"NothingListed", 0, {0, false}, false, false, false},
                             ButtonCase{"TheItemAloneSelected", 0, {1, true}, false, false, false},
                             // The recycle bin of the root with a single deleted item still offers "all".
                             ButtonCase{"OneEntryNoSelection", 1, {0, false}, true, false, false},
                             ButtonCase{"OneEntrySelected", 1, {1, false}, true, true, true},
                             ButtonCase{"TwoEntriesSelected", 2, {2, false}, true, true, false},
                             // An entry together with the item (or the root): nothing acts on the selection.
                             ButtonCase{"EntryAndItem", 2, {2, true}, true, false, false}),
                         [](const ::testing::TestParamInfo<ButtonCase>& info)
                         { return std::string(info.param.name); });

TEST(SplitDialogRules, APreviewComesForOneNodeThatIsNeitherTheRootNorTheOneShown)
{
    EXPECT_TRUE(ShouldPreview(1, false, 5, std::nullopt));
    EXPECT_TRUE(ShouldPreview(1, false, 5, 4u));
    EXPECT_FALSE(ShouldPreview(1, false, 5, 5u));
    EXPECT_FALSE(ShouldPreview(1, true, 0, std::nullopt));
    EXPECT_FALSE(ShouldPreview(2, false, 5, std::nullopt));
    EXPECT_FALSE(ShouldPreview(0, false, 5, std::nullopt));
}

TEST(SplitDialogRules, AllWalksACopySoTheEventsOfEachCallDoNotCutTheWalkShort)
{
    std::set<uint32_t> listed = {4, 9, 2};
    std::vector<uint32_t> walked;
    // As the dialog's event handlers do: each undelete or purge drops its id from the listed set.
    const Result r = ActOnEach(IdsToActOn(true, listed, {}),
                               [&](uint32_t id)
                               {
                                   walked.push_back(id);
                                   listed.erase(id);
                                   return Result(RESULT_OK);
                               });
    EXPECT_FALSE(IsError(r));
    EXPECT_EQ(walked, (std::vector<uint32_t>{2, 4, 9}));
    EXPECT_TRUE(listed.empty());
}

TEST(SplitDialogRules, TheSelectionIsWalkedAscendingOnceAndTheFirstFailureEndsIt)
{
    EXPECT_EQ(IdsToActOn(false, {1, 2, 3}, {8, 5, 8}), (std::vector<uint32_t>{5, 8}));
    std::vector<uint32_t> walked;
    const Result r = ActOnEach({3, 5, 8},
                               [&](uint32_t id)
                               {
                                   walked.push_back(id);
                                   return id == 5 ? Result(ERR_NOT_FOUND) : Result(RESULT_OK);
                               });
    EXPECT_EQ(r.mResult, ERR_NOT_FOUND);
    EXPECT_EQ(walked, (std::vector<uint32_t>{3, 5}));
}
