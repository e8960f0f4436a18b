// The reporter's dialog against FTP servers on 127.0.0.1: the archive that arrives is read back.
#include "error_reporter_dlg.h"

#include "dialog_script.h"
#include "ftps_test_server.h"
#include "registry_store.h"
#include "report_rules.h"
#include "screenshot.h"
#include "temp_dir.h"
#include "zip_read.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sys/stat.h>

using namespace Korvel::Testing;
using ErrorReporter::Testing::ReadArchive;

namespace
{

// Each test gets a new fixture and with it a new folder, to which SetUp points the settings and
// temporary-folder variables. The environment is shared by the whole process, which is why SetUp
// records it before changing it and TearDown puts it back.
class ErrorReporterDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"XDG_CONFIG_HOME", "KORVEL_SYSTEM_CONFIG_DIR", "KorvelRegKey", "TMPDIR"})
        {
            const char* v = std::getenv(name);
            // Whether the variable was set is kept beside its value, because unset and empty are
            // different states to restore. The second check of v also avoids making a string from
            // a null pointer.
            mSavedEnv[name] = {v != nullptr, v ? v : ""};
        }
        setenv("XDG_CONFIG_HOME", mDir.File("config").c_str(), 1);
        setenv("KORVEL_SYSTEM_CONFIG_DIR", mDir.File("system").c_str(), 1);
        unsetenv("KorvelRegKey");
        // The archive's folder goes into the test's folder.
        mkdir(mDir.File("tmp").c_str(), 0700);
        setenv("TMPDIR", mDir.File("tmp").c_str(), 1);
        mLog = mDir.File("korvel_1766150000.log");
        // The unnamed stream is destroyed at the end of the statement, so the bytes are written
        // and the file is closed before a dialog looks at it.
        std::ofstream(mLog, std::ios::binary) << mLogBytes;
        // This is not the default contact of ReporterConfig, so finding it in the thank-you box
        // shows that the setting was read.
        Store()->WriteText(L"ContactAddress", L"help@calvanet.example.org");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : mSavedEnv)
        {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    static Korvel::CRegistryStore* Store() { return Korvel::CRegistryStore::Application(); }
    // Takes effect for a dialog that is already open too, since UploadReport reads the settings at
    // each try; the retry test switches servers that way.
    void UseServer(const FtpTestServer& server)
    {
        Store()->WriteText(L"ErrorReportServer", L"127.0.0.1");
        Store()->WriteInteger(L"ErrorReportPort", static_cast<int32_t>(server.Port()));
        Store()->WriteText(L"ErrorReportUser", L"reports");
        Store()->WriteText(L"ErrorReportPassword", L"s3cret-Pw");
        Store()->WriteText(L"ErrorReportCaFile", wxString(server.CaFile()).ToStdWstring());
    }
    // The one archive the server holds, by its entries; fails when there is not exactly one.
    std::map<std::string, std::string> Received(const FtpTestServer& server, std::string* name = nullptr)
    {
        const auto files = server.Files();
        EXPECT_EQ(files.size(), 1u);
        // ASSERT_EQ returns without a value and cannot stand in a function that returns a map. The
        // count is therefore checked by EXPECT_EQ and this return, which keeps files[0] from being
        // read on an empty list.
        if (files.size() != 1)
            return {};
        EXPECT_TRUE(std::regex_match(files[0], std::regex("[0-9]{2,20}\\.zip"))) << files[0];
        if (name)
            *name = files[0];
        std::map<std::string, std::string> entries;
        for (auto& [entry, bytes] : ReadArchive(server.Home() + "/" + files[0]))
            entries[entry] = bytes;
        return entries;
    }

    TempDir mDir;
    std::string mLog;
    // A little over 5000 bytes, less than the 65536 of the archive's read buffer, so one short
    // read takes it all. Its lone LF also shows that the log is copied byte for byte, unlike the
    // report's text.
    const std::string mLogBytes =
        std::string("14:02:11 [1] Korvel::CKvApp::OnInit\n") + std::string(5000, 'x');
    std::map<std::string, std::pair<bool, std::string>> mSavedEnv;
};

TEST_F(ErrorReporterDialogTest, SendsTheReportAndTheLogOverTls)
{
    FtpTestServer server(mDir.Path() + "/tmp", FtpTestServer::Tls);
    UseServer(server);
    CErrorReporterDlg dialog("Error reporter", mLog);
    DialogScript script;
    script
        .Interact<CErrorReporterDlg>(
            [&](CErrorReporterDlg& d)
            {
                EXPECT_FALSE(d.NoLogBox()->GetValue());
                EXPECT_TRUE(d.NoLogBox()->IsEnabled());
                // The boxes hold no more than their limits.
                d.DescriptionBox()->SetValue(wxString(20000, 'd'));
                // SetValue sends the text event at once, so the cut has been made by the time the
                // box is read: 20000 characters become 10240.
                EXPECT_EQ(d.DescriptionBox()->GetValue(), wxString(ErrorReporter::kDescriptionLimit, 'd'));
                d.EmailBox()->SetValue(wxString(3000, 'e'));
                EXPECT_EQ(d.EmailBox()->GetValue(), wxString(ErrorReporter::kEmailLimit, 'e'));
                // The literal is split after \xa9 because d is a hex digit and would be read as
                // part of the escape.
                d.DescriptionBox()->SetValue(wxString::FromUTF8("It broke\nafter \xc3\xa9"
                                                                "dit"));
                d.EmailBox()->SetValue("me@example.org");
                SaveScreenshot(d, ScreenshotPath("error_reporter_dialog"));
                PressButton(d, wxID_OK);
            })
        .MessageBox(wxID_OK, "Error reporter");
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    // The dialog itself counts as the first item shown, so the message box is at index 1. ASSERT
    // ends the test before that index is used on a shorter list.
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_TRUE(script.Shown()[1].message.StartsWith("The error report has been sent. Thank you.\n\n"));
    EXPECT_TRUE(script.Shown()[1].message.Contains("help@calvanet.example.org"));
    EXPECT_TRUE(script.Shown()[1].style & wxICON_INFORMATION);

    const auto entries = Received(server);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("report.txt"), "Email: me@example.org\r\n\r\nIt broke\r\nafter \xc3\xa9"
                                        "dit");
    EXPECT_EQ(entries.at("log.log"), mLogBytes);
    // The archive stays where the user can find it.
    EXPECT_EQ(ReadArchive(dialog.ArchivePath()).size(), 2u);
}

TEST_F(ErrorReporterDialogTest, APlainServerIsRefusedAndTheDialogStaysForAnotherTry)
{
    FtpTestServer plain(mDir.Path() + "/tmp", FtpTestServer::Plain);
    // A folder apart from the plain server's, so that each server's list of files shows only what
    // arrived there.
    TempDir other;
    FtpTestServer secure(other.Path(), FtpTestServer::Tls);
    UseServer(plain);
    CErrorReporterDlg dialog("Error reporter", mLog);
    DialogScript script;
    bool openAfterFailure = false;
    script
        .Interact<CErrorReporterDlg>(
            [&](CErrorReporterDlg& d)
            {
                PressButton(d, wxID_OK);
                openAfterFailure = d.IsModal();
                // The second try goes to a server that speaks TLS.
                UseServer(secure);
                PressButton(d, wxID_OK);
            })
        .MessageBox(wxID_OK, "Error reporter")
        .MessageBox(wxID_OK, "Error reporter")
        .MessageBox(wxID_OK, "Error reporter");
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(openAfterFailure);
    // The dialog, two boxes for the first try (the cause from UploadReport, then the archive's
    // path from OnOK) and the thanks for the second.
    ASSERT_EQ(script.Shown().size(), 4u);
    EXPECT_EQ(script.Shown()[1].message, "Could not connect to server.");
    EXPECT_TRUE(script.Shown()[1].style & wxICON_ERROR);
    EXPECT_TRUE(script.Shown()[2].message.StartsWith("Error reporting failed."));
    EXPECT_TRUE(script.Shown()[2].message.EndsWith("\n\n" + wxString::FromUTF8(dialog.ArchivePath())));
    EXPECT_TRUE(script.Shown()[3].message.StartsWith("The error report has been sent."));
    EXPECT_TRUE(plain.Files().empty());
    EXPECT_EQ(Received(secure).size(), 2u);
}

TEST_F(ErrorReporterDialogTest, AFileTheServerDidNotKeepIsAFailedUpload)
{
    // The data arrives, but the final answer says it was not kept: that is no report sent.
    FtpTestServer server(mDir.Path() + "/tmp", FtpTestServer::RefuseAfterData);
    UseServer(server);
    CErrorReporterDlg dialog("Error reporter", mLog);
    DialogScript script;
    bool openAfterFailure = false;
    script
        .Interact<CErrorReporterDlg>(
            [&](CErrorReporterDlg& d)
            {
                PressButton(d, wxID_OK);
                openAfterFailure = d.IsModal();
                PressButton(d, wxID_CANCEL);
            })
        .MessageBox(wxID_OK, "Error reporter")
        .MessageBox(wxID_OK, "Error reporter");
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(openAfterFailure);
    ASSERT_EQ(script.Shown().size(), 3u);
    // The connection worked this time, so the outcome is Transfer and the text differs from the
    // plain server's case.
    EXPECT_EQ(script.Shown()[1].message, "Could not send report");
    EXPECT_TRUE(script.Shown()[2].message.StartsWith("Error reporting failed."));
}

TEST_F(ErrorReporterDialogTest, WithoutALogOnlyTheReportIsSent)
{
    FtpTestServer server(mDir.Path() + "/tmp", FtpTestServer::Tls);
    UseServer(server);
    // No log named, "NUL", a missing file, and a log the user leaves out.
    const std::vector<std::pair<wxString, bool>> cases = {
        {"", false}, {"NUL", false}, {mDir.File("gone.log"), false}, {mLog, true}};
    for (const auto& [logPath, attachable] : cases)
    {
        SCOPED_TRACE(logPath);
        CErrorReporterDlg dialog("Error reporter", logPath);
        DialogScript script;
        wxString logText;
        script
            .Interact<CErrorReporterDlg>(
                [&](CErrorReporterDlg& d)
                {
                    EXPECT_EQ(d.NoLogBox()->GetValue(), !attachable);
                    EXPECT_EQ(d.NoLogBox()->IsEnabled(), attachable);
                    // Changes nothing in the first three cases, where the box is ticked already;
                    // in the last it stands for the user's choice to leave the log out.
                    d.NoLogBox()->SetValue(true);
                    PressButton(d, wxID_OK);
                })
            .MessageBox(wxID_OK, "Error reporter");
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        std::string name;
        const auto entries = Received(server, &name);
        ASSERT_EQ(entries.size(), 1u);
        // Both boxes are empty, which leaves the label, its line end and the empty line.
        EXPECT_EQ(entries.at("report.txt"), "Email: \r\n\r\n");
        // One server takes the archives of all four cases, and Received wants exactly one file, so
        // this one goes before the next case.
        unlink((server.Home() + "/" + name).c_str());
    }
}

TEST_F(ErrorReporterDialogTest, ALogGoneBeforeOkEndsTheDialogWithItsMessage)
{
    CErrorReporterDlg dialog("Error reporter", mLog);
    DialogScript script;
    script
        .Interact<CErrorReporterDlg>(
            [&](CErrorReporterDlg& d)
            {
                // The dialog found the log when it was built, so the box is clear and OnOK still
                // passes the path; the failure comes from fopen in WriteReportArchive. No server
                // is set up, as the upload is not reached.
                unlink(mLog.c_str());
                PressButton(d, wxID_OK);
            })
        .MessageBox(wxID_OK, "Error reporter");
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[1].message, "Could not open log file");
    struct stat st;
    // The report text was already in the archive when the log failed, so this checks that the
    // partial file was removed.
    EXPECT_NE(stat(dialog.ArchivePath().c_str(), &st), 0);
}

} // namespace
