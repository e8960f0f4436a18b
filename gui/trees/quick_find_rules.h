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

// A press on a result opens it, and the tree comes back in the list's place under the pointer: the rest
// of that click (the second press of a double click) belongs to the result, not to the tree's row that
// is there now. Presses on the tree are passed over while they come within the double-click time of the
// opening press and near its place; the first press outside that ends the guard.
class CClickThroughGuard
{
public:
    // A press at the point (screen pixels) opened a result at the time (milliseconds).
    void Opened(long long nowMs, int x, int y, int doubleClickMs, int slopPixels);
    // Whether a press (or double click) on the tree at that time and point is passed over.
    bool Swallows(long long nowMs, int x, int y);
    bool Active() const { return mActive; }

private:
    bool mActive = false;
    long long mUntilMs = 0;
    int mX = 0;
    int mY = 0;
    int mSlop = 0;
};

} // namespace Korvel
