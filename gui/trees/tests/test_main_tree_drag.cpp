// Dragging in the main tree on a real database, with real input through the window system (the
// toolkit's input simulator under Xvfb): move keeps ids, revisions and recycle-bin children; Ctrl copies
// items or branches with the confirmation and the "BranchCopyMode" question answered by script; Alt
// makes references; keys read at the drop; the row under the pointer highlighted; a drop onto the dragged
// branch refused without a box; the picker's tree starts no drag.
#include "main_tree.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include <wx/statusbr.h>

#include "dialog_script.h"
#include "settings.h"
#include "simulated_drag.h"
#include "tree_fixture.h"
#include "tree_pane.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PumpEvents;

// Takes the place of the program around the tree: it answers the save question, makes simple
// reference items and records both kinds of request. Tests can so check what a drag asked for as
// well as what it changed. It keeps a reference to the database, which must outlive it.
class RecordingHost : public IMainTreeDragHost
{
public:
    explicit RecordingHost(CDbBackend& db) : mDb(db) {}
    bool SaveIfNeeded(const wxString& message, const std::set<uint32_t>& ids) override
    {
        mSaveQuestions.emplace_back(message, ids);
        // The answer is true unless a test changes it, so a copy goes ahead after the question.
        return mAnswer;
    }
    // A stand-in reference: an item titled after its source.
    Result MakeReference(uint32_t sourceId, uint32_t parentId) override
    {
        // Pairs are kept as source and then target parent, in the order the drag asks for them.
        mReferences.emplace_back(sourceId, parentId);
        Item item;
        item.ParentId_() = parentId;
        item.KeyText_() = L"reference to " + std::to_wstring(sourceId);
        return mDb.AddItem(item);
    }
    CDbBackend& mDb;
    bool mAnswer = true;
    std::vector<std::pair<wxString, std::set<uint32_t>>> mSaveQuestions;
    std::vector<std::pair<uint32_t, uint32_t>> mReferences;
};

// Gives each test the same small tree, with real mouse and key input through Drag(). At the top
// are A, B and C; A holds A1, which has one revision, and a child in the recycle bin. Tests select
// rows, drag, and then read the database, since the ids there tell a move from a copy.
class MainTreeDragTest : public Testing::TreeDbTest
{
protected:
    void SetUp() override
    {
        TreeDbTest::SetUp();
        Open();
        // A with A1 (which has a revision) and a child in the recycle bin; B; C.
        mA = Add(0, L"A");
        mA1 = Add(mA, L"A1");
        mGone = Add(mA, L"gone");
        mB = Add(0, L"B");
        mC = Add(0, L"C");
        Item text;
        text.ItemId_() = mA1;
        const unsigned char bytes[] = {'v', '1'};
        text.Data_().SetData(bytes, sizeof bytes);
        uint32_t revision = 0;
        // Writing with true as the third argument keeps the earlier state as a revision, which the
        // move test later finds under A1.
        ASSERT_EQ(mDb.WriteItem(text, 0x10, true, revision).mResult, RESULT_OK);
        ASSERT_EQ(mDb.DeleteBranch(mGone).mResult, RESULT_OK);
        // Both settings start at 0, meaning no confirmation before a drop and a question when a
        // copied item has children.
        WriteSettingLong(L"ConfirmTreeDragDrop", 0);
        WriteSettingLong(L"BranchCopyMode", 0);

        mStatus = new wxStatusBar(mFrame);
        // A marker text: tests look for it after a copy to see that the progress text was taken
        // away again.
        mStatus->SetStatusText("before");
        mTree = new CMainTree(&mDb, mFrame, 10002, mStatus, wxPoint(0, 0), wxSize(600, 400),
                              wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_MULTIPLE | wxTR_EDIT_LABELS);
        // The host is set before any drag starts. It is a member of the fixture, so the pointer
        // stays valid for the test.
        mTree->GetDrag().SetHost(&mHost);
        // The database was opened before this tree existed, so no open event reached it and it
        // must be filled by hand.
        mTree->Populate();
        // A1 needs a visible row, because several tests drop onto it.
        mTree->Expand(mTree->GetNode(mA));
        // Simulated input goes to what is on the screen, so the window is brought to the front and
        // its pending events are handled before the first drag.
        mFrame->Raise();
        PumpEvents();
    }
    void TearDown() override
    {
        // Settings are put back before the base class tears down, so a test that changed them does
        // not affect the next.
        WriteSettingLong(L"ConfirmTreeDragDrop", 0);
        WriteSettingLong(L"BranchCopyMode", 0);
        TreeDbTest::TearDown();
    }
    void Select(const std::vector<uint32_t>& ids)
    {
        mTree->UnselectAll();
        for (uint32_t id : ids)
            mTree->SelectItem(mTree->GetNode(id), wxTreeItemId(), false);
    }
    // The key is pressed during the drag, or already held at the mouse press when keyAtPress is
    // true. The highlight is expected for each drag, refused drops included.
    void Drag(uint32_t from, uint32_t to, int key = 0, bool keyAtPress = false)
    {
        const Testing::SimulatedDrop drop =
            Testing::SimulateDrag(mTree, mTree->GetNode(from), mTree->GetNode(to), key, keyAtPress);
        EXPECT_TRUE(drop.highlighted) << "the row under the pointer is highlighted: " << from << " to " << to;
        mHighlighted = drop.highlighted;
        mModeSeen = drop.mode;
    }
    std::vector<uint32_t> Children(uint32_t parent, int32_t status = IItem::NORMAL)
    {
        // The set sorts by id, so the results compare by id and say nothing about the order of the
        // rows.
        std::set<uint32_t> ids;
        EXPECT_EQ(mDb.GetChildren(parent, ids, status).mResult, RESULT_OK);
        return std::vector<uint32_t>(ids.begin(), ids.end());
    }
    std::vector<std::wstring> ChildTitles(uint32_t parent)
    {
        std::vector<Item> children;
        EXPECT_EQ(mDb.PreviewChildren(parent, children, IItem::NORMAL).mResult, RESULT_OK);
        std::vector<std::wstring> titles;
        for (const Item& c : children)
            titles.push_back(c.KeyText_());
        return titles;
    }

    uint32_t mA = 0, mA1 = 0, mGone = 0, mB = 0, mC = 0;
    // The database belongs to the base class, so it is built before the host and destroyed after
    // it.
    RecordingHost mHost{mDb};
    wxStatusBar* mStatus = nullptr;
    CMainTree* mTree = nullptr;
    bool mHighlighted = false;
    DragMode mModeSeen = DragMode::NONE;
};

TEST_F(MainTreeDragTest, AMoveKeepsTheIdsTheRevisionsAndTheRecycleBinChildren)
{
    const std::vector<uint32_t> revisionsBefore = Children(mA1, IItem::REVISION);
    ASSERT_EQ(revisionsBefore.size(), 1u);
    Select({mA});
    DialogScript script; // no question: confirmation is off
    Drag(mA, mC);
    EXPECT_EQ(mModeSeen, DragMode::MOVE);
    EXPECT_EQ(Children(0), (std::vector<uint32_t>{mB, mC}));
    EXPECT_EQ(Children(mC), std::vector<uint32_t>{mA});
    EXPECT_EQ(Read(mA, 0x1).ParentId_(), mC);
    EXPECT_EQ(Children(mA), std::vector<uint32_t>{mA1});
    EXPECT_EQ(Children(mA, IItem::DELETED), std::vector<uint32_t>{mGone});
    // Equal ids before and after show that the revision moved along with A1. A copy followed by a
    // delete would have made new ids.
    EXPECT_EQ(Children(mA1, IItem::REVISION), revisionsBefore);
    EXPECT_TRUE(mHost.mSaveQuestions.empty()) << "no save question before a move";
}

TEST_F(MainTreeDragTest, ADropOntoTheDraggedItemsOwnBranchIsRefusedWithoutABox)
{
    // B alone could go under A1, but A cannot go into its own branch. The whole drop is refused,
    // so B must stay at the top level too.
    Select({mA, mB});
    DialogScript script; // any box fails the test
    Drag(mB, mA1);
    EXPECT_EQ(Children(0), (std::vector<uint32_t>{mA, mB, mC}));
    EXPECT_EQ(Children(mA), std::vector<uint32_t>{mA1});
    Select({mA});
    // Dropping an item onto itself is the shortest form of the same case.
    Drag(mA, mA);
    EXPECT_EQ(Children(0), (std::vector<uint32_t>{mA, mB, mC}));
    EXPECT_TRUE(script.Shown().empty());
}

TEST_F(MainTreeDragTest, ConfirmationCountsTheSelectedItemsAndNoStopsTheMove)
{
    WriteSettingLong(L"ConfirmTreeDragDrop", 1);
    Select({mB, mC});
    DialogScript script;
    script.MessageBox(wxID_NO, "Calvanet Max");
    Drag(mC, mA1);
    // The drag starts on C, but both selected items are counted, so the text says 2.
    EXPECT_EQ(script.Shown().at(0).message, "Please confirm that you really want to move 2 items.");
    EXPECT_EQ(Children(0), (std::vector<uint32_t>{mA, mB, mC}));
    script.MessageBox(wxID_YES, "Calvanet Max");
    Drag(mC, mA1);
    EXPECT_EQ(Children(mA1), (std::vector<uint32_t>{mB, mC}));
}

TEST_F(MainTreeDragTest, CtrlPressedDuringTheDragCopiesAndTheCopyModeQuestionDecidesBranchOrItem)
{
    Select({mA});
    DialogScript script;
    // Cancel copies nothing.
    script.MessageBox(wxID_CANCEL, "Choose copy mode");
    Drag(mA, mB, WXK_CONTROL);
    EXPECT_EQ(mModeSeen, DragMode::COPY) << "Ctrl turns the move into a copy at once";
    EXPECT_EQ(script.Shown().at(0).message,
              "Some items in the selection have children. \n\nDo you want to copy "
              "entire branches (select YES) or only the root items (select NO)?");
    EXPECT_TRUE(Children(mB).empty());
    // Yes copies the whole branch (its normal items), under new ids; the original stays.
    script.MessageBox(wxID_YES, "Choose copy mode");
    Drag(mA, mB, WXK_CONTROL);
    ASSERT_EQ(Children(mB).size(), 1u);
    // The copy is found as the single child of B, and its id must differ from the id of A.
    const uint32_t copy = Children(mB)[0];
    EXPECT_NE(copy, mA);
    // The copy has A1 but not the item in the recycle bin.
    EXPECT_EQ(ChildTitles(copy), std::vector<std::wstring>{L"A1"});
    EXPECT_EQ(Children(mA), std::vector<uint32_t>{mA1});
    // One save question after two drags: the cancelled one ended before it was asked. A branch
    // copy names A and A1, while the copy of the item alone below names just A.
    ASSERT_EQ(mHost.mSaveQuestions.size(), 1u);
    EXPECT_EQ(mHost.mSaveQuestions[0].second, (std::set<uint32_t>{mA, mA1}));
    EXPECT_EQ(mStatus->GetStatusText(0), "before") << "the earlier status text comes back";
    // No copies the item alone.
    script.MessageBox(wxID_NO, "Choose copy mode");
    Drag(mA, mC, WXK_CONTROL);
    ASSERT_EQ(Children(mC).size(), 1u);
    EXPECT_TRUE(Children(Children(mC)[0]).empty());
    EXPECT_EQ(mHost.mSaveQuestions.back().second, std::set<uint32_t>{mA});
}

// What the status bar said whenever the back end published a copied branch.
class StatusAtCopy : public ISubscriber
{
public:
    explicit StatusAtCopy(wxStatusBar* bar) : mBar(bar) {}
    // The text is read while the event is being published, because it is replaced once the copy is
    // done.
    void DbEvent_OnCopyBranch(const Item&) override { mTexts.push_back(mBar->GetStatusText(0)); }
    wxStatusBar* mBar;
    std::vector<wxString> mTexts;
};

TEST_F(MainTreeDragTest, BranchCopyModeTwoCopiesBranchesWithoutAskingAndNeverIntoThemselves)
{
    WriteSettingLong(L"BranchCopyMode", 2);
    Select({mA, mB});
    DialogScript script;
    StatusAtCopy status(mStatus);
    // The subscriber lives on the stack, so it must be removed again before the test ends.
    mDb.AddSubscriber(&status);
    Drag(mB, mC, WXK_CONTROL);
    mDb.RemoveSubscriber(&status);
    EXPECT_EQ(ChildTitles(mC), (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_EQ(status.mTexts, (std::vector<wxString>{"Copying branch 1 of 2...", "Copying branch 2 of 2..."}));
    EXPECT_EQ(mStatus->GetStatusText(0), "before");
    // Into their own branch a branch copy is refused, without a box.
    Drag(mB, mA1, WXK_CONTROL);
    // A and B are still selected and A1 lies inside A, so the copy is refused for both.
    EXPECT_TRUE(Children(mA1).empty());
    EXPECT_TRUE(script.Shown().empty());
    // Items without children copy alone with no question, whatever the setting.
    WriteSettingLong(L"BranchCopyMode", 0);
    Select({mB});
    // Copying B onto itself is allowed, because an item without children is copied alone. The
    // script has no answer queued, so a question would fail the test.
    Drag(mB, mB, WXK_CONTROL);
    EXPECT_EQ(ChildTitles(mB), std::vector<std::wstring>{L"B"});
}

TEST_F(MainTreeDragTest, CtrlHeldFromThePressCopiesTheWholeSelection)
{
    Select({mB, mC});
    DialogScript script;
    // A press with Ctrl held could also mean changing the selection. Both items must still be
    // selected when the drag begins, and both are copied.
    Drag(mC, mA1, WXK_CONTROL, true);
    EXPECT_EQ(mModeSeen, DragMode::COPY);
    EXPECT_EQ(ChildTitles(mA1), (std::vector<std::wstring>{L"B", L"C"}));
    EXPECT_EQ(Children(0), (std::vector<uint32_t>{mA, mB, mC}));
}

TEST_F(MainTreeDragTest, AltMakesAReferencePerSelectedItem)
{
    Select({mB, mC});
    DialogScript script;
    Drag(mC, mA1, WXK_ALT);
    EXPECT_EQ(mModeSeen, DragMode::REFERENCE);
    // One request for each selected item, B before C, both with the drop target as parent.
    EXPECT_EQ(mHost.mReferences, (std::vector<std::pair<uint32_t, uint32_t>>{{mB, mA1}, {mC, mA1}}));
    EXPECT_EQ(Children(0), (std::vector<uint32_t>{mA, mB, mC})) << "the sources stay where they are";
}

TEST_F(MainTreeDragTest, ADropAtARowsCentreHitsThatRow)
{
    // Every row of the tree, the root and a child included.
    for (uint32_t target : {mB, mC, mA1, 0u})
    {
        wxRect rect;
        ASSERT_TRUE(mTree->GetBoundingRect(mTree->GetNode(target), rect));
        EXPECT_EQ(mTree->HitTest(rect.GetPosition() + wxPoint(rect.width / 4, rect.height / 2)),
                  mTree->GetNode(target));
    }
    Select({mB});
    DialogScript script;
    Drag(mB, mA1);
    EXPECT_TRUE(mHighlighted);
    EXPECT_EQ(Read(mB, 0x1).ParentId_(), mA1);
}

TEST_F(MainTreeDragTest, ThePickersTreeStartsNoDrag)
{
    CTreePaneDialog picker(mFrame, &mDb, "Pick", "Pick an item");
    CMainTree* tree = picker.GetPane()->GetMainTree();
    wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, tree->GetId());
    begin.SetEventObject(tree);
    begin.SetItem(tree->GetKvRoot());
    // The event is sent already vetoed, as a tree control sends it, so a drag can start just when
    // a handler calls Allow(). It must still be vetoed afterwards.
    begin.Veto();
    tree->GetEventHandler()->ProcessEvent(begin);
    EXPECT_FALSE(begin.IsAllowed());
    EXPECT_FALSE(tree->GetDrag().IsDragging());
}

} // namespace
} // namespace Korvel
