// A drag of one node of a main tree onto another through the window system, as a user's mouse makes it
// (the toolkit's input simulator, under Xvfb): press at the centre of the source row, move away and on
// to the centre of the target row (holding a key from half way when one is given), release there. The
// key goes up only after the drop has been handled, since the drop reads the keys held. With keyAtPress
// the key is held from before the press; modifiers (wxMOD_CONTROL ...) go down before the key and up after it.
#pragma once

#include <gtest/gtest.h>

#include <wx/uiaction.h>
#include <wx/utils.h>

#include "gui_pump.h"
#include "main_tree.h"

namespace Korvel::Testing
{

struct SimulatedDrop
{
    bool highlighted = false;       // the target row was highlighted before the release
    DragMode mode = DragMode::NONE; // the drag's mode just before the release
};

inline wxPoint RowCentreOnScreen(CMainTree* tree, const wxTreeItemId& node)
{
    wxRect rect;
    EXPECT_TRUE(tree->GetBoundingRect(node, rect, true));
    return tree->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
}

inline SimulatedDrop SimulateDrag(CMainTree* tree, const wxTreeItemId& from, const wxTreeItemId& to,
                                  int key = 0, bool keyAtPress = false, int modifiers = wxMOD_NONE)
{
    SimulatedDrop drop;
    wxUIActionSimulator input;
    // A press soon after the last one would be a double click.
    wxMilliSleep(600);
    const wxPoint start = RowCentreOnScreen(tree, from);
    const wxPoint end = RowCentreOnScreen(tree, to);
    input.MouseMove(start);
    PumpEvents();
    if (key && keyAtPress)
    {
        input.KeyDown(key, modifiers);
        PumpEvents();
    }
    input.MouseDown();
    PumpEvents();
    // Far enough from the press to start the drag, also when it ends where it began.
    const wxPoint away = start + wxPoint(0, 12);
    input.MouseMove(away);
    PumpEvents();
    for (int step = 1; step <= 6; ++step)
    {
        input.MouseMove(away + (end - away) * step / 6);
        PumpEvents();
        if (step == 3 && key && !keyAtPress)
        {
            input.KeyDown(key, modifiers);
            PumpEvents();
        }
    }
    const auto onTarget = [&] { return tree->GetDragItem() == to; };
    drop.highlighted = PumpUntil(onTarget, std::chrono::milliseconds(1000));
    if (!drop.highlighted)
    {
        // The display may fold the last moves into one the toolkit has not seen yet: one more inside the
        // same row.
        input.MouseMove(end + wxPoint(1, 0));
        PumpEvents();
        input.MouseMove(end);
        drop.highlighted = PumpUntil(onTarget);
    }
    drop.mode = tree->GetDrag().GetDragMode();
    input.MouseUp();
    EXPECT_TRUE(PumpUntil([&] { return !tree->GetDrag().IsDragging(); }));
    if (key)
        input.KeyUp(key, modifiers);
    PumpEvents();
    EXPECT_FALSE(tree->GetDragItem().IsOk()) << "the highlight goes with the drop";
    return drop;
}

} // namespace Korvel::Testing
