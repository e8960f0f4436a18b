// The reminder editor's decisions as tables: the bottom message for the controls' state, the panel and
// hint of each mode, the remind-in-advance rows, the span texts and the Ctrl+Q note commands.
#include <gtest/gtest.h>

#include "reminder_renderer_rules.h"

using namespace Korvel;
using Rules = CReminderRendererRules;

namespace
{

// The 30 seconds matter: kPast is the same minute without them, the way a new item's time is
// stored, and so it already counts as past. kFuture is the next morning.
const wxDateTime kNow(10, wxDateTime::Mar, 2026, 12, 0, 30);
const wxDateTime kPast(10, wxDateTime::Mar, 2026, 12, 0);
const wxDateTime kFuture(11, wxDateTime::Mar, 2026, 9, 0);

const char* const kPastWarning = "Warning: The alert will not occur, because it occurs in the past.";
const char* const kNoWeekday =
    "Warning: The alert will not occur, because none of the weekdays are selected.";
const char* const kNoMonthDay =
    "Warning: The alert will not occur, because none of the month days are selected.";
const char* const kDisabled = "Warning: The alert will not occur, because it is not enabled.";
const char* const kEarlier =
    "Due to time zone change, the periodical alerts will occur one day earlier than configured.";
const char* const kLater =
    "Due to time zone change, the periodical alerts will occur one day later than configured.";
const char* const kUnsaved = "The reminder's changes will not be effective until you save the reminder item.";

// One state of the editor's controls and the two texts it must give. An empty text means that
// message is not shown. tzRow 0 is the zone-dependent choice and 1 the independent one; a
// dateShift of -1 means one day earlier and 1 one day later.
struct CheckCase
{
    const char* name;
    int mode;
    wxDateTime chosen;
    bool anyWeekday;
    bool anyMonthDay;
    bool enabled;
    int tzRow;
    int dateShift;
    bool changed;
    const char* warning;
    const char* info;
};

class EditorCheckTest : public testing::TestWithParam<CheckCase>
{
};

// Both texts are compared in each case, so a message that turns up in the wrong slot, or a second
// one beside the expected one, fails as well.
TEST_P(EditorCheckTest, ShowsAtMostOneMessage)
{
    const CheckCase& c = GetParam();
    Rules::Configuration config;
    config.mode = c.mode;
    config.chosen = c.chosen;
    config.now = kNow;
    config.anyWeekday = c.anyWeekday;
    config.anyMonthDay = c.anyMonthDay;
    config.enabled = c.enabled;
    config.tzRow = c.tzRow;
    config.dateShift = c.dateShift;
    config.changed = c.changed;
    const Rules::Messages m = Rules::CheckConfiguration(config);
    EXPECT_EQ(m.warning, c.warning);
    EXPECT_EQ(m.info, c.info);
}

// The rows pin the order of precedence: a warning hides both information texts, and the unsaved
// text replaces the zone shift. Being past counts only for mode 0, and a shift only for weekly and
// monthly with zone row 0. The weekly and monthly rows without a day have the other kind of day
// checked, so a check that looks at the wrong set fails.
const CheckCase kChecks[] = {
    // A new item: today at the current minute is earlier than now by its seconds.
    {"NewOnceItemIsInThePast", 0, kPast, false, false, true, 0, 0, false, kPastWarning, ""},
    {"OnceInTheFutureShowsNothing", 0, kFuture, false, false, true, 0, 0, false, "", ""},
    {"DisabledWinsOverPast", 0, kPast, false, false, false, 0, 0, false, kDisabled, ""},
    {"WeeklyWithoutWeekday", 2, kPast, false, true, true, 0, 0, true, kNoWeekday, ""},
    {"WeeklyWithAWeekdayShowsUnsaved", 2, kPast, true, false, true, 0, 0, true, "", kUnsaved},
    {"MonthlyWithoutMonthDay", 3, kFuture, true, false, true, 1, 0, false, kNoMonthDay, ""},
    {"DailyInThePastIsFine", 1, kPast, false, false, true, 0, 0, false, "", ""},
    {"YearlyInThePastIsFine", 4, kPast, false, false, true, 0, 0, false, "", ""},
    {"ZoneShiftEarlier", 2, kPast, true, false, true, 0, -1, false, "", kEarlier},
    {"ZoneShiftLater", 3, kPast, false, true, true, 0, 1, false, "", kLater},
    {"ZoneShiftOnlyForZoneDependent", 3, kPast, false, true, true, 1, 1, false, "", ""},
    {"ZoneShiftNotForDaily", 1, kPast, false, false, true, 0, 1, false, "", ""},
    {"UnsavedReplacesZoneShift", 2, kPast, true, false, true, 0, -1, true, "", kUnsaved},
    {"WarningHidesZoneShiftAndUnsaved", 2, kPast, true, false, false, 0, -1, true, kDisabled, ""},
    {"NoModeOnlyChecksEnabled", Rules::kNoMode, kPast, false, false, false, 0, 0, true, kDisabled, ""},
};

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Checks, EditorCheckTest, testing::ValuesIn(kChecks),
                         [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

TEST(EditorModeTest, EachModeShowsItsPanelAndHint)
{
    const struct
    {
        int mode;
        Rules::Panel panel;
        const char* hint;
    } cases[] = {
        {0, Rules::Panel::DATE, "Alert will occur once at the specified date and time."},
        {1, Rules::Panel::NONE, "Alert will occur every day at the specified time."},
        {2, Rules::Panel::WEEKDAYS, "Alert will occur every week at the specified weekdays and time."},
        {3, Rules::Panel::MONTH_DAYS,
         "Alert will occur every month at the specified days of the month and time."},
        {4, Rules::Panel::DATE, "Alert will occur every year at the specified day and time."},
    };
    for (const auto& c : cases)
    {
        Rules::Panel panel = Rules::Panel::NONE;
        // A text that no mode has, so a hint left unset is noticed.
        wxString hint = "before";
        EXPECT_TRUE(Rules::ModeUI(c.mode, panel, hint)) << c.mode;
        EXPECT_EQ(panel, c.panel) << c.mode;
        EXPECT_EQ(hint, c.hint) << c.mode;
    }
    // The panel starts as DATE here to show that an unknown mode still resets it to NONE, while
    // the hint keeps its old text.
    Rules::Panel panel = Rules::Panel::DATE;
    wxString hint = "before";
    EXPECT_FALSE(Rules::ModeUI(Rules::kNoMode, panel, hint));
    EXPECT_EQ(panel, Rules::Panel::NONE);
    EXPECT_EQ(hint, "before");
}

TEST(EditorRemindRowsTest, SpansChooseTheLargestRowNotAbove)
{
    // A span between two rows takes the lower one: 89 minutes stays on row 9, and 90 reaches row
    // 10, "1,5 hours". Less than a minute counts as row 0, anything above three hours stays on the
    // last row, 12, and a negative span lands there too.
    const struct
    {
        wxTimeSpan span;
        int row;
    } cases[] = {
        {wxTimeSpan::Minutes(0), 0},    {wxTimeSpan::Seconds(59), 0},   {wxTimeSpan::Minutes(1), 1},
        {wxTimeSpan::Minutes(2), 1},    {wxTimeSpan::Minutes(45), 8},   {wxTimeSpan::Minutes(89), 9},
        {wxTimeSpan::Minutes(90), 10},  {wxTimeSpan::Minutes(179), 11}, {wxTimeSpan::Minutes(180), 12},
        {wxTimeSpan::Minutes(200), 12}, {wxTimeSpan::Minutes(-5), 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rules::SelectionFromSpan(c.span), c.row) << c.span.GetMinutes();
    // Going from row to span and back must return the same row. This holds only while the rows'
    // spans rise strictly, as two equal spans would both choose one row.
    for (int row = 0; row < static_cast<int>(Rules::kRemindBeforehandCount); ++row)
        EXPECT_EQ(Rules::SelectionFromSpan(Rules::SpanFromSelection(row)), row);
    EXPECT_EQ(Rules::RemindBeforehandText(0), "Disabled");
    EXPECT_EQ(Rules::RemindBeforehandText(10), "1,5 hours");
    // Rows outside the list, on either side, give an empty span, the same as "Disabled".
    EXPECT_EQ(Rules::SpanFromSelection(13).GetValue(), 0);
    EXPECT_EQ(Rules::SpanFromSelection(-1).GetValue(), 0);
}

TEST(EditorSpanTextTest, WeeksDaysHoursOrMinutes)
{
    // The text names the largest unit that fits and the next smaller one, and drops the rest: 25
    // hours are 1 day and 1 hour. The smaller unit is written even when it is zero, and the units
    // stay plural after a 1.
    const struct
    {
        wxTimeSpan span;
        const char* text;
    } cases[] = {
        {wxTimeSpan::Minutes(5), "0 hours 5 minutes"},   {wxTimeSpan::Minutes(90), "1 hours 30 minutes"},
        {wxTimeSpan::Hours(25), "1 days 1 hours"},       {wxTimeSpan::Days(9), "1 weeks 2 days"},
        {wxTimeSpan::Seconds(40), "less than a minute"}, {wxTimeSpan::Hours(2), "2 hours 0 minutes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rules::FormatTimeSpan(c.span), c.text);
}

TEST(EditorNextOccurrenceTest, TestModeIsIsoAndOtherwiseNamesTheDay)
{
    // From kNow, 10 March 12:00:30, to this time is 1 day, 21 hours, 4 minutes and 30 seconds,
    // which gives the "1 days 21 hours" below.
    const wxDateTime at(12, wxDateTime::Mar, 2026, 9, 5);
    EXPECT_EQ(Rules::NextOccurrenceText(at, kNow, true), "2026-03-12 09:05:00");
    EXPECT_EQ(Rules::NextOccurrenceText(wxInvalidDateTime, kNow, true), "-");
    EXPECT_EQ(Rules::NextOccurrenceText(wxInvalidDateTime, kNow, false), "Next occurrence: Never");
    const wxString text = Rules::NextOccurrenceText(at, kNow, false);
    // The day's name is taken from the same formatting call, so the test does not depend on the
    // language. The date and time after it vary with the locale and are not compared.
    EXPECT_TRUE(text.StartsWith("Next occurrence: " + at.Format("%A") + " ")) << text;
    EXPECT_TRUE(text.EndsWith("(due in 1 days 21 hours)")) << text;
}

// For a date, a, b and c are day, month and year; for a time, a and b are hour and minute, and c
// is not compared.
struct NoteCase
{
    const char* note;
    Rules::NoteCommand::Kind kind;
    int a;
    int b;
    int c;
};

TEST(EditorNoteCommandTest, DateAndTimeNotes)
{
    using K = Rules::NoteCommand;
    // Months in wxDateTime count from 0, so the "12" in the note is expected as Dec, which is 11.
    // Text after the last digit is ignored, but the prefix must be lower case and each position a
    // digit, so a sign does not pass. The day must exist in its year: 29 February is taken for
    // 2024 and refused for 2023.
    const NoteCase cases[] = {
        {"d:24122014", K::DATE, 24, wxDateTime::Dec, 2014},
        {"d:29022024 and more", K::DATE, 29, wxDateTime::Feb, 2024},
        {"t:1730", K::TIME, 17, 30, 0},
        {"t:0000", K::TIME, 0, 0, 0},
        {"d:2412201", K::NONE, 0, 0, 0},  // digits missing
        {"d:24x22014", K::NONE, 0, 0, 0}, // not decimal
        {"d:29022023", K::NONE, 0, 0, 0}, // no such day
        {"d:24132014", K::NONE, 0, 0, 0},
        {"d:00122014", K::NONE, 0, 0, 0},
        {"t:2460", K::NONE, 0, 0, 0},
        {"t:17", K::NONE, 0, 0, 0},
        {"t:+730", K::NONE, 0, 0, 0},
        {"D:24122014", K::NONE, 0, 0, 0},
        {"call the bank", K::NONE, 0, 0, 0},
        {"", K::NONE, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        const Rules::NoteCommand command = Rules::ParseNoteCommand(c.note);
        EXPECT_EQ(command.kind, c.kind) << c.note;
        // For a refused note only the kind is checked; its other fields carry no promise.
        if (c.kind == K::DATE)
        {
            EXPECT_EQ(command.day, c.a) << c.note;
            EXPECT_EQ(command.month, c.b) << c.note;
            EXPECT_EQ(command.year, c.c) << c.note;
        }
        else if (c.kind == K::TIME)
        {
            EXPECT_EQ(command.hour, c.a) << c.note;
            EXPECT_EQ(command.minute, c.b) << c.note;
        }
    }
}

} // namespace
