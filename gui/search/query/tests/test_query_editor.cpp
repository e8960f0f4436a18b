// The query editor on a real database: a query composed through the dialog's controls is the condition
// tree a caller would build by hand and finds the same hits; each editor writes its controls into its
// condition with one notification; the composed query goes through the workspace and back; a rebuild
// still pending when the editor closes never runs, and deleting the condition being edited leaves no
// editor holding it.
#include "query_edit_dialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dateevt.h>
#include <wx/datectrl.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "attr_condition_editors.h"
#include "condition_editors.h"
#include "dialog_script.h"
#include "gui_pump.h"
#include "host_conditions.h"
#include "kv_app.h"
#include "query_rules.h"
#include "query_tree.h"
#include "search_frames_combo.h"
#include "search_result_frame.h"
#include "search_test_db.h"
#include "storix/search_conditions.h"
#include "logger.h"
#include "temp_dir.h"
#include "test_process.h"
#include "workspace.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PumpEvents;
using Testing::PumpUntil;
using Testing::SearchTestDatabase;

// The guard matters because the fixture's suite hook runs once for the plain tests and again for
// the parameterized suite that inherits it. Later calls in the same process return at once.
void UsePrivateSettings()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string& dir = Testing::ProgramScratchFolder();
    // setenv copies its arguments, so the temporary strings may die right after the call. The last
    // argument, 1, replaces a value inherited from the caller's environment.
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("KORVEL_SYSTEM_CONFIG_DIR", (dir + "/system").c_str(), 1);
    unsetenv("KorvelRegKey");
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
}

// A condition tree as text: class and values, operands in brackets.
std::string Describe(const ISearchCondition* c)
{
    // A null condition fails all the casts and prints "?". An icon condition has no branch of its
    // own and prints through the long branch. That branch leaves the operator out, so two long
    // conditions that differ only there describe alike.
    std::ostringstream out;
    if (auto* cc = dynamic_cast<const CCompoundCondition*>(c))
    {
        out << "compound " << cc->GetOperator() << " [";
        // The separator follows the last operand too, so expected strings read "compound 1 [text
        // 'budget' 11; ]", while a compound without operands gives "compound 1 []". AND prints as
        // 1, OR as 2.
        for (const ISearchCondition* operand : cc->GetOperands())
            out << Describe(operand) << "; ";
        out << "]";
    }
    else if (auto* t = dynamic_cast<const CTextSearchCondition*>(c))
        out << "text '" << wxString(t->GetQueryText()) << "' " << t->GetSearchMode();
    else if (auto* s = dynamic_cast<const CItemStatusCondition*>(c))
        out << "status " << s->GetStatus();
    else if (auto* b = dynamic_cast<const CBranchCondition*>(c))
        out << "branch " << b->GetItem() << " " << b->IsDeep();
    else if (auto* d = dynamic_cast<const CDateCondition*>(c))
        out << "date " << wxString(d->GetColumn()) << " " << d->GetDate() << " " << d->GetOperator();
    else if (auto* a = dynamic_cast<const CAttrConditionString*>(c))
        out << "string " << wxString(a->GetAttr()) << " '" << wxString(a->GetValue()) << "' "
            << a->GetOperator();
    else if (auto* l = dynamic_cast<const CAttrConditionLong*>(c))
        out << "long " << wxString(l->GetAttr()) << " " << l->GetValue();
    else
        out << "?";
    return out.str();
}

// Chooses Add menu entries for the tests, as the user would pick them from the pop-up menu.
class AddMenuChooser
{
public:
    // Both hooks are static to the tree class and capture this object, so one chooser serves all
    // trees at a time and must stay alive while a tree may show its menu.
    AddMenuChooser()
    {
        CQueryTree::SetMenuRunner(
            [this](wxWindow* tree, wxMenu& menu)
            {
                ++mShown;
                // Labels pile up over successive menus, so back() is the last entry of the menu
                // shown most recently.
                for (size_t i = 0; i < menu.GetMenuItemCount(); ++i)
                    mEntries.push_back(menu.FindItemByPosition(i)->GetItemLabelText());
                // A choice of 0 stands for closing the menu without picking anything.
                if (mChoice == 0)
                    return;
                wxCommandEvent pick(wxEVT_MENU, mChoice);
                pick.SetEventObject(tree);
                // ProcessEvent returns after the handlers have run, so the new condition is
                // already in the tree of conditions, and its rebuild pending, when the runner
                // returns.
                tree->GetEventHandler()->ProcessEvent(pick);
            });
        CQueryTree::SetTextAsker([this](wxWindow*) { return mText; });
    }
    ~AddMenuChooser()
    {
        // Without this the tree class would keep lambdas pointing at a destroyed chooser, and the
        // next test's menu would call them.
        CQueryTree::SetMenuRunner(nullptr);
        CQueryTree::SetTextAsker(nullptr);
    }
    // The menu id to pick. Set it, and the text, before the row is selected.
    int mChoice = 0;
    wxString mText;
    int mShown = 0;
    std::vector<wxString> mEntries;
};

// The "  +  " row under the row of the compound condition (the root when null).
wxTreeItemId PlusRow(CQueryTree* tree, const ISearchCondition* compound)
{
    // All "  +  " rows carry the same gAddNewCondition, so the parent row tells them apart. A null
    // compound takes the first such row in walk order, which is the root's as long as no operand
    // is itself a compound; pass the compound for nested queries.
    for (wxTreeItemId node = tree->GetRootItem(); node.IsOk(); node = tree->GetNext(node))
    {
        auto* data = dynamic_cast<CTreeItemData*>(tree->GetItemData(node));
        if (!data || data->GetCondition() != &gAddNewCondition)
            continue;
        const wxTreeItemId parent = tree->GetItemParent(node);
        auto* owner = dynamic_cast<CTreeItemData*>(tree->GetItemData(parent));
        if (!compound || (owner && owner->GetCondition() == compound))
            return node;
    }
    return wxTreeItemId();
}

// Finds the row by the address of its condition, not by its values, and returns an invalid id when
// no row shows it. A rebuild replaces the rows, so callers look the row up again after each change
// instead of keeping the id.
wxTreeItemId RowOf(CQueryTree* tree, const ISearchCondition* condition)
{
    for (wxTreeItemId node = tree->GetRootItem(); node.IsOk(); node = tree->GetNext(node))
        if (auto* data = dynamic_cast<CTreeItemData*>(tree->GetItemData(node));
            data && data->GetCondition() == condition)
            return node;
    return wxTreeItemId();
}

// Adds through the "  +  " row of the compound and waits for the rebuild; answers the new condition.
ISearchCondition* Add(CQueryTree* tree, AddMenuChooser& chooser, const ISearchCondition* compound, int choice,
                      const wxString& text = wxString())
{
    // Both values must be in place before SelectItem, because selecting the "  +  " row runs the
    // menu within that call.
    chooser.mChoice = choice;
    chooser.mText = text;
    const wxTreeItemId plus = PlusRow(tree, compound);
    EXPECT_TRUE(plus.IsOk());
    tree->SelectItem(plus);
    // When the choice adds nothing, no rebuild is pending and the predicate holds from the start.
    // The returned selection is then not a new condition, and such callers ignore it.
    EXPECT_TRUE(PumpUntil([&] { return !tree->IsRefreshPending(); }));
    return tree->GetSelectedCondition();
}

// SetValue on a check box changes the mark but sends no event, so the click is sent by hand, with
// the new state in its int as the toolkit would. A failed ASSERT leaves this helper only; the test
// goes on.
void Check(wxWindow* root, int id, bool value)
{
    auto* box = dynamic_cast<wxCheckBox*>(root->FindWindow(id));
    ASSERT_NE(box, nullptr) << id;
    box->SetValue(value);
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetEventObject(box);
    click.SetInt(value ? 1 : 0);
    box->ProcessWindowEvent(click);
}

void Choose(wxWindow* root, int id)
{
    auto* radio = dynamic_cast<wxRadioButton*>(root->FindWindow(id));
    ASSERT_NE(radio, nullptr) << id;
    // Setting one button clears the others of its group but reports nothing, hence the event that
    // follows.
    radio->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, id);
    click.SetEventObject(radio);
    click.SetInt(1);
    radio->ProcessWindowEvent(click);
}

// Typing replaces the box's text; the toolkit sends the text event.
void Type(wxWindow* root, int id, const wxString& text)
{
    auto* box = dynamic_cast<wxTextCtrl*>(root->FindWindow(id));
    ASSERT_NE(box, nullptr) << id;
    box->SetValue(text);
}

// Deletes the row's condition as a click on its delete mark does.
void ClickDeleteMark(CQueryTree* tree, const wxTreeItemId& row)
{
    // Sends just the event that precedes a selection change, with the clicked column in its int: 1
    // is the column of the delete mark. The selection itself is not moved, and the handler has
    // finished when this returns, leaving only the rebuild pending.
    wxTreeEvent changing(wxEVT_TREE_SEL_CHANGING, tree->GetId());
    changing.SetEventObject(tree);
    changing.SetItem(row);
    changing.SetInt(1);
    tree->GetEventHandler()->ProcessEvent(changing);
}

// Gives each test a fresh outline in the shared gDb and a shown frame to parent its pages and
// dialogs, which are freed together with the frame.
class QueryEditorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { UsePrivateSettings(); }
    void SetUp() override
    {
        mOutline = std::make_unique<SearchTestDatabase>(gDb);
        mFrame = new wxFrame(nullptr, wxID_ANY, "query", wxDefaultPosition, wxSize(800, 600));
        mFrame->Show();
    }
    void TearDown() override
    {
        if (mFrame)
            mFrame->Destroy();
        // Destroy on a top-level window only queues the deletion. Pumping carries it out while the
        // outline still exists, since the windows may hold the database until then.
        PumpEvents();
        mOutline.reset();
    }

    // Runs the query directly against the database, without a result page. Answering a set of
    // names makes two results comparable whatever order the hits come in.
    std::set<std::string> Hits(ISearchCondition& query)
    {
        query.NeedAttr();
        query.NeedAttr(L"Items.ItemId");
        std::vector<Item> items;
        EXPECT_EQ(gDb.Search2(query, items).mResult, RESULT_OK);
        return mOutline->Names(items);
    }

    std::unique_ptr<SearchTestDatabase> mOutline;
    wxFrame* mFrame = nullptr;
};

// Composes AND(text "budget" in titles and content, status normal or deleted, OR(text "meeting")) through
// the dialog's tree and editors.
TEST_F(QueryEditorTest, AQueryComposedThroughTheControlsIsTheHandBuiltTreeAndFindsItsHits)
{
    AddMenuChooser chooser;
    CCompoundCondition root(CCompoundCondition::AND);
    // The dialog is shown without a modal loop, so the test can work its controls and pump events
    // itself.
    auto* dialog = new CQueryEditDialog(mFrame, "Advanced search", &root, &gDb);
    dialog->Show();
    CQueryTree* tree = dialog->GetPage()->GetTree();
    EXPECT_EQ(tree->GetItemText(tree->GetFirstVisibleItem()), "All of the following 0 conditions ('And')");

    ISearchCondition* text = Add(tree, chooser, &root, MENU_TEXT, "budget");
    ASSERT_NE(dynamic_cast<CTextSearchCondition*>(text), nullptr);
    EXPECT_EQ(tree->GetItemText(RowOf(tree, text)),
              "The text 'budget' is found in the content, or tags, or title");
    // The container swaps editors as the selection changes, so the pointer is fetched again after
    // each Add; one kept from before would belong to the previous condition.
    wxWindow* editor = dialog->GetPage()->GetContainer()->GetEditor();
    ASSERT_NE(dynamic_cast<CFtsConditionEditor*>(editor), nullptr);
    // The search mode is a sum of content 1, tags 2 and titles 8. A new text condition has all
    // three, 11; without tags it is 9, the value in the hand-built tree below.
    Check(editor, ID_FTS_TAGS, false);
    // No pumping is needed here: a change made in an editor reaches the row's text within the
    // click, unlike an addition or a deletion.
    EXPECT_EQ(tree->GetItemText(RowOf(tree, text)), "The text 'budget' is found in the content, or title");

    ISearchCondition* status = Add(tree, chooser, &root, MENU_STATUS);
    editor = dialog->GetPage()->GetContainer()->GetEditor();
    ASSERT_NE(dynamic_cast<CItemStatusConditionEditor*>(editor), nullptr);
    // The status is a sum as well: normal 1, deleted 2, revisions 4. A new condition starts at
    // normal, so ticking deleted gives 3.
    Check(editor, ID_STATUS_DELETED, true);
    EXPECT_EQ(tree->GetItemText(RowOf(tree, status)), "Item is normal, or deleted");

    ISearchCondition* group = Add(tree, chooser, &root, MENU_COMPOUND);
    editor = dialog->GetPage()->GetContainer()->GetEditor();
    ASSERT_NE(dynamic_cast<CCompoundConditionEditor*>(editor), nullptr);
    Choose(editor, ID_COMPOUND_OR);
    EXPECT_EQ(tree->GetItemText(RowOf(tree, group)), "Any of the following 0 conditions ('Or')");
    ISearchCondition* inner = Add(tree, chooser, group, MENU_TEXT, "x");
    editor = dialog->GetPage()->GetContainer()->GetEditor();
    // Clearing the box first covers the state in between: an empty text is not written into the
    // condition, and the text that follows replaces "x".
    Type(editor, ID_FTS_QUERY, "");
    Type(editor, ID_FTS_QUERY, "meeting");
    EXPECT_EQ(Describe(inner), "text 'meeting' 11");
    // Cancel, an empty text and "Cancel" of the menu add nothing.
    Add(tree, chooser, group, MENU_TEXT, "");
    Add(tree, chooser, group, MENU_CANCEL);
    // Three operands: the text, the status and the group. The text inside the group counts for the
    // group's own row only.
    EXPECT_EQ(tree->GetItemText(RowOf(tree, &root)), "All of the following 3 conditions ('And')");

    CCompoundCondition expected(CCompoundCondition::AND);
    expected.Append(new CTextSearchCondition(L"budget", 9));
    expected.Append(new CItemStatusCondition(3));
    auto* either = new CCompoundCondition(CCompoundCondition::OR);
    either->Append(new CTextSearchCondition(L"meeting", 11));
    expected.Append(either);
    // Equal descriptions show that class, values and nesting match. The searches below show that
    // both trees also behave alike.
    EXPECT_EQ(Describe(&root), Describe(&expected));
    EXPECT_EQ(Hits(root), Hits(expected));
    // The literal set guards against both queries agreeing on the same wrong or empty result.
    EXPECT_EQ(Hits(root), (std::set<std::string>{"B"}));
    dialog->Destroy();
}

TEST_F(QueryEditorTest, TheAddMenuOffersTheUsersColumnsAndMakesTheirConditions)
{
    AddMenuChooser chooser;
    CCompoundCondition root(CCompoundCondition::AND);
    auto* page = new CQueryEditPage(mFrame, &gDb);
    page->SetCondition(&root);
    CQueryTree* tree = page->GetTree();
    // 207 is the menu id of the Author column's entry, whose condition starts with the placeholder
    // value "...".
    ISearchCondition* author = Add(tree, chooser, &root, 207);
    ASSERT_FALSE(chooser.mEntries.empty());
    EXPECT_EQ(chooser.mEntries.back(), "Add Author condition");
    EXPECT_EQ(tree->GetItemText(RowOf(tree, author)), "Author equals '...'");
    auto* value = dynamic_cast<wxTextCtrl*>(page->FindWindow(ID_TEXT_VALUE));
    ASSERT_NE(value, nullptr);
    long from = 0, to = 0;
    value->GetSelection(&from, &to);
    // The three characters are the whole placeholder "...", selected when the editor opens.
    EXPECT_EQ(to - from, 3) << "the first keystroke replaces the placeholder";
}

// A listener that counts the notifications of the editors.
struct CountingListener : IConditionChangeListener
{
    void OnConditionChanged(ISearchCondition* c) override
    {
        ++mCount;
        mLast = c;
    }
    int mCount = 0;
    ISearchCondition* mLast = nullptr;
};

// One editor check: make builds the condition, input works the controls, after is the expected
// Describe text and notifications the expected number of reports. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores. make is a function so that the
// condition is created inside the running test, not while the cases are registered.
struct EditorCase
{
    const char* name;
    std::function<ISearchCondition*()> make;
    std::function<void(wxWindow* editor)> input;
    std::string after;
    int notifications;
};

class ConditionEditors : public QueryEditorTest, public ::testing::WithParamInterface<EditorCase>
{
};

TEST_P(ConditionEditors, WriteTheirControlsIntoTheCondition)
{
    const EditorCase& c = GetParam();
    std::unique_ptr<ISearchCondition> condition(c.make());
    CountingListener listener;
    auto* container =
        new CConditionEditorContainer(mFrame, &gDb, &listener, wxDefaultPosition, wxSize(500, 90));
    container->SetCondition(condition.get());
    wxWindow* editor = container->GetEditor();
    // Filling a text box can itself send a text event, so the editors must not take their own
    // initial values for input.
    EXPECT_EQ(listener.mCount, 0) << "showing the condition reports nothing";
    // An ASSERT that fails inside the input function leaves that function only; the checks below
    // still run.
    c.input(editor);
    EXPECT_EQ(Describe(condition.get()), c.after);
    EXPECT_EQ(listener.mCount, c.notifications);
    // Without a notification mLast is still null, so there is nothing to compare.
    if (c.notifications > 0)
    {
        EXPECT_EQ(listener.mLast, condition.get());
    }
    // Showing the same condition again is recognised by its address. Replacing the editor here
    // would destroy the control the user is working in.
    container->SetCondition(condition.get());
    EXPECT_EQ(container->GetEditor(), editor) << "the condition already shown keeps its editor";
}

// Values follow the sums of the two check box editors: text content 1, tags 2, titles 8; status
// normal 1, deleted 2, revisions 4. So ticking tags takes 1 to 3, and ticking revisions takes 1 to
// 5. Unticking the last status box brings normal back, which leaves 1 but still counts as one
// notification.
INSTANTIATE_TEST_SUITE_P(
    Editors, ConditionEditors,
    ::testing::Values(
        EditorCase{"CompoundOr", [] { return new CCompoundCondition(CCompoundCondition::AND); },
                   [](wxWindow* e) { Choose(e, ID_COMPOUND_OR); }, "compound 2 []", 1},
        EditorCase{"TextLastBoxComesBack", [] { return new CTextSearchCondition(L"a", 8); },
                   [](wxWindow* e)
                   {
                       // Unticking titles takes the mode from 8 to 0, which would search nowhere,
                       // so the editor ticks content and the mode becomes 1. The correction and
                       // the click are reported together, once.
                       Check(e, ID_FTS_TITLES, false);
                       EXPECT_TRUE(dynamic_cast<wxCheckBox*>(e->FindWindow(ID_FTS_CONTENT))->GetValue());
                   },
                   "text 'a' 1", 1},
        EditorCase{"TextTags", [] { return new CTextSearchCondition(L"a", 1); },
                   [](wxWindow* e) { Check(e, ID_FTS_TAGS, true); }, "text 'a' 3", 1},
        EditorCase{"TextClearedKeepsQuery", [] { return new CTextSearchCondition(L"old", 1); },
                   [](wxWindow* e)
                   {
                       // The empty text is neither stored nor reported, so the two inputs yield a
                       // single notification.
                       Type(e, ID_FTS_QUERY, "");
                       Type(e, ID_FTS_QUERY, "n");
                   },
                   "text 'n' 1", 1},
        EditorCase{"StatusLastBoxComesBack", [] { return new CItemStatusCondition(1); },
                   [](wxWindow* e) { Check(e, ID_STATUS_NORMAL, false); }, "status 1", 1},
        EditorCase{"StatusRevisions", [] { return new CItemStatusCondition(1); },
                   [](wxWindow* e) { Check(e, ID_STATUS_REVISIONS, true); }, "status 5", 1},
        EditorCase{"BranchChildren", [] { return new CBranchCondition(0, true); },
                   [](wxWindow* e)
                   {
                       // Item 0 means that no branch is chosen yet, so the label shows the prompt
                       // instead of a title.
                       EXPECT_EQ(e->FindWindow(ID_BRANCH_LABEL)->GetLabel(), "Please select a branch.");
                       EXPECT_EQ(e->FindWindow(ID_BRANCH_CHOOSE)->GetLabel(), "Choose branch...");
                       Choose(e, ID_BRANCH_CHILDREN);
                   },
                   "branch 0 0", 1},
        EditorCase{"DateLaterOnAPickedDay",
                   [] { return new CDateCondition(L"TimeCreated", LocalMidnightOf(2012, 1, 1)); },
                   [](wxWindow* e)
                   {
                       auto* picker = dynamic_cast<wxDatePickerCtrl*>(e->FindWindow(ID_DATE_PICKER));
                       ASSERT_NE(picker, nullptr);
                       const wxDateTime day(5, wxDateTime::Mar, 2012);
                       picker->SetValue(day);
                       // SetValue on the picker sends no event, so the date change is sent by
                       // hand. It accounts for the first notification, the choice of "later" for
                       // the second.
                       wxDateEvent changed(picker, day, wxEVT_DATE_CHANGED);
                       picker->ProcessWindowEvent(changed);
                       Choose(e, ID_DATE_LATER);
                   },
                   "date TimeCreated " + std::to_string(LocalMidnightOf(2012, 3, 5)) + " 2", 2},
        EditorCase{
            "StringContains",
            [] { return new CAttrConditionString(L"Author", L"Items", L"...", CAttrConditionString::EQUAL); },
            [](wxWindow* e)
            {
                Type(e, ID_TEXT_VALUE, "Max");
                // Clearing the box does not reach the condition: the value stays "Max" and no
                // notification is sent. The two that count are for "Max" and for the operator.
                Type(e, ID_TEXT_VALUE, "");
                Choose(e, ID_TEXT_CONTAINS);
            },
            "string Author 'Max' 3", 2},
        EditorCase{
            "LongChangesNothing",
            [] { return new CAttrConditionLong(L"SortingOrder", L"Items", 4, CAttrConditionLong::EQUAL); },
            [](wxWindow* e)
            {
                wxTextCtrl* box = nullptr;
                // The box is found by its type, as the first text control among the editor's
                // direct children.
                for (wxWindow* child : e->GetChildren())
                    if (!box)
                        box = dynamic_cast<wxTextCtrl*>(child);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->GetValue(), "0");
                box->SetValue("12");
            },
            "long SortingOrder 4", 0},
        EditorCase{"IconWithNoIconsSelectsNothing", [] { return new CIconCondition(); },
                   [](wxWindow* e)
                   {
                       // With no row selected the condition keeps -1, which Describe prints as a
                       // long value of the attribute Icon.
                       auto* list = dynamic_cast<CDbIconsList*>(e->FindWindow(ID_ICONS_LIST));
                       ASSERT_NE(list, nullptr);
                       EXPECT_EQ(list->GetSelectedItemCount(), 0);
                   },
                   "long Icon -1", 0}),
    [](const ::testing::TestParamInfo<EditorCase>& info) { return std::string(info.param.name); });

// Filling the tree of a large query writes the fill's entry line as shipped; its rows and conditions
// write only at the debug level.
TEST_F(QueryEditorTest, FillingTheTreeWritesItsEntryOnceAndItsRowsOnlyAtTheDebugLevel)
{
    // The query has 151 conditions: the root, 50 groups and 100 operands. With a "  +  " row under
    // each of the 51 compounds the tree fills 202 rows, so a line per row would be plain to see.
    // All are built before the capture starts, so their constructors write nothing into it.
    CCompoundCondition root(CCompoundCondition::AND);
    for (int i = 0; i < 50; ++i)
    {
        auto* group = new CCompoundCondition(CCompoundCondition::OR);
        group->Append(new CDateCondition(L"TimeCreated", LocalMidnightOf(2012, 1, 1)));
        group->Append(new CTextSearchCondition(L"budget", 11));
        root.Append(group);
    }
    const Testing::TempDir dir;
    const std::string path = dir.File("captured.log");
    const std::wstring previous = gLogFile.GetFilename();
    const int previousLevel = gLogFile.GetLevel();
    // Reads the file anew on each call, so it sees what has been written up to then.
    const auto text = [&]
    {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    const auto count = [&](const std::string& needle)
    {
        const std::string all = text();
        size_t n = 0;
        // The search resumes behind each match, so matches do not overlap.
        for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + needle.size()))
            ++n;
        return n;
    };
    const std::vector<std::string> rows = {
        "AppendItem parent=", "CTreeItemData this=", "Korvel::CDateCondition::CDateCondition"};
    for (int level : {LOG_DETAIL, LOG_DEBUG})
    {
        SCOPED_TRACE(level);
        gLogFile.Open(Utf8ToWide(path));
        // Both passes use the same file. Without clearing it, the second would count the first
        // pass's entry line again and find two.
        gLogFile.Clear();
        gLogFile.SetLevel(level);
        auto* tree = new CQueryTree(mFrame, &gDb);
        tree->SetCondition(&root, nullptr);
        // Filling the tree creates no conditions, so this one is made just to give the
        // constructor's line a chance to appear.
        CDateCondition made(L"TimeCreated", LocalMidnightOf(2012, 1, 1));
        // The capture ends before the counting, and the previous log is back in place even when a
        // check below fails.
        gLogFile.SetLevel(previousLevel);
        gLogFile.Open(previous.empty() ? std::wstring(L"NUL") : previous);
        // Exactly one at both levels: the nested compounds are filled without entering
        // SetCondition again.
        EXPECT_EQ(count("Korvel::CQueryTree::SetCondition"), 1u) << text();
        for (const std::string& row : rows)
        {
            if (level == LOG_DETAIL)
                EXPECT_EQ(count(row), 0u) << row;
            else
                EXPECT_GT(count(row), 0u) << row;
        }
        tree->Destroy();
        PumpEvents();
    }
}

TEST_F(QueryEditorTest, AComposedQueryIsSavedInTheWorkspaceAndRestored)
{
    AddMenuChooser chooser;
    CCompoundCondition root(CCompoundCondition::AND);
    auto* page = new CQueryEditPage(mFrame, &gDb);
    page->SetCondition(&root);
    CQueryTree* tree = page->GetTree();
    Add(tree, chooser, &root, MENU_TEXT, "budget");
    // 205 is the menu id of an entry that makes a date condition, which the cast below relies on.
    ISearchCondition* created = Add(tree, chooser, &root, 205);
    Choose(page->GetContainer()->GetEditor(), ID_DATE_ON);
    Add(tree, chooser, &root, MENU_BRANCH);
    EXPECT_EQ(dynamic_cast<CDateCondition*>(created)->GetOperator(), CDateCondition::ON_DAY);

    Workspace saved;
    // The workspace only borrows the address of root, which lives on the stack, so the conditions
    // of saved must not be passed to DeleteWorkspaceConditions.
    saved.mSearches.push_back({&root, true});
    std::wstring text;
    ASSERT_EQ(SaveWorkspaceText(saved, text).mResult, RESULT_OK);
    Workspace restored;
    ASSERT_EQ(LoadWorkspaceText(text, restored).mResult, RESULT_OK);
    ASSERT_EQ(restored.mSearches.size(), 1u);
    // The restored tree consists of new objects, so it is compared by description, not by address.
    EXPECT_EQ(Describe(restored.mSearches[0].mCondition), Describe(&root));
    EXPECT_TRUE(restored.mSearches[0].mAutoRefresh);
    // Loading allocated these conditions, and the workspace leaves it to its user to free them.
    DeleteWorkspaceConditions(restored);
}

// "Edit query" works on a copy: Cancel leaves the page's query and hits, OK runs the edited copy there.
TEST_F(QueryEditorTest, EditQueryRunsTheEditedCopyOnItsOwnPageAndCancelKeepsTheQuery)
{
    AddMenuChooser chooser;
    auto* page = new CSearchResultFrame(mFrame, "Search results 1");
    auto* query = new CCompoundCondition(CCompoundCondition::AND);
    query->Append(new CTextSearchCondition(L"budget", 11));
    // The page takes the query over; the test does not delete it.
    page->DoSearch(query, 0);
    const size_t hits = page->GetHitCount();
    {
        // The script must exist before the button event, because the dialog opens and closes
        // within the handling of that event. The block ends it before the next one is set up.
        DialogScript script;
        script.Interact<CQueryEditDialog>(
            [&](CQueryEditDialog& dialog)
            {
                EXPECT_EQ(dialog.GetTitle(), "Edit query");
                EXPECT_FALSE(dialog.GetTargetCombo()->IsEnabled());
                EXPECT_EQ(dialog.GetDestSearchResultFrame(), "Search results 1");
                // Null is enough to find the root's "  +  " row here, as the query has no nested
                // compound.
                Add(dialog.GetPage()->GetTree(), chooser, nullptr, MENU_STATUS);
                Testing::PressButton(dialog, wxID_CANCEL);
            });
        wxCommandEvent edit(wxEVT_BUTTON, CSearchResultFrame::ID_EDIT_QUERY);
        page->ProcessWindowEvent(edit);
    }
    // The same address as before: after Cancel the page has not even swapped its query for an
    // equal one.
    EXPECT_EQ(page->GetCurrentQuery(), query);
    EXPECT_EQ(Describe(query), "compound 1 [text 'budget' 11; ]");
    EXPECT_EQ(page->GetHitCount(), hits);
    {
        DialogScript script;
        script.Interact<CQueryEditDialog>(
            [&](CQueryEditDialog& dialog)
            {
                ISearchCondition* status = Add(dialog.GetPage()->GetTree(), chooser, nullptr, MENU_STATUS);
                // Order matters: the status goes 1, 3, 2. Unticking normal first would leave no
                // box ticked, the editor would bring normal back, and the result would be 3.
                Check(dialog.GetPage()->GetContainer()->GetEditor(), ID_STATUS_DELETED, true);
                Check(dialog.GetPage()->GetContainer()->GetEditor(), ID_STATUS_NORMAL, false);
                EXPECT_EQ(Describe(status), "status 2");
                Testing::PressButton(dialog, wxID_OK);
            });
        wxCommandEvent edit(wxEVT_BUTTON, CSearchResultFrame::ID_EDIT_QUERY);
        page->ProcessWindowEvent(edit);
    }
    // Read from the page and not through query, since the edited copy has taken that query's
    // place.
    EXPECT_EQ(Describe(page->GetCurrentQuery()), "compound 1 [text 'budget' 11; status 2; ]");
    EXPECT_EQ(page->GetHitCount(), 1u) << "only the item in the recycle bin";
}

TEST_F(QueryEditorTest, EditQueryOnAPageWithoutAQueryStartsFromAnEmptyAnd)
{
    auto* page = new CSearchResultFrame(mFrame, "Search results 1");
    DialogScript script;
    script.Interact<CQueryEditDialog>(
        [&](CQueryEditDialog& dialog)
        {
            EXPECT_EQ(Describe(dialog.GetPage()->GetTree()->GetShownCondition()), "compound 1 []");
            Testing::PressButton(dialog, wxID_CANCEL);
        });
    wxCommandEvent edit(wxEVT_BUTTON, CSearchResultFrame::ID_EDIT_QUERY);
    page->ProcessWindowEvent(edit);
    // The empty AND existed for the dialog only; cancelling does not hand it to the page.
    EXPECT_EQ(page->GetCurrentQuery(), nullptr);
}

// The dialog closes within the millisecond of a pending rebuild: the rebuild must not reach the destroyed
// tree (or the condition tree that its owner deletes right after). The rebuilds that run are counted in
// the log; one scheduled afterwards in a tree that lives runs after the closed dialog's would have.
TEST_F(QueryEditorTest, ARebuildPendingWhenTheEditorClosesNeverRuns)
{
    const Testing::TempDir dir;
    const std::string path = dir.File("rebuilds.log");
    const std::wstring previous = gLogFile.GetFilename();
    const int previousLevel = gLogFile.GetLevel();
    gLogFile.Open(Utf8ToWide(path));
    gLogFile.Clear();
    gLogFile.SetLevel(LOG_ENTRY);

    AddMenuChooser chooser;
    // On the heap, so that it can be deleted the moment the dialog is gone, as an owner would do.
    auto* root = new CCompoundCondition(CCompoundCondition::AND);
    {
        CQueryEditDialog dialog(mFrame, "Advanced search", root, &gDb);
        CQueryTree* tree = dialog.GetPage()->GetTree();
        chooser.mChoice = MENU_COMPOUND;
        // Add cannot be used here: it pumps events until the rebuild has run. Selecting the row
        // directly leaves the timer pending when the block ends and the dialog is destroyed.
        tree->SelectItem(PlusRow(tree, root));
        EXPECT_TRUE(tree->IsRefreshPending());
    }
    // From here on a timer that had survived would work on a deleted condition.
    delete root;

    CCompoundCondition living(CCompoundCondition::AND);
    auto* page = new CQueryEditPage(mFrame, &gDb);
    page->SetCondition(&living);
    CQueryTree* tree = page->GetTree();
    chooser.mChoice = MENU_COMPOUND;
    tree->SelectItem(PlusRow(tree, &living));
    ASSERT_TRUE(tree->IsRefreshPending());
    // This timer started later with the same delay. Once it has fired, one left over from the
    // closed dialog would have had its turn as well and added a second line to the log.
    EXPECT_TRUE(PumpUntil([&] { return !tree->IsRefreshPending(); }));
    page->Destroy();
    PumpEvents();

    gLogFile.SetLevel(previousLevel);
    gLogFile.Open(previous.empty() ? std::wstring(L"NUL") : previous);
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    size_t rebuilds = 0;
    const std::string needle = "Korvel::CQueryTreeAsyncRefresh::Notify";
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++rebuilds;
    EXPECT_EQ(rebuilds, 1u) << "only the living tree's rebuild runs";
}

// Deleting a condition whose editor is shown (here through its parent group) leaves no editor holding it:
// a click into the old editor would write into a destroyed condition.
TEST_F(QueryEditorTest, DeletingTheConditionBeingEditedLeavesNoEditorOnIt)
{
    AddMenuChooser chooser;
    CCompoundCondition root(CCompoundCondition::AND);
    auto* page = new CQueryEditPage(mFrame, &gDb);
    page->SetCondition(&root);
    CQueryTree* tree = page->GetTree();
    ISearchCondition* group = Add(tree, chooser, &root, MENU_COMPOUND);
    // The new status is selected after the rebuild, so its editor is the one open while the group
    // around it is deleted below.
    ISearchCondition* status = Add(tree, chooser, group, MENU_STATUS);
    ASSERT_NE(dynamic_cast<CItemStatusConditionEditor*>(page->GetContainer()->GetEditor()), nullptr);
    EXPECT_EQ(page->GetContainer()->GetCondition(), status);

    int removed = 0;
    // The event type is a plain number, so the tag tells Bind which event class the handler takes.
    // A handler bound this way runs ahead of those set up earlier, and Skip passes the event on to
    // them; without it the page's own reaction could be cut off.
    page->Bind(wxEventTypeTag<wxCommandEvent>(EVT_CONDITION_REMOVED),
               [&](wxCommandEvent& e)
               {
                   ++removed;
                   e.Skip();
               });
    ClickDeleteMark(tree, RowOf(tree, group));
    // One event for the whole group, not one for each condition inside it.
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(root.GetOperands().empty());
    // Checked before any pumping: the editor must let go during the deletion itself, not with the
    // later rebuild.
    EXPECT_NE(dynamic_cast<CNullConditionEditor*>(page->GetContainer()->GetEditor()), nullptr);
    EXPECT_EQ(page->GetContainer()->GetCondition(), nullptr);
    // The old editor may outlive the deletion for a while, as a window's destruction can be
    // deferred. If it is still there, a click into it must do nothing.
    if (wxWindow* stale = page->FindWindow(ID_STATUS_NORMAL))
        Check(stale->GetParent(), ID_STATUS_DELETED, true);
    ASSERT_TRUE(PumpUntil([&] { return !tree->IsRefreshPending(); }));
    // The condition that was selected no longer exists, so the rebuild selects no row and the
    // empty editor stays.
    EXPECT_FALSE(tree->GetSelection().IsOk());
    EXPECT_EQ(tree->GetItemText(RowOf(tree, &root)), "All of the following 0 conditions ('And')");
    EXPECT_NE(dynamic_cast<CNullConditionEditor*>(page->GetContainer()->GetEditor()), nullptr);
}

TEST_F(QueryEditorTest, TheRootAndThePlusRowsCarryNoDeleteMark)
{
    AddMenuChooser chooser;
    CCompoundCondition root(CCompoundCondition::AND);
    auto* page = new CQueryEditPage(mFrame, &gDb);
    page->SetCondition(&root);
    CQueryTree* tree = page->GetTree();
    ISearchCondition* status = Add(tree, chooser, &root, MENU_STATUS);
    EXPECT_FALSE(tree->CanDelete(RowOf(tree, &root)));
    EXPECT_FALSE(tree->CanDelete(PlusRow(tree, &root)));
    EXPECT_TRUE(tree->CanDelete(RowOf(tree, status)));
    // A click in the mark's column on the root row is ignored: root still holds its one operand
    // afterwards.
    ClickDeleteMark(tree, RowOf(tree, &root));
    EXPECT_EQ(root.GetOperands().size(), 1u);
}

} // namespace
} // namespace Korvel
