// The rules of the search windows, without a window: which database events make a result page stale,
// and which check of the search dialog refuses its OK.
#pragma once

#include <cstddef>
#include <string>

namespace Korvel
{

struct SearchParams;

// The database events a result page listens to.
enum class PageEvent
{
    DeleteBranch,
    PurgeBranch,
    UndeleteBranch,
    WriteItem,
    CopyBranch,
    MoveBranch,
    RemoveIcon,
};

// The type of reminders, whose frequent writes (snoozes, alert times) never refresh a page.
inline constexpr const wchar_t* kReminderDataType = L"Reminder|379B2A33-10A0-8FC1-2D9D-43603EB369B1";

// Whether the event marks the page stale. listedHit: the event's item, or one of its branch, is a hit
// of the page (asked for deletions and purges only, which mark the page whatever the switch says);
// dataType: the written item's type (writes only). The other events follow the auto-refresh switch.
bool MarksPageStale(PageEvent event, bool autoRefresh, bool listedHit, const std::wstring& dataType);

// The result of the search dialog's OK: the first check that fails, in the order they are made.
enum class SearchDlgCheck
{
    Accepted,
    EmptyQuery, // "One of your search conditions is empty."
    EmptyGroup, // "Please select one or more check boxes in every group."
};

SearchDlgCheck CheckSearchOptions(const SearchParams& params);

// The caption of a result page after a search: the number of hits, then what was searched ("(3) budget");
// the count alone when the query has no description.
std::wstring PageCaption(size_t hits, const std::wstring& description);

} // namespace Korvel
