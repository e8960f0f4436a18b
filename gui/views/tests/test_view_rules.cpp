// The item view's rules without windows: tab texts, the tab that takes an item, reference chains (with
// cycles), and the back and forward history.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "item_history.h"
#include "view_rules.h"

using namespace Korvel;

TEST(TabTexts, TitlesAreCutAfterThirtyCharactersAndLockedTabsCarryTheMark)
{
    const std::wstring thirty(30, L'a');
    EXPECT_EQ(EllipsisTrim(thirty), thirty);
    EXPECT_EQ(EllipsisTrim(thirty + L"b"), thirty + L"...");
    EXPECT_EQ(EllipsisTrim(L""), L"");
    EXPECT_EQ(TabText(L"Notes", true), L"#Notes");
    EXPECT_EQ(TabText(L"Notes", false), L"Notes");
    EXPECT_EQ(WithoutLockMark(L"#Notes"), L"Notes");
    // Only the one mark goes: a title that starts with "#" keeps its own.
    EXPECT_EQ(WithoutLockMark(L"##tag"), L"#tag");
    EXPECT_EQ(WithoutLockMark(L"Notes"), L"Notes");
}

struct ChooseCase
{
    std::vector<bool> locked;
    int selected;
    int expected;
};

class ChooseTabCases : public ::testing::TestWithParam<ChooseCase>
{
};

TEST_P(ChooseTabCases, TakesTheFirstUnlockedTabFromTheSelectedOneRightwards)
{
    EXPECT_EQ(ChooseTab(GetParam().locked, GetParam().selected), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Tabs, ChooseTabCases,
                         ::testing::Values(ChooseCase{{false}, 0, 0}, ChooseCase{{true}, 0, -1},
                                           ChooseCase{{false, true, false}, 1, 2},
                                           // unlocked tabs left of the selected one are not used
                                           ChooseCase{{false, true, true}, 1, -1},
                                           ChooseCase{{false, false}, 1, 1}, ChooseCase{{}, -1, -1}));

namespace
{
// A database of reference chains: id -> target (0 for an item to show, -1 for one that fails).
struct Chains
{
    std::map<uint32_t, int64_t> links;
    std::vector<uint32_t> cycles;
    int steps = 0;

    uint32_t Follow(uint32_t id)
    {
        return FollowReferences(
            id,
            [this](uint32_t at)
            {
                ++steps;
                ChainStep s;
                const int64_t link = links.at(at);
                if (link < 0)
                    return s;
                s.mKind = link == 0 ? ChainStep::SHOWABLE : ChainStep::REFERENCE;
                s.mNext = static_cast<uint32_t>(link);
                return s;
            },
            [this](uint32_t at) { cycles.push_back(at); });
    }
};
} // namespace

TEST(ReferenceChains, AreFollowedToTheirEndAndStopAtACycleOrAFailure)
{
    Chains chains;
    chains.links = {{1, 0}, {2, 1}, {3, 2}, {4, 5}, {5, 6}, {6, 4}, {7, 7}, {8, -1}, {9, 8}};
    EXPECT_EQ(chains.Follow(1), 1u);
    EXPECT_EQ(chains.Follow(3), 1u);
    EXPECT_TRUE(chains.cycles.empty());
    // 4 -> 5 -> 6 -> 4: reported once at the item met again, after three reads.
    chains.steps = 0;
    EXPECT_EQ(chains.Follow(4), 0u);
    EXPECT_EQ(chains.cycles, std::vector<uint32_t>{4});
    EXPECT_EQ(chains.steps, 3);
    EXPECT_EQ(chains.Follow(7), 0u);
    EXPECT_EQ(chains.cycles.back(), 7u);
    // A failed step was reported by the reader: no cycle report.
    EXPECT_EQ(chains.Follow(9), 0u);
    EXPECT_EQ(chains.cycles.size(), 2u);
}

TEST(ItemHistory, MovesBackAndForwardAndDropsTheForwardPartOnANewItem)
{
    CItemHistory history(nullptr);
    EXPECT_FALSE(history.IsBackAvailable());
    EXPECT_FALSE(history.IsForwardAvailable());
    EXPECT_EQ(history.Back(), 0u);
    EXPECT_EQ(history.Forward(), 0u);

    history.OnGotoItem(1);
    EXPECT_FALSE(history.IsBackAvailable());
    history.OnGotoItem(2);
    history.OnGotoItem(2); // the current item again adds nothing
    EXPECT_EQ(history.GetEntries(), (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(history.IsBackAvailable());
    EXPECT_FALSE(history.IsForwardAvailable());
    EXPECT_EQ(history.Back(), 1u);
    EXPECT_TRUE(history.IsForwardAvailable());
    // Showing the entry Back returned keeps the list whole.
    history.OnGotoItem(1);
    EXPECT_EQ(history.GetEntries(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(history.Forward(), 2u);
    history.OnGotoItem(1);
    EXPECT_EQ(history.GetEntries(), (std::vector<uint32_t>{1, 2, 1}));

    history.Clear();
    for (uint32_t id = 1; id <= 5; ++id)
        history.OnGotoItem(id);
    history.Back();
    history.Back();
    history.OnGotoItem(9);
    EXPECT_EQ(history.GetEntries(), (std::vector<uint32_t>{1, 2, 3, 9}));
    EXPECT_FALSE(history.IsForwardAvailable());

    history.DbEvent_OnOpenDatabase(L"other.kvd");
    EXPECT_TRUE(history.GetEntries().empty());
    EXPECT_FALSE(history.IsBackAvailable());
}
