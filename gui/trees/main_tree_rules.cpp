// Main tree decisions.
#include "main_tree_rules.h"

#include <algorithm>

#include "storix/records.h"

namespace Korvel
{

AppearedItemAction ActionForAppearedItem(bool parentHasNode, bool parentIsRoot, bool parentHasExpander,
                                         bool parentHasChildNodes)
{
    if (!parentHasNode)
        return AppearedItemAction::PARENT_NOT_LOADED;
    // Answered before the two flags below are read, so for the root their values make no
    // difference.
    if (parentIsRoot)
        return AppearedItemAction::INSERT_NODE;
    // Both must be missing: an expander without child nodes marks a branch not yet expanded, which
    // is the next case.
    if (!parentHasExpander && !parentHasChildNodes)
        return AppearedItemAction::GIVE_PARENT_EXPANDER;
    if (!parentHasChildNodes)
        return AppearedItemAction::LEAVE_FOR_EXPANSION;
    return AppearedItemAction::INSERT_NODE;
}

ShiftTarget ShiftTargetFor(int shiftMode, bool hasNextSibling, bool hasSecondPreviousSibling)
{
    // Down: in A B C, B follows its next sibling C, giving A C B. The last node has nothing to
    // follow and stays last.
    if (shiftMode == 1)
        return hasNextSibling ? ShiftTarget{INSERT_AFTER, +1} : ShiftTarget{INSERT_LAST, 0};
    // Up, and every mode other than 1: in A B C, C follows A, two places above, giving A C B. With
    // fewer than two siblings above, the node goes first.
    return hasSecondPreviousSibling ? ShiftTarget{INSERT_AFTER, -2} : ShiftTarget{INSERT_FIRST, 0};
}

std::optional<int> HeaderSortMode(const std::wstring& internalName)
{
    if (internalName == L"Label")
        return ItemProperties::SORT_ALPHA;
    if (internalName == L"DateModified")
        return ItemProperties::SORT_DATEMOD;
    return std::nullopt;
}

bool NeedsSortModeRead(bool isRoot, int currentMode)
{
    return !isRoot && currentMode == ItemProperties::SORT_UNKNOWN;
}

int SortModeAtFill(bool isRoot, int currentMode, std::optional<uint32_t> readMode)
{
    // A mode already known wins, for the root too, so a later fill keeps it and readMode is not
    // looked at.
    if (currentMode != ItemProperties::SORT_UNKNOWN)
        return currentMode;
    if (isRoot)
        return ItemProperties::SORT_MANUAL;
    return readMode ? static_cast<int>(*readMode) : ItemProperties::SORT_UNKNOWN;
}

void OrderChildren(std::vector<Item>& children, int sortMode)
{
    // The back end gives the children in sequence order already.
    if (!IsSortedMode(sortMode))
        return;
    // Children that compare equal come out in no promised order, since std::sort is not stable.
    std::sort(children.begin(), children.end(),
              [sortMode](const Item& a, const Item& b) { return ItemSortLess(a, b, sortMode); });
}

std::wstring RootSizeText(uint64_t bytes, const std::wstring& bytesWord)
{
    return std::to_wstring(bytes) + L" " + bytesWord;
}

} // namespace Korvel
