// Quick find searches once per burst of typing, from the minimum length on.
#include "quick_find_rules.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace Korvel
