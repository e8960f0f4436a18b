// The keyboard-shortcuts command and the about box in the main window, with the good fixture module
// loaded from the program's own folder and the settings in a private folder: the dialog's keystroke
// rules as the user meets them, a duplicate answered Yes and No, Cancel undoing everything, and every
// change seen in the menus (label and accelerator) right after OK and again in the next run.
#include "main_frame_keys.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <vector>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "about_dlg.h"
#include "command_table.h"
#include "custom_keys_dlg.h"
#include "dialog_script.h"
#include "fixture_ids.h"
#include "frame_test_env.h"
#include "icons_dlg.h"
#include "gui_pump.h"
#include "main_frame.h"
#include "registry_store.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PressButton;

const char* const kKeysTitle = "Customize keyboard shortcuts...";

class FrameKeysTest : public Testing::FrameOnDiskTest
{
protected:
    static void SetUpTestSuite()
    {
        Testing::UsePrivateFrameSettings();
        // The program's folder: its "plugins" hold the good fixture module, loaded once for all suites
        // (it must not be written again while it is loaded).
        static bool prepared = false;
        if (prepared)
            return;
        prepared = true;
        const std::string programFolder = Testing::ProgramScratchFolder() + "/program";
        std::filesystem::create_directories(programFolder + "/plugins");
        std::filesystem::copy_file(std::string(KV_FIXTURE_DIR) + "/fixture_good.kvp",
                                   programFolder + "/plugins/good.kvp");
        ASSERT_EQ(chdir(programFolder.c_str()), 0);
        if (!gTestMode.IsSet())
            gTestMode.Set(true);
    }

    // Every test is a first run: no stored keystrokes, an empty registry.
    void SetUp() override
    {
        ForgetKeys();
        FrameOnDiskTest::SetUp();
    }

    static void ForgetKeys()
    {
        CCustomKeys::DeleteInstance();
        ASSERT_TRUE(CRegistryStore::Application()->DeleteGroup(L"/CustomKeys"));
    }

    // Closes the window and opens the next run's.
    void Restart()
    {
        mFrame->Close(true);
        Testing::PumpEvents();
        CCustomKeys::DeleteInstance();
        mFrame = Testing::OpenTestFrame();
    }

    wxString Label(int id)
    {
        wxMenuItem* item = mFrame->GetMenuBar()->FindItem(id);
        EXPECT_NE(item, nullptr) << id;
        return item ? item->GetItemLabel() : wxString();
    }

    // The accelerator the entry works with, as the toolkit reads it from the label; empty for none.
    wxString Accelerator(int id)
    {
        wxMenuItem* item = mFrame->GetMenuBar()->FindItem(id);
        if (!item)
            return "?";
        std::unique_ptr<wxAcceleratorEntry> entry(item->GetAccel());
        return entry ? entry->ToRawString() : wxString();
    }

    // How many accelerators of the key (lower case) with Ctrl the toolkit holds for the menu, whatever the
    // labels say: GTK gives stock entries keys of its own that never show in a label.
    static unsigned ToolkitCtrlAccelerators(const wxMenu& menu, unsigned key)
    {
        using Query = void* (*)(GtkAccelGroup*, unsigned, unsigned, unsigned*);
        static const auto query = reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "gtk_accel_group_query"));
        EXPECT_NE(query, nullptr);
        constexpr unsigned kControlMask = 1u << 2;
        unsigned count = 0;
        if (query && menu.m_accel)
            query(menu.m_accel, key, kControlMask, &count);
        return count;
    }

    static std::wstring Stored(const wchar_t* id)
    {
        std::wstring key = L"<none>";
        CRegistryStore::Application()->ReadText(std::wstring(L"/CustomKeys/") + id + L"/Key", key);
        return key;
    }

    // Chooses the row that is the text, or the text and a keystroke, as a click would.
    static void Choose(wxListBox* list, const wxString& text)
    {
        int row = wxNOT_FOUND;
        for (unsigned n = 0; n < list->GetCount() && row == wxNOT_FOUND; ++n)
            if (list->GetString(n) == text || list->GetString(n).StartsWith(text + " ("))
                row = static_cast<int>(n);
        ASSERT_NE(row, wxNOT_FOUND) << text;
        list->SetSelection(row);
        wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
        event.SetInt(row);
        event.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(event);
    }

    static void Strike(CCustomKeysDlg& dialog, int keyCode, bool ctrl, bool alt, bool shift)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = keyCode;
        event.SetControlDown(ctrl);
        event.SetAltDown(alt);
        event.SetShiftDown(shift);
        wxListBox* list = dialog.GetCommandsList();
        event.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(event);
    }

    static wxString Field(const CCustomKeysDlg& dialog) { return dialog.GetKeyField()->GetLabel(); }

    // Opens the keyboard-shortcuts dialog from the Tools menu, lets the steps work in it, and ends it with
    // the button.
    void WithKeysDialog(DialogScript& script, std::function<void(CCustomKeysDlg&)> steps, int button,
                        std::function<void(DialogScript&)> nested = nullptr)
    {
        script.Interact<CCustomKeysDlg>(
            [steps, button](CCustomKeysDlg& dialog)
            {
                steps(dialog);
                PressButton(dialog, button);
            },
            kKeysTitle);
        if (nested)
            nested(script);
        Command(ID_CUSTOM_KEYS);
        Testing::PumpEvents();
        EXPECT_TRUE(script.Done());
    }
};

TEST_F(FrameKeysTest, TheMenusShowTheDefaultKeystrokesAsAccelerators)
{
    EXPECT_EQ(Label(ID_PASTE), "Paste\tCtrl-V");
    EXPECT_EQ(Accelerator(ID_PASTE), "Ctrl+V");
    EXPECT_EQ(Label(ID_DELETE_ITEM_PERM), "Delete permanently\tShift-Del");
    EXPECT_EQ(Label(ID_RENAME), "Rename");
    EXPECT_EQ(Accelerator(ID_RENAME), "");
    // A plain entry keeps the key of its label.
    EXPECT_EQ(Label(ID_HELP), "Help\tF1");
}

// Exit has no keystroke by default: none shows in the keys dialog, and the toolkit adds none of its own.
TEST_F(FrameKeysTest, ExitHasOnlyTheKeystrokeTheUserAssigns)
{
    wxMenu* file = mFrame->GetMenuBar()->GetMenu(0);
    EXPECT_EQ(Label(ID_QUIT), "Exit");
    EXPECT_EQ(ToolkitCtrlAccelerators(*file, 'q'), 0u);

    DialogScript script;
    wxString before;
    wxString assigned;
    WithKeysDialog(
        script,
        [&](CCustomKeysDlg& dialog)
        {
            Choose(dialog.GetCategoriesList(), "File menu");
            Choose(dialog.GetCommandsList(), "Exit");
            before = Field(dialog);
            Strike(dialog, 'Q', true, false, false);
            assigned = Field(dialog);
        },
        wxID_OK);
    EXPECT_EQ(before, "");
    EXPECT_EQ(assigned, "Assigned: Ctrl-Q");
    EXPECT_EQ(Label(ID_QUIT), "Exit\tCtrl-Q");
    EXPECT_EQ(ToolkitCtrlAccelerators(*file, 'q'), 1u);
}

TEST_F(FrameKeysTest, TheDialogListsTheMenusCategoriesAndTheirCommands)
{
    DialogScript script;
    std::vector<wxString> categories;
    wxArrayString items;
    wxArrayString hotkeys;
    WithKeysDialog(
        script,
        [&](CCustomKeysDlg& dialog)
        {
            for (unsigned n = 0; n < dialog.GetCategoriesList()->GetCount(); ++n)
                categories.push_back(dialog.GetCategoriesList()->GetString(n));
            // The first category is selected and its commands listed.
            EXPECT_EQ(dialog.GetCategoriesList()->GetSelection(), 0);
            EXPECT_GT(dialog.GetCommandsList()->GetCount(), 0u);
            Choose(dialog.GetCategoriesList(), "Items menu");
            items = dialog.GetCommandsList()->GetStrings();
            Choose(dialog.GetCategoriesList(), "Global hot keys");
            hotkeys = dialog.GetCommandsList()->GetStrings();
        },
        wxID_CANCEL);

    EXPECT_EQ(categories, (std::vector<wxString>{"File menu", "Global hot keys", "Items menu", "New item...",
                                                 "Tools menu", "View menu"}));
    // The window's global hot keys are listed from its start, before their keys are first taken.
    EXPECT_EQ(hotkeys.size(), 3u);
    EXPECT_NE(hotkeys.Index("Capture from clipboard to current item (Ctrl-Alt-V)"), wxNOT_FOUND)
        << hotkeys.size();
    EXPECT_NE(hotkeys.Index("Bring up Calvanet Max (Ctrl-Alt-Home)"), wxNOT_FOUND);
    EXPECT_NE(items.Index("Paste (Ctrl-V)"), wxNOT_FOUND);
    EXPECT_NE(items.Index("Rename"), wxNOT_FOUND);
    EXPECT_NE(items.Index("Title formatting... (F3)"), wxNOT_FOUND);
}

struct KeyCase
{
    const char* name;
    int keyCode;
    bool ctrl, alt, shift;
    const char* field;
    const char* label; // Rename's label after OK
    const char* accelerator;
    const wchar_t* stored;
};

class FrameKeyRulesTest : public FrameKeysTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(FrameKeyRulesTest, AStruckKeyIsAssignedOrRefusedAndTheMenuFollowsAfterOk)
{
    const KeyCase& c = GetParam();
    DialogScript script;
    wxString field;
    bool removeEnabled = false;
    WithKeysDialog(
        script,
        [&](CCustomKeysDlg& dialog)
        {
            Choose(dialog.GetCategoriesList(), "Items menu");
            Choose(dialog.GetCommandsList(), "Rename");
            Strike(dialog, c.keyCode, c.ctrl, c.alt, c.shift);
            field = Field(dialog);
            removeEnabled = dialog.GetRemoveButton()->IsEnabled();
        },
        wxID_OK);

    EXPECT_EQ(field, c.field);
    EXPECT_EQ(removeEnabled, wxString(c.field).StartsWith("Assigned"));
    EXPECT_EQ(Label(ID_RENAME), c.label);
    EXPECT_EQ(Accelerator(ID_RENAME), c.accelerator);
    EXPECT_EQ(Stored(L"RENAME"), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FrameKeyRulesTest,
    ::testing::Values(
        KeyCase{"Ctrl Shift K", 'K', true, false, true, "Assigned: Ctrl-K", "Rename\tCtrl-K", "Ctrl+K", L"K"},
        KeyCase{"K", 'K', false, false, false, "Not allowed without CTRL", "Rename", "", L""},
        KeyCase{"Alt K", 'K', false, true, false, "Not allowed without CTRL", "Rename", "", L""},
        KeyCase{"F9", WXK_F9, false, false, false, "Assigned: F9", "Rename\tF9", "F9", L"F9"},
        KeyCase{"Home", WXK_HOME, false, false, false, "Not allowed without CTRL, SHIFT or ALT", "Rename", "",
                L""},
        KeyCase{"Shift Home", WXK_HOME, false, false, true, "Assigned: Shift-Home", "Rename\tShift-Home",
                "Shift+Home", L"Home"},
        KeyCase{"Ctrl Alt Del", WXK_DELETE, true, true, false, "Assigned: Ctrl-Alt-Del",
                "Rename\tCtrl-Alt-Del", "Alt+Ctrl+Delete", L"Del"},
        KeyCase{"Ctrl Enter", WXK_RETURN, true, false, false, "Not allowed", "Rename", "", L""},
        KeyCase{"Ctrl keypad 1", WXK_NUMPAD1, true, false, false, "Not allowed", "Rename", "", L""},
        // A modifier alone says nothing.
        KeyCase{"Shift", WXK_SHIFT, false, false, true, "", "Rename", "", L""}));

// Keys struck for real while the commands list has the focus reach the dialog: a refused arrow key does
// not move the selection, and Ctrl+K is assigned.
TEST_F(FrameKeysTest, KeysStruckInTheCommandsListAreTakenAsKeystrokes)
{
    DialogScript script;
    int selectionAfterDown = -1;
    int renameRow = -1;
    wxString refused;
    wxString assigned;
    WithKeysDialog(
        script,
        [&](CCustomKeysDlg& dialog)
        {
            Choose(dialog.GetCategoriesList(), "Items menu");
            Choose(dialog.GetCommandsList(), "Rename");
            wxListBox* list = dialog.GetCommandsList();
            renameRow = list->GetSelection();
            dialog.Raise();
            list->SetFocus();
            wxUIActionSimulator input;
            // Without a window manager the keyboard follows the pointer.
            input.MouseMove(list->GetScreenRect().GetLeftTop() + wxPoint(20, 20));
            Testing::PumpEvents();
            input.Char(WXK_DOWN);
            Testing::PumpUntil([&] { return !Field(dialog).empty(); });
            refused = Field(dialog);
            selectionAfterDown = list->GetSelection();
            input.Char('k', wxMOD_CONTROL);
            Testing::PumpUntil([&] { return Field(dialog).StartsWith("Assigned"); });
            assigned = Field(dialog);
        },
        wxID_OK);

    EXPECT_EQ(refused, "Not allowed without CTRL, SHIFT or ALT");
    EXPECT_EQ(selectionAfterDown, renameRow);
    EXPECT_EQ(assigned, "Assigned: Ctrl-K");
    EXPECT_EQ(Label(ID_RENAME), "Rename\tCtrl-K");
}

TEST_F(FrameKeysTest, AKeyStruckWithoutACommandChangesNothing)
{
    DialogScript script;
    wxString field = "?";
    WithKeysDialog(
        script,
        [&](CCustomKeysDlg& dialog)
        {
            Choose(dialog.GetCategoriesList(), "Items menu");
            Strike(dialog, 'K', true, false, false);
            field = Field(dialog);
        },
        wxID_OK);

    EXPECT_EQ(field, "");
    EXPECT_EQ(Label(ID_RENAME), "Rename");
}

struct DuplicateCase
{
    const char* name;
    int answer;
    const char* field;
    const char* renameLabel;
    const char* pasteLabel;
};

class FrameDuplicateTest : public FrameKeysTest, public ::testing::WithParamInterface<DuplicateCase>
{
};

TEST_P(FrameDuplicateTest, AKeystrokeOfAnotherCommandIsTakenOnlyAfterYes)
{
    const DuplicateCase& c = GetParam();
    DialogScript script;
    wxString field;
    WithKeysDialog(
        script,
        [&](CCustomKeysDlg& dialog)
        {
            Choose(dialog.GetCategoriesList(), "Items menu");
            Choose(dialog.GetCommandsList(), "Rename");
            Strike(dialog, 'V', true, false, false);
            field = Field(dialog);
        },
        wxID_OK, [&](DialogScript& s) { s.MessageBox(c.answer, "Duplicate assignment"); });

    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[1].message,
              "The key combination 'Ctrl-V' is already assigned to the command 'Paste'. "
              "Would you like to override this assignment?");
    EXPECT_EQ(script.Shown()[1].style & (wxYES_NO | wxICON_QUESTION), wxYES_NO | wxICON_QUESTION);
    EXPECT_EQ(field, c.field);
    EXPECT_EQ(Label(ID_RENAME), c.renameLabel);
    EXPECT_EQ(Label(ID_PASTE), c.pasteLabel);
}

INSTANTIATE_TEST_SUITE_P(Answers, FrameDuplicateTest,
                         ::testing::Values(DuplicateCase{"yes", wxID_YES, "Assigned: Ctrl-V",
                                                         "Rename\tCtrl-V", "Paste"},
                                           DuplicateCase{"no", wxID_NO, "", "Rename", "Paste\tCtrl-V"}));

TEST_F(FrameKeysTest, AKeystrokeTheCommandHasAlreadyAsksNothing)
{
    DialogScript script;
    WithKeysDialog(
        script,
        [&](CCustomKeysDlg& dialog)
        {
            Choose(dialog.GetCategoriesList(), "Items menu");
            Choose(dialog.GetCommandsList(), "Paste");
            Strike(dialog, 'V', true, false, false);
        },
        wxID_OK);

    EXPECT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(Label(ID_PASTE), "Paste\tCtrl-V");
}

TEST_F(FrameKeysTest, CancelUndoesAnOverrideARemovalAndAnAssignment)
{
    DialogScript script;
    WithKeysDialog(
        script,
        [&](CCustomKeysDlg& dialog)
        {
            Choose(dialog.GetCategoriesList(), "Items menu");
            Choose(dialog.GetCommandsList(), "Rename");
            Strike(dialog, 'V', true, false, false);
            Choose(dialog.GetCommandsList(), "Copy");
            PressButton(dialog, 2);
            Choose(dialog.GetCategoriesList(), "File menu");
            Choose(dialog.GetCommandsList(), "Close database");
            Strike(dialog, 'W', true, false, false);
            EXPECT_EQ(Field(dialog), "Assigned: Ctrl-W");
        },
        wxID_CANCEL, [](DialogScript& s) { s.MessageBox(wxID_YES, "Duplicate assignment"); });

    EXPECT_EQ(Label(ID_RENAME), "Rename");
    EXPECT_EQ(Label(ID_PASTE), "Paste\tCtrl-V");
    EXPECT_EQ(Label(ID_COPY), "Copy\tCtrl-C");
    EXPECT_EQ(Label(ID_CLOSE_DATABASE), "Close database");
    EXPECT_EQ(CCustomKeys::Instance()->GetKeystroke({L"ITEMS_MENU", L"", L"PASTE"}, {}).ToString(),
              L"Ctrl-V");
    EXPECT_EQ(CCustomKeys::Instance()->GetKeystroke({L"ITEMS_MENU", L"", L"RENAME"}, {}).ToString(), L"");
    EXPECT_FALSE(CRegistryStore::Application()->HasGroup(L"/CustomKeys"));

    // The next time the dialog opens it lists the keystrokes as they were.
    DialogScript again;
    wxArrayString items;
    WithKeysDialog(
        again,
        [&](CCustomKeysDlg& dialog)
        {
            Choose(dialog.GetCategoriesList(), "Items menu");
            items = dialog.GetCommandsList()->GetStrings();
        },
        wxID_CANCEL);
    EXPECT_NE(items.Index("Paste (Ctrl-V)"), wxNOT_FOUND);
    EXPECT_NE(items.Index("Copy (Ctrl-C)"), wxNOT_FOUND);
    EXPECT_NE(items.Index("Rename"), wxNOT_FOUND);
}

TEST_F(FrameKeysTest, ARemovedKeystrokeLeavesTheEntryWithoutAccelerator)
{
    DialogScript script;
    bool removeEnabled = false;
    WithKeysDialog(
        script,
        [&](CCustomKeysDlg& dialog)
        {
            Choose(dialog.GetCategoriesList(), "Items menu");
            Choose(dialog.GetCommandsList(), "Paste");
            EXPECT_EQ(Field(dialog), "Ctrl-V");
            PressButton(dialog, 2);
            removeEnabled = dialog.GetRemoveButton()->IsEnabled();
        },
        wxID_OK);

    EXPECT_FALSE(removeEnabled);
    EXPECT_EQ(Label(ID_PASTE), "Paste");
    EXPECT_EQ(Accelerator(ID_PASTE), "");
    EXPECT_EQ(Stored(L"PASTE"), L"");
}

TEST_F(FrameKeysTest, EntriesOfSubmenusAndNewItemEntriesShowTheirNewKeystrokes)
{
    DialogScript script;
    WithKeysDialog(
        script,
        [&](CCustomKeysDlg& dialog)
        {
            Choose(dialog.GetCategoriesList(), "View menu");
            Choose(dialog.GetCommandsList(), "Set keyboard focus to tree pane");
            Strike(dialog, WXK_F11, false, false, false);
            Choose(dialog.GetCategoriesList(), "New item...");
            Choose(dialog.GetCommandsList(), "New: Fixture text");
            Strike(dialog, 'T', true, true, false);
        },
        wxID_OK);

    EXPECT_EQ(Label(ID_FOCUS_TREE_PANE), "Set keyboard focus to tree pane\tF11");
    EXPECT_EQ(Accelerator(ID_FOCUS_TREE_PANE), "F11");
    // The new-item entries are numbered in type-id order: file, then text.
    EXPECT_EQ(Label(FIRST_NEW_ITEM_ID + 1), "New: Fixture text\tCtrl-Alt-T");
    EXPECT_EQ(Stored(FIXTURE_TEXT_ID), L"T");
}

// While it lives, no file of the process may grow beyond its present size.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(const std::string& path)
    {
        struct stat file = {};
        EXPECT_EQ(stat(path.c_str(), &file), 0);
        mPreviousSignal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mPrevious);
        rlimit limited = mPrevious;
        limited.rlim_cur = static_cast<rlim_t>(file.st_size);
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mPrevious);
        std::signal(SIGXFSZ, mPreviousSignal);
    }

private:
    rlimit mPrevious = {};
    void (*mPreviousSignal)(int) = nullptr;
};

TEST_F(FrameKeysTest, ASaveThatFailsIsReportedAndTheNewKeystrokesServeTheRest)
{
    // Something is stored, so that the settings file exists to be limited.
    ASSERT_TRUE(CRegistryStore::Application()->WriteText(L"/CustomKeys/CUT/Key", L"X"));
    DialogScript script;
    script.Interact<CCustomKeysDlg>(
        [&](CCustomKeysDlg& dialog)
        {
            Choose(dialog.GetCategoriesList(), "Items menu");
            Choose(dialog.GetCommandsList(), "Rename");
            Strike(dialog, 'K', true, false, false);
            FileSizeLimit limit(CRegistryStore::Application()->UserFile());
            PressButton(dialog, wxID_OK);
        },
        kKeysTitle);
    script.MessageBox(wxID_OK, "Error");

    Command(ID_CUSTOM_KEYS);
    Testing::PumpEvents();

    EXPECT_TRUE(script.Done());
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_TRUE(script.Shown()[1].message.StartsWith("There has been an unexpected internal error."));
    EXPECT_EQ(Label(ID_RENAME), "Rename\tCtrl-K");
    EXPECT_EQ(Stored(L"RENAME"), L"<none>");
    EXPECT_EQ(Stored(L"CUT"), L"X");
}

TEST_F(FrameKeysTest, SavedKeystrokesAreTheMenusKeystrokesInTheNextRun)
{
    DialogScript script;
    WithKeysDialog(
        script,
        [&](CCustomKeysDlg& dialog)
        {
            Choose(dialog.GetCategoriesList(), "Items menu");
            Choose(dialog.GetCommandsList(), "Rename");
            Strike(dialog, WXK_F9, false, false, true);
            Choose(dialog.GetCommandsList(), "Cut");
            PressButton(dialog, 2);
        },
        wxID_OK);

    Restart();

    EXPECT_EQ(Label(ID_RENAME), "Rename\tShift-F9");
    EXPECT_EQ(Label(ID_CUT), "Cut");
    EXPECT_EQ(Label(ID_PASTE), "Paste\tCtrl-V");
}

TEST_F(FrameKeysTest, AboutListsTheLoadedModuleWithItsBuildTime)
{
    DialogScript script;
    wxArrayString lines;
    script.Dialog<CAboutDlg>(
        [&](CAboutDlg& dialog)
        {
            lines = dialog.GetLinesList()->GetStrings();
            return wxID_CANCEL;
        },
        "About...");

    Command(ID_ABOUT);

    EXPECT_TRUE(script.Done());
    const int module = lines.Index("good.kvp");
    ASSERT_NE(module, wxNOT_FOUND);
    ASSERT_LT(static_cast<size_t>(module + 2), lines.size());
    EXPECT_EQ(lines[module + 1], "      Build time: " FIXTURE_BUILD_TIME);
    EXPECT_EQ(lines[module + 2], "      Author: " FIXTURE_AUTHOR);
    EXPECT_NE(lines.Index("            [Data type] Fixture text"), wxNOT_FOUND);
}

// The command keystrokes struck for real with the focus in the window's controls, on a database of three
// items under the root: the tree's own handling of Ctrl and the arrows, and a view that takes every key,
// must not keep them from the commands.
class KeysWithFocusTest : public FrameKeysTest
{
protected:
    void SetUp() override
    {
        FrameKeysTest::SetUp();
        const std::wstring path = mDir.WFile("keys.kvd");
        {
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
            mA = Add(db, 0, L"A");
            mB = Add(db, 0, L"B");
            mC = Add(db, 0, L"C");
        }
        ASSERT_TRUE(mFrame->OpenDatabase(path, false));
        mFrame->Raise();
        Settle();
    }

    std::vector<uint32_t> Children()
    {
        std::vector<Item> children;
        EXPECT_EQ(gDb.PreviewChildren(0, children, IItem::NORMAL).mResult, RESULT_OK);
        std::vector<uint32_t> ids;
        for (const Item& c : children)
            ids.push_back(c.ItemId_());
        return ids;
    }

    // Gives the window the focus and, as there is no window manager, the pointer that the keyboard follows.
    void FocusOn(wxWindow* window)
    {
        window->SetFocus();
        mInput.MouseMove(window->GetScreenRect().GetLeftTop() + wxPoint(20, 20));
        Testing::PumpEvents();
        ASSERT_EQ(wxWindow::FindFocus(), window);
    }

    bool FocusInView()
    {
        for (wxWindow* window = wxWindow::FindFocus(); window; window = window->GetParent())
            if (window == mFrame->GetItemView())
                return true;
        return false;
    }

    bool FocusInTree()
    {
        for (wxWindow* window = wxWindow::FindFocus(); window; window = window->GetParent())
            if (window == Tree())
                return true;
        return false;
    }

    wxUIActionSimulator mInput;
    uint32_t mA = 0, mB = 0, mC = 0;
};

TEST_F(KeysWithFocusTest, CtrlUpAndDownShiftTheItemSelectedInTheTree)
{
    Select({mB});
    FocusOn(Tree()->GetMainWindow());
    mInput.Char(WXK_DOWN, wxMOD_CONTROL);
    Testing::PumpUntil([&] { return Children() != std::vector<uint32_t>{mA, mB, mC}; });
    EXPECT_EQ(Children(), (std::vector<uint32_t>{mA, mC, mB}));
    // The item shifted is shown anew, and the tree keeps the focus for the next keystroke.
    EXPECT_EQ(wxWindow::FindFocus(), Tree()->GetMainWindow());
    Settle();
    mInput.Char(WXK_UP, wxMOD_CONTROL);
    Testing::PumpUntil([&] { return Children() != std::vector<uint32_t>{mA, mC, mB}; });
    EXPECT_EQ(Children(), (std::vector<uint32_t>{mA, mB, mC}));
    // At the first child Shift up is off: the tree keeps the keystroke, and nothing moves.
    Select({mA});
    FocusOn(Tree()->GetMainWindow());
    mInput.Char(WXK_UP, wxMOD_CONTROL);
    Testing::PumpEvents();
    EXPECT_EQ(Children(), (std::vector<uint32_t>{mA, mB, mC}));
}

// Walking with an arrow key opens nothing on the way; the item reached is shown once the key is let go.
TEST_F(KeysWithFocusTest, TheItemReachedWithTheArrowKeysIsShownWhenTheKeyIsLetGo)
{
    Select({mA});
    ASSERT_NE(Testing::ItemViewOf(mFrame, mA), nullptr);
    FocusOn(Tree()->GetMainWindow());
    mInput.KeyDown(WXK_DOWN);
    Testing::PumpUntil([&] { return Tree()->IsSelected(Tree()->GetNode(mB)); });
    mInput.KeyDown(WXK_DOWN);
    Testing::PumpUntil([&] { return Tree()->IsSelected(Tree()->GetNode(mC)); });
    EXPECT_EQ(Testing::ItemViewOf(mFrame, mB), nullptr);
    EXPECT_EQ(Testing::ItemViewOf(mFrame, mC), nullptr);
    mInput.KeyUp(WXK_DOWN);
    Testing::PumpUntil([&] { return Testing::ItemViewOf(mFrame, mC) != nullptr; });
    // The tree keeps the focus: the walk goes on.
    EXPECT_EQ(wxWindow::FindFocus(), Tree()->GetMainWindow());
    EXPECT_NE(Testing::ItemViewOf(mFrame, mC), nullptr);
    EXPECT_EQ(Testing::ItemViewOf(mFrame, mB), nullptr);
    // Up and back, one stroke: the item is shown again.
    mInput.Char(WXK_UP);
    Testing::PumpUntil([&] { return Testing::ItemViewOf(mFrame, mB) != nullptr; });
    EXPECT_NE(Testing::ItemViewOf(mFrame, mB), nullptr);
}

TEST_F(KeysWithFocusTest, F5ReachesTheTreeFromAViewThatTakesEveryKey)
{
    Select({mA});
    IRenderer* view = Testing::ItemViewOf(mFrame, mA);
    ASSERT_NE(view, nullptr);
    // As a read-only text view does: no key passes on.
    wxWindow* editor = new wxWindow(view, wxID_ANY, wxPoint(0, 0), wxSize(200, 100), wxWANTS_CHARS);
    editor->Bind(wxEVT_KEY_DOWN, [](wxKeyEvent&) {});
    editor->Bind(wxEVT_CHAR, [](wxKeyEvent&) {});
    Testing::PumpEvents();
    FocusOn(editor);
    mInput.Char(WXK_F5);
    Testing::PumpUntil([&] { return FocusInTree(); });
    EXPECT_TRUE(FocusInTree());
    // A key that types keeps going to the editor.
    FocusOn(editor);
    mInput.Char(WXK_DOWN, wxMOD_CONTROL);
    Testing::PumpEvents();
    EXPECT_EQ(wxWindow::FindFocus(), editor);
    EXPECT_EQ(Children(), (std::vector<uint32_t>{mA, mB, mC}));
}

// Records the commands that reach the window and stops them there, so that a keystroke's command is known
// without its dialogs and boxes opening.
class CommandRecorder : public wxEventFilter
{
public:
    CommandRecorder() { wxEvtHandler::AddFilter(this); }
    ~CommandRecorder() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_MENU)
            return Event_Skip;
        mIds.push_back(event.GetId());
        return Event_Processed;
    }

    std::vector<int> mIds;
};

struct AssignedKey
{
    const wchar_t* category;
    const wchar_t* command;
    bool ctrl, alt, shift;
    const wchar_t* key;
};

// Keystrokes of the keys table that no command has by default, given to commands that are enabled with
// one item selected.
const AssignedKey kAssignedKeys[] = {
    {L"ITEMS_MENU", L"RENAME", false, false, false, L"F9"},
    {L"ITEMS_MENU", L"ADD_REMOVE_TAGS", false, false, true, L"F10"},
    {L"TOOLS_MENU", L"SEARCH_HERE", true, false, false, L"F11"},
    {L"VIEW_MENU", L"SORT_ALPHA", true, false, true, L"F12"},
    {L"ITEMS_MENU", L"PASTE_REFERENCE", false, true, false, L"Right"},
    {L"VIEW_MENU", L"SORT_DATEMOD", false, true, false, L"Left"},
    {L"FILE_MENU", L"TAGS", false, false, true, L"Home"},
    {L"FILE_MENU", L"ICONS", true, false, false, L"End"},
    {L"VIEW_MENU", L"SHOW_TAGS", true, false, false, L"PgUp"},
    {L"FILE_MENU", L"RECYCLE_BIN", true, false, false, L"PgDn"},
    {L"VIEW_MENU", L"SORT_MANUAL", true, false, false, L"Insert"},
    {L"FILE_MENU", L"CLOSE_CLEAN", true, true, false, L"Del"},
};

struct StrokeCase
{
    const char* name;
    int keyCode;
    int modifiers;
    int command; // 0: none may run
};

void PrintTo(const StrokeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Struck for real with the focus in the tree, in a text view and in the search box: the tree runs exactly
// the keystroke's command, a function key does so wherever the focus is, and a key that a text field may
// use for itself runs its command or none, never another one.
class KeystrokeDispatchTest : public KeysWithFocusTest, public ::testing::WithParamInterface<StrokeCase>
{
protected:
    void SetUp() override
    {
        KeysWithFocusTest::SetUp();
        for (const AssignedKey& a : kAssignedKeys)
        {
            CCustomKeys::Keystroke keystroke(a.key);
            keystroke.ctrl = a.ctrl;
            keystroke.alt = a.alt;
            keystroke.shift = a.shift;
            CCustomKeys::Instance()->SetKeystroke({a.category, L"", a.command}, keystroke);
        }
        RefreshMenuKeystrokes(*mFrame);
        // The middle item: both shifts are on, and the item view exists.
        Select({mB});
    }

    std::vector<int> Strike(wxWindow* place, const StrokeCase& c)
    {
        FocusOn(place);
        Settle();
        CommandRecorder recorder;
        mInput.Char(c.keyCode, c.modifiers);
        Testing::PumpEvents();
        // F2 without a reference to jump to renames in the tree: the edit is left unchanged.
        if (wxDynamicCast(wxWindow::FindFocus(), wxTextCtrl) &&
            wxWindow::FindFocus()->GetParent() == Tree()->GetMainWindow())
        {
            mInput.Char(WXK_ESCAPE);
            Testing::PumpEvents();
        }
        return recorder.mIds;
    }
};

TEST_P(KeystrokeDispatchTest, AKeystrokeRunsExactlyItsCommand)
{
    const StrokeCase& c = GetParam();
    const std::vector<int> only = c.command ? std::vector<int>{c.command} : std::vector<int>{};
    ASSERT_NE(Label(ID_RENAME).Find("\tF9"), wxNOT_FOUND - 1);

    EXPECT_EQ(Strike(Tree()->GetMainWindow(), c), only) << "tree";

    IRenderer* view = Testing::ItemViewOf(mFrame, mB);
    ASSERT_NE(view, nullptr);
    auto* text = new wxTextCtrl(view, wxID_ANY, "Some text\nin two lines", wxPoint(0, 0), wxSize(300, 120),
                                wxTE_MULTILINE);
    Testing::PumpEvents();
    const bool functionKey = c.keyCode >= WXK_F1 && c.keyCode <= WXK_F12;
    for (wxWindow* field : {static_cast<wxWindow*>(text), static_cast<wxWindow*>(mFrame->GetSearchBox())})
    {
        const std::vector<int> ran = Strike(field, c);
        if (functionKey || ran.size() > 0)
            EXPECT_EQ(ran, only) << field->GetClassInfo()->GetClassName();
    }
    EXPECT_EQ(Children(), (std::vector<uint32_t>{mA, mB, mC}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeystrokeDispatchTest,
    ::testing::Values(StrokeCase{"F1", WXK_F1, wxMOD_NONE, ID_HELP},
                      // No reference is selected: nothing to jump to.
                      StrokeCase{"F2", WXK_F2, wxMOD_NONE, 0},
                      StrokeCase{"F3", WXK_F3, wxMOD_NONE, ID_LABEL_FORMATTING},
                      StrokeCase{"F4", WXK_F4, wxMOD_NONE, ID_ICONS_ITEM},
                      StrokeCase{"F5", WXK_F5, wxMOD_NONE, ID_FOCUS_TREE_PANE},
                      StrokeCase{"F6", WXK_F6, wxMOD_NONE, ID_FIND_BY_NAME},
                      StrokeCase{"F7", WXK_F7, wxMOD_NONE, ID_FOCUS_ITEM_VIEW},
                      StrokeCase{"F8", WXK_F8, wxMOD_NONE, ID_FOCUS_SEARCH_BOX},
                      StrokeCase{"F9", WXK_F9, wxMOD_NONE, ID_RENAME},
                      StrokeCase{"ShiftF10", WXK_F10, wxMOD_SHIFT, ID_ADD_REMOVE_TAGS},
                      StrokeCase{"CtrlF11", WXK_F11, wxMOD_CONTROL, ID_SEARCH_HERE},
                      StrokeCase{"CtrlShiftF12", WXK_F12, wxMOD_CONTROL | wxMOD_SHIFT, ID_SORT_ALPHA},
                      StrokeCase{"CtrlUp", WXK_UP, wxMOD_CONTROL, ID_SHIFT_UP},
                      StrokeCase{"CtrlDown", WXK_DOWN, wxMOD_CONTROL, ID_SHIFT_DOWN},
                      StrokeCase{"CtrlRight", WXK_RIGHT, wxMOD_CONTROL, 0},
                      StrokeCase{"CtrlLeft", WXK_LEFT, wxMOD_CONTROL, 0},
                      StrokeCase{"AltRight", WXK_RIGHT, wxMOD_ALT, ID_PASTE_REFERENCE},
                      StrokeCase{"AltLeft", WXK_LEFT, wxMOD_ALT, ID_SORT_DATEMOD},
                      StrokeCase{"ShiftHome", WXK_HOME, wxMOD_SHIFT, ID_TAGS},
                      StrokeCase{"CtrlEnd", WXK_END, wxMOD_CONTROL, ID_ICONS},
                      StrokeCase{"CtrlPageUp", WXK_PAGEUP, wxMOD_CONTROL, ID_SHOW_TAGS},
                      StrokeCase{"CtrlPageDown", WXK_PAGEDOWN, wxMOD_CONTROL, ID_RECYCLE_BIN},
                      StrokeCase{"CtrlInsert", WXK_INSERT, wxMOD_CONTROL, ID_SORT_MANUAL},
                      StrokeCase{"CtrlDel", WXK_DELETE, wxMOD_CONTROL, ID_DELETE_ITEM},
                      StrokeCase{"ShiftDel", WXK_DELETE, wxMOD_SHIFT, ID_DELETE_ITEM_PERM},
                      StrokeCase{"CtrlAltDel", WXK_DELETE, wxMOD_CONTROL | wxMOD_ALT, ID_CLOSE_CLEAN}),
    [](const ::testing::TestParamInfo<StrokeCase>& info) { return std::string(info.param.name); });

// Right is not Up: Ctrl+Right in the tree has no command, and the order stored stays; F4 is Change icon,
// not Title formatting.
TEST_F(KeysWithFocusTest, CtrlRightInTheTreeMovesNothingAndF4OpensChangeIcon)
{
    Select({mB});
    FocusOn(Tree()->GetMainWindow());
    mInput.Char(WXK_RIGHT, wxMOD_CONTROL);
    mInput.Char(WXK_LEFT, wxMOD_CONTROL);
    Testing::PumpEvents();
    EXPECT_EQ(Children(), (std::vector<uint32_t>{mA, mB, mC}));

    Settle();
    DialogScript script;
    script.Interact<CIconsDlg>([&](CIconsDlg& dialog) { PressButton(dialog, wxID_CANCEL); },
                               "Database icons");
    FocusOn(Tree()->GetMainWindow());
    mInput.Char(WXK_F4);
    Testing::PumpUntil([&] { return script.Done(); });
    EXPECT_TRUE(script.Done());
}

// A click on a row shows its item and leaves the keyboard in the tree, as a walk with the arrow keys does:
// the tree's keys that follow at once are the tree's. Tab and F7 move the focus into the view.
TEST_F(KeysWithFocusTest, AClickOnARowLeavesTheFocusInTheTreeForTheKeysThatFollow)
{
    Select({mA});
    FocusOn(Tree()->GetMainWindow());
    wxRect rect;
    ASSERT_TRUE(Tree()->GetBoundingRect(Tree()->GetNode(mC), rect, true));
    mInput.MouseMove(Tree()->ClientToScreen(wxPoint(rect.x + 4, rect.y + rect.height / 2)));
    Testing::PumpEvents();
    mInput.MouseClick();
    Testing::PumpUntil([&] { return Testing::ItemViewOf(mFrame, mC) != nullptr; });
    ASSERT_NE(Testing::ItemViewOf(mFrame, mC), nullptr);
    Testing::PumpEvents();
    EXPECT_TRUE(FocusInTree());
    Settle();
    mInput.Char(WXK_UP, wxMOD_CONTROL);
    Testing::PumpUntil([&] { return Children() != std::vector<uint32_t>{mA, mB, mC}; });
    EXPECT_EQ(Children(), (std::vector<uint32_t>{mA, mC, mB}));

    // Tab moves the focus into the view, and F5 back; F7 does what Tab does.
    Settle();
    mInput.Char(WXK_TAB);
    Testing::PumpUntil([&] { return !FocusInTree(); });
    EXPECT_TRUE(FocusInView());
    mInput.Char(WXK_F5);
    Testing::PumpUntil([&] { return FocusInTree(); });
    ASSERT_TRUE(FocusInTree());
    Settle();
    mInput.Char(WXK_F7);
    Testing::PumpUntil([&] { return !FocusInTree(); });
    EXPECT_TRUE(FocusInView());
}

} // namespace
} // namespace Korvel
