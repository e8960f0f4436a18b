// When quick find searches. Typing only records the box's text; the search runs once at the next idle
// time for the latest text, so a burst of keystrokes costs one search, not one per key. A text shorter
// than the minimum length ("QuickFindByTitleLength") runs no search and leaves the list empty.
//
// States: idle (nothing pending) -> pending (the text changed) -> idle (Take at idle, or Flush before
// Enter acts on the results).
#pragma once

#include <optional>
#include <string>

namespace Korvel
{

class CQuickFindSchedule
{
public:
    // What the list shows for a text.
    enum class Request
    {
        // The box is empty: the tree comes back.
        SHOW_TREE,
        // Too short to search: an empty list.
        EMPTY_LIST,
        // A title search for the query.
        SEARCH,
    };
    struct Work
    {
        Request mRequest;
        // For SEARCH: the text with "*" appended.
        std::wstring mQuery;
    };

    // The box's text changed.
    void TextChanged(const std::wstring& text) { mPending = text; }
    bool HasPending() const { return mPending.has_value(); }
    // The work for the latest text, once; none when nothing changed since the last call.
    std::optional<Work> Take(long minimumLength);
    // Forgets a pending change (the box was emptied and the tree shown directly).
    void Cancel() { mPending.reset(); }

    static Work WorkFor(const std::wstring& text, long minimumLength);

private:
    std::optional<std::wstring> mPending;
};

} // namespace Korvel
