// The tree-list control in a real window under the GUI harness, one group of members at a time: columns,
// building and walking the tree, lazy children, cells and formatting, selection events (synchronous,
// vetoable, with the clicked column), label editing, hit testing, owned item data, dragging and line
// spacing. Mouse input is given to the row window as the toolkit would deliver it.
#include "tree_list_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/headerctrl.h>
#include <wx/imaglist.h>
#include <wx/listbase.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "gui_pump.h"

namespace Korvel
{
namespace
{

using Testing::PumpEvents;

// Records the control's events in the order they came, as "kind:text-of-node:integer".
class EventLog
{
public:
    // The handlers are bound to this object, which is no event handler of the toolkit, so nothing
    // unbinds them when it goes. The log therefore has to live for as long as the control can
    // still send events.
    explicit EventLog(CTreeListCtrl* tree) : mTree(tree)
    {
        for (const auto& type :
             {wxEVT_TREE_SEL_CHANGING, wxEVT_TREE_SEL_CHANGED, wxEVT_TREE_ITEM_EXPANDING,
              wxEVT_TREE_ITEM_EXPANDED, wxEVT_TREE_ITEM_COLLAPSING, wxEVT_TREE_ITEM_COLLAPSED,
              wxEVT_TREE_BEGIN_LABEL_EDIT, wxEVT_TREE_END_LABEL_EDIT, wxEVT_TREE_BEGIN_DRAG,
              wxEVT_TREE_END_DRAG, wxEVT_TREE_ITEM_ACTIVATED, wxEVT_TREE_ITEM_MENU})
            tree->Bind(type, &EventLog::OnTree, this);
        // Header clicks arrive as list events, a different event class without a node, and so need
        // a handler of their own.
        tree->Bind(wxEVT_LIST_COL_CLICK, &EventLog::OnList, this);
        tree->Bind(wxEVT_LIST_COL_RIGHT_CLICK, &EventLog::OnList, this);
    }

    std::vector<std::string> entries;
    // Runs inside the handler, before the entry is kept; may veto or allow.
    std::function<void(wxTreeEvent&)> react;

private:
    // Event types are variables that get their values at run time and cannot be case labels, hence
    // the chain of comparisons. A type bound in the constructor but not named here would be logged
    // as "other".
    static std::string Kind(wxEventType type)
    {
        if (type == wxEVT_TREE_SEL_CHANGING)
            return "changing";
        if (type == wxEVT_TREE_SEL_CHANGED)
            return "changed";
        if (type == wxEVT_TREE_ITEM_EXPANDING)
            return "expanding";
        if (type == wxEVT_TREE_ITEM_EXPANDED)
            return "expanded";
        if (type == wxEVT_TREE_ITEM_COLLAPSING)
            return "collapsing";
        if (type == wxEVT_TREE_ITEM_COLLAPSED)
            return "collapsed";
        if (type == wxEVT_TREE_BEGIN_LABEL_EDIT)
            return "begin-edit";
        if (type == wxEVT_TREE_END_LABEL_EDIT)
            return "end-edit";
        if (type == wxEVT_TREE_BEGIN_DRAG)
            return "begin-drag";
        if (type == wxEVT_TREE_END_DRAG)
            return "end-drag";
        if (type == wxEVT_TREE_ITEM_ACTIVATED)
            return "activated";
        if (type == wxEVT_TREE_ITEM_MENU)
            return "menu";
        if (type == wxEVT_LIST_COL_CLICK)
            return "col-click";
        if (type == wxEVT_LIST_COL_RIGHT_CLICK)
            return "col-right-click";
        return "other";
    }

    // The event is not skipped, so it ends here: handlers that would come after this one, and the
    // parent windows, do not get it.
    void OnTree(wxTreeEvent& event)
    {
        if (react)
            react(event);
        // The text is read while the event is still being handled, so an entry shows the node as
        // it is at that moment, after react has run. An event without a node is written with "-".
        std::string text =
            event.GetItem().IsOk() ? std::string(mTree->GetItemText(event.GetItem()).utf8_str()) : "-";
        std::string entry = Kind(event.GetEventType()) + ":" + text + ":" + std::to_string(event.GetInt());
        // The label carried by the event is the proposed text, while the node still has its old
        // one. Renaming "a" to "renamed" thus gives "end-edit:a:0:renamed", and a cancelled edit
        // has ":cancelled" added.
        if (event.GetEventType() == wxEVT_TREE_END_LABEL_EDIT)
            entry += std::string(":") + std::string(event.GetLabel().utf8_str()) +
                     (event.IsEditCancelled() ? ":cancelled" : "");
        entries.push_back(entry);
    }

    void OnList(wxListEvent& event)
    {
        entries.push_back(Kind(event.GetEventType()) + ":" + std::to_string(event.GetColumn()));
    }

    // Not owned; the handlers need it to read the texts of the nodes.
    CTreeListCtrl* mTree;
};

// Gives each test a shown window with three columns, a log and an empty tree below a hidden root.
// A test that wants another style calls Make again; node ids and log entries from before that call
// are then worthless.
class TreeListTest : public ::testing::Test
{
protected:
    void SetUp() override { Make(wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_HIDE_ROOT); }

    void Make(long style)
    {
        if (mFrame)
        {
            // Destroying a frame only schedules it for deletion. Pumping the events lets it go
            // now, together with its control, while the log its handlers point to still exists.
            mFrame->Destroy();
            PumpEvents();
        }
        mFrame = new wxFrame(nullptr, wxID_ANY, "tree list", wxDefaultPosition, wxSize(500, 400));
        tree = new CTreeListCtrl(mFrame, 10002, wxDefaultPosition, wxDefaultSize, style);
        // Only this column is made editable; the label editing tests depend on that. The other two
        // are added with the default flags, which the flag tests compare with each other.
        tree->AddColumn("Title", "Label", 200, wxALIGN_LEFT, -1, true, true);
        tree->AddColumn("Type", "Type", 100);
        tree->AddColumn("Size", "Size", 80, wxALIGN_RIGHT);
        mFrame->Show();
        // The window is shown and its pending events are handled before a test asks for rectangles
        // or sizes, which depend on the finished layout.
        PumpEvents();
        // The log is made for the new control and replaces the old one only here, after the old
        // control has gone.
        log = std::make_unique<EventLog>(tree);
        root = tree->AddRoot("root");
    }

    // A point inside a node's row, in a column, at `dx` pixels into the cell.
    wxPoint PointIn(const wxTreeItemId& node, int column, int dx = 30)
    {
        // A node without a rectangle fails the test at this point instead of yielding a position
        // that means nothing, so callers first make sure that its row is shown.
        wxRect row;
        EXPECT_TRUE(tree->GetBoundingRect(node, row));
        // Hidden columns add nothing. With the widths 200, 100 and 80, column 2 at the default dx
        // lies 330 pixels from the row's left edge, and 230 once column 1 is hidden. The default
        // of 30 is past the expander slot of a top-level node, so a click there selects and does
        // not toggle.
        int left = 0;
        for (int c = 0; c < column; ++c)
            left += tree->IsColumnShown(c) ? tree->GetColumnWidth(c) : 0;
        return wxPoint(row.x + left + dx, row.y + row.height / 2);
    }

    // Mouse input as the toolkit delivers it to the row window; `at` is in the control's coordinates.
    void Mouse(wxEventType type, const wxPoint& at, bool leftDown = false, bool control = false)
    {
        // The rows are drawn in a child window of the control. The event has to go to that window,
        // in its own coordinates, so the child's position is subtracted below.
        wxWindow* rows = tree->GetMainWindow();
        wxMouseEvent event(type);
        event.SetEventObject(rows);
        event.SetPosition(at - rows->GetPosition());
        // A press implies that the button is down. A motion needs the flag from the caller, since
        // motion with the button held is what makes a drag; a release is sent without it.
        event.SetLeftDown(leftDown || type == wxEVT_LEFT_DOWN);
        event.SetControlDown(control);
        // The event is handled before this call returns, so a test can look at the outcome at once
        // without pumping.
        rows->GetEventHandler()->ProcessEvent(event);
    }

    // The control key is passed with the release as well as the press, because a selected row is
    // taken out of a multiple selection only when the button comes up.
    void Click(const wxPoint& at, bool control = false)
    {
        Mouse(wxEVT_LEFT_DOWN, at, true, control);
        Mouse(wxEVT_LEFT_UP, at, false, control);
    }

    // Sends the key-down event alone to the row window, which needs no focus for it. No character
    // or key-up event follows as it would from a keyboard.
    void Key(int code)
    {
        wxWindow* rows = tree->GetMainWindow();
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(rows);
        rows->GetEventHandler()->ProcessEvent(event);
    }

    wxTreeItemId Add(const wxTreeItemId& parent, const char* text) { return tree->AppendItem(parent, text); }

    // Joins the texts of the direct children in order, so that one string comparison checks both
    // which nodes are there and how they are arranged. Grandchildren are left out.
    std::string Children(const wxTreeItemId& parent)
    {
        std::string out;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk();
             c = tree->GetNextChild(parent, cookie))
            out += tree->GetItemText(c).utf8_str();
        return out;
    }

    wxFrame* mFrame = nullptr;
    CTreeListCtrl* tree = nullptr;
    std::unique_ptr<EventLog> log;
    wxTreeItemId root;
};

// --- columns ---

TEST_F(TreeListTest, ColumnsAreFoundByInternalNameAndKeepTheirCellsWhenOthersAreInserted)
{
    const wxTreeItemId a = Add(root, "a");
    // The cell is written while the type column has index 1 and read back below at index 2, after
    // another column has moved in before it. The new column must start out empty and not inherit
    // the text.
    tree->SetItemText(a, tree->ColByIname("Type"), "Folder");
    EXPECT_EQ(tree->InsertColumn(1, "Save?", "Save", 100, wxALIGN_CENTRE), 1);
    EXPECT_EQ(tree->ColByIname("Save"), 1);
    EXPECT_EQ(tree->ColByIname("Type"), 2);
    EXPECT_EQ(tree->ColByIname("Missing"), -1);
    // The wide names find the same columns.
    EXPECT_EQ(tree->ColByIname(L"Save"), 1);
    EXPECT_EQ(tree->ColByIname(L"Type"), 2);
    // A prefix of a name and an empty name must both miss, so the lookup has to compare whole
    // names.
    EXPECT_EQ(tree->ColByIname(L"Typ"), -1);
    EXPECT_EQ(tree->ColByIname(L""), -1);
    EXPECT_EQ(tree->GetItemText(a, 2), "Folder");
    EXPECT_EQ(tree->GetItemText(a, 1), "");
    EXPECT_EQ(tree->GetItemText(a), "a");
    const CTreeListColumnInfo save = tree->GetColumn(1);
    EXPECT_EQ(save.GetInternalName(), "Save");
    EXPECT_EQ(save.GetText(), "Save?");
    EXPECT_EQ(save.GetWidth(), 100);
    EXPECT_EQ(save.GetAlignment(), wxALIGN_CENTRE);
    EXPECT_TRUE(save.IsShown());
    EXPECT_EQ(tree->GetColumnCount(), 4);
    EXPECT_TRUE(tree->GetColumn(0).IsEditable());
    EXPECT_EQ(tree->GetMainColumn(), 0);
}

TEST_F(TreeListTest, ACellTakesEachNewTextWhateverItsLengthAndKeepsAnEqualOne)
{
    const wxTreeItemId a = Add(root, "a");
    // One cell is written over and over, so each text meets the one before it: "Fold" has to cut
    // "Folder" short, and the second "Folders" meets an equal text.
    const int type = tree->ColByIname("Type");
    // Shorter, a prefix, longer, equal, with a NUL inside, empty: each reads back as written.
    const wxString texts[] = {"Folder", "Fold", "Folder", "Folders", "Folders", wxString(L"F\0x", 3),
                              "",       "a"};
    for (const wxString& text : texts)
    {
        tree->SetItemText(a, type, text);
        EXPECT_EQ(tree->GetItemText(a, type), text);
        // The text with the NUL inside has a length of 3. Code that treated it as a C string would
        // stop after the first letter, and the length would show it.
        EXPECT_EQ(tree->GetItemText(a, type).length(), text.length());
    }
    // Writing the title must not disturb the other cell, which still has the last text of the
    // loop, "a".
    tree->SetItemText(a, "b");
    EXPECT_EQ(tree->GetItemText(a), "b");
    EXPECT_EQ(tree->GetItemText(a, type), "a");
    // The same through the view.
    for (const wxString& text : texts)
    {
        // The view is built with an explicit length for the same reason: without it the text would
        // end at the inner NUL.
        tree->SetItemTextView(a, type, std::wstring_view(text.wc_str(), text.length()));
        EXPECT_EQ(tree->GetItemText(a, type), text);
        EXPECT_EQ(tree->GetItemText(a, type).length(), text.length());
    }
}

// A column's maker answers for the cells without a text of their own, when they are read or drawn and
// not before; a text set on a cell wins, and an empty one gives the cell back.
TEST_F(TreeListTest, AColumnsMakerGivesTheCellsWithoutTextOfTheirOwnWhenTheyAreRead)
{
    std::vector<wxTreeItemId> rows;
    // Far more rows than a window 400 pixels high can show, so that the last one is certain not to
    // be drawn.
    for (int i = 0; i < 300; ++i)
        rows.push_back(Add(root, std::to_string(i).c_str()));
    const int type = tree->ColByIname("Type");
    std::vector<int> asked(rows.size(), 0);
    tree->SetColumnTextMaker(type,
                             [&](const wxTreeItemId& node)
                             {
                                 // The maker finds out its row from the title column. Reading its
                                 // own column here would call the maker again without end, as that
                                 // cell has no text of its own.
                                 const int i = std::stoi(std::string(tree->GetItemText(node).utf8_str()));
                                 ++asked[i];
                                 return wxString::Format("made %d", i);
                             });
    // Refresh only marks the window as needing a paint and Update asks for it at once; pumping
    // covers platforms that still put it off.
    tree->Refresh();
    tree->Update();
    PumpEvents();
    // Only a count above zero is required, because how often a row is drawn is up to the window
    // system.
    EXPECT_GT(asked[0], 0) << "a drawn row is made";
    EXPECT_EQ(asked[299], 0) << "a row out of view is not";

    EXPECT_EQ(tree->GetItemText(rows[299], type), "made 299");
    EXPECT_EQ(tree->GetItemText(rows[5]), "5") << "other columns keep their own texts";
    tree->SetItemText(rows[7], type, "own");
    EXPECT_EQ(tree->GetItemText(rows[7], type), "own");
    tree->SetItemText(rows[7], type, "");
    // The emptied cell is back with the maker, whereas the same cell reads as empty once the maker
    // is removed below.
    EXPECT_EQ(tree->GetItemText(rows[7], type), "made 7");
    tree->SetColumnTextMaker(type, nullptr);
    EXPECT_EQ(tree->GetItemText(rows[7], type), "");
}

// One flag of a column as its setter and getter, held as member pointers so that a single test
// body serves all the flags.
struct FlagCase
{
    const char* name;
    void (CTreeListCtrl::*set)(int, bool);
    bool (CTreeListCtrl::*get)(int) const;
    bool initial; // of the "Type" column as the fixture adds it
};

class TreeListColumnFlags : public TreeListTest, public ::testing::WithParamInterface<FlagCase>
{
};

TEST_P(TreeListColumnFlags, SetsAndReadsBackOneColumnOnly)
{
    const FlagCase& c = GetParam();
    EXPECT_EQ((tree->*c.get)(1), c.initial) << c.name;
    (tree->*c.set)(1, !c.initial);
    EXPECT_EQ((tree->*c.get)(1), !c.initial) << c.name;
    // The neighbour is compared with the initial value of column 1, which works only while the
    // fixture adds both columns with the same flags.
    EXPECT_EQ((tree->*c.get)(2), c.initial) << c.name << ": the next column is untouched";
    (tree->*c.set)(1, c.initial);
    EXPECT_EQ((tree->*c.get)(1), c.initial) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Flags, TreeListColumnFlags,
                         ::testing::Values(FlagCase{"shown", &CTreeListCtrl::SetColumnShown,
                                                    &CTreeListCtrl::IsColumnShown, true},
                                           FlagCase{"hidable", &CTreeListCtrl::SetColumnHidable,
                                                    &CTreeListCtrl::IsColumnHidable, true},
                                           FlagCase{"editable", &CTreeListCtrl::SetColumnEditable,
                                                    &CTreeListCtrl::IsColumnEditable, false}));

TEST_F(TreeListTest, HiddenColumnsTakeNoRoomAndRedistributeFillsTheWidth)
{
    const wxTreeItemId a = Add(root, "a");
    tree->SetColumnShown(1, false);
    int flags = 0, column = -1;
    // The title is 200 wide, so 205 lies five pixels into whatever column is shown next.
    tree->HitTest(PointIn(a, 0, 205), flags, column);
    EXPECT_EQ(column, 2) << "right of the title lies the size column now";
    tree->SetColumnAlignment(2, wxALIGN_LEFT);
    EXPECT_EQ(tree->GetColumnAlignment(2), wxALIGN_LEFT);
    tree->RedistributeColumns();
    // The client width of the row window is the measure, and not that of the frame, since a scroll
    // bar or border would make the two differ.
    const int width = tree->GetMainWindow()->GetClientSize().x;
    EXPECT_EQ(tree->GetColumnWidth(0) + tree->GetColumnWidth(2), width);
    EXPECT_EQ(tree->GetColumnWidth(1), 100) << "a hidden column keeps its width";
}

class TreeListHeaderEvents : public TreeListTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TreeListHeaderEvents, AHeaderClickReachesTheControlAsAListEventWithItsColumn)
{
    const bool right = GetParam();
    // The event is handed to the header window itself, so the test covers the way by which the
    // control turns a header event into a list event of its own.
    wxHeaderCtrlEvent click(right ? wxEVT_HEADER_RIGHT_CLICK : wxEVT_HEADER_CLICK, wxID_ANY);
    click.SetColumn(2);
    click.SetEventObject(tree->GetHeaderWindow());
    tree->GetHeaderWindow()->GetEventHandler()->ProcessEvent(click);
    // The size is asserted first, because reading entry 0 of an empty log would be undefined.
    ASSERT_EQ(log->entries.size(), 1u);
    EXPECT_EQ(log->entries[0], right ? "col-right-click:2" : "col-click:2");
}

INSTANTIATE_TEST_SUITE_P(LeftAndRight, TreeListHeaderEvents, ::testing::Values(false, true));

// --- building and walking ---

TEST_F(TreeListTest, AppendPrependAndInsertAfterASiblingPlaceNodesInOrder)
{
    // The order grows step by step: b, ab, abd, abcd, 0abcd and finally 0^abcd.
    const wxTreeItemId b = Add(root, "b");
    tree->PrependItem(root, "a");
    tree->AppendItem(root, "d");
    tree->InsertItem(root, b, "c");
    // An invalid id in place of the sibling to insert after puts the node first.
    tree->InsertItem(root, wxTreeItemId(), "0");
    // The cast picks the overload that takes a position; the node goes before the child that has
    // index 1 so far.
    tree->InsertItem(root, size_t(1), "^");
    // A text taken over is the last child's, with its image.
    std::wstring taken(L"e, a title longer than a short string holds");
    const wxTreeItemId e = tree->AppendItemTakingText(root, std::move(taken), 3);
    EXPECT_EQ(tree->GetItemText(e), "e, a title longer than a short string holds");
    EXPECT_EQ(tree->GetItemImage(e), 3);
    tree->Delete(e);
    EXPECT_EQ(Children(root), "0^abcd");
    EXPECT_EQ(tree->GetItemText(tree->GetLastChild(root)), "d");
    EXPECT_EQ(tree->GetItemText(tree->GetNextSibling(b)), "c");
    EXPECT_EQ(tree->GetItemText(tree->GetPrevSibling(b)), "a");
}

TEST_F(TreeListTest, CookiesWalkChildrenBothWaysFromTheChildReached)
{
    for (const char* t : {"a", "b", "c", "d"})
        Add(root, t);
    wxTreeItemIdValue cookie;
    tree->GetFirstChild(root, cookie);
    // The cookie stands for the child returned last. After a, b and c it is at c, so stepping back
    // gives b and then a, and a further step gives an invalid id.
    tree->GetNextChild(root, cookie);
    const wxTreeItemId c = tree->GetNextChild(root, cookie);
    EXPECT_EQ(tree->GetItemText(c), "c");
    EXPECT_EQ(tree->GetItemText(tree->GetPrevChild(root, cookie)), "b")
        << "steps back from the child reached";
    EXPECT_EQ(tree->GetItemText(tree->GetPrevChild(root, cookie)), "a");
    EXPECT_FALSE(tree->GetPrevChild(root, cookie).IsOk());
    std::string backwards;
    for (wxTreeItemId n = tree->GetLastChild(root, cookie); n.IsOk(); n = tree->GetPrevChild(root, cookie))
        backwards += tree->GetItemText(n).utf8_str();
    EXPECT_EQ(backwards, "dcba");
    // A node without children gives an invalid id at once, which is what ends the loops over
    // children.
    EXPECT_FALSE(tree->GetFirstChild(c, cookie).IsOk());
}

TEST_F(TreeListTest, GetNextIsDepthFirstOverCollapsedNodesAndCountsAreRecursive)
{
    const wxTreeItemId a = Add(root, "a");
    const wxTreeItemId a1 = Add(a, "1");
    Add(a1, "x");
    Add(a, "2");
    Add(root, "b");
    // The walk below is meant to cover nodes that have no row on the screen, so the test first
    // makes sure that the node really is collapsed.
    EXPECT_FALSE(tree->IsExpanded(a));
    std::string order;
    for (wxTreeItemId n = root; n.IsOk(); n = tree->GetNext(n))
        order += tree->GetItemText(n).utf8_str();
    EXPECT_EQ(order, "roota1x2b");
    // The count below a node leaves the node out: a, 1, x, 2 and b make 5. GetCount takes in the
    // root and gives 6.
    EXPECT_EQ(tree->GetChildrenCount(root), 5u);
    EXPECT_EQ(tree->GetChildrenCount(root, false), 2u);
    EXPECT_EQ(tree->GetItemLevel(a1), 2);
    EXPECT_EQ(tree->GetItemLevel(root), 0);
    EXPECT_EQ(tree->GetItemParent(a1), a);
    EXPECT_FALSE(tree->GetItemParent(root).IsOk());
    EXPECT_EQ(tree->GetCount(), 6u);
}

TEST_F(TreeListTest, DeleteRemovesTheSubtreeAndDeleteChildrenKeepsTheNodeAndItsExpander)
{
    const wxTreeItemId a = Add(root, "a");
    // The inner call returns the new node, under which the outer one adds its own, so deleting the
    // top node has to remove two levels.
    Add(Add(a, "1"), "x");
    const wxTreeItemId b = Add(root, "b");
    tree->SetItemHasChildren(b);
    Add(b, "y");
    tree->DeleteChildren(b);
    EXPECT_EQ(tree->GetChildrenCount(b), 0u);
    EXPECT_TRUE(tree->ItemHasChildren(b)) << "the expander mark stays";
    tree->Delete(a);
    EXPECT_EQ(Children(root), "b");
    EXPECT_EQ(tree->GetChildrenCount(root), 1u);
    tree->DeleteRoot();
    EXPECT_FALSE(tree->GetRootItem().IsOk());
    EXPECT_EQ(tree->GetCount(), 0u);
    // The old id died with the tree, so the fixture's root is set anew before anything uses it
    // again.
    root = tree->AddRoot("again");
    EXPECT_TRUE(root.IsOk());
}

// --- lazy children ---

TEST_F(TreeListTest, TenThousandLazyRowsLoadWhenTheirParentsExpand)
{
    // Every parent shows an expander before it has children; the first expansion fills it with 100.
    std::vector<wxTreeItemId> parents;
    for (int i = 0; i < 100; ++i)
    {
        // The row gets only a mark that makes it expandable. It has no children yet, and without
        // the mark an expansion would send no event to fill it.
        parents.push_back(tree->AppendItem(root, wxString::Format("p%d", i)));
        tree->SetItemHasChildren(parents.back());
    }
    int fills = 0;
    // Fills a node while its expanding event is being handled, so the children exist before the
    // expansion goes on. The child count guards against a second filling, since the same event
    // comes with each later expansion.
    log->react = [&](wxTreeEvent& event)
    {
        if (event.GetEventType() != wxEVT_TREE_ITEM_EXPANDING ||
            tree->GetChildrenCount(event.GetItem(), false))
            return;
        ++fills;
        for (int k = 0; k < 100; ++k)
            tree->AppendItem(event.GetItem(), wxString::Format("c%d", k));
    };
    for (const wxTreeItemId& parent : parents)
        tree->Expand(parent);
    EXPECT_EQ(fills, 100);
    // 100 parents and 100 * 100 children make 10100 nodes, and as all parents are expanded the
    // walk below must meet the same number of rows.
    EXPECT_EQ(tree->GetChildrenCount(root), 10100u);
    // The rows follow the parents: p0, its 100 children, p1, ...
    wxTreeItemId row = tree->GetFirstVisibleItem();
    size_t rows = 0;
    for (; row.IsOk(); row = tree->GetNextVisible(row))
        ++rows;
    EXPECT_EQ(rows, 10100u);
    EXPECT_EQ(tree->GetItemText(tree->GetNextVisible(parents[1])), "c0");
    // Scrolling to the very last row and selecting it.
    const wxTreeItemId last = tree->GetLastChild(parents.back());
    tree->EnsureVisible(last);
    EXPECT_TRUE(tree->IsVisible(last));
    EXPECT_FALSE(tree->IsVisible(parents[0]));
    EXPECT_TRUE(tree->SelectItem(last));
    EXPECT_EQ(tree->GetSelection(), last);
    // Collapsing one in the middle takes its rows away and expanding again does not fill twice.
    tree->Collapse(parents[50]);
    // With its children gone from the rows, the next row is the following parent. The children
    // themselves are kept, which is why the second expansion finds them and fills nothing.
    EXPECT_EQ(tree->GetItemText(tree->GetNextVisible(parents[50])), "p51");
    tree->Expand(parents[50]);
    EXPECT_EQ(fills, 100);
    EXPECT_EQ(tree->GetItemText(tree->GetNextVisible(parents[50])), "c0");
}

TEST_F(TreeListTest, EnsureVisibleExpandsEachCollapsedAncestorFromTheTopSoEachCanLoadTheNext)
{
    const wxTreeItemId a = Add(root, "a");
    tree->SetItemHasChildren(a);
    std::vector<std::string> loaded;
    log->react = [&](wxTreeEvent& event)
    {
        if (event.GetEventType() != wxEVT_TREE_ITEM_EXPANDING ||
            tree->GetChildrenCount(event.GetItem(), false))
            return;
        const std::string name(tree->GetItemText(event.GetItem()).utf8_str());
        loaded.push_back(name);
        // Each new child has a name one letter longer and a mark of its own: "a" loads "aa", which
        // loads "aaa". That last one is expanded too, but adds nothing because its name has three
        // letters.
        if (name.size() < 3)
            tree->SetItemHasChildren(tree->AppendItem(event.GetItem(), name + "a"));
    };
    tree->ExpandAll(a);
    EXPECT_EQ(loaded, (std::vector<std::string>{"a", "aa", "aaa"}));
    // The last child of the last child of "a" is "aaa". Collapsing the top node takes its row
    // away, so it has no rectangle until EnsureVisible has opened the way to it.
    const wxTreeItemId deepest = tree->GetLastChild(tree->GetLastChild(a));
    tree->Collapse(a);
    tree->EnsureVisible(deepest);
    EXPECT_TRUE(tree->IsExpanded(a));
    wxRect rect;
    EXPECT_TRUE(tree->GetBoundingRect(deepest, rect));
}

TEST_F(TreeListTest, AVetoedExpansionLeavesTheNodeCollapsedWithoutTheExpandedEvent)
{
    const wxTreeItemId a = Add(root, "a");
    Add(a, "x");
    log->react = [](wxTreeEvent& event)
    {
        // Only the first event can be vetoed to any effect here; the one that reports the finished
        // expansion must then not come at all.
        if (event.GetEventType() == wxEVT_TREE_ITEM_EXPANDING)
            event.Veto();
    };
    tree->Expand(a);
    EXPECT_FALSE(tree->IsExpanded(a));
    EXPECT_EQ(log->entries, (std::vector<std::string>{"expanding:a:0"}));
    log->react = nullptr;
    // The first toggle expands and the second collapses. The log is not cleared before, so the
    // vetoed attempt still heads the list.
    tree->Toggle(a);
    tree->Toggle(a);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"expanding:a:0", "expanding:a:0", "expanded:a:0",
                                                      "collapsing:a:0", "collapsed:a:0"}));
    log->entries.clear();
    tree->Expand(Add(root, "leaf"));
    EXPECT_TRUE(log->entries.empty()) << "a node without children or mark does not expand";
}

TEST_F(TreeListTest, AnUnknownExpanderIsAskedOnceWhenItsRowIsDrawnOrItCountsAndNeverBefore)
{
    // Every third row has children by the asker's word; the rows are many more than the view holds.
    std::vector<wxTreeItemId> rows;
    for (int i = 0; i < 300; ++i)
    {
        rows.push_back(Add(root, std::to_string(i).c_str()));
        // Marks the expander as undecided, which differs from having none: the asker is consulted
        // later, when the answer is first needed.
        tree->SetItemHasChildrenUnknown(rows.back());
    }
    std::vector<int> asked(rows.size(), 0);
    tree->SetHasChildrenAsker(
        [&](const wxTreeItemId& node)
        {
            const int i = std::stoi(std::string(tree->GetItemText(node).utf8_str()));
            ++asked[i];
            return i % 3 == 0;
        });
    // Counts the rows asked at least once and not the calls; repeated calls for one row show up in
    // the maximum checked further down.
    const auto total = [&] { return std::count_if(asked.begin(), asked.end(), [](int n) { return n > 0; }); };
    EXPECT_EQ(total(), 0) << "filling asks nothing";

    // Drawing asks for the rows in view, each once however often they are drawn.
    tree->Refresh();
    tree->Update();
    PumpEvents();
    // The second round of painting is the point of the test: it has to use the stored answers, so
    // the largest count stays at 1.
    tree->Refresh();
    tree->Update();
    PumpEvents();
    EXPECT_GT(asked[0], 0);
    EXPECT_LT(total(), 100) << "rows out of view are not asked";
    EXPECT_EQ(*std::max_element(asked.begin(), asked.end()), 1);

    // Out of view: asked when a caller wants to know, when expanded, or when a key moves on it.
    EXPECT_TRUE(tree->ItemHasChildren(rows[150]));
    EXPECT_FALSE(tree->ItemHasChildren(rows[151]));
    EXPECT_FALSE(tree->ItemHasChildren(rows[151]));
    EXPECT_EQ(asked[151], 1);
    log->entries.clear();
    // 201 is divisible by 3 and expands although it has no child yet; the asker's word is enough.
    // 202 is not divisible by 3, is asked once and sends no event.
    tree->Expand(rows[201]);
    tree->Expand(rows[202]);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"expanding:201:0", "expanded:201:0"}))
        << "a row the asker gives no children does not expand";
    EXPECT_EQ(asked[202], 1);
    // The selection is set by code, so the row need not be scrolled into view beforehand. 210 is
    // divisible by 3, so the right arrow expands it.
    tree->SelectItem(rows[210]);
    Key(WXK_RIGHT);
    EXPECT_TRUE(tree->IsExpanded(rows[210]));
    EXPECT_EQ(asked[210], 1);

    // A word given before the asker was needed settles it; a row with children of its own needs no word.
    tree->SetItemHasChildren(rows[250], true);
    tree->SetItemHasChildren(rows[252], false);
    Add(rows[253], "child");
    EXPECT_TRUE(tree->ItemHasChildren(rows[250]));
    EXPECT_FALSE(tree->ItemHasChildren(rows[252]));
    EXPECT_TRUE(tree->ItemHasChildren(rows[253]));
    EXPECT_EQ(asked[250] + asked[252] + asked[253], 0);
    // Without an asker, an unknown expander is none.
    tree->SetHasChildrenAsker(nullptr);
    // The asker would have said yes to 270, but the row was not asked while there was one, so no
    // stored answer can stand in for it.
    EXPECT_FALSE(tree->ItemHasChildren(rows[270]));
}

// --- cells and formatting ---

struct ColourCase
{
    // Shown with each failing check, as the member pointers beside it would say nothing to a
    // reader.
    const char* name;
    void (CTreeListCtrl::*set)(const wxTreeItemId&, const wxColour&);
    wxColour (CTreeListCtrl::*get)(const wxTreeItemId&) const;
};

class TreeListColours : public TreeListTest, public ::testing::WithParamInterface<ColourCase>
{
};

TEST_P(TreeListColours, NeverSetIsNotOkAndASetColourReadsBack)
{
    const ColourCase& c = GetParam();
    const wxTreeItemId a = Add(root, "a");
    EXPECT_FALSE((tree->*c.get)(a).IsOk()) << c.name;
    (tree->*c.set)(a, wxColour(10, 20, 30));
    EXPECT_EQ((tree->*c.get)(a), wxColour(10, 20, 30)) << c.name;
    // The second node is added after the first got its colour, which shows that the colour belongs
    // to the node and does not become a default for new ones.
    EXPECT_FALSE((tree->*c.get)(Add(root, "b")).IsOk()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Colours, TreeListColours,
                         ::testing::Values(ColourCase{"text", &CTreeListCtrl::SetItemTextColour,
                                                      &CTreeListCtrl::GetItemTextColour},
                                           ColourCase{"background", &CTreeListCtrl::SetItemBackgroundColour,
                                                      &CTreeListCtrl::GetItemBackgroundColour}));

TEST_F(TreeListTest, TextImagesBoldAndReferenceMarksArePerNodeAndColumn)
{
    // The control takes over the list through AssignImageList and deletes it, so the test must
    // not. Six pictures make every index used below, up to 5, a valid one when the rows are
    // painted.
    auto* images = new wxImageList(16, 16, true, 1);
    for (int i = 0; i < 6; ++i)
        images->Add(wxBitmap(16, 16));
    tree->AssignImageList(images);
    // The first number is the normal picture and the second the one for the selected state; the
    // two are kept apart.
    const wxTreeItemId a = tree->AppendItem(root, "a", 1, 2);
    EXPECT_EQ(tree->GetItemImage(a), 1);
    EXPECT_EQ(tree->GetItemImage(a, wxTreeItemIcon_Selected), 2);
    // With three arguments the middle one is the column, with two the picture goes to the main
    // column. Column 2 was given none and reads -1.
    tree->SetItemImage(a, 1, 5);
    tree->SetItemImage(a, 4);
    EXPECT_EQ(tree->GetItemImage(a, 1), 5);
    EXPECT_EQ(tree->GetItemImage(a, 2), -1);
    EXPECT_EQ(tree->GetItemImage(a), 4);
    tree->SetItemText(a, 2, "1 234 ");
    // The trailing space has to survive, so the text is not trimmed on its way in or out.
    EXPECT_EQ(tree->GetItemText(a, 2), "1 234 ");
    EXPECT_EQ(tree->GetItemText(a, 7), "") << "no such column";
    EXPECT_FALSE(tree->GetItemBold(a));
    tree->SetItemBold(a);
    EXPECT_TRUE(tree->GetItemBold(a));
    tree->SetItemReference(a);
    EXPECT_TRUE(tree->GetItemReference(a));
    tree->ShouldDrawReferenceIcons(false);
    EXPECT_FALSE(tree->DrawsReferenceIcons());
    tree->Refresh();
    PumpEvents(); // paints with all of it
    EXPECT_EQ(tree->GetImageList(), images);
}

// --- selection ---

TEST_F(TreeListTest, SelectItemSendsChangingThenChangedAtOnceAlsoForTheSelectedNode)
{
    const wxTreeItemId a = Add(root, "a");
    const wxTreeItemId b = Add(root, "b");
    EXPECT_TRUE(tree->SelectItem(a));
    // The integer of the event is the clicked column. A selection made by code has no click behind
    // it and carries -1.
    EXPECT_EQ(log->entries, (std::vector<std::string>{"changing:a:-1", "changed:a:-1"}));
    wxTreeItemId oldItem;
    log->react = [&](wxTreeEvent& event) { oldItem = event.GetOldItem(); };
    tree->SelectItem(b);
    EXPECT_EQ(oldItem, a);
    tree->SelectItem(b);
    // Three calls with two events each make six entries, so the repeated selection is reported in
    // full.
    EXPECT_EQ(log->entries.size(), 6u) << "selecting the selected node reports it again";
    EXPECT_EQ(log->entries[5], "changed:b:-1");
    EXPECT_EQ(tree->GetSelection(), b);
    EXPECT_FALSE(tree->IsSelected(a));
}

TEST_F(TreeListTest, AVetoedSelectionChangeKeepsTheOldSelectionAndSendsNoChanged)
{
    const wxTreeItemId a = Add(root, "a");
    const wxTreeItemId b = Add(root, "b");
    tree->SelectItem(a);
    log->entries.clear();
    log->react = [&](wxTreeEvent& event)
    {
        // Only the change to this node is refused, so the earlier selection stays a valid state to
        // fall back to.
        if (event.GetEventType() == wxEVT_TREE_SEL_CHANGING && event.GetItem() == b)
            event.Veto();
    };
    EXPECT_FALSE(tree->SelectItem(b));
    Click(PointIn(b, 1));
    // Both ways of selecting ask for permission: the call by code carries -1 and the click its
    // column, 1. No "changed" may follow either.
    EXPECT_EQ(log->entries, (std::vector<std::string>{"changing:b:-1", "changing:b:1"}));
    EXPECT_EQ(tree->GetSelection(), a);
    EXPECT_TRUE(tree->IsSelected(a));
    EXPECT_FALSE(tree->IsSelected(b));
}

class TreeListClickColumn : public TreeListTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(TreeListClickColumn, AClickCarriesTheClickedColumnAlsoOnTheSelectedRow)
{
    const int column = GetParam();
    const wxTreeItemId a = Add(root, "a");
    // The row is selected beforehand so that the click does not alter the selection. The pair of
    // events has to come all the same, as a listener learns the column from it.
    tree->SelectItem(a);
    log->entries.clear();
    Click(PointIn(a, column));
    const std::string c = std::to_string(column);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"changing:a:" + c, "changed:a:" + c}));
}

INSTANTIATE_TEST_SUITE_P(Columns, TreeListClickColumn, ::testing::Values(0, 1, 2));

TEST_F(TreeListTest, MultipleSelectionAddsWithControlAndListsInTreeOrder)
{
    // The control is built again with the multiple style, which replaces the tree, the log and the
    // root; nodes are added only after that.
    Make(wxTR_HAS_BUTTONS | wxTR_MULTIPLE | wxTR_HIDE_ROOT);
    const wxTreeItemId a = Add(root, "a");
    const wxTreeItemId b = Add(root, "b");
    const wxTreeItemId c = Add(root, "c");
    // The lower row is clicked first, so a list in the order of the clicks would come out as c, a
    // and fail the checks below.
    Click(PointIn(c, 0));
    Click(PointIn(a, 0), true);
    wxArrayTreeItemIds selection;
    ASSERT_EQ(tree->GetSelections(selection), 2u);
    EXPECT_EQ(selection[0], a);
    EXPECT_EQ(selection[1], c);
    // The false keeps the nodes that are already selected; with the plain call the new node would
    // be the only one left.
    tree->SelectItem(b, wxTreeItemId(), false);
    EXPECT_EQ(tree->GetSelections(selection), 3u);
    Click(PointIn(b, 0), true);
    EXPECT_FALSE(tree->IsSelected(b)) << "control-click takes a selected node out";
    log->entries.clear();
    tree->UnselectAll();
    EXPECT_EQ(tree->GetSelections(selection), 0u);
    EXPECT_TRUE(log->entries.empty()) << "unselecting everything is silent";
    // The second argument is the other end of a range: all three rows from a to c are selected,
    // though b was taken out before.
    tree->SelectItem(a, c);
    EXPECT_EQ(tree->GetSelections(selection), 3u) << "a range from a to c";
    tree->Delete(b);
    EXPECT_EQ(tree->GetSelections(selection), 2u) << "a removed node leaves the selection";
}

// Keys go to the row window, yet handlers bound to the control get them first and with the control
// as the event object. The control's own movement takes place only if such a handler skips the
// event.
TEST_F(TreeListTest, KeysReachTheControlsOwnHandlersFirstAndMoveTheSelectionOtherwise)
{
    const wxTreeItemId a = Add(root, "a");
    const wxTreeItemId b = Add(root, "b");
    tree->SelectItem(a);
    bool consume = true;
    int seen = 0;
    tree->Bind(wxEVT_KEY_DOWN,
               [&](wxKeyEvent& key)
               {
                   ++seen;
                   EXPECT_EQ(key.GetEventObject(), tree);
                   if (!consume)
                       key.Skip();
               });
    Key(WXK_DOWN);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(tree->GetSelection(), a) << "consumed by the handler";
    // The lambda holds the flag by reference, so the same handler now lets the key pass to the
    // control.
    consume = false;
    log->entries.clear();
    Key(WXK_DOWN);
    EXPECT_EQ(tree->GetSelection(), b);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"changing:b:-1", "changed:b:-1"}));
    Key(WXK_RETURN);
    EXPECT_EQ(log->entries.back(), "activated:b:0");
}

TEST_F(TreeListTest, ARightClickSelectsTheRowAndTheContextMenuEventNamesIt)
{
    Add(root, "a");
    const wxTreeItemId b = Add(root, "b");
    // The press selects the row with its column, 2, before any menu is asked for, so the menu acts
    // on the row under the pointer.
    Mouse(wxEVT_RIGHT_DOWN, PointIn(b, 2));
    EXPECT_EQ(tree->GetSelection(), b);
    // A context menu event has its position in screen coordinates, unlike the mouse events above,
    // so the point is converted first.
    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, tree->GetMainWindow()->GetId(),
                            tree->ClientToScreen(PointIn(b, 0)));
    menu.SetEventObject(tree->GetMainWindow());
    tree->GetMainWindow()->GetEventHandler()->ProcessEvent(menu);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"changing:b:2", "changed:b:2", "menu:b:0"}));
}

TEST_F(TreeListTest, ARealClickThroughTheWindowSystemSelectsTheRowUnderThePointer)
{
    // The same path as a user's click: the X server delivers it to the row window.
    Add(root, "a");
    const wxTreeItemId b = Add(root, "b");
    // Another window on top would receive the click instead, so the frame is brought forward and
    // given time to get there.
    mFrame->Raise();
    PumpEvents();
    wxUIActionSimulator input;
    input.MouseMove(tree->ClientToScreen(PointIn(b, 1)));
    input.MouseClick();
    // The click comes back through the event queue at a time of its own, so the test has to wait
    // for its effect and cannot check right away as with synthetic events.
    EXPECT_TRUE(Testing::PumpUntil([&] { return tree->IsSelected(b); }));
    ASSERT_FALSE(log->entries.empty());
    EXPECT_EQ(log->entries.back(), "changed:b:1");
}

// --- label editing ---

TEST_F(TreeListTest, LabelEditingSendsBeginAndEndAndWritesTheTextUnlessVetoed)
{
    const wxTreeItemId a = Add(root, "a");
    tree->EditLabel(a);
    // Stops the test if no edit was started, since the next line uses the pointer.
    ASSERT_NE(tree->GetEditControl(), nullptr);
    tree->GetEditControl()->SetValue("renamed");
    tree->EndEditLabel(a);
    EXPECT_EQ(tree->GetItemText(a), "renamed");
    // Both entries name the node "a", because the new text is written only after the end event has
    // passed without a veto.
    EXPECT_EQ(log->entries, (std::vector<std::string>{"begin-edit:a:0", "end-edit:a:0:renamed"}));

    log->entries.clear();
    log->react = [](wxTreeEvent& event)
    {
        // Refuses nothing but an empty label, as a program would that does not allow nameless
        // nodes; the edit that follows is therefore not affected by it.
        if (event.GetEventType() == wxEVT_TREE_END_LABEL_EDIT && event.GetLabel().empty())
            event.Veto();
    };
    tree->EditLabel(a);
    tree->GetEditControl()->SetValue("");
    tree->EndEditLabel(a);
    EXPECT_EQ(tree->GetItemText(a), "renamed") << "a vetoed end keeps the text";
    tree->EditLabel(a);
    tree->GetEditControl()->SetValue("other");
    // A cancelled edit still sends its end event, with the text typed so far and the cancelled
    // mark, so a listener that started something at the beginning can finish it.
    tree->EndEditLabel(a, true);
    EXPECT_EQ(tree->GetItemText(a), "renamed") << "a cancelled edit keeps the text";
    EXPECT_EQ(log->entries.back(), "end-edit:renamed:0:other:cancelled");
    EXPECT_EQ(tree->GetEditControl(), nullptr);
}

TEST_F(TreeListTest, AVetoedBeginOrANonEditableColumnStartsNoEdit)
{
    const wxTreeItemId a = Add(root, "a");
    // The column is refused before the begin event is sent, so the log stays empty. A vetoed begin
    // does leave its entry, as the second half shows.
    tree->EditLabel(a, 1);
    EXPECT_EQ(tree->GetEditControl(), nullptr);
    EXPECT_TRUE(log->entries.empty()) << "the type column is not editable";
    log->react = [](wxTreeEvent& event)
    {
        if (event.GetEventType() == wxEVT_TREE_BEGIN_LABEL_EDIT)
            event.Veto();
    };
    tree->EditLabel(a);
    EXPECT_EQ(tree->GetEditControl(), nullptr);
    EXPECT_EQ(log->entries, (std::vector<std::string>{"begin-edit:a:0"}));
}

// --- hit testing ---

struct HitCase
{
    const char* name;
    int column;
    int dx; // into the cell
    int flag;
};

class TreeListHitTest : public TreeListTest, public ::testing::WithParamInterface<HitCase>
{
};

TEST_P(TreeListHitTest, FindsTheNodeThePartAndTheColumn)
{
    const HitCase& c = GetParam();
    // The image part exists only with an image list that has a picture width, so the list comes
    // before the nodes.
    auto* images = new wxImageList(16, 16, true, 1);
    images->Add(wxBitmap(16, 16));
    tree->AssignImageList(images);
    const wxTreeItemId a = tree->AppendItem(root, "parent", 0);
    tree->SetItemText(a, 1, "Folder");
    // The child gives its parent an expander; without one the slot would count as indent and the
    // first case would fail.
    Add(a, "child");
    int flags = 0, column = -1;
    EXPECT_EQ(tree->HitTest(PointIn(a, c.column, c.dx), flags, column), a) << c.name;
    // Tests one bit and not the whole value, since the control may set other flags beside the
    // expected one.
    EXPECT_TRUE(flags & c.flag) << c.name << ": flags " << flags;
    EXPECT_EQ(column, c.column) << c.name;
}

// At depth 0 with the default indent of 16: expander slot [2,18), image [18,34), text from 38.
INSTANTIATE_TEST_SUITE_P(Parts, TreeListHitTest,
                         ::testing::Values(HitCase{"expander", 0, 8, wxTREE_HITTEST_ONITEMBUTTON},
                                           HitCase{"image", 0, 24, wxTREE_HITTEST_ONITEMICON},
                                           HitCase{"label", 0, 42, wxTREE_HITTEST_ONITEMLABEL},
                                           HitCase{"right of the label", 0, 190, wxTREE_HITTEST_ONITEMRIGHT},
                                           HitCase{"text of another column", 1, 5,
                                                   wxTREE_HITTEST_ONITEMLABEL}));

TEST_F(TreeListTest, NoNodeBelowTheRowsOrOverTheHeaderAndAClickOnTheExpanderToggles)
{
    const wxTreeItemId a = Add(root, "a");
    Add(a, "x");
    int flags = 0;
    // Two pixels above the lower edge of the control is far below the single row shown, but still
    // inside the window.
    EXPECT_FALSE(tree->HitTest(wxPoint(10, tree->GetClientSize().y - 2), flags).IsOk());
    EXPECT_TRUE(flags & wxTREE_HITTEST_NOWHERE);
    EXPECT_FALSE(tree->HitTest(wxPoint(10, 2), flags).IsOk()) << "the header is no row";
    // Eight pixels in lies inside the expander slot [2,18), so the click toggles the node. The log
    // must then hold no selection event.
    Click(PointIn(a, 0, 8));
    EXPECT_TRUE(tree->IsExpanded(a));
    EXPECT_EQ(log->entries, (std::vector<std::string>{"expanding:a:0", "expanded:a:0"}))
        << "and selects nothing";
}

// A user's expand or collapse, by a real click on the expander or by a real arrow key, reaches the
// screen with the scroll range of its rows already set: set only inside the paint, the scroll bar was
// drawn again in a frame of its own after the rows.
struct ToggleInput
{
    const char* name;
    bool byKey;
    // The state the test starts from, and with it the direction: an expanded node is collapsed and
    // a collapsed one expanded.
    bool expandedBefore;
};

// The test library finds this function by the type of its argument and prints the name, where it
// would otherwise show the bytes of the struct.
void PrintTo(const ToggleInput& input, std::ostream* out)
{
    *out << input.name;
}

class TreeListToggleInput : public TreeListTest, public ::testing::WithParamInterface<ToggleInput>
{
};

TEST_P(TreeListToggleInput, TheFirstPaintAfterItHasTheScrollRangeOfTheRowsShown)
{
    const ToggleInput& input = GetParam();
    // More rows than the window holds without the children too, so that each range is the rows' own.
    const wxTreeItemId a = Add(root, "a");
    // With few rows the range could be set by the window's height instead of the rows. 61 rows are
    // enough to exceed it even when the node is collapsed, and the assertion near the end confirms
    // it.
    const int siblings = 60;
    for (int k = 0; k < siblings; ++k)
        tree->AppendItem(root, wxString::Format("b%d", k));
    tree->SetItemHasChildren(a);
    // Filled as an outline fills a folder, on its first expansion.
    const size_t children = 500;
    log->react = [&](wxTreeEvent& event)
    {
        // Loads the children once, on the first expansion. In the collapse cases this happens
        // during preparation, so the input under test adds no nodes.
        if (event.GetEventType() == wxEVT_TREE_ITEM_EXPANDING && tree->GetChildrenCount(a, false) == 0)
            for (size_t k = 0; k < children; ++k)
                tree->AppendItem(a, wxString::Format("c%zu", k));
    };
    if (input.expandedBefore)
        tree->Expand(a);
    wxWindow* rows = tree->GetMainWindow();
    mFrame->Raise();
    PumpEvents();
    wxRect row;
    ASSERT_TRUE(tree->GetBoundingRect(a, row));
    wxUIActionSimulator x;
    if (input.byKey)
    {
        tree->SelectItem(a);
        // A real key goes to the window that has the focus, so the test waits until the row window
        // has it. The pointer is parked on the row beforehand, to keep its movement out of the
        // paints that are counted.
        rows->SetFocus();
        x.MouseMove(tree->ClientToScreen(PointIn(a, 1)));
        PumpEvents();
        ASSERT_TRUE(Testing::PumpUntil([&] { return rows->HasFocus(); }));
    }
    else
    {
        // The pointer is moved to the expander and the resulting events are handled before
        // counting begins, so a paint caused by hovering is not taken for the one after the click.
        x.MouseMove(tree->ClientToScreen(PointIn(a, 0, 8)));
        PumpEvents();
    }
    int paints = 0;
    int heightAtFirstPaint = -1;
    const auto onPaint = [&](wxPaintEvent& event)
    {
        // Only the first paint is measured, as a later one could hide a range that was set too
        // late. Skipping the event passes it on to the control, which still has to draw its rows.
        if (paints++ == 0)
            heightAtFirstPaint = rows->GetVirtualSize().y;
        event.Skip();
    };
    // Bound last, after all the preparation has been painted, so that the first paint seen is the
    // one that follows the input.
    rows->Bind(wxEVT_PAINT, onPaint);
    if (input.byKey)
        x.Char(input.expandedBefore ? WXK_LEFT : WXK_RIGHT);
    else
        x.MouseClick();
    const bool expandedAfter = !input.expandedBefore;
    // Waits for both the new state and a paint, since either may come first.
    EXPECT_TRUE(Testing::PumpUntil([&] { return tree->IsExpanded(a) == expandedAfter && paints > 0; }));
    // The handler refers to local variables and the window outlives this function, so it has to be
    // removed here. Unbind needs the same named object that was bound.
    rows->Unbind(wxEVT_PAINT, onPaint);
    // The hidden root has no row. Collapsed there are 1 + 60 = 61 rows, expanded 561.
    const int shown = 1 + siblings + (expandedAfter ? static_cast<int>(children) : 0);
    ASSERT_GT(shown * row.height, rows->GetClientSize().y);
    EXPECT_EQ(heightAtFirstPaint, shown * row.height);
    EXPECT_EQ(rows->GetVirtualSize().y, shown * row.height);
    EXPECT_EQ(tree->GetChildrenCount(a, false), children) << "filled once";
}

// The function at the end gives each case its own name in the test listing in place of a number,
// which is why the names have no spaces.
INSTANTIATE_TEST_SUITE_P(ClickAndKeys, TreeListToggleInput,
                         ::testing::Values(ToggleInput{"ClickExpands", false, false},
                                           ToggleInput{"ClickCollapses", false, true},
                                           ToggleInput{"RightExpands", true, false},
                                           ToggleInput{"LeftCollapses", true, true}),
                         [](const ::testing::TestParamInfo<ToggleInput>& info) { return info.param.name; });

// --- item data ---

struct CountedData : wxTreeItemData
{
    explicit CountedData(int* deleted) : deleted(deleted) {}
    // Counts each deletion in an integer of the test, which has to live longer than the object.
    ~CountedData() override { ++*deleted; }
    int* deleted;
};

TEST_F(TreeListTest, TheRowOwnsItsDataAndDeletesItWithTheRow)
{
    int deleted = 0;
    auto* first = new CountedData(&deleted);
    const wxTreeItemId a = tree->AppendItem(root, "a", -1, -1, first);
    EXPECT_EQ(tree->GetItemData(a), first);
    // The data learns the id of its node from the control when it is attached.
    EXPECT_EQ(first->GetId(), a);
    tree->SetItemData(a, new CountedData(&deleted));
    EXPECT_EQ(deleted, 1) << "replaced data is deleted";
    tree->SetItemData(Add(a, "x"), new CountedData(&deleted));
    tree->Delete(a);
    // One deletion came from the replacement; deleting the node adds two, one for its second data
    // object and one for that of its child.
    EXPECT_EQ(deleted, 3);
    tree->SetItemData(Add(root, "b"), new CountedData(&deleted));
    // The frame is destroyed inside the test and the events are pumped, because the remaining data
    // object writes to a local variable as it dies. Left until after the test, it would write to
    // memory that is no longer there.
    mFrame->Destroy();
    mFrame = nullptr;
    PumpEvents();
    EXPECT_EQ(deleted, 4) << "the control deletes what is left when it goes";
}

// --- dragging ---

class TreeListDrag : public TreeListTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TreeListDrag, ADragStartsOnlyWhenAllowedAndEndsOnTheNodeUnderThePointer)
{
    const bool allow = GetParam();
    const wxTreeItemId a = Add(root, "a");
    const wxTreeItemId b = Add(root, "b");
    log->react = [allow](wxTreeEvent& event)
    {
        // A drag has to be allowed expressly. A handler that does nothing leaves it refused, and
        // that is the other case of this test.
        if (event.GetEventType() == wxEVT_TREE_BEGIN_DRAG && allow)
            event.Allow();
    };
    const wxPoint from = PointIn(a, 0, 50);
    Mouse(wxEVT_LEFT_DOWN, from, true);
    // One pixel in each direction is below the distance that starts a drag, so the log holds just
    // the two selection events from the press.
    Mouse(wxEVT_MOTION, from + wxPoint(1, 1), true);
    EXPECT_EQ(log->entries.size(), 2u) << "a small move is no drag";
    // The pointer is over the second row by now, yet the drag begins on "a", the node where the
    // button went down. The end event names the node under the pointer at release.
    Mouse(wxEVT_MOTION, PointIn(b, 0, 50), true);
    Mouse(wxEVT_LEFT_UP, PointIn(b, 0, 50));
    std::vector<std::string> expected{"changing:a:0", "changed:a:0", "begin-drag:a:0"};
    if (allow)
        expected.push_back("end-drag:b:0");
    EXPECT_EQ(log->entries, expected);
    tree->SetDragItem(b);
    EXPECT_EQ(tree->GetDragItem(), b);
    // Called without a node, it clears the drag item, so the getter gives an invalid id.
    tree->SetDragItem();
    EXPECT_FALSE(tree->GetDragItem().IsOk());
}

INSTANTIATE_TEST_SUITE_P(AllowedOrNot, TreeListDrag, ::testing::Values(false, true));

TEST_F(TreeListTest, ACtrlDragOfASelectedRowKeepsItSelectedAndACtrlClickStillTakesItOut)
{
    Make(wxTR_HAS_BUTTONS | wxTR_MULTIPLE | wxTR_HIDE_ROOT);
    const wxTreeItemId a = Add(root, "a");
    const wxTreeItemId b = Add(root, "b");
    const wxTreeItemId c = Add(root, "c");
    log->react = [](wxTreeEvent& event)
    {
        if (event.GetEventType() == wxEVT_TREE_BEGIN_DRAG)
            event.Allow();
    };
    tree->SelectItem(a);
    tree->SelectItem(b, wxTreeItemId(), false);
    // The press must not deselect at once, since it may be the start of a drag of all selected
    // rows. The decision is left to the release.
    Mouse(wxEVT_LEFT_DOWN, PointIn(a, 0, 50), true, true);
    EXPECT_TRUE(tree->IsSelected(a)) << "the press alone changes nothing";
    Mouse(wxEVT_MOTION, PointIn(c, 0, 50), true, true);
    Mouse(wxEVT_LEFT_UP, PointIn(c, 0, 50), false, true);
    // The release ended a drag, so it no longer counts as a control-click, and both rows are still
    // selected.
    EXPECT_TRUE(tree->IsSelected(a));
    EXPECT_TRUE(tree->IsSelected(b));
    EXPECT_EQ(log->entries.back(), "end-drag:c:0");
    // The same press and release without movement between them is a click and takes the row out.
    Click(PointIn(a, 0), true);
    EXPECT_FALSE(tree->IsSelected(a));
    EXPECT_TRUE(tree->IsSelected(b));
}

// --- line spacing and the derived class's event table ---

TEST_F(TreeListTest, LineSpacingAddsToEveryRow)
{
    const wxTreeItemId a = Add(root, "a");
    const wxTreeItemId b = Add(root, "b");
    // The plain height depends on the font, so the test measures it and checks only the
    // differences.
    const int plain = tree->GetRowHeight();
    tree->SetLineSpacing(3);
    EXPECT_EQ(tree->GetLineSpacing(), 3u);
    EXPECT_EQ(tree->GetRowHeight(), plain + 3);
    tree->SetLinePadding(5);
    // The new padding replaces the 3 from before; if they were added up the row would be 8 higher
    // and not 5.
    EXPECT_EQ(tree->GetRowHeight(), plain + 5);
    wxRect ra, rb;
    ASSERT_TRUE(tree->GetBoundingRect(a, ra));
    ASSERT_TRUE(tree->GetBoundingRect(b, rb));
    // The second row begins right where the first one ends, so the distance of their tops shows
    // that the rows are laid out with the new height.
    EXPECT_EQ(rb.y - ra.y, plain + 5);
}

// A class derived from the control that listens through a static event table, the other way of the
// toolkit to connect handlers beside Bind. It stores the column of each selection change it sees.
class ListWithTable : public CTreeListCtrl
{
public:
    ListWithTable(wxWindow* parent)
        : CTreeListCtrl(parent, 10149, wxDefaultPosition, wxDefaultSize, wxTR_HIDE_ROOT)
    {
    }
    std::vector<int> columns;

private:
    void OnSelChanged(wxTreeEvent& event)
    {
        columns.push_back(event.GetInt());
        // Without this the event would end here and the frame's handler in the test would not be
        // called.
        event.Skip();
    }
    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(ListWithTable, CTreeListCtrl)
    EVT_TREE_SEL_CHANGED(wxID_ANY, ListWithTable::OnSelChanged)
wxEND_EVENT_TABLE()

TEST_F(TreeListTest, ADerivedClassesStaticEventTableSeesTheEventsAndTheParentGetsThemToo)
{
    auto* list = new ListWithTable(mFrame);
    list->AddColumn("Title", "Label", 100);
    list->AddColumn("Save?", "Save", 100);
    const wxTreeItemId a = list->AppendItem(list->AddRoot("r"), "a");
    int atParent = 0;
    mFrame->Bind(wxEVT_TREE_SEL_CHANGED,
                 [&](wxTreeEvent& event)
                 {
                     // The fixture's own control sits in the same frame and its events could climb
                     // up here as well, so only those with this list's id are counted.
                     if (event.GetId() == 10149)
                         ++atParent;
                 });
    list->SelectItem(a);
    // One entry shows that the table's handler ran exactly once, and -1 is the column of a
    // selection made by code.
    EXPECT_EQ(list->columns, (std::vector<int>{-1}));
    EXPECT_EQ(atParent, 1);
}

} // namespace
} // namespace Korvel
