// The Items and View commands of the main window on a small real tree (A with A1 and A2, B, C under the
// root): delete and permanent delete (the root refused), shifts at the first and last child, rename,
// title formatting, tags, the template flag twice, the recycle-bin and revisions dialogs (with the
// question about an unsaved item), the context menu's
// copy of the Items menu, the panes and the toolbar, expand all, sort, back and forward, and the jump to a
// reference's target; and that every command the window can enable reaches a handler of its own.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "add_remove_tags_dlg.h"
#include "command_table.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "icons_dlg.h"
#include "gui_pump.h"
#include "kv_app.h"
#include "label_formatting_dlg.h"
#include "main_frame_items_menu.h"
#include "main_tree.h"
#include "plugin_manager.h"
#include "item_previewer.h"
#include "item_view_frame.h"
#include "revisions_dlg.h"
#include "search_result_frame.h"
#include "settings.h"
#include "temp_dir.h"
#include "tree_pane.h"
#include "undelete_dlg.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PressButton;
using Testing::PumpEvents;

// Reads the main window's routing as the toolkit dispatches a menu command: the handlers bound at run
// time, then the static table's entries. A command that none of them matches would do nothing.
class CRoutingPeek : public CKvMainFrame
{
public:
    static bool HasOwnHandler(const CKvMainFrame& frame, int id)
    {
        const auto matches = [id](int first, int last)
        { return first == wxID_ANY || (last == wxID_ANY ? id == first : id >= first && id <= last); };
        size_t cookie = 0;
        for (wxDynamicEventTableEntry* entry = frame.GetFirstDynamicEntry(cookie);;
             entry = frame.GetNextDynamicEntry(cookie))
        {
            if (entry && entry->m_eventType == wxEVT_MENU && matches(entry->m_id, entry->m_lastId))
                return true;
            if (cookie == 0)
                break;
        }
        for (const wxEventTableEntry* entry = sm_eventTable.entries; entry->m_fn; ++entry)
        {
            if (entry->m_eventType == wxEVT_MENU && matches(entry->m_id, entry->m_lastId))
                return true;
        }
        return false;
    }
};

class ItemsMenuTest : public Testing::FrameOnDiskTest
{
protected:
    void SetUp() override
    {
        FrameOnDiskTest::SetUp();
        const std::wstring path = mDir.WFile("outline \u00e4.kvd");
        {
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
            mA = Add(db, 0, L"A", L"x, y");
            mA1 = Add(db, mA, L"A1");
            mA2 = Add(db, mA, L"A2");
            mB = Add(db, 0, L"B", L"y");
            mC = Add(db, 0, L"C");
        }
        ASSERT_TRUE(mFrame->OpenDatabase(path, false));
        ASSERT_TRUE(gDb.IsDatabaseOpened());
        Settle();
    }

    // The children of an item in their stored order.
    std::vector<uint32_t> Children(uint32_t parent)
    {
        std::vector<Item> children;
        EXPECT_EQ(gDb.PreviewChildren(parent, children, IItem::NORMAL).mResult, RESULT_OK);
        std::vector<uint32_t> ids;
        for (const Item& c : children)
            ids.push_back(c.ItemId_());
        return ids;
    }
    Item Read(uint32_t id, int32_t mask)
    {
        Item item;
        EXPECT_EQ(gDb.ReadItem(id, item, mask).mResult, RESULT_OK);
        return item;
    }

    // Marks the item a template as the Template command does, and lets the Items menu follow.
    void MakeTemplate(uint32_t id)
    {
        Item flag;
        flag.ItemId_() = id;
        flag.IsTemplate_() = true;
        uint32_t revision = 0;
        ASSERT_EQ(gDb.WriteItem(flag, 0x80, false, revision).mResult, RESULT_OK);
        Settle();
    }

    uint32_t mA = 0, mA1 = 0, mA2 = 0, mB = 0, mC = 0;
};

TEST_F(ItemsMenuTest, DeleteMovesTheBranchToTheRecycleBinAfterTheQuestion)
{
    Select({mA});
    EXPECT_TRUE(Enabled(ID_DELETE_ITEM));
    DialogScript script;
    script.MessageBox(wxID_NO, "Delete");
    Command(ID_DELETE_ITEM);
    EXPECT_EQ(Children(0), (std::vector<uint32_t>{mA, mB, mC}));
    script.MessageBox(wxID_YES, "Delete");
    Command(ID_DELETE_ITEM);
    EXPECT_EQ(Children(0), (std::vector<uint32_t>{mB, mC}));
    EXPECT_EQ(Read(mA, -1).Status_(), IItem::DELETED);
    EXPECT_FALSE(Tree()->GetNode(mA).IsOk());
}

TEST_F(ItemsMenuTest, PermanentDeleteRemovesTheBranchesForGood)
{
    Select({mB, mC});
    DialogScript script;
    script.MessageBox(wxID_YES, "Permanent deletion");
    Command(ID_DELETE_ITEM_PERM);
    EXPECT_EQ(script.Shown().at(0).message, "You will not be able to undelete the item(s). Are you sure?");
    EXPECT_FALSE(gDb.ItemExists(mB));
    EXPECT_FALSE(gDb.ItemExists(mC));
    EXPECT_TRUE(gDb.ItemExists(mA));
}

TEST_F(ItemsMenuTest, DeletingTheRootIsRefused)
{
    Select({0});
    EXPECT_FALSE(Enabled(ID_DELETE_ITEM));
    EXPECT_FALSE(Enabled(ID_DELETE_ITEM_PERM));
    // Sent all the same, the back end refuses the root and the window says so.
    DialogScript script;
    script.MessageBox(wxID_YES, "Delete");
    script.MessageBox(wxID_OK);
    Command(ID_DELETE_ITEM);
    EXPECT_EQ(Children(0), (std::vector<uint32_t>{mA, mB, mC}));
}

TEST_F(ItemsMenuTest, ShiftMovesAmongSiblingsAndStopsAtTheFirstAndLastChild)
{
    Select({mA});
    EXPECT_FALSE(Enabled(ID_SHIFT_UP));
    EXPECT_TRUE(Enabled(ID_SHIFT_DOWN));
    // At the first child up changes nothing, and shows nothing.
    Command(ID_SHIFT_UP);
    EXPECT_EQ(Children(0), (std::vector<uint32_t>{mA, mB, mC}));
    Command(ID_SHIFT_DOWN);
    EXPECT_EQ(Children(0), (std::vector<uint32_t>{mB, mA, mC}));
    Select({mC});
    EXPECT_TRUE(Enabled(ID_SHIFT_UP));
    EXPECT_FALSE(Enabled(ID_SHIFT_DOWN));
    Command(ID_SHIFT_DOWN);
    EXPECT_EQ(Children(0), (std::vector<uint32_t>{mB, mA, mC}));
    Command(ID_SHIFT_UP);
    EXPECT_EQ(Children(0), (std::vector<uint32_t>{mB, mC, mA}));
    // The tree follows.
    wxTreeItemIdValue cookie;
    EXPECT_EQ(Tree()->GetNodeItemId(Tree()->GetFirstChild(Tree()->GetKvRoot(), cookie)), mB);
}

TEST_F(ItemsMenuTest, RenameEditsTheCurrentNodesTitleInPlace)
{
    Select({mB});
    Tree()->SelectItem(Tree()->GetNode(mB));
    Command(ID_RENAME);
    wxTextCtrl* editor = Tree()->GetEditControl();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetValue(), "B");
    // The new title typed for real, and Enter.
    wxUIActionSimulator input;
    // Without a window manager the keyboard follows the pointer.
    input.MouseMove(editor->GetScreenRect().GetLeftTop() + wxPoint(4, 4));
    PumpEvents();
    editor->SelectAll();
    input.Text("Bz");
    input.Char(WXK_RETURN);
    Testing::PumpUntil([&] { return Read(mB, 0x2).KeyText_() == L"Bz"; });
    EXPECT_EQ(Read(mB, 0x2).KeyText_(), L"Bz");
    EXPECT_EQ(Tree()->GetItemText(Tree()->GetNode(mB)), "Bz");
    EXPECT_EQ(Read(mA, 0x2).KeyText_(), L"A");
}

TEST_F(ItemsMenuTest, TitleFormattingAndTagsOpenTheirDialogsForTheSelectedItems)
{
    Select({mA, mB});
    DialogScript script;
    script.Dialog<CLabelFormattingDlg>(wxID_CANCEL, "Title formatting");
    Command(ID_LABEL_FORMATTING);
    std::vector<std::wstring> common;
    script.Dialog<CAddRemoveTagsDlg>(
        [&](CAddRemoveTagsDlg& d)
        {
            wxListCtrl* list = d.GetRemoveTagsWnd()->GetTagList();
            for (long i = 0; i < list->GetItemCount(); ++i)
                common.push_back(list->GetItemText(i).ToStdWstring());
            return wxID_CANCEL;
        },
        "Add or remove item tags");
    Command(ID_ADD_REMOVE_TAGS);
    EXPECT_EQ(common, std::vector<std::wstring>{L"y"});
    EXPECT_TRUE(script.Done());
}

TEST_F(ItemsMenuTest, ChangeIconAndFileIconsOpenTheIconsDialogForTheSelectedItemsWithoutTheRoot)
{
    Icon icon;
    const unsigned char bytes[] = {'p', 'i', 'c'};
    icon.GetImage().SetData(bytes, sizeof bytes);
    ASSERT_EQ(gDb.AddIcon(icon).mResult, RESULT_OK);
    Select({0, mB});
    Settle();
    EXPECT_TRUE(Enabled(ID_ICONS));
    DialogScript script;
    // Apply on the dialog writes to the selected items but not to the root.
    script.Dialog<CIconsDlg>(
        [&](CIconsDlg& d)
        {
            EXPECT_TRUE(d.FindWindow(CIconsDlg::ID_APPLY)->IsShown());
            d.GetIconList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            wxCommandEvent apply(wxEVT_BUTTON, CIconsDlg::ID_APPLY);
            d.ProcessWindowEvent(apply);
            return wxID_CANCEL;
        },
        "Database icons");
    Command(ID_ICONS);
    EXPECT_EQ(Read(mB, 0x2).IconId_(), icon.GetIconId());
    Select({mC});
    Settle();
    EXPECT_TRUE(Enabled(ID_ICONS_ITEM));
    script.Dialog<CIconsDlg>(wxID_CANCEL, "Database icons");
    Command(ID_ICONS_ITEM);
    // Only the root: the dialog has nothing to apply to.
    Select({0});
    Settle();
    EXPECT_FALSE(Enabled(ID_ICONS_ITEM));
    script.Dialog<CIconsDlg>(
        [&](CIconsDlg& d)
        {
            EXPECT_FALSE(d.FindWindow(CIconsDlg::ID_APPLY)->IsShown());
            return wxID_CANCEL;
        });
    Command(ID_ICONS);
    EXPECT_TRUE(script.Done());
}

TEST_F(ItemsMenuTest, TheTemplateFlagTwiceReturnsToTheFirstStateWithoutARevision)
{
    Select({mB});
    Command(ID_IS_TEMPLATE);
    EXPECT_TRUE(Read(mB, 0x200).IsTemplate_());
    Settle();
    EXPECT_TRUE(mFrame->GetMenuBar()->FindItem(ID_IS_TEMPLATE)->IsChecked());
    Command(ID_IS_TEMPLATE);
    EXPECT_FALSE(Read(mB, 0x200).IsTemplate_());
    std::set<uint32_t> revisions;
    EXPECT_EQ(gDb.GetChildren(mB, revisions, IItem::REVISION).mResult, RESULT_OK);
    EXPECT_TRUE(revisions.empty());
}

TEST_F(ItemsMenuTest, UndeleteOpensTheRecycleBinOfTheSelectedItemAndPutsTheBranchBackInTheTree)
{
    Select({mA1});
    DialogScript script;
    script.MessageBox(wxID_YES, "Delete");
    Command(ID_DELETE_ITEM);
    Select({mB});
    EXPECT_FALSE(Enabled(ID_UNDELETE)) << "nothing in the recycle bin of B";
    Select({mA});
    EXPECT_TRUE(Enabled(ID_UNDELETE));
    script.Interact<CUndeleteDlg>(
        [&](CUndeleteDlg& dialog)
        {
            EXPECT_EQ(dialog.GetItemId(), mA);
            EXPECT_EQ(dialog.GetListedIds(), std::set<uint32_t>{mA1});
            EXPECT_TRUE(dialog.GetButton(CUndeleteDlg::ID_UNDELETE_ALL)->IsEnabled());
            PressButton(dialog, CUndeleteDlg::ID_UNDELETE_ALL);
            EXPECT_TRUE(dialog.GetListedIds().empty());
            PressButton(dialog, wxID_OK);
        },
        "Undelete or purge deleted items");
    Command(ID_UNDELETE);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(Read(mA1, -1).Status_(), IItem::NORMAL);
    EXPECT_EQ(Children(mA), (std::vector<uint32_t>{mA1, mA2}));
    Tree()->KvEnsureVisible(mA1);
    EXPECT_TRUE(Tree()->GetNode(mA1).IsOk()) << "the main tree shows it again";
    Settle();
    EXPECT_FALSE(Enabled(ID_UNDELETE)) << "the recycle bin of A is empty again";
}

TEST_F(ItemsMenuTest, RevisionsOpensForAnItemWithRevisionsAndRevertsIt)
{
    Item content;
    content.ItemId_() = mB;
    const std::string first = "first";
    content.Data_().SetData(reinterpret_cast<const unsigned char*>(first.data()), 5);
    uint32_t revision = 0;
    ASSERT_EQ(gDb.WriteItem(content, 0x10, false, revision).mResult, RESULT_OK);
    const std::string second = "second";
    content.Data_().SetData(reinterpret_cast<const unsigned char*>(second.data()), 6);
    ASSERT_EQ(gDb.WriteItem(content, 0x10, true, revision).mResult, RESULT_OK);
    ASSERT_NE(revision, 0u);

    Select({mC});
    EXPECT_FALSE(Enabled(ID_SHOW_ITEM_REVISIONS)) << "C has no revisions";
    Select({0});
    EXPECT_FALSE(Enabled(ID_SHOW_ITEM_REVISIONS)) << "nor has the root";
    Select({mB});
    EXPECT_TRUE(Enabled(ID_SHOW_ITEM_REVISIONS));
    DialogScript script;
    script.Interact<CRevisionsDlg>(
        [&](CRevisionsDlg& dialog)
        {
            EXPECT_EQ(dialog.GetListedIds(), std::set<uint32_t>{revision});
            dialog.GetList()->SelectItem(dialog.GetList()->GetNode(revision));
            PumpEvents();
            ASSERT_NE(dialog.GetPreviewer()->GetRenderer(), nullptr) << "previewed with the window's views";
            PressButton(dialog, CRevisionsDlg::ID_REVERT);
            EXPECT_EQ(dialog.GetListedIds().size(), 2u);
            PressButton(dialog, wxID_OK);
        },
        "View or restore item revisions");
    script.MessageBox(wxID_OK, "Restore revision");
    Command(ID_SHOW_ITEM_REVISIONS);
    EXPECT_TRUE(script.Done());
    const Item reverted = Read(mB, 0x40);
    const CBlob& data = reverted.Data_();
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(data.GetData()), static_cast<size_t>(data.GetLength())),
        first);
}

// A view whose edits are never saved.
class CDirtyTestView : public IRenderer
{
public:
    explicit CDirtyTestView(IRendererInitStruct* init) : IRenderer(init) {}
    Result Load() override { return Result(); }
    Result Save(bool) override { return Result(); }
    bool IsDirty() override { return true; }
    void Delete() override { Destroy(); }
};

TEST_F(ItemsMenuTest, RevisionsOfAnItemWithUnsavedChangesAskFirstAndNoOpensNothing)
{
    Item content;
    content.ItemId_() = mB;
    const std::string bytes = "old";
    content.Data_().SetData(reinterpret_cast<const unsigned char*>(bytes.data()), 3);
    uint32_t revision = 0;
    ASSERT_EQ(gDb.WriteItem(content, 0x10, true, revision).mResult, RESULT_OK);
    // The views of this window only (the window makes its item view at the first selection).
    CKvMainFrame::SetViewRendererFactory([](const wxString&, IRendererInitStruct* init) -> IRenderer*
                                         { return new CDirtyTestView(init); });
    Select({mB});
    CKvMainFrame::SetViewRendererFactory([](const wxString&, IRendererInitStruct* init) -> IRenderer*
                                         { return new Testing::CEmptyTestView(init); });
    ASSERT_NE(mFrame->GetItemView(), nullptr);
    ASSERT_TRUE(mFrame->GetItemView()->IsDirty(mB));
    DialogScript script;
    script.MessageBox(wxID_NO, "Restore revision");
    Command(ID_SHOW_ITEM_REVISIONS);
    EXPECT_TRUE(script.Done()) << "no dialog after No";
    script.MessageBox(wxID_YES, "Restore revision");
    script.Interact<CRevisionsDlg>([](CRevisionsDlg& dialog) { PressButton(dialog, wxID_OK); },
                                   "View or restore item revisions");
    Command(ID_SHOW_ITEM_REVISIONS);
    EXPECT_TRUE(script.Done());
    // Its edits are not to be saved when the window closes.
    mFrame->ForceItemClose(mB);
}

TEST_F(ItemsMenuTest, TheContextMenuCopiesEveryItemsEntryWithItsState)
{
    Select({mA});
    const wxMenu* items = mFrame->GetItemsMenu();
    std::unique_ptr<wxMenu> copy = CopyMenuEntries(*items);
    ASSERT_EQ(copy->GetMenuItemCount(), items->GetMenuItemCount());
    for (size_t i = 0; i < items->GetMenuItemCount(); ++i)
    {
        const wxMenuItem* a = items->FindItemByPosition(i);
        const wxMenuItem* b = copy->FindItemByPosition(i);
        EXPECT_EQ(a->GetId(), b->GetId());
        EXPECT_EQ(a->GetItemLabel(), b->GetItemLabel());
        EXPECT_EQ(a->GetHelp(), b->GetHelp());
        EXPECT_EQ(a->GetKind(), b->GetKind());
        EXPECT_EQ(a->IsEnabled(), b->IsEnabled()) << a->GetItemLabel();
        if (a->IsCheckable())
            EXPECT_EQ(a->IsChecked(), b->IsChecked());
        EXPECT_EQ(a->GetSubMenu() != nullptr, b->GetSubMenu() != nullptr);
    }
    EXPECT_NE(copy->FindItem(ID_DELETE_ITEM), nullptr);
    EXPECT_FALSE(copy->FindItem(ID_SHIFT_UP)->IsEnabled());
}

TEST_F(ItemsMenuTest, ThePanesAndTheToolbarAreShownAndHidden)
{
    wxAuiManager& aui = mFrame->GetAuiManager();
    aui.GetPane(mFrame->GetTreePane()).Hide();
    aui.Update();
    Command(ID_SHOW_TREE_PANE);
    EXPECT_TRUE(aui.GetPane(mFrame->GetTreePane()).IsShown());

    const long first = ReadSettingLong(L"ShowToolbar");
    const bool shown = aui.GetPane(mFrame->GetToolbar()).IsShown();
    Command(ID_SHOW_TOOLBAR);
    EXPECT_EQ(aui.GetPane(mFrame->GetToolbar()).IsShown(), !shown);
    EXPECT_EQ(ReadSettingLong(L"ShowToolbar"), shown ? 0 : 1);
    Command(ID_SHOW_TOOLBAR);
    EXPECT_EQ(ReadSettingLong(L"ShowToolbar"), first);
    EXPECT_EQ(aui.GetPane(mFrame->GetToolbar()).IsShown(), shown);

    // Without search pages or an item view these have nothing to show or move, and make none.
    Command(ID_SHOW_SEARCH_RESULTS);
    Command(ID_ITEM_BACK);
    Command(ID_ITEM_FORWARD);
    EXPECT_FALSE(mFrame->HasSearchPage());
    EXPECT_EQ(mFrame->GetItemView(), nullptr);

    // A hidden search page is shown again.
    CSearchResultFrame* page = mFrame->CreateNewSearchFrame();
    aui.GetPane(page).Hide();
    aui.Update();
    Command(ID_SHOW_SEARCH_RESULTS);
    EXPECT_TRUE(aui.GetPane(page).IsShown());
    EXPECT_EQ(mFrame->GetSearchPages().size(), 1u);

    // Back and forward walk the items shown.
    Select({mA});
    Select({mB});
    const auto current = [this] { return mFrame->GetItemView()->GetCurrentTab()->GetItemId(); };
    ASSERT_EQ(current(), mB);
    Command(ID_ITEM_BACK);
    EXPECT_EQ(current(), mA);
    Command(ID_ITEM_FORWARD);
    EXPECT_EQ(current(), mB);
}

TEST_F(ItemsMenuTest, ExpandAllLoadsAndOpensTheWholeBranch)
{
    Select({mA});
    ASSERT_FALSE(Tree()->IsExpanded(Tree()->GetNode(mA)));
    Command(ID_EXPAND_ALL);
    EXPECT_TRUE(Tree()->IsExpanded(Tree()->GetNode(mA)));
    EXPECT_TRUE(Tree()->GetNode(mA2).IsOk());
}

TEST_F(ItemsMenuTest, SortStoresTheModeAndReordersTheBranch)
{
    {
        CDbBackend& db = gDb;
        Item z;
        z.ItemId_() = mA1;
        z.KeyText_() = L"Z last";
        uint32_t revision = 0;
        ASSERT_EQ(db.WriteItem(z, 0x1, false, revision).mResult, RESULT_OK);
    }
    Select({mA});
    Tree()->Expand(Tree()->GetNode(mA));
    Command(ID_SORT_ALPHA);
    EXPECT_EQ(Read(mA, 0x400).SortingOrder_(), 1u);
    wxTreeItemIdValue cookie;
    EXPECT_EQ(Tree()->GetNodeItemId(Tree()->GetFirstChild(Tree()->GetNode(mA), cookie)), mA2);
    Settle();
    EXPECT_TRUE(mFrame->GetMenuBar()->FindItem(ID_SORT_ALPHA)->IsChecked());
    Command(ID_SORT_MANUAL);
    EXPECT_EQ(Read(mA, 0x400).SortingOrder_(), 0u);

    // A leaf has no branch to sort: the tree says so and the toolbar's sort buttons are released.
    Select({mB});
    DialogScript script;
    script.MessageBox(wxID_OK);
    Command(ID_SORT_DATEMOD);
    if (mFrame->GetToolbar()->FindTool(ID_SORT_ALPHA))
        EXPECT_FALSE(mFrame->GetToolbar()->GetToolToggled(ID_SORT_ALPHA));
}

TEST_F(ItemsMenuTest, AReferenceThatCannotBeReadGivesTheInternalErrorBox)
{
    Select({mB});
    // B is no reference item: its target cannot be read from it, as from a reference whose document is
    // damaged.
    DialogScript script;
    script.MessageBox(wxID_OK);
    Command(ID_JUMP_TO_REF_SOURCE);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].message.StartsWith("There has been an unexpected internal error."))
        << script.Shown()[0].message;
    EXPECT_TRUE(Tree()->IsSelected(Tree()->GetNode(mB)));
}

// Escape, struck for real, ends a dialog whose only closing button is "Close", as it ends every other
// dialog; true when it did.
template <class T> bool EscapeEnds(std::function<void()> open, const wxString& title)
{
    DialogScript script;
    bool ended = false;
    script.Interact<T>(
        [&](T& dialog)
        {
            dialog.Raise();
            wxUIActionSimulator input;
            // Without a window manager the keyboard follows the pointer.
            input.MouseMove(dialog.GetScreenRect().GetLeftTop() + wxPoint(30, 30));
            PumpEvents();
            input.Char(WXK_ESCAPE);
            ended = Testing::PumpUntil([&] { return !dialog.IsModal(); });
            if (!ended)
                dialog.EndModal(wxID_CANCEL);
        },
        title);
    open();
    EXPECT_TRUE(script.Done());
    return ended;
}

TEST_F(ItemsMenuTest, EscapeEndsTheDialogsThatHaveOnlyAClosingButton)
{
    DialogScript deletion;
    deletion.MessageBox(wxID_YES, "Delete");
    Select({mA1});
    Command(ID_DELETE_ITEM);
    Select({mA});
    EXPECT_TRUE(EscapeEnds<CUndeleteDlg>([&] { Command(ID_UNDELETE); }, "Undelete or purge deleted items"));

    Item content;
    content.ItemId_() = mB;
    const std::string text = "text";
    content.Data_().SetData(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    uint32_t revision = 0;
    ASSERT_EQ(gDb.WriteItem(content, 0x10, false, revision).mResult, RESULT_OK);
    ASSERT_EQ(gDb.WriteItem(content, 0x10, true, revision).mResult, RESULT_OK);
    Select({mB});
    EXPECT_TRUE(EscapeEnds<CRevisionsDlg>([&] { Command(ID_SHOW_ITEM_REVISIONS); },
                                          "View or restore item revisions"));

    EXPECT_TRUE(EscapeEnds<CIconsDlg>([&] { Command(ID_ICONS); }, "Database icons"));
    // Nothing was changed on the way.
    EXPECT_EQ(Read(mA1, -1).Status_(), IItem::DELETED);
}

// A template is copied under the one selected node: its entries are offered only then, and entries
// rebuilt after a change take their state in the same update.
TEST_F(ItemsMenuTest, TemplateEntriesAreOfferedOnlyWithOneNodeSelected)
{
    MakeTemplate(mC);
    Select({mA, mB});
    ASSERT_NE(mFrame->GetItemsMenu()->FindItem(FIRST_TEMPLATE_ID), nullptr);
    EXPECT_FALSE(Enabled(FIRST_TEMPLATE_ID));
    Tree()->UnselectAll();
    Settle();
    EXPECT_FALSE(Enabled(FIRST_TEMPLATE_ID));
    Select({0});
    EXPECT_TRUE(Enabled(FIRST_TEMPLATE_ID));
    Select({mB});
    EXPECT_TRUE(Enabled(FIRST_TEMPLATE_ID));

    Select({mA, mB});
    ASSERT_EQ(Testing::WriteTitle(gDb, mC, L"Renamed").mResult, RESULT_OK);
    Settle();
    EXPECT_EQ(mFrame->GetItemsMenu()->FindItem(FIRST_TEMPLATE_ID)->GetItemLabel(), "Template: Renamed");
    EXPECT_FALSE(Enabled(FIRST_TEMPLATE_ID));
}

// Every command that the window offers at some moment (an enabled entry of a menu, an enabled toolbar
// tool, the Ctrl+F4 key) goes to a handler of its own; none ends in the catch-all that only logs.
TEST_F(ItemsMenuTest, EveryCommandTheWindowCanEnableHasAHandlerOfItsOwn)
{
    std::set<int> offered = {ID_CLOSE_TAB};
    const auto collect = [&offered](wxMenu* menu, auto& self) -> void
    {
        for (wxMenuItem* entry : menu->GetMenuItems())
        {
            if (entry->GetSubMenu())
                self(entry->GetSubMenu(), self);
            else if (!entry->IsSeparator() && entry->IsEnabled())
                offered.insert(entry->GetId());
        }
    };
    const auto gather = [&]
    {
        Settle();
        for (size_t i = 0; i < mFrame->GetMenuBar()->GetMenuCount(); ++i)
            collect(mFrame->GetMenuBar()->GetMenu(i), collect);
        CCustomizableToolbar* toolbar = mFrame->GetToolbar();
        for (size_t i = 0; i < toolbar->GetToolCount(); ++i)
        {
            wxAuiToolBarItem* tool = toolbar->FindToolByIndex(static_cast<int>(i));
            // The search box is a control on the bar, not a command.
            if (tool->GetKind() != wxITEM_SEPARATOR && !tool->GetWindow() &&
                toolbar->GetToolEnabled(tool->GetId()))
                offered.insert(tool->GetId());
        }
    };
    // The states a user meets: nothing selected, the root, one item with and without siblings around
    // it, two items; with an item view open; and with no database. A template item gives the Items menu
    // its template entries.
    MakeTemplate(mC);
    ASSERT_NE(mFrame->GetItemsMenu()->FindItem(FIRST_TEMPLATE_ID), nullptr);
    gather();
    for (const std::vector<uint32_t>& selection :
         std::vector<std::vector<uint32_t>>{{0}, {mA}, {mA1}, {mA2}, {mA, mB}, {mC}})
    {
        Select(selection);
        gather();
    }
    ASSERT_NE(mFrame->GetItemView(), nullptr) << "selecting an item opened the item view";
    ASSERT_TRUE(mFrame->CloseDatabase());
    gather();

    EXPECT_EQ(offered.count(FIRST_TEMPLATE_ID), 1u);
    for (int id : offered)
    {
        const wxMenuItem* entry = mFrame->GetMenuBar()->FindItem(id);
        EXPECT_TRUE(CRoutingPeek::HasOwnHandler(*mFrame, id))
            << "command " << id << (entry ? " " + entry->GetItemLabelText().ToStdString() : std::string());
    }
    // The peek tells a command without a handler: an id of no block and no command.
    EXPECT_FALSE(CRoutingPeek::HasOwnHandler(*mFrame, 218));
}

} // namespace
} // namespace Korvel
