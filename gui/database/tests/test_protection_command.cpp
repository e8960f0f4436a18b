// The password command on real files, run over a stand-in of the main window with every dialog answered
// by script: protecting (the reopen takes the password just given), a mistyped confirmation, opening with
// a wrong password and trying again, changing and removing the password, the backups it keeps, and each
// failing step, after which the original is intact and open again, the temporary copy is gone and no
// unprotected copy of a protected database is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "choice_dialog.h"
#include "database_test_env.h"
#include "dialog_script.h"
#include "password_dialogs.h"
#include "protection_command.h"
#include "test_host_frame.h"

namespace Korvel
{
namespace
{

using Outcome = CProtectionCommand::Outcome;
using Step = CProtectionCommand::Step;
using Testing::CTestHostFrame;
using Testing::DialogScript;
using Testing::PressButton;

void NewPassword(DialogScript& script, const wxString& password, bool backup = true, bool unprotected = false)
{
    script.Interact<CPasswordProtectDialog>(
        [=](CPasswordProtectDialog& d)
        {
            d.FirstField()->SetValue(password);
            d.SecondField()->SetValue(password);
            dynamic_cast<wxCheckBox*>(d.FindWindow(CPasswordProtectDialog::kBackupId))->SetValue(backup);
            if (unprotected)
                dynamic_cast<wxCheckBox*>(d.FindWindow(CPasswordProtectDialog::kUnprotectedBackupId))
                    ->SetValue(true);
            PressButton(d, wxID_OK);
        });
}

void Prompt(DialogScript& script, const wxString& password)
{
    script.Interact<CEnterPasswordDialog>(
        [=](CEnterPasswordDialog& d)
        {
            d.Field()->SetValue(password);
            PressButton(d, wxID_OK);
        });
}

void Choose(DialogScript& script, int index)
{
    script.Interact<CChoiceDialog>([=](CChoiceDialog& d)
                                   { PressButton(d, CChoiceDialog::kFirstChoiceId + index); },
                                   "Password protection");
}

class ProtectionCommandTest : public Testing::DatabaseEnvTest
{
protected:
    void SetUp() override
    {
        DatabaseEnvTest::SetUp();
        mFrame = new CTestHostFrame();
        mDb = mDir.WFile("a.kvd");
    }
    CTestHostFrame& Host() { return *static_cast<CTestHostFrame*>(mFrame); }
    bool Exists(const char* suffix) const { return FileExists(mDb + Utf8ToWide(suffix)); }
    std::string File(const char* suffix) const { return mDir.File(std::string("a.kvd") + suffix); }

    // Opens the database through the host, typing its password when it has one.
    void OpenAsUser(const std::wstring& password)
    {
        DialogScript script;
        if (!password.empty())
            Prompt(script, password);
        ASSERT_TRUE(Host().OpenDatabase(mDb));
    }

    std::wstring mDb;
};

TEST_F(ProtectionCommandTest, ProtectWithoutAskingAgainThenOpenWithAWrongPasswordAndTryAgain)
{
    MakeDatabase("a.kvd");
    OpenAsUser(L"");
    {
        // the password and its confirmation are asked once, in the one dialog; one save question
        DialogScript script;
        NewPassword(script, "pw");
        EXPECT_EQ(CProtectionCommand(Host()).Run(), Outcome::CHANGED);
        EXPECT_EQ(script.Shown().size(), 1u);
    }
    EXPECT_EQ(Host().mSaveQuestions, 1);
    EXPECT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_TRUE(gDb.IsDatabaseEncrypted());
    EXPECT_EQ(gDb.GetDbPath(), mDb);
    EXPECT_FALSE(Exists(".enctmp"));
    EXPECT_FALSE(Exists(".failed"));
    // the backup of the database that is protected now has its password
    EXPECT_TRUE(Exists(".enc.bak"));
    EXPECT_TRUE(PlaintextFiles().empty());
    ASSERT_TRUE(Host().CloseDatabase());
    EXPECT_TRUE(OpensWith(mDb, L"pw"));
    EXPECT_FALSE(OpensWith(mDb, L""));
    EXPECT_TRUE(OpensWith(mDb + L".enc.bak", L"pw"));

    {
        // a wrong password is said, and asked for again
        DialogScript script;
        Prompt(script, "wrong");
        script.MessageBox(wxID_OK, "Calvanet Max");
        script.Interact<CEnterPasswordDialog>(
            [](CEnterPasswordDialog& d)
            {
                // nothing is open while the password is asked again
                EXPECT_FALSE(gDb.IsDatabaseOpened());
                d.Field()->SetValue("pw");
                PressButton(d, wxID_OK);
            });
        EXPECT_TRUE(Host().OpenDatabase(mDb));
        ASSERT_EQ(script.Shown().size(), 3u);
        EXPECT_EQ(script.Shown()[1].message, "Database could not be opened. The password is incorrect.");
        EXPECT_TRUE(script.Shown()[1].style & wxICON_ERROR);
        EXPECT_EQ(Host().GetTitle(), "a - Calvanet Max");
    }
    ASSERT_TRUE(Host().CloseDatabase());
    {
        // Cancel is no failure: nothing more is shown
        DialogScript script;
        Prompt(script, "wrong");
        script.MessageBox(wxID_OK, "Calvanet Max");
        script.Interact<CEnterPasswordDialog>([](CEnterPasswordDialog& d) { PressButton(d, wxID_CANCEL); });
        EXPECT_EQ(OpenDatabaseFile(&Host(), gDb, mDb), OpenFileOutcome::CANCELLED);
        EXPECT_EQ(script.Shown().size(), 3u);
        EXPECT_FALSE(gDb.IsDatabaseOpened());
    }
}

TEST_F(ProtectionCommandTest, AMistypedConfirmationIsRefusedInTheDialogAndChangesNothing)
{
    MakeDatabase("a.kvd");
    OpenAsUser(L"");
    const std::string before = Testing::ReadFileBytes(File(""));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mDir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());

    DialogScript script;
    script.Interact<CPasswordProtectDialog>(
        [&](CPasswordProtectDialog& d)
        {
            d.FirstField()->SetValue("secret");
            d.SecondField()->SetValue("secert");
            PressButton(d, wxID_OK);
            // the dialog stays, and nothing was written meanwhile
            EXPECT_TRUE(d.IsModal());
            EXPECT_EQ(PlaintextFiles(), std::vector<std::string>{"a.kvd"});
            PressButton(d, wxID_CANCEL);
        });
    script.MessageBox(wxID_OK, "Password protection");
    EXPECT_EQ(CProtectionCommand(Host()).Run(), Outcome::CANCELLED);
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[1].message, "The two passwords you typed are not equal. Please try again.");
    EXPECT_EQ(Host().mCloses, 0);
    EXPECT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_FALSE(gDb.IsDatabaseEncrypted());
    std::vector<std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(mDir.Path()))
        after.push_back(entry.path().filename().string());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, names);
    EXPECT_EQ(Testing::ReadFileBytes(File("")), before);
}

TEST_F(ProtectionCommandTest, ABackupStaysUnprotectedOnlyWhenTheUserAsksForThat)
{
    MakeDatabase("a.kvd");
    OpenAsUser(L"");
    DialogScript script;
    NewPassword(script, "pw", true, true);
    EXPECT_EQ(CProtectionCommand(Host()).Run(), Outcome::CHANGED);
    EXPECT_EQ(PlaintextFiles(), std::vector<std::string>{"a.kvd.enc.bak"});
}

TEST_F(ProtectionCommandTest, WithoutABackupOnlyTheProtectedDatabaseRemains)
{
    MakeDatabase("a.kvd");
    OpenAsUser(L"");
    DialogScript script;
    NewPassword(script, "pw", false);
    EXPECT_EQ(CProtectionCommand(Host()).Run(), Outcome::CHANGED);
    EXPECT_FALSE(Exists(".enc.bak"));
    EXPECT_FALSE(Exists(".enctmp"));
    EXPECT_TRUE(PlaintextFiles().empty());
}

TEST_F(ProtectionCommandTest, ChangeThePassword)
{
    MakeDatabase("a.kvd", L"old");
    OpenAsUser(L"old");
    {
        DialogScript script;
        Choose(script, 0);
        NewPassword(script, "new");
        EXPECT_EQ(CProtectionCommand(Host()).Run(), Outcome::CHANGED);
    }
    EXPECT_TRUE(gDb.IsDatabaseEncrypted());
    ASSERT_TRUE(Host().CloseDatabase());
    EXPECT_TRUE(OpensWith(mDb, L"new"));
    EXPECT_FALSE(OpensWith(mDb, L"old"));
    EXPECT_TRUE(OpensWith(mDb + L".enc.bak", L"new"));
    EXPECT_FALSE(OpensWith(mDb + L".enc.bak", L"old"));
    EXPECT_TRUE(PlaintextFiles().empty());
}

TEST_F(ProtectionCommandTest, RemoveThePasswordKeepingTheProtectedOriginal)
{
    MakeDatabase("a.kvd", L"old");
    OpenAsUser(L"old");
    {
        DialogScript script;
        Choose(script, 1);
        EXPECT_EQ(CProtectionCommand(Host()).Run(), Outcome::CHANGED);
        EXPECT_EQ(script.Shown().size(), 1u); // no prompt: the database has no password now
    }
    EXPECT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_FALSE(gDb.IsDatabaseEncrypted());
    EXPECT_FALSE(Exists(".enctmp"));
    EXPECT_EQ(PlaintextFiles(), std::vector<std::string>{"a.kvd"});
    ASSERT_TRUE(Host().CloseDatabase());
    EXPECT_TRUE(OpensWith(mDb, L""));
    EXPECT_TRUE(OpensWith(mDb + L".enc.bak", L"old"));
}

struct FailureCase
{
    Step step;
    // The original has a password, which the command is asked to remove: its copy is the plaintext.
    bool protectedOriginal;
};

class ProtectionFailureTest : public ProtectionCommandTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ProtectionFailureTest, TheOriginalIsIntactAndOpenAndNoCopyIsLeft)
{
    const FailureCase& c = GetParam();
    const std::wstring password = c.protectedOriginal ? L"old" : L"";
    MakeDatabase("a.kvd", password);
    OpenAsUser(password);

    DialogScript script;
    if (c.protectedOriginal)
        Choose(script, 1);
    else
        NewPassword(script, "pw");
    if (c.step == Step::CONVERSION)
    {
        script.MessageBox(wxID_OK, "Error");
        if (c.protectedOriginal)
            Prompt(script, "old");
    }
    else if (c.step != Step::CLOSE)
    {
        // the original is open again before the box says that it is unchanged
        if (c.protectedOriginal)
            Prompt(script, "old");
        script.MessageBox(wxID_OK, "Calvanet Max");
    }
    CProtectionCommand command(Host());
    command.SimulateFailure(c.step);
    EXPECT_EQ(command.Run(), Outcome::FAILED);

    if (c.step != Step::CLOSE)
    {
        const wxString& text =
            c.step == Step::CONVERSION ? script.Shown().at(1).message : script.Shown().back().message;
        EXPECT_TRUE(text.StartsWith("Could not update password protection; your database remains unchanged."))
            << text;
    }
    EXPECT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_EQ(gDb.GetDbPath(), mDb);
    EXPECT_EQ(gDb.IsDatabaseEncrypted(), c.protectedOriginal);
    EXPECT_FALSE(Exists(".enctmp"));
    EXPECT_FALSE(Exists(".enc.bak"));
    EXPECT_FALSE(Exists(".failed"));
    EXPECT_EQ(PlaintextFiles(),
              c.protectedOriginal ? std::vector<std::string>{} : std::vector<std::string>{"a.kvd"});
    ASSERT_TRUE(Host().CloseDatabase());
    EXPECT_TRUE(OpensWith(mDb, password));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ProtectionFailureTest,
    ::testing::Values(FailureCase{Step::CONVERSION, false}, FailureCase{Step::CONVERSION, true},
                      FailureCase{Step::CLOSE, false}, FailureCase{Step::CLOSE, true},
                      FailureCase{Step::KEEP_ORIGINAL, true}, FailureCase{Step::REPLACE, false},
                      FailureCase{Step::REPLACE, true}, FailureCase{Step::REOPEN, true}));

TEST_F(ProtectionCommandTest, AProtectedCopyThatDoesNotOpenStaysInPlaceWithoutAnUnprotectedOriginal)
{
    MakeDatabase("a.kvd");
    OpenAsUser(L"");
    DialogScript script;
    NewPassword(script, "pw");
    // the original without a password was not kept; the user opens the protected database as usual
    Prompt(script, "pw");
    script.MessageBox(wxID_OK, "Calvanet Max");
    CProtectionCommand command(Host());
    command.SimulateFailure(Step::REOPEN);
    EXPECT_EQ(command.Run(), Outcome::FAILED);
    EXPECT_EQ(script.Shown().back().message,
              "The password protection was updated, but the database could not be opened again with the new "
              "password.");
    EXPECT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_TRUE(gDb.IsDatabaseEncrypted());
    EXPECT_TRUE(PlaintextFiles().empty());
    EXPECT_FALSE(Exists(".enctmp"));
    EXPECT_FALSE(Exists(".failed"));
    ASSERT_TRUE(Host().CloseDatabase());
    EXPECT_TRUE(OpensWith(mDb, L"pw"));
}

TEST_F(ProtectionCommandTest, AFailedBackupLeavesTheProtectedDatabaseAndNoCopy)
{
    MakeDatabase("a.kvd");
    OpenAsUser(L"");
    DialogScript script;
    NewPassword(script, "pw");
    script.MessageBox(wxID_OK, "Error");
    CProtectionCommand command(Host());
    command.SimulateFailure(Step::BACKUP);
    EXPECT_EQ(command.Run(), Outcome::CHANGED);
    EXPECT_TRUE(gDb.IsDatabaseEncrypted());
    EXPECT_FALSE(Exists(".enc.bak"));
    EXPECT_TRUE(PlaintextFiles().empty());
}

// A change of an older kind, stopped between renaming the database away and renaming the copy to its name,
// left no file under the name: the open offers the original back instead of making an empty database, and
// offers it again beside the empty database that such an open made.
TEST_F(ProtectionCommandTest, AnInterruptedChangeIsOfferedForRecoveryAtTheOpen)
{
    MakeDatabase("a.kvd", L"old");
    std::filesystem::rename(File(""), File(".enc.bak"));
    {
        // declined: nothing is touched and nothing is made, also where a new database would be
        DialogScript script;
        script.MessageBox(wxID_NO, "Calvanet Max");
        script.MessageBox(wxID_NO, "Calvanet Max");
        EXPECT_FALSE(Host().OpenDatabase(mDb));
        std::wstring path = mDb;
        EXPECT_FALSE(PrepareDatabaseOpen(&Host(), path, true));
        ASSERT_EQ(script.Shown().size(), 2u);
        EXPECT_TRUE(script.Shown()[0].message.Contains("a.kvd.enc.bak")) << script.Shown()[0].message;
        EXPECT_TRUE(script.Shown()[0].style & wxYES_NO);
    }
    EXPECT_FALSE(gDb.IsDatabaseOpened());
    EXPECT_FALSE(Exists(""));
    EXPECT_TRUE(OpensWith(mDb + L".enc.bak", L"old"));

    // a start on the missing path made an empty database there: declined, it opens as it is
    {
        CDbBackend made;
        ASSERT_EQ(made.OpenDatabase(mDb, L"").mResult, RESULT_OK);
    }
    {
        DialogScript script;
        script.MessageBox(wxID_NO, "Calvanet Max");
        EXPECT_TRUE(Host().OpenDatabase(mDb));
        EXPECT_FALSE(gDb.IsDatabaseEncrypted());
        ASSERT_TRUE(Host().CloseDatabase());
    }
    EXPECT_TRUE(OpensWith(mDb + L".enc.bak", L"old"));
    {
        // accepted, the original takes its place
        DialogScript script;
        script.MessageBox(wxID_YES, "Calvanet Max");
        Prompt(script, "old");
        EXPECT_TRUE(Host().OpenDatabase(mDb));
    }
    EXPECT_TRUE(gDb.IsDatabaseEncrypted());
    EXPECT_FALSE(Exists(".enc.bak"));
    ASSERT_TRUE(Host().CloseDatabase());
    EXPECT_TRUE(OpensWith(mDb, L"old"));
}

} // namespace
} // namespace Korvel
