// Wall-clock readings of the reminders module. A reading of a zone Z is a wxDateTime whose local fields
// show Z's clock. Local fields become a moment through the zone engine, so a reading in the local gap
// is the first valid minute after it and one in the overlap the first of its two moments.
#pragma once

#include <cstdint>
#include <string>

#include <wx/datetime.h>
#include <wx/string.h>

#include "tz.h"

namespace Korvel
{

// A date-time to the minute in separate fields; the none value holds no date-time.
struct CDateTime
{
    uint16_t mYear = 0x8000;
    wxDateTime::Month mMonth = wxDateTime::Inv_Month;
    uint16_t mDay = 1;
    uint16_t mHour = 0;
    uint16_t mMinute = 0;

    CDateTime() = default;
    CDateTime(const wxDateTime& t);
    operator wxDateTime() const;
    bool IsValid() const;
    bool IsNone() const
    {
        return mYear == 0x8000 && mMonth == wxDateTime::Inv_Month && mDay == 1 && mHour == 0 && mMinute == 0;
    }
    bool operator==(const CDateTime& o) const
    {
        return mYear == o.mYear && mMonth == o.mMonth && mDay == o.mDay && mHour == o.mHour &&
               mMinute == o.mMinute;
    }
};

// The local date-time of the fields (month 0-11), resolved through the zone engine; invalid when the
// fields form no date.
wxDateTime MakeLocalDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);

wxDateTime Now();
wxString FormatDateTime(const wxDateTime& t);
wxDateTime SystemTimeToWxDateTime(const SYSTEMTIME& st);
SYSTEMTIME WxDateTimeToSystemTime(const wxDateTime& t);
// The reading of the target zone when the source zone shows t; a null zone is the machine's zone.
wxDateTime ConvertBetweenTimeZones(const wxDateTime& t, const TIME_ZONE_INFORMATION* source,
                                   const TIME_ZONE_INFORMATION* target);

// Record writers and a bounded reader over a blob; a read past the end fails the reader, never reads.
void SerializeSystemTime(const SYSTEMTIME& st, std::string& out);
void SerializeTimeZoneInfo(const TIME_ZONE_INFORMATION& tz, std::string& out);
void PutBlobString(std::string& out, const std::string& utf8);

class CBlobReader
{
public:
    CBlobReader(const unsigned char* data, size_t size) : mData(data), mLeft(size) {}
    uint32_t Get(int bytes);
    int32_t GetSigned16() { return static_cast<int16_t>(Get(2)); }
    std::string GetString();
    bool Ok() const { return mOk; }
    void Fail() { mOk = false; }
    size_t Left() const { return mLeft; }

private:
    const unsigned char* mData;
    size_t mLeft;
    bool mOk = true;
};

void DeserializeSystemTime(CBlobReader& in, SYSTEMTIME& st);
void DeserializeTimeZoneInfo(CBlobReader& in, TIME_ZONE_INFORMATION& tz);

void LogSystemTime(const SYSTEMTIME& st);
void LogTimeZoneInfo(const TIME_ZONE_INFORMATION& tz);

} // namespace Korvel
