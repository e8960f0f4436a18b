// Coalescing of quick-find searches.
#include "quick_find_rules.h"

namespace Korvel
{

CQuickFindSchedule::Work CQuickFindSchedule::WorkFor(const std::wstring& text, long minimumLength)
{
    if (text.empty())
        return {Request::SHOW_TREE, {}};
    if (static_cast<long>(text.size()) < minimumLength)
        return {Request::EMPTY_LIST, {}};
    return {Request::SEARCH, text + L"*"};
}

std::optional<CQuickFindSchedule::Work> CQuickFindSchedule::Take(long minimumLength)
{
    if (!mPending)
        return std::nullopt;
    const Work work = WorkFor(*mPending, minimumLength);
    mPending.reset();
    return work;
}

} // namespace Korvel
