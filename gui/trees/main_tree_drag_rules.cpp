/*
 * Stateless decisions on plain values: each function tests its cases in order and the first match
 * wins.
 */
#include "main_tree_drag_rules.h"

namespace Korvel
{

DragMode DragModeFromKeys(bool ctrl, bool alt, bool shift)
{
    // Tested before plain Ctrl, which would otherwise turn Ctrl+Shift into a copy.
    if (ctrl && shift)
        return DragMode::REFERENCE;
    if (ctrl)
        return DragMode::COPY;
    if (alt)
        return DragMode::REFERENCE;
    return DragMode::MOVE;
}

CopyMode CopyModeFor(bool anyWithChildren, long branchCopyMode)
{
    if (!anyWithChildren)
        return CopyMode::ITEMS;
    switch (branchCopyMode)
    {
    case 0:
        return CopyMode::ASK;
    case 2:
        return CopyMode::BRANCHES;
    default:
        return CopyMode::ITEMS;
    }
}

} // namespace Korvel
