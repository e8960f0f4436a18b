// The time-entry control as the user works it: key presses and spin clicks sent to its real windows,
// with the text, the selected field, the change events that reach the parent and the keys passed on.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "gui_pump.h"
#include "time_entry_ctrl.h"
#include "time_entry_rules.h"

namespace
{

using R = CTimeEntryRules;

// Each test drives one control on a real, shown frame, which stands in as the parent and counts
// the change events that reach it. The helpers work on the text part, since that is the window
// that takes the keys. mEvents starts at 0 for each test, as gtest builds a new fixture every
// time.
class TimeEntryCtrlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mFrame = new wxFrame(nullptr, wxID_ANY, "time");
        // The id 4711 belongs to the control and not to its text part, so finding it in an event
        // shows that the event speaks for the whole control.
        mCtrl = new MyTimeCtrl(mFrame, 4711, "05:00:00 AM", wxPoint(10, 10));
        // The binding has no id filter and sits on the frame: the event starts at the text part
        // and climbs to its parent, so the frame has to see it by propagation.
        mFrame->Bind(MY_EVT_TIME_CHANGE,
                     [this](MyTimeChangeEvent& event)
                     {
                         ++mEvents;
                         mLastEventText = event.GetText();
                         mLastEventId = event.GetId();
                     });
        mFrame->Show();
        Korvel::Testing::PumpEvents();
    }
    // A top-level window is ended with Destroy, which defers the deletion until pending events are
    // done; the control goes with the frame as its child.
    void TearDown() override { mFrame->Destroy(); }

    MyTextCtrl* Text() { return mCtrl->GetTextPart(); }
    // An empty selection only places the caret. The key handler reads the start of the selection,
    // so p decides which field the next key works on.
    void Caret(int p) { Text()->SetSelection(p, p); }
    // One key as the toolkit delivers it to the text part; true when it was passed on.
    bool Key(int code, bool shift = false)
    {
        // A hand-made event runs the handler at once, without a native key press behind it. No
        // character follows, so a change of text can come only from the control's own handler.
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_shiftDown = shift;
        event.SetEventObject(Text());
        Text()->GetEventHandler()->ProcessEvent(event);
        return event.GetSkipped();
    }
    // Every field is two characters wide, so the width is checked here as well: a bare caret or a
    // fully selected text fails even when its start is right.
    long SelectionStart()
    {
        long from = 0;
        long to = 0;
        Text()->GetSelection(&from, &to);
        EXPECT_EQ(to - from, 2);
        return from;
    }

    wxFrame* mFrame = nullptr;
    MyTimeCtrl* mCtrl = nullptr;
    int mEvents = 0;
    wxString mLastEventText;
    int mLastEventId = 0;
};

// One row types several keys in a row into the same text. texts needs an entry for each key, as
// the loop indexes both lists together.
struct TypingCase
{
    const char* name;
    const char* before;
    // Only the first key starts from this position; each later key starts from the selection that
    // the one before it left.
    int caret;
    std::vector<int> keys;
    bool shift;
    std::vector<const char*> texts; // the text after each key
    // Counts applied fields, not altered texts: a Tab that leaves the text as it was still adds
    // one.
    int events;
    // Compared only when the last key was not passed on.
    int selStart;
    bool lastPassedOn;
};

class TimeEntryTypingTest : public TimeEntryCtrlTest, public testing::WithParamInterface<TypingCase>
{
};

TEST_P(TimeEntryTypingTest, Keys)
{
    const TypingCase& c = GetParam();
    // ChangeValue raises no text event, and the control's own event is sent only by its key and
    // spin handling, so the count is still 0 when the first key arrives.
    Text()->ChangeValue(c.before);
    Caret(c.caret);
    bool passedOn = false;
    for (size_t i = 0; i < c.keys.size(); ++i)
    {
        passedOn = Key(c.keys[i], c.shift);
        EXPECT_EQ(Text()->GetValue(), c.texts[i]) << "after key " << i;
    }
    EXPECT_EQ(mEvents, c.events);
    EXPECT_EQ(passedOn, c.lastPassedOn);
    // A key that is passed on returns before the handler sets a selection, so the caret is still
    // bare and SelectionStart would fail its width check.
    if (!c.lastPassedOn)
        EXPECT_EQ(SelectionStart(), c.selStart);
    // The event has to carry the text as it stands after the edit, which holds only if the field
    // is written before the event is sent.
    if (mEvents > 0)
    {
        EXPECT_EQ(mLastEventText, Text()->GetValue());
        EXPECT_EQ(mLastEventId, 4711);
    }
}

// Typing 1 on hours "05" gives "51", above 12, so the field restarts as "01"; 2 then gives "12",
// which fits, while 5 would give "15" and restart as "05". Position 8 selects the seconds but
// takes no digit. Right from position 10 is held at 11, still in the half of the day, so the
// selection starts at 9.
const TypingCase kTyping[] = {
    {"HoursTwelve", "05:00:00 AM", 0, {'1', '2'}, false, {"01:00:00 AM", "12:00:00 AM"}, 2, 0, false},
    {"HoursFifteenStartsAnew",
     "05:00:00 AM",
     1,
     {'1', '5'},
     false,
     {"01:00:00 AM", "05:00:00 AM"},
     2,
     0,
     false},
    {"MinutesThirtySeven", "05:00:00 AM", 4, {'3', '7'}, false, {"05:03:00 AM", "05:37:00 AM"}, 2, 3, false},
    {"SecondsEditable", "05:00:00 AM", 6, {'4'}, false, {"05:00:04 AM"}, 1, 6, false},
    {"UpWrapsHours", "12:00:00 PM", 0, {R::KEY_UP}, false, {"00:00:00 PM"}, 1, 0, false},
    {"DownWrapsHours", "00:00:00 AM", 0, {R::KEY_DOWN}, false, {"12:00:00 AM"}, 1, 0, false},
    {"UpWrapsMinutes", "05:59:00 AM", 3, {R::KEY_UP}, false, {"05:00:00 AM"}, 1, 3, false},
    {"UpDownToggleHalfDay",
     "05:00:00 AM",
     9,
     {R::KEY_UP, R::KEY_DOWN},
     false,
     {"05:00:00 PM", "05:00:00 AM"},
     2,
     9,
     false},
    {"TabMovesRight",
     "05:00:00 AM",
     0,
     {R::KEY_TAB, R::KEY_TAB},
     false,
     {"05:00:00 AM", "05:00:00 AM"},
     2,
     6,
     false},
    {"TabOnHalfDayPassesOn", "05:00:00 AM", 9, {R::KEY_TAB}, false, {"05:00:00 AM"}, 1, 9, true},
    {"ShiftTabOnHoursPassesOn", "05:00:00 AM", 0, {R::KEY_TAB}, true, {"05:00:00 AM"}, 1, 0, true},
    {"LeftOnHoursStaysButSends", "05:00:00 AM", 0, {R::KEY_LEFT}, false, {"05:00:00 AM"}, 1, 0, false},
    {"RightOnHalfDayStaysButSends", "05:00:00 AM", 10, {R::KEY_RIGHT}, false, {"05:00:00 AM"}, 1, 9, false},
    {"DigitAtEightDoesNothing", "05:00:00 AM", 8, {'3'}, false, {"05:00:00 AM"}, 0, 6, false},
    {"DigitInHalfDayDoesNothing", "05:00:00 AM", 9, {'3'}, false, {"05:00:00 AM"}, 0, 9, false},
    {"PInANumberOnlySends", "05:00:00 AM", 3, {'p'}, false, {"05:00:00 AM"}, 1, 3, false},
    {"PAndASetTheHalfDay", "05:00:00 AM", 9, {'P', 'a'}, false, {"05:00:00 PM", "05:00:00 AM"}, 2, 9, false},
    {"OtherKeysTypeNothing",
     "05:00:00 AM",
     4,
     {'x', ' ', ':'},
     false,
     {"05:00:00 AM", "05:00:00 AM", "05:00:00 AM"},
     0,
     3,
     false},
};

// The row names become parts of the gtest names, so they must be unique and hold letters, digits
// or underscores only.
INSTANTIATE_TEST_SUITE_P(Typing, TimeEntryTypingTest, testing::ValuesIn(kTyping),
                         [](const testing::TestParamInfo<TypingCase>& info) { return info.param.name; });

// Keys typed on the keyboard reach the native field too: the field under the caret must still be there
// when the key is handled, not already deleted to make room for the character.
TEST_F(TimeEntryCtrlTest, TypedKeysShiftDigitsIntoTheSelectedField)
{
    // The simulator sends its keys to whichever window has the focus, so the frame and the text
    // part must have it before the first key.
    mFrame->Raise();
    Text()->SetFocus();
    Caret(0);
    Korvel::Testing::PumpEvents();
    wxUIActionSimulator sim;
    sim.MouseMove(Text()->GetScreenRect().GetLeftTop() + wxPoint(3, 3));
    Korvel::Testing::PumpEvents();
    // Set again after the events are pumped, as taking the focus can select the whole text.
    Caret(0);
    // The keys make the hours "01" then "12", Tab moves to the minutes, which become "03" then
    // "37", two Rights pass over the seconds to the half of the day, and p sets PM.
    for (int key : std::vector<int>{'1', '2', WXK_TAB, '3', '7', WXK_RIGHT, WXK_RIGHT, 'p'})
    {
        sim.Char(key);
        // Each key is handled before the next is sent, since every one builds on the text and
        // selection left by the last.
        Korvel::Testing::PumpEvents();
    }
    ASSERT_TRUE(Korvel::Testing::PumpUntil([this] { return Text()->GetValue() == "12:37:00 PM"; }))
        << Text()->GetValue();
    EXPECT_EQ(mCtrl->GetHour(), 12);
    EXPECT_EQ(mCtrl->GetMinute(), 37);
}

// Each step has to find the field again from the selection the previous step left, even though the
// button moves the focus to the text. The minutes go 00, 01, 02, 03 and then back to 02, with one
// event for each of the four steps.
TEST_F(TimeEntryCtrlTest, SpinButtonStepsTheSelectedFieldEveryTime)
{
    Caret(3);
    for (int i = 0; i < 3; ++i)
    {
        wxSpinEvent up(wxEVT_SPIN_UP, mCtrl->GetSpinPart()->GetId());
        up.SetEventObject(mCtrl->GetSpinPart());
        mCtrl->GetSpinPart()->GetEventHandler()->ProcessEvent(up);
    }
    EXPECT_EQ(Text()->GetValue(), "05:03:00 AM");
    EXPECT_EQ(SelectionStart(), 3);
    wxSpinEvent down(wxEVT_SPIN_DOWN, mCtrl->GetSpinPart()->GetId());
    down.SetEventObject(mCtrl->GetSpinPart());
    mCtrl->GetSpinPart()->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(Text()->GetValue(), "05:02:00 AM");
    EXPECT_EQ(mEvents, 4);
}

// Hour 24 is written like hour 0 and so reads back as 0; the other hours come back as they were
// given.
TEST_F(TimeEntryCtrlTest, SetTimeWritesWithoutAnEventAndReadsBackOnTheTwentyFourHourClock)
{
    const struct
    {
        int hour;
        const char* text;
        int readBack;
    } cases[] = {
        {0, "00:30:00 AM", 0}, {12, "12:30:00 PM", 12}, {13, "01:30:00 PM", 13}, {24, "00:30:00 AM", 0}};
    for (const auto& c : cases)
    {
        mCtrl->SetTime(c.hour, 30);
        EXPECT_EQ(Text()->GetValue(), c.text);
        EXPECT_EQ(mCtrl->GetHour(), c.readBack) << c.hour;
        EXPECT_EQ(mCtrl->GetMinute(), 30);
    }
    EXPECT_EQ(mEvents, 0);
    // The seconds can be edited, but the reading ignores them.
    Caret(6);
    // The last case left "00:30:00 AM", so 9 shifts into seconds "00" and gives "09".
    Key('9');
    EXPECT_EQ(Text()->GetValue(), "00:30:09 AM");
    EXPECT_EQ(mCtrl->GetHour(), 0);
    EXPECT_EQ(mCtrl->GetMinute(), 30);
}

// The parts are not children of the control, so nothing in the toolkit moves, hides or disables
// them along with it; the control has to pass each of these on itself.
TEST_F(TimeEntryCtrlTest, PartsAreSiblingsOverTheControlAndFollowShowAndEnable)
{
    EXPECT_EQ(Text()->GetParent(), mFrame);
    EXPECT_EQ(mCtrl->GetSpinPart()->GetParent(), mFrame);
    EXPECT_EQ(Text()->GetPosition(), wxPoint(10, 10));
    // IsThisEnabled asks for the window's own state, without regard to its parents. The empty
    // window is off while the text over it still works.
    EXPECT_FALSE(mCtrl->IsThisEnabled());
    EXPECT_TRUE(Text()->IsEnabled());
    const int textRight = Text()->GetPosition().x + Text()->GetSize().GetWidth();
    EXPECT_LE(textRight, mCtrl->GetSpinPart()->GetPosition().x);
    // The control's own rectangle covers both parts from the start, so that a window placed right of it
    // at once, as the editor lays out its page, clears them.
    auto* placed = new MyTimeCtrl(mFrame, wxID_ANY, "01:00:00 AM", wxPoint(10, 100));
    EXPECT_EQ(placed->GetRect().GetRight(), placed->GetSpinPart()->GetRect().GetRight());
    EXPECT_EQ(placed->GetPosition(), wxPoint(10, 100));
    // The whole text fits in the text part.
    EXPECT_GE(Text()->GetSize().GetWidth(), Text()->GetTextExtent("00:00:00 AM").GetWidth());
    // The control's own window was disabled from the start, so only the parts can show that the
    // call took effect.
    mCtrl->Enable(false);
    EXPECT_FALSE(Text()->IsEnabled());
    EXPECT_FALSE(mCtrl->GetSpinPart()->IsEnabled());
    mCtrl->Show(false);
    EXPECT_FALSE(Text()->IsShown());
    EXPECT_FALSE(mCtrl->GetSpinPart()->IsShown());
}

} // namespace
