// The reminder editor on real temporary databases under the test's clock: what a new item shows, the
// bottom message as the controls change, what Save stores (read back through the document), Load with
// pending edits, the read-only view, the note commands, and an editor left open while the alert cycle
// stores its bookkeeping.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "label_fit.h"
#include "reminder_renderer.h"
#include "reminder_test_manager.h"
#include "reminders_dialog.h"
#include "standard_test_db.h"
#include "time_entry_ctrl.h"
#include "zone_env.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

const char* const kPastWarning = "Warning: The alert will not occur, because it occurs in the past.";
const char* const kUnsaved = "The reminder's changes will not be effective until you save the reminder item.";

class ReminderEditorTest : public StandardDbTest
{
protected:
    void SetUp() override
    {
        StandardDbTest::SetUp();
        tz::SetClockForTests([this] { return mNowUtc * 1000; });
        SetClock(10, 12, 0, 30);
        mApplication.mManager = &mManager;
        mFrame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(1000, 800));
        mFrame->Show();
        mId = AddItem(L"Call the bank", kReminderDataType);
    }
    void TearDown() override
    {
        mFrame->Destroy();
        PumpEvents();
        StandardDbTest::TearDown();
    }
    void SetClock(int d, int h, int mi, int s) { mNowUtc = tz::CivilSeconds(2026, 3, d, h, mi, s); }

    CReminderRenderer* Open(uint32_t id, bool readOnly = false)
    {
        RendererInitStruct init = ViewInit(id, mFrame, wxSize(980, 760), readOnly);
        auto* view = new CReminderRenderer(&init);
        EXPECT_EQ(view->Load().mResult, RESULT_OK);
        return view;
    }
    CReminderDocument Stored(uint32_t id)
    {
        DocumentInitStruct init = Init(id);
        CReminderDocument doc(&init);
        EXPECT_FALSE(IsError(doc.Load()));
        return doc;
    }
    // Stores a reminder as the editor would, then lets the test change it first.
    void Store(uint32_t id, const std::function<void(CReminderDocument&)>& change)
    {
        DocumentInitStruct init = Init(id);
        CReminderDocument doc(&init);
        ASSERT_FALSE(IsError(doc.Load()));
        change(doc);
        ASSERT_FALSE(IsError(doc.Save(false)));
    }

    // The user's actions, each with the event the toolkit sends for it.
    static void Click(wxCheckBox* box)
    {
        box->SetValue(!box->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(box->GetValue());
        box->GetEventHandler()->ProcessEvent(event);
    }
    static void ChooseMode(CReminderRenderer* view, int mode)
    {
        view->mModes[mode]->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, view->mModes[mode]->GetId());
        event.SetEventObject(view->mModes[mode]);
        view->mModes[mode]->GetEventHandler()->ProcessEvent(event);
    }
    // Ctrl and the key, pressed in the note box; true when the key went on to the note box.
    static bool CtrlKey(CReminderRenderer* view, int code)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetControlDown(true);
        event.SetEventObject(view->mNote);
        view->mNote->GetEventHandler()->ProcessEvent(event);
        return event.GetSkipped();
    }
    static wxString Warning(CReminderRenderer* view)
    {
        return view->mWarning->IsShown() ? view->mWarning->GetLabel() : wxString();
    }
    static wxString Info(CReminderRenderer* view)
    {
        return view->mInfo->IsShown() ? view->mInfo->GetLabel() : wxString();
    }

    CZoneEnvironment mEnv{"UTC"};
    int64_t mNowUtc = 0;
    CReminderManager mManager;
    wxFrame* mFrame = nullptr;
    uint32_t mId = 0;
};

TEST_F(ReminderEditorTest, ANewItemShowsOnceEnabledAtTheCurrentMinuteWithThePastWarning)
{
    CReminderRenderer* view = Open(mId);
    EXPECT_TRUE(view->mModes[0]->GetValue());
    EXPECT_TRUE(view->mEnable->GetValue());
    EXPECT_EQ(view->mCalendar->GetDate().FormatISODate(), "2026-03-10");
    EXPECT_EQ(view->mTime->GetTextPart()->GetValue(), "12:00:00 PM");
    EXPECT_TRUE(view->mDatePanel->IsShown());
    EXPECT_FALSE(view->mWeekdayPanel->IsShown());
    // The current minute is earlier than now by its 30 seconds.
    EXPECT_EQ(Warning(view), kPastWarning);
    EXPECT_TRUE(view->mWarningPicture->IsShown());
    EXPECT_FALSE(view->mInfoPicture->IsShown());
    EXPECT_EQ(view->mDateCopy->GetLabel(), "2026-03-10");
    EXPECT_EQ(view->mTimeCopy->GetLabel(), "12:00:00");
    EXPECT_FALSE(view->IsDirty());

    // Cleared, the switch's warning is the only one.
    Click(view->mEnable);
    EXPECT_EQ(Warning(view), "Warning: The alert will not occur, because it is not enabled.");
    EXPECT_TRUE(view->IsDirty());
}

TEST_F(ReminderEditorTest, WeeklyWarnsUntilADayIsCheckedThenSaysTheChangeNeedsSaving)
{
    CReminderRenderer* view = Open(mId);
    ChooseMode(view, CReminderDocument::WEEKLY);
    EXPECT_TRUE(view->mWeekdayPanel->IsShown());
    EXPECT_FALSE(view->mDatePanel->IsShown());
    EXPECT_EQ(view->mModeHint->GetLabel(), "Alert will occur every week at the specified weekdays and time.");
    EXPECT_EQ(Warning(view), "Warning: The alert will not occur, because none of the weekdays are selected.");
    EXPECT_EQ(Info(view), "");
    Click(view->mWeekdays[3]);
    EXPECT_EQ(Warning(view), "");
    EXPECT_EQ(Info(view), kUnsaved);
    EXPECT_TRUE(view->mInfoPicture->IsShown());
    EXPECT_FALSE(view->mWarningPicture->IsShown());
}

TEST_F(ReminderEditorTest, SwitchingFromWeeklyToMonthlyStoresOnlyTheMonthDays)
{
    CReminderRenderer* view = Open(mId);
    view->mNote->ChangeValue(wxString::FromUTF8("Pay the rent \xe2\x82\xac"));
    ChooseMode(view, CReminderDocument::WEEKLY);
    Click(view->mWeekdays[1]);
    Click(view->mWeekdays[5]);
    ChooseMode(view, CReminderDocument::MONTHLY);
    Click(view->mMonthDays[0]);
    Click(view->mMonthDays[30]);
    view->mTime->SetTime(17, 45);
    view->mRemind->SetSelection(4);
    wxCommandEvent chosen(wxEVT_COMBOBOX, view->mRemind->GetId());
    chosen.SetEventObject(view->mRemind);
    view->mRemind->GetEventHandler()->ProcessEvent(chosen);
    ASSERT_TRUE(view->IsDirty());
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    EXPECT_FALSE(view->IsDirty());
    EXPECT_TRUE(view->mWeekdays[1]->GetValue()) << "the boxes keep their checks on screen";

    const CReminderDocument stored = Stored(mId);
    EXPECT_EQ(stored.mMode, CReminderDocument::MONTHLY);
    EXPECT_EQ(stored.mMonthDays, (std::set<uint16_t>{1, 31}));
    EXPECT_TRUE(stored.mWeekdays.empty());
    EXPECT_EQ(stored.mDescription, wxString::FromUTF8("Pay the rent \xe2\x82\xac"));
    EXPECT_EQ(stored.mDateTime.mHour, 17);
    EXPECT_EQ(stored.mDateTime.mMinute, 45);
    EXPECT_EQ(stored.mRemindInAdvance.GetMinutes(), 10);
    EXPECT_TRUE(stored.mEnabled);
    EXPECT_EQ(stored.mTzIndependent, 0u);
    EXPECT_NE(Read(mId, 0x80).FullText_().find(L"rent"), std::wstring::npos);
}

TEST_F(ReminderEditorTest, StoredAdvanceSpansChooseTheirRows)
{
    const struct
    {
        int minutes;
        const char* row;
    } cases[] = {{2, "1 minute"}, {200, "3 hours"}, {0, "Disabled"}, {90, "1,5 hours"}};
    for (const auto& c : cases)
    {
        Store(mId, [&](CReminderDocument& doc) { doc.mRemindInAdvance = wxTimeSpan::Minutes(c.minutes); });
        CReminderRenderer* view = Open(mId);
        EXPECT_EQ(view->mRemind->GetStringSelection(), c.row) << c.minutes;
        view->Destroy();
    }
}

TEST_F(ReminderEditorTest, LoadKeepsPendingEditsAndAFailedLoadKeepsTheControls)
{
    Store(mId, [](CReminderDocument& doc) { doc.mDescription = "stored"; });
    CReminderRenderer* view = Open(mId);
    EXPECT_EQ(view->mNote->GetValue(), "stored");
    view->mNote->ChangeValue("typed");
    ASSERT_TRUE(view->IsDirty());
    Store(mId, [](CReminderDocument& doc) { doc.mDescription = "stored again"; });
    EXPECT_EQ(view->Load().mResult, RESULT_OK);
    EXPECT_EQ(view->mNote->GetValue(), "typed");

    CReminderRenderer* clean = Open(mId);
    WriteBlob(mId, std::string("\x02\x00", 2));
    EXPECT_EQ(clean->Load().mResult, ERR_ITEM_VERSION);
    EXPECT_EQ(clean->mNote->GetValue(), "stored again");
    EXPECT_FALSE(clean->IsDirty());
}

TEST_F(ReminderEditorTest, AFailedSaveKeepsTheEditsUnsaved)
{
    CReminderRenderer* view = Open(mId);
    view->mNote->ChangeValue("typed");
    ASSERT_TRUE(view->IsDirty());
    ASSERT_EQ(mDb.PurgeBranch(mId).mResult, RESULT_OK);
    EXPECT_TRUE(IsError(view->Save(false)));
    EXPECT_TRUE(view->IsDirty());
}

TEST_F(ReminderEditorTest, AReadOnlyViewDisablesEveryInputButTheTexts)
{
    CReminderRenderer* view = Open(mId, true);
    int enabled = 0;
    for (wxWindow* child : view->GetChildren())
    {
        if (child->IsThisEnabled())
        {
            ++enabled;
            EXPECT_TRUE(wxDynamicCast(child, wxStaticText)) << child->GetClassInfo()->GetClassName();
        }
    }
    EXPECT_EQ(enabled, 4); // the introduction, the next occurrence, the warning and the information
    EXPECT_TRUE(view->mNext->IsThisEnabled());
    EXPECT_FALSE(view->mNote->IsEnabled());
    EXPECT_FALSE(view->mTime->GetTextPart()->IsEnabled());
    EXPECT_FALSE(view->mCalendar->IsEnabled());
    EXPECT_FALSE(view->mWeekdays[0]->IsEnabled());
}

TEST_F(ReminderEditorTest, TheNextOccurrenceTextInTestModeAndOtherwise)
{
    const uint32_t test = AddItem(L"_test_mode", kReminderDataType);
    Store(test,
          [](CReminderDocument& doc)
          {
              doc.mMode = CReminderDocument::DAILY;
              doc.SetDateTime(wxDateTime(1, wxDateTime::Jan, 2026, 9, 0));
          });
    CReminderRenderer* view = Open(test);
    EXPECT_EQ(view->mNext->GetLabel(), "2026-03-11 09:00:00");
    ChooseMode(view, CReminderDocument::ONCE); // on 1 January, long past
    EXPECT_EQ(view->mNext->GetLabel(), "-");

    CReminderRenderer* other = Open(mId);
    EXPECT_EQ(other->mNext->GetLabel(), "Next occurrence: Never");
    other->mTime->SetTime(13, 0);
    ChooseMode(other, CReminderDocument::ONCE);
    EXPECT_TRUE(other->mNext->GetLabel().StartsWith("Next occurrence: Tuesday ")) << other->mNext->GetLabel();
    // The weekday once, in full: the date and time after it are the locale's without one.
    EXPECT_EQ(other->mNext->GetLabel().Find("Tue "), wxNOT_FOUND) << other->mNext->GetLabel();
    EXPECT_TRUE(other->mNext->GetLabel().EndsWith("(due in 0 hours 59 minutes)")) << other->mNext->GetLabel();
}

// The next occurrence four days and more ahead is shown whole, with the editor's other texts.
TEST_F(ReminderEditorTest, TheNextOccurrenceAndEveryOtherTextFit)
{
    Store(mId,
          [](CReminderDocument& doc)
          {
              doc.mMode = CReminderDocument::ONCE;
              doc.mEnabled = 1;
              doc.SetDateTime(wxDateTime(15, wxDateTime::Mar, 2026, 11, 30));
          });
    CReminderRenderer* view = Open(mId);
    PumpEvents();
    EXPECT_TRUE(view->mNext->GetLabel().EndsWith("(due in 4 days 23 hours)")) << view->mNext->GetLabel();
    const std::vector<std::string> cutOff = LabelsCutOff(*view);
    std::string all;
    for (const std::string& line : cutOff)
        all += line + "\n";
    EXPECT_TRUE(cutOff.empty()) << all;
}

TEST_F(ReminderEditorTest, CtrlQTakesADateOrATimeFromTheNoteAndCtrlRGoesBack)
{
    CReminderRenderer* view = Open(mId);
    view->mNote->ChangeValue("d:24122014");
    EXPECT_FALSE(CtrlKey(view, 'Q'));
    EXPECT_EQ(view->mCalendar->GetDate().FormatISODate(), "2014-12-24");
    EXPECT_EQ(view->mNote->GetValue(), "");
    EXPECT_TRUE(view->IsDirty());
    EXPECT_EQ(view->mDocument.mDescription, "");

    view->mNote->ChangeValue("t:1730");
    EXPECT_FALSE(CtrlKey(view, 'Q'));
    EXPECT_EQ(view->mTime->GetTextPart()->GetValue(), "05:30:00 PM");
    EXPECT_EQ(view->mNote->GetValue(), "");

    for (const char* note : {"remember the milk", "d:2412", "t:99xx"})
    {
        view->mNote->ChangeValue(note);
        EXPECT_TRUE(CtrlKey(view, 'Q')) << note;
        EXPECT_EQ(view->mNote->GetValue(), note);
    }

    // Ctrl+R: the controls return to the document, which holds them as the last check copied them; the
    // note's typing reaches it only then.
    EXPECT_FALSE(CtrlKey(view, 'R'));
    EXPECT_EQ(view->mNote->GetValue(), "");
    EXPECT_EQ(view->mCalendar->GetDate().FormatISODate(), "2014-12-24");
    EXPECT_EQ(view->mTime->GetTextPart()->GetValue(), "05:30:00 PM");
    EXPECT_TRUE(CtrlKey(view, 'S')) << "other keys go on";
}

// The alert cycle stores the last alert and the snooze of a reminder while an editor is open on it. The
// editor's save must not write back the copy it read when it opened: the alert already shown would
// come again, and a snooze just chosen would be lost.
class ReminderEditorWithCycleTest : public ReminderEditorTest
{
protected:
    std::unique_ptr<CReminderExtension> MakeExtension()
    {
        ExtensionInitStruct init;
        init.GetApplication() = &mApplication;
        init.GetMainWindow() = mFrame;
        return std::make_unique<CReminderExtension>(&init);
    }
    int Cycle(CReminderExtension& ext, DialogScript& script)
    {
        const size_t before = script.Shown().size();
        ext.OnTimer();
        return static_cast<int>(script.Shown().size() - before);
    }
};

TEST_F(ReminderEditorWithCycleTest, ASaveKeepsTheAlertAndTheSnoozeTheCycleStoredMeanwhile)
{
    // Daily at 09:00, shown 15 minutes ahead.
    Store(mId,
          [](CReminderDocument& doc)
          {
              doc.mMode = CReminderDocument::DAILY;
              doc.mDescription = "Before noon";
              doc.SetDateTime(wxDateTime(1, wxDateTime::Jan, 2026, 9, 0));
              doc.mRemindInAdvance = wxTimeSpan::Minutes(15);
              doc.mLastCalc = CDateTime();
          });
    SetClock(10, 8, 0, 0);
    auto ext = MakeExtension();
    DialogScript script;
    EXPECT_EQ(Cycle(*ext, script), 0);
    CReminderRenderer* view = Open(mId);

    SetClock(10, 8, 45, 20);
    script.Dialog<CRemindersDialog>(
        [](CRemindersDialog& dialog)
        {
            // A snooze of 5 minutes, the second row.
            auto* combo = wxDynamicCast(dialog.FindWindow(CRemindersDialog::ID_SNOOZE), wxComboBox);
            combo->SetSelection(1);
            wxCommandEvent event(wxEVT_COMBOBOX, CRemindersDialog::ID_SNOOZE);
            event.SetEventObject(combo);
            event.SetInt(1);
            combo->GetEventHandler()->ProcessEvent(event);
            return wxID_OK;
        },
        "Reminder alerts");
    ASSERT_EQ(Cycle(*ext, script), 1);
    const CReminderDocument afterAlert = Stored(mId);
    ASSERT_EQ(afterAlert.mLastAlert, CDateTime(wxDateTime(10, wxDateTime::Mar, 2026, 9, 0)));
    ASSERT_TRUE(afterAlert.mSnoozeStart.IsValid());

    // The host saves the open editor without an edit (a revision, say): the snooze stays.
    SetClock(10, 8, 46, 0);
    ASSERT_EQ(view->Save(true).mResult, RESULT_OK);
    const CReminderDocument unedited = Stored(mId);
    EXPECT_EQ(unedited.mLastAlert, afterAlert.mLastAlert);
    EXPECT_TRUE(unedited.mSnoozeStart.IsValid());
    EXPECT_EQ(unedited.mSnoozeDuration.GetMinutes(), afterAlert.mSnoozeDuration.GetMinutes());

    // An edit: the snooze goes, as every edited reminder loses it, but the alert stays shown.
    view->mNote->ChangeValue("Before noon, with the papers");
    ASSERT_TRUE(view->IsDirty());
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    const CReminderDocument edited = Stored(mId);
    EXPECT_EQ(edited.mLastAlert, afterAlert.mLastAlert);
    EXPECT_FALSE(edited.mSnoozeStart.IsValid());
    EXPECT_EQ(edited.mDescription, "Before noon, with the papers");

    // The next cycles show nothing until the next day's occurrence.
    SetClock(10, 8, 47, 0);
    EXPECT_EQ(Cycle(*ext, script), 0);
    SetClock(10, 8, 55, 0);
    EXPECT_EQ(Cycle(*ext, script), 0);
    EXPECT_TRUE(script.Done());
}

} // namespace
