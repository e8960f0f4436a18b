// The rules of the item view without a window: tab texts (trimmed titles, the lock mark), which tab takes
// a newly shown item, and following a chain of references to the item it ends at.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Korvel
{

// A title longer than 30 characters becomes its first 30 and "..."; shorter ones stay as they are.
std::wstring EllipsisTrim(const std::wstring& text);
// The text of a tab: a locked tab carries "#" in front.
std::wstring TabText(const std::wstring& text, bool locked);
// Unlocking: the leading "#" goes, the rest stays whole.
std::wstring WithoutLockMark(const std::wstring& text);

// The page that takes an item when no tab shows it: from the selected page rightwards the first one that
// is not locked; -1 when every page from there on is locked (a new page is added). Pages left of the
// selected one are never taken.
int ChooseTab(const std::vector<bool>& locked, int selected);

// One step of a reference chain as the notebook reads it.
struct ChainStep
{
    enum Kind
    {
        FAILED,    // unreadable, a revision, deleted, or a target that cannot be read: already handled
        REFERENCE, // a reference: next is its target
        SHOWABLE,  // an item to show
    } mKind = FAILED;
    uint32_t mNext = 0;
};

// Follows references from the id until an item to show; 0 when a step failed or the chain comes back to
// an item it passed (cycle is then called with the id met again).
uint32_t FollowReferences(uint32_t itemId, const std::function<ChainStep(uint32_t)>& step,
                          const std::function<void(uint32_t)>& cycle);

} // namespace Korvel
