// Dragging in the running main window on a real database with the modules beside the program, through
// the window system (the toolkit's input simulator under Xvfb): a moved item keeps its id, so the link to
// it in a rich-text item still leads to it; Alt or Ctrl+Shift makes a reference that leads to the dragged item; Ctrl
// copies a branch under new ids after the copy-mode question; and what another program drags over the
// tree highlights the row under the pointer until it leaves or drops.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <set>

#include "clipboard_test_env.h"
#include "dialog_script.h"
#include "item_drop_target.h"
#include "main_frame_view_menu.h"
#include "settings.h"
#include "simulated_drag.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;

class FrameDragTest : public Testing::ClipboardFrameTest
{
protected:
    void SetUp() override
    {
        ClipboardFrameTest::SetUp();
        WriteSettingLong(L"ConfirmTreeDragDrop", 0);
        WriteSettingLong(L"BranchCopyMode", 0);
        Tree()->Expand(Tree()->GetNode(mA));
        mFrame->Raise();
        Settle();
    }
    void Select(const std::vector<uint32_t>& ids)
    {
        Tree()->UnselectAll();
        for (uint32_t id : ids)
            Tree()->SelectItem(Tree()->GetNode(id), wxTreeItemId(), false);
        Settle();
    }
    Testing::SimulatedDrop Drag(uint32_t from, uint32_t to, int key = 0, int modifiers = wxMOD_NONE)
    {
        const Testing::SimulatedDrop drop =
            Testing::SimulateDrag(Tree(), Tree()->GetNode(from), Tree()->GetNode(to), key, false, modifiers);
        EXPECT_TRUE(drop.highlighted);
        Settle();
        return drop;
    }
    uint32_t ParentOf(uint32_t id)
    {
        Item item;
        EXPECT_EQ(gDb.ReadItem(id, item, 0x1).mResult, RESULT_OK);
        return item.ParentId_();
    }
};

TEST_F(FrameDragTest, AMovedItemKeepsItsIdSoTheLinkToItStillLeadsToIt)
{
    Select({mTarget});
    DialogScript script;
    Drag(mTarget, mB);
    EXPECT_EQ(ParentOf(mTarget), mB);
    EXPECT_EQ(ChildTitled(mB, L"Target"), mTarget);
    EXPECT_NE(RtfOf(mLinking).find(Testing::InternalLink(mTarget)), std::string::npos);
    // The tree shows it at its new place, under the same id.
    EXPECT_EQ(Tree()->GetItemParent(Tree()->GetNode(mTarget)), Tree()->GetNode(mB));
}

// Alt, and the desktop's link gesture Ctrl+Shift for window managers that take an Alt drag for themselves.
struct ReferenceKeys
{
    const char* name;
    int key;
    int modifiers;
};

class FrameReferenceDragTest : public FrameDragTest, public ::testing::WithParamInterface<ReferenceKeys>
{
};

TEST_P(FrameReferenceDragTest, TheKeysMakeAReferenceThatLeadsToTheDraggedItem)
{
    Select({mTarget});
    DialogScript script;
    EXPECT_EQ(Drag(mTarget, mB, GetParam().key, GetParam().modifiers).mode, DragMode::REFERENCE);
    const std::vector<Item> children = Children(mB);
    ASSERT_EQ(children.size(), 1u);
    uint32_t source = 0;
    EXPECT_EQ(GetReferenceSourceId(mFrame, children[0].ItemId_(), source).mResult, RESULT_OK);
    EXPECT_EQ(source, mTarget);
    EXPECT_EQ(ParentOf(mTarget), mA) << "the source stays";
}

INSTANTIATE_TEST_SUITE_P(Keys, FrameReferenceDragTest,
                         ::testing::Values(ReferenceKeys{"Alt", WXK_ALT, wxMOD_NONE},
                                           ReferenceKeys{"CtrlShift", WXK_SHIFT, wxMOD_CONTROL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameDragTest, CtrlCopiesTheWholeBranchUnderNewIdsAfterTheQuestion)
{
    Select({mA});
    DialogScript script;
    script.MessageBox(wxID_YES, "Choose copy mode");
    EXPECT_EQ(Drag(mA, mB, WXK_CONTROL).mode, DragMode::COPY);
    const uint32_t copy = ChildTitled(mB, L"A");
    EXPECT_NE(copy, mA);
    const uint32_t copiedTarget = ChildTitled(copy, L"Target");
    EXPECT_NE(copiedTarget, mTarget);
    ChildTitled(copy, L"Linking");
    EXPECT_EQ(ParentOf(mTarget), mA) << "the original branch stays";
}

TEST_F(FrameDragTest, AnOutsideDragHighlightsTheRowUnderThePointerUntilItLeavesOrDrops)
{
    auto* target = dynamic_cast<CMainTreeDropTarget*>(Tree()->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxRect rect;
    ASSERT_TRUE(Tree()->GetBoundingRect(Tree()->GetNode(mB), rect));
    const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
    EXPECT_EQ(target->OnDragOver(centre.x, centre.y, wxDragCopy), wxDragCopy);
    EXPECT_EQ(Tree()->GetDragItem(), Tree()->GetNode(mB));
    ASSERT_TRUE(Tree()->GetBoundingRect(Tree()->GetNode(mA), rect));
    target->OnDragOver(rect.x + 4, rect.y + rect.height / 2, wxDragCopy);
    EXPECT_EQ(Tree()->GetDragItem(), Tree()->GetNode(mA));
    target->OnLeave();
    EXPECT_FALSE(Tree()->GetDragItem().IsOk());
    // A drop at the row's centre goes under that row.
    target->OnDragOver(centre.x, centre.y, wxDragCopy);
    const std::string text = "dropped";
    ASSERT_TRUE(target->GetComposite()->SetData(wxDataFormat("UTF8_STRING"), text.size(), text.data()));
    EXPECT_TRUE(target->DeliverReceived(centre.x, centre.y));
    target->OnLeave();
    EXPECT_EQ(Children(mB).size(), 1u);
    EXPECT_FALSE(Tree()->GetDragItem().IsOk());
}

} // namespace
} // namespace Korvel
