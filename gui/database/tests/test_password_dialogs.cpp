// The password dialogs as a user meets them: which buttons are enabled, the mismatch box, the password
// revealed in place in its fields, the prompt of a protected database, the question for a protected
// database in GetEncryptionOptions, and the progress of the copy before its target exists.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "choice_dialog.h"
#include "database_test_env.h"
#include "dialog_script.h"
#include "password_dialogs.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PressButton;

// Adds one helper to the environment fixture. Enabled uses the window it finds without a null
// check, so pass only ids that the dialog really has.
class PasswordDialogsTest : public Testing::DatabaseEnvTest
{
protected:
    static bool Enabled(wxWindow& dialog, int id) { return dialog.FindWindow(id)->IsEnabled(); }
};

struct FieldsCase
{
    const char* first;
    const char* second;
    bool enabled;
};

class PasswordFieldsTest : public PasswordDialogsTest, public ::testing::WithParamInterface<FieldsCase>
{
};

// Both buttons follow the same rule here, and it looks only at whether each field has text. A new
// dialog starts with both disabled, which the first two checks pin down before anything is typed.
TEST_P(PasswordFieldsTest, OkAndShowNeedBothFields)
{
    CPasswordProtectDialog dialog(Frame());
    EXPECT_FALSE(Enabled(dialog, wxID_OK));
    EXPECT_FALSE(Enabled(dialog, CPasswordProtectDialog::kShowPasswordId));
    dialog.FirstField()->SetValue(GetParam().first);
    dialog.SecondField()->SetValue(GetParam().second);
    EXPECT_EQ(Enabled(dialog, wxID_OK), GetParam().enabled);
    EXPECT_EQ(Enabled(dialog, CPasswordProtectDialog::kShowPasswordId), GetParam().enabled);
}

// The last row enables the buttons with "a" and "b": a mismatch does not disable OK, it is refused
// when OK is pressed.
INSTANTIATE_TEST_SUITE_P(Fields, PasswordFieldsTest,
                         ::testing::Values(FieldsCase{"", "", false}, FieldsCase{"a", "", false},
                                           FieldsCase{"", "a", false}, FieldsCase{"a", "b", true}));

// The comparison is exact, so "Secret" and "secret" count as different. The answer to the box is
// scripted before the press because the box appears while OK is being handled.
TEST_F(PasswordDialogsTest, PasswordsThatDifferInCaseAreRefusedAndTheDialogStays)
{
    DialogScript script;
    script.MessageBox(wxID_OK, "Password protection");
    CPasswordProtectDialog dialog(Frame());
    dialog.FirstField()->SetValue("Secret");
    dialog.SecondField()->SetValue("secret");
    PressButton(dialog, wxID_OK);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].message, "The two passwords you typed are not equal. Please try again.");
    EXPECT_TRUE(script.Shown()[0].style & wxICON_ERROR);
    EXPECT_TRUE(dialog.GetOptions().mPassword.empty());
}

TEST_F(PasswordDialogsTest, AFieldTakesAtMostSixtyFourCharacters)
{
    CPasswordProtectDialog dialog(Frame());
    CEnterPasswordDialog prompt(Frame(), L"a.kvd");
    for (wxTextCtrl* field : {dialog.FirstField(), dialog.SecondField(), prompt.Field()})
    {
        field->WriteText(wxString('x', 64));
        // WriteText inserts at the cursor, so this call tries to append to the 64 characters
        // instead of replacing them, as SetValue would.
        field->WriteText("y"); // the 65th character
        EXPECT_EQ(field->GetValue(), wxString('x', 64));
    }
}

// Showing and hiding replaces the text controls, so the test calls FirstField() and SecondField()
// again after each press; a pointer kept from before would refer to the old control.
TEST_F(PasswordDialogsTest, ThePasswordIsRevealedInItsFieldsAndNeverInABox)
{
    DialogScript script; // no box may appear
    CPasswordProtectDialog dialog(Frame());
    dialog.FirstField()->SetValue(L"p\u00e4ss");
    dialog.SecondField()->SetValue(L"other");
    EXPECT_TRUE(dialog.FirstField()->HasFlag(wxTE_PASSWORD));

    PressButton(dialog, CPasswordProtectDialog::kShowPasswordId);
    EXPECT_TRUE(dialog.IsPasswordShown());
    EXPECT_FALSE(dialog.FirstField()->HasFlag(wxTE_PASSWORD));
    EXPECT_FALSE(dialog.SecondField()->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(dialog.FirstField()->GetValue(), L"p\u00e4ss");
    EXPECT_EQ(dialog.SecondField()->GetValue(), L"other");
    EXPECT_EQ(dialog.FindWindow(CPasswordProtectDialog::kFirstPasswordId), dialog.FirstField());
    EXPECT_EQ(dialog.FindWindow(CPasswordProtectDialog::kShowPasswordId)->GetLabel(), "Hide the password");
    // the made-again fields still drive the buttons, and a shown password can be hidden even when emptied
    dialog.SecondField()->SetValue("");
    EXPECT_FALSE(Enabled(dialog, wxID_OK));
    EXPECT_TRUE(Enabled(dialog, CPasswordProtectDialog::kShowPasswordId));

    PressButton(dialog, CPasswordProtectDialog::kShowPasswordId);
    EXPECT_FALSE(dialog.IsPasswordShown());
    EXPECT_TRUE(dialog.FirstField()->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(dialog.FirstField()->GetValue(), L"p\u00e4ss");
    // Once hidden, the button is back under the rule for two filled fields, and the second one is
    // still empty.
    EXPECT_FALSE(Enabled(dialog, CPasswordProtectDialog::kShowPasswordId));
    EXPECT_TRUE(script.Shown().empty());
}

// The second constructor argument decides whether the checkbox for the unprotected backup is
// created at all, so with false the lookup gives null.
TEST_F(PasswordDialogsTest, TheUnprotectedBackupIsOfferedOnlyForADatabaseWithoutPassword)
{
    CPasswordProtectDialog changing(Frame(), false);
    EXPECT_EQ(changing.FindWindow(CPasswordProtectDialog::kUnprotectedBackupId), nullptr);

    CPasswordProtectDialog setting(Frame(), true);
    auto* backup = dynamic_cast<wxCheckBox*>(setting.FindWindow(CPasswordProtectDialog::kBackupId));
    auto* unprotectedBackup =
        dynamic_cast<wxCheckBox*>(setting.FindWindow(CPasswordProtectDialog::kUnprotectedBackupId));
    ASSERT_TRUE(backup && unprotectedBackup);
    EXPECT_TRUE(backup->GetValue());
    EXPECT_FALSE(unprotectedBackup->GetValue());
    backup->SetValue(false);
    // SetValue on a wxCheckBox sends no event, so the dialog would not notice the change; the
    // event is made and sent by hand.
    wxCommandEvent toggled(wxEVT_CHECKBOX, CPasswordProtectDialog::kBackupId);
    backup->ProcessWindowEvent(toggled);
    EXPECT_FALSE(unprotectedBackup->IsEnabled());
}

TEST_F(PasswordDialogsTest, ThePromptNamesTheFileAndReturnsWhatWasTyped)
{
    DialogScript script;
    std::wstring shownText;
    script.Interact<CEnterPasswordDialog>(
        [&](CEnterPasswordDialog& d)
        {
            EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled());
            d.Field()->SetValue(L"typed");
            PressButton(d, wxID_OK);
        });
    CEnterPasswordDialog prompt(Frame(), L"Notes.kvd");
    bool named = false;
    for (wxWindow* child : prompt.GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            named = named || text->GetLabel().StartsWith("Notes.kvd: This database is password-protected.");
    EXPECT_TRUE(named);
    // The prompt ends with wxOK, a different value from the button id wxID_OK, so callers must not
    // compare with the id.
    EXPECT_EQ(prompt.ShowModal(), wxOK);
    EXPECT_EQ(prompt.GetPassword(), L"typed");
}

TEST_F(PasswordDialogsTest, ForADatabaseWithoutPasswordTheNewPasswordIsAskedAtOnce)
{
    // GetEncryptionOptions takes no database and works from gDb, so the database must be open
    // first.
    ASSERT_EQ(gDb.OpenDatabase(MakeDatabase("plain.kvd"), L"").mResult, RESULT_OK);
    DialogScript script;
    script.Interact<CPasswordProtectDialog>(
        [](CPasswordProtectDialog& d)
        {
            d.FirstField()->SetValue("s3cret");
            d.SecondField()->SetValue("s3cret");
            PressButton(d, wxID_OK);
        });
    EncryptionOptions options;
    ASSERT_TRUE(GetEncryptionOptions(options, Frame()));
    EXPECT_EQ(options.mPassword, L"s3cret");
    EXPECT_TRUE(options.mCreateBackup);
    EXPECT_FALSE(options.mUnprotectedBackup);
}

struct ChoiceCase
{
    int press; // the choice button pressed; -1 closes the dialog
    bool answer;
};

class ProtectedChoiceTest : public PasswordDialogsTest, public ::testing::WithParamInterface<ChoiceCase>
{
};

// The preset password shows what each answer does to the options. Removing, choice 1, returns true
// and empties it, which stands for no password; choice 2 and closing return false and leave
// "untouched" in place.
TEST_P(ProtectedChoiceTest, RemoveCancelOrCloseWithoutThePasswordDialog)
{
    ASSERT_EQ(gDb.OpenDatabase(MakeDatabase("locked.kvd", L"pw"), L"pw").mResult, RESULT_OK);
    ASSERT_TRUE(gDb.IsDatabaseEncrypted());
    DialogScript script;
    const int press = GetParam().press;
    script.Interact<CChoiceDialog>(
        [press](CChoiceDialog& d)
        {
            if (press < 0)
                d.EndModal(wxID_CANCEL);
            else
                PressButton(d, CChoiceDialog::kFirstChoiceId + press);
        },
        "Password protection");
    EncryptionOptions options;
    options.mPassword = L"untouched";
    EXPECT_EQ(GetEncryptionOptions(options, Frame()), GetParam().answer);
    if (GetParam().answer)
    {
        EXPECT_TRUE(options.mPassword.empty());
        EXPECT_TRUE(options.mCreateBackup);
    }
    else
    {
        EXPECT_EQ(options.mPassword, L"untouched");
    }
    EXPECT_EQ(script.Shown().size(), 1u);
}

// Choice 0 is missing here because it goes on to the password dialog; the next test covers it.
INSTANTIATE_TEST_SUITE_P(Choices, ProtectedChoiceTest,
                         ::testing::Values(ChoiceCase{1, true}, ChoiceCase{2, false}, ChoiceCase{-1, false}));

TEST_F(PasswordDialogsTest, ChangingThePasswordOfAProtectedDatabaseAsksForTheNewOne)
{
    ASSERT_EQ(gDb.OpenDatabase(MakeDatabase("locked.kvd", L"pw"), L"pw").mResult, RESULT_OK);
    DialogScript script;
    script.Interact<CChoiceDialog>([](CChoiceDialog& d) { PressButton(d, CChoiceDialog::kFirstChoiceId); });
    script.Interact<CPasswordProtectDialog>(
        [](CPasswordProtectDialog& d)
        {
            // a database that has a password gets no unprotected backup
            EXPECT_EQ(d.FindWindow(CPasswordProtectDialog::kUnprotectedBackupId), nullptr);
            d.FirstField()->SetValue("new");
            d.SecondField()->SetValue("new");
            PressButton(d, wxID_OK);
        });
    EncryptionOptions options;
    ASSERT_TRUE(GetEncryptionOptions(options, Frame()));
    EXPECT_EQ(options.mPassword, L"new");
}

// The gauge follows the size of the target file against the source, while the label counts steps,
// here 10 per call, so the label moves even when there is no target to measure.
TEST_F(PasswordDialogsTest, BeforeTheTargetExistsTheStepsAreCountedButTheGaugeStays)
{
    const std::wstring source = MakeDatabase("source.kvd");
    CCryptProgressDialog progress(Frame(), source, mDir.WFile("target.kvd"), true);
    wxMilliSleep(120); // the display changes only once 100 ms have passed
    // 0 lets SQLite go on; a nonzero result from a progress handler interrupts the running
    // statement.
    EXPECT_EQ(progress.SqliteProgressCallback2(), 0);
    EXPECT_EQ(progress.StepLabel()->GetLabel(), "10");
    EXPECT_EQ(progress.Gauge()->GetValue(), 0);

    // half the source's size written: half the gauge
    const std::string bytes = Testing::ReadFileBytes(WideToUtf8(source));
    // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before the callback measures it. With a source of 8192 bytes, 4096 are
    // written and the gauge must read 50.
    std::ofstream(mDir.File("target.kvd"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    wxMilliSleep(120);
    EXPECT_EQ(progress.SqliteProgressCallback2(), 0);
    EXPECT_EQ(progress.Gauge()->GetValue(), 50);
    EXPECT_EQ(progress.StepLabel()->GetLabel(), "20");

    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    progress.FindWindow(wxID_CANCEL)->ProcessWindowEvent(cancel);
    // The cancel press reaches the copy through the return value of the next callback. This call
    // uses the static function, which gets the dialog as its argument.
    EXPECT_EQ(CCryptProgressDialog::SqliteProgressCallback(&progress), 1);
}

} // namespace
} // namespace Korvel
