// The keys of the time-entry control as a table: the text before, the caret, the key, and the text,
// selection and outcome after.
#include <gtest/gtest.h>

#include "time_entry_rules.h"

namespace
{

// One key on a fresh rules object, so no row depends on another and no window is needed.
struct KeyCase
{
    // Free text for the reader; the characters gtest does not allow are replaced when the suite is
    // set up.
    const char* name;
    const char* before;
    int caret;
    int key;
    bool shift;
    const char* after;
    // Not compared for a skipped key.
    int selStart;
    bool changed;
    bool skipped;
};

class TimeEntryKeyTest : public testing::TestWithParam<KeyCase>
{
};

TEST_P(TimeEntryKeyTest, Key)
{
    const KeyCase& c = GetParam();
    CTimeEntryRules rules(c.before, c.caret);
    // The outcome tells what the control must do, while the new text and selection are read from
    // the rules object afterwards.
    const auto out = rules.Key(c.key, c.shift);
    EXPECT_EQ(rules.Text(), c.after);
    EXPECT_EQ(out.changed, c.changed);
    EXPECT_EQ(out.skipped, c.skipped);
    // The control leaves the selection alone when a key is passed on, so it has no meaning in
    // those rows.
    if (!c.skipped)
    {
        EXPECT_EQ(rules.SelectionStart(), c.selStart);
        EXPECT_EQ(rules.SelectionEnd(), c.selStart + 2);
    }
}

using R = CTimeEntryRules;
// Stepping up from 12 gives 13, above the limit, and wraps to 00; stepping down from 00 gives -1
// and wraps to 12. Lower-case "pm" is compared in upper case, so it toggles to "AM". The field
// "ab" counts as 0 and steps up to "01". A Tab at either end is both changed and skipped: the
// field is applied first and the key then goes on.
const KeyCase kKeys[] = {
    {"digit shifts into the hour", "05:00:00 AM", 0, '1', false, "01:00:00 AM", 0, true, false},
    {"second digit within limit", "01:00:00 AM", 0, '2', false, "12:00:00 AM", 0, true, false},
    {"second digit above limit starts anew", "01:00:00 AM", 0, '5', false, "05:00:00 AM", 0, true, false},
    {"minutes take 37", "01:03:00 AM", 3, '7', false, "01:37:00 AM", 3, true, false},
    {"seconds edit", "01:03:00 AM", 6, '4', false, "01:03:04 AM", 6, true, false},
    {"digit at position 8 does nothing", "01:03:00 AM", 8, '4', false, "01:03:00 AM", 6, false, false},
    {"digit in AM/PM does nothing", "01:03:00 AM", 9, '4', false, "01:03:00 AM", 9, false, false},
    {"up wraps hours 12 to 00", "12:00:00 AM", 0, R::KEY_UP, false, "00:00:00 AM", 0, true, false},
    {"down wraps hours 00 to 12", "00:00:00 AM", 0, R::KEY_DOWN, false, "12:00:00 AM", 0, true, false},
    {"up wraps minutes 59 to 00", "01:59:00 AM", 3, R::KEY_UP, false, "01:00:00 AM", 3, true, false},
    {"up toggles AM", "01:00:00 AM", 9, R::KEY_UP, false, "01:00:00 PM", 9, true, false},
    {"down toggles pm", "01:00:00 pm", 10, R::KEY_DOWN, false, "01:00:00 AM", 9, true, false},
    {"Tab moves right", "01:00:00 AM", 0, R::KEY_TAB, false, "01:00:00 AM", 3, true, false},
    {"Shift+Tab moves left", "01:00:00 AM", 6, R::KEY_TAB, true, "01:00:00 AM", 3, true, false},
    {"Tab on AM/PM passes on", "01:00:00 AM", 9, R::KEY_TAB, false, "01:00:00 AM", 9, true, true},
    {"Shift+Tab on hours passes on", "01:00:00 AM", 0, R::KEY_TAB, true, "01:00:00 AM", 0, true, true},
    {"Left on hours stays", "01:00:00 AM", 0, R::KEY_LEFT, false, "01:00:00 AM", 0, true, false},
    {"Right on AM/PM stays", "01:00:00 AM", 9, R::KEY_RIGHT, false, "01:00:00 AM", 9, true, false},
    {"Right moves", "01:00:00 AM", 3, R::KEY_RIGHT, false, "01:00:00 AM", 6, true, false},
    {"P sets PM", "01:00:00 AM", 9, 'p', false, "01:00:00 PM", 9, true, false},
    {"A sets AM", "01:00:00 PM", 9, 'A', false, "01:00:00 AM", 9, true, false},
    {"P in a number field only sends an event", "01:00:00 AM", 3, 'P', false, "01:00:00 AM", 3, true, false},
    {"other key selects only", "01:00:00 AM", 4, 'x', false, "01:00:00 AM", 3, false, false},
    {"an unreadable field steps from 0", "ab:00:00 AM", 0, R::KEY_UP, false, "01:00:00 AM", 0, true, false},
};

INSTANTIATE_TEST_SUITE_P(Keys, TimeEntryKeyTest, testing::ValuesIn(kKeys),
                         [](const testing::TestParamInfo<KeyCase>& info)
                         {
                             // Turns "Shift+Tab moves left" into "Shift_Tab_moves_left". Two names
                             // that differ only in such characters would clash, so they must
                             // differ in a letter or digit.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Minute 59 steps to 60, above the limit, and wraps to 00. Nothing is carried, so the hour stays
// 11.
TEST(TimeEntryTest, SpinStepsTheSelectedField)
{
    CTimeEntryRules rules("11:59:00 AM", 3);
    EXPECT_TRUE(rules.Spin(true).changed);
    EXPECT_EQ(rules.Text(), "11:00:00 AM");
    EXPECT_EQ(rules.SelectionStart(), 3);
}

// Hours go out on the twelve-hour clock and must come back on the twenty-four-hour one: 23 is
// written as 11 PM and read as 11 + 12. Hour 24 is the exception, as it shares its text with hour
// 0.
TEST(TimeEntryTest, FormatAndReadBack)
{
    const struct
    {
        int hour;
        const char* text;
        int readBack;
    } cases[] = {{0, "00:05:00 AM", 0},
                 {12, "12:05:00 PM", 12},
                 {13, "01:05:00 PM", 13},
                 {24, "00:05:00 AM", 0},
                 {23, "11:05:00 PM", 23}};
    for (const auto& c : cases)
    {
        const wxString text = CTimeEntryRules::FormatTime(c.hour, 5);
        EXPECT_EQ(text, c.text) << c.hour;
        EXPECT_EQ(CTimeEntryRules::GetHour(text), c.readBack) << c.hour;
        EXPECT_EQ(CTimeEntryRules::GetMinute(text), 5);
    }
    // FormatTime writes midnight as "00" with AM, but a user can type 12 there, so both forms must
    // read as 0.
    EXPECT_EQ(CTimeEntryRules::GetHour("12:00:00 AM"), 0);
    // Likewise noon reads as 12 from "00" with PM, as 0 + 12, and from "12" with PM.
    EXPECT_EQ(CTimeEntryRules::GetHour("00:00:00 PM"), 12);
}

} // namespace
