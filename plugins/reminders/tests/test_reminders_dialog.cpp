// The alerts dialog on its own: the rows, the snooze choice and its closing button, the jump target.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "reminders_dialog.h"
#include "standard_test_db.h"
#include "zone_env.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// Drives the alerts dialog over two prepared alerts, with the clock and zone fixed so that the due
// texts are predictable. Some tests build the dialog and read its controls without showing it.
// Others show it modally, and for these a script must be registered first, because ShowModal
// doesn't return until something ends the dialog. The dialog gets a pointer to the alert list,
// which the fixture or the test keeps alive longer than the dialog.
class RemindersDialogTest : public StandardDbTest
{
protected:
    void SetUp() override
    {
        StandardDbTest::SetUp();
        tz::SetClockForTests([] { return tz::CivilSeconds(2026, 3, 10, 9, 1, 1) * 1000; });
        for (int i = 0; i < 2; ++i)
        {
            CReminderDocument doc(nullptr);
            doc.mItemId = 40 + i;
            doc.mTitle = i ? "Second" : "First";
            doc.mDescription = i ? "two" : "one";
            // Keeps the due time from being converted between zones.
            doc.mTzIndependent = 1;
            CDateTime when(wxDateTime(10, wxDateTime::Mar, 2026, 9, 0));
            when.mMinute = static_cast<uint16_t>(i ? 2 : 0); // 61 s past, and 59 s ahead
            // The due texts in the rows are measured from this time; the reminder's own date-time
            // is left unset here.
            doc.mLastAlert = when;
            mAlerts.push_back(doc);
        }
    }
    wxComboBox* Combo(CRemindersDialog& d)
    {
        return wxDynamicCast(d.FindWindow(CRemindersDialog::ID_SNOOZE), wxComboBox);
    }
    // SetSelection sends no event in wxWidgets, so the event a user's choice would cause is built
    // and processed by hand. The handler has run by the time this returns.
    void Choose(CRemindersDialog& d, int index)
    {
        Combo(d)->SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, CRemindersDialog::ID_SNOOZE);
        event.SetEventObject(Combo(d));
        event.SetInt(index);
        Combo(d)->GetEventHandler()->ProcessEvent(event);
    }

    // As a member it is set up before SetUp fills the alerts and lasts through the whole test.
    CZoneEnvironment mEnv{"UTC"};
    std::vector<CReminderDocument> mAlerts;
};

TEST_F(RemindersDialogTest, RowsShowDueTextsAndTheFirstIsSelected)
{
    CRemindersDialog d(nullptr, &mDb, &mAlerts, "Reminder alerts");
    auto* list = wxDynamicCast(d.FindWindow(CRemindersDialog::ID_LIST), wxListCtrl);
    ASSERT_EQ(list->GetItemCount(), 2);
    // Whole minutes are shown, so 61 seconds past gives 1, and 59 seconds ahead is less than a
    // minute and reads as now.
    EXPECT_EQ(list->GetItemText(0, 1), "1 minutes ago");
    EXPECT_EQ(list->GetItemText(1, 1), "now");
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
    EXPECT_EQ(wxDynamicCast(d.FindWindow(CRemindersDialog::ID_DESCRIPTION), wxTextCtrl)->GetValue(), "one");
    EXPECT_TRUE(d.FindWindow(CRemindersDialog::ID_GOTO)->IsEnabled());
    EXPECT_EQ(Combo(d)->GetCount(), 16u);
}

TEST_F(RemindersDialogTest, ASnoozeChoiceRelabelsTheClosingButton)
{
    CRemindersDialog d(nullptr, &mDb, &mAlerts, "Reminder alerts");
    auto* close = wxDynamicCast(d.FindWindow(wxID_OK), wxButton);
    EXPECT_EQ(close->GetLabel(), "Cancel");
    // The last of the 16 choices, 24 hours; index 0 means no snooze and brings the first label
    // back. The button keeps the id wxID_OK under both labels.
    Choose(d, 15);
    EXPECT_EQ(close->GetLabel(), "OK");
    EXPECT_EQ(d.GetSnooze(), wxTimeSpan::Hours(24));
    Choose(d, 0);
    EXPECT_EQ(close->GetLabel(), "Cancel");
    EXPECT_EQ(d.GetSnooze(), wxTimeSpan());
}

TEST_F(RemindersDialogTest, GoToReminderTakesTheSelectedRowsItem)
{
    DialogScript script;
    script.Interact<CRemindersDialog>(
        [this](CRemindersDialog& d)
        {
            Choose(d, 4);
            auto* list = wxDynamicCast(d.FindWindow(CRemindersDialog::ID_LIST), wxListCtrl);
            // The first row starts out selected, so picking the second proves that the jump
            // follows the selection: its item is 40 + 1 = 41.
            list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            PressButton(d, CRemindersDialog::ID_GOTO);
        });
    CRemindersDialog d(nullptr, &mDb, &mAlerts, "Reminder alerts");
    d.ShowModal();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(d.GetJumpItemId(), 41u);
    // Leaving through the jump button keeps the snooze chosen before it.
    EXPECT_EQ(d.GetSnooze(), wxTimeSpan::Minutes(5));
}

// Its one closing button is not a Cancel button: Escape, struck for real, ends the dialog all the same,
// wherever the focus is in it, as it ends every other dialog.
TEST_F(RemindersDialogTest, EscapeEndsTheDialogWhereverTheFocusIs)
{
    for (int focus : {int(wxID_OK), int(CRemindersDialog::ID_LIST), int(CRemindersDialog::ID_SNOOZE)})
    {
        SCOPED_TRACE(focus);
        DialogScript script;
        // Records whether Escape itself ended the dialog, so the fallback below can't pass for
        // success.
        bool ended = false;
        script.Interact<CRemindersDialog>(
            [&](CRemindersDialog& d)
            {
                d.Raise();
                d.FindWindow(focus)->SetFocus();
                wxUIActionSimulator input;
                // Without a window manager the keyboard follows the pointer.
                input.MouseMove(d.GetScreenRect().GetLeftTop() + wxPoint(30, 30));
                PumpEvents();
                input.Char(WXK_ESCAPE);
                // The simulated key arrives through the event queue, so the result has to be
                // waited for. If it doesn't come, the script ends the dialog itself, and the test
                // fails instead of hanging in ShowModal.
                ended = PumpUntil([&] { return !d.IsModal(); });
                if (!ended)
                    d.EndModal(wxID_CANCEL);
            });
        CRemindersDialog d(nullptr, &mDb, &mAlerts, "Reminder alerts");
        // Read before the dialog is shown, so the later comparison needs no fixed value for "no
        // target".
        const uint32_t none = d.GetJumpItemId();
        d.ShowModal();
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(ended);
        // Nothing is jumped to.
        EXPECT_EQ(d.GetJumpItemId(), none);
    }
}

TEST_F(RemindersDialogTest, AnEmptyListSelectsNothing)
{
    const std::vector<CReminderDocument> none;
    CRemindersDialog d(nullptr, &mDb, &none, "Reminders");
    EXPECT_EQ(wxDynamicCast(d.FindWindow(CRemindersDialog::ID_LIST), wxListCtrl)->GetItemCount(), 0);
    // Without a row there is no item to jump to.
    EXPECT_FALSE(d.FindWindow(CRemindersDialog::ID_GOTO)->IsEnabled());
}

} // namespace
