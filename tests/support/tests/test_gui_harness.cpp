// The GUI test harness itself: dialogs answered by script and recorded, unexpected dialogs and toolkit
// assertions failing the test instead of hanging it, events pumped until a condition holds, launches
// recorded, screenshots written.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fstream>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/valtext.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "recording_launcher.h"
#include "screenshot.h"
#include "temp_dir.h"
#include "toolkit_asserts.h"

using namespace Korvel::Testing;

namespace
{

// A dialog of the program's kind: a text field that must not be empty, OK and Cancel.
class NameDialog : public wxDialog
{
public:
    // CreateStdDialogButtonSizer gives its buttons the ids wxID_OK and wxID_CANCEL, and the
    // interaction test presses OK by that id.
    NameDialog() : wxDialog(nullptr, wxID_ANY, "Name")
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // The validator holds a pointer to mName. An accepted OK copies the field into it, while a
        // refused OK leaves mName as it was and the dialog open.
        mText = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0,
                               wxTextValidator(wxFILTER_EMPTY, &mName));
        sizer->Add(mText, wxSizerFlags().Expand().Border());
        sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border());
        SetSizerAndFit(sizer);
    }

    // Public so that a script can type into the field; the dialog owns the control as its child
    // window.
    wxTextCtrl* mText;
    wxString mName;
};

// The failure messages that the code reported, caught so that they do not fail this test.
std::vector<std::string> FailuresOf(const std::function<void()>& code)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // Only failures raised on this thread are caught. Those of EXPECT lines inside the code
        // count too, so a caller that checks the number of messages also notices them.
        code();
    }
    // The reporter is gone by now, so failures count against the running test again. The texts are
    // copied because the results end with this function.
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(DialogScript, MessageBoxIsAnsweredAndRecorded)
{
    // The script has to exist before the box is shown, since a dialog that comes up without one is
    // a failure.
    DialogScript script;
    script.MessageBox(wxID_NO, "Delete item");
    const int answer = wxMessageBox("Delete the item?", "Delete item", wxYES_NO | wxICON_QUESTION);
    // The script is given a button id, wxID_NO, while wxMessageBox returns the flag wxNO. The
    // record below keeps the id.
    EXPECT_EQ(answer, wxNO);
    // Fatal, because the next line indexes the list and an empty one has no element 0.
    ASSERT_EQ(script.Shown().size(), 1u);
    const ShownDialog& shown = script.Shown()[0];
    EXPECT_TRUE(shown.messageBox);
    EXPECT_EQ(shown.title, "Delete item");
    EXPECT_EQ(shown.message, "Delete the item?");
    EXPECT_TRUE(shown.style & wxICON_QUESTION);
    EXPECT_EQ(shown.answer, wxID_NO);
    EXPECT_TRUE(script.Done());
}

TEST(DialogScript, DialogsAreAnsweredInOrderWithTheirControlsFilledIn)
{
    DialogScript script;
    script
        .Dialog<wxTextEntryDialog>(
            [](wxTextEntryDialog& dialog)
            {
                // The callback runs in place of the user: it fills the control, and the id it
                // returns is what ShowModal gives back below.
                dialog.SetValue(L"Zoë");
                return wxID_OK;
            },
            "Rename")
        .MessageBox(wxID_OK);
    wxTextEntryDialog entry(nullptr, "New name:", "Rename");
    ASSERT_EQ(entry.ShowModal(), wxID_OK);
    EXPECT_EQ(entry.GetValue(), L"Zoë");
    // The second entry names no title, so it accepts this box under its default caption.
    wxMessageBox("Renamed.");
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].title, "Rename");
    EXPECT_FALSE(script.Shown()[0].messageBox);
    EXPECT_TRUE(script.Shown()[1].messageBox);
}

// Choosers are shown for real and answered with a path, which the code then reads as the user's choice.
TEST(DialogScript, FileAndFolderChoosersAreAnsweredWithAPath)
{
    TempDir dir;
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // chooser is asked to select it.
    std::ofstream(dir.File("Zoë notes.kvd")) << "x";
    const wxString existing = wxString::FromUTF8(dir.File("Zoë notes.kvd"));
    DialogScript script;
    // The lambda runs later, inside ShowModal, and captures by reference. The path therefore has
    // to outlive that call, not just this line.
    script.Interact<wxFileDialog>([&](wxFileDialog& dialog) { AcceptChooser(dialog, existing); });
    script.Interact<wxDirDialog>([&](wxDirDialog& dialog)
                                 { AcceptChooser(dialog, wxString::FromUTF8(dir.Path())); });
    // This file does not exist yet, so wxFD_OVERWRITE_PROMPT has nothing to ask about and the save
    // chooser can close with OK.
    const wxString created = wxString::FromUTF8(dir.File("new database.kvd"));
    script.Interact<wxFileDialog>([&](wxFileDialog& dialog) { AcceptChooser(dialog, created); });
    wxFileDialog file(nullptr, "Open database", "", "", "*.kvd", wxFD_OPEN);
    ASSERT_EQ(file.ShowModal(), wxID_OK);
    EXPECT_EQ(file.GetPath(), existing);
    wxDirDialog folder(nullptr, "Choose the folder");
    ASSERT_EQ(folder.ShowModal(), wxID_OK);
    EXPECT_EQ(folder.GetPath(), wxString::FromUTF8(dir.Path()));
    wxFileDialog save(nullptr, "New database", "", "", "*.kvd", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    ASSERT_EQ(save.ShowModal(), wxID_OK);
    EXPECT_EQ(save.GetPath(), created);
    // Choosers are recorded like other dialogs, in the order shown, with their prompt as the
    // message.
    ASSERT_EQ(script.Shown().size(), 3u);
    EXPECT_EQ(script.Shown()[0].message, "Open database");
    EXPECT_EQ(script.Shown()[1].message, "Choose the folder");
}

// A dialog shown for real runs its own handlers: the validator refuses an empty name, then accepts one.
TEST(DialogScript, InteractionRunsInsideTheModalLoopOfTheShownDialog)
{
    DialogScript script;
    bool wasShown = false;
    bool refusedEmpty = false;
    script.Interact<NameDialog>(
        [&](NameDialog& dialog)
        {
            wasShown = dialog.IsShown();
            // The field is still empty, so this press makes the validator complain, and the
            // complaint uses up the message box entry of the script.
            PressButton(dialog, wxID_OK);
            // Still modal means that the refused OK did not end the loop. Reading it after the
            // second press would tell nothing about the refusal.
            refusedEmpty = dialog.IsModal();
            // ChangeValue sets the text without sending a text event.
            dialog.mText->ChangeValue("Notes");
            PressButton(dialog, wxID_OK);
        });
    // The validator's complaint about the empty field is a message box of its own.
    script.MessageBox(wxID_OK);
    NameDialog dialog;
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(wasShown);
    EXPECT_TRUE(refusedEmpty);
    // The validator has copied the text on the accepted OK, so the result is read from the member
    // and not from the control.
    EXPECT_EQ(dialog.mName, "Notes");
    // The dialog and the validator's complaint make two records, both answered with OK.
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].answer, wxID_OK);
}

TEST(DialogScript, UnexpectedOrUnmatchedDialogFailsTheTestAndIsCancelled)
{
    // Starts at a value other than wxCANCEL, so the first check below proves that the call
    // returned an answer.
    int answer = 0;
    // No script is alive here. The macro demands exactly one nonfatal failure containing the given
    // text and keeps it from failing this test.
    EXPECT_NONFATAL_FAILURE(answer = wxMessageBox("Surprise", "Hello", wxYES_NO), "unexpected dialog");
    // The box offers Yes and No only, yet the caller gets wxCANCEL, so it cannot take the dialog
    // for answered by either button.
    EXPECT_EQ(answer, wxCANCEL);

    // A dialog other than the next one expected is cancelled, and the entry that no dialog used fails the
    // test when the script ends.
    const std::vector<std::string> failures = FailuresOf(
        [&answer]
        {
            // The script lives inside the lambda so that its destructor, which reports the unused
            // entry, runs while failures are still caught.
            DialogScript script;
            script.MessageBox(wxID_YES, "Save changes");
            answer = wxMessageBox("Quit?", "Quit", wxYES_NO);
            // The box titled "Quit" did not use up the entry for "Save changes", so the script
            // still waits for it.
            EXPECT_FALSE(script.Done());
            EXPECT_EQ(script.Shown().at(0).title, "Quit");
        });
    EXPECT_EQ(answer, wxCANCEL);
    // One failure for the mismatch, then one for the unused entry. A third would mean that an
    // EXPECT inside the lambda failed.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_TRUE(Contains(failures[0], "does not match")) << failures[0];
    EXPECT_TRUE(Contains(failures[0], "Quit?")) << failures[0];
    EXPECT_TRUE(Contains(failures[1], "never shown")) << failures[1];
}

// Needs the handler that the GUI test main installs, and no ExpectToolkitAssertions alive, or the
// assertions would be recorded and both macros would miss their failure.
TEST(ToolkitAssertions, AFailedAssertionFailsTheTest)
{
    // One inside the toolkit (a sizer item that expands and is aligned at once), one in our own code.
    EXPECT_NONFATAL_FAILURE(
        {
            wxBoxSizer sizer(wxHORIZONTAL);
            sizer.Add(10, 10, 0, wxEXPAND | wxALIGN_CENTRE_VERTICAL);
        },
        "toolkit assertion failed");
    // The assertion's own message is appended to the failure text, which is how "not reached" is
    // found there.
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("not reached"), "not reached");
}

TEST(ToolkitAssertions, AnExpectedAssertionIsRecordedInstead)
{
    // Takes over from this line to the end of the test, so the false condition below is recorded
    // and the test goes on.
    ExpectToolkitAssertions expected;
    wxASSERT_MSG(1 + 1 == 3, "arithmetic");
    ASSERT_EQ(expected.Recorded().size(), 1u);
    EXPECT_EQ(expected.Recorded()[0].message, "arithmetic");
    // The condition arrives as the source text of the expression, not as its value.
    EXPECT_NE(expected.Recorded()[0].condition.find("1 + 1 == 3"), std::string::npos);
}

TEST(Pump, RunsQueuedCallsAndTimersUntilTheConditionHolds)
{
    bool called = false;
    // CallAfter only queues the call; it runs when PumpUntil processes events.
    wxTheApp->CallAfter([&called] { called = true; });
    EXPECT_TRUE(PumpUntil([&] { return called; }));

    wxTimer timer;
    int ticks = 0;
    timer.Bind(wxEVT_TIMER, [&ticks](wxTimerEvent&) { ++ticks; });
    // Repeats every 20 ms, so the third tick comes after about 60 ms at the earliest.
    timer.Start(20);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    // Stopped before the next pump, which would otherwise deliver more ticks.
    timer.Stop();

    // The condition can't come true, so this checks the other way out: false once the 30 ms are
    // over.
    EXPECT_FALSE(PumpUntil([] { return false; }, std::chrono::milliseconds(30)));
}

TEST(RecordingLauncher, RecordsLaunchesWhileItIsTheLauncherInUse)
{
    // Only the address is kept, to show at the end that the same launcher is in use again.
    Korvel::Shell::ILauncher* before = &Korvel::Shell::GetLauncher();
    {
        // The constructor puts this launcher in use and the destructor puts the former one back,
        // hence the inner block.
        RecordingLauncher launcher;
        EXPECT_EQ(&Korvel::Shell::GetLauncher(), &launcher);
        EXPECT_TRUE(Korvel::Shell::GetLauncher().OpenDocument(L"license_agreement.rtf"));
        // Changes the result of launches from now on; the document above was opened with the
        // default answer, true.
        launcher.AnswerWith(false);
        EXPECT_FALSE(Korvel::Shell::GetLauncher().StartProgram(L"/opt/korvel/korvel_error_reporter",
                                                               {L"/tmp/a log.log"}));
        // The refused launch is recorded as well, so records tell what was attempted and not what
        // succeeded.
        ASSERT_EQ(launcher.Records().size(), 2u);
        EXPECT_EQ(launcher.Records()[0].kind, LaunchRecord::Kind::Document);
        EXPECT_EQ(launcher.Records()[0].target, L"license_agreement.rtf");
        EXPECT_EQ(launcher.Records()[1].kind, LaunchRecord::Kind::Program);
        EXPECT_EQ(launcher.Records()[1].args, std::vector<std::wstring>{L"/tmp/a log.log"});
    }
    EXPECT_EQ(&Korvel::Shell::GetLauncher(), before);
}

TEST(Screenshot, WritesThePictureOfAShownWindow)
{
    TempDir dir;
    // On the heap, because a top-level window is deleted by the toolkit after Destroy.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Picture", wxDefaultPosition, wxSize(200, 120));
    frame->SetBackgroundColour(*wxRED);
    frame->Show();
    // Show only asks for the window. Without the wait the picture could be taken before it is on
    // the screen.
    ASSERT_TRUE(PumpUntil([frame] { return frame->IsShownOnScreen(); }));
    const wxString path = wxString::FromUTF8(dir.File("frame.png"));
    EXPECT_TRUE(SaveScreenshot(*frame, path));
    wxImage image;
    EXPECT_TRUE(image.LoadFile(path, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetSize(), frame->GetSize());
    // The middle of the frame, where nothing but its background lies.
    if (image.IsOk())
    {
        // The point (100, 60) is half of the 200 by 120 frame.
        EXPECT_EQ(wxColour(image.GetRed(100, 60), image.GetGreen(100, 60), image.GetBlue(100, 60)), *wxRED);
    }
    // Destroy defers the deletion, and pumping events afterwards lets it happen before the next
    // test starts.
    frame->Destroy();
    PumpEvents();
}
