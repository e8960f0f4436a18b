// The zone engine against an independent computation (Python's zoneinfo over the system's tzdata),
// under several system zones, and the resolution of readings in a gap or an overlap.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tz.h"

using namespace Korvel;

namespace
{

// Milliseconds of 15 June 2026, 12:00 UTC. MachineZone builds its rules for the year of the clock,
// so this must stay in 2026, the year whose changes the script lists.
const int64_t kJune2026 = tz::CivilSeconds(2026, 6, 15, 12, 0, 0) * 1000;

// Reads the fields as plain calendar seconds with no zone applied, so one helper serves local and
// universal values. Milliseconds and the weekday are left out of the comparison.
int64_t Seconds(const SYSTEMTIME& t)
{
    return tz::CivilSeconds(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}
// The inverse of Seconds, with zero milliseconds.
SYSTEMTIME At(int64_t seconds)
{
    return tz::CivilTime(seconds, 0);
}

// Puts the process under one zone and a fixed clock for the life of the object. Both settings are
// process-wide, so hold one such object at a time: the destructor of an inner one would also drop
// the clock of the outer one.
class ZoneEnvironment
{
public:
    explicit ZoneEnvironment(const char* zone)
    {
        // The old value is copied into mOld because setenv may change the storage that getenv
        // points to. mHadOld tells an unset TZ from an empty one, so that the destructor can bring
        // back either state.
        const char* old = std::getenv("TZ");
        mHadOld = old != nullptr;
        if (old)
            mOld = old;
        setenv("TZ", zone, 1);
        tzset();
        tz::SetClockForTests([] { return kJune2026; });
    }
    ~ZoneEnvironment()
    {
        tz::SetClockForTests(nullptr);
        if (mHadOld)
            setenv("TZ", mOld.c_str(), 1);
        else
            unsetenv("TZ");
        // Comes after the variable is back, so that the C library's zone data follows it for the
        // next test.
        tzset();
    }

private:
    bool mHadOld = false;
    std::string mOld;
};

// Python prints "U <utc> <local>" for universal instants across the year and "L <local> <utc>" for
// readings around every change; a reading in a gap expects its next valid minute, one in an overlap
// the first of its two moments (fold 0). Times are seconds of the wall clock from 1970.
const char* kScript = R"PY(
import sys
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo
z = ZoneInfo(sys.argv[1])
epoch = datetime(1970, 1, 1)
def wall(d): return int((d.replace(tzinfo=None) - epoch).total_seconds())
def utc_of(naive): return int(naive.replace(tzinfo=z, fold=0).timestamp())
def exists(naive):
    back = datetime.fromtimestamp(utc_of(naive), z).replace(tzinfo=None)
    return back == naive
start = int(datetime(2026, 1, 1, tzinfo=timezone.utc).timestamp())
end = int(datetime(2027, 1, 1, tzinfo=timezone.utc).timestamp())
changes = []
prev = None
for u in range(start, end, 600):
    off = datetime.fromtimestamp(u, z).utcoffset()
    if prev is not None and off != prev: changes.append(u)
    prev = off
for u in list(range(start + 1234, end, 97 * 3600 + 17)) + [c + d for c in changes for d in range(-7200, 7201, 300)]:
    print("U", u, wall(datetime.fromtimestamp(u, z)))
locals_ = [epoch + timedelta(seconds=wall(datetime.fromtimestamp(u, z))) for u in range(start + 999, end, 61 * 3600)]
for c in changes:
    before = datetime.fromtimestamp(c - 1, z).replace(tzinfo=None)
    for m in range(-120, 121, 10): locals_.append(before.replace(second=0) + timedelta(minutes=m))
for naive in locals_:
    probe = naive
    while not exists(probe): probe += timedelta(minutes=1)
    print("L", wall(naive), utc_of(probe))
print("C", len(changes))
)PY";

struct Expected
{
    // Pairs of given and expected seconds: universal and local in the first list, wall-clock
    // reading and universal in the second.
    std::vector<std::pair<int64_t, int64_t>> utcToLocal, localToUtc;
    // Stays -1 until the script's last line arrives, so a python3 that is missing or broke off
    // differs from a zone with 0 changes.
    int changes = -1;
};

// Runs the script from a temporary file and sorts its output into the two lists. The zone goes in
// as an argument, not through TZ, so the result does not hang on the environment set later. When
// no temporary file can be made, the empty result with changes at -1 comes back.
Expected RunPython(const char* zone)
{
    Expected e;
    char path[] = "/tmp/tz_check_XXXXXX";
    // mkstemp writes the chosen name over the X's, so path must be a writable array; it then names
    // the file for python3 and for remove.
    const int fd = mkstemp(path);
    if (fd < 0)
        return e;
    FILE* f = fdopen(fd, "w");
    fputs(kScript, f);
    fclose(f);
    const std::string command = std::string("python3 ") + path + " " + zone;
    FILE* p = popen(command.c_str(), "r");
    char kind = 0;
    long long a = 0, b = 0;
    char line[128];
    while (p && fgets(line, sizeof line, p))
    {
        // "U 10 20" fills three fields and goes to a list by its letter. "C 2" fills two, so it
        // fails this test and is read below as the count of changes.
        if (sscanf(line, "%c %lld %lld", &kind, &a, &b) == 3)
            (kind == 'U' ? e.utcToLocal : e.localToUtc).emplace_back(a, b);
        else if (sscanf(line, "C %lld", &a) == 1)
            e.changes = static_cast<int>(a);
    }
    if (p)
        pclose(p);
    remove(path);
    return e;
}

class MachineZoneTest : public testing::TestWithParam<const char*>
{
};

TEST_P(MachineZoneTest, AgreesWithZoneinfoAcrossTheYearAndAroundEveryChange)
{
    const Expected expected = RunPython(GetParam());
    // Without this stop, empty lists would let both loops pass with nothing checked.
    ASSERT_GE(expected.changes, 0) << "python3 with zoneinfo did not run";
    ZoneEnvironment env(GetParam());
    const TIME_ZONE_INFORMATION machine = tz::MachineZone();
    // Change dates are expected in the record just when the year has two changes; month 0 marks a
    // fixed offset, as for UTC with its 0 changes.
    EXPECT_EQ(machine.StandardDate.wMonth != 0, expected.changes == 2);
    for (const auto& [utc, local] : expected.utcToLocal)
    {
        SYSTEMTIME out;
        ASSERT_TRUE(tz::UtcToLocal(nullptr, At(utc), out));
        EXPECT_EQ(Seconds(out), local) << GetParam() << " utc " << utc;
    }
    for (const auto& [local, utc] : expected.localToUtc)
    {
        SYSTEMTIME out;
        ASSERT_TRUE(tz::LocalToUtc(nullptr, At(local), out));
        EXPECT_EQ(Seconds(out), utc) << GetParam() << " local " << local;
        // The record itself converts as the null zone does.
        SYSTEMTIME viaRecord;
        ASSERT_TRUE(tz::LocalToUtc(&machine, At(local), viaRecord));
        EXPECT_EQ(Seconds(viaRecord), utc);
    }
}

// Berlin has its daylight period inside one year and Sydney across the new year; Kolkata brings an
// offset that is not a whole number of hours, and Sao Paulo one west of Greenwich.
INSTANTIATE_TEST_SUITE_P(Zones, MachineZoneTest,
                         testing::Values("UTC", "Europe/Berlin", "Australia/Sydney", "Asia/Kolkata",
                                         "America/Sao_Paulo"));

TEST(MachineZoneTest, BerlinIsEncodedAsTheLastSundayRules)
{
    ZoneEnvironment env("Europe/Berlin");
    const TIME_ZONE_INFORMATION z = tz::MachineZone();
    // Bias is the number of minutes to add to local time to reach UTC, so a clock one hour ahead
    // has -60. DaylightBias comes on top: -60 + -60 = -120 in summer.
    EXPECT_EQ(z.Bias, -60);
    EXPECT_EQ(z.StandardBias, 0);
    EXPECT_EQ(z.DaylightBias, -60);
    EXPECT_EQ(z.DaylightDate.wMonth, 3);
    EXPECT_EQ(z.DaylightDate.wDay, 5);
    EXPECT_EQ(z.DaylightDate.wDayOfWeek, 0);
    // Each hour is read on the clock in force before the change: 02:00 standard time in March,
    // 03:00 daylight time in October. Both are 01:00 UTC.
    EXPECT_EQ(z.DaylightDate.wHour, 2);
    EXPECT_EQ(z.StandardDate.wMonth, 10);
    EXPECT_EQ(z.StandardDate.wHour, 3);
    EXPECT_EQ(std::u16string(z.StandardName), u"CET");
    EXPECT_EQ(std::u16string(z.DaylightName), u"CEST");
}

// A stored record of the southern hemisphere: daylight from the first Sunday of October 02:00 to the
// first Sunday of April 03:00, bias -600.
TIME_ZONE_INFORMATION SydneyRecord()
{
    TIME_ZONE_INFORMATION z;
    z.Bias = -600;
    z.DaylightBias = -60;
    z.DaylightDate = {0, 10, 0, 1, 2, 0, 0, 0};
    z.StandardDate = {0, 4, 0, 1, 3, 0, 0, 0};
    return z;
}

// Daylight from the last Sunday of March 02:00 to the last Sunday of October 03:00. The
// initialisers run year, month, weekday, day, hour; year 0 makes the date a yearly rule, in which
// day 5 means the last such weekday.
TIME_ZONE_INFORMATION BerlinRecord()
{
    TIME_ZONE_INFORMATION z;
    z.Bias = -60;
    z.DaylightBias = -60;
    z.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    z.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    return z;
}

struct ResolveCase
{
    // A function, so the record is built when the test body calls it.
    TIME_ZONE_INFORMATION (*zone)();
    int64_t local;    // wall-clock reading
    int64_t expected; // universal time
};

class ResolveTest : public testing::TestWithParam<ResolveCase>
{
};

// No wall-clock minute is skipped or taken twice: a gap moves to its end, an overlap takes the first.
TEST_P(ResolveTest, GapsMoveToTheirEndAndOverlapsTakeTheFirstMoment)
{
    const ResolveCase& c = GetParam();
    const TIME_ZONE_INFORMATION z = c.zone();
    SYSTEMTIME utc;
    ASSERT_TRUE(tz::LocalToUtc(&z, At(c.local), utc));
    EXPECT_EQ(Seconds(utc), c.expected);
}

// Seconds in an hour: Sydney is 10 of them ahead of UTC in standard time and 11 in daylight time.
const int64_t H = 3600;
// Berlin's 02:30 on 29 March is 01:30 UTC read as standard time and 00:30 as daylight time;
// neither fits its side of the change at 01:00 UTC, so that change is the answer. In October 02:30
// fits both 00:30 and 01:30, and the earlier one wins.
INSTANTIATE_TEST_SUITE_P(
    Records, ResolveTest,
    testing::Values(
        // Berlin, 29 March 2026: 02:00-03:00 does not exist; 25 October 2026: 02:00-03:00 twice.
        ResolveCase{BerlinRecord, tz::CivilSeconds(2026, 3, 29, 1, 59, 0),
                    tz::CivilSeconds(2026, 3, 29, 0, 59, 0)},
        ResolveCase{BerlinRecord, tz::CivilSeconds(2026, 3, 29, 2, 0, 0),
                    tz::CivilSeconds(2026, 3, 29, 1, 0, 0)},
        ResolveCase{BerlinRecord, tz::CivilSeconds(2026, 3, 29, 2, 30, 0),
                    tz::CivilSeconds(2026, 3, 29, 1, 0, 0)},
        ResolveCase{BerlinRecord, tz::CivilSeconds(2026, 3, 29, 3, 0, 0),
                    tz::CivilSeconds(2026, 3, 29, 1, 0, 0)},
        ResolveCase{BerlinRecord, tz::CivilSeconds(2026, 10, 25, 2, 30, 0),
                    tz::CivilSeconds(2026, 10, 25, 0, 30, 0)},
        ResolveCase{BerlinRecord, tz::CivilSeconds(2026, 10, 25, 3, 0, 0),
                    tz::CivilSeconds(2026, 10, 25, 2, 0, 0)},
        ResolveCase{BerlinRecord, tz::CivilSeconds(2026, 7, 1, 12, 0, 0),
                    tz::CivilSeconds(2026, 7, 1, 10, 0, 0)},
        ResolveCase{BerlinRecord, tz::CivilSeconds(2026, 1, 1, 12, 0, 0),
                    tz::CivilSeconds(2026, 1, 1, 11, 0, 0)},
        // Sydney, 4 October 2026: 02:00-03:00 does not exist; 5 April 2026: 02:00-03:00 twice.
        ResolveCase{SydneyRecord, tz::CivilSeconds(2026, 10, 4, 2, 15, 0),
                    tz::CivilSeconds(2026, 10, 4, 2, 0, 0) - 10 * H},
        ResolveCase{SydneyRecord, tz::CivilSeconds(2026, 4, 5, 2, 30, 0),
                    tz::CivilSeconds(2026, 4, 5, 2, 30, 0) - 11 * H},
        ResolveCase{SydneyRecord, tz::CivilSeconds(2026, 1, 10, 12, 0, 0),
                    tz::CivilSeconds(2026, 1, 10, 1, 0, 0)},
        ResolveCase{SydneyRecord, tz::CivilSeconds(2026, 7, 10, 12, 0, 0),
                    tz::CivilSeconds(2026, 7, 10, 2, 0, 0)}));

TEST(ZoneRecordTest, FixedBiasesConvertBothWays)
{
    TIME_ZONE_INFORMATION plusOne, utcZone, kolkata;
    plusOne.Bias = -60;
    kolkata.Bias = -330;
    SYSTEMTIME u, l;
    // 00:30 one hour ahead of UTC is 23:30 of the day before; the Kolkata case crosses midnight
    // the other way, into a new year: 20:00 + 5:30 = 01:30.
    ASSERT_TRUE(tz::LocalToUtc(&plusOne, At(tz::CivilSeconds(2015, 3, 14, 0, 30, 0)), u));
    ASSERT_TRUE(tz::UtcToLocal(&utcZone, u, l));
    EXPECT_EQ(Seconds(l), tz::CivilSeconds(2015, 3, 13, 23, 30, 0));
    ASSERT_TRUE(tz::UtcToLocal(&kolkata, At(tz::CivilSeconds(2015, 12, 31, 20, 0, 0)), l));
    EXPECT_EQ(Seconds(l), tz::CivilSeconds(2016, 1, 1, 1, 30, 0));
    EXPECT_EQ(l.wDayOfWeek, 5); // a Friday
}

TEST(ZoneRecordTest, AbsoluteChangeDatesApplyInTheirYearOnly)
{
    TIME_ZONE_INFORMATION z = BerlinRecord();
    // A year other than 0 makes the date a single event, so daylight runs just from 1 May to 1
    // June 2026. In May 2027 no change is found and the standard offset of one hour applies.
    z.DaylightDate = {2026, 5, 0, 1, 0, 0, 0, 0};
    z.StandardDate = {2026, 6, 0, 1, 0, 0, 0, 0};
    SYSTEMTIME l;
    ASSERT_TRUE(tz::UtcToLocal(&z, At(tz::CivilSeconds(2026, 5, 15, 0, 0, 0)), l));
    EXPECT_EQ(l.wHour, 2);
    ASSERT_TRUE(tz::UtcToLocal(&z, At(tz::CivilSeconds(2027, 5, 15, 0, 0, 0)), l));
    EXPECT_EQ(l.wHour, 1);
}

TEST(ZoneRecordTest, DamagedRecordsAndReadingsAreRefused)
{
    // Each copy gets one wrong field, so a refusal points to that field: the bias passes the limit
    // of 1440 minutes, for example, and 30 February fits no year.
    std::vector<TIME_ZONE_INFORMATION> damaged(6, BerlinRecord());
    damaged[0].DaylightDate.wMonth = 13;
    damaged[1].DaylightDate.wDay = 0;
    damaged[2].StandardDate.wDayOfWeek = 7;
    damaged[3].Bias = 100000;
    damaged[4].StandardDate = {2026, 2, 0, 30, 0, 0, 0, 0};
    damaged[5].DaylightDate.wHour = 24;
    SYSTEMTIME out;
    for (const auto& z : damaged)
    {
        EXPECT_FALSE(tz::IsValidZone(z));
        // At(0) is the valid reading 1970-01-01, so the refusal has to come from the zone.
        EXPECT_FALSE(tz::LocalToUtc(&z, At(0), out));
        EXPECT_FALSE(tz::UtcToLocal(&z, At(0), out));
    }
    const TIME_ZONE_INFORMATION good = BerlinRecord();
    SYSTEMTIME badDay = At(tz::CivilSeconds(2026, 2, 1, 0, 0, 0));
    // The day is damaged in the finished reading because CivilSeconds would carry 30 February over
    // into 2 March.
    badDay.wDay = 30;
    EXPECT_FALSE(tz::LocalToUtc(&good, badDay, out));
}

TEST(ClockTest, NowFollowsTheTestClockInTheMachineZone)
{
    ZoneEnvironment env("Asia/Kolkata");
    // Replaces the clock that env installed; env's destructor clears this one as well.
    tz::SetClockForTests([] { return tz::CivilSeconds(2026, 1, 1, 0, 0, 0) * 1000 + 250; });
    const SYSTEMTIME local = tz::LocalNow();
    EXPECT_EQ(Seconds(local), tz::CivilSeconds(2026, 1, 1, 5, 30, 0));
    EXPECT_EQ(local.wMilliseconds, 250);
}

} // namespace
