// The decisions of the main tree that need no window: what an item that appeared in the database does
// to a lazily loaded parent, where a shifted node goes, which header click sorts, and the root's size
// text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "item_tree_rules.h"

namespace Korvel
{

class Item;

// An item that appeared (added, copied, moved, restored) under a parent.
enum class AppearedItemAction
{
    // The parent's branch is not loaded: nothing to show.
    PARENT_NOT_LOADED,
    // A leaf parent: it gets the expander, collapsed; the item shows when the parent is expanded.
    GIVE_PARENT_EXPANDER,
    // A parent that was never expanded: its children, the new one included, load at its expansion.
    LEAVE_FOR_EXPANSION,
    // The parent's children are loaded: the item gets its node among them.
    INSERT_NODE,
};
// The root counts as having both an expander and child nodes.
AppearedItemAction ActionForAppearedItem(bool parentHasNode, bool parentIsRoot, bool parentHasExpander,
                                         bool parentHasChildNodes);

// Where a node shifted up or down goes, taken from its neighbours before anything changes.
struct ShiftTarget
{
    InsertMode mMode;
    // For INSERT_AFTER: the sibling to follow, as an offset from the shifted node (+1 the next one, -2
    // the one two places above).
    int mAnchorOffset;
};
// mode: 0 up, 1 down.
ShiftTarget ShiftTargetFor(int shiftMode, bool hasNextSibling, bool hasSecondPreviousSibling);

// The sort mode of a header click: "Label" by title, "DateModified" by date, none for other columns.
std::optional<int> HeaderSortMode(const std::wstring& internalName);

// The sort mode of a node at its first fill: the root is manual; another node's mode is read once from
// the database (readMode) and stays unknown when the read failed.
int SortModeAtFill(bool isRoot, int currentMode, std::optional<uint32_t> readMode);
bool NeedsSortModeRead(bool isRoot, int currentMode);

// The children of a node in the order its mode gives them.
void OrderChildren(std::vector<Item>& children, int sortMode);

// The root row's second column: the file size in bytes, a blank and the word.
std::wstring RootSizeText(uint64_t bytes, const std::wstring& bytesWord);

} // namespace Korvel
