// The alert cycle on real temporary databases under the test's clock: the dialogs it shows, what it
// stores, and when it stops.
#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "i_plugin_windows.h"
#include "reminder_extension.h"
#include "reminder_test_manager.h"
#include "reminders_dialog.h"
#include "standard_test_db.h"
#include "zone_env.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// Gives each test a database with one daily 09:00 reminder, a frame as main window and a clock
// that moves only through SetClock. Tests call the extension's OnTimer themselves, and a
// DialogScript answers the windows that appear.
class AlertCycleTest : public StandardDbTest
{
protected:
    void SetUp() override
    {
        StandardDbTest::SetUp();
        // The lambda reads mNowUtc at each call, so a later SetClock takes effect at once, even
        // while a dialog is open. CivilSeconds counts seconds and the clock wants milliseconds,
        // hence the factor.
        tz::SetClockForTests([this] { return mNowUtc * 1000; });
        // The time must be set before AddReminder, which loads and saves a document under this
        // clock. 07:00 lies before the day's occurrence.
        SetClock(10, 7, 0, 0);
        mApplication.mManager = &mManager;
        mFrame = new wxFrame(nullptr, wxID_ANY, "main");
        mId = AddReminder(L"Call the bank", "Before noon");
    }
    void TearDown() override
    {
        mFrame->Destroy();
        StandardDbTest::TearDown();
    }
    // The day is always in March 2026; the tests use the 10th.
    void SetClock(int d, int h, int mi, int s) { mNowUtc = tz::CivilSeconds(2026, 3, d, h, mi, s); }

    // A daily reminder at 09:00 made in this zone, stored as the editor stores it.
    uint32_t AddReminder(const std::wstring& title, const wxString& description)
    {
        const uint32_t id = AddItem(title, kReminderDataType);
        DocumentInitStruct init = Init(id);
        CReminderDocument doc(&init);
        EXPECT_FALSE(IsError(doc.Load()));
        doc.mMode = CReminderDocument::DAILY;
        doc.mDescription = description;
        // The series starts on 1 January, so 10 March at 09:00 is one of its daily occurrences.
        doc.SetDateTime(wxDateTime(1, wxDateTime::Jan, 2026, 9, 0));
        // Clearing the last calculation makes the reminder look as if no cycle had handled it yet:
        // the first cycle then only stores the next occurrence, which is why the tests run one at
        // 08:00 before they expect an alert.
        doc.mLastCalc = CDateTime();
        EXPECT_FALSE(IsError(doc.Save(false)));
        return id;
    }
    // Loads a new document from the database on each call, so the checks see what was really
    // stored and not what the extension holds in memory.
    CReminderDocument Stored(uint32_t id)
    {
        DocumentInitStruct init = Init(id);
        CReminderDocument doc(&init);
        EXPECT_FALSE(IsError(doc.Load()));
        return doc;
    }
    std::unique_ptr<CReminderExtension> MakeExtension()
    {
        ExtensionInitStruct init;
        init.GetApplication() = &mApplication;
        init.GetMainWindow() = mFrame;
        return std::make_unique<CReminderExtension>(&init);
    }
    // Runs one cycle and returns how many dialogs it showed.
    int Cycle(CReminderExtension& ext, DialogScript& script)
    {
        // The script's list of shown windows grows over the whole test, so only the difference
        // belongs to this cycle.
        const size_t before = script.Shown().size();
        ext.OnTimer();
        return static_cast<int>(script.Shown().size() - before);
    }

    // With the zone at UTC, the reminder's local 09:00 and the UTC time given to SetClock are the
    // same.
    CZoneEnvironment mEnv{"UTC"};
    int64_t mNowUtc = 0;
    CReminderManager mManager;
    wxFrame* mFrame = nullptr;
    uint32_t mId = 0;
};

// Picks a snooze as a user would. SetSelection alone sends no event, so the event is built and
// processed by hand, and the selection has to come first because the dialog's handler reads it
// from the box. The wxID_OK returned lets a script callback use the result as the dialog's answer.
int ChooseSnooze(CRemindersDialog& dialog, int index)
{
    auto* combo = wxDynamicCast(dialog.FindWindow(CRemindersDialog::ID_SNOOZE), wxComboBox);
    combo->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, CRemindersDialog::ID_SNOOZE);
    event.SetEventObject(combo);
    event.SetInt(index);
    combo->GetEventHandler()->ProcessEvent(event);
    return wxID_OK;
}

TEST_F(AlertCycleTest, NoAlertInTheFirstCycleThenExactlyOneAndItIsStored)
{
    auto ext = MakeExtension();
    DialogScript script;
    script.Dialog<CRemindersDialog>(wxID_OK, "Reminder alerts");
    SetClock(10, 8, 0, 0);
    EXPECT_EQ(Cycle(*ext, script), 0);
    // The silent first cycle has still written something: the occurrence that the next cycle
    // compares the clock with.
    EXPECT_EQ(Stored(mId).mLastCalc, CDateTime(wxDateTime(10, wxDateTime::Mar, 2026, 9, 0)));
    SetClock(10, 9, 0, 20);
    EXPECT_EQ(Cycle(*ext, script), 1);
    EXPECT_EQ(ext->AttentionRequests(), 1);
    // Thirty seconds later the same occurrence is still the latest one, but it has been marked as
    // alerted, so no second dialog may come.
    SetClock(10, 9, 0, 50);
    EXPECT_EQ(Cycle(*ext, script), 0);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(ext->TimerRunning());
    const CReminderDocument stored = Stored(mId);
    EXPECT_EQ(stored.mLastAlert, CDateTime(wxDateTime(10, wxDateTime::Mar, 2026, 9, 0)));
    EXPECT_FALSE(stored.mSnoozeStart.IsValid());
}

TEST_F(AlertCycleTest, ASnoozeAlertsAgainAndIsCleared)
{
    auto ext = MakeExtension();
    DialogScript script;
    // Index 4 is the 5 minute entry. Chosen at 09:00:20, the snooze runs out at 09:05:20, so the
    // cycle at 09:04:00 must stay silent and the one at 09:05:30 must alert.
    script.Dialog<CRemindersDialog>([](CRemindersDialog& d) { return ChooseSnooze(d, 4); });
    script.Dialog<CRemindersDialog>(wxID_OK);
    SetClock(10, 8, 0, 0);
    Cycle(*ext, script);
    SetClock(10, 9, 0, 20);
    EXPECT_EQ(Cycle(*ext, script), 1);
    CReminderDocument stored = Stored(mId);
    EXPECT_TRUE(stored.mSnoozeStart.IsValid());
    EXPECT_EQ(stored.mSnoozeDuration, wxTimeSpan::Minutes(5));
    SetClock(10, 9, 4, 0);
    EXPECT_EQ(Cycle(*ext, script), 0);
    SetClock(10, 9, 5, 30);
    EXPECT_EQ(Cycle(*ext, script), 1);
    EXPECT_TRUE(script.Done());
    stored = Stored(mId);
    EXPECT_FALSE(stored.mSnoozeStart.IsValid());
    // The start was cleared by the second alert, so the snooze must not fire again a minute later.
    // The script has no third dialog to answer.
    SetClock(10, 9, 6, 30);
    EXPECT_EQ(Cycle(*ext, script), 0);
}

TEST_F(AlertCycleTest, AReadOnlyDatabaseRepeatsTheAlertWithoutWriting)
{
    // The stored bytes are taken before the database is reopened read-only, so the last check can
    // show that two alerts changed nothing.
    const std::string before = Blob(mId);
    mDb.CloseDatabase();
    ASSERT_FALSE(IsError(mDb.OpenDatabaseReadOnly(mDir.WFile("test.kvd"), L"")));
    auto ext = MakeExtension();
    DialogScript script;
    script.Dialog<CRemindersDialog>(wxID_OK).Dialog<CRemindersDialog>(wxID_OK);
    SetClock(10, 8, 0, 0);
    EXPECT_EQ(Cycle(*ext, script), 0);
    // In a read-only database the alert begins 45 seconds ahead, here at 08:59:15, so 08:59:30
    // already shows it. As nothing can be marked, the cycle at 09:00:00 shows it again.
    SetClock(10, 8, 59, 30);
    EXPECT_EQ(Cycle(*ext, script), 1);
    SetClock(10, 9, 0, 0);
    EXPECT_EQ(Cycle(*ext, script), 1);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(Blob(mId), before);
}

TEST_F(AlertCycleTest, ALoadFailureStopsTheTimerWithOneBox)
{
    // The document can no longer be loaded from this content, so the cycle fails before it reaches
    // the alert rules.
    WriteBlob(mId, "\x01\x00\x05");
    auto ext = MakeExtension();
    DialogScript script;
    script.MessageBox(wxID_OK, "Reminders");
    EXPECT_TRUE(ext->TimerRunning());
    ext->OnTimer();
    ASSERT_TRUE(script.Done());
    // Both texts must be in the same box: the cause from loading and the context added by the
    // cycle.
    EXPECT_NE(script.Shown()[0].message.Find("Failed to load document. "), wxNOT_FOUND);
    EXPECT_NE(script.Shown()[0].message.Find("Error processing reminders. "), wxNOT_FOUND);
    // With the timer stopped, the same failure does not bring up a new box at every interval.
    EXPECT_FALSE(ext->TimerRunning());
}

// A cycle that comes while another modal loop runs (a box, a progress dialog) waits for the main loop.
TEST_F(AlertCycleTest, NothingFiresInsideAModalLoop)
{
    auto ext = MakeExtension();
    DialogScript script;
    script
        .Interact<wxDialog>(
            [&](wxDialog& d)
            {
                // Calls the cycle from within the busy dialog's ShowModal, at a time when the
                // reminder is already due.
                ext->OnTimer();
                d.EndModal(wxID_CANCEL);
            },
            "busy")
        .Dialog<CRemindersDialog>(wxID_OK, "Reminder alerts");
    SetClock(10, 8, 0, 0);
    EXPECT_EQ(Cycle(*ext, script), 0);
    SetClock(10, 9, 0, 20);
    {
        wxDialog busy(mFrame, wxID_ANY, "busy");
        busy.ShowModal();
    }
    // The one window shown is the busy dialog itself, so the cycle inside it opened nothing. The
    // alert is not lost: the direct call below, outside the modal loop, shows it.
    EXPECT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(ext->AttentionRequests(), 0);
    EXPECT_EQ(Cycle(*ext, script), 1);
    EXPECT_TRUE(script.Done());
}

// What an alert changes is stored only once the dialog has shown it: a cycle that ends before (a crash,
// a kill) leaves the alerts to come again, not consumed unseen. All of them are stored when it closes.
TEST_F(AlertCycleTest, AnAlertIsStoredOnlyAfterTheDialogHasShownIt)
{
    const uint32_t second = AddReminder(L"Water the plants", "");
    const uint32_t third = AddReminder(L"Post the letter", "");
    auto ext = MakeExtension();
    DialogScript script;
    const CDateTime occurrence(wxDateTime(10, wxDateTime::Mar, 2026, 9, 0));
    std::vector<bool> markedBeforeShown;
    script.Dialog<CRemindersDialog>(
        [&](CRemindersDialog&)
        {
            // Runs while the dialog is open and reads each reminder back from the database, where
            // the occurrence must not be marked yet.
            for (uint32_t id : {mId, second, third})
                markedBeforeShown.push_back(Stored(id).mLastAlert == occurrence);
            return wxID_OK;
        },
        "Reminder alerts");
    SetClock(10, 8, 0, 0);
    EXPECT_EQ(Cycle(*ext, script), 0);
    SetClock(10, 9, 0, 20);
    // Three reminders are due at the same time, yet they share a single dialog.
    EXPECT_EQ(Cycle(*ext, script), 1);
    EXPECT_EQ(markedBeforeShown, std::vector<bool>(3, false));
    for (uint32_t id : {mId, second, third})
        EXPECT_EQ(Stored(id).mLastAlert, occurrence) << id;
    SetClock(10, 9, 1, 5);
    EXPECT_EQ(Cycle(*ext, script), 0);
    EXPECT_TRUE(ext->TimerRunning());
}

// A snooze counts from the moment it is chosen, however long the dialog then stays open.
TEST_F(AlertCycleTest, ASnoozeCountsFromItsChoiceNotFromTheClosingOfTheDialog)
{
    auto ext = MakeExtension();
    DialogScript script;
    script.Dialog<CRemindersDialog>(
        [this](CRemindersDialog& d)
        {
            ChooseSnooze(d, 2); // 2 minutes
            // Moves the clock on by a minute after the choice while the dialog is still open, so
            // that the moment of choosing, 09:01, differs from that of closing, 09:02.
            SetClock(10, 9, 2, 0);
            return wxID_OK;
        });
    script.Dialog<CRemindersDialog>(wxID_OK);
    SetClock(10, 8, 0, 0);
    Cycle(*ext, script);
    SetClock(10, 9, 1, 0);
    EXPECT_EQ(Cycle(*ext, script), 1);
    const CReminderDocument stored = Stored(mId);
    EXPECT_EQ(stored.mSnoozeStart, wxDateTime(10, wxDateTime::Mar, 2026, 9, 1));
    EXPECT_EQ(stored.mSnoozeDuration, wxTimeSpan::Minutes(2));
    // Two minutes from the choice end at 09:03:00, from the closing they would end at 09:04:00. An
    // alert at 09:03:10 is therefore possible only if the choice counts.
    SetClock(10, 9, 3, 10);
    EXPECT_EQ(Cycle(*ext, script), 1);
    EXPECT_TRUE(script.Done());
}

// A cycle skipped while another modal dialog ran comes as soon as that dialog has closed, not a whole
// interval later.
TEST_F(AlertCycleTest, ACycleSkippedInAModalLoopRunsWhenTheLoopEnds)
{
    auto ext = MakeExtension();
    DialogScript script;
    script
        .Interact<wxDialog>(
            [&](wxDialog& d)
            {
                ext->OnTimer();
                d.EndModal(wxID_CANCEL);
            },
            "busy")
        .Dialog<CRemindersDialog>(wxID_OK, "Reminder alerts");
    SetClock(10, 8, 0, 0);
    EXPECT_EQ(Cycle(*ext, script), 0);
    SetClock(10, 9, 0, 20);
    {
        wxDialog busy(mFrame, wxID_ANY, "busy");
        busy.ShowModal();
    }
    EXPECT_TRUE(ext->CyclePending());
    // Unlike in the test above, no cycle is called by hand: running the event loop must be enough
    // to bring up the reminder dialog as the second window after the busy one.
    PumpUntil([&] { return script.Shown().size() == 2; });
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(ext->CyclePending());
    EXPECT_EQ(ext->AttentionRequests(), 1);
    EXPECT_TRUE(ext->TimerRunning());
}

TEST_F(AlertCycleTest, ExtensionCommands)
{
    auto ext = MakeExtension();
    DialogScript script;
    // Command 1 opens the same dialog class under the title "Reminders", not the "Reminder alerts"
    // of a timer cycle.
    script.Dialog<CRemindersDialog>(wxID_OK, "Reminders");
    EXPECT_EQ(ext->ExecExtensionCommand(1).mResult, RESULT_OK);
    EXPECT_EQ(ext->ExecExtensionCommand(2).mResult, ERR_NOT_IMPLEMENTED);
    EXPECT_TRUE(script.Done());
}

} // namespace
