// The stale-marking table of the result pages and the checks of the search dialog.
#include "search_rules.h"

#include "search_params.h"

namespace Korvel
{

bool MarksPageStale(PageEvent event, bool autoRefresh, bool listedHit, const std::wstring& dataType)
{
    switch (event)
    {
    case PageEvent::DeleteBranch:
    case PageEvent::PurgeBranch:
        return listedHit;
    case PageEvent::WriteItem:
        // The type is compared by content, whole and case-sensitive, so a reminder type spelled in
        // another case counts as an ordinary write and follows the switch.
        return autoRefresh && dataType != kReminderDataType;
    case PageEvent::UndeleteBranch:
    case PageEvent::CopyBranch:
    case PageEvent::MoveBranch:
    case PageEvent::RemoveIcon:
        return autoRefresh;
    }
    return false;
}

SearchDlgCheck CheckSearchOptions(const SearchParams& params)
{
    // The query is checked before the boxes, so an empty query with no box ticked yields
    // EmptyQuery, not EmptyGroup.
    if (params.mQuery.empty())
        return SearchDlgCheck::EmptyQuery;
    const bool anyPart = params.mSearchTitles || params.mSearchContent || params.mSearchTags;
    const bool anyState = params.mSearchNormal || params.mSearchDeleted || params.mSearchRevisions;
    // One ticked box per group is enough: titles alone with normal items alone passes, while all
    // three parts with no state is refused.
    if (!anyPart || !anyState)
        return SearchDlgCheck::EmptyGroup;
    return SearchDlgCheck::Accepted;
}

std::wstring PageCaption(size_t hits, const std::wstring& description)
{
    const std::wstring count = L"(" + std::to_wstring(hits) + L")";
    return description.empty() ? count : count + L" " + description;
}

} // namespace Korvel
