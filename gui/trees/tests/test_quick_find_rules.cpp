// Quick find searches once per burst of typing, from the minimum length on.
#include "quick_find_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace Korvel
{
namespace
{

using Request = CQuickFindSchedule::Request;

TEST(QuickFindSchedule, FromTheThirdCharacterAQueryWithAStar)
{
    EXPECT_EQ(CQuickFindSchedule::WorkFor(L"", 3).mRequest, Request::SHOW_TREE);
    EXPECT_EQ(CQuickFindSchedule::WorkFor(L"ab", 3).mRequest, Request::EMPTY_LIST);
    const CQuickFindSchedule::Work w = CQuickFindSchedule::WorkFor(L"abc", 3);
    EXPECT_EQ(w.mRequest, Request::SEARCH);
    EXPECT_EQ(w.mQuery, L"abc*");
    EXPECT_EQ(CQuickFindSchedule::WorkFor(L"ab", 2).mRequest, Request::SEARCH);
}

TEST(QuickFindSchedule, ABurstOfChangesCostsOneSearchForTheLatestText)
{
    CQuickFindSchedule s;
    EXPECT_FALSE(s.Take(3));
    for (const wchar_t* text : {L"n", L"no", L"not", L"note", L"notes"})
        s.TextChanged(text);
    const auto work = s.Take(3);
    ASSERT_TRUE(work);
    EXPECT_EQ(work->mQuery, L"notes*");
    EXPECT_FALSE(s.Take(3));
    EXPECT_FALSE(s.HasPending());
}

TEST(QuickFindSchedule, CancelForgetsThePendingChange)
{
    CQuickFindSchedule s;
    s.TextChanged(L"abc");
    s.Cancel();
    EXPECT_FALSE(s.Take(3));
}

// After a press opened a result at (100, 200) at 1,000 ms, with a double-click time of 400 ms and a
// slop of 4 pixels: the presses on the tree that are the rest of that click are passed over, and the
// first press that is not ends the guard for good.
TEST(ClickThroughGuard, PassesOverOnlyTheRestOfTheOpeningClick)
{
    struct Press
    {
        long long at;
        int x, y;
        bool swallowed;
    };
    const std::vector<std::vector<Press>> cases = {
        {{1150, 100, 200, true}, {1160, 101, 199, true}, {1300, 100, 200, true}},
        {{1401, 100, 200, false}, {1402, 100, 200, false}}, // too late, and the guard has ended
        {{1100, 105, 200, false}, {1150, 100, 200, false}}, // elsewhere ends it too
        {{1100, 100, 196, true}, {1200, 104, 204, true}},
    };
    for (const std::vector<Press>& presses : cases)
    {
        CClickThroughGuard guard;
        EXPECT_FALSE(guard.Swallows(1100, 100, 200)) << "nothing was opened yet";
        guard.Opened(1000, 100, 200, 400, 4);
        for (const Press& p : presses)
            EXPECT_EQ(guard.Swallows(p.at, p.x, p.y), p.swallowed) << p.at << " " << p.x << "," << p.y;
    }
}

} // namespace
} // namespace Korvel
