// The search windows on a real database opened in the host's back end: a result page lists the hits
// flat with their count, shows the notice for an empty result (not when restored), keeps its hits when
// a search fails, goes stale on the events its switch asks for and runs again at idle; the switch, the
// path dialog, and the search dialog's checks in their order.
#include "search_result_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "hyperlink_ctrl.h"
#include "item_tree_rules.h"
#include "kv_app.h"
#include "path_dlg.h"
#include "search_dlg.h"
#include "search_params.h"
#include "search_results_list.h"
#include "search_rules.h"
#include "search_test_db.h"
#include "storix/search_conditions.h"
#include "test_process.h"
#include "toggle_bitmap_button.h"
#include "tree_fixture.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PumpEvents;
using Testing::PumpUntil;
using Testing::SearchTestDatabase;

void UsePrivateSettings()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string& dir = Testing::ProgramScratchFolder();
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("KORVEL_SYSTEM_CONFIG_DIR", (dir + "/system").c_str(), 1);
    unsetenv("KorvelRegKey");
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
}

class SearchWindowsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { UsePrivateSettings(); }

    void SetUp() override
    {
        mOutline = std::make_unique<SearchTestDatabase>(gDb);
        mFrame = new wxFrame(nullptr, wxID_ANY, "search", wxDefaultPosition, wxSize(700, 500));
        mPage = new CSearchResultFrame(mFrame, "Search results 1");
        mFrame->Show();
        PumpEvents();
    }
    void TearDown() override
    {
        mFrame->Destroy();
        PumpEvents();
        mOutline.reset();
    }

    static ISearchCondition* Query(const std::wstring& text)
    {
        SearchParams params;
        params.mQuery = text;
        return params.ToNewSearchCondition();
    }
    // The hits as the list shows them: names in list order, all on one level under the hidden root.
    std::vector<std::string> Hits()
    {
        std::vector<std::string> names;
        CSearchResultsList* list = mPage->GetResultsList();
        if (!list->GetKvRoot().IsOk())
            return names;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId node = list->GetFirstChild(list->GetKvRoot(), cookie); node.IsOk();
             node = list->GetNextChild(list->GetKvRoot(), cookie))
        {
            EXPECT_FALSE(list->ItemHasChildren(node));
            names.push_back(mOutline->NameOf(list->GetNodeItemId(node)));
        }
        return names;
    }
    std::set<std::string> HitSet()
    {
        const std::vector<std::string> hits = Hits();
        return std::set<std::string>(hits.begin(), hits.end());
    }
    void Write(const std::string& name, const std::wstring& title)
    {
        Item item;
        ASSERT_EQ(gDb.ReadItem(mOutline->Id(name), item, -1).mResult, RESULT_OK);
        item.KeyText_() = title;
        uint32_t none = 0;
        ASSERT_EQ(gDb.WriteItem(item, 0x1, false, none).mResult, RESULT_OK);
    }

    std::unique_ptr<SearchTestDatabase> mOutline;
    wxFrame* mFrame = nullptr;
    CSearchResultFrame* mPage = nullptr;
};

TEST_F(SearchWindowsTest, HitsAreListedFlatWithTheirCountInTheCaption)
{
    mPage->DoSearch(Query(L"budget"), 0);
    EXPECT_EQ(HitSet(), (std::set<std::string>{"A", "B", "C", "D"})) << "C sits under B in the outline";
    EXPECT_EQ(mPage->GetCaption()->GetLabel(), "(4) budget");
    EXPECT_TRUE(mPage->GetResultsList()->IsShown());
    EXPECT_FALSE(mPage->GetNoResultsText()->IsShown());

    // The recycle bin's query has no text: the caption names what it finds instead.
    auto* recycleBin = new CCompoundCondition(CCompoundCondition::AND);
    recycleBin->Append(new CItemStatusCondition(2));
    mPage->DoSearch(recycleBin, 0);
    EXPECT_EQ(HitSet(), (std::set<std::string>{"E"}));
    EXPECT_EQ(mPage->GetCaption()->GetLabel(), "(1) Recycle bin");

    // Any other query without text shows the count alone.
    auto* liveAndDeleted = new CCompoundCondition(CCompoundCondition::AND);
    liveAndDeleted->Append(new CItemStatusCondition(3));
    mPage->DoSearch(liveAndDeleted, 0);
    EXPECT_EQ(mPage->GetCaption()->GetLabel(), wxString::Format("(%d)", static_cast<int>(Hits().size())));
}

TEST_F(SearchWindowsTest, AnEmptyResultShowsTheNoticeUnlessThePageWasRestored)
{
    mPage->DoSearch(Query(L"zebra"), CSearchResultFrame::kOptRestore);
    EXPECT_TRUE(mPage->GetResultsList()->IsShown());
    EXPECT_FALSE(mPage->GetNoResultsText()->IsShown());
    EXPECT_EQ(mPage->GetCaption()->GetLabel(), "(0) zebra");

    mPage->DoSearch(Query(L"zebra"), 0);
    EXPECT_FALSE(mPage->GetResultsList()->IsShown());
    EXPECT_TRUE(mPage->GetNoResultsText()->IsShown());
    EXPECT_EQ(mPage->GetNoResultsText()->GetLabel(), "Your search didn't yield any results.");

    mPage->DoSearch(Query(L"quarterly"), 0);
    EXPECT_TRUE(mPage->GetResultsList()->IsShown());
    EXPECT_FALSE(mPage->GetNoResultsText()->IsShown());
    EXPECT_EQ(Hits(), (std::vector<std::string>{"A"}));
}

TEST_F(SearchWindowsTest, AFailedSearchKeepsTheHitsAndShowsTheTextWithoutACount)
{
    mPage->DoSearch(Query(L"budget"), 0);
    auto* broken = static_cast<CCompoundCondition*>(Query(L"broken"));
    broken->Append(new CCompoundCondition(CCompoundCondition::OR));
    DialogScript script;
    script.MessageBox(wxID_OK, "Search");
    mPage->DoSearch(broken, 0);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(
        script.Shown().at(0).message,
        "Text search failed. One of your search conditions is empty. Please edit your query and retry.");
    EXPECT_EQ(HitSet(), (std::set<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(mPage->GetCaption()->GetLabel(), "broken");
    EXPECT_EQ(mPage->GetCurrentQuery(), broken);
}

TEST_F(SearchWindowsTest, WithoutTheSwitchOnlyRemovingAHitMakesThePageStaleAndIdleRunsItAgain)
{
    mPage->SetAutoRefresh(false);
    mPage->DoSearch(Query(L"budget"), 0);
    Write("D", L"Other budget renamed");
    EXPECT_FALSE(mPage->IsRefreshNeeded()) << "a write with the switch off";
    ASSERT_EQ(gDb.DeleteBranch(mOutline->Id("B")).mResult, RESULT_OK);
    EXPECT_TRUE(mPage->IsRefreshNeeded()) << "B and C were hits";
    EXPECT_EQ(HitSet(), (std::set<std::string>{"A", "B", "C", "D"})) << "nothing runs inside the event";
    ASSERT_TRUE(PumpUntil([this] { return !mPage->IsRefreshNeeded(); }));
    EXPECT_EQ(HitSet(), (std::set<std::string>{"A", "D"}));
    EXPECT_EQ(mPage->GetCaption()->GetLabel(), "(2) budget");
}

TEST_F(SearchWindowsTest, WithTheSwitchAnyWriteButAReminderMakesThePageStale)
{
    const uint32_t reminder = mOutline->Add("M", 0, L"Alarm", L"", L"", kReminderDataType);
    mPage->SetAutoRefresh(true);
    mPage->DoSearch(Query(L"budget"), 0);
    // The written record carries no type: the page reads it.
    Item alarm;
    alarm.ItemId_() = reminder;
    alarm.KeyText_() = L"Alarm budget";
    uint32_t none = 0;
    ASSERT_EQ(gDb.WriteItem(alarm, 0x1, false, none).mResult, RESULT_OK);
    EXPECT_FALSE(mPage->IsRefreshNeeded()) << "a reminder";
    const uint32_t added = mOutline->Add("F", 0, L"Fresh", L"", L"", L"");
    EXPECT_FALSE(mPage->IsRefreshNeeded()) << "adding changes nothing";
    Item fresh;
    fresh.ItemId_() = added;
    fresh.KeyText_() = L"Fresh budget";
    ASSERT_EQ(gDb.WriteItem(fresh, 0x1, false, none).mResult, RESULT_OK);
    EXPECT_TRUE(mPage->IsRefreshNeeded()) << "an item that is not listed";
    ASSERT_TRUE(PumpUntil([this] { return !mPage->IsRefreshNeeded(); }));
    EXPECT_EQ(HitSet(), (std::set<std::string>{"A", "B", "C", "D", "F", "M"}));
}

TEST_F(SearchWindowsTest, ThePageOwnsOneTreeAtATime)
{
    struct Probe : CItemStatusCondition
    {
        explicit Probe(int* destroyed) : CItemStatusCondition(1), mDestroyed(destroyed) {}
        ~Probe() override { ++*mDestroyed; }
        int* mDestroyed;
    };
    int destroyed = 0;
    auto* first = new CCompoundCondition(CCompoundCondition::AND);
    first->Append(new Probe(&destroyed));
    mPage->DoSearch(first, 0);
    auto* second = new CCompoundCondition(CCompoundCondition::AND);
    second->Append(new Probe(&destroyed));
    mPage->DoSearch(second, 0);
    EXPECT_EQ(destroyed, 1);
    mPage->DoSearch(second, 0);
    EXPECT_EQ(destroyed, 1) << "its own tree handed back is kept";
    mPage->Destroy();
    PumpEvents();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(SearchWindowsTest, TheSwitchFlipsOnEveryClickAndTheSettingGivesItsStart)
{
    CToggleBitmapButton* toggle =
        dynamic_cast<CToggleBitmapButton*>(mPage->FindWindow(CToggleBitmapButton::kId));
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->GetValue()) << "AutoRefreshDefault is 0";
    EXPECT_EQ(toggle->GetToolTipText(), "Auto refresh is turned off");
    for (bool expected : {true, false})
    {
        wxCommandEvent click(wxEVT_BUTTON, CToggleBitmapButton::kId);
        click.SetEventObject(toggle);
        toggle->ProcessWindowEvent(click);
        EXPECT_EQ(toggle->GetValue(), expected);
        EXPECT_EQ(mPage->GetAutoRefresh(), expected);
        EXPECT_EQ(toggle->GetToolTipText(),
                  expected ? "Auto refresh is turned on" : "Auto refresh is turned off");
    }
}

TEST_F(SearchWindowsTest, ThePagesButtonsCanAllBePressed)
{
    for (int id :
         {static_cast<int>(CSearchResultFrame::ID_EDIT_QUERY),
          static_cast<int>(CSearchResultFrame::ID_REFRESH), static_cast<int>(CSearchResultFrame::ID_DISPOSE)})
    {
        wxWindow* button = mPage->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->IsEnabled()) << id;
    }
    EXPECT_EQ(mPage->FindWindow(CSearchResultFrame::ID_EDIT_QUERY)->GetToolTipText(), "Edit query");
}

TEST_F(SearchWindowsTest, ThePathDialogNestsTheChainFromTheRootDownAndExpandsIt)
{
    auto* dialog = new CPathDlg(mPage, "Path: Misc", &gDb, mOutline->Id("C"));
    CSearchResultsList* list = dialog->GetList();
    std::vector<std::string> chain;
    wxTreeItemId node = list->GetKvRoot();
    ASSERT_TRUE(node.IsOk());
    EXPECT_EQ(list->GetItemText(node), "Root");
    while (true)
    {
        wxTreeItemIdValue cookie;
        const wxTreeItemId child = list->GetFirstChild(node, cookie);
        if (!child.IsOk())
            break;
        EXPECT_TRUE(list->IsExpanded(node));
        EXPECT_EQ(list->GetChildrenCount(node, false), 1u);
        chain.push_back(mOutline->NameOf(list->GetNodeItemId(child)));
        node = child;
    }
    EXPECT_EQ(chain, (std::vector<std::string>{"A", "B", "C"}));
    dialog->Destroy();
}

// A hit shows its item's own icon, also one the database got after the page was made (as a file item
// gets its picture when it is made).
TEST_F(SearchWindowsTest, AHitShowsItsItemsIconEvenOneAddedAfterThePageWasMade)
{
    Testing::WriteIconId(gDb, mOutline->Id("D"), Testing::AddPictureIcon(gDb, 10, 10, 200));
    mPage->DoSearch(Query(L"budget"), 0);
    CSearchResultsList* list = mPage->GetResultsList();
    const wxTreeItemId node = list->GetNode(mOutline->Id("D"));
    ASSERT_TRUE(node.IsOk());
    EXPECT_GE(list->GetItemImage(node), BUILT_IN_IMAGE_COUNT);
    EXPECT_EQ(Testing::PictureColour(*list, node), wxColour(10, 10, 200));
}

TEST_F(SearchWindowsTest, TheStateColumnMarksDeletedItemsAndRevisions)
{
    SearchParams params;
    params.mQuery = L"budget";
    params.mSearchDeleted = true;
    params.mSearchRevisions = true;
    mPage->DoSearch(params.ToNewSearchCondition(), 0);
    CSearchResultsList* list = mPage->GetResultsList();
    const int column = list->GetStateColumn();
    EXPECT_EQ(list->GetItemText(list->GetNode(mOutline->Id("E")), column), "Deleted");
    EXPECT_EQ(list->GetItemText(list->GetNode(mOutline->Id("R")), column), "Revision");
    EXPECT_EQ(list->GetItemText(list->GetNode(mOutline->Id("A")), column), "");
}

// The rows reuse texts across neighbours (a date's text, a data type's name) and a page run again makes
// its rows anew: each hit still shows its own values, beside neighbours that share some and differ in
// others, and after a run that follows changes to the items.
TEST_F(SearchWindowsTest, EachHitShowsItsOwnValuesBesideNeighboursAndAfterTheItemsChanged)
{
    struct Row
    {
        const char* name;
        const wchar_t* title;
        const wchar_t* type;
        int64_t created;
        const wchar_t* author;
        const wchar_t* formatting;
    };
    const Row rows[] = {
        {"F", L"Ledger one", Testing::kTextType, 1700000000, L"Ann", L"1;1;"},
        {"G", L"Ledger two", Testing::kRtfType, 1700000000, L"", L""},
        {"H", L"Ledger three", Testing::kTextType, 1600000000, L"Bob \u00e4", L""},
        {"I", L"Ledger four", Testing::kTextType, 1600000000, L"Bob \u00e4", L"1;1;"},
    };
    for (const Row& row : rows)
    {
        Item item;
        item.KeyText_() = row.title;
        item.DataType_() = row.type;
        item.TimeCreated_() = row.created;
        item.TimeModified_() = row.created;
        item.Author_() = row.author;
        item.Formatting_() = row.formatting;
        ASSERT_EQ(gDb.AddItem(item).mResult, RESULT_OK);
        mOutline->Name(row.name, item.ItemId_());
    }
    ASSERT_EQ(gDb.DeleteBranch(mOutline->Id("H")).mResult, RESULT_OK);
    SearchParams params;
    params.mQuery = L"ledger";
    params.mSearchDeleted = true;
    mPage->DoSearch(params.ToNewSearchCondition(), 0);

    CSearchResultsList* list = mPage->GetResultsList();
    const auto cell = [&](const char* name, const char* column)
    { return list->GetItemText(list->GetNode(mOutline->Id(name)), list->ColByIname(column)); };
    const auto check = [&](const char* name, const wxString& title, const wxString& type, int64_t created,
                           const wxString& author, bool bold, const wxString& state)
    {
        SCOPED_TRACE(name);
        const wxTreeItemId node = list->GetNode(mOutline->Id(name));
        ASSERT_TRUE(node.IsOk());
        EXPECT_EQ(list->GetItemText(node), title);
        EXPECT_EQ(cell(name, "Type"), type);
        EXPECT_EQ(cell(name, "DateCreated"), wxString(FormatItemTime(created)));
        EXPECT_EQ(cell(name, "Author"), author);
        EXPECT_EQ(list->IsBold(node), bold);
        EXPECT_EQ(list->GetItemText(node, list->GetStateColumn()), state);
    };
    EXPECT_EQ(HitSet(), (std::set<std::string>{"F", "G", "H", "I"}));
    check("F", "Ledger one", "Plain Text", 1700000000, "Ann", true, "");
    check("G", "Ledger two", "RTF", 1700000000, "", false, "");
    check("H", "Ledger three", "Plain Text", 1600000000, wxString(L"Bob \u00e4"), false, "Deleted");
    check("I", "Ledger four", "Plain Text", 1600000000, wxString(L"Bob \u00e4"), true, "");

    // Back from the recycle bin, renamed, without author and bold: the next run shows what they are now.
    ASSERT_EQ(gDb.UndeleteBranch(mOutline->Id("H")).mResult, RESULT_OK);
    Write("G", L"Ledger 2b");
    Item plain;
    ASSERT_EQ(gDb.ReadItem(mOutline->Id("F"), plain, -1).mResult, RESULT_OK);
    plain.Formatting_() = L"";
    plain.Author_() = L"";
    uint32_t none = 0;
    ASSERT_EQ(gDb.WriteItem(plain, ItemWrite::kFormatting | ItemWrite::kAuthor, false, none).mResult,
              RESULT_OK);
    mPage->DoSearch(0);
    EXPECT_EQ(HitSet(), (std::set<std::string>{"F", "G", "H", "I"}));
    check("F", "Ledger one", "Plain Text", 1700000000, "", false, "");
    check("G", "Ledger 2b", "RTF", 1700000000, "", false, "");
    check("H", "Ledger three", "Plain Text", 1600000000, wxString(L"Bob \u00e4"), false, "");
    check("I", "Ledger four", "Plain Text", 1600000000, wxString(L"Bob \u00e4"), true, "");
}

// A shown Size column has the hits' sizes read at once: each row still shows its own item's size, on a
// page filled anew and on one run again.
TEST_F(SearchWindowsTest, TheSizeColumnShowsEachHitsOwnSize)
{
    SearchParams params;
    params.mQuery = L"budget";
    params.mSearchDeleted = true;
    params.mSearchRevisions = true;
    CSearchResultsList* list = mPage->GetResultsList();
    const int column = list->ColByIname("Size");
    list->CTreeListCtrl::SetColumnShown(column, true);
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        mPage->DoSearch(params.ToNewSearchCondition(), 0);
        ASSERT_EQ(HitSet(), (std::set<std::string>{"A", "B", "C", "D", "E", "R"}));
        for (const char* name : {"A", "B", "C", "D", "E", "R"})
        {
            SCOPED_TRACE(name);
            uint32_t size = 0;
            gDb.GetBlobSize(mOutline->Id(name), size);
            EXPECT_EQ(list->GetItemText(list->GetNode(mOutline->Id(name)), column),
                      wxString(FormatBlobSize(static_cast<int>(size))));
        }
    }
    EXPECT_EQ(list->GetItemText(list->GetNode(mOutline->Id("A")), column), wxString(FormatBlobSize(3)));
    list->CTreeListCtrl::SetColumnShown(column, false);
}

// A hit's dates, author, type and size are made into texts when its row is drawn or read: each row shows
// the values of the run that listed it, also on a page run again after its item changed, and a Size
// column shown from the header menu has the listed hits' sizes.
TEST_F(SearchWindowsTest, ARowsCellsMadeWhenReadShowTheValuesOfTheRunThatListedIt)
{
    const auto add =
        [&](const char* name, const wchar_t* title, const wchar_t* type, int64_t time, const wchar_t* author)
    {
        Item item;
        item.KeyText_() = title;
        item.DataType_() = type;
        item.TimeCreated_() = time;
        item.TimeModified_() = time;
        item.Author_() = author;
        ASSERT_EQ(gDb.AddItem(item).mResult, RESULT_OK);
        mOutline->Name(name, item.ItemId_());
    };
    add("F", L"Ledger one", Testing::kTextType, 1600000000, L"Ann");
    add("G", L"Ledger two", Testing::kRtfType, 1700000000, L"Bob");
    mPage->DoSearch(Query(L"ledger"), 0);
    CSearchResultsList* list = mPage->GetResultsList();
    const auto cell = [&](const char* name, const char* column)
    { return list->GetItemText(list->GetNode(mOutline->Id(name)), list->ColByIname(column)); };
    const auto check =
        [&](const char* name, int64_t created, int64_t modified, const wxString& author, const wxString& type)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(cell(name, "DateCreated"), wxString(FormatItemTime(created)));
        EXPECT_EQ(cell(name, "DateModified"), wxString(FormatItemTime(modified)));
        EXPECT_EQ(cell(name, "Author"), author);
        EXPECT_EQ(cell(name, "Type"), type);
    };
    // Drawn first, as the page is shown: the rows in view have their cells made.
    list->Refresh();
    list->Update();
    PumpEvents();
    check("F", 1600000000, 1600000000, "Ann", "Plain Text");
    check("G", 1700000000, 1700000000, "Bob", "RTF");

    // F gets another author and a content (so a new modification time); the page run again keeps its rows.
    Item changed;
    ASSERT_EQ(gDb.ReadItem(mOutline->Id("F"), changed, -1).mResult, RESULT_OK);
    changed.Author_() = L"Cy";
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    changed.Data_().SetData(bytes, 5);
    uint32_t none = 0;
    ASSERT_EQ(gDb.WriteItem(changed, ItemWrite::kAuthor | ItemWrite::kBlob, false, none).mResult, RESULT_OK);
    Item now;
    ASSERT_EQ(gDb.ReadItem(mOutline->Id("F"), now, ItemRead::kProperties).mResult, RESULT_OK);
    ASSERT_NE(now.TimeModified_(), 1600000000);
    const wxTreeItemId before = list->GetNode(mOutline->Id("F"));
    mPage->DoSearch(0);
    ASSERT_EQ(list->GetNode(mOutline->Id("F")), before) << "the rows are kept";
    check("F", 1600000000, now.TimeModified_(), "Cy", "Plain Text");
    check("G", 1700000000, 1700000000, "Bob", "RTF");

    // Shown from the header menu, as its click does: each hit's own size.
    const int size = list->ColByIname("Size");
    EXPECT_EQ(cell("F", "Size"), "") << "hidden, the sizes are not read";
    list->CTreeListCtrl::SetColumnShown(size, true);
    list->OnColumnShow("Size", true);
    EXPECT_EQ(cell("F", "Size"), wxString(FormatBlobSize(5)));
    EXPECT_EQ(cell("G", "Size"), wxString(FormatBlobSize(0)));
    // A new page lists other hits: their own values, none of the rows before.
    mPage->DoSearch(Query(L"budget"), 0);
    EXPECT_FALSE(list->GetNode(mOutline->Id("F")).IsOk());
    EXPECT_EQ(cell("A", "Size"), wxString(FormatBlobSize(3)));
    EXPECT_EQ(cell("A", "Type"), "RTF");
    EXPECT_EQ(cell("D", "Type"), "Plain Text");
    list->CTreeListCtrl::SetColumnShown(size, false);
}

// The sizes of a long page are read by chunks of hits as their rows are drawn or read: every row, in any
// chunk, also of hits listed against their ids' order, shows its own item's size, and the column shown
// again from the header menu shows what the items hold then.
TEST_F(SearchWindowsTest, EachRowOfALongPageShowsItsOwnSizeReadAsItIsSeen)
{
    // More hits than two chunks.
    constexpr int kHits = 700;
    std::vector<uint32_t> ids;
    ASSERT_EQ(gDb.BeginBatch().mResult, RESULT_OK);
    for (int i = 0; i < kHits; ++i)
    {
        Item item;
        item.KeyText_() = L"Ledger " + std::to_wstring(100000 - i);
        item.DataType_() = Testing::kTextType;
        ASSERT_EQ(gDb.AddItem(item).mResult, RESULT_OK);
        ids.push_back(item.ItemId_());
        if (i % 3 != 0)
        {
            const std::vector<unsigned char> bytes(static_cast<size_t>(i % 50 + 1), 7);
            item.Data_().SetData(bytes.data(), static_cast<int>(bytes.size()));
            uint32_t none = 0;
            ASSERT_EQ(gDb.WriteItem(item, ItemWrite::kBlob, false, none).mResult, RESULT_OK);
        }
    }
    ASSERT_EQ(gDb.CommitBatch().mResult, RESULT_OK);
    const auto sizeOf = [&](uint32_t id)
    {
        uint32_t size = 0;
        gDb.GetBlobSize(id, size);
        return wxString(FormatBlobSize(static_cast<int>(size)));
    };
    CSearchResultsList* list = mPage->GetResultsList();
    const int column = list->ColByIname("Size");
    list->CTreeListCtrl::SetColumnShown(column, true);
    mPage->DoSearch(Query(L"ledger"), 0);
    ASSERT_EQ(mPage->GetHitCount(), static_cast<size_t>(kHits));
    list->Refresh();
    list->Update();
    PumpEvents();
    // From the last row up, so that the chunks are first read out of order.
    for (auto id = ids.rbegin(); id != ids.rend(); ++id)
        ASSERT_EQ(list->GetItemText(list->GetNode(*id), column), sizeOf(*id)) << *id;
    // The same hits listed from the last id down, as a search ranked otherwise would list them.
    std::vector<Item> reversed;
    for (auto id = ids.rbegin(); id != ids.rend(); ++id)
    {
        Item& hit = reversed.emplace_back();
        ASSERT_EQ(
            gDb.ReadItem(*id, hit, ItemRead::kProperties | ItemRead::kStatus | ItemRead::kDataType).mResult,
            RESULT_OK);
        hit.ItemId_() = *id;
        hit.ParentId_() = 0;
    }
    list->ShowHits(reversed);
    for (uint32_t id : ids)
        ASSERT_EQ(list->GetItemText(list->GetNode(id), column), sizeOf(id)) << id;

    // Hidden, the content of two hits changes; shown again from the header menu, as its click does.
    list->CTreeListCtrl::SetColumnShown(column, false);
    for (uint32_t id : {ids[1], ids[kHits - 1]})
    {
        Item item;
        ASSERT_EQ(gDb.ReadItem(id, item, -1).mResult, RESULT_OK);
        const unsigned char bytes[] = {
            1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
            25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
            49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72};
        item.Data_().SetData(bytes, sizeof bytes);
        uint32_t none = 0;
        ASSERT_EQ(gDb.WriteItem(item, ItemWrite::kBlob, false, none).mResult, RESULT_OK);
    }
    EXPECT_EQ(list->GetItemText(list->GetNode(ids[1]), column), "") << "hidden, no size is read";
    list->CTreeListCtrl::SetColumnShown(column, true);
    list->OnColumnShow("Size", true);
    EXPECT_EQ(list->GetItemText(list->GetNode(ids[1]), column), wxString(FormatBlobSize(72)));
    EXPECT_EQ(list->GetItemText(list->GetNode(ids[kHits - 1]), column), wxString(FormatBlobSize(72)));
    EXPECT_EQ(list->GetItemText(list->GetNode(ids[0]), column), sizeOf(ids[0]));
    list->CTreeListCtrl::SetColumnShown(column, false);
}

// The dialog is shown for real; each step sets its controls and presses OK.
TEST_F(SearchWindowsTest, TheSearchDialogChecksTheQueryFirstThenTheGroupsAndWritesBackFirst)
{
    SearchParams params;
    params.mBranchId = mOutline->Id("B");
    DialogScript script;
    script.Interact<CSearchDlg>(
        [&](CSearchDlg& dialog)
        {
            EXPECT_EQ(dialog.GetBranchLabel()->GetLabel(), "Search branch: 'Notes'.");
            EXPECT_FALSE(dialog.GetHelpText()->IsShown());
            const auto box = [&](int id) { return static_cast<wxCheckBox*>(dialog.FindWindow(id)); };
            for (int id : {CSearchDlg::ID_TITLES, CSearchDlg::ID_CONTENT, CSearchDlg::ID_TAGS,
                           CSearchDlg::ID_NORMAL, CSearchDlg::ID_DELETED, CSearchDlg::ID_REVISIONS})
                box(id)->SetValue(false);
            Testing::PressButton(dialog, wxID_OK);
            EXPECT_TRUE(dialog.IsModal()) << "an empty query";
            dialog.GetQueryField()->SetValue(L"budget");
            Testing::PressButton(dialog, wxID_OK);
            EXPECT_TRUE(dialog.IsModal()) << "empty groups";
            EXPECT_EQ(params.mQuery, L"budget") << "written back before the checks";
            EXPECT_FALSE(params.mSearchNormal);
            box(CSearchDlg::ID_TAGS)->SetValue(true);
            box(CSearchDlg::ID_DELETED)->SetValue(true);
            Testing::PressButton(dialog, wxID_OK);
        },
        "Search...");
    script.MessageBox(wxID_OK, "Search");
    script.MessageBox(wxID_OK, "Search");
    CSearchDlg dialog(mFrame, "Search...", &params);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(script.Shown().at(1).message, "One of your search conditions is empty.");
    EXPECT_EQ(script.Shown().at(2).message, "Please select one or more check boxes in every group.");
    EXPECT_TRUE(params.mSearchTags);
    EXPECT_FALSE(params.mSearchTitles);
    EXPECT_TRUE(params.mSearchDeleted);
    EXPECT_FALSE(params.mSearchNormal);
    EXPECT_EQ(params.mDataType, L"");
    EXPECT_EQ(params.mTargetWindow, L"_new");
}

TEST_F(SearchWindowsTest, TheSearchDialogShowsTheWholeDatabaseAndItsHelpOnce)
{
    SearchParams params;
    CSearchDlg dialog(mFrame, "Search...", &params);
    EXPECT_EQ(dialog.GetBranchLabel()->GetLabel(), "Searching entire database.");
    EXPECT_EQ(dialog.GetKeyText(999999).substr(0, 7), "Error: ");
    // The branch link is in the theme's link colour, not a fixed navy that vanishes on dark themes.
    wxWindow* chooseBranch = dialog.FindWindow(CHyperlinkCtrl::kId);
    ASSERT_NE(chooseBranch, nullptr);
    EXPECT_EQ(chooseBranch->GetForegroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT));
    wxHyperlinkEvent click(dialog.GetHelpLink(), CSearchDlg::ID_HELP_LINK, wxString());
    dialog.GetHelpLink()->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(dialog.GetHelpText()->IsShown());
    EXPECT_FALSE(dialog.GetHelpLink()->IsShown());
}

} // namespace
} // namespace Korvel
