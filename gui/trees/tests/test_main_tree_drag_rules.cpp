// The drag mode from the modifier keys and the copy mode from "BranchCopyMode".
#include "main_tree_drag_rules.h"

#include <gtest/gtest.h>

namespace Korvel
{
namespace
{

// Pins down two mappings that take plain values and need no window: held modifier keys to a drag
// mode, and a children flag plus a setting number to a copy mode. The key checks come first,
// without and then with Shift, and the copy mode checks follow.
TEST(MainTreeDragRulesTest, CtrlCopiesAltReferencesAndCtrlWinsOverAlt)
{
    EXPECT_EQ(DragModeFromKeys(false, false), DragMode::MOVE);
    EXPECT_EQ(DragModeFromKeys(true, false), DragMode::COPY);
    EXPECT_EQ(DragModeFromKeys(false, true), DragMode::REFERENCE);
    EXPECT_EQ(DragModeFromKeys(true, true), DragMode::COPY);
}

// Shift turns a Ctrl copy into a reference even with Alt held, although Ctrl beats Alt without it.
TEST(MainTreeDragRulesTest, CtrlWithShiftReferencesAndShiftAloneChangesNothing)
{
    const struct
    {
        bool ctrl, alt, shift;
        DragMode mode;
    } cases[] = {
        {true, false, true, DragMode::REFERENCE}, {true, true, true, DragMode::REFERENCE},
        {false, false, true, DragMode::MOVE},     {false, true, true, DragMode::REFERENCE},
        {true, false, false, DragMode::COPY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DragModeFromKeys(c.ctrl, c.alt, c.shift), c.mode) << c.ctrl << c.alt << c.shift;
}

TEST(MainTreeDragRulesTest, TheSettingDecidesOnlyWhenAnItemHasChildren)
{
    for (long setting : {0L, 1L, 2L, 7L})
        EXPECT_EQ(CopyModeFor(false, setting), CopyMode::ITEMS) << setting;
    EXPECT_EQ(CopyModeFor(true, 0), CopyMode::ASK);
    EXPECT_EQ(CopyModeFor(true, 1), CopyMode::ITEMS);
    EXPECT_EQ(CopyModeFor(true, 2), CopyMode::BRANCHES);
    // Numbers just outside 0 to 2 fall back to ITEMS, so a bad setting neither asks nor copies
    // branches.
    EXPECT_EQ(CopyModeFor(true, -1), CopyMode::ITEMS);
    EXPECT_EQ(CopyModeFor(true, 3), CopyMode::ITEMS);
}

} // namespace
} // namespace Korvel
