// Coalescing of quick-find searches.
#include "quick_find_rules.h"

#include <cstdlib>

namespace Korvel
{

CQuickFindSchedule::Work CQuickFindSchedule::WorkFor(const std::wstring& text, long minimumLength)
{
    if (text.empty())
        return {Request::SHOW_TREE, {}};
    // Compared as signed numbers, so a minimum of zero or less lets every non-empty text search.
    // With 3, "ab" gives the empty list and "abc" searches for "abc*".
    if (static_cast<long>(text.size()) < minimumLength)
        return {Request::EMPTY_LIST, {}};
    return {Request::SEARCH, text + L"*"};
}

std::optional<CQuickFindSchedule::Work> CQuickFindSchedule::Take(long minimumLength)
{
    // An emptied box is still pending, as an empty string, and yields SHOW_TREE.
    if (!mPending)
        return std::nullopt;
    const Work work = WorkFor(*mPending, minimumLength);
    mPending.reset();
    return work;
}

void CClickThroughGuard::Opened(long long nowMs, int x, int y, int doubleClickMs, int slopPixels)
{
    mActive = true;
    mUntilMs = nowMs + doubleClickMs;
    mX = x;
    mY = y;
    mSlop = slopPixels;
}

bool CClickThroughGuard::Swallows(long long nowMs, int x, int y)
{
    if (!mActive)
        return false;
    // A square with its edges included: with a slop of 4, a press 4 pixels off is near, 5 is not.
    const bool near = std::abs(x - mX) <= mSlop && std::abs(y - mY) <= mSlop;
    if (nowMs <= mUntilMs && near)
        return true;
    mActive = false;
    return false;
}

} // namespace Korvel
