// The about box over the good fixture module loaded from the test's own "plugins" folder, and over no
// module at all.
#include "about_dlg.h"

#include <gtest/gtest.h>

#include <wx/hyperlink.h>
#include <wx/listbox.h>
#include <wx/settings.h>

#include "fixture_ids.h"
#include "kv_app.h"
#include "plugin_folder.h"
#include "recording_launcher.h"
#include "storix/db_backend.h"

namespace Korvel::Testing
{
namespace
{

// Reads the entries back from the list box, so the tests compare what the user sees.
std::vector<std::wstring> Lines(const CAboutDlg& dialog)
{
    std::vector<std::wstring> lines;
    wxListBox* list = dialog.GetLinesList();
    for (unsigned n = 0; n < list->GetCount(); ++n)
        lines.push_back(list->GetString(n).ToStdWstring());
    return lines;
}

// The lines from the module header on.
std::vector<std::wstring> ModuleLines(const std::vector<std::wstring>& lines)
{
    const auto header = std::find(lines.begin(), lines.end(), L"***** Plugin modules: *****");
    // EXPECT_NE records the failure and goes on, so a missing header must still give a result; the
    // empty vector then fails the caller's comparison too.
    EXPECT_NE(header, lines.end());
    return header == lines.end() ? std::vector<std::wstring>()
                                 : std::vector<std::wstring>(header, lines.end());
}

class AboutDlgTest : public PluginFolderTest
{
};

TEST_F(AboutDlgTest, ListsTheBuildTimesAndTheLoadedModuleWithItsPlugins)
{
    // Has to come before the dialog is built, since nothing afterwards asks it to fill its list
    // again.
    Install("fixture_good", "good.kvp");
    CAboutDlg dialog(nullptr, "About...");

    const std::vector<std::wstring> lines = Lines(dialog);
    EXPECT_EQ(lines.front(), L"Translations by:");
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"storix.dll: " + CDbBackend::GetBuildTime()),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"korvel.exe: " + GetBuildTimeString()), lines.end());
    // The module part is compared as a whole, so an extra, missing or reordered line fails.
    // "Fixture text" stands before "Fixture file", the module's own order; the data-type combo
    // shows these two the other way round.
    const std::vector<std::wstring> expected = {
        L"***** Plugin modules: *****",
        L"",
        L"good.kvp",
        L"      Build time: " FIXTURE_BUILD_TIME,
        L"      Author: " FIXTURE_AUTHOR,
        L"      Plugins: ",
        L"            [Data type] Fixture text",
        L"            [Data type] Fixture file",
        L"            [Importer] Fixture import",
        L"            [Exporter] Fixture export",
        L"            [Extension] Fixture tools",
        L"",
    };
    EXPECT_EQ(ModuleLines(lines), expected);
    EXPECT_EQ(dialog.GetTitle(), "About...");
}

// The header and the empty line after it are there even with nothing to list.
TEST_F(AboutDlgTest, WithoutModulesOnlyTheModuleHeaderRemains)
{
    CAboutDlg dialog(nullptr, "About...");

    EXPECT_EQ(ModuleLines(Lines(dialog)), (std::vector<std::wstring>{L"***** Plugin modules: *****", L""}));
}

// Asks the system for the colour at run time, so the expectation follows a dark theme as well.
TEST_F(AboutDlgTest, ThePageIsTheThemesWindowColourNotAFixedWhite)
{
    CAboutDlg dialog(nullptr, "About...");
    EXPECT_EQ(dialog.GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    EXPECT_EQ(dialog.GetLinesList()->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
}

TEST_F(AboutDlgTest, TheLinkOpensTheLicenceAgreementOfTheProgramsFolder)
{
    RecordingLauncher launcher;
    // A missing document is not reported.
    launcher.AnswerWith(false);
    CAboutDlg dialog(nullptr, "About...");
    // The link is found by its type among the dialog's direct children; one inside a nested panel
    // would be missed, and of several the last would be taken.
    wxHyperlinkCtrl* link = nullptr;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* found = dynamic_cast<wxHyperlinkCtrl*>(child))
            link = found;
    // Ends the test here, as the lines below dereference the pointer.
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetLabel(), "License agreement");

    // The event goes straight to the link's handlers, so the test needs no mouse position or
    // focus.
    wxHyperlinkEvent event(link, link->GetId(), link->GetURL());
    link->GetEventHandler()->ProcessEvent(event);

    // The indexed reads below need this one record.
    ASSERT_EQ(launcher.Records().size(), 1u);
    EXPECT_EQ(launcher.Records()[0].kind, LaunchRecord::Kind::Document);
    EXPECT_EQ(launcher.Records()[0].target, mDir.WFile("license_agreement.rtf"));
}

} // namespace
} // namespace Korvel::Testing
