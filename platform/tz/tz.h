// Wall-clock time in the zone records that stored reminders carry: a bias and two yearly (or absolute)
// change dates with their biases. The engine converts between such a zone and universal time; the
// machine's zone is encoded into the same record from the system's zone data, so that a record made
// here and one stored elsewhere convert the same way.
//
// Readings that do not exist or exist twice are resolved so that no wall-clock time is skipped or
// taken twice: a reading in the gap when the clocks move forward becomes the moment of the change
// (the first valid minute after the gap); a reading in the overlap when they move back is the first
// of the two moments.
#pragma once

#include <cstdint>
#include <functional>

namespace Korvel
{

// Year, month 1-12, day of the week 0 Sunday-6 Saturday, day, hour, minute, second, milliseconds.
struct SYSTEMTIME
{
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

// UTC = local + Bias + StandardBias (or DaylightBias), in minutes. A change date with wYear 0 is a
// yearly rule: the wDay-th (1-4, 5 the last) wDayOfWeek of wMonth at the local time given; with wYear
// set it is a change in that year only. StandardDate.wMonth 0 means no daylight saving.
struct TIME_ZONE_INFORMATION
{
    int32_t Bias = 0;
    char16_t StandardName[32] = {};
    SYSTEMTIME StandardDate;
    int32_t StandardBias = 0;
    char16_t DaylightName[32] = {};
    SYSTEMTIME DaylightDate;
    int32_t DaylightBias = 0;
};

namespace tz
{

// Seconds of a wall-clock reading counted from 1970-01-01 00:00 of the same clock (no zone applied).
int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second);
// The reading of such a count; the day of the week is filled in.
SYSTEMTIME CivilTime(int64_t seconds, uint16_t milliseconds);
int DaysInMonth(int year, int month);

// False for a record that names no valid rule (a damaged record); the conversions refuse it.
bool IsValidZone(const TIME_ZONE_INFORMATION& zone);
// False for fields that form no date or time.
bool IsValidTime(const SYSTEMTIME& time);

// The universal time of a reading of the zone (null: the machine's zone); false for a damaged record
// or reading.
bool LocalToUtc(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME& local, SYSTEMTIME& utc);
// The reading of the zone (null: the machine's zone) at a universal time.
bool UtcToLocal(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME& utc, SYSTEMTIME& local);

// The machine's zone as a record, made from the system's zone data (TZ, tzdata) by scanning the
// current year for its changes. A zone with other than one daylight period a year is recorded with
// the offset it has now and no daylight saving.
TIME_ZONE_INFORMATION MachineZone();

// Milliseconds since 1970-01-01 00:00 UTC, from the clock.
int64_t NowUtcMillis();
SYSTEMTIME UtcNow();
// The machine zone's reading of the clock's time.
SYSTEMTIME LocalNow();

// Tests set a clock of their own; an empty function restores the system clock.
void SetClockForTests(std::function<int64_t()> utcMillis);

} // namespace tz
} // namespace Korvel
