// The module's option pages inside the host's settings dialog, with korvel.kvp loaded from a "plugins"
// folder as the program loads it and the host's settings store: the pages stand between the host's
// pages and Logs, OK stores what was changed on them, Cancel stores nothing, and every page's texts fit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/spinctrl.h>
#include <wx/treebook.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "label_fit.h"
#include "plugin_manager.h"
#include "settings.h"
#include "settings_dlg.h"
#include "standard_test_db.h"
#include "temp_dir.h"
#include "test_process.h"

namespace Korvel::Testing
{
namespace
{

// A key is "Plugins/", the full type id of the plug-in and the option's name. A change to a type
// id would cut users off from their stored options.
const std::wstring kThreadsKey = L"Plugins/HTML|D3DF5CC3-DE40-A5D1-8388-2C2B53C4A341/DownloadThreads";
const std::wstring kChildrenKey =
    L"Plugins/Email message|F85E241C-467B-11E1-9F74-09A14824019B/AddAttachmentsAsChildren";

class HostApplication : public CTestApplication
{
public:
    HostApplication() : CTestApplication(nullptr) {}
    // The dialog gets the same store that the tests read and write directly, so its effects can be
    // checked there.
    ISettings* GetSettings() override { return CSettings::Instance(); }
};

class SettingsDialogPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Static, so it keeps counting across the tests of this program. Each test gets its own
        // store name, ending in 1, 2 and so on, and does not start with values left by another.
        static int key = 0;
        const std::string& dir = ProgramScratchFolder();
        // Points both configuration folders into scratch space, so the tests neither read nor
        // change the settings of the person running them.
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv("KORVEL_SYSTEM_CONFIG_DIR", (dir + "/system").c_str(), 1);
        setenv("KorvelRegKey", ("KorvelSettingsDialogPages" + std::to_string(++key)).c_str(), 1);
        mPreviousDir = wxGetCwd();
        std::filesystem::create_directories(mDir.File("plugins"));
        std::filesystem::copy_file(KV_STANDARD_MODULE, mDir.File("plugins/korvel.kvp"));
        // The working directory decides which "plugins" folder is used, so the copy is in place
        // before the switch. A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(mDir.Path())));
    }
    void TearDown() override
    {
        // The manager goes first, so the next test loads the module afresh from its own folder.
        // The working directory is then restored before mDir, a member, is destroyed.
        CPluginManager::DeleteInstance();
        wxSetWorkingDirectory(mPreviousDir);
        unsetenv("KorvelRegKey");
    }

    // The titles in page order, with the trailing blanks that the book stores.
    static std::vector<wxString> Titles(CSettingsDlg& dialog)
    {
        std::vector<wxString> titles;
        for (size_t i = 0; i < dialog.GetBook()->GetPageCount(); ++i)
            titles.push_back(dialog.GetBook()->GetPageText(i));
        return titles;
    }
    // Finds a page by its visible title and also selects it, which one test relies on without
    // using the returned window. An unknown title records a failure and gives null.
    static wxWindow* PageTitled(CSettingsDlg& dialog, const wxString& title)
    {
        for (size_t i = 0; i < dialog.GetBook()->GetPageCount(); ++i)
        {
            // Titles in the book end in three blanks, so "Import" is compared as "Import   ".
            if (dialog.GetBook()->GetPageText(i) == title + "   ")
            {
                dialog.GetBook()->SetSelection(i);
                return dialog.GetBook()->GetPage(i);
            }
        }
        ADD_FAILURE() << title;
        return nullptr;
    }
    template <class T> static T* Find(wxWindow* page, const wxString& label)
    {
        // The cast gives null both when no window below the page has the label and when the one
        // found is of another class; either way a failure is recorded.
        T* control = dynamic_cast<T*>(wxWindow::FindWindowByLabel(label, page));
        EXPECT_NE(control, nullptr) << label;
        return control;
    }
    // The spin controls of a page in the order they were made.
    static void CollectSpins(wxWindow* window, std::vector<wxSpinCtrl*>& spins)
    {
        // Adds a window before its children and takes the children in list order, so the result
        // follows the order of creation.
        if (auto* spin = dynamic_cast<wxSpinCtrl*>(window))
            spins.push_back(spin);
        for (wxWindow* child : window->GetChildren())
            CollectSpins(child, spins);
    }
    // The thread count: the fourth spin control of the web-page page.
    static wxSpinCtrl* ThreadsSpin(wxWindow* page)
    {
        std::vector<wxSpinCtrl*> spins;
        CollectSpins(page, spins);
        EXPECT_EQ(spins.size(), 4u);
        // Picked by position, so the count is checked first. A spin control added to that page
        // breaks this lookup, and the index may then need to change.
        return spins.size() == 4 ? spins[3] : nullptr;
    }
    // Changes the two values: the thread count to 3 and the child-items box off.
    static void ChangeValues(CSettingsDlg& dialog)
    {
        ThreadsSpin(PageTitled(dialog, "Web pages"))->SetValue(3);
        wxWindow* email = PageTitled(dialog, "Email messages");
        auto* children = Find<wxCheckBox>(email, "Add attachments as child file items");
        children->SetValue(false);
        // Setting a wxCheckBox from code sends no event, so the click is sent by hand to let the
        // page react as it would to a user. The spin control above gets no such event, and its new
        // value is still expected to be stored.
        wxCommandEvent click(wxEVT_CHECKBOX, children->GetId());
        click.SetEventObject(children);
        children->GetEventHandler()->ProcessEvent(click);
    }

    TempDir mDir;
    wxString mPreviousDir;
    HostApplication mApplication;
};

TEST_F(SettingsDialogPagesTest, TheFivePagesStandBeforeLogsAndEachTextFits)
{
    CSettingsDlg dialog(nullptr, "Settings", wxDefaultPosition, wxDefaultSize, &mApplication);
    // Nine pages: three of the host's, the module's five from "File items" to "Import", then
    // "Logs".
    EXPECT_EQ(Titles(dialog), (std::vector<wxString>{"General   ", "Display   ", "Item operations   ",
                                                     "File items   ", "Rich text items   ", "Web pages   ",
                                                     "Email messages   ", "Import   ", "Logs   "}));
    // Shown without a modal loop so that the loop below can go on turning pages. Events are pumped
    // after each selection, giving the page time to be laid out before its labels are measured.
    dialog.Show();
    for (const char* title : {"File items", "Rich text items", "Web pages", "Email messages", "Import"})
    {
        PageTitled(dialog, title);
        PumpEvents();
        const std::vector<std::string> cutOff = LabelsCutOff(dialog);
        EXPECT_TRUE(cutOff.empty()) << title << ": " << (cutOff.empty() ? std::string() : cutOff.front());
    }
    dialog.Hide();
}

TEST_F(SettingsDialogPagesTest, OkStoresWhatChangedAndAStoredTwentyThreadsStays)
{
    // Stored before the dialog is built, since the page takes its value from the store at that
    // point.
    CSettings::Instance()->WriteLong(kThreadsKey, 20);
    {
        // The inner block destroys this dialog before the second one is made, so the second starts
        // from the store and not from leftover controls.
        CSettingsDlg dialog(nullptr, "Settings", wxDefaultPosition, wxDefaultSize, &mApplication);
        EXPECT_EQ(ThreadsSpin(PageTitled(dialog, "Web pages"))->GetValue(), 20);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        // Calls the handler directly, with no modal loop running; the outcome is read from the
        // return code.
        dialog.OnOk(ok);
        EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    }
    // Pressing OK without a change must not alter the stored 20. The default of -1 would reveal a
    // missing value.
    EXPECT_EQ(CSettings::Instance()->ReadLong(kThreadsKey, -1), 20);

    CSettingsDlg dialog(nullptr, "Settings", wxDefaultPosition, wxDefaultSize, &mApplication);
    ChangeValues(dialog);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOk(ok);
    EXPECT_EQ(CSettings::Instance()->ReadLong(kThreadsKey, -1), 3);
    // A cleared box is stored as 0, which the default of -1 keeps apart from a value that was not
    // written.
    EXPECT_EQ(CSettings::Instance()->ReadLong(kChildrenKey, -1), 0);
}

TEST_F(SettingsDialogPagesTest, CancelStoresNothing)
{
    CSettings::Instance()->WriteLong(kThreadsKey, 20);
    // Both values are stored explicitly and differ from what ChangeValues sets, 3 and 0, so a
    // write that slipped through Cancel would show.
    CSettings::Instance()->WriteLong(kChildrenKey, 1);
    DialogScript script;
    // Registered before ShowModal, which blocks until the dialog closes. The script makes the
    // changes inside the running dialog and then ends it with Cancel.
    script.Interact<CSettingsDlg>(
        [](CSettingsDlg& dialog)
        {
            ChangeValues(dialog);
            PressButton(dialog, wxID_CANCEL);
        });
    CSettingsDlg dialog(nullptr, "Settings", wxDefaultPosition, wxDefaultSize, &mApplication);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(CSettings::Instance()->ReadLong(kThreadsKey, -1), 20);
    EXPECT_EQ(CSettings::Instance()->ReadLong(kChildrenKey, -1), 1);
}

} // namespace
} // namespace Korvel::Testing
