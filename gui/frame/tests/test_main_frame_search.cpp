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
#include <wx/timer.h>
#include <wx/uiaction.h>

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
#include "tree_pane.h"
#include "workspace.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PumpEvents;
using Testing::PumpUntil;

// Both the items stored by AddTyped and the SearchParams of a typed search use this string, so a
// search restricted to it has something to match: B and D carry it, A and C are added without it.
constexpr const wchar_t* kTextType = L"Plain Text|49F238EA-38B0-1744-CD64-1947630FA367";

// A (budget plan, tagged finance) with B (budget notes, Text) and C; D (other budget, Text).
class FrameSearchTest : public Testing::FrameOnDiskTest
{
protected:
    // Builds the database with a back end of its own and only then lets the main window open the
    // file. The ids returned while adding are kept in the fixture, because the tests compare hits
    // by id.
    void SetUp() override
    {
        FrameOnDiskTest::SetUp();
        // The name holds a space and a character outside the Basic Multilingual Plane, so every
        // test of this fixture also takes such a path through opening, closing and reopening.
        mPath = mDir.WFile("search \U0001F600.kvd");
        {
            // The inner scope ends this connection before the main window opens the same file.
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(mPath, L"").mResult, RESULT_OK);
            // The words are spread so that each query has its own answer: "budget" is in the
            // titles of A, B and D, "finance" only in the tag of A, "other" only in the title of
            // D. C matches none of them.
            mA = Add(db, 0, L"Budget plan", L"finance");
            mB = AddTyped(db, mA, L"Budget notes", kTextType);
            mC = Add(db, mA, L"Misc");
            mD = AddTyped(db, 0, L"Other budget", kTextType);
        }
        ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
        Settle();
    }

    // Adds an item with a data type and returns the id that AddItem left in it. The check is an
    // EXPECT because ASSERT macros return without a value and so cannot stand in a function that
    // returns one.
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
    // Collects the ids of the direct children of the list's root. The set drops order and
    // repetition, so comparisons with it say which items were found, not how they are sorted. A
    // list without a root counts as no hits, which lets this be called on a page whose search has
    // not run yet.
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
    // Stands for typing and pressing Enter. ChangeValue sets the text without a text event, so the
    // Enter event is built by hand and processed at once; the pump afterwards lets queued work
    // finish. A failed ASSERT here leaves only this helper, not the test that called it.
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
    // Closes and opens the same file in the same window. The check in between matters: as no page
    // survives the closing, whatever a test finds afterwards was restored from the database.
    void Reopen()
    {
        ASSERT_TRUE(mFrame->CloseDatabase());
        PumpEvents();
        ASSERT_TRUE(mFrame->GetSearchPages().empty()) << "the pages go with the database";
        ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
        Settle();
    }
    // Reads through gDb, so it needs the database to be open in the main window at the time of the
    // call.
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
    // The vector from before the second search is used on purpose: with the count still at one,
    // its pointer must be the same page, whose hits went from A, B and D to A alone.
    ASSERT_EQ(mFrame->GetSearchPages().size(), 1u);
    EXPECT_EQ(Hits(pages[0]), (std::set<uint32_t>{mA}));
    Settle();
    EXPECT_TRUE(Enabled(ID_SHOW_SEARCH_RESULTS));
}

// The page is laid out once when it is made and then kept; a page whose pane was closed comes back for
// the next search at its place, and the searches of a shown page leave the other panes where they are.
TEST_F(FrameSearchTest, AClosedPageComesBackForTheNextSearchAndAShownOneStaysInPlace)
{
    EnterInSearchBox("budget");
    ASSERT_EQ(mFrame->GetSearchPages().size(), 1u);
    CSearchResultFrame* page = mFrame->GetSearchPages().front();
    Settle();
    // Taken once the layout has settled, in screen coordinates, so that a later comparison notices
    // a move as well as a change of size.
    const wxRect placed = page->GetScreenRect();
    CMainTree* tree = mFrame->GetMainTree();
    ASSERT_NE(tree, nullptr);
    const wxRect treePlaced = tree->GetScreenRect();

    struct Step
    {
        const char* what;
        bool closeFirst;
        const char* query;
        std::set<uint32_t> hits;
    };
    // The steps share one page and depend on their order: the second hides the pane and its search
    // must bring it back, and the third repeats the query on the page thus shown again. The hits
    // go from A to D and stay at D.
    const std::vector<Step> steps = {
        {"a search in the shown page", false, "finance", {mA}},
        {"a search after its pane was closed", true, "other", {mD}},
        {"the same search once more", false, "other", {mD}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.closeFirst)
        {
            // As the pane's close box does: hidden, the page kept.
            mFrame->GetAuiManager().GetPane(page).Hide();
            mFrame->GetAuiManager().Update();
            Settle();
            // Without this the checks below would pass even if hiding had no effect.
            ASSERT_FALSE(page->IsShownOnScreen());
        }
        EnterInSearchBox(step.query);
        Settle();
        ASSERT_EQ(mFrame->GetSearchPages().size(), 1u);
        // Compares the pointer, so a page made anew with the same hits would fail.
        EXPECT_EQ(mFrame->GetSearchPages().front(), page);
        EXPECT_TRUE(mFrame->GetAuiManager().GetPane(page).IsShown());
        EXPECT_TRUE(page->IsShownOnScreen());
        EXPECT_EQ(Hits(page), step.hits);
        EXPECT_EQ(page->GetScreenRect(), placed);
        EXPECT_EQ(tree->GetScreenRect(), treePlaced);
    }
}

// Making the first page docks it and shrinks the tree once that page has its hits: laid out before the
// search, the window showed the page empty while the search ran (or, frozen, nothing at all: black).
TEST_F(FrameSearchTest, TheFirstPageIsPaintedWithItsHitsAndNotBeforeTheSearch)
{
    CMainTree* tree = mFrame->GetMainTree();
    ASSERT_NE(tree, nullptr);
    // Paint and size events do not travel up to parent windows, so the handlers have to be bound
    // to the inner window that draws the rows, not to the tree control around it.
    wxWindow* rows = tree->GetMainWindow();
    const wxSize before = rows->GetClientSize();
    // Asked afresh at each event. It is false while there is no page and also while the first page
    // exists without hits, so both stages count as before the hits.
    const auto hitsShown = [&]
    {
        const std::vector<CSearchResultFrame*> pages = mFrame->GetSearchPages();
        return !pages.empty() && !Hits(pages.front()).empty();
    };
    int paints = 0, paintsBeforeHits = 0, sizesBeforeHits = 0;
    const auto counted = [&](wxPaintEvent& event)
    {
        ++paints;
        paintsBeforeHits += hitsShown() ? 0 : 1;
        // Handlers added by Bind run ahead of the control's own; without Skip the tree would never
        // paint, and in the size handler never arrange itself.
        event.Skip();
    };
    const auto sized = [&](wxSizeEvent& event)
    {
        sizesBeforeHits += hitsShown() ? 0 : 1;
        event.Skip();
    };
    rows->Bind(wxEVT_PAINT, counted);
    rows->Bind(wxEVT_SIZE, sized);
    // EnterInSearchBox is not used here because it pumps events at its end. The event is processed
    // directly, so the counters read next cover just the time the search itself took.
    wxTextCtrl* box = mFrame->GetSearchBox();
    box->ChangeValue("budget");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, box->GetId());
    enter.SetEventObject(box);
    box->ProcessWindowEvent(enter);
    EXPECT_EQ(paintsBeforeHits, 0) << "the tree was painted while the search ran";
    EXPECT_EQ(sizesBeforeHits, 0) << "the window was laid out anew before the page had its hits";
    ASSERT_EQ(mFrame->GetSearchPages().size(), 1u);
    // Had the layout never changed, the count of early size events would be zero for the wrong
    // reason; the different client size proves that the page was docked.
    EXPECT_NE(rows->GetClientSize(), before) << "the new page did not take its place";
    EXPECT_EQ(Hits(mFrame->GetSearchPages().front()), (std::set<uint32_t>{mA, mB, mD}));
    EXPECT_TRUE(mFrame->GetSearchPages().front()->IsShown());
    // Likewise at least one paint must come, or no early paint would mean nothing. The count is
    // checked again afterwards, since these paints are handled only while pumping.
    EXPECT_TRUE(PumpUntil([&] { return paints > 0; })) << "the tree was not painted at its new size";
    EXPECT_EQ(paintsBeforeHits, 0);
    // The handlers refer to local variables, while the window lives on after the test body. Unbind
    // finds a functor by the object it was bound with, which is why both lambdas have names.
    rows->Unbind(wxEVT_PAINT, counted);
    rows->Unbind(wxEVT_SIZE, sized);
}

TEST_F(FrameSearchTest, FileSearchAsksTheDialogAndSendsTheHitsWhereItSays)
{
    DialogScript script;
    // The answer is set up before the command is sent, because the dialog is shown and closed
    // while the command is being handled.
    script.Dialog<CSearchDlg>(wxID_CANCEL, "Search...");
    Command(ID_SEARCH_ADVANCED);
    EXPECT_TRUE(mFrame->GetSearchPages().empty()) << "cancelled";

    // Makes the first page beforehand, so that a new page can be told from a reused one: this page
    // must still hold A when the dialog's hits arrive on the second.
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
    // Both hooks are set on the class, not on one tree, so they serve the two dialogs below and
    // stay until they are reset. This one answers the question for the text to search.
    CQueryTree::SetTextAsker([](wxWindow*) { return wxString("budget"); });
    // Takes the place of showing the popup menu, which would wait for a user: it sends the tree
    // the command that picking the text entry would have sent.
    CQueryTree::SetMenuRunner(
        [](wxWindow* tree, wxMenu&)
        {
            wxCommandEvent pick(wxEVT_MENU, MENU_TEXT);
            pick.SetEventObject(tree);
            tree->GetEventHandler()->ProcessEvent(pick);
        });
    // Turns the empty AND into a search for "budget" in titles only. It just selects the last
    // child of the root; the menu choice and the text come from the two hooks above. Both dialogs
    // go through it, so they differ only in the closing button.
    const auto compose = [](CQueryEditDialog& dialog)
    {
        CQueryTree* tree = dialog.GetPage()->GetTree();
        EXPECT_EQ(tree->GetItemText(tree->GetFirstVisibleItem()), "All of the following 0 conditions ('And')");
        wxTreeItemId plus = tree->GetLastChild(tree->GetFirstVisibleItem());
        tree->SelectItem(plus);
        // The fields of the condition are looked up only once the refresh that follows the
        // selection is over.
        EXPECT_TRUE(PumpUntil([tree] { return !tree->IsRefreshPending(); }));
        auto* tags = dynamic_cast<wxCheckBox*>(dialog.FindWindow(ID_FTS_TAGS));
        ASSERT_NE(tags, nullptr);
        tags->SetValue(false);
        // SetValue changes the box without sending an event, so the click is sent by hand for the
        // dialog to take the new state into the query.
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
                // A new page is the target already chosen, so OK makes one without the script
                // touching that choice.
                EXPECT_EQ(dialog.GetDestSearchResultFrame(), "_new");
                compose(dialog);
                Testing::PressButton(dialog, wxID_OK);
            },
            "Advanced search");
        Command(ID_SEARCH_COMPLEX);
    }
    PumpEvents();
    // The hooks are taken out before the ASSERT below, which could leave the test early and hand
    // them on to later tests.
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
            // The label quotes the title of A, which shows that the dialog took its branch from
            // the selection in the tree.
            EXPECT_EQ(dialog.GetBranchLabel()->GetLabel(), "Search branch: 'Budget plan'.");
            dialog.GetQueryField()->SetValue("budget");
            Testing::PressButton(dialog, wxID_OK);
        },
        "Search...");
    Command(ID_SEARCH_HERE);
    PumpEvents();
    ASSERT_EQ(mFrame->GetSearchPages().size(), 1u);
    // The branch includes its own top item, so A is found along with B. D matches "budget" too but
    // lies outside the branch.
    EXPECT_EQ(Hits(mFrame->GetSearchPages()[0]), (std::set<uint32_t>{mA, mB}));
}

TEST_F(FrameSearchTest, TheDisposeButtonRemovesItsPage)
{
    EnterInSearchBox("budget");
    SearchParams second;
    second.mQuery = L"finance";
    // The search box would reuse the first page, so the second one is asked for by its target.
    second.mTargetWindow = L"_new";
    mFrame->Search(second);
    ASSERT_EQ(mFrame->GetSearchPages().size(), 2u);
    CSearchResultFrame* first = mFrame->GetSearchPages()[0];
    wxCommandEvent click(wxEVT_BUTTON, CSearchResultFrame::ID_DISPOSE);
    click.SetEventObject(first->FindWindow(CSearchResultFrame::ID_DISPOSE));
    first->FindWindow(CSearchResultFrame::ID_DISPOSE)->ProcessWindowEvent(click);
    // The page may outlast the handler of its own button, so its removal is waited for, not
    // expected at once.
    ASSERT_TRUE(PumpUntil([this] { return mFrame->GetSearchPages().size() == 1; }));
    // The page that stays keeps its number; names are not counted anew from 1.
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
    // Only the second page is switched, so after reopening one must be off and the other on; a
    // shared or lost switch would show.
    mFrame->GetSearchPages()[1]->SetAutoRefresh(true);
    CItemViewNotebook* view = mFrame->EnsureItemView();
    // C and D each get a tab, in that order, and the last call goes back to C. After reopening,
    // tab 0 must be C, tab 1 D, and the current tab C, so the current one is not simply the last
    // opened.
    view->RenderItem(mC, true);
    view->RenderItem(mD, true);
    view->RenderItem(mC, false);
    mFrame->JumpToTag("finance");
    PumpEvents();

    Reopen();
    // The type restriction is stored under the name of its condition class; the hits checked below
    // show that it also works once it is read back.
    EXPECT_NE(StoredWorkspace().find(L"Korvel::CDataTypeCondition"), std::wstring::npos);
    const std::vector<CSearchResultFrame*> pages = mFrame->GetSearchPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->GetName(), "Search results 1");
    EXPECT_EQ(Hits(pages[0]), (std::set<uint32_t>{mA, mB, mD}));
    EXPECT_FALSE(pages[0]->GetAutoRefresh());
    // A matches "budget" as well but has no data type given, so its absence shows that the
    // restriction came back and not only the words.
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
        // A second back end edits the stored text while the main window has the file closed. The
        // window writes its workspace when it closes, so the order is close, change, open.
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(mPath, L"").mResult, RESULT_OK);
        std::wstring text;
        ASSERT_EQ(db.ReadScalarString(L"Workspace", text).mResult, RESULT_OK);
        // Cut inside the tag, after the search page.
        text.resize(text.rfind(L"finance") + 3);
        // The text now ends in "fin" with the search page before it still whole. That no page
        // comes back shows that what was read before the damage is not restored either.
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
    // Closing stores the window's own workspace, which would overwrite the one prepared here if it
    // came later.
    ASSERT_TRUE(mFrame->CloseDatabase());
    // Owns the conditions. The workspace holds only bare pointers to them, so this vector has to
    // live until SaveWorkspaceText has run. Its growth moves the owners, not the conditions they
    // point to.
    std::vector<std::unique_ptr<ISearchCondition>> trees;
    Workspace saved;
    // Eleven searches are stored and nine come back. Only the first asks for "finance", so finding
    // A alone on the first page shows that the order is kept and the surplus is dropped from the
    // end.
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
    // Deletes through the back end, not through a window command, so no confirmation has to be
    // answered.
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
    // With the confirmation switched on, the main window asks a second time under the same title.
    // Done, checked after the command, fails if an expected question was never asked.
    if (ReadSettingLong(L"ConfirmItemDelete") != 0)
        script.MessageBox(wxID_YES, "Delete");
    wxCommandEvent command(wxEVT_MENU, CSearchResultsList::ID_DELETE);
    command.SetEventObject(list);
    list->ProcessWindowEvent(command);
    ASSERT_TRUE(script.Done());
    Item read;
    // The item can still be read after its deletion: it was given the deleted status, not removed
    // from the database.
    ASSERT_EQ(gDb.ReadItem(mD, read, 0x4).mResult, RESULT_OK);
    EXPECT_EQ(read.Status_(), Item::DELETED);
    // The list is compared only after the page no longer reports a pending refresh; until then it
    // may still show D.
    ASSERT_TRUE(PumpUntil([page] { return !page->IsRefreshNeeded(); }));
    EXPECT_EQ(Hits(page), (std::set<uint32_t>{mA, mB}));
}

// Quick find in the main window, driven through the window system: every way of opening a hit (a click on
// the hit already selected or on another, a double click, Enter in the list, the context menu) selects
// its item in the tree and shows it, as a search result does; the rest of the click does not reach the
// tree that comes back in the list's place.
enum class OpenHitBy
{
    // This value and the next lead to the same single click; which hit it lands on is decided by
    // the second flag of the case.
    ClickOnTheSelectedHit,
    ClickOnAnotherHit,
    DoubleClick,
    EnterInTheList,
    ContextMenu,
};

struct OpenHitCase
{
    const char* name;
    OpenHitBy by;
    bool second; // the hit opened is the second of the list, not the first one selected by the search
};

class QuickFindTest : public Testing::FrameOnDiskTest, public ::testing::WithParamInterface<OpenHitCase>
{
protected:
    void SetUp() override
    {
        FrameOnDiskTest::SetUp();
        const std::wstring path = mDir.WFile("quick find.kvd");
        {
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
            // One hit is placed two levels below a top item, the other at the top after eight
            // fillers, so selecting it in the tree has to work for a nested item and for one
            // further down.
            const uint32_t plans = Add(db, 0, L"plans");
            for (int i = 0; i < 8; ++i)
                Add(db, 0, L"filler " + std::to_wstring(i));
            mFirst = Add(db, Add(db, plans, L"inner"), L"report deep");
            mSecond = Add(db, 0, L"report top");
        }
        ASSERT_TRUE(mFrame->OpenDatabase(path, false));
        // Simulated input goes to whatever window is in front, so the frame has to be raised
        // before any key or click is sent.
        mFrame->Raise();
        Settle();
    }
    CItemTree* List() { return mFrame->GetTreePane()->GetFindByNameList(); }
    // Types into the box with the keyboard, and waits for both hits.
    void TypeInBox(const char* text)
    {
        wxTextCtrl* box = mFrame->GetTreePane()->GetFindByNameBox();
        box->SetFocus();
        // Keys go to the window that has the focus; typed before it arrives, they would be lost to
        // the box.
        ASSERT_TRUE(PumpUntil([box] { return box->HasFocus(); }));
        mInput.Text(text);
        ASSERT_TRUE(PumpUntil(
            [this]
            {
                const wxTreeItemId root = List()->GetKvRoot();
                // Counts direct children only and expects exactly two, so the helper suits just
                // queries such as "report" that match both prepared items.
                return List()->IsShown() && root.IsOk() && List()->GetChildrenCount(root, false) == 2;
            }));
    }
    // Gives a point 30 pixels right of the row's left edge and halfway down, in the screen
    // coordinates the simulator needs. A row at (20, 40) with height 18 gives (50, 49) in the
    // list, which is then converted. The row must be visible, as otherwise it has no rectangle.
    wxPoint ScreenPointOf(uint32_t itemId)
    {
        wxRect rect;
        EXPECT_TRUE(List()->GetBoundingRect(List()->GetNode(itemId), rect));
        return List()->ClientToScreen(rect.GetPosition() + wxPoint(30, rect.height / 2));
    }

    wxUIActionSimulator mInput;
    uint32_t mFirst = 0;
    uint32_t mSecond = 0;
};

TEST_P(QuickFindTest, OpeningAHitSelectsAndShowsItsItem)
{
    TypeInBox("report");
    CItemTree* list = List();
    wxTreeItemIdValue cookie;
    const uint32_t first = list->GetNodeItemId(list->GetFirstChild(list->GetKvRoot(), cookie));
    // The order of the list is read, not assumed: mFirst and mSecond follow the order of creation,
    // and either may come first.
    const uint32_t second = first == mFirst ? mSecond : mFirst;
    const uint32_t wanted = GetParam().second ? second : first;
    ASSERT_TRUE(list->IsSelected(list->GetNode(first)));
    // Must be computed now, as opening the hit hides the list.
    const wxPoint at = ScreenPointOf(wanted);

    bool menuShown = false;
    wxTimer closeMenu;
    // An open context menu keeps control until it is closed, so the test cannot go on by itself.
    // The timer, started when the menu opens, sends Escape 300 ms later, which closes it without a
    // choice.
    closeMenu.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { mInput.Char(WXK_ESCAPE); });
    auto onMenu = [&](wxMenuEvent& event)
    {
        menuShown = true;
        closeMenu.StartOnce(300);
        event.Skip();
    };
    mFrame->Bind(wxEVT_MENU_OPEN, onMenu);

    mInput.MouseMove(at);
    PumpEvents();
    switch (GetParam().by)
    {
    case OpenHitBy::ClickOnTheSelectedHit:
    case OpenHitBy::ClickOnAnotherHit:
        mInput.MouseClick();
        break;
    case OpenHitBy::DoubleClick:
    {
        // As a hand double-clicks: the window has handled the first click before the second comes.
        mInput.MouseClick();
        const wxMilliClock_t second = wxGetLocalTimeMillis() + 120;
        // Events are handled during these 120 ms, so the first click takes effect before the
        // second, while the pause is short enough for the two to count as a double click.
        PumpUntil([&] { return wxGetLocalTimeMillis() > second; });
        mInput.MouseClick();
        break;
    }
    case OpenHitBy::EnterInTheList:
        list->SetFocus();
        // The focus may be reported by the list itself or by its inner window, so either will do.
        ASSERT_TRUE(PumpUntil([list] { return list->HasFocus() || list->GetMainWindow()->HasFocus(); }));
        // The search has selected the first hit, so Down moves to the second before Enter opens
        // it. The case for this way must therefore ask for the second hit.
        mInput.Char(WXK_DOWN);
        mInput.Char(WXK_RETURN);
        break;
    case OpenHitBy::ContextMenu:
        mInput.MouseClick(wxMOUSE_BTN_RIGHT);
        break;
    }
    ASSERT_TRUE(PumpUntil([&] { return !list->IsShown(); })) << "the hit was not opened";
    // Let the rest of a double click arrive.
    wxMilliClock_t settled = wxGetLocalTimeMillis() + 600;
    // A late click would land on the tree, now back in the list's place, and could change its
    // selection; the checks below are made only after time for that has passed.
    PumpUntil([&] { return wxGetLocalTimeMillis() > settled; });
    // The handler refers to the timer and the flag of this test, both of which end with it, while
    // the frame does not.
    mFrame->Unbind(wxEVT_MENU_OPEN, onMenu);

    EXPECT_TRUE(mFrame->GetTreePane()->GetFindByNameBox()->GetValue().empty());
    EXPECT_TRUE(Tree()->IsShown());
    wxArrayTreeItemIds selected;
    ASSERT_EQ(Tree()->GetSelections(selected), 1u);
    EXPECT_EQ(Tree()->GetNodeItemId(selected[0]), wanted);
    EXPECT_TRUE(PumpUntil([&] { return Testing::ItemViewOf(mFrame, wanted) != nullptr; }))
        << "the item is shown";
    // Checked in both directions: the menu has to appear for the right click and must not for any
    // other way.
    EXPECT_EQ(menuShown, GetParam().by == OpenHitBy::ContextMenu);
}

// The name of each case becomes the last part of its test's name, so names must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, QuickFindTest,
    ::testing::Values(OpenHitCase{"ClickOnTheSelectedHit", OpenHitBy::ClickOnTheSelectedHit, false},
                      OpenHitCase{"ClickOnAnotherHit", OpenHitBy::ClickOnAnotherHit, true},
                      OpenHitCase{"DoubleClickOnTheSelectedHit", OpenHitBy::DoubleClick, false},
                      OpenHitCase{"DoubleClickOnAnotherHit", OpenHitBy::DoubleClick, true},
                      OpenHitCase{"EnterInTheList", OpenHitBy::EnterInTheList, true},
                      OpenHitCase{"ContextMenu", OpenHitBy::ContextMenu, true}),
    [](const ::testing::TestParamInfo<OpenHitCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Korvel
