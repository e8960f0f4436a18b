// The update checker's windows over a server the test starts on 127.0.0.1: the questions come as real
// dialogs, answered by script; settings live in the test's own settings folder; a signed setup script
// really runs, and an unsigned one never does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <wx/textdlg.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "loopback_server.h"
#include "recording_launcher.h"
#include "registry_store.h"
#include "screenshot.h"
#include "temp_dir.h"
#include "test_keys.h"
#include "updater_windows.h"
#include "utf.h"

using Korvel::Testing::DialogScript;
using Korvel::Testing::LoopbackHttpServer;
using Korvel::Testing::PumpUntil;

namespace
{

const std::string kVersionPath = "/updater/version.txt";
const wxString kCaption = "Calvanet updater";

// Joins the flow to the real windows and the real settings store; only the server and the user's
// answers come from the test.
class UpdaterWindows : public ::testing::Test
{
protected:
    UpdaterWindows() : flow(ui, settings, dir.Path())
    {
        // Comes before the first WriteText, so that the settings go to this test's folder.
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        settings.WriteText(kVersionFileAddressKey, Korvel::Utf8ToWide(server.Url(kVersionPath)));
        // The key is given as bare base64 here, while the tests of the logic store it as PEM; the
        // flow takes both.
        settings.WriteText(kSigningKeyKey, Korvel::Utf8ToWide(key.PublicBase64()));
    }

    // The two description lines appear in the offer, each on its own line.
    void OfferVersion(const std::string& version)
    {
        server.Set(kVersionPath, "version=" + version + "\ndownload_url=" + server.Url("/download_full") +
                                     "\ndownload_url_direct=" + server.Url("/setup") +
                                     "\ndescription=Faster searches.\ndescription=New reminders.\n");
    }

    wxString Status() const
    {
        // The window is absent once the check has closed it. The substitute text then fails a
        // comparison readably, where a null pointer would end the program.
        return ui.StatusWindow() ? ui.StatusWindow()->GetStatus() : wxString("(closed)");
    }

    void Shoot(const char* name)
    {
        // For looking at the window as a user sees it.
        Korvel::Testing::PumpEvents();
        // Pictures are taken only when the variable is set, so an ordinary run writes none.
        if (ui.StatusWindow() && std::getenv("KORVEL_TEST_SCREENSHOTS"))
            Korvel::Testing::SaveScreenshot(*ui.StatusWindow(), Korvel::Testing::ScreenshotPath(name));
    }

    Korvel::Testing::TempDir config, dir;
    LoopbackHttpServer server;
    Korvel::Testing::TestSigningKey key;
    CWxUpdaterUi ui;
    CRegistryUpdaterSettings settings;
    // Last, because it is built from ui, settings and dir and must be destroyed before them.
    CUpdateFlow flow;
};

TEST_F(UpdaterWindows, UpToDateShowsItInTheStatusWindow)
{
    OfferVersion("2.9.4");
    DialogScript script;
    script.MessageBox(wxID_YES, kCaption);
    EXPECT_TRUE(flow.Run());
    EXPECT_EQ(script.Shown().at(0).message, "Do you want to check for Calvanet updates?");
    // Fatal, since the title is read through this pointer next. It also shows that the window
    // outlives the check.
    ASSERT_NE(ui.StatusWindow(), nullptr);
    EXPECT_EQ(ui.StatusWindow()->GetTitle(), "Check update");
    EXPECT_EQ(Status(), "Your current version is up to date.");
    Shoot("updater_up_to_date");
}

TEST_F(UpdaterWindows, DecliningTheOfferShowsTheVersion)
{
    OfferVersion("2.9.5");
    DialogScript script;
    // Both boxes have the same caption, so only their order tells them apart: first the question
    // whether to check, then the offer.
    script.MessageBox(wxID_YES, kCaption).MessageBox(wxID_NO, kCaption);
    EXPECT_TRUE(flow.Run());
    EXPECT_EQ(
        script.Shown().at(1).message,
        "New version available: 2.9.5. Would you like to download it?\n\nFaster searches.\nNew reminders.\n");
    EXPECT_EQ(Status(), "New version available: 2.9.5");
}

// The choice dialog is shown for real; its command links name the ways out, and "Upgrade manually"
// opens the download page and ends the check.
TEST_F(UpdaterWindows, AnErrorAnswerOffersTheChoicesAndManualOpensThePage)
{
    server.Set(kVersionPath, LoopbackHttpServer::Answer{404, "gone"});
    settings.WriteText(kDownloadPageKey, L"http://127.0.0.1:1/download_full");
    // In use from here on, so the download page is recorded and no browser opens.
    Korvel::Testing::RecordingLauncher launcher;
    DialogScript script;
    script.MessageBox(wxID_YES, kCaption);
    script.Interact<CChoiceDialog>(
        [](CChoiceDialog& dialog)
        {
            // Each way out is a button whose id is FIRST_CHOICE_ID plus the number of the choice;
            // the press below finds its button in the same way.
            EXPECT_NE(dialog.FindWindow(CChoiceDialog::FIRST_CHOICE_ID + CHOICE_CANCEL), nullptr);
            if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
            {
                // Lets the dialog paint itself before the picture is taken.
                Korvel::Testing::PumpEvents();
                Korvel::Testing::SaveScreenshot(dialog, Korvel::Testing::ScreenshotPath("updater_choice"));
            }
            Korvel::Testing::PressButton(dialog, CChoiceDialog::FIRST_CHOICE_ID + CHOICE_MANUAL);
        },
        kCaption);
    // True although the fetch failed: the check was carried out, and the error is in the status
    // line.
    EXPECT_TRUE(flow.Run());
    ASSERT_EQ(launcher.Records().size(), 1u);
    EXPECT_EQ(launcher.Records()[0].target, L"http://127.0.0.1:1/download_full");
    EXPECT_EQ(Status(), "Error: could not connect to the server.");
}

// "Configure proxy server" shows the stored value, stores the answer and retries through that proxy.
TEST_F(UpdaterWindows, TheProxyDialogStoresTheSettingThatTheRetryUses)
{
    LoopbackHttpServer proxy;
    proxy.Set(kVersionPath, "version=2.9.4\ndownload_url=u\n");
    settings.WriteText(kVersionFileAddressKey, L"http://updates.calvanet.invalid/updater/version.txt");
    settings.WriteText(kProxyServerKey, L"127.0.0.1:1");
    DialogScript script;
    script.MessageBox(wxID_YES, kCaption);
    // No caption is given, so the entry goes by the type of the dialog alone.
    script.Interact<CChoiceDialog>(
        [](CChoiceDialog& dialog)
        { Korvel::Testing::PressButton(dialog, CChoiceDialog::FIRST_CHOICE_ID + CHOICE_PROXY); });
    // Filled inside the callback, which runs during Run, and compared after it.
    wxString shown;
    const std::string proxyAddress = proxy.HostPort();
    script.Dialog<wxTextEntryDialog>(
        [&](wxTextEntryDialog& dialog)
        {
            shown = dialog.GetValue();
            dialog.SetValue(proxyAddress);
            return wxID_OK;
        },
        "Configure proxy server");
    EXPECT_TRUE(flow.Run());
    EXPECT_EQ(shown, "127.0.0.1:1");
    std::wstring stored;
    // Reads the store directly instead of through the settings object, so it proves what was saved
    // and under which name.
    ASSERT_EQ(Korvel::CRegistryStore::Application()->ReadText(L"ProxyServer", stored), Korvel::REG_FOUND);
    EXPECT_EQ(stored, Korvel::Utf8ToWide(proxyAddress));
    EXPECT_EQ(proxy.Targets(),
              std::vector<std::string>{"http://updates.calvanet.invalid/updater/version.txt"});
    EXPECT_EQ(Status(), "Your current version is up to date.");
}

// This script is really executed. $0 is the path it was started with, so the marker file lands
// beside it.
const std::string kScript = "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.marker\"\n";

// A file that does not exist yet reads as an empty text, which lets a caller poll for its content.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The signed script really runs, by its absolute path with "/silent", and the check ends.
TEST_F(UpdaterWindows, ASignedSetupRunsWithSilent)
{
    OfferVersion("2.9.5");
    server.Set("/setup", kScript);
    server.Set("/setup.sig", key.Sign(kScript));
    DialogScript script;
    script.MessageBox(wxID_YES, kCaption).MessageBox(wxID_YES, kCaption);
    EXPECT_TRUE(flow.Run());
    // Built the way the script builds it, from the path of the program plus the suffix.
    const std::string marker = flow.SetupPath() + ".marker";
    // The script runs as a process of its own, so its result has to be awaited. The content is
    // compared because the shell creates the file empty before printf writes to it.
    ASSERT_TRUE(PumpUntil([&] { return ReadFile(marker) == "/silent"; }));
    // A successful start closes the status window, unlike the failures below.
    EXPECT_EQ(ui.StatusWindow(), nullptr);
    ::unlink(marker.c_str());
    ::unlink(flow.SetupPath().c_str());
}

// A setup signed by any other key is not started, and the status window says why.
TEST_F(UpdaterWindows, ABadSignatureStartsNothingAndSaysSo)
{
    OfferVersion("2.9.5");
    // Makes a well-formed signature over the right bytes, so only the key is wrong.
    Korvel::Testing::TestSigningKey stranger;
    server.Set("/setup", kScript);
    server.Set("/setup.sig", stranger.Sign(kScript));
    DialogScript script;
    script.MessageBox(wxID_YES, kCaption).MessageBox(wxID_YES, kCaption);
    EXPECT_TRUE(flow.Run());
    Korvel::Testing::PumpEvents();
    EXPECT_EQ(Status(), "Error: the downloaded setup program could not be verified, so it was not started.");
    // The marker would exist had the script run; the next line checks that the download itself was
    // removed too.
    EXPECT_NE(access((flow.SetupPath() + ".marker").c_str(), F_OK), 0);
    EXPECT_NE(access(flow.SetupPath().c_str(), F_OK), 0);
    Shoot("updater_bad_signature");
}

TEST_F(UpdaterWindows, AShortDownloadIsAnError)
{
    OfferVersion("2.9.5");
    // Announces 4096 bytes and sends 41. The signature fits the script, so the missing bytes are
    // what stops it.
    server.Set("/setup", LoopbackHttpServer::Answer{200, kScript, 4096});
    server.Set("/setup.sig", key.Sign(kScript));
    DialogScript script;
    script.MessageBox(wxID_YES, kCaption).MessageBox(wxID_YES, kCaption);
    EXPECT_TRUE(flow.Run());
    EXPECT_EQ(Status(), "Error while downloading.");
    EXPECT_NE(access((flow.SetupPath() + ".marker").c_str(), F_OK), 0);
}

TEST(UpdaterChoiceNote, BreaksAfterTheFirstBlankPastEightyNineCharacters)
{
    const wxString line = wxString('a', 90) + " b c";
    // The 90 letters take positions 0 to 89 and the first blank is at 90. The break goes behind
    // that blank, which stays, and the later blank before "c" causes no break. The second text has
    // 37 characters and is returned unchanged.
    EXPECT_EQ(WrapChoiceNote(line), wxString('a', 90) + " \nb c");
    EXPECT_EQ(WrapChoiceNote("Attempt automatic upgrade once again."),
              "Attempt automatic upgrade once again.");
}

} // namespace
