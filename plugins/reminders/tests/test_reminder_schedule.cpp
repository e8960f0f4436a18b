// The next occurrence of each mode, under five system zones, against Python's zoneinfo: the clock is
// set to a wall-clock reading of the zone and the result must be the moment of the expected reading.
#include <gtest/gtest.h>

#include <tuple>

#include "reminder_document.h"
#include "zone_env.h"

using namespace Korvel;

namespace
{

// Checks reminder scheduling by running one table of cases in several time zones. For a zone, the
// readings in the table are turned into UTC seconds in one batch by an outside reference, then the
// clock is set to a case's starting moment and a fresh document calculates its next occurrence.
// The zone environment has to be in place before a document converts a reading, because the
// conversions use the local zone. The remaining tests fix one zone and clock, and cover damaged
// schedules, shifts between zones, empty values, and readings that a clock change skips or
// repeats.
struct ScheduleCase
{
    const char* name;
    uint32_t mode;
    const char* reminder; // the reminder's date-time, "YYYY-MM-DDTHH:MM:SS"
    // Weekdays for WEEKLY, counted from 0 for Sunday, or days of the month for MONTHLY; left empty
    // for the other modes.
    std::vector<uint16_t> days;
    // A reading in whichever zone is being tested, so one row stands for a different moment in
    // each zone.
    const char* now;
    const char* expected; // nullptr: no occurrence
    bool enabled = true;
};

// The list is built once and returned by reference, and its order matters: the test finds the
// moments of case i by position.
const std::vector<ScheduleCase>& Cases()
{
    using D = CReminderDocument;
    // Repeating modes take only part of the reminder's date: a daily one dated 2030 still falls
    // due on 2026-03-10 at 07:30. Days missing from a month or year are skipped, not moved: day 31
    // asked for on 5 April gives 31 May, and 29 February asked for in 2026 gives 2028. The rows
    // for the Berlin and Sydney clock changes run as ordinary days in zones without that change.
    static const std::vector<ScheduleCase> cases = {
        {"once ahead", D::ONCE, "2026-03-10T09:00:00", {}, "2026-03-10T08:59:30", "2026-03-10T09:00:00"},
        {"once past", D::ONCE, "2026-03-10T09:00:00", {}, "2026-03-10T09:00:30", nullptr},
        {"daily tomorrow", D::DAILY, "2020-01-01T07:30:00", {}, "2026-03-10T08:00:00", "2026-03-11T07:30:00"},
        {"daily today", D::DAILY, "2030-01-01T07:30:00", {}, "2026-03-10T07:00:00", "2026-03-10T07:30:00"},
        {"daily over the spring change",
         D::DAILY,
         "2026-01-01T07:30:00",
         {},
         "2026-03-28T22:00:00",
         "2026-03-29T07:30:00"},
        {"daily into the Berlin gap",
         D::DAILY,
         "2026-01-01T02:30:00",
         {},
         "2026-03-28T23:00:00",
         "2026-03-29T02:30:00"},
        {"daily into the Sydney gap",
         D::DAILY,
         "2026-01-01T02:30:00",
         {},
         "2026-10-03T23:00:00",
         "2026-10-04T02:30:00"},
        {"daily in the Berlin overlap",
         D::DAILY,
         "2026-01-01T02:30:00",
         {},
         "2026-10-25T00:00:00",
         "2026-10-25T02:30:00"},
        {"daily after the first of two",
         D::DAILY,
         "2026-01-01T02:30:00",
         {},
         "2026-10-25T02:31:00",
         "2026-10-26T02:30:00"},
        {"weekly Monday to Wednesday",
         D::WEEKLY,
         "2026-01-01T10:00:00",
         {0, 3},
         "2026-03-09T09:00:00",
         "2026-03-11T10:00:00"},
        {"weekly Thursday to Sunday",
         D::WEEKLY,
         "2026-01-01T10:00:00",
         {0, 3},
         "2026-03-12T09:00:00",
         "2026-03-15T10:00:00"},
        {"weekly Sunday late",
         D::WEEKLY,
         "2026-01-01T10:00:00",
         {0, 3},
         "2026-03-15T11:00:00",
         "2026-03-18T10:00:00"},
        {"weekly Monday only",
         D::WEEKLY,
         "2026-01-01T10:00:00",
         {1},
         "2026-03-09T11:00:00",
         "2026-03-16T10:00:00"},
        {"weekly none", D::WEEKLY, "2026-01-01T10:00:00", {}, "2026-03-09T11:00:00", nullptr},
        {"monthly 31 in April",
         D::MONTHLY,
         "2026-01-01T10:00:00",
         {31},
         "2026-04-05T09:00:00",
         "2026-05-31T10:00:00"},
        {"monthly 10 20 on 15th",
         D::MONTHLY,
         "2026-01-01T10:00:00",
         {10, 20},
         "2026-03-15T09:00:00",
         "2026-03-20T10:00:00"},
        {"monthly 10 20 on 25th",
         D::MONTHLY,
         "2026-01-01T10:00:00",
         {10, 20},
         "2026-03-25T09:00:00",
         "2026-04-10T10:00:00"},
        {"monthly 31 past January",
         D::MONTHLY,
         "2026-01-01T10:00:00",
         {31},
         "2026-01-31T11:00:00",
         "2026-03-31T10:00:00"},
        {"monthly 30 31 in December",
         D::MONTHLY,
         "2026-01-01T10:00:00",
         {30, 31},
         "2026-12-31T11:00:00",
         "2027-01-30T10:00:00"},
        {"yearly 29 February",
         D::YEARLY,
         "2024-02-29T08:00:00",
         {},
         "2026-06-01T09:00:00",
         "2028-02-29T08:00:00"},
        {"yearly passed today",
         D::YEARLY,
         "2020-03-15T08:00:00",
         {},
         "2026-03-15T09:00:00",
         "2027-03-15T08:00:00"},
        {"yearly later today",
         D::YEARLY,
         "2020-03-15T10:00:00",
         {},
         "2026-03-15T09:00:00",
         "2026-03-15T10:00:00"},
        {"disabled", D::DAILY, "2026-01-01T10:00:00", {}, "2026-03-15T09:00:00", nullptr, false},
    };
    return cases;
}

// The text must have all six fields. The seconds are read but dropped, because the result is set
// only to the minute: 09:00:30 becomes 09:00.
CDateTime Parse(const char* w)
{
    int y, mo, d, h, mi, s;
    sscanf(w, "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    CDateTime t;
    t.mYear = static_cast<uint16_t>(y);
    // wxDateTime counts months from 0, so "03" becomes 2, which is March.
    t.mMonth = static_cast<wxDateTime::Month>(mo - 1);
    t.mDay = static_cast<uint16_t>(d);
    t.mHour = static_cast<uint16_t>(h);
    t.mMinute = static_cast<uint16_t>(mi);
    return t;
}

// The parameter is a zone name, so each TEST_P below runs once per zone.
class ScheduleTest : public testing::TestWithParam<const char*>
{
};

TEST_P(ScheduleTest, NextOccurrenceOfEveryModeIsTheExpectedMoment)
{
    const char* zone = GetParam();
    // Two readings per case: the start at 2 * i and the expected result at 2 * i + 1.
    std::vector<std::string> walls;
    for (const auto& c : Cases())
    {
        walls.push_back(c.now);
        // A case without an occurrence repeats its start as a filler, which keeps the pairs
        // aligned for the cases after it.
        walls.push_back(c.expected ? c.expected : c.now);
    }
    const std::vector<long long> utc = ZoneinfoUtc(zone, walls);
    // The loop below indexes this list without further checks, so a short answer has to stop the
    // test here.
    ASSERT_EQ(utc.size(), walls.size()) << "python3 with zoneinfo did not run";
    CZoneEnvironment env(zone);
    for (size_t i = 0; i < Cases().size(); ++i)
    {
        const ScheduleCase& c = Cases()[i];
        const long long nowUtc = utc[2 * i];
        // The clock counts in milliseconds while the reference gives seconds. The moment is
        // captured by value, so the clock doesn't depend on a variable of this loop pass.
        tz::SetClockForTests([nowUtc] { return nowUtc * 1000; });
        CReminderDocument doc(nullptr);
        doc.mMode = c.mode;
        doc.mEnabled = c.enabled;
        doc.mDateTime = Parse(c.reminder);
        // The mode picks the set to fill; modes without days have an empty list and fill neither.
        for (uint16_t d : c.days)
            (c.mode == CReminderDocument::WEEKLY ? doc.mWeekdays : doc.mMonthDays).insert(d);
        const wxDateTime next = doc.CalcNextOccurrence();
        if (!c.expected)
        {
            EXPECT_FALSE(next.IsValid()) << zone << ": " << c.name;
            // The second moment of this pair is only the filler, so it must not be compared.
            continue;
        }
        ASSERT_TRUE(next.IsValid()) << zone << ": " << c.name;
        // wxDateTime holds milliseconds since 1970, hence the division before comparing with
        // seconds.
        EXPECT_EQ(next.GetValue().GetValue() / 1000, utc[2 * i + 1]) << zone << ": " << c.name;
    }
}

// The two clock readings lie 30 seconds before and after 09:00, so only the second pass may report
// expiry. The mode isn't set before the first check, which therefore relies on the mode a new
// document starts with.
TEST_P(ScheduleTest, OneShotExpiresOnceItsMinuteHasPassedWhateverItsState)
{
    const char* zone = GetParam();
    const std::vector<long long> utc = ZoneinfoUtc(zone, {"2026-03-10T08:59:30", "2026-03-10T09:00:30"});
    ASSERT_EQ(utc.size(), 2u);
    CZoneEnvironment env(zone);
    for (int i = 0; i < 2; ++i)
    {
        const long long now = utc[i];
        tz::SetClockForTests([now] { return now * 1000; });
        CReminderDocument doc(nullptr);
        doc.mDateTime = Parse("2026-03-10T09:00:00");
        doc.mEnabled = false;
        EXPECT_EQ(doc.IsExpiredOneShot(), i == 1) << zone;
        doc.mMode = CReminderDocument::DAILY;
        EXPECT_FALSE(doc.IsExpiredOneShot());
        // A date that does not exist is over, whatever the mode.
        doc.mDateTime.mMonth = wxDateTime::Feb;
        // Only month and day change, giving 30 February 2026 with the mode still DAILY; it must
        // count as expired at both clock readings.
        doc.mDateTime.mDay = 30;
        EXPECT_TRUE(doc.IsExpiredOneShot());
    }
}

// The zones differ in kind: UTC has no clock changes, Berlin and Sydney change in opposite
// seasons, and Kolkata is off by a half hour.
INSTANTIATE_TEST_SUITE_P(Zones, ScheduleTest,
                         testing::Values("UTC", "Europe/Berlin", "Australia/Sydney", "Asia/Kolkata",
                                         "America/Sao_Paulo"));

// Schedules that only damage produces end, with no occurrence, instead of holding the caller.
TEST(ScheduleDamageTest, ImpossibleDaysGiveNoOccurrence)
{
    CZoneEnvironment env("Europe/Berlin");
    tz::SetClockForTests([] { return tz::CivilSeconds(2026, 3, 1, 12, 0, 0) * 1000; });
    CReminderDocument doc(nullptr);
    doc.mMode = CReminderDocument::MONTHLY;
    // All three lie outside 1 to 31, so a search through the months can never meet one.
    doc.mMonthDays = {0, 32, 200};
    EXPECT_FALSE(doc.CalcNextOccurrence().IsValid());
    doc.mMode = CReminderDocument::WEEKLY;
    // Valid weekdays run from 0 to 6. The month days set above stay in the document, and the mode
    // decides which set counts.
    doc.mWeekdays = {7, 9};
    EXPECT_FALSE(doc.CalcNextOccurrence().IsValid());
    doc.mMode = CReminderDocument::YEARLY;
    doc.mDateTime.mMonth = wxDateTime::Feb;
    // Unlike 29 February, this day comes in no year, so looking further ahead can't help.
    doc.mDateTime.mDay = 30;
    EXPECT_FALSE(doc.CalcNextOccurrence().IsValid());
    doc.mMode = 9;
    EXPECT_FALSE(doc.CalcNextOccurrence().IsValid());
}

// Readings across zones: a record with bias -60 and none with bias 0, no daylight saving.
TEST(ZoneShiftTest, ShownInAnotherZoneTheDayMovesOnlyAcrossMidnight)
{
    CZoneEnvironment env("UTC");
    tz::SetClockForTests([] { return tz::CivilSeconds(2026, 3, 1, 12, 0, 0) * 1000; });
    CReminderDocument doc(nullptr);
    doc.mTimeZone = TIME_ZONE_INFORMATION();
    // Bias is the number of minutes to add to local time to get UTC, so -60 is a zone one hour
    // ahead: 23:30 there is 22:30 in UTC on the same day, but 00:30 is 23:30 the day before, a
    // shift of -1.
    doc.mTimeZone.Bias = -60;
    doc.mDateTime = Parse("2015-03-14T23:30:00");
    EXPECT_EQ(CDateTime(doc.GetDateTime_TzLocal()), Parse("2015-03-14T22:30:00"));
    EXPECT_EQ(doc.DetectDateShift(), 0);
    doc.mDateTime = Parse("2015-03-14T00:30:00");
    EXPECT_EQ(CDateTime(doc.GetDateTime_TzLocal()), Parse("2015-03-13T23:30:00"));
    EXPECT_EQ(doc.DetectDateShift(), -1);
    // With this set the reading is taken as it stands in any zone, so neither the time nor the day
    // moves.
    doc.mTzIndependent = 1;
    EXPECT_EQ(CDateTime(doc.GetDateTime_TzLocal()), Parse("2015-03-14T00:30:00"));
    EXPECT_EQ(doc.DetectDateShift(), 0);
    // Conversion has to be on again for the next step, which runs the other way: 12:00 local is
    // stored as 13:00.
    doc.mTzIndependent = 0;
    // Set from the local clock, kept in the original zone.
    doc.SetDateTime(Parse("2015-03-14T12:00:00"));
    EXPECT_EQ(doc.mDateTime, Parse("2015-03-14T13:00:00"));
}

TEST(DateTimeTest, NoneValueAndFields)
{
    CZoneEnvironment env("Europe/Berlin");
    EXPECT_EQ(FormatDateTime(wxInvalidDateTime), "---------");
    const wxDateTime t(14, wxDateTime::Mar, 2015, 21, 7, 45);
    const CDateTime c(t);
    EXPECT_EQ(c.mYear, 2015);
    // Months count from 0 here, but from 1 in the SYSTEMTIME checked below.
    EXPECT_EQ(c.mMonth, 2);
    EXPECT_EQ(c.mDay, 14);
    EXPECT_EQ(c.mHour, 21);
    EXPECT_EQ(c.mMinute, 7);
    // The 45 seconds are lost on the way through CDateTime.
    EXPECT_EQ(static_cast<wxDateTime>(c), wxDateTime(14, wxDateTime::Mar, 2015, 21, 7, 0));
    const CDateTime none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(static_cast<wxDateTime>(none).IsValid());
    EXPECT_TRUE(CDateTime(wxInvalidDateTime).IsNone());
    const SYSTEMTIME st = WxDateTimeToSystemTime(wxDateTime(4, wxDateTime::Jan, 2015, 10, 0, 0));
    // 4 January 2015 was a Sunday, which is 0.
    EXPECT_EQ(st.wDayOfWeek, 0);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_FALSE(ConvertBetweenTimeZones(wxInvalidDateTime, nullptr, nullptr).IsValid());
}

} // namespace

namespace
{

// A stored reading in the local gap is the first valid minute after it; one in the overlap is the first
// of its two moments, so a reminder is neither skipped nor raised twice.
TEST(DateTimeTest, ReadingsInTheGapAndTheOverlapResolveToOneMoment)
{
    CZoneEnvironment env("Europe/Berlin");
    // Berlin skips from 02:00 to 03:00 at 01:00 UTC on 29 March, so the first three readings share
    // that moment. On 25 October 02:30 comes twice, at 00:30 and 01:30 UTC, and the earlier
    // counts; 03:00 comes once, at 02:00 UTC.
    const std::vector<std::pair<const char*, int64_t>> cases = {
        {"2026-03-29T02:30:00", tz::CivilSeconds(2026, 3, 29, 1, 0, 0)},
        {"2026-03-29T02:00:00", tz::CivilSeconds(2026, 3, 29, 1, 0, 0)},
        {"2026-03-29T03:00:00", tz::CivilSeconds(2026, 3, 29, 1, 0, 0)},
        {"2026-10-25T02:30:00", tz::CivilSeconds(2026, 10, 25, 0, 30, 0)},
        {"2026-10-25T03:00:00", tz::CivilSeconds(2026, 10, 25, 2, 0, 0)},
    };
    for (const auto& [wall, utc] : cases) {
        const wxDateTime t = Parse(wall);
        ASSERT_TRUE(t.IsValid()) << wall;
        EXPECT_EQ(t.GetValue().GetValue() / 1000, utc) << wall;
    }
}

} // namespace
