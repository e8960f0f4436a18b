/*
 * Stateless helpers for the view's tabs and references: the caller passes in the texts, the lock
 * flags and the callbacks, and gets back a text, a page index or an item id.
 */
#include "view_rules.h"

#include <set>

namespace Korvel
{

namespace
{
constexpr size_t kTabTitleLength = 30;
}

std::wstring EllipsisTrim(const std::wstring& text)
{
    if (text.size() <= kTabTitleLength)
        return text;
    // The dots come on top of the limit: 31 characters become 33.
    return text.substr(0, kTabTitleLength) + L"...";
}

std::wstring TabText(const std::wstring& text, bool locked)
{
    return locked ? L"#" + text : text;
}

std::wstring WithoutLockMark(const std::wstring& text)
{
    // One mark goes at a time: "##a" becomes "#a".
    return !text.empty() && text[0] == L'#' ? text.substr(1) : text;
}

int ChooseTab(const std::vector<bool>& locked, int selected)
{
    // A negative selection starts at page 0; one past the end gives -1.
    for (size_t i = selected < 0 ? 0 : static_cast<size_t>(selected); i < locked.size(); ++i)
    {
        if (!locked[i])
            return static_cast<int>(i);
    }
    return -1;
}

uint32_t FollowReferences(uint32_t itemId, const std::function<ChainStep(uint32_t)>& step,
                          const std::function<void(uint32_t)>& cycle)
{
    // Imported or pasted databases may hold references that lead back to themselves.
    std::set<uint32_t> visited;
    uint32_t current = itemId;
    for (;;)
    {
        // Recorded before it is read: for 5 -> 7 -> 5, step runs for 5 and 7, then cycle(5) ends
        // the chain.
        if (!visited.insert(current).second)
        {
            cycle(current);
            return 0;
        }
        const ChainStep s = step(current);
        if (s.mKind == ChainStep::FAILED)
            return 0;
        if (s.mKind == ChainStep::SHOWABLE)
            return current;
        current = s.mNext;
    }
}

} // namespace Korvel
