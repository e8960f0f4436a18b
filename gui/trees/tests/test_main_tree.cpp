// The main tree on a real database: lazy loading level by level, every database event, sorting,
// shifting, renaming in place and icons.
#include "main_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <wx/listctrl.h>
#include <wx/mstream.h>
#include <wx/treebase.h>

#include "dialog_script.h"
#include "logger.h"
#include "tree_fixture.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;

// Each test drives the database through mDb and then reads the rows off the tree, so what is
// checked is how database events arrive there. SetUp builds the tree before the database opens,
// which is why Open() alone fills it. Adding an item reveals its row, so tests that need levels
// still unloaded close and reopen the database first. Node() finds rows by item id, with 0 for the
// root, and gives an invalid id for an item that has no row yet.
class MainTreeTest : public Testing::TreeDbTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, before mDb and mFrame are handed to the tree. The tree is a
        // child window of mFrame and is destroyed with it, so no test deletes it.
        TreeDbTest::SetUp();
        mTree = new CMainTree(&mDb, mFrame, 10002, nullptr, wxDefaultPosition, wxSize(600, 400),
                              wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_MULTIPLE | wxTR_EDIT_LABELS);
    }
    wxTreeItemId Node(uint32_t id) const { return mTree->GetNode(id); }
    // Counts the direct child rows that exist now, without descending. A folder not yet filled
    // gives 0 even when ItemHasChildren() is true, and the lazy loading tests rest on that
    // difference.
    size_t ChildNodes(uint32_t id) const { return mTree->GetChildrenCount(Node(id), false); }
    // Titles of the loaded child rows from top to bottom, so comparing the vector also checks
    // order, missing rows and duplicates. Nothing is loaded by the call.
    std::vector<wxString> Titles(uint32_t id) const
    {
        std::vector<wxString> titles;
        // The cookie carries the position of the walk, so GetFirstChild and GetNextChild must be
        // given the same one.
        wxTreeItemIdValue cookie;
        const wxTreeItemId parent = Node(id);
        for (wxTreeItemId c = mTree->GetFirstChild(parent, cookie); c.IsOk();
             c = mTree->GetNextChild(parent, cookie))
            titles.push_back(mTree->GetItemText(c));
        return titles;
    }
    // Leaves this one row selected. Tests that need a second selected row add it afterwards with
    // SelectItem and false as the last argument.
    void Select(uint32_t id)
    {
        mTree->UnselectAll();
        mTree->SelectItem(Node(id), wxTreeItemId(), true);
    }
    // Sends a label edit event as the control would; true when it was allowed.
    bool Edit(wxEventType type, uint32_t id, const wxString& label = wxString(), bool cancelled = false)
    {
        wxTreeEvent event(type, mTree->GetId());
        event.SetItem(Node(id));
        event.SetEventObject(mTree);
        event.SetLabel(label);
        event.SetEditCanceled(cancelled);
        // ProcessEvent runs the handlers before it returns, so a veto is already visible in
        // IsAllowed() below. An event that nobody vetoes counts as allowed.
        mTree->GetEventHandler()->ProcessEvent(event);
        return event.IsAllowed();
    }
    void HeaderClick(const char* iname)
    {
        wxListEvent event(wxEVT_LIST_COL_CLICK, mTree->GetId());
        // The column is looked up by its internal name, so the tests do not depend on column
        // positions.
        event.m_col = mTree->ColByIname(iname);
        event.SetEventObject(mTree);
        mTree->GetEventHandler()->ProcessEvent(event);
    }

    CMainTree* mTree = nullptr;
};

TEST_F(MainTreeTest, OpeningShowsTheRootLevelWithoutReadingDeeper)
{
    Open();
    const uint32_t folder = Add(0, L"folder");
    const uint32_t child = Add(folder, L"child");
    Add(child, L"grandchild");
    // In this first session the added rows were revealed as they came. Closing drops all rows, and
    // the reopened tree has to load them level by level.
    mDb.CloseDatabase();
    EXPECT_FALSE(mTree->GetKvRoot().IsOk());
    Open();
    const wxTreeItemId root = mTree->GetKvRoot();
    ASSERT_TRUE(root.IsOk());
    EXPECT_EQ(mTree->GetItemText(root), wxString(L"outline \u00e4.kvd"));
    EXPECT_TRUE(mTree->IsBold(root));
    EXPECT_TRUE(mTree->GetItemText(root, 1).EndsWith(" bytes"));
    ASSERT_TRUE(Node(folder).IsOk());
    EXPECT_TRUE(mTree->ItemHasChildren(Node(folder)));
    // The folder has an expander but no child rows: the tree knows that children exist without
    // having made them. The same pair of checks is repeated one level down after the expansion.
    EXPECT_EQ(ChildNodes(folder), 0u);
    EXPECT_FALSE(Node(child).IsOk());
    mTree->Expand(Node(folder));
    EXPECT_TRUE(Node(child).IsOk());
    EXPECT_TRUE(mTree->ItemHasChildren(Node(child)));
    EXPECT_EQ(ChildNodes(child), 0u);
}

TEST_F(MainTreeTest, EachRowOfAnExpandedFolderShowsAnExpanderExactlyWhenItsItemHasChildrenThen)
{
    // The rows come without asking each child; what a row shows must still be what the database holds
    // when the row is seen, also after changes elsewhere before that.
    Open();
    const uint32_t folder = Add(0, L"folder");
    const uint32_t withChild = Add(folder, L"with child");
    Add(withChild, L"grandchild");
    const uint32_t leaf = Add(folder, L"leaf");
    const uint32_t losesChild = Add(folder, L"loses its child");
    const uint32_t lost = Add(losesChild, L"deleted");
    const uint32_t givesChild = Add(folder, L"gives its child away");
    const uint32_t given = Add(givesChild, L"moved");
    const uint32_t getsChild = Add(folder, L"gets a child");
    const uint32_t onlyDeleted = Add(folder, L"only a deleted child");
    // The one child goes straight to the recycle bin. The item still has a child in the database,
    // but not a normal one, so its row must show no expander.
    ASSERT_EQ(mDb.DeleteBranch(Add(onlyDeleted, L"in the recycle bin")).mResult, RESULT_OK);
    mDb.CloseDatabase();
    Open();
    mTree->Expand(Node(folder));
    ASSERT_EQ(ChildNodes(folder), 6u);
    // Changes before any row of the folder was drawn or asked.
    ASSERT_EQ(mDb.DeleteBranch(lost).mResult, RESULT_OK);
    // One move changes two rows at once: the old parent loses its expander and the new parent
    // gains one.
    ASSERT_EQ(mDb.MoveBranch(given, getsChild).mResult, RESULT_OK);

    // What each row must show after the delete and the move, not what was true when the folder was
    // filled.
    const struct
    {
        uint32_t id;
        bool expander;
    } cases[] = {{withChild, true},   {leaf, false},     {losesChild, false},
                 {givesChild, false}, {getsChild, true}, {onlyDeleted, false}};
    // Refresh marks the window for drawing, Update draws it at once and PumpEvents handles what is
    // still queued, so the rows have been drawn before they are asked.
    mTree->Refresh();
    mTree->Update();
    Testing::PumpEvents();
    for (const auto& c : cases)
        EXPECT_EQ(mTree->ItemHasChildren(Node(c.id)), c.expander) << mTree->GetItemText(Node(c.id));
    // A child added to a row after it was seen gives it the expander.
    Add(leaf, L"new");
    EXPECT_TRUE(mTree->ItemHasChildren(Node(leaf)));
}

TEST_F(MainTreeTest, EachRowOfAnExpandedFolderShowsItsOwnValuesAlsoInColumnsShownAfterwards)
{
    // Neighbours that share a data type, switch back to an earlier one, or differ in look: a row made
    // with what the row before it found must still show its own item.
    Open();
    const uint32_t folder = Add(0, L"folder");
    const uint32_t icon = Testing::AddPictureIcon(mDb, 0, 0, 255);
    // The order of the rows matters. Types run Alpha, Beta, Alpha, reference, Beta, so a value
    // carried over from the row before, or from the last row of the same type, would show in the
    // wrong place. The times all differ, so a date taken from another row is noticed too.
    const struct
    {
        const wchar_t* title;
        const wchar_t* dataType;
        const wchar_t* formatting;
        const wchar_t* author;
        int64_t created;
        int64_t modified;
        bool withIcon;
    } rows[] = {
        {L"alpha", L"Alpha|1", L"1;3;FF0000;", L"Ann", 100000, 200000, false},
        {L"", L"Beta|2", L"", L"", 300000, 400000, false},
        {L"gamma", L"Alpha|1", L"1;4;;00FF00", L"Bo", 500000, 600000, true},
        {L"link", kReferenceDataType, L"", L"Cy", 700000, 800000, false},
        {L"delta", L"Beta|2", L"", L"Ann", 900000, 1000000, false},
    };
    std::vector<uint32_t> ids;
    for (const auto& row : rows)
    {
        Item item;
        item.ParentId_() = folder;
        item.KeyText_() = row.title;
        item.DataType_() = row.dataType;
        item.Formatting_() = row.formatting;
        item.Author_() = row.author;
        item.TimeCreated_() = row.created;
        item.TimeModified_() = row.modified;
        ASSERT_EQ(mDb.AddItem(item).mResult, RESULT_OK);
        // AddItem has filled in the new id, and ids[i] belongs to rows[i] from here on.
        ids.push_back(item.ItemId_());
        if (row.withIcon)
            Testing::WriteIconId(mDb, item.ItemId_(), icon);
    }
    mDb.CloseDatabase();
    Open();
    // Filled twice, as sorting fills a folder anew.
    for (int fill = 0; fill < 2; ++fill)
    {
        mTree->Collapse(Node(folder));
        // Deleting the rows makes the next Expand fill the folder again. Collapsing comes first so
        // that on the second round Expand has a closed node to open.
        mTree->DeleteChildren(Node(folder));
        mTree->Expand(Node(folder));
    }
    ASSERT_EQ(ChildNodes(folder), std::size(rows));
    // A later time arrives while the date columns are hidden.
    const int64_t changed = 7777777;
    // This goes to the tree alone and not to the database, which still holds 1000000 for the row.
    // A date column that read the database again when shown would give the old time.
    Item write;
    write.ItemId_() = ids[4];
    write.TimeCreated_() = rows[4].created;
    write.TimeModified_() = changed;
    mTree->SetItemAttributes(write, 0);
    // The columns shown as the user shows them, from the header's menu.
    for (const char* column : {"DateCreated", "DateModified", "Author"})
    {
        const int index = mTree->ColByIname(column);
        // The base control shows the column first, then the tree is told about it. Cells that were
        // not filled while the column was hidden must have their text after these two calls.
        mTree->CTreeListCtrl::SetColumnShown(index, true);
        mTree->OnColumnShow(column, true);
        ASSERT_TRUE(mTree->IsColumnShown(index));
    }
    const auto cell = [&](const wxTreeItemId& node, const char* column)
    { return mTree->GetItemText(node, mTree->ColByIname(column)).ToStdWstring(); };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const auto& row = rows[i];
        const wxTreeItemId node = Node(ids[i]);
        SCOPED_TRACE(i);
        ASSERT_TRUE(node.IsOk());
        // The back end stores its own title for an empty one, and the icon's write its own time.
        const Item stored = Read(ids[i]);
        EXPECT_EQ(mTree->GetItemText(node), *row.title ? wxString(row.title) : wxString(stored.KeyText_()));
        EXPECT_EQ(cell(node, "Type"), TypeColumnText(row.dataType, nullptr));
        EXPECT_EQ(cell(node, "Author"), row.author);
        EXPECT_EQ(cell(node, "DateCreated"), FormatItemTime(row.created));
        // Three cases: row 4 has the time given to the tree directly, row 2 the time stored when
        // its icon was written, and the others the time they were added with.
        EXPECT_EQ(cell(node, "DateModified"), FormatItemTime(i == 4         ? changed
                                                             : row.withIcon ? stored.TimeModified_()
                                                                            : row.modified));
        EXPECT_EQ(mTree->GetItemReference(node), std::wstring(row.dataType) == kReferenceDataType);
        EXPECT_EQ(mTree->IsBold(node), i == 0);
        // "1;3;FF0000;" on row 0 gives bold red text, and "1;4;;00FF00" on row 2 gives a green
        // background without bold. The other rows must return the invalid default colour, which
        // means that no colour was set.
        EXPECT_EQ(mTree->GetItemTextColour(node), i == 0 ? wxColour(255, 0, 0) : wxColour());
        EXPECT_EQ(mTree->GetItemBackgroundColour(node), i == 2 ? wxColour(0, 255, 0) : wxColour());
        if (row.withIcon)
            EXPECT_EQ(Testing::PictureColour(*mTree, node), wxColour(0, 0, 255));
        else
            EXPECT_EQ(mTree->GetItemImage(node), IMAGE_NO_ICON);
    }
}

// Expanding a folder writes the fill's entry line as shipped; reading each row's look writes only at the
// debug level, so a large folder of bold rows costs no log line per row.
TEST_F(MainTreeTest, ExpandingAFolderOfFormattedRowsWritesNoLineForEachRowAsShipped)
{
    Open();
    const uint32_t folder = Add(0, L"folder");
    for (int i = 0; i < 20; ++i)
    {
        Item item;
        item.ParentId_() = folder;
        item.KeyText_() = L"bold " + std::to_wstring(i);
        item.Formatting_() = L"1;1;";
        ASSERT_EQ(mDb.AddItem(item).mResult, RESULT_OK);
    }
    const Testing::TempDir dir;
    const std::string path = dir.File("captured.log");
    // The log is shared by the whole process, so its file and level are kept here and put back
    // after each captured expansion.
    const std::wstring previous = gLogFile.GetFilename();
    const int previousLevel = gLogFile.GetLevel();
    // Counts occurrences that do not overlap, by continuing the search behind each match. The file
    // is read anew on each call, so the result covers what was written up to then.
    const auto count = [&](const std::string& needle)
    {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        const std::string text = all.str();
        size_t n = 0;
        for (size_t at = text.find(needle); at != std::string::npos;
             at = text.find(needle, at + needle.size()))
            ++n;
        return n;
    };
    for (int level : {LOG_DETAIL, LOG_DEBUG})
    {
        SCOPED_TRACE(level);
        mTree->Collapse(Node(folder));
        mTree->DeleteChildren(Node(folder));
        // The log is redirected after the old rows are gone, so the captured text comes from the
        // Expand call alone. Clearing it keeps the lines of the first level out of the count for
        // the second.
        gLogFile.Open(Utf8ToWide(path));
        gLogFile.Clear();
        gLogFile.SetLevel(level);
        mTree->Expand(Node(folder));
        // Level and file are restored before the first assertion, since a failed ASSERT leaves the
        // test at once and would leave later tests logging to this file.
        gLogFile.SetLevel(previousLevel);
        gLogFile.Open(previous.empty() ? std::wstring(L"NUL") : previous);
        ASSERT_EQ(ChildNodes(folder), 20u);
        // The last row is bold at both levels, so the missing lines at the detail level do not
        // come from skipping the formatting.
        EXPECT_TRUE(mTree->IsBold(mTree->GetLastChild(Node(folder))));
        EXPECT_EQ(count("Korvel::CMainTree::FillChildren"), 1u);
        // With 20 rows the debug level gives 20 lines, one per row, and the detail level gives
        // none.
        EXPECT_EQ(count("Korvel::CLabelFormatting::FromString"), level == LOG_DETAIL ? 0u : 20u);
    }
}

TEST_F(MainTreeTest, ANewItemUnderANeverExpandedParentExpandsItAndShowsAllItsChildren)
{
    Open();
    const uint32_t folder = Add(0, L"folder");
    mDb.CloseDatabase();
    Open();
    mTree->Collapse(Node(folder));
    const uint32_t old = Add(folder, L"old");
    // A parent that was never expanded keeps just its expander.
    EXPECT_EQ(ChildNodes(folder), 1u);
    mDb.CloseDatabase();
    Open();
    // After this reopen the folder has one stored child and no row for it, which is the state the
    // next Add has to cope with.
    EXPECT_EQ(ChildNodes(folder), 0u);
    const uint32_t fresh = Add(folder, L"new");
    EXPECT_TRUE(mTree->IsExpanded(Node(folder)));
    EXPECT_TRUE(Node(old).IsOk());
    EXPECT_TRUE(Node(fresh).IsOk());
    // The expansion reads the children when the new item is already stored. The exact list shows
    // that it does not get a second row from the event as well.
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"old", "new"}));
}

TEST_F(MainTreeTest, ANewItemUnderALeafGivesItAnExpanderAndShowsTheItem)
{
    Open();
    const uint32_t leaf = Add(0, L"leaf");
    EXPECT_FALSE(mTree->ItemHasChildren(Node(leaf)));
    // The parent's row is loaded and has no expander, so the event must add both the expander and
    // the child row, and open the parent.
    const uint32_t child = Add(leaf, L"child");
    EXPECT_TRUE(mTree->IsExpanded(Node(leaf)));
    EXPECT_TRUE(Node(child).IsOk());
}

TEST_F(MainTreeTest, ANewItemWhoseAncestorsAreNotLoadedIsRevealed)
{
    Open();
    const uint32_t a = Add(0, L"a");
    const uint32_t b = Add(a, L"b");
    const uint32_t c = Add(b, L"c");
    mDb.CloseDatabase();
    Open();
    EXPECT_FALSE(Node(b).IsOk());
    // Of the path a, b, c just a has a row now. Showing the new item means loading and expanding
    // each level from the top down.
    const uint32_t deep = Add(c, L"deep");
    ASSERT_TRUE(Node(deep).IsOk());
    for (uint32_t ancestor : {a, b, c})
        EXPECT_TRUE(mTree->IsExpanded(Node(ancestor)));
}

TEST_F(MainTreeTest, ARestoredItemWaitsForANeverExpandedParentAndGivesALeafParentAnExpander)
{
    Open();
    const uint32_t folder = Add(0, L"folder");
    const uint32_t kept = Add(folder, L"kept");
    const uint32_t restored = Add(folder, L"restored");
    const uint32_t single = Add(0, L"single");
    const uint32_t only = Add(single, L"only");
    mDb.CloseDatabase();
    Open();
    ASSERT_EQ(mDb.DeleteBranch(restored).mResult, RESULT_OK);
    ASSERT_EQ(mDb.UndeleteBranch(restored).mResult, RESULT_OK);
    // Unlike a new item, a restored one does not open its parent. The folder still has no rows,
    // and the later Expand finds both children in the database.
    EXPECT_EQ(ChildNodes(folder), 0u);
    mTree->Expand(Node(folder));
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"kept", "restored"}));
    EXPECT_TRUE(Node(kept).IsOk());

    mTree->Expand(Node(single));
    ASSERT_EQ(mDb.DeleteBranch(only).mResult, RESULT_OK);
    // The last normal child is gone, so the expander must go with it.
    EXPECT_FALSE(mTree->ItemHasChildren(Node(single)));
    ASSERT_EQ(mDb.UndeleteBranch(only).mResult, RESULT_OK);
    EXPECT_TRUE(mTree->ItemHasChildren(Node(single)));
    // The restored item gives its parent the expander back but no row yet. The row is made by the
    // next Expand.
    EXPECT_FALSE(Node(only).IsOk());
    mTree->Expand(Node(single));
    EXPECT_TRUE(Node(only).IsOk());
}

TEST_F(MainTreeTest, WritesMovesAndDeletesKeepTheNodesCurrent)
{
    Open();
    const uint32_t from = Add(0, L"from");
    const uint32_t to = Add(0, L"to");
    const uint32_t moved = Add(from, L"moved");
    Add(to, L"there");
    mTree->Expand(Node(to));
    Item renamed;
    renamed.ItemId_() = moved;
    renamed.KeyText_() = L"renamed \u00e4";
    uint32_t rev = 0;
    ASSERT_EQ(mDb.WriteItem(renamed, 0x1, false, rev).mResult, RESULT_OK);
    EXPECT_EQ(mTree->GetItemText(Node(moved)), wxString(L"renamed \u00e4"));
    ASSERT_EQ(mDb.MoveBranch(moved, to).mResult, RESULT_OK);
    // The node follows the move and is still found by the same id. It comes after "there", the
    // child that the target already had, and keeps its new title.
    EXPECT_EQ(mTree->GetItemParent(Node(moved)), Node(to));
    EXPECT_FALSE(mTree->ItemHasChildren(Node(from)));
    EXPECT_EQ(Titles(to), (std::vector<wxString>{"there", wxString(L"renamed \u00e4")}));
    ASSERT_EQ(mDb.DeleteBranch(to).mResult, RESULT_OK);
    EXPECT_FALSE(Node(to).IsOk());
    // The moved item now lies under the deleted one, so its node must disappear as well, and
    // looking it up must not find a stale row.
    EXPECT_FALSE(Node(moved).IsOk());
}

TEST_F(MainTreeTest, ShiftingMovesTheNodeAmongItsSiblingsAndSelectsIt)
{
    Open();
    const uint32_t parent = Add(0, L"parent");
    Add(parent, L"a");
    const uint32_t b = Add(parent, L"b");
    const uint32_t c = Add(parent, L"c");
    Add(parent, L"d");
    // Each shift swaps the item with one neighbour: a b c d becomes b a c d, and moving c down
    // then gives b a d c.
    ASSERT_EQ(mDb.ShiftBranch(b, UP).mResult, RESULT_OK);
    EXPECT_EQ(Titles(parent), (std::vector<wxString>{"b", "a", "c", "d"}));
    EXPECT_TRUE(mTree->IsSelected(Node(b)));
    ASSERT_EQ(mDb.ShiftBranch(c, DOWN).mResult, RESULT_OK);
    EXPECT_EQ(Titles(parent), (std::vector<wxString>{"b", "a", "d", "c"}));
}

TEST_F(MainTreeTest, ANewItemUnderAnExpandedParentComesLastInSequence)
{
    Open();
    const uint32_t parent = Add(0, L"parent");
    Add(parent, L"a");
    const uint32_t b = Add(parent, L"b");
    const uint32_t binned = Add(parent, L"binned");
    ASSERT_EQ(mDb.ShiftBranch(b, UP).mResult, RESULT_OK);
    // A deleted sibling and a changed order come before the new item, so its place cannot be
    // guessed from the order in which the items were added.
    ASSERT_EQ(mDb.DeleteBranch(binned).mResult, RESULT_OK);
    Add(parent, L"c");
    EXPECT_EQ(Titles(parent), (std::vector<wxString>{"b", "a", "c"}));
    // Filling the folder again from the database must give the same order, so the place the row
    // got from the event agrees with the stored one.
    mTree->DeleteChildren(Node(parent));
    mTree->FillChildren(Node(parent));
    EXPECT_EQ(Titles(parent), (std::vector<wxString>{"b", "a", "c"}));
}

TEST_F(MainTreeTest, InABranchSortedByTitleAShiftedNodeGoesBackToItsPlace)
{
    Open();
    const uint32_t parent = Add(0, L"parent");
    Add(parent, L"b");
    const uint32_t a = Add(parent, L"a");
    // The mode is set in memory through the returned reference, without SortBranch. The rows do
    // not move by that, so they are deleted and filled again to be sorted.
    mTree->GetItemProperties(parent).mSortMode = ItemProperties::SORT_ALPHA;
    mTree->DeleteChildren(Node(parent));
    mTree->FillChildren(Node(parent));
    EXPECT_EQ(Titles(parent), (std::vector<wxString>{"a", "b"}));
    // The shift changes the stored sequence, but in a sorted branch the titles decide and "a"
    // stays in front of "b".
    ASSERT_EQ(mDb.ShiftBranch(a, UP).mResult, RESULT_OK);
    EXPECT_EQ(Titles(parent), (std::vector<wxString>{"a", "b"}));
}

TEST_F(MainTreeTest, SortingANodeWithoutChildrenOnlyTellsTheUser)
{
    Open();
    const uint32_t leaf = Add(0, L"leaf");
    Select(leaf);
    DialogScript script;
    // The answer is queued before the call, because SortBranch shows its box while it runs.
    script.MessageBox(wxID_OK, "Calvanet Max");
    mTree->SortBranch(ItemProperties::SORT_ALPHA);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].message.StartsWith("The currently selected item has no children"));
    // A refused sort must leave no mode behind, or children added to the item later would be
    // sorted.
    EXPECT_EQ(mTree->GetItemProperties(leaf).mSortMode, ItemProperties::SORT_UNKNOWN);
}

TEST_F(MainTreeTest, SortingACollapsedBranchLoadsItStoresTheModeAndTellsTheUser)
{
    Open();
    const uint32_t folder = Add(0, L"folder");
    // The titles mix upper and lower case on purpose. The expected order a, B, c ignores case,
    // while a comparison by character code would put "B" first.
    for (const wchar_t* t : {L"c", L"B", L"a"})
        Add(folder, t);
    mDb.CloseDatabase();
    Open();
    Select(folder);
    DialogScript script;
    script.MessageBox(wxID_OK, "Calvanet Max");
    mTree->SortBranch(ItemProperties::SORT_ALPHA);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].message.StartsWith("You sorted a collapsed branch."));
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"a", "B", "c"}));
    // The sort mode is stored with the item as 1, which lets the next session find it again.
    EXPECT_EQ(Read(folder, 0x400).SortingOrder_(), 1u);

    // Closing forgets the mode; the next open reads it again at the first fill.
    mDb.CloseDatabase();
    Open();
    // Opening does not read the mode of each row. It stays unknown until the folder is filled.
    EXPECT_EQ(mTree->GetItemProperties(folder).mSortMode, ItemProperties::SORT_UNKNOWN);
    mTree->Expand(Node(folder));
    EXPECT_EQ(mTree->GetItemProperties(folder).mSortMode, ItemProperties::SORT_ALPHA);
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"a", "B", "c"}));
    // New items under the sorted branch go to their sorted place.
    Add(folder, L"b");
    // "b" lands directly behind "B", the title that differs from it by case alone.
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"a", "B", "b", "c"}));
}

TEST_F(MainTreeTest, ANodeRenamedInASortedBranchKeepsItsPlaceAndNewItemsFollowTheWalk)
{
    Open();
    const uint32_t folder = Add(0, L"folder");
    const uint32_t a = Add(folder, L"a");
    Add(folder, L"c");
    Add(folder, L"e");
    mTree->Expand(Node(folder));
    Select(folder);
    mTree->SortBranch(ItemProperties::SORT_ALPHA);
    Add(folder, L"b");
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"a", "b", "c", "e"}));
    Item renamed;
    renamed.ItemId_() = a;
    renamed.KeyText_() = L"z";
    uint32_t rev = 0;
    // Renaming does not sort again: the row stays first although its title is now "z", so the
    // siblings are no longer in order when the next item arrives.
    ASSERT_EQ(mDb.WriteItem(renamed, 0x1, false, rev).mResult, RESULT_OK);
    // "d" sorts before the first sibling, now "z": it goes first, as the walk from the first sibling says.
    Add(folder, L"d");
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"d", "z", "b", "c", "e"}));
}

TEST_F(MainTreeTest, AFolderFilledInManualOrderThatTurnsSortedPlacesNewItemsByTheTitlesStored)
{
    // Rows filled in manual order keep no sort keys; a sorted placement among them reads the titles.
    Open();
    const uint32_t folder = Add(0, L"folder");
    for (const wchar_t* title : {L"b", L"d", L"f", L"h"})
        Add(folder, title);
    mDb.CloseDatabase();
    Open();
    mTree->Expand(Node(folder));
    // The mode changes without a new fill, so the existing rows are still those made in manual
    // order.
    mTree->GetItemProperties(folder).mSortMode = ItemProperties::SORT_ALPHA;
    // The three new titles cover the middle, the front and the end: "e" goes between "d" and "f",
    // "a" before the first row and "i" after the last.
    Add(folder, L"e");
    Add(folder, L"a");
    Add(folder, L"i");
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"a", "b", "d", "e", "f", "h", "i"}));
}

TEST_F(MainTreeTest, HeaderClicksSortOnlyByTitleOrDateWithOneNodeSelected)
{
    Open();
    const uint32_t folder = Add(0, L"folder");
    Add(folder, L"z");
    Add(folder, L"y");
    const uint32_t other = Add(0, L"other");
    mTree->Expand(Node(folder));
    Select(folder);
    // One node is selected, so the column alone is the reason that nothing is sorted.
    HeaderClick("Type");
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"z", "y"}));
    // False keeps the folder selected, so two nodes are selected now and a click on the title
    // column must do nothing.
    mTree->SelectItem(Node(other), wxTreeItemId(), false);
    HeaderClick("Label");
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"z", "y"}));
    Select(folder);
    HeaderClick("Label");
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"y", "z"}));
}

TEST_F(MainTreeTest, RenamingRefusesTheRootAndAnEmptyTitle)
{
    Open();
    const uint32_t item = Add(0, L"old");
    // Id 0 is the root, and its edit is refused when it begins, before a label can be typed.
    EXPECT_FALSE(Edit(wxEVT_TREE_BEGIN_LABEL_EDIT, 0));
    EXPECT_TRUE(Edit(wxEVT_TREE_BEGIN_LABEL_EDIT, item));
    EXPECT_FALSE(Edit(wxEVT_TREE_END_LABEL_EDIT, item, ""));
    EXPECT_EQ(Read(item).KeyText_(), L"old");
    // A cancelled edit is let through, but its label must not be written.
    EXPECT_TRUE(Edit(wxEVT_TREE_END_LABEL_EDIT, item, "ignored", true));
    EXPECT_EQ(Read(item).KeyText_(), L"old");
    // Spaces at both ends are part of the title and are kept, in the database as well as in the
    // row.
    EXPECT_TRUE(Edit(wxEVT_TREE_END_LABEL_EDIT, item, " new \u00e4 "));
    EXPECT_EQ(Read(item).KeyText_(), L" new \u00e4 ");
    EXPECT_EQ(mTree->GetItemText(Node(item)), wxString(L" new \u00e4 "));
}

TEST_F(MainTreeTest, RemovingAnIconGivesItsNodesThePictureOfNoIcon)
{
    Open();
    const uint32_t iconId = Testing::AddPictureIcon(mDb, 200, 10, 10);
    const uint32_t item = Add(0, L"pictured");
    Testing::WriteIconId(mDb, item, iconId);
    // Pictures of stored icons have indexes from 6 upwards in the image list, apart from index 1,
    // which the row must fall back to below.
    EXPECT_GE(mTree->GetItemImage(Node(item)), 6);
    EXPECT_EQ(Testing::PictureColour(*mTree, Node(item)), wxColour(200, 10, 10));
    // The item itself is not written here, so the tree has to find the rows that used the icon by
    // itself.
    ASSERT_EQ(mDb.RemoveIcon(iconId).mResult, RESULT_OK);
    EXPECT_EQ(mTree->GetItemImage(Node(item)), 1);
}

TEST_F(MainTreeTest, DisplaySettingsAreFollowedAndReferencesMarked)
{
    Open();
    const uint32_t reference = Add(0, L"link", L"Reference|29031D30-EF09-04A4-6371-868E9900DD92");
    // The same "Reference" name with another id after the bar is not a reference: the whole data
    // type must match.
    const uint32_t plain = Add(0, L"plain", L"Reference|other");
    EXPECT_TRUE(mTree->GetItemReference(Node(reference)));
    EXPECT_FALSE(mTree->GetItemReference(Node(plain)));
    // Settings take effect as they are written, without reopening the database. Each one is
    // changed there and back so that both directions are checked.
    ASSERT_TRUE(WriteSettingLong(L"MarkReferences", 0));
    EXPECT_FALSE(mTree->DrawsReferenceIcons());
    ASSERT_TRUE(WriteSettingLong(L"MarkReferences", 1));
    EXPECT_TRUE(mTree->DrawsReferenceIcons());
    ASSERT_TRUE(WriteSettingLong(L"TreePadding", 3));
    EXPECT_EQ(mTree->GetLineSpacing(), 3u);
    ASSERT_TRUE(WriteSettingLong(L"TreePadding", 0));
    EXPECT_EQ(mTree->GetLineSpacing(), 0u);
}

TEST_F(MainTreeTest, ACopiedBranchIsRevealed)
{
    Open();
    const uint32_t source = Add(0, L"source");
    Add(source, L"inner");
    const uint32_t target = Add(0, L"target");
    ASSERT_EQ(mDb.CopyBranch(source, target).mResult, RESULT_OK);
    // The target had no children and was not expanded, so the copy event must open it and show the
    // copied root item.
    EXPECT_TRUE(mTree->IsExpanded(Node(target)));
    EXPECT_EQ(Titles(target), (std::vector<wxString>{"source"}));
}

} // namespace
} // namespace Korvel
