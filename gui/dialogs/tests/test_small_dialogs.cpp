// The small shared dialogs built and answered as a user would: the error boxes, the shell copy under its
// wait window, the choice dialog, the progress dialog and the hint with its do-not-show flag.
#include <gtest/gtest.h>

#include <fstream>

#include <wx/commandlinkbutton.h>
#include <wx/display.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "choice_dialog.h"
#include "crash_box.h"
#include "dialog_script.h"
#include "error_boxes.h"
#include "gui_pump.h"
#include "hint_dialog.h"
#include "menu_keystroke.h"
#include "progress_dialog.h"
#include "settings_env.h"
#include "storix/result_info.h"
#include "utf.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PressButton;
using Testing::PumpUntil;

// Only letters fold to capitals when a keystroke is matched with the menus' accelerators: the function,
// arrow and paging keys have codes that Unicode pairs as capital and small letter (F1 and F2, Up and
// Right, Page Up and Page Down), and each keeps its own.
TEST(MenuKeystroke, OnlyLettersFoldToCapitals)
{
    // Each pair is a key code and the code it has to come back as. Small and capital s must both
    // give S, so a menu's Ctrl-S matches whichever of the two arrives. Digits, punctuation and the
    // special keys have the same code on both sides, which catches any folding beyond letters.
    const std::pair<int, int> cases[] = {{'s', 'S'},
                                         {'S', 'S'},
                                         {'z', 'Z'},
                                         {'7', '7'},
                                         {',', ','},
                                         {WXK_F1, WXK_F1},
                                         {WXK_F2, WXK_F2},
                                         {WXK_F4, WXK_F4},
                                         {WXK_F12, WXK_F12},
                                         {WXK_LEFT, WXK_LEFT},
                                         {WXK_RIGHT, WXK_RIGHT},
                                         {WXK_DOWN, WXK_DOWN},
                                         {WXK_PAGEUP, WXK_PAGEUP},
                                         {WXK_PAGEDOWN, WXK_PAGEDOWN},
                                         {WXK_INSERT, WXK_INSERT},
                                         {WXK_DELETE, WXK_DELETE}};
    // A failed EXPECT does not end the loop, so one run reports every wrong code, and the message
    // names it.
    for (const auto& [code, folded] : cases)
        EXPECT_EQ(AcceleratorKeyCode(code), folded) << code;
}

// Plain, case-sensitive search in a log or message; an empty part would be found in any text.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Gives the tests one owner window, made only when a test asks for it, and removes it before the
// base fixture is torn down.
class SmallDialogsTest : public Testing::SettingsEnvTest
{
protected:
    // Destroy on a top-level window only queues the deletion, so events are pumped to carry it out
    // while the environment of the base fixture still exists. Calling the base first would let the
    // frame outlive it.
    void TearDown() override
    {
        if (mFrame)
            mFrame->Destroy();
        Testing::PumpEvents();
        SettingsEnvTest::TearDown();
    }

    // The first call creates and shows the frame and later calls return the same one, so a test
    // can pass Frame() several times and still have a single owner.
    wxFrame* Frame()
    {
        if (!mFrame)
        {
            mFrame = new wxFrame(nullptr, wxID_ANY, "owner");
            mFrame->Show();
        }
        return mFrame;
    }

    // Stays null in tests that never call Frame(), and TearDown then has nothing to destroy.
    wxFrame* mFrame = nullptr;
};

TEST_F(SmallDialogsTest, ShowErrorPutsTheCallersSentenceBeforeTheDescription)
{
    DialogScript script;
    // The answer is scripted before the call because the box is modal: ShowError returns only once
    // the box has been answered.
    script.MessageBox(wxID_OK, "Error");
    // The sentence brings its own trailing space, since the box text is the two parts joined with
    // nothing added between them.
    ShowError(L"Could not rename the item. ", Frame(), Result(ERR_STRING_TOO_LONG));
    // ASSERT rather than EXPECT, because the next line reads element 0 and must not run on an
    // empty list.
    ASSERT_EQ(script.Shown().size(), 1u);
    const auto& box = script.Shown()[0];
    // The expected description is asked of CResultInfo instead of being spelled out, so rewording
    // it does not break this test.
    const std::wstring description = CResultInfo().GetDescription(Result(ERR_STRING_TOO_LONG));
    EXPECT_EQ(box.message.ToStdWstring(), L"Could not rename the item. " + description);
    EXPECT_TRUE(box.style & wxICON_ERROR);
    EXPECT_TRUE(box.style & wxOK);
    EXPECT_TRUE(Contains(Log(), "ShowError: Could not rename the item. "));
}

TEST_F(SmallDialogsTest, ReadOnlyDatabaseHasItsOwnSentenceAndCancelShowsNothing)
{
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    ShowError(L"", Frame(), Result(ERR_ENGINE, 8, "attempt to write a readonly database"));
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].message, "This operation is not possible on read-only databases.");

    // The log length is noted first, so that the last check sees only what the two cancelled calls
    // add and not what the read-only error logged before them.
    const size_t logged = Log().size();
    ShowError(L"Never shown ", Frame(), Result(ERR_CANCELLED));
    ShowError2(Frame(), Result(ERR_CANCELLED));
    EXPECT_EQ(script.Shown().size(), 1u) << "a cancelled operation is no error";
    EXPECT_FALSE(Contains(Log().substr(logged), "ShowError: "));
}

TEST_F(SmallDialogsTest, ShowError2ShowsAUsersFailureAloneWithoutCallStack)
{
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    // A database held by another instance is something the user can understand, so the message
    // stands alone and the log gets neither a stack nor the internal-error sentence.
    ShowError2(Frame(), Result(ERR_LOCKED_BY_OTHER));
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].message,
              "The database is already opened by another instance of the program.");
    EXPECT_FALSE(Contains(Log(), "Call stack"));
    EXPECT_FALSE(Contains(Log(), "unexpected internal error"));
}

TEST_F(SmallDialogsTest, ShowError2ReportsAnEngineFailureAsInternalErrorWithTheStackInTheLog)
{
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    ShowError2(Frame(), Result(ERR_ENGINE, 5, "database is locked"));
    ASSERT_EQ(script.Shown().size(), 1u);
    const std::string message = script.Shown()[0].message.utf8_string();
    // rfind with position 0 can match only at the very start, so a result of 0 means the message
    // begins with this text and anything else gives npos. What follows the prefix is left open and
    // checked separately.
    EXPECT_EQ(
        message.rfind("There has been an unexpected internal error. The operation cannot be completed.\n\n"
                      "Relational database engine error: ",
                      0),
        0u)
        << message;
    EXPECT_TRUE(Contains(message, "database is locked"));
    EXPECT_TRUE(Contains(Log(), "Error 1027, "));
    // The counterpart of the locked-database test: here the stack has to be in the log.
    EXPECT_TRUE(Contains(Log(), "Call stack"));
}

// A full disk is the user's to mend, not an internal error: both boxes say what happened and what to do.
TEST_F(SmallDialogsTest, AFullDiskIsSaidAsSuch)
{
    DialogScript script;
    // One answer is queued for each of the two calls below, and Shown() lists the boxes in the
    // order they appeared.
    script.MessageBox(wxID_OK, "Error");
    script.MessageBox(wxID_OK, "Error");
    // The same result goes through both functions: ShowError2 shows the sentence by itself,
    // ShowError puts the caller's words in front of it.
    ShowError2(Frame(), Result(ERR_ENGINE, 13, "database or disk is full"));
    ShowError(L"The item could not be saved. ", Frame(), Result(ERR_ENGINE, 13, "database or disk is full"));
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].message, "The disk is full. Free some space on the disk, then try again.");
    EXPECT_EQ(script.Shown()[1].message,
              "The item could not be saved. The disk is full. Free some space on the disk, then try again.");
    EXPECT_FALSE(Contains(Log(), "Call stack"));
}

TEST_F(SmallDialogsTest, ShellCopyCopiesUnderAWaitWindowAndReportsAFailure)
{
    // The name holds a letter outside ASCII, so the copy succeeds only if the path survives the
    // conversion between UTF-8 and wide characters.
    const std::string from = mDir.File("source ü.txt");
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the copy starts.
    std::ofstream(from) << "content";
    EXPECT_TRUE(ShellCopy(Frame(), Utf8ToWide(from), mDir.WFile("copy.txt"), L"Copying the file..."));
    EXPECT_EQ(Testing::ReadFileBytes(mDir.File("copy.txt")), "content");
    EXPECT_TRUE(Contains(Log(), "Korvel::ShellCopy; afrom.c_str()=" + from));
    // A window closed with Destroy stays in the list until events are handled, so they are pumped
    // before looking for leftovers.
    Testing::PumpEvents();
    // The cast gives null for every other kind of window, so the owner frame may stay in the list
    // without failing the check.
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<CWaitDlg*>(window), nullptr) << "the wait window is gone";

    // A missing source has to show in three ways: a false result, a line in the log and no target
    // file left behind.
    EXPECT_FALSE(ShellCopy(Frame(), mDir.WFile("missing.txt"), mDir.WFile("copy2.txt"), L"Copying"));
    EXPECT_TRUE(Contains(Log(), "Copy failed or cancelled"));
    EXPECT_FALSE(std::ifstream(mDir.File("copy2.txt")).good());
}

TEST_F(SmallDialogsTest, WaitWindowHasNoParentAndSitsNearTheBottomRight)
{
    // Having no parent, the window is destroyed by no other window, so the test does it itself at
    // the end.
    CWaitDlg* wait = new CWaitDlg(L"Please wait");
    EXPECT_EQ(wait->GetParent(), nullptr);
    EXPECT_TRUE(wait->HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(wait->GetHint(), L"Please wait");
    wait->Show();
    const wxRect screen = wxDisplay(0u).GetGeometry();
    // The right edge stays 100 pixels off the screen's edge: on a screen 1920 wide, a window 300
    // wide starts at 1520.
    EXPECT_EQ(wait->GetPosition().x, screen.GetWidth() - wait->GetSize().GetWidth() - 100);
    wait->Destroy();
}

TEST_F(SmallDialogsTest, ChoiceDialogButtonsCarryTheirIndexAndAClickEndsWithIt)
{
    // 95 letters and 11 more characters make a note of 106, long enough to be a real case for
    // InsertNewlinesEach, which also supplies the expected text below.
    const std::wstring longNote = std::wstring(95, L'n') + L" more words";
    // An entry is the button's label, then a bar and its note; the third has no bar and must end
    // up with an empty note.
    CChoiceDialog dialog(Frame(), L"Import", L"What should happen with the file?",
                         {L"Import|Adds it as a new item", L"Link|" + longNote, L"Skip"});
    // Button ids count up from 10128 in the order of the entries, so index 0 is 10128 and index 2
    // is 10130.
    auto* first = dynamic_cast<wxCommandLinkButton*>(dialog.FindWindow(10128));
    auto* second = dynamic_cast<wxCommandLinkButton*>(dialog.FindWindow(10129));
    auto* third = dynamic_cast<wxCommandLinkButton*>(dialog.FindWindow(10130));
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->GetMainLabel(), "Import");
    EXPECT_EQ(first->GetNote(), "Adds it as a new item");
    EXPECT_EQ(second->GetNote().ToStdWstring(), InsertNewlinesEach(longNote));
    EXPECT_EQ(third->GetMainLabel(), "Skip");
    EXPECT_EQ(third->GetNote(), "");
    EXPECT_EQ(dialog.GetChosenIndex(), -1);

    DialogScript script;
    // Registered before ShowModal, which does not return until the dialog ends. The button pressed
    // is 10129, so the index expected afterwards is 10129 - 10128 = 1.
    script.Interact<CChoiceDialog>([](CChoiceDialog& d) { PressButton(d, 10129); });
    // The return value is the same fixed 4 that ends the dialog on a click; which button it was
    // comes only from GetChosenIndex.
    EXPECT_EQ(dialog.ShowModal(), 4);
    EXPECT_EQ(dialog.GetChosenIndex(), 1);
    EXPECT_TRUE(Contains(Log(), "Choice=1"));
}

TEST_F(SmallDialogsTest, ChoiceDialogClosedWithoutChoiceLeavesMinusOne)
{
    CChoiceDialog dialog(Frame(), L"Import", L"Text", {L"A", L"B"});
    DialogScript script;
    // Dismissing the dialog must leave the starting value of -1, which callers can tell from every
    // real index because those begin at 0.
    script.Dialog<CChoiceDialog>(wxID_CANCEL);
    dialog.ShowModal();
    EXPECT_EQ(dialog.GetChosenIndex(), -1);
}

TEST_F(SmallDialogsTest, ProgressDialogDisablesTheOtherWindowsForItsLifeAndCancelOnlySetsTheFlag)
{
    // The frame has to exist before the progress dialog, otherwise there would be no other window
    // whose disabling could be checked.
    wxFrame* frame = Frame();
    auto* progress = new CProgressDialog_Imp(frame, "Importing", "Files are imported into the database.");
    progress->Show();
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_EQ(progress->mOverallLabel->GetLabel(), "Importing file 1 of 1");
    EXPECT_EQ(progress->mOverallGauge->GetRange(), 100);

    // Progress is reported through the interface, the way a running operation sees the dialog; one
    // call sets both the step's label and its gauge.
    IProgressSubscriber* subscriber = progress;
    subscriber->OnProgress("Compressing part 1", 40);
    EXPECT_EQ(progress->mStepLabel->GetLabel(), "Compressing part 1");
    EXPECT_EQ(progress->mStepGauge->GetValue(), 40);
    subscriber->OnProgress("Compressing part 1", 70);
    EXPECT_EQ(progress->mStepGauge->GetValue(), 70);
    // Counts that run past the gauge's ends (the text of a large file) stop at them: the toolkit asserts
    // on any value outside the range, and the harness fails the test on that.
    subscriber->OnProgress("Extracting text...", 136);
    EXPECT_EQ(progress->mStepGauge->GetValue(), 100);
    subscriber->OnProgress("Extracting text...", -2);
    EXPECT_EQ(progress->mStepGauge->GetValue(), 0);

    EXPECT_FALSE(progress->IsCancelled());
    PressButton(*progress, CProgressDialog_Imp::kCancelId);
    EXPECT_TRUE(progress->IsCancelled());
    EXPECT_TRUE(progress->IsShown()) << "the running operation closes it once it sees the flag";

    // Deleted directly and not with Destroy, which would put the destructor off: the next line
    // expects the frame to be enabled again at once. Deleting through the interface relies on its
    // virtual destructor.
    delete subscriber;
    EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(SmallDialogsTest, TheCrashBoxHasItsCaptionAndNoOwner)
{
    DialogScript script;
    script.MessageBox(wxID_OK, "Korvel crash");
    // The call takes no owner window, and the text must reach the box unchanged.
    ShowCrashBox(L"Oops! Calvanet has just crashed.");
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].message, "Oops! Calvanet has just crashed.");
    EXPECT_TRUE(script.Shown()[0].style & wxICON_ERROR);
}

// Adds the environment variable under which the do-not-show flags are kept, and a way to read a
// stored flag back.
class HintDialogTest : public SmallDialogsTest
{
protected:
    void SetUp() override
    {
        SmallDialogsTest::SetUp();
        // Set anew for each test, overwriting any value, so a test that removes the variable does
        // not affect the next one.
        setenv("KorvelRegKey", "KorvelCalvanet", 1);
    }

    // Gives -1 when the read leaves the value untouched, so a flag never written can be told from
    // a stored 0 or 1.
    int32_t Stored(const std::wstring& name)
    {
        int32_t value = -1;
        Store().ReadInteger(name, value);
        return value;
    }
};

TEST_F(HintDialogTest, ADoNotShowFlagKeepsTheHintAway)
{
    ASSERT_TRUE(Store().WriteInteger(L"DontShowSearchHint", 1));
    // Create itself decides whether to show the hint and returns null when the flag is set, so
    // callers must check the pointer before using it.
    EXPECT_EQ(CHintDialog::Create(L"Please note", Frame(), L"DontShowSearchHint"), nullptr);
    EXPECT_TRUE(Contains(Log(), "Not showing"));
    EXPECT_TRUE(Contains(Log(), "Korvel::CHintDialog::Create; hint.c_str()=Please note, "
                                "doNotShowRegKey.c_str()=DontShowSearchHint"));
}

TEST_F(HintDialogTest, OkStoresTheCheckBoxEitherWay)
{
    CHintDialog* hint =
        CHintDialog::Create(L"Please note: unsaved changes will not show up in the search results.", Frame(),
                            L"DontShowSearchHint");
    ASSERT_NE(hint, nullptr);
    hint->Show();
    auto* box = dynamic_cast<wxCheckBox*>(hint->FindWindow(CHintDialog::kDoNotShowId));
    ASSERT_NE(box, nullptr);
    // The box starts ticked, so pressing OK without touching it is enough to store 1.
    EXPECT_TRUE(box->IsChecked());
    EXPECT_NE(hint->FindWindow(CHintDialog::kHintTextId), nullptr);
    PressButton(*hint, wxID_OK);
    EXPECT_EQ(Stored(L"DontShowSearchHint"), 1);
    // OK only hides the hint; the object is still there and has to be destroyed by the test.
    EXPECT_FALSE(hint->IsShown());
    hint->Destroy();

    // Unticked: stored as 0, and the hint comes back next time.
    hint = CHintDialog::Create(L"Hint", Frame(), L"Plugins/RTF|1/DontShowHint");
    ASSERT_NE(hint, nullptr);
    hint->Show();
    // SetValue sends no event, so the 0 expected below can come only from OK reading the box at
    // the moment it is pressed.
    dynamic_cast<wxCheckBox*>(hint->FindWindow(CHintDialog::kDoNotShowId))->SetValue(false);
    PressButton(*hint, wxID_OK);
    EXPECT_EQ(Stored(L"Plugins/RTF|1/DontShowHint"), 0);
    hint->Destroy();
    CHintDialog* again = CHintDialog::Create(L"Hint", Frame(), L"Plugins/RTF|1/DontShowHint");
    EXPECT_NE(again, nullptr);
    // EXPECT_NE lets the test run on after a failure, hence the check before the pointer is used.
    if (again)
        again->Destroy();
}

TEST_F(HintDialogTest, WithoutTheKeyVariableTheHintAlwaysShowsAndOkWritesNothing)
{
    ASSERT_TRUE(Store().WriteInteger(L"DontShowSearchHint", 1));
    unsetenv("KorvelRegKey");
    CHintDialog* hint = CHintDialog::Create(L"Hint", Frame(), L"DontShowAnother");
    ASSERT_NE(hint, nullptr);
    hint->Show();
    PressButton(*hint, wxID_OK);
    // The variable is put back before reading, so the flag is looked for under the same setting as
    // in the other tests, and -1 then means OK stored nothing.
    setenv("KorvelRegKey", "KorvelCalvanet", 1);
    EXPECT_EQ(Stored(L"DontShowAnother"), -1) << "nothing written";
    hint->Destroy();
}

TEST_F(HintDialogTest, FadesInToOpaqueAndStops)
{
    CHintDialog* hint = CHintDialog::Create(L"Hint", Frame(), L"DontShowSearchHint");
    ASSERT_NE(hint, nullptr);
    hint->Show();
    EXPECT_TRUE(hint->IsFading());
    // The fade advances only while events are handled, so the test pumps them until it ends, for
    // ten seconds at the most.
    EXPECT_TRUE(PumpUntil([hint] { return !hint->IsFading(); }, std::chrono::milliseconds(10000)));
    // At least 256 rather than exactly, since the last step may carry the counter past full
    // opacity, which is 255.
    EXPECT_GE(hint->GetFadeCounter(), 256);
    const wxRect screen = wxDisplay(0u).GetGeometry();
    // On a screen 1080 high, a hint 150 high starts at 1080 - 150 - 90 = 840.
    EXPECT_EQ(hint->GetPosition().y, screen.GetHeight() - hint->GetSize().GetHeight() - 90);
    hint->Destroy();
}

} // namespace
} // namespace Korvel
