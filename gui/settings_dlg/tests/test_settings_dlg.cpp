// The settings dialog against a private settings store: the book's pages in their order, with and
// without a module's page; every page showing what is stored (values outside a control's choices as
// their fallback) and writing it back on OK; what the user changed stored on OK and nothing on Cancel;
// a page that refuses OK keeps the dialog open.
#include "settings_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/fontpicker.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/treebook.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "i_plugin_windows.h"
#include "plugin_folder.h"
#include "settings.h"
#include "settings_pages.h"
#include "start_folder.h"
#include "test_process.h"
#include "utf.h"

// The folder a native chooser shows (GTK's development headers are not part of the build).
extern "C"
{
    // Declared by hand with untyped pointers, so the compiler cannot check them against GTK; the
    // names and the C linkage have to match for the linker. The returned string belongs to the
    // caller, who releases it with g_free.
    char* gtk_file_chooser_get_current_folder(void* chooser);
    void g_free(void* memory);
}

namespace Korvel
{
namespace
{

using Testing::DialogScript;

// Opens the dialog without showing it and reaches its controls by window id or label. mDialog owns
// the dialog between Open and TearDown.
class SettingsDlgTest : public Testing::PluginFolderTest
{
protected:
    // Runs once before the first test of a suite, and StoredSettingsTest inherits it. The last
    // argument replaces values that the environment already has, so the user's own settings folder
    // is not used.
    static void SetUpTestSuite()
    {
        const std::string& dir = Testing::ProgramScratchFolder();
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv("KORVEL_SYSTEM_CONFIG_DIR", (dir + "/system").c_str(), 1);
    }

    // The dialog goes first, while everything the base fixture holds is still in place. A null
    // pointer is fine here, for tests that made their dialog themselves.
    void TearDown() override
    {
        delete mDialog;
        mDialog = nullptr;
        PluginFolderTest::TearDown();
    }

    // Overwrites mDialog without deleting an earlier dialog, so a test that opens twice has to
    // delete the first one itself.
    CSettingsDlg& Open()
    {
        mDialog = new CSettingsDlg(nullptr, "Settings");
        return *mDialog;
    }

    std::vector<wxString> Titles() const
    {
        std::vector<wxString> titles;
        for (size_t i = 0; i < mDialog->GetBook()->GetPageCount(); ++i)
            titles.push_back(mDialog->GetBook()->GetPageText(i));
        return titles;
    }

    // The search goes down through all children, so controls on pages that are not selected are
    // found too. A missing id and a control of another type both give null, and the failure names
    // the id.
    template <class T> T* Control(int id)
    {
        T* control = dynamic_cast<T*>(mDialog->FindWindow(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    wxCheckBox* Check(int id) { return Control<wxCheckBox>(id); }
    wxRadioButton* Radio(int id) { return Control<wxRadioButton>(id); }
    // For the buttons made with wxID_ANY, which have no fixed id to search for. The label has to
    // match the whole text.
    wxRadioButton* Radio(const char* label)
    {
        auto* radio = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByLabel(label, mDialog));
        EXPECT_NE(radio, nullptr) << label;
        return radio;
    }

    // OK as the button sends it; the dialog is not modal here, so it ends by hiding.
    void PressOk()
    {
        wxCommandEvent event(wxEVT_BUTTON, wxID_OK);
        mDialog->OnOk(event);
    }

    CSettingsDlg* mDialog = nullptr;
};

TEST_F(SettingsDlgTest, WithoutModulesTheBookHoldsTheFourHostPages)
{
    Open();
    // The titles in the book end in three blanks, which the pages' own GetTitle does not return.
    EXPECT_EQ(Titles(), (std::vector<wxString>{"General   ", "Display   ", "Item operations   ", "Logs   "}));
    EXPECT_EQ(mDialog->GetBook()->GetSelection(), 0);
}

TEST_F(SettingsDlgTest, AModulesPageStandsBeforeTheLogsPageUnselected)
{
    // Has to come before Open, as the book gets its pages while the dialog is made.
    Install("fixture_good", "good.kvp");
    Open();
    EXPECT_EQ(Titles(), (std::vector<wxString>{"General   ", "Display   ", "Item operations   ", "Fixture page   ",
                                               "Logs   "}));
    EXPECT_EQ(mDialog->GetBook()->GetSelection(), 0);
    // Its OK is asked as well: the dialog ends.
    PressOk();
    EXPECT_EQ(mDialog->GetReturnCode(), wxID_OK);
}

// Stored values, what the pages show for them, and what OK writes back when nothing was touched.
struct StoredCase
{
    const char* name;
    // One number is written under all the keys of kSwitches, so a case tests the switches together
    // and not one by one.
    long switches;         // every plain on/off setting
    long updates;          // "CheckForUpdates"
    long readOnly;         // "OpeningReadOnly"
    long language;         // "Language"
    long clipboardCopy;    // "BranchCopyModeClipboard"
    long dragCopy;         // "BranchCopyMode"
    long logs;             // "EnableLogs"
    const wchar_t* font;   // "TreeFont"
    // Expected back unchanged, so they have to lie within the ranges of the spin controls, 0 to 5
    // and 2 to 5. The cases include both ends of each.
    int padding, quickFind;
    // Shown:
    bool ticked, updatesTicked, copyFirst;
    const char* languageShown;
    // Window ids of the button expected to be selected in each group, not stored numbers.
    int clipboardId, dragId;
    bool logsOn;
    // Written back:
    long switchesBack, updatesBack, readOnlyBack, languageBack, clipboardBack, dragBack, logsBack;
    bool restartMessage;
};

const wchar_t* const kSwitches[] = {
    L"CreateBackups",     L"OpenLastDatabase",  L"StartMaximized",      L"ShowToolbar",
    L"ShowTrayIcon",      L"HighlightSearch",   L"MarkReferences",      L"AutoTabs",
    L"AutoRefreshDefault", L"EnableWorkspaces", L"ConfirmTreeDragDrop", L"ConfirmItemDelete",
    L"ConfirmItemDeletePerm", L"WarnExportUnsaved"};
// In the order of kSwitches, the first id being the box for "CreateBackups". The tests use one
// value for all of them, so they would not notice two boxes that had swapped their keys.
const int kSwitchIds[] = {15002, 15004, 15022, 15011, 15023, 15012, 15026, 15013, 15027, 15028, 15009, 15019, 15020, 15021};

class StoredSettingsTest : public SettingsDlgTest, public ::testing::WithParamInterface<StoredCase>
{
};

// Each case makes one round trip: fill the store, open the dialog, compare the controls, press OK
// without touching anything, and compare the store. The store is filled before Open because the
// pages read it only while they are made.
TEST_P(StoredSettingsTest, EveryPageShowsTheStoreAndOkWritesItBack)
{
    const StoredCase& c = GetParam();
    // Stops the test at the first failed write, since the comparisons below would mean nothing
    // with an unfilled store.
    for (const wchar_t* key : kSwitches)
        ASSERT_TRUE(WriteSettingLong(key, c.switches));
    WriteSettingLong(L"CheckForUpdates", c.updates);
    WriteSettingLong(L"OpeningReadOnly", c.readOnly);
    WriteSettingLong(L"Language", c.language);
    WriteSettingLong(L"BranchCopyModeClipboard", c.clipboardCopy);
    WriteSettingLong(L"BranchCopyMode", c.dragCopy);
    WriteSettingLong(L"EnableLogs", c.logs);
    WriteSettingLong(L"TreePadding", c.padding);
    WriteSettingLong(L"QuickFindByTitleLength", c.quickFind);
    WriteSettingString(L"TreeFont", c.font);
    // Letters outside ASCII show that names and paths survive the way from the store to the field
    // and back.
    WriteSettingString(L"AuthorName", L"J\u00f6rg N\u00e6ss");
    WriteSettingString(L"SpecialFolder", L"/tmp/\u00fcberwacht");

    Open();
    for (size_t i = 0; i < std::size(kSwitchIds); ++i)
        EXPECT_EQ(Check(kSwitchIds[i])->GetValue(), c.ticked) << kSwitchIds[i];
    EXPECT_EQ(Check(15005)->GetValue(), c.updatesTicked);
    EXPECT_EQ(Radio("Prompt to copy to a writable location first")->GetValue(), c.copyFirst);
    EXPECT_EQ(Radio("Open database in read-only mode")->GetValue(), !c.copyFirst);
    EXPECT_EQ(Control<wxChoice>(15006)->GetStringSelection(), c.languageShown);
    EXPECT_EQ(Control<wxChoice>(15006)->GetCount(), 11u);
    EXPECT_TRUE(Radio(c.clipboardId)->GetValue());
    EXPECT_TRUE(Radio(c.dragId)->GetValue());
    EXPECT_EQ(Radio("Turn logging on (recommended)")->GetValue(), c.logsOn);
    EXPECT_EQ(Radio("Turn logging off")->GetValue(), !c.logsOn);
    EXPECT_EQ(Control<wxSpinCtrl>(15007)->GetValue(), c.padding);
    EXPECT_EQ(Control<wxSpinCtrl>(15010)->GetValue(), c.quickFind);
    // An empty description means the default font: the box is expected unticked and the picker
    // disabled.
    const bool customFont = std::wstring(c.font).size() > 0;
    EXPECT_EQ(Check(15014)->GetValue(), customFont);
    EXPECT_EQ(Control<wxFontPickerCtrl>(15015)->IsEnabled(), customFont);
    EXPECT_EQ(Control<wxTextCtrl>(15000)->GetValue(), L"J\u00f6rg N\u00e6ss");
    EXPECT_EQ(Control<wxTextCtrl>(15001)->GetValue(), L"/tmp/\u00fcberwacht");

    // The answer has to be queued before PressOk, because the restart message is modal and OnOk
    // does not return until it is closed.
    DialogScript script;
    if (c.restartMessage)
        script.MessageBox(wxID_OK, "Calvanet Max");
    PressOk();
    EXPECT_EQ(mDialog->GetReturnCode(), wxID_OK);
    if (c.restartMessage)
    {
        // ASSERT and not EXPECT, because the next line reads the first entry and needs it to
        // exist.
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message,
                  "You've changed the language setting. Please restart the program for it to take effect.");
    }
    // Differs from what was written when the stored number was neither 0 nor 1: 5 is shown as
    // ticked and comes back as 1.
    for (const wchar_t* key : kSwitches)
        EXPECT_EQ(ReadSettingLong(key), c.switchesBack) << std::string(wxString(key).utf8_str());
    EXPECT_EQ(ReadSettingLong(L"CheckForUpdates"), c.updatesBack);
    EXPECT_EQ(ReadSettingLong(L"OpeningReadOnly"), c.readOnlyBack);
    EXPECT_EQ(ReadSettingLong(L"Language"), c.languageBack);
    EXPECT_EQ(ReadSettingLong(L"BranchCopyModeClipboard"), c.clipboardBack);
    EXPECT_EQ(ReadSettingLong(L"BranchCopyMode"), c.dragBack);
    EXPECT_EQ(ReadSettingLong(L"EnableLogs"), c.logsBack);
    EXPECT_EQ(ReadSettingLong(L"TreePadding"), c.padding);
    EXPECT_EQ(ReadSettingLong(L"QuickFindByTitleLength"), c.quickFind);
    EXPECT_EQ(ReadSettingString(L"AuthorName"), L"J\u00f6rg N\u00e6ss");
    EXPECT_EQ(ReadSettingString(L"SpecialFolder"), L"/tmp/\u00fcberwacht");
    // A custom font is stored back as the picked font's description, which names the stored family.
    const std::wstring font = ReadSettingString(L"TreeFont");
    if (customFont)
        EXPECT_NE(font.find(L"Serif"), std::wstring::npos) << font;
    else
        EXPECT_EQ(font, L"");
}

// "OutsideTheChoices" follows the fallbacks: switches 5 become 1, updates 14 become 30, read-only
// 3 becomes 1, language 57 becomes 0 with the restart message, clipboard mode 0 becomes 2, drag
// mode 7 becomes 0 and logs 2 become 1. "LastLanguageRow" adds a negative update interval, which
// shows unticked and comes back as 0.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredSettingsTest,
    ::testing::Values(
        StoredCase{"AllOn", 1, 30, 0, 89, 2, 1, 1, L"", 3, 4,
                   true, true, false, "German/Deutsch", 15025, 15018, true,
                   1, 30, 0, 89, 2, 1, 1, false},
        StoredCase{"AllOff", 0, 0, 0, 0, 1, 2, 0, L"Serif 11", 0, 2,
                   false, false, false, "Default (system)", 15024, 15016, false,
                   0, 0, 0, 0, 1, 2, 0, false},
        StoredCase{"OutsideTheChoices", 5, 14, 3, 57, 0, 7, 2, L"Serif Bold 12", 5, 5,
                   true, true, true, "Default (system)", 15025, 15017, true,
                   1, 30, 1, 0, 2, 0, 1, true},
        StoredCase{"LastLanguageRow", 1, -1, 1, 217, 1, 0, 1, L"", 1, 3,
                   true, false, true, "Ukrainian/\u0423\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430", 15024,
                   15017, true, 1, 0, 1, 217, 1, 0, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsDlgTest, WhatTheUserChangesIsStoredOnOkAndTheLanguageAsksForARestart)
{
    // Starts with everything on, so the zeros expected at the end can only come from the boxes
    // that the test unticks.
    for (const wchar_t* key : kSwitches)
        WriteSettingLong(key, 1);
    WriteSettingLong(L"Language", 58);
    WriteSettingLong(L"BranchCopyMode", 0);
    WriteSettingString(L"TreeFont", L"Serif 11");
    Open();
    for (const int id : kSwitchIds)
        Check(id)->SetValue(false);
    Control<wxTextCtrl>(15000)->SetValue(L"\u00c5sa");
    Control<wxChoice>(15006)->SetStringSelection("Polish/Polski");
    // Selecting a button clears the others of its group, so the "ask" button that the stored 0
    // selected goes off and OK stores 1.
    Radio(15018)->SetValue(true);
    Radio("Turn logging off")->SetValue(true);
    Control<wxSpinCtrl>(15010)->SetValue(3);
    Check(15014)->SetValue(false);
    // SetValue changes the box without sending an event, unlike a click, so the event is sent by
    // hand to run the page's handler through its event table.
    wxCommandEvent toggled(wxEVT_CHECKBOX, 15014);
    Check(15014)->ProcessWindowEvent(toggled);
    EXPECT_FALSE(Control<wxFontPickerCtrl>(15015)->IsEnabled());

    DialogScript script;
    // The language changes from 58 to 151, so OnOk shows the restart message and needs an answer.
    script.MessageBox(wxID_OK, "Calvanet Max");
    PressOk();
    for (const wchar_t* key : kSwitches)
        EXPECT_EQ(ReadSettingLong(key), 0) << std::string(wxString(key).utf8_str());
    EXPECT_EQ(ReadSettingString(L"AuthorName"), L"\u00c5sa");
    EXPECT_EQ(ReadSettingLong(L"Language"), 151);
    EXPECT_EQ(ReadSettingLong(L"BranchCopyMode"), 1);
    EXPECT_EQ(ReadSettingLong(L"EnableLogs"), 0);
    EXPECT_EQ(ReadSettingLong(L"QuickFindByTitleLength"), 3);
    // Empty although the picker still holds a valid font: the unticked box alone decides.
    EXPECT_EQ(ReadSettingString(L"TreeFont"), L"");
    // Turns the setting back on after the test has stored 0.
    WriteSettingLong(L"EnableLogs", 1);
}

TEST_F(SettingsDlgTest, CancelWritesNothing)
{
    WriteSettingLong(L"ShowToolbar", 1);
    WriteSettingString(L"AuthorName", L"Before");
    DialogScript script;
    // Registered before ShowModal, which blocks: the function runs while the dialog is open and
    // has to close it, or the test would not go on.
    script.Interact<CSettingsDlg>(
        [this](CSettingsDlg& dialog)
        {
            // Lent to the fixture only so that Check and Control can search this dialog.
            mDialog = &dialog;
            Check(15011)->SetValue(false);
            Control<wxTextCtrl>(15000)->SetValue("After");
            Control<wxChoice>(15006)->SetSelection(3);
            // Has to be null again before the test ends: the dialog lives on the stack, and
            // TearDown would delete it a second time.
            mDialog = nullptr;
            Testing::PressButton(dialog, wxID_CANCEL);
        });
    CSettingsDlg dialog(nullptr, "Settings");
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    // Both fields were edited in the open dialog, so the old values show that Cancel did not ask
    // the pages to write.
    EXPECT_EQ(ReadSettingLong(L"ShowToolbar"), 1);
    EXPECT_EQ(ReadSettingString(L"AuthorName"), L"Before");
}

// A page that refuses OK, and a book page that is no settings page.
class CRefusingPage : public IConfigPage
{
public:
    explicit CRefusingPage(IConfigPageInitStruct* init) : IConfigPage(init) {}
    wxString GetTitle() override { return "Refusing"; }
    bool OnOk() override
    {
        ++mAsked;
        // Refuses the first time and agrees from the second on, so one page serves for both
        // presses of OK.
        return mAsked > 1;
    }
    int mAsked = 0;
};

TEST_F(SettingsDlgTest, ARefusingPageKeepsTheDialogOpenAfterTheEarlierPagesWrote)
{
    WriteSettingLong(L"ShowToolbar", 1);
    WriteSettingLong(L"EnableLogs", 1);
    Open();
    // No IConfigPage, placed between General and Display: OK has to pass over it and still reach
    // the pages behind it.
    auto* plain = new wxPanel(mDialog->GetBook());
    mDialog->GetBook()->InsertPage(1, plain, "Plain");
    // The page becomes a child of the book, which then deletes it; the test keeps only a pointer
    // to read mAsked.
    ConfigPageInitStruct init;
    init.GetParent() = mDialog->GetBook();
    init.GetId() = wxID_ANY;
    auto* refusing = new CRefusingPage(&init);
    // With the plain page at 1 the book is General 0, Plain 1, Display 2, so index 3 puts this
    // page right behind Display and before Item operations and Logs.
    mDialog->GetBook()->InsertPage(3, refusing, "Refusing");
    Check(15011)->SetValue(false);
    Radio("Turn logging off")->SetValue(true);

    PressOk();
    EXPECT_EQ(refusing->mAsked, 1);
    // The refusal must leave the return code alone, which is how the test sees that the dialog has
    // not ended.
    EXPECT_NE(mDialog->GetReturnCode(), wxID_OK);
    // The Display page stands before it and wrote; the Logs page after it did not.
    EXPECT_EQ(ReadSettingLong(L"ShowToolbar"), 0);
    EXPECT_EQ(ReadSettingLong(L"EnableLogs"), 1);

    // The second press starts again from the first page, and this time it gets as far as the Logs
    // page.
    PressOk();
    EXPECT_EQ(refusing->mAsked, 2);
    EXPECT_EQ(mDialog->GetReturnCode(), wxID_OK);
    EXPECT_EQ(ReadSettingLong(L"EnableLogs"), 0);
    WriteSettingLong(L"EnableLogs", 1);
}

// The folder chooser opens in the folder of the field while it is one, else in the home (no folder was
// chosen before), never in the working folder, the program's own.
TEST_F(SettingsDlgTest, BrowseOpensInTheFieldsFolderOrElseInTheHome)
{
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string home = mDir.File("home"), special = mDir.File("special");
    ASSERT_TRUE(wxMkdir(wxString::FromUTF8(home)));
    ASSERT_TRUE(wxMkdir(wxString::FromUTF8(special)));
    setenv("HOME", home.c_str(), 1);
    // Without a remembered folder the chooser has only the home left to fall back on, which the
    // second round expects.
    CSettings::Instance()->DeleteKey(Shell::kLastFolderKey);
    // Two rounds: a field with an existing folder opens in that folder, and a field with "gone",
    // which was never made, opens in the home.
    for (const auto& [stored, shown] : {std::pair{special, special}, std::pair{mDir.File("gone"), home}})
    {
        WriteSettingString(L"SpecialFolder", Utf8ToWide(stored));
        Open();
        wxString opened;
        DialogScript script;
        script.Interact<wxDirDialog>(
            [&](wxDirDialog& chooser)
            {
                // GTK may not report the folder as soon as the chooser is up, so events are
                // handled until a name arrives, for at most five seconds.
                Testing::PumpUntil(
                    [&]
                    {
                        char* folder = gtk_file_chooser_get_current_folder(chooser.GetHandle());
                        opened = folder ? wxString::FromUTF8(folder) : wxString();
                        g_free(folder);
                        return !opened.empty();
                    },
                    std::chrono::milliseconds(5000));
                // Closes the chooser without a choice, so the round leaves the field alone.
                chooser.EndModal(wxID_CANCEL);
            });
        wxCommandEvent browse(wxEVT_BUTTON, CGeneralSettingsPage::ID_BROWSE);
        // A command event moves up from the button to its parents, so it reaches OnBrowse in the
        // page's event table as a click would.
        Control<wxButton>(CGeneralSettingsPage::ID_BROWSE)->ProcessWindowEvent(browse);
        EXPECT_EQ(opened, wxString::FromUTF8(shown)) << stored;
        // The next round calls Open again, which would otherwise lose the pointer to this dialog.
        delete mDialog;
        mDialog = nullptr;
    }
    setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(SettingsDlgTest, BrowseFillsTheFolderFieldAndOnlyOkStoresIt)
{
    WriteSettingString(L"SpecialFolder", L"/before");
    const std::string chosen = mDir.File("\u00fcberwacht");
    ASSERT_TRUE(wxMkdir(wxString::FromUTF8(chosen)));
    Open();
    DialogScript script;
    script.Interact<wxDirDialog>([&](wxDirDialog& chooser) { Testing::AcceptChooser(chooser, wxString::FromUTF8(chosen)); });
    wxCommandEvent browse(wxEVT_BUTTON, CGeneralSettingsPage::ID_BROWSE);
    Control<wxButton>(CGeneralSettingsPage::ID_BROWSE)->ProcessWindowEvent(browse);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].message, "Please choose the folder that you want to be Calvanet's special folder.");
    EXPECT_EQ(Control<wxTextCtrl>(15001)->GetValue(), wxString::FromUTF8(chosen));
    // The field already shows the new folder while the store still has the old one; only PressOk
    // below carries it over.
    EXPECT_EQ(ReadSettingString(L"SpecialFolder"), L"/before");
    PressOk();
    EXPECT_EQ(ReadSettingString(L"SpecialFolder"), wxString::FromUTF8(chosen).ToStdWstring());
}

TEST_F(SettingsDlgTest, AWrapCheckBoxBreaksALongLabelIntoLinesOfAtMost400Pixels)
{
    Open();
    const wxString words = "Confirm every single operation that moves, copies or deletes items in the tree, "
                           "whichever way it was started, before anything is changed in the database";
    // Lives on the stack with the dialog as its parent: it is destroyed at the end of the test,
    // before TearDown deletes the dialog, and removes itself from the dialog's children.
    CWrapCheckBox box(mDialog, wxID_ANY, words);
    box.WrapLabel();
    const wxString label = box.GetLabel();
    EXPECT_TRUE(label.Contains("\n"));
    // With the breaks turned back into blanks the text has to be the original again, which shows
    // that no word was lost, doubled or split.
    wxString joined = label;
    joined.Replace("\n", " ");
    EXPECT_EQ(joined, words);
    // The '\0' turns off the escape character of wxSplit, so only line breaks divide the text. The
    // width is measured with the font of the box itself, as the wrapping did.
    for (const wxString& line : wxSplit(label, '\n', '\0'))
        EXPECT_LE(box.GetTextExtent(line).GetWidth(), 400) << line;

    // A label that fits must come back without any break, not even one at its end.
    CWrapCheckBox shortBox(mDialog, wxID_ANY, "Short");
    shortBox.WrapLabel();
    EXPECT_EQ(shortBox.GetLabel(), "Short");
}

} // namespace
} // namespace Korvel
