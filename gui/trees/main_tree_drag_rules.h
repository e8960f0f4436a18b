// The decisions of dragging nodes in the main tree that need no window: the drag mode from the modifier
// keys, and how a copy treats items with children under the setting "BranchCopyMode".
#pragma once

#include <vector>

namespace Korvel
{

enum class DragMode
{
    NONE = 0,
    MOVE = 1,
    COPY = 2,
    REFERENCE = 3,
};

// Ctrl copies, Alt (without Ctrl) makes references, no key moves. Ctrl with Shift makes references too: it
// is the desktop's link gesture, and most X window managers take an Alt drag to move the window.
DragMode DragModeFromKeys(bool ctrl, bool alt, bool shift = false);

enum class CopyMode
{
    ITEMS,    // each selected item alone
    BRANCHES, // each selected branch whole
    ASK,      // the user chooses
};

// "BranchCopyMode" matters only when a selected item has children: 0 asks, 1 copies the items alone,
// 2 whole branches; any other value keeps the items alone.
CopyMode CopyModeFor(bool anyWithChildren, long branchCopyMode);

} // namespace Korvel
