// Tests of the reminders under a system zone and a clock of their own, with the wall-clock readings
// converted independently by Python's zoneinfo (a gap taken as its next valid minute, an overlap as
// its first moment).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tz.h"

namespace Korvel
{

class CZoneEnvironment
{
public:
    explicit CZoneEnvironment(const char* zone)
    {
        const char* old = std::getenv("TZ");
        mHadOld = old != nullptr;
        if (old)
            mOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~CZoneEnvironment()
    {
        tz::SetClockForTests(nullptr);
        if (mHadOld)
            setenv("TZ", mOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool mHadOld = false;
    std::string mOld;
};

// The universal seconds of wall-clock readings "YYYY-MM-DDTHH:MM:SS" of a zone; empty when Python
// could not run.
inline std::vector<long long> ZoneinfoUtc(const char* zone, const std::vector<std::string>& walls)
{
    static const char* script = R"PY(
import sys
from datetime import datetime, timedelta
from zoneinfo import ZoneInfo
z = ZoneInfo(sys.argv[1])
for w in sys.argv[2:]:
    n = datetime.fromisoformat(w)
    p = n
    while datetime.fromtimestamp(p.replace(tzinfo=z).timestamp(), z).replace(tzinfo=None) != p:
        p = p.replace(second=0) + timedelta(minutes=1)
    print(int(p.replace(tzinfo=z, fold=0).timestamp()))
)PY";
    char path[] = "/tmp/rem_zone_XXXXXX";
    const int fd = mkstemp(path);
    std::vector<long long> out;
    if (fd < 0)
        return out;
    FILE* f = fdopen(fd, "w");
    fputs(script, f);
    fclose(f);
    std::string command = std::string("python3 ") + path + " " + zone;
    for (const auto& w : walls)
        command += " " + w;
    if (FILE* p = popen(command.c_str(), "r"))
    {
        long long v = 0;
        while (fscanf(p, "%lld", &v) == 1)
            out.push_back(v);
        pclose(p);
    }
    remove(path);
    return out;
}

} // namespace Korvel
