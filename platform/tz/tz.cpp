/*
 * Converts between universal and wall-clock time under a zone record of biases and change dates,
 * and builds such a record for the machine from the C library's zone data. Conversions validate
 * the record and the reading, turn the fields into seconds since 1970, shift them by the offset in
 * force and split them into fields again. A null zone stands for MachineZone, which is cached by
 * year and TZ value. Offsets taken from a record are seconds to add to local time to reach UTC,
 * the opposite sign of tm_gmtoff.
 */
#include "tz.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/time.h>

namespace Korvel
{
namespace tz
{
namespace
{

// Counts years from March, so that the leap day falls at the end of a year, in eras of 400 years
// or 146097 days. For 1970-01-01 the year becomes 1969: era 4, year 369 of the era, day 306 of the
// year, which makes 584388 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // Days since 1970-01-01 of a proleptic Gregorian date.
    y -= m <= 2;
    // Division truncates towards zero; taking off 399 first makes negative years round down.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil. Day 0 gives era 4, day 135080 of the era, year 369, day 306 and
// March-based month 10, which is 1 January 1970.
void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year of the era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, hence the added one.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Rounds down where plain division rounds towards zero: FloorDiv(-1, 86400) is -1, so the last
// second before 1970 falls on day -1.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool IsValidChangeDate(const SYSTEMTIME& date)
{
    if (date.wMonth < 1 || date.wMonth > 12 || date.wHour > 23 || date.wMinute > 59 || date.wSecond > 59)
        return false;
    // In a yearly rule wDay is the week from 1 to 5; with a year set it is a day of the month.
    if (date.wYear == 0)
        return date.wDayOfWeek <= 6 && date.wDay >= 1 && date.wDay <= 5;
    return date.wDay >= 1 && date.wDay <= DaysInMonth(date.wYear, date.wMonth);
}

bool HasDaylightSaving(const TIME_ZONE_INFORMATION& zone)
{
    return zone.StandardDate.wMonth != 0;
}

// The wall-clock seconds of a change in a year, or false when the change does not happen that year.
bool ChangeInYear(const SYSTEMTIME& date, int year, int64_t& wall)
{
    int day = date.wDay;
    if (date.wYear != 0)
    {
        if (date.wYear != year)
            return false;
    }
    else
    {
        const int64_t first = DaysFromCivil(year, date.wMonth, 1);
        // Adding 11 keeps the sum positive for days before 1970, where the remainder can go down
        // to -6.
        const int firstDow = static_cast<int>(((first % 7) + 11) % 7); // 1970-01-01 was a Thursday (4)
        // The last Sunday of October 2026: the 1st is a Thursday, so the first Sunday is the 4th,
        // and week 5 gives 32. The loop takes that back to 25.
        day = 1 + (date.wDayOfWeek - firstDow + 7) % 7 + 7 * (date.wDay - 1);
        while (day > DaysInMonth(year, date.wMonth))
            day -= 7;
    }
    wall = CivilSeconds(year, date.wMonth, day, date.wHour, date.wMinute, date.wSecond);
    return true;
}

int StandardOffset(const TIME_ZONE_INFORMATION& z)
{
    return (z.Bias + z.StandardBias) * 60;
}
int DaylightOffset(const TIME_ZONE_INFORMATION& z)
{
    return (z.Bias + z.DaylightBias) * 60;
}

// The universal times at which daylight saving starts and ends in a year (false: none that year).
bool Changes(const TIME_ZONE_INFORMATION& z, int year, int64_t& start, int64_t& end)
{
    int64_t wallStart = 0, wallEnd = 0;
    // Both dates must fall in the year; with just one of them the year counts as having no
    // daylight saving.
    if (!ChangeInYear(z.DaylightDate, year, wallStart) || !ChangeInYear(z.StandardDate, year, wallEnd))
        return false;
    start = wallStart + StandardOffset(z); // the start date is read on the standard clock
    end = wallEnd + DaylightOffset(z);     // the end date on the daylight clock
    return true;
}

int YearOfUtc(int64_t utc)
{
    int y, m, d;
    CivilFromDays(FloorDiv(utc, 86400), y, m, d);
    return y;
}

bool IsDaylight(const TIME_ZONE_INFORMATION& z, int64_t utc)
{
    if (!HasDaylightSaving(z))
        return false;
    // The year is taken on the standard clock, since the rules are local: late on 31 December UTC
    // it is already the next year in Sydney.
    const int year = YearOfUtc(utc - StandardOffset(z));
    int64_t start = 0, end = 0;
    if (!Changes(z, year, start, end))
        return false;
    if (start < end)
        return utc >= start && utc < end;
    return utc >= start || utc < end; // southern hemisphere: the period spans the new year
}

int64_t OffsetAt(const TIME_ZONE_INFORMATION& z, int64_t utc)
{
    return IsDaylight(z, utc) ? DaylightOffset(z) : StandardOffset(z);
}

// Tries the reading with both offsets and keeps a result whose own moment has that offset in
// force. An ordinary reading fits one, an overlap both and a gap neither.
bool LocalSecondsToUtc(const TIME_ZONE_INFORMATION& z, int64_t wall, int64_t& utc)
{
    const int64_t asStandard = wall + StandardOffset(z);
    const int64_t asDaylight = wall + DaylightOffset(z);
    const bool standardOk = !IsDaylight(z, asStandard);
    const bool daylightOk = HasDaylightSaving(z) && IsDaylight(z, asDaylight);
    if (standardOk && daylightOk)
    {
        utc = std::min(asStandard, asDaylight); // overlap: the first of the two moments
        return true;
    }
    if (standardOk || daylightOk)
    {
        utc = standardOk ? asStandard : asDaylight;
        return true;
    }
    // A gap: the moment of the change that lies between the two readings, whose reading is the first
    // valid time after the gap.
    const int64_t lo = std::min(asStandard, asDaylight), hi = std::max(asStandard, asDaylight);
    // The neighbouring years are searched too, as a change near the new year may belong to a year
    // other than that of the reading.
    const int year = YearOfUtc(wall);
    for (int y = year - 1; y <= year + 1; ++y)
    {
        int64_t start = 0, end = 0;
        if (!Changes(z, y, start, end))
            continue;
        for (int64_t change : {start, end})
            if (change >= lo && change <= hi)
            {
                utc = change;
                return true;
            }
    }
    utc = asStandard;
    return true;
}

// Guards gCache. The clock needs a mutex of its own because BuildMachineZone calls NowUtcMillis
// while this one is held; sharing it would deadlock.
std::mutex gMutex;
std::mutex gClockMutex;
std::function<int64_t()> gClock;

struct ZoneCache
{
    bool filled = false;
    std::string tzValue;
    int year = 0;
    TIME_ZONE_INFORMATION zone;
};
ZoneCache gCache;

// Seconds east of UTC, so positive for Berlin, where Bias is negative.
long GmtOffset(time_t t)
{
    struct tm tm;
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

// The first second at which the offset differs from the one at lo, given that it differs at hi.
time_t FindChange(time_t lo, time_t hi)
{
    const long before = GmtOffset(lo);
    // Halves the span while lo keeps the old offset and hi does not. The span must hold a single
    // change; one hour takes about 12 steps.
    while (hi - lo > 1)
    {
        const time_t mid = lo + (hi - lo) / 2;
        if (GmtOffset(mid) == before)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

void SetName(char16_t (&target)[32], const char* name)
{
    // Zone abbreviations are ASCII; anything else is kept as '?' rather than decoded.
    size_t i = 0;
    // Stops at 31 characters to leave room for the terminating zero.
    for (; name && name[i] && i < 31; ++i)
        target[i] = static_cast<unsigned char>(name[i]) < 0x80 ? static_cast<char16_t>(name[i]) : u'?';
    target[i] = 0;
}

// A change at a wall-clock reading, as a yearly rule: the nth weekday of the month, 5 for the last.
SYSTEMTIME RuleOf(int64_t wall)
{
    SYSTEMTIME t = CivilTime(wall, 0);
    const int dim = DaysInMonth(t.wYear, t.wMonth);
    const uint16_t day = t.wDay;
    // The 25th of a 31-day month is a fourth weekday but also the last, as 25 + 7 > 31, so it
    // becomes 5. The 4th gives (4 - 1) / 7 + 1 = 1.
    t.wDay = day + 7 > dim ? 5 : static_cast<uint16_t>((day - 1) / 7 + 1);
    t.wYear = 0;
    return t;
}

TIME_ZONE_INFORMATION BuildMachineZone(int year)
{
    // localtime_r need not read TZ again by itself, so a changed variable must be taken in here.
    tzset();
    TIME_ZONE_INFORMATION z;
    const time_t from = static_cast<time_t>(CivilSeconds(year, 1, 1, 0, 0, 0)) - 86400;
    const time_t to = static_cast<time_t>(CivilSeconds(year + 1, 1, 1, 0, 0, 0)) + 86400;
    time_t changes[8];
    int count = 0;
    long offset = GmtOffset(from);
    // Compares the offset hour by hour and hands each hour with a difference to FindChange for the
    // exact second.
    for (time_t t = from + 3600; t <= to && count < 8; t += 3600)
    {
        const long now = GmtOffset(t);
        if (now != offset)
        {
            changes[count++] = FindChange(t - 3600, t);
            offset = now;
        }
    }
    // Keep the changes of the year itself (the margins only make sure none at the edge is missed).
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        // A change belongs to the local year of the last second before it.
        struct tm tm;
        const time_t before = changes[i] - 1;
        localtime_r(&before, &tm);
        if (tm.tm_year + 1900 == year)
            changes[kept++] = changes[i];
    }
    count = kept;
    SetName(z.StandardName, tzname[0]);
    SetName(z.DaylightName, tzname[1]);
    // A record can hold one daylight period, so any other number of changes falls through to the
    // fixed offset below.
    if (count == 2)
    {
        struct tm a, b;
        localtime_r(&changes[0], &a);
        localtime_r(&changes[1], &b);
        // The daylight flag decides; when both changes carry the same flag, the larger offset
        // counts as daylight.
        const bool firstStartsDaylight =
            a.tm_isdst > 0 || (a.tm_isdst == b.tm_isdst && a.tm_gmtoff > b.tm_gmtoff);
        const time_t start = firstStartsDaylight ? changes[0] : changes[1];
        const time_t end = firstStartsDaylight ? changes[1] : changes[0];
        const long standardOffset = GmtOffset(start - 1), daylightOffset = GmtOffset(start);
        // The end must lead back to the offset from before the start, or the pair is no yearly
        // cycle.
        if (GmtOffset(end) == standardOffset && daylightOffset != standardOffset)
        {
            z.Bias = static_cast<int32_t>(-standardOffset / 60);
            z.StandardBias = 0;
            z.DaylightBias = static_cast<int32_t>(-(daylightOffset - standardOffset) / 60);
            // Each rule uses the offset in force before its change. For Berlin both changes come
            // at 01:00 UTC, which gives 02:00 for the start and 03:00 for the end.
            z.DaylightDate = RuleOf(static_cast<int64_t>(start) + standardOffset);
            z.StandardDate = RuleOf(static_cast<int64_t>(end) + daylightOffset);
            return z;
        }
    }
    const time_t now = static_cast<time_t>(FloorDiv(NowUtcMillis(), 1000));
    // No usable pair of changes: the offset of this moment holds for the whole record, under the
    // name now in use.
    z.Bias = static_cast<int32_t>(-GmtOffset(now) / 60);
    struct tm tm;
    localtime_r(&now, &tm);
    if (tm.tm_isdst > 0)
        SetName(z.StandardName, tzname[1]);
    z.DaylightName[0] = 0;
    return z;
}

int64_t SystemMillis()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

} // namespace

int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second)
{
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

SYSTEMTIME CivilTime(int64_t seconds, uint16_t milliseconds)
{
    const int64_t days = FloorDiv(seconds, 86400);
    // From 0 to 86399 even before 1970, because days was rounded down: second -1 gives 23:59:59 on
    // 31 December 1969.
    const int64_t rest = seconds - days * 86400;
    int y, m, d;
    CivilFromDays(days, y, m, d);
    SYSTEMTIME t;
    t.wYear = static_cast<uint16_t>(y);
    t.wMonth = static_cast<uint16_t>(m);
    t.wDay = static_cast<uint16_t>(d);
    t.wDayOfWeek = static_cast<uint16_t>(((days % 7) + 11) % 7);
    t.wHour = static_cast<uint16_t>(rest / 3600);
    t.wMinute = static_cast<uint16_t>(rest / 60 % 60);
    t.wSecond = static_cast<uint16_t>(rest % 60);
    t.wMilliseconds = milliseconds;
    return t;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Zero days make every day check against such a month fail.
    if (month < 1 || month > 12)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return days[month - 1] + (month == 2 && leap);
}

// The weekday is not checked, and the conversions do not read it from a reading.
bool IsValidTime(const SYSTEMTIME& t)
{
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59 &&
           t.wMilliseconds <= 999;
}

bool IsValidZone(const TIME_ZONE_INFORMATION& z)
{
    // Offsets beyond a day are no zone; the limits also keep the arithmetic far from overflow.
    const auto inRange = [](int32_t minutes) { return minutes >= -1440 && minutes <= 1440; };
    if (!inRange(z.Bias) || !inRange(z.StandardBias) || !inRange(z.DaylightBias))
        return false;
    // Without daylight saving the change dates are not used, so their contents do not matter.
    if (!HasDaylightSaving(z))
        return true;
    return IsValidChangeDate(z.StandardDate) && IsValidChangeDate(z.DaylightDate);
}

bool LocalToUtc(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME& local, SYSTEMTIME& utc)
{
    const TIME_ZONE_INFORMATION z = zone ? *zone : MachineZone();
    if (!IsValidZone(z) || !IsValidTime(local))
        return false;
    int64_t seconds = 0;
    LocalSecondsToUtc(
        z, CivilSeconds(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond),
        seconds);
    utc = CivilTime(seconds, local.wMilliseconds);
    return true;
}

bool UtcToLocal(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME& utc, SYSTEMTIME& local)
{
    const TIME_ZONE_INFORMATION z = zone ? *zone : MachineZone();
    if (!IsValidZone(z) || !IsValidTime(utc))
        return false;
    const int64_t seconds =
        CivilSeconds(utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
    // The offset leads from local to UTC, so it is subtracted here: for Berlin in July 10:00 - (-2
    // h) = 12:00.
    local = CivilTime(seconds - OffsetAt(z, seconds), utc.wMilliseconds);
    return true;
}

TIME_ZONE_INFORMATION MachineZone()
{
    const int year = YearOfUtc(FloorDiv(NowUtcMillis(), 1000));
    const char* tzValue = std::getenv("TZ");
    // The "=" keeps a TZ that is set but empty apart from one that is not set.
    const std::string key = tzValue ? std::string("=") + tzValue : std::string();
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gCache.filled || gCache.year != year || gCache.tzValue != key)
    {
        gCache.zone = BuildMachineZone(year);
        gCache.year = year;
        gCache.tzValue = key;
        gCache.filled = true;
    }
    return gCache.zone;
}

int64_t NowUtcMillis()
{
    std::function<int64_t()> clock;
    {
        std::lock_guard<std::mutex> lock(gClockMutex);
        // Copied under the lock and called outside it, so a clock function may itself use the
        // clock calls.
        clock = gClock;
    }
    return clock ? clock() : SystemMillis();
}

SYSTEMTIME UtcNow()
{
    const int64_t ms = NowUtcMillis();
    // Rounding down keeps the milliseconds between 0 and 999 for times before 1970 as well.
    return CivilTime(FloorDiv(ms, 1000), static_cast<uint16_t>(ms - FloorDiv(ms, 1000) * 1000));
}

SYSTEMTIME LocalNow()
{
    SYSTEMTIME local;
    UtcToLocal(nullptr, UtcNow(), local);
    return local;
}

// An empty function brings the system clock back. The cached zone needs no reset, as MachineZone
// compares the year at each call.
void SetClockForTests(std::function<int64_t()> utcMillis)
{
    std::lock_guard<std::mutex> lock(gClockMutex);
    gClock = std::move(utcMillis);
}

} // namespace tz
} // namespace Korvel
