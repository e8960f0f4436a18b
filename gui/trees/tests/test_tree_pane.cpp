// The tree pane's quick find (from the third character, one search per burst at idle), the jumps from
// a result, and the item picker.
#include "tree_pane.h"

#include <gtest/gtest.h>

#include <wx/button.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "item_tree.h"
#include "main_tree.h"
#include "tree_fixture.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PumpEvents;

// A pane whose left mouse button the test holds down or not.
class TestPane : public CTreePane
{
public:
    using CTreePane::CTreePane;
    // Stands in for the real mouse, which a selection made by code does not press. It starts as
    // up, so selecting a result does not jump until a test sets it.
    bool mLeftDown = false;

protected:
    bool IsLeftButtonDown() const override { return mLeftDown; }
};

// Gives each test a pane over a reopened database with the titles notes, inner, note deep and
// other, where note deep lies two levels below notes.
class TreePaneTest : public Testing::TreeDbTest
{
protected:
    void SetUp() override
    {
        TreeDbTest::SetUp();
        mPane = new TestPane(&mDb, mFrame, 10002, nullptr, wxDefaultPosition, wxSize(500, 400),
                             wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_MULTIPLE | wxTR_EDIT_LABELS);
        // The pane exists before the database opens, so it hears the open event as a subscriber.
        Open();
        mNotes = Add(0, L"notes");
        mDeep = Add(Add(mNotes, L"inner"), L"note deep");
        Add(0, L"other");
        // Reopening makes the main tree start afresh, with the nested items not loaded. The jump
        // tests rely on this to show that a jump loads the path itself.
        mDb.CloseDatabase();
        Open();
        // Let the frame lay the pane out first: a size event empties the box.
        PumpEvents();
    }
    // Setting the value only schedules a search. Pumping the events brings the idle time that runs
    // it, so the list is final when this returns.
    void Type(const wxString& text)
    {
        mPane->GetFindByNameBox()->SetValue(text);
        PumpEvents();
    }
    // A query that is too short leaves the list without even its hidden root, which counts as no
    // results.
    size_t Results() const
    {
        const wxTreeItemId root = mPane->GetFindByNameList()->GetKvRoot();
        return root.IsOk() ? mPane->GetFindByNameList()->GetChildrenCount(root, false) : 0;
    }
    // Calls the handlers directly, so the jump is finished on return and no pumping is needed.
    void PressEnterInBox()
    {
        wxCommandEvent enter(wxEVT_TEXT_ENTER, CTreePane::ID_FIND_BY_NAME);
        enter.SetEventObject(mPane->GetFindByNameBox());
        mPane->GetFindByNameBox()->GetEventHandler()->ProcessEvent(enter);
    }

    // A child window of mFrame, which destroys it in TearDown.
    TestPane* mPane = nullptr;
    uint32_t mNotes = 0;
    uint32_t mDeep = 0;
};

TEST_F(TreePaneTest, TwoCharactersShowAnEmptyListAndTheThirdFillsIt)
{
    Type("no");
    EXPECT_TRUE(mPane->IsShowingResults());
    EXPECT_FALSE(mPane->GetMainTree()->IsShown());
    EXPECT_EQ(Results(), 0u);
    Type("not");
    // The hits are "notes" and "note deep".
    EXPECT_EQ(Results(), 2u);
    // The first result is selected; the list is flat even for the nested match.
    const CItemTree* list = mPane->GetFindByNameList();
    EXPECT_TRUE(list->GetSelection().IsOk());
    EXPECT_EQ(list->GetItemParent(list->GetNode(mDeep)), list->GetKvRoot());
}

TEST_F(TreePaneTest, ABurstOfTypingSearchesOnceAtIdleForTheLatestText)
{
    mPane->GetFindByNameBox()->SetValue("not");
    // Replaces the pending text before any idle time; a search for "not" would have found two
    // items.
    mPane->GetFindByNameBox()->SetValue("note d");
    // Nothing has been searched before the idle time.
    EXPECT_EQ(Results(), 0u);
    PumpEvents();
    EXPECT_EQ(Results(), 1u);
    EXPECT_TRUE(mPane->GetFindByNameList()->GetNode(mDeep).IsOk());
}

TEST_F(TreePaneTest, EnterJumpsToTheSelectedResultAndBringsTheTreeBack)
{
    Type("note d");
    PressEnterInBox();
    EXPECT_TRUE(mPane->GetFindByNameBox()->GetValue().empty());
    EXPECT_FALSE(mPane->IsShowingResults());
    CMainTree* tree = mPane->GetMainTree();
    ASSERT_TRUE(tree->GetNode(mDeep).IsOk());
    EXPECT_TRUE(tree->IsSelected(tree->GetNode(mDeep)));
}

// A file item gets its picture as it is made, long after the pane read the icons at the open: its hit
// shows that picture, as the main tree does, not the database's.
TEST_F(TreePaneTest, AHitShowsItsItemsIconEvenOneAddedAfterTheOpen)
{
    // The parent is not expanded and the icon is written after the open, so neither the tree nor
    // the icons read at the open know this item yet.
    const uint32_t file = Add(mNotes, L"note file");
    Testing::WriteIconId(mDb, file, Testing::AddPictureIcon(mDb, 200, 10, 10));
    CMainTree* tree = mPane->GetMainTree();
    // Loads the branches down to the item; without this the main tree has no node to compare with.
    tree->KvEnsureVisible(file);
    ASSERT_TRUE(tree->GetNode(file).IsOk());
    EXPECT_EQ(Testing::PictureColour(*tree, tree->GetNode(file)), wxColour(200, 10, 10));

    Type("note f");
    const CItemTree* list = mPane->GetFindByNameList();
    ASSERT_TRUE(list->GetNode(file).IsOk());
    // An index from BUILT_IN_IMAGE_COUNT on means a picture added after the built-in ones.
    EXPECT_GE(list->GetItemImage(list->GetNode(file)), BUILT_IN_IMAGE_COUNT);
    EXPECT_EQ(Testing::PictureColour(*list, list->GetNode(file)), wxColour(200, 10, 10));
}

// With nothing selected, the jump gives up before it reaches the step that empties the box.
TEST_F(TreePaneTest, EnterWithoutResultsLeavesBoxAndList)
{
    Type("zzz");
    PressEnterInBox();
    EXPECT_EQ(mPane->GetFindByNameBox()->GetValue(), "zzz");
    EXPECT_TRUE(mPane->IsShowingResults());
}

TEST_F(TreePaneTest, OnlyAClickOnAResultJumps)
{
    Type("not");
    CItemTree* list = mPane->GetFindByNameList();
    CMainTree* tree = mPane->GetMainTree();
    // The button is up, as when the arrow keys move the selection, so the nested item is not even
    // loaded in the main tree.
    list->SelectItem(list->GetNode(mDeep), wxTreeItemId(), true);
    EXPECT_TRUE(mPane->IsShowingResults());
    EXPECT_FALSE(tree->GetNode(mDeep).IsOk());
    mPane->mLeftDown = true;
    // mDeep is already selected, so the selection goes to mNotes and back to give the handler a
    // real change. The first step already hides the list, but its items stay and can still be
    // selected.
    list->SelectItem(list->GetNode(mNotes), wxTreeItemId(), true);
    list->SelectItem(list->GetNode(mDeep), wxTreeItemId(), true);
    EXPECT_FALSE(mPane->IsShowingResults());
    ASSERT_TRUE(tree->GetNode(mDeep).IsOk());
    EXPECT_TRUE(tree->IsSelected(tree->GetNode(mDeep)));
}

TEST_F(TreePaneTest, ClosingTheDatabaseEmptiesTheBoxAndTheList)
{
    Type("not");
    mDb.CloseDatabase();
    EXPECT_TRUE(mPane->GetFindByNameBox()->GetValue().empty());
    EXPECT_FALSE(mPane->IsShowingResults());
    EXPECT_FALSE(mPane->GetFindByNameList()->GetKvRoot().IsOk());
}

TEST_F(TreePaneTest, AResizeEmptiesTheBox)
{
    Type("not");
    // The size must differ from the one in SetUp, or no size event would come.
    mPane->SetSize(wxSize(420, 380));
    PumpEvents();
    EXPECT_TRUE(mPane->GetFindByNameBox()->GetValue().empty());
    EXPECT_FALSE(mPane->IsShowingResults());
}

// Opens the database before any dialog exists, so the picker has to fill its tree without an open
// event.
class TreePaneDialogTest : public Testing::TreeDbTest
{
protected:
    void SetUp() override
    {
        TreeDbTest::SetUp();
        Open();
        mItem = Add(0, L"pick me");
    }
    uint32_t mItem = 0;
};

TEST_F(TreePaneDialogTest, ThePickerRefusesTheRootAndPicksAnItem)
{
    CTreePaneDialog dialog(mFrame, &mDb, "Select an item", "Select an item that you want.");
    CMainTree* tree = dialog.GetPane()->GetMainTree();
    ASSERT_TRUE(tree->GetKvRoot().IsOk());
    DialogScript script;
    script.Interact<CTreePaneDialog>(
        [&](CTreePaneDialog& d)
        {
            // Three attempts run inside one modal loop: nothing selected, the root, then an item.
            // The first two must leave the dialog open for the next.
            tree->UnselectAll();
            Testing::PressButton(d, wxID_OK);
            tree->SelectItem(tree->GetKvRoot());
            Testing::PressButton(d, wxID_OK);
            EXPECT_EQ(d.GetItemId(), 0u);
            // Activating (double-clicking) an item picks it.
            tree->SelectItem(tree->GetNode(mItem));
            wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, tree->GetId());
            activated.SetItem(tree->GetNode(mItem));
            activated.SetEventObject(tree);
            // Tree events travel up to the parent windows, so the dialog's own table receives this
            // one.
            tree->GetEventHandler()->ProcessEvent(activated);
        });
    script.MessageBox(wxID_OK, "Calvanet").MessageBox(wxID_OK, "Calvanet");
    // The picker ends with the OK flag's value; openers look only at the picked id.
    EXPECT_EQ(dialog.ShowModal(), wxOK);
    // Entry 0 is the picker itself, so the two messages are entries 1 and 2.
    ASSERT_EQ(script.Shown().size(), 3u);
    EXPECT_EQ(script.Shown()[1].message, "Please select an item.");
    EXPECT_EQ(script.Shown()[2].message, "You cannot select the root item. Please select a different item.");
    EXPECT_EQ(dialog.GetItemId(), mItem);
}

TEST_F(TreePaneDialogTest, CancelPicksNothing)
{
    auto* dialog = new CTreePaneDialog(mFrame, &mDb, "Select an item", "Select.");
    DialogScript script;
    script.Interact<CTreePaneDialog>([](CTreePaneDialog& d) { Testing::PressButton(d, wxID_CANCEL); });
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(dialog->GetItemId(), 0u);
    // Created with new, so it is handed back through Destroy, unlike the picker on the stack in
    // the test above.
    dialog->Destroy();
}

} // namespace
} // namespace Korvel
