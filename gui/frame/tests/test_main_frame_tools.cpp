// The main window's host interface and its Tools and Help commands on a small real tree (A with A1 and
// A2, B under the root, D deleted to the recycle bin, and a revision of A): the jump answers and
// selections, the search-hit jump with its highlight, the save question before copies; the numbering of
// the extension commands and the due rule of the automatic update check; the settings dialog from the
// Tools menu; and the programs the Tools and Help commands start, as the recording launcher sees them.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/treebase.h>

#include "choice_dialog.h"
#include "command_table.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "gui_pump.h"
#include "item_view_frame.h"
#include "item_view_notebook.h"
#include "main_frame_tools_menu.h"
#include "main_tree.h"
#include "program_folder.h"
#include "recording_launcher.h"
#include "settings.h"
#include "settings_dlg.h"
#include "tree_pane.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;

// A view that remembers the words it was asked to highlight and can be made dirty.
class CHighlightingView : public IRenderer
{
public:
    explicit CHighlightingView(IRendererInitStruct* init) : IRenderer(init) {}
    Result Load() override { return Result(); }
    // Ignores its argument and clears the dirty flag, so a test that still finds mDirty set
    // afterwards knows that nothing saved the view.
    Result Save(bool) override
    {
        mDirty = false;
        return Result();
    }
    bool IsDirty() override { return mDirty; }
    // The view ends itself through Destroy(), so a pointer to it is of no use once its tab is
    // closed; the tests ask CurrentView() again after each jump.
    void Delete() override { Destroy(); }
    // Replaces the earlier words instead of adding to them. An empty list means that this view was
    // given no words, or was not called at all.
    void HighlightSearch(const wxArrayString& words) override { mHighlighted = words; }

    bool mDirty = false;
    wxArrayString mHighlighted;
};

// Each test gets a new database file holding an item of every kind a jump may meet: loaded, deep,
// deleted and revision. The ids are kept in members because they are known only once the items
// have been written.
class HostInterfaceTest : public Testing::FrameOnDiskTest
{
protected:
    void SetUp() override
    {
        FrameOnDiskTest::SetUp();
        mPath = mDir.WFile("host \u00e4.kvd");
        {
            // This backend lives only in the inner block, so it is destroyed before the window
            // opens the same file below.
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(mPath, L"").mResult, RESULT_OK);
            mA = Add(db, 0, L"A");
            mA1 = Add(db, mA, L"A1");
            // A2 goes under A1, not beside it, so the path to it is root, A, A1, A2 and two levels
            // below the root's children have to be opened.
            mA2 = Add(db, mA1, L"A2");
            mB = Add(db, 0, L"B");
            mD = Add(db, 0, L"D");
            // The item is deleted but its id stays in mD, which gives the tests an id that exists
            // and still must be refused.
            ASSERT_EQ(db.DeleteBranch(mD).mResult, RESULT_OK);
            Item a;
            a.ItemId_() = mA;
            const std::string bytes = "edited";
            a.Data_().SetData(reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<int32_t>(bytes.size()));
            // The write hands back the revision's own id in mRevision. It must not be 0, because 0
            // stands for the root in these tests and the Revision case would then jump there and
            // succeed.
            ASSERT_EQ(db.WriteItem(a, ItemWrite::kBlob, true, mRevision).mResult, RESULT_OK);
            ASSERT_NE(mRevision, 0u);
        }
        ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
        Settle();
    }

    CMainTree* Tree() { return mFrame->GetMainTree(); }
    // Reads the selection back as item ids, in the order the tree gives its nodes. The root node
    // is answered as 0 without asking for its item id, which matches the 0 that a jump to the root
    // takes.
    std::vector<uint32_t> SelectedIds()
    {
        wxArrayTreeItemIds nodes;
        Tree()->GetSelections(nodes);
        std::vector<uint32_t> ids;
        for (const wxTreeItemId node : nodes)
            ids.push_back(node == Tree()->GetRootItem() ? 0u : Tree()->GetNodeItemId(node));
        return ids;
    }

    std::wstring mPath;
    uint32_t mA = 0, mA1 = 0, mA2 = 0, mB = 0, mD = 0, mRevision = 0;
};

// How each kind of id answers a jump through the interface the modules see, and where the selection is
// afterwards: a refused jump leaves it where it was.
struct JumpCase
{
    // Becomes the last part of the test's name, so it may hold only letters and digits and must
    // differ from case to case.
    const char* name;
    // An index into the ids array of the test, not an id: the cases are built before any database
    // exists.
    int target; // 0 root, 1 the deepest item (its parents not loaded yet), 2 deleted, 3 a revision, 4 none
    int32_t code;
};

class JumpToItemTest : public HostInterfaceTest, public ::testing::WithParamInterface<JumpCase>
{
};

TEST_P(JumpToItemTest, AnswersItsCodeAndSelectsOnlyOnSuccess)
{
    const JumpCase& c = GetParam();
    // Every case starts from B, which is no case's target, so a refused jump has a known selection
    // to keep and a successful one must visibly change it.
    ASSERT_TRUE(mFrame->JumpToItem(mB).mResult == RESULT_OK);
    Testing::PumpEvents();
    ASSERT_EQ(SelectedIds(), std::vector<uint32_t>{mB});

    const uint32_t ids[] = {0u, mA2, mD, mRevision, 99999u};
    IApplication* application = mFrame;
    EXPECT_EQ(application->JumpToItem(ids[c.target]).mResult, c.code);
    Testing::PumpEvents();
    // One id in either outcome: DeepItem answers RESULT_OK and expects mA2, while Deleted answers
    // ERR_STATUS and still expects mB.
    const std::vector<uint32_t> expected{c.code == RESULT_OK ? ids[c.target] : mB};
    EXPECT_EQ(SelectedIds(), expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, JumpToItemTest,
                         ::testing::Values(JumpCase{"Root", 0, RESULT_OK}, JumpCase{"DeepItem", 1, RESULT_OK},
                                           JumpCase{"Deleted", 2, ERR_STATUS},
                                           JumpCase{"Revision", 3, ERR_STATUS},
                                           JumpCase{"Missing", 4, ERR_NOT_FOUND}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostInterfaceTest, ItemSelectorGivesThePickedItemOrZeroAndAlwaysSucceeds)
{
    IApplication* application = mFrame;
    {
        DialogScript script;
        // The steps are scripted before the selector is called, because ShowItemSelector comes
        // back only when the dialog has been answered.
        script.Interact<CTreePaneDialog>(
            [this](CTreePaneDialog& dialog)
            {
                CMainTree* tree = dialog.GetPane()->GetMainTree();
                // The path to A2 is opened first and the item selected afterwards, since it lies
                // two levels below A's siblings.
                tree->KvEnsureVisible(mA2);
                tree->SelectItemById(mA2);
                Testing::PressButton(dialog, wxID_OK);
            },
            "Select an item");
        // A start value that neither outcome gives. After the cancel below, a 0 in picked
        // therefore proves that the call wrote it and did not just leave the variable alone.
        uint32_t picked = 12345;
        EXPECT_EQ(application->ShowItemSelector(&picked).mResult, RESULT_OK);
        EXPECT_EQ(picked, mA2);
        ASSERT_EQ(script.Shown().size(), 1u);
    }
    {
        DialogScript script;
        script.Interact<CTreePaneDialog>([](CTreePaneDialog& dialog) { Testing::PressButton(dialog, wxID_CANCEL); });
        uint32_t picked = 12345;
        EXPECT_EQ(application->ShowItemSelector(&picked).mResult, RESULT_OK);
        EXPECT_EQ(picked, 0u);
    }
}

// Runs the host tests with views that can be inspected. The renderer factory belongs to the frame
// class, not to one window, so it is swapped once for the suite and put back at its end.
class HostViewTest : public HostInterfaceTest
{
protected:
    static void SetUpTestSuite()
    {
        HostInterfaceTest::SetUpTestSuite();
        // sMakeNone is read each time a view is made, so a test can switch to failing creation
        // halfway. It is static because this lambda captures nothing.
        CKvMainFrame::SetViewRendererFactory([](const wxString&, IRendererInitStruct* init) -> IRenderer*
                                             { return sMakeNone ? nullptr : new CHighlightingView(init); });
    }
    static void TearDownTestSuite()
    {
        CKvMainFrame::SetViewRendererFactory([](const wxString&, IRendererInitStruct* init) -> IRenderer*
                                             { return new Testing::CEmptyTestView(init); });
    }
    void TearDown() override
    {
        // Both the flag and the setting outlive a single test, so they are put back here even when
        // a test stopped early at a failed assertion.
        sMakeNone = false;
        WriteSettingLong(L"HighlightSearch", 1);
        HostInterfaceTest::TearDown();
    }

    // Null when the current tab has no renderer and also when its renderer is of another class, so
    // the tests check it before use.
    CHighlightingView* CurrentView()
    {
        return dynamic_cast<CHighlightingView*>(mFrame->GetCurrentRenderer());
    }

    static inline bool sMakeNone = false;
};

TEST_F(HostViewTest, SearchHitIsShownAndHighlightedWhileTheSettingIsOn)
{
    wxArrayString words;
    words.Add("alpha");
    words.Add("\u00fcber");
    ASSERT_EQ(mFrame->JumpToItem_SearchResult(words, mA1).mResult, RESULT_OK);
    Testing::PumpEvents();
    EXPECT_EQ(SelectedIds(), std::vector<uint32_t>{mA1});
    ASSERT_NE(CurrentView(), nullptr);
    EXPECT_EQ(CurrentView()->mHighlighted, words);

    // The second hit is on B because A1's view may still hold the words of the first jump, and an
    // empty list could not be expected there.
    WriteSettingLong(L"HighlightSearch", 0);
    ASSERT_EQ(mFrame->JumpToItem_SearchResult(words, mB).mResult, RESULT_OK);
    Testing::PumpEvents();
    ASSERT_NE(CurrentView(), nullptr);
    EXPECT_TRUE(CurrentView()->mHighlighted.IsEmpty());
}

TEST_F(HostViewTest, SearchHitJumpPassesFailuresOnAndSurvivesATabWithoutRenderer)
{
    wxArrayString words;
    words.Add("alpha");
    // The search jump gives the same codes as the plain one: ERR_STATUS for the deleted item,
    // ERR_NOT_FOUND for an unknown id.
    EXPECT_EQ(mFrame->JumpToItem_SearchResult(words, mD).mResult, ERR_STATUS);
    EXPECT_EQ(mFrame->JumpToItem_SearchResult(words, 99999u).mResult, ERR_NOT_FOUND);

    // A tab that could get no renderer: the highlight is skipped, not crashed on.
    sMakeNone = true;
    // Making the view fails and brings up one error box, which is answered here. The jump itself
    // still counts as done, with A selected.
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    EXPECT_EQ(mFrame->JumpToItem_SearchResult(words, mA).mResult, RESULT_OK);
    Testing::PumpEvents();
    EXPECT_EQ(SelectedIds(), std::vector<uint32_t>{mA});
    EXPECT_EQ(mFrame->GetCurrentRenderer(), nullptr);
}

TEST_F(HostViewTest, SaveIfNeededGoesOnWithoutViewsAndAsksOnlyAboutUnsavedOnes)
{
    const wxString text = "Some of the items that you are about to copy were changed but not saved.";
    // Only checked while the window has no item view yet; the jump below brings one about.
    if (!mFrame->GetItemView())
    {
        EXPECT_TRUE(mFrame->SaveIfNeeded(text, {mA, mB}));
    }

    ASSERT_EQ(mFrame->JumpToItem(mA).mResult, RESULT_OK);
    Testing::PumpEvents();
    ASSERT_NE(CurrentView(), nullptr);
    EXPECT_TRUE(mFrame->SaveIfNeeded(text, {mA}));

    CurrentView()->mDirty = true;
    // A's view is dirty, but only B is about to be copied, so the answer is true and no dialog is
    // scripted for it.
    EXPECT_TRUE(mFrame->SaveIfNeeded(text, {mB}));
    // The question's choices: 1 goes on without saving, 2 cancels the copy; neither saves.
    for (const int choice : {1, 2})
    {
        DialogScript script;
        script.Dialog<CChoiceDialog>(
            [choice](CChoiceDialog& dialog)
            {
                // The press is made by hand: the choice's number is added to the first button's
                // id, so choice 2 arrives as kFirstChoiceId + 2.
                wxCommandEvent pick(wxEVT_BUTTON, CChoiceDialog::kFirstChoiceId + choice);
                dialog.OnButton(pick);
                return wxID_OK;
            });
        // Choice 1 gives true and the copy goes on; choice 2 gives false. As Save() would clear
        // mDirty, the flag checked below shows that neither choice saved.
        EXPECT_EQ(mFrame->SaveIfNeeded(text, {mA, mB}), choice == 1) << choice;
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_TRUE(script.Shown()[0].title.Contains("Save unsaved items"));
        EXPECT_TRUE(CurrentView()->mDirty);
    }
    // Cleared so that closing the window in TearDown meets no unsaved view.
    CurrentView()->mDirty = false;
}

TEST_F(HostViewTest, ForceItemCloseDropsTheViewWithoutAsking)
{
    ASSERT_EQ(mFrame->JumpToItem(mA).mResult, RESULT_OK);
    Testing::PumpEvents();
    ASSERT_NE(CurrentView(), nullptr);
    // Made dirty on purpose: a clean view could be closed without a question anyway and would
    // prove nothing.
    CurrentView()->mDirty = true;
    mFrame->ForceItemClose(mA);
    Testing::PumpEvents();
    EXPECT_EQ(mFrame->GetCurrentRenderer(), nullptr);
    // The view must also have left the notebook's list of renderers, not just be hidden from
    // GetCurrentRenderer().
    EXPECT_EQ(mFrame->GetItemView()->GetRenderers().Find(mA), mFrame->GetItemView()->GetRenderers().NotFound());
    // An item without a view, and one that does not exist.
    mFrame->ForceItemClose(mB);
    // Nothing is asserted for these two calls; they only have to return normally.
    mFrame->ForceItemClose(99999u);
}

// Builds a command with just the fields these tests need. The title is derived from the id, so id
// 11 gives "Tool 11".
ExtensionCommand Tool(uint32_t id, const wchar_t* extension, int32_t kind)
{
    ExtensionCommand command;
    command.mCommandId = id;
    command.mExtensionTypeId = extension;
    command.mTitle = wxString::Format("Tool %u", id);
    command.mKind = kind;
    return command;
}

TEST(ToolCommandIds, OnlyToolsMenuCommandsAreNumberedInRegistryOrder)
{
    // Two extensions with two menu commands each, and a command of another kind between them.
    CommandRegistry commands;
    const wchar_t* first = L"First|0A";
    const wchar_t* second = L"Second|0B";
    // The second extension is put in first, to show that the numbers follow the registry's key
    // order and not the order of insertion.
    commands.emplace(second, Tool(21, second, COMMAND_KIND_TOOLS_MENU));
    commands.emplace(first, Tool(11, first, COMMAND_KIND_TOOLS_MENU));
    commands.emplace(first, Tool(12, first, 1));
    commands.emplace(first, Tool(13, first, COMMAND_KIND_TOOLS_MENU));
    commands.emplace(second, Tool(22, second, COMMAND_KIND_TOOLS_MENU));

    // Traced through the registry: 11 takes 412, 12 is of another kind and uses up no number, 13
    // takes 413, then the second extension's 21 and 22 take 414 and 415.
    const std::pair<int, uint32_t> expected[] = {{412, 11}, {413, 13}, {414, 21}, {415, 22}};
    for (const auto& [menuId, commandId] : expected)
    {
        const ExtensionCommand* command = ToolCommandOfId(commands, menuId);
        ASSERT_NE(command, nullptr) << menuId;
        EXPECT_EQ(command->mCommandId, commandId) << menuId;
    }
    // 411 lies just below the first number, 416 just past the last of the four commands, and 461
    // well beyond them.
    for (const int menuId : {411, 416, 461})
        EXPECT_EQ(ToolCommandOfId(commands, menuId), nullptr) << menuId;
}

struct DueCase
{
    const char* name;
    bool testMode;
    // Works as a switch: any value above zero is on, zero and below are off. The value does not
    // set the interval, as 1 and 30 give the same answer.
    long checkForUpdates;
    // In seconds before now. A negative value puts the last check in the future.
    int64_t sinceLastCheck;
    bool due;
};

class UpdateCheckDueTest : public ::testing::TestWithParam<DueCase>
{
};

TEST_P(UpdateCheckDueTest, DueOnlyOutsideTestModeWhenSwitchedOnAndMoreThanThirtyDaysAgo)
{
    const DueCase& c = GetParam();
    // A fixed time, so the result does not depend on the clock of the machine.
    const int64_t now = 1800000000;
    // LongAgo gives a last check at 1800000000 - 2592001 = 1797407999, one second over thirty
    // days, and is due. ClockTurnedBack gives 1805000000, later than now, and is not.
    EXPECT_EQ(IsUpdateCheckDue(c.testMode, c.checkForUpdates, now - c.sinceLastCheck, now), c.due);
}

// Thirty days are 30 * 86400 = 2592000 seconds; that exact age is not yet due, one second more is.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateCheckDueTest,
    ::testing::Values(DueCase{"LongAgo", false, 30, 2592001, true},
                      DueCase{"ExactlyThirtyDays", false, 30, 2592000, false},
                      DueCase{"Recently", false, 30, 60, false},
                      DueCase{"AnyPositiveSwitch", false, 1, 2592001, true},
                      DueCase{"SwitchedOff", false, 0, 2592001, false},
                      DueCase{"NegativeSwitch", false, -1, 2592001, false},
                      DueCase{"TestMode", true, 30, 2592001, false},
                      DueCase{"ClockTurnedBack", false, 30, -5000000, false}),
    [](const auto& info) { return std::string(info.param.name); });

class ToolsCommandsTest : public Testing::FrameOnDiskTest
{
protected:
    void TearDown() override
    {
        // The log file is a global that one test opens inside its temporary folder, so it is
        // closed before the base class tears down and does not stay open for the next test.
        gLogFile.Close();
        FrameOnDiskTest::TearDown();
    }

    std::wstring Folder() const { return Shell::ProgramFolder(); }
};

TEST_F(ToolsCommandsTest, CheckForUpdatesStartsTheUpdaterBesideTheProgramAfterNotingTheCheck)
{
    // An old time, so that finding a value of at least "before" afterwards proves that the command
    // wrote a new one.
    WriteSettingLong(L"LastUpdateCheck", 1000);
    const long before = static_cast<long>(std::time(nullptr));
    // Has to exist before the command is sent: while it lives, program starts are recorded instead
    // of carried out.
    Testing::RecordingLauncher launcher;
    Command(ID_CHECK_FOR_UPDATES);
    EXPECT_GE(ReadSettingLong(L"LastUpdateCheck"), before);
    ASSERT_EQ(launcher.Records().size(), 1u);
    EXPECT_EQ(launcher.Records()[0].kind, Testing::LaunchRecord::Kind::Program);
    EXPECT_EQ(launcher.Records()[0].target, Folder() + L"/korvel_updater");
    EXPECT_TRUE(launcher.Records()[0].args.empty());
}

TEST_F(ToolsCommandsTest, TheCheckAtStartRunsTheUpdaterOnlyWhenDueAndThenNotAgain)
{
    Testing::RecordingLauncher launcher;
    const long now = static_cast<long>(std::time(nullptr));
    WriteSettingLong(L"CheckForUpdates", 30);
    WriteSettingLong(L"LastUpdateCheck", now - 60);
    mFrame->CheckForUpdatesWhenDue();
    EXPECT_TRUE(launcher.Records().empty());

    // One minute past the interval, so the seconds that pass while the test runs cannot change the
    // outcome.
    WriteSettingLong(L"LastUpdateCheck", now - static_cast<long>(kUpdateCheckInterval) - 60);
    mFrame->CheckForUpdatesWhenDue();
    ASSERT_EQ(launcher.Records().size(), 1u);
    EXPECT_EQ(launcher.Records()[0].target, Folder() + L"/korvel_updater");
    EXPECT_GE(ReadSettingLong(L"LastUpdateCheck"), now);
    // The start above stored the current time, so this call finds a fresh check and adds no
    // record.
    mFrame->CheckForUpdatesWhenDue();
    EXPECT_EQ(launcher.Records().size(), 1u);

    WriteSettingLong(L"CheckForUpdates", 0);
    // The oldest possible last check: only the switch can hold the updater back here.
    WriteSettingLong(L"LastUpdateCheck", 0);
    mFrame->CheckForUpdatesWhenDue();
    EXPECT_EQ(launcher.Records().size(), 1u);
    // Leaves the settings switched on but not due, so that no later test triggers a check by
    // accident.
    WriteSettingLong(L"CheckForUpdates", 30);
    WriteSettingLong(L"LastUpdateCheck", now);
}

TEST_F(ToolsCommandsTest, AMissingUpdaterIsReportedAndStillCountsAsACheck)
{
    // No launcher of the test's own: the real start, and no updater lies beside the test program.
    WriteSettingLong(L"LastUpdateCheck", 1000);
    const long before = static_cast<long>(std::time(nullptr));
    DialogScript script;
    script.MessageBox(wxID_OK, "Check for updates...");
    Command(ID_CHECK_FOR_UPDATES);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].message, "Could not start update checking.");
    EXPECT_EQ(script.Shown()[0].extendedMessage, Folder() + L"/korvel_updater");
    // The time is stored although the start failed, so a missing updater does not make the check
    // due again at once.
    EXPECT_GE(ReadSettingLong(L"LastUpdateCheck"), before);
}

TEST_F(ToolsCommandsTest, TheErrorReporterGetsTheLogPathAsOneArgumentWhateverItHolds)
{
    // Spaces, quotes, a command substitution and a letter outside ASCII: a command line put
    // together for a shell would split or change this name. The argument list must hold it as one
    // unchanged string.
    const std::wstring log = mDir.WFile("log \"quoted\" $(true) \u00e4.log");
    ASSERT_TRUE(gLogFile.Open(log));
    Testing::RecordingLauncher launcher;
    Command(ID_SEND_ERROR_REPORT);
    ASSERT_EQ(launcher.Records().size(), 1u);
    EXPECT_EQ(launcher.Records()[0].target, Folder() + L"/korvel_error_reporter");
    EXPECT_EQ(launcher.Records()[0].args, std::vector<std::wstring>{log});

    // From here on the launcher reports each start as failed, which leads to the error box.
    launcher.AnswerWith(false);
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    Command(ID_SEND_ERROR_REPORT);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].message, "Could not start error reporter.");
    // The style holds several flags in one number, so just the icon's bit is tested.
    EXPECT_TRUE(script.Shown()[0].style & wxICON_ERROR);
}

TEST_F(ToolsCommandsTest, HelpStartsASecondCopyOnTheHelpDatabaseAndAFailureIsSilent)
{
    Testing::RecordingLauncher launcher;
    Command(ID_HELP);
    launcher.AnswerWith(false);
    // Scripts no dialog at all; the list of shown ones must stay empty after the failed start.
    DialogScript script;
    Command(ID_HELP);
    EXPECT_TRUE(script.Shown().empty());
    // The refused start is recorded too, so both attempts can be compared with the same target and
    // argument.
    ASSERT_EQ(launcher.Records().size(), 2u);
    for (const Testing::LaunchRecord& record : launcher.Records())
    {
        EXPECT_EQ(record.target, Folder() + L"/korvel");
        EXPECT_EQ(record.args, std::vector<std::wstring>{Folder() + L"/help.kvd"});
    }
}

TEST_F(ToolsCommandsTest, WebsiteAndContactUseTheConfiguredAddresses)
{
    CSettings::Instance()->WriteString(L"ProductWebsite", L"https://example.net/calvanet");
    CSettings::Instance()->WriteString(L"ContactAddress", L"team@example.net");
    Testing::RecordingLauncher launcher;
    Command(ID_WEBSITE);
    ASSERT_EQ(launcher.Records().size(), 1u);
    EXPECT_EQ(launcher.Records()[0].kind, Testing::LaunchRecord::Kind::Address);
    EXPECT_EQ(launcher.Records()[0].target, L"https://example.net/calvanet");

    DialogScript script;
    script.MessageBox(wxID_OK, "Calvanet Max");
    Command(ID_CONTACT);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].message, "Please send email to: team@example.net");
    EXPECT_TRUE(script.Shown()[0].style & wxICON_INFORMATION);
    // The settings object is shared by all tests, so the two keys are removed again.
    CSettings::Instance()->DeleteKey(L"ProductWebsite");
    CSettings::Instance()->DeleteKey(L"ContactAddress");
}

TEST_F(ToolsCommandsTest, SettingsAreAppliedToTheWindowWhateverTheDialogReturned)
{
    wxAuiPaneInfo& toolbar = mFrame->GetAuiManager().GetPane("Toolbar");
    ASSERT_TRUE(toolbar.IsShown());
    {
        DialogScript script;
        script.Interact<CSettingsDlg>(
            [](CSettingsDlg& dialog)
            {
                // The box is looked up by its numeric id. ASSERT_NE may stand here because the
                // lambda returns nothing; on failure it leaves just the lambda, not the test.
                auto* showToolbar = dynamic_cast<wxCheckBox*>(dialog.FindWindow(15011));
                ASSERT_NE(showToolbar, nullptr);
                showToolbar->SetValue(false);
                Testing::PressButton(dialog, wxID_OK);
            },
            "Settings");
        Command(ID_SETTINGS);
    }
    EXPECT_EQ(ReadSettingLong(L"ShowToolbar"), 0);
    // The pane is looked up anew instead of through the earlier reference, since applying the
    // settings may have changed the manager's panes.
    EXPECT_FALSE(mFrame->GetAuiManager().GetPane("Toolbar").IsShown());

    // Cancelled: nothing is written, but what changed meanwhile is applied all the same.
    WriteSettingLong(L"ShowToolbar", 1);
    {
        DialogScript script;
        script.Interact<CSettingsDlg>([](CSettingsDlg& dialog) { Testing::PressButton(dialog, wxID_CANCEL); });
        Command(ID_SETTINGS);
    }
    EXPECT_TRUE(mFrame->GetAuiManager().GetPane("Toolbar").IsShown());
}

TEST_F(ToolsCommandsTest, CrashRaisesAFaultOnlyInTestMode)
{
    // Outside test mode the command must do nothing; reaching the next statement is the proof.
    Command(ID_CRASH);
    // The block runs in a child process, so the fault and the changed test mode do not touch this
    // one. If the command returns, _Exit(0) ends the child normally and the expected signal is
    // missing, which fails the test.
    EXPECT_EXIT(
        {
            gTestMode.Set(true);
            Command(ID_CRASH);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

} // namespace
} // namespace Korvel
