// Searching in the main window on real databases: the toolbar's search box, File > Search... and Search
// in this branch... open result pages with the hits asked for; a page is disposed of by its button; and
// the workspace (search pages with their queries and switches, tabs, tags pane, layout) comes back when
// the database is opened again, a page restricted to a data type included, while a damaged workspace
// restores nothing and leaves the database open.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "command_table.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "gui_pump.h"
#include "item_tree.h"
#include "item_view_frame.h"
#include "item_view_notebook.h"
#include "main_tree.h"
#include "condition_editors.h"
#include "query_edit_dialog.h"
#include "query_rules.h"
#include "query_tree.h"
#include "search_dlg.h"
#include "search_params.h"
#include "search_result_frame.h"
#include "search_results_list.h"
#include "settings.h"
#include "storix/search_conditions.h"
#include "tags_frame.h"
#include "toggle_bitmap_button.h"
#include "workspace.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PumpEvents;
using Testing::PumpUntil;

constexpr const wchar_t* kTextType = L"Plain Text|49F238EA-38B0-1744-CD64-1947630FA367";

// A (budget plan, tagged finance) with B (budget notes, Text) and C; D (other budget, Text).
class FrameSearchTest : public Testing::FrameOnDiskTest
{
protected:
    void SetUp() override
    {
        FrameOnDiskTest::SetUp();
        mPath = mDir.WFile("search \U0001F600.kvd");
        {
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(mPath, L"").mResult, RESULT_OK);
            mA = Add(db, 0, L"Budget plan", L"finance");
            mB = AddTyped(db, mA, L"Budget notes", kTextType);
            mC = Add(db, mA, L"Misc");
            mD = AddTyped(db, 0, L"Other budget", kTextType);
        }
        ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
        Settle();
    }

    static uint32_t AddTyped(CDbBackend& db, uint32_t parent, const std::wstring& title,
                             const std::wstring& type)
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = title;
        item.DataType_() = type;
        EXPECT_EQ(db.AddItem(item).mResult, RESULT_OK);
        return item.ItemId_();
    }
    std::set<uint32_t> Hits(CSearchResultFrame* page)
    {
        std::set<uint32_t> ids;
        CSearchResultsList* list = page->GetResultsList();
        if (!list->GetKvRoot().IsOk())
            return ids;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId node = list->GetFirstChild(list->GetKvRoot(), cookie); node.IsOk();
             node = list->GetNextChild(list->GetKvRoot(), cookie))
            ids.insert(list->GetNodeItemId(node));
        return ids;
    }
    void EnterInSearchBox(const wxString& text)
    {
        wxTextCtrl* box = mFrame->GetSearchBox();
        ASSERT_NE(box, nullptr);
        box->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, box->GetId());
        enter.SetEventObject(box);
        enter.SetString(text);
        box->ProcessWindowEvent(enter);
        PumpEvents();
    }
    void Reopen()
    {
        ASSERT_TRUE(mFrame->CloseDatabase());
        PumpEvents();
        ASSERT_TRUE(mFrame->GetSearchPages().empty()) << "the pages go with the database";
        ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
        Settle();
    }
    std::wstring StoredWorkspace()
    {
        std::wstring text;
        EXPECT_EQ(gDb.ReadScalarString(L"Workspace", text).mResult, RESULT_OK);
        return text;
    }

    std::wstring mPath;
    uint32_t mA = 0, mB = 0, mC = 0, mD = 0;
};

TEST_F(FrameSearchTest, TheSearchBoxOpensAPageWithItsHitsAndIsCleared)
{
    EnterInSearchBox("budget");
    const std::vector<CSearchResultFrame*> pages = mFrame->GetSearchPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->GetName(), "Search results 1");
    EXPECT_TRUE(mFrame->GetAuiManager().GetPane(pages[0]).IsShown());
    EXPECT_EQ(Hits(pages[0]), (std::set<uint32_t>{mA, mB, mD}));
    EXPECT_EQ(mFrame->GetSearchBox()->GetValue(), "");
    // The next search goes to the same page.
    EnterInSearchBox("finance");
    ASSERT_EQ(mFrame->GetSearchPages().size(), 1u);
    EXPECT_EQ(Hits(pages[0]), (std::set<uint32_t>{mA}));
    Settle();
    EXPECT_TRUE(Enabled(ID_SHOW_SEARCH_RESULTS));
}

TEST_F(FrameSearchTest, FileSearchAsksTheDialogAndSendsTheHitsWhereItSays)
{
    DialogScript script;
    script.Dialog<CSearchDlg>(wxID_CANCEL, "Search...");
    Command(ID_SEARCH_ADVANCED);
    EXPECT_TRUE(mFrame->GetSearchPages().empty()) << "cancelled";

    EnterInSearchBox("finance");
    script.Interact<CSearchDlg>(
        [](CSearchDlg& dialog)
        {
            dialog.GetQueryField()->SetValue("budget");
            static_cast<wxCheckBox*>(dialog.FindWindow(CSearchDlg::ID_TAGS))->SetValue(false);
            Testing::PressButton(dialog, wxID_OK);
        },
        "Search...");
    Command(ID_SEARCH_ADVANCED);
    PumpEvents();
    const std::vector<CSearchResultFrame*> pages = mFrame->GetSearchPages();
    ASSERT_EQ(pages.size(), 2u) << "the dialog's default is a new page";
    EXPECT_EQ(pages[1]->GetName(), "Search results 2");
    EXPECT_EQ(Hits(pages[1]), (std::set<uint32_t>{mA, mB, mD}));
    EXPECT_EQ(Hits(pages[0]), (std::set<uint32_t>{mA}));
}

// File > Advanced search composes a query from an empty AND in the query editor; OK runs it on the page
// chosen in the dialog, Cancel opens none.
TEST_F(FrameSearchTest, AdvancedSearchRunsTheComposedQueryOnTheChosenPage)
{
    CQueryTree::SetTextAsker([](wxWindow*) { return wxString("budget"); });
    CQueryTree::SetMenuRunner(
        [](wxWindow* tree, wxMenu&)
        {
            wxCommandEvent pick(wxEVT_MENU, MENU_TEXT);
            pick.SetEventObject(tree);
            tree->GetEventHandler()->ProcessEvent(pick);
        });
    const auto compose = [](CQueryEditDialog& dialog)
    {
        CQueryTree* tree = dialog.GetPage()->GetTree();
        EXPECT_EQ(tree->GetItemText(tree->GetFirstVisibleItem()), "All of the following 0 conditions ('And')");
        wxTreeItemId plus = tree->GetLastChild(tree->GetFirstVisibleItem());
        tree->SelectItem(plus);
        EXPECT_TRUE(PumpUntil([tree] { return !tree->IsRefreshPending(); }));
        auto* tags = dynamic_cast<wxCheckBox*>(dialog.FindWindow(ID_FTS_TAGS));
        ASSERT_NE(tags, nullptr);
        tags->SetValue(false);
        wxCommandEvent click(wxEVT_CHECKBOX, ID_FTS_TAGS);
        click.SetEventObject(tags);
        tags->ProcessWindowEvent(click);
    };
    {
        DialogScript script;
        script.Interact<CQueryEditDialog>(
            [&](CQueryEditDialog& dialog)
            {
                compose(dialog);
                Testing::PressButton(dialog, wxID_CANCEL);
            },
            "Advanced search");
        Command(ID_SEARCH_COMPLEX);
    }
    EXPECT_TRUE(mFrame->GetSearchPages().empty()) << "cancelled";
    {
        DialogScript script;
        script.Interact<CQueryEditDialog>(
            [&](CQueryEditDialog& dialog)
            {
                EXPECT_EQ(dialog.GetDestSearchResultFrame(), "_new");
                compose(dialog);
                Testing::PressButton(dialog, wxID_OK);
            },
            "Advanced search");
        Command(ID_SEARCH_COMPLEX);
    }
    PumpEvents();
    CQueryTree::SetTextAsker(nullptr);
    CQueryTree::SetMenuRunner(nullptr);
    const std::vector<CSearchResultFrame*> pages = mFrame->GetSearchPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Hits(pages[0]), (std::set<uint32_t>{mA, mB, mD})) << "budget in the titles, not the tags";
}

TEST_F(FrameSearchTest, SearchInThisBranchPresetsTheSelectedBranch)
{
    CMainTree* tree = mFrame->GetMainTree();
    tree->KvEnsureVisible(mA);
    tree->SelectItem(tree->GetNode(mA), wxTreeItemId(), true);
    Settle();
    DialogScript script;
    script.Interact<CSearchDlg>(
        [](CSearchDlg& dialog)
        {
            EXPECT_EQ(dialog.GetBranchLabel()->GetLabel(), "Search branch: 'Budget plan'.");
            dialog.GetQueryField()->SetValue("budget");
            Testing::PressButton(dialog, wxID_OK);
        },
        "Search...");
    Command(ID_SEARCH_HERE);
    PumpEvents();
    ASSERT_EQ(mFrame->GetSearchPages().size(), 1u);
    EXPECT_EQ(Hits(mFrame->GetSearchPages()[0]), (std::set<uint32_t>{mA, mB}));
}

TEST_F(FrameSearchTest, TheDisposeButtonRemovesItsPage)
{
    EnterInSearchBox("budget");
    SearchParams second;
    second.mQuery = L"finance";
    second.mTargetWindow = L"_new";
    mFrame->Search(second);
    ASSERT_EQ(mFrame->GetSearchPages().size(), 2u);
    CSearchResultFrame* first = mFrame->GetSearchPages()[0];
    wxCommandEvent click(wxEVT_BUTTON, CSearchResultFrame::ID_DISPOSE);
    click.SetEventObject(first->FindWindow(CSearchResultFrame::ID_DISPOSE));
    first->FindWindow(CSearchResultFrame::ID_DISPOSE)->ProcessWindowEvent(click);
    ASSERT_TRUE(PumpUntil([this] { return mFrame->GetSearchPages().size() == 1; }));
    EXPECT_EQ(mFrame->GetSearchPages()[0]->GetName(), "Search results 2");
}

TEST_F(FrameSearchTest, PagesTabsTagsAndLayoutComeBackWhenTheDatabaseOpensAgain)
{
    EnterInSearchBox("budget");
    // A page restricted to a data type holds one of the host's own conditions.
    SearchParams typed;
    typed.mQuery = L"budget";
    typed.mDataType = kTextType;
    typed.mTargetWindow = L"_new";
    mFrame->Search(typed);
    mFrame->GetSearchPages()[1]->SetAutoRefresh(true);
    CItemViewNotebook* view = mFrame->EnsureItemView();
    view->RenderItem(mC, true);
    view->RenderItem(mD, true);
    view->RenderItem(mC, false);
    mFrame->JumpToTag("finance");
    PumpEvents();

    Reopen();
    EXPECT_NE(StoredWorkspace().find(L"Korvel::CDataTypeCondition"), std::wstring::npos);
    const std::vector<CSearchResultFrame*> pages = mFrame->GetSearchPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->GetName(), "Search results 1");
    EXPECT_EQ(Hits(pages[0]), (std::set<uint32_t>{mA, mB, mD}));
    EXPECT_FALSE(pages[0]->GetAutoRefresh());
    EXPECT_EQ(Hits(pages[1]), (std::set<uint32_t>{mB, mD}));
    EXPECT_TRUE(pages[1]->GetAutoRefresh());
    CItemViewNotebook* restored = mFrame->GetItemView();
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->GetTab(1), nullptr);
    EXPECT_EQ(restored->GetTab(0)->GetItemId(), mC);
    EXPECT_EQ(restored->GetTab(1)->GetItemId(), mD);
    EXPECT_EQ(restored->GetCurrentTab()->GetItemId(), mC);
    CTagsFrame* tags = mFrame->GetAuiWindow<CTagsFrame>();
    ASSERT_NE(tags, nullptr);
    EXPECT_TRUE(mFrame->GetAuiManager().GetPane(tags).IsShown());
    EXPECT_EQ(tags->GetCurrentTag(), "finance");
}

TEST_F(FrameSearchTest, ADamagedWorkspaceRestoresNothingAndTheDatabaseStaysOpen)
{
    EnterInSearchBox("budget");
    mFrame->JumpToTag("finance");
    ASSERT_TRUE(mFrame->CloseDatabase());
    {
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(mPath, L"").mResult, RESULT_OK);
        std::wstring text;
        ASSERT_EQ(db.ReadScalarString(L"Workspace", text).mResult, RESULT_OK);
        // Cut inside the tag, after the search page.
        text.resize(text.rfind(L"finance") + 3);
        ASSERT_EQ(db.WriteScalarString(L"Workspace", text).mResult, RESULT_OK);
    }
    ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
    Settle();
    EXPECT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_TRUE(mFrame->GetSearchPages().empty());
    EXPECT_EQ(mFrame->GetAuiWindow<CTagsFrame>(), nullptr);
}

TEST_F(FrameSearchTest, NoMoreThanNinePagesAreRestoredInTheirOrder)
{
    ASSERT_TRUE(mFrame->CloseDatabase());
    std::vector<std::unique_ptr<ISearchCondition>> trees;
    Workspace saved;
    for (int i = 0; i < 11; ++i)
    {
        SearchParams params;
        params.mQuery = i == 0 ? L"finance" : L"budget";
        trees.emplace_back(params.ToNewSearchCondition());
        saved.mSearches.push_back({trees.back().get(), false});
    }
    std::wstring text;
    ASSERT_EQ(SaveWorkspaceText(saved, text).mResult, RESULT_OK);
    {
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(mPath, L"").mResult, RESULT_OK);
        ASSERT_EQ(db.WriteScalarString(L"Workspace", text).mResult, RESULT_OK);
    }
    ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
    Settle();
    const std::vector<CSearchResultFrame*> pages = mFrame->GetSearchPages();
    ASSERT_EQ(pages.size(), 9u);
    EXPECT_EQ(Hits(pages[0]), (std::set<uint32_t>{mA}));
    EXPECT_EQ(pages[8]->GetName(), "Search results 9");
}

TEST_F(FrameSearchTest, TheRecycleBinListsTheDeletedItems)
{
    ASSERT_EQ(gDb.DeleteBranch(mD).mResult, RESULT_OK);
    Command(ID_RECYCLE_BIN);
    ASSERT_EQ(mFrame->GetSearchPages().size(), 1u);
    EXPECT_EQ(Hits(mFrame->GetSearchPages()[0]), (std::set<uint32_t>{mD}));
}

// The list's Delete goes through the main window's deletion, after the list's own warning.
TEST_F(FrameSearchTest, DeletingHitsFromTheListMovesThemToTheRecycleBin)
{
    EnterInSearchBox("budget");
    CSearchResultFrame* page = mFrame->GetSearchPages().at(0);
    CSearchResultsList* list = page->GetResultsList();
    list->SelectItem(list->GetNode(mD), wxTreeItemId(), true);
    PumpEvents();
    DialogScript script;
    script.MessageBox(wxID_YES, "Delete");
    if (ReadSettingLong(L"ConfirmItemDelete") != 0)
        script.MessageBox(wxID_YES, "Delete");
    wxCommandEvent command(wxEVT_MENU, CSearchResultsList::ID_DELETE);
    command.SetEventObject(list);
    list->ProcessWindowEvent(command);
    ASSERT_TRUE(script.Done());
    Item read;
    ASSERT_EQ(gDb.ReadItem(mD, read, 0x4).mResult, RESULT_OK);
    EXPECT_EQ(read.Status_(), Item::DELETED);
    ASSERT_TRUE(PumpUntil([page] { return !page->IsRefreshNeeded(); }));
    EXPECT_EQ(Hits(page), (std::set<uint32_t>{mA, mB}));
}

} // namespace
} // namespace Korvel
