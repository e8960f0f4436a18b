// reminders_bench: the next occurrence of 10,000 mixed reminders (every mode) kept in five zones, in
// microseconds per reminder, and the zone engine's conversions per second beside the C library doing
// the same readings with localtime_r and timegm, with their ratio. The process runs in Europe/Berlin.
//
//     build/bin/reminders_bench [--reminders 10000] [--conversions 1000000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "reminder_document.h"
#include "tz.h"

using namespace Korvel;

namespace
{

// The steady clock never steps back when the system time is set, so a difference of two readings
// is never negative.
double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sets TZ for the whole process and calls tzset so that the C library takes up the new value, then
// reads that zone. TZ stays changed after the return, so the last zone asked for remains the
// process's own.
TIME_ZONE_INFORMATION ZoneOf(const char* name)
{
    setenv("TZ", name, 1);
    tzset();
    return tz::MachineZone();
}

} // namespace

int main(int argc, char** argv)
{
    long reminders = 10000, conversions = 1000000;
    // Options are read in pairs, so an unknown name is skipped together with its value, and a last
    // name without a value is not read.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (!std::strcmp(argv[i], "--reminders"))
            reminders = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--conversions"))
            conversions = std::atol(argv[i + 1]);
    }
    std::vector<TIME_ZONE_INFORMATION> zones;
    // Berlin has to stay last: the MachineZone call below and the C library's loop both use the
    // zone this leaves set.
    for (const char* name : {"UTC", "Australia/Sydney", "Asia/Kolkata", "America/Sao_Paulo", "Europe/Berlin"})
        zones.push_back(ZoneOf(name));

    std::vector<CReminderDocument> docs;
    docs.reserve(reminders);
    for (long i = 0; i < reminders; ++i)
    {
        // The fields follow from the index, so every run measures the same set. Index 37 gives
        // mode 2, Asia/Kolkata, 10 February 2026 at 13:37, weekdays 2 and 5, and month days 7 and
        // 31. Days stop at 28 because every month has those.
        CReminderDocument doc(nullptr);
        doc.mMode = static_cast<uint32_t>(i % 5);
        doc.mTimeZone = zones[i % zones.size()];
        doc.mTzIndependent = i % 7 == 0;
        doc.mDateTime.mYear = static_cast<uint16_t>(2024 + i % 5);
        doc.mDateTime.mMonth = static_cast<wxDateTime::Month>(i % 12);
        doc.mDateTime.mDay = static_cast<uint16_t>(1 + i % 28);
        doc.mDateTime.mHour = static_cast<uint16_t>(i % 24);
        doc.mDateTime.mMinute = static_cast<uint16_t>(i % 60);
        doc.mWeekdays = {static_cast<uint16_t>(i % 7), static_cast<uint16_t>((i + 3) % 7)};
        doc.mMonthDays = {static_cast<uint16_t>(1 + i % 31), 31};
        docs.push_back(doc);
    }
    long found = 0;
    auto start = std::chrono::steady_clock::now();
    for (const auto& doc : docs)
        found += doc.CalcNextOccurrence().IsValid();
    const double calc = Seconds(start);
    std::printf(
        "CalcNextOccurrence: %ld reminders in 5 zones, %.2f us per reminder (%ld with an occurrence)\n",
        reminders, calc * 1e6 / reminders, found);

    const TIME_ZONE_INFORMATION berlin = tz::MachineZone();
    const int64_t base = tz::CivilSeconds(2026, 1, 1, 0, 0, 0);
    // Spreads the readings over a little more than a year, so that both summer-time changes are
    // crossed. With 1,000,000 conversions the step is 31 + 1 = 32 seconds.
    const int64_t step = 365LL * 86400 / conversions + 1;
    // Both loops add to this sum and its last digit is printed, so the compiler cannot drop the
    // conversions as unused.
    int64_t sum = 0;
    start = std::chrono::steady_clock::now();
    for (long i = 0; i < conversions; ++i)
    {
        SYSTEMTIME local;
        tz::UtcToLocal(&berlin, tz::CivilTime(base + i * step, 0), local);
        SYSTEMTIME utc;
        tz::LocalToUtc(&berlin, local, utc);
        sum += utc.wMinute;
    }
    const double engine = Seconds(start);
    start = std::chrono::steady_clock::now();
    for (long i = 0; i < conversions; ++i)
    {
        const time_t t = static_cast<time_t>(base + i * step);
        struct tm tm;
        localtime_r(&t, &tm);
        struct tm copy = tm;
        // A value of -1 makes mktime work out for itself whether summer time applies, as
        // LocalToUtc must from a bare local time. It works on a copy because mktime rewrites its
        // argument and timegm still needs the fields as read.
        copy.tm_isdst = -1;
        const time_t back = mktime(&copy);
        // timegm takes the local fields as UTC, so the difference is the zone's offset, 3600 in
        // winter and 7200 in summer.
        sum += timegm(&tm) - back;
    }
    const double libc = Seconds(start);
    // The ratio divides the C library's seconds by the engine's, so above 1 the engine is the
    // faster.
    std::printf("Conversions (UTC to Berlin and back): engine %.0f/s, C library %.0f/s, ratio %.2f (%lld)\n",
                conversions / engine, conversions / libc, libc / engine, static_cast<long long>(sum % 10));
    return 0;
}
