/*
 * Times move here between three forms: wxDateTime, the SYSTEMTIME records of the zone engine and
 * the minute-precision CDateTime. Local fields are turned into a moment in MakeLocalDateTime,
 * which the other conversions to wxDateTime go through, so gaps and overlaps are resolved alike.
 * The second half writes time and zone records to a blob and reads them back; writer and reader
 * must keep the same field order and widths, since the blob carries no tags.
 */
#include "reminder_time.h"

#include "little_endian.h"
#include "logger.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// A failed check is logged with the call stack and execution goes on, so callers still have to
// handle the bad value. Function and line are passed in to make the log name the caller's place.
void Check(bool condition, const char* text, const char* function, int line)
{
    if (condition)
        return;
    KV_LOG(LOG_UNEXPECTED) << "Assert failed: " << text;
    KV_LOG(LOG_ENTRY) << function << " at " << line;
    gLogFile << gCallStack;
}

std::string NameToUtf8(const char16_t* name)
{
    size_t n = 0;
    // A name may fill all 32 units without a terminator, so the bound is tested before the unit is
    // read.
    while (n < 32 && name[n])
        ++n;
    return WideToUtf8(Utf16ToWide(name, n));
}

void NameFromUtf8(const std::string& utf8, char16_t (&name)[32])
{
    // A longer stored name than the record holds is cut, never written past the array.
    std::u16string units = WideToUtf16(Utf8ToWide(utf8));
    // Cutting at 31 units leaves room for the terminating zero, which the fill below supplies.
    if (units.size() > 31)
        units.resize(31);
    std::fill(std::begin(name), std::end(name), u'\0');
    std::copy(units.begin(), units.end(), name);
}

} // namespace

wxDateTime MakeLocalDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    SYSTEMTIME local;
    local.wYear = static_cast<uint16_t>(year);
    local.wMonth = static_cast<uint16_t>(month + 1);
    local.wDay = static_cast<uint16_t>(day);
    local.wHour = static_cast<uint16_t>(hour);
    local.wMinute = static_cast<uint16_t>(minute);
    local.wSecond = static_cast<uint16_t>(second);
    local.wMilliseconds = static_cast<uint16_t>(millisecond);
    SYSTEMTIME utc;
    // The year and month are tested on the original integers, before the engine sees the narrowed
    // fields. Whether day and time are possible is left to LocalToUtc.
    if (year < 1601 || year > 30827 || month < 0 || month > 11 || !tz::LocalToUtc(nullptr, local, utc))
        return wxInvalidDateTime;
    const int64_t seconds =
        tz::CivilSeconds(utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
    // wxDateTime counts milliseconds since the start of 1970 in UTC. The milliseconds come from
    // the argument, as the conversion to seconds does not carry them.
    return wxDateTime(wxLongLong(seconds * 1000 + millisecond));
}

CDateTime::CDateTime(const wxDateTime& t)
{
    // An invalid time leaves the default fields, which are the none value. Seconds are dropped, so
    // 10:15:42 comes back as 10:15:00.
    if (!t.IsValid())
        return;
    const wxDateTime::Tm tm = t.GetTm(wxDateTime::Local);
    mYear = static_cast<uint16_t>(tm.year);
    mMonth = tm.mon;
    mDay = tm.mday;
    mHour = tm.hour;
    mMinute = tm.min;
}

bool CDateTime::IsValid() const
{
    // Year and month are tested before DaysInMonth is called with them; it counts months from 1,
    // the field from 0.
    return !IsNone() && mYear >= 1601 && mYear <= 30827 && mMonth >= 0 && mMonth <= 11 && mDay >= 1 &&
           mDay <= tz::DaysInMonth(mYear, mMonth + 1) && mHour < 24 && mMinute < 60;
}

CDateTime::operator wxDateTime() const
{
    if (!IsValid())
        return wxInvalidDateTime;
    return MakeLocalDateTime(mYear, mMonth, mDay, mHour, mMinute, 0, 0);
}

wxDateTime Now()
{
    // Now is built from the clock's fields like the other readings, so the two can be compared and
    // subtracted.
    return SystemTimeToWxDateTime(tz::LocalNow());
}

wxString FormatDateTime(const wxDateTime& t)
{
    if (!t.IsValid())
        return "---------";
    return t.Format(wxDefaultDateTimeFormat, wxDateTime::Local);
}

wxDateTime SystemTimeToWxDateTime(const SYSTEMTIME& st)
{
    // The record's weekday is ignored, since the date determines it. A failed conversion is logged
    // and still returned as an invalid time.
    const wxDateTime ret = MakeLocalDateTime(st.wYear, st.wMonth - 1, st.wDay, st.wHour, st.wMinute,
                                             st.wSecond, st.wMilliseconds);
    Check(ret.IsValid(), "ret.IsValid()", "Korvel::SystemTimeToWxDateTime", __LINE__);
    return ret;
}

SYSTEMTIME WxDateTimeToSystemTime(const wxDateTime& t)
{
    SYSTEMTIME st;
    Check(t.IsValid(), "t.IsValid()", "Korvel::WxDateTimeToSystemTime", __LINE__);
    // The fields of an invalid wxDateTime must not be read, so the record goes back as it was
    // constructed.
    if (!t.IsValid())
        return st;
    wxDateTime::Tm tm = t.GetTm(wxDateTime::Local);
    st.wYear = static_cast<uint16_t>(tm.year);
    st.wMonth = static_cast<uint16_t>(tm.mon + 1);
    st.wDayOfWeek = static_cast<uint16_t>(tm.GetWeekDay());
    st.wDay = tm.mday;
    st.wHour = tm.hour;
    st.wMinute = tm.min;
    st.wSecond = tm.sec;
    st.wMilliseconds = tm.msec;
    return st;
}

wxDateTime ConvertBetweenTimeZones(const wxDateTime& t, const TIME_ZONE_INFORMATION* source,
                                   const TIME_ZONE_INFORMATION* target)
{
    if (!t.IsValid())
        return t;
    // Only the clock fields of t count, not the moment it stands for on this machine. With a
    // source at UTC+1 and a target at UTC+3, a reading of 10:00 becomes 09:00 UTC and then 12:00.
    const SYSTEMTIME local = WxDateTimeToSystemTime(t);
    SYSTEMTIME utc, reading;
    bool res = tz::LocalToUtc(source, local, utc);
    Check(res, "res", "Korvel::ConvertBetweenTimeZones", __LINE__);
    if (!res)
        return wxInvalidDateTime;
    res = tz::UtcToLocal(target, utc, reading);
    Check(res, "res", "Korvel::ConvertBetweenTimeZones", __LINE__);
    if (!res)
        return wxInvalidDateTime;
    return SystemTimeToWxDateTime(reading);
}

void PutBlobString(std::string& out, const std::string& utf8)
{
    // The length counts UTF-8 bytes, not characters, and no terminator follows: "abc" takes 7
    // bytes.
    PutLittleEndian(out, static_cast<uint32_t>(utf8.size()), 4);
    out += utf8;
}

void SerializeSystemTime(const SYSTEMTIME& st, std::string& out)
{
    // Eight fields of two bytes make 16 bytes. The weekday stands before the day, as in
    // DeserializeSystemTime.
    for (uint16_t v :
         {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds})
        PutLittleEndian(out, v, 2);
}

void SerializeTimeZoneInfo(const TIME_ZONE_INFORMATION& tz, std::string& out)
{
    // The mask keeps the low 16 bits of a signed bias: -60 is stored as 0xFFC4, and GetSigned16
    // extends the sign to give -60 again.
    PutLittleEndian(out, static_cast<uint32_t>(tz.Bias) & 0xFFFF, 2);
    PutBlobString(out, NameToUtf8(tz.StandardName));
    SerializeSystemTime(tz.StandardDate, out);
    PutLittleEndian(out, static_cast<uint32_t>(tz.StandardBias) & 0xFFFF, 2);
    PutBlobString(out, NameToUtf8(tz.DaylightName));
    SerializeSystemTime(tz.DaylightDate, out);
    PutLittleEndian(out, static_cast<uint32_t>(tz.DaylightBias) & 0xFFFF, 2);
}

uint32_t CBlobReader::Get(int bytes)
{
    // Failure sticks: after one short read, each later one gives 0 without moving. Callers can
    // therefore read a whole record and ask Ok once at the end.
    if (!mOk || mLeft < static_cast<size_t>(bytes))
    {
        mOk = false;
        return 0;
    }
    const uint32_t v = GetLittleEndian(mData, bytes);
    mData += bytes;
    mLeft -= bytes;
    return v;
}

std::string CBlobReader::GetString()
{
    const uint32_t size = Get(4);
    // The length is compared with what is left before the string is built, so a damaged length
    // neither reads past the blob nor allocates a huge string.
    if (!mOk || size > mLeft)
    {
        mOk = false;
        return std::string();
    }
    std::string s(reinterpret_cast<const char*>(mData), size);
    mData += size;
    mLeft -= size;
    return s;
}

void DeserializeSystemTime(CBlobReader& in, SYSTEMTIME& st)
{
    // Fields after a failed read become 0, and no range is checked here.
    for (uint16_t* v : {&st.wYear, &st.wMonth, &st.wDayOfWeek, &st.wDay, &st.wHour, &st.wMinute, &st.wSecond,
                        &st.wMilliseconds})
        *v = static_cast<uint16_t>(in.Get(2));
}

// Nothing is returned on failure: the record may then be partly zero or have empty names, and the
// caller must ask the reader's Ok before using it.
void DeserializeTimeZoneInfo(CBlobReader& in, TIME_ZONE_INFORMATION& tz)
{
    tz.Bias = in.GetSigned16();
    NameFromUtf8(in.GetString(), tz.StandardName);
    DeserializeSystemTime(in, tz.StandardDate);
    tz.StandardBias = in.GetSigned16();
    NameFromUtf8(in.GetString(), tz.DaylightName);
    DeserializeSystemTime(in, tz.DaylightDate);
    tz.DaylightBias = in.GetSigned16();
}

void LogSystemTime(const SYSTEMTIME& st)
{
    // Numbers are not padded and the weekday ends the line in brackets: "2024.3.31, 2:0:0.0(0)" is
    // a Sunday.
    KV_LOG(LOG_DETAIL) << unsigned(st.wYear) << "." << unsigned(st.wMonth) << "." << unsigned(st.wDay) << ", "
                       << unsigned(st.wHour) << ":" << unsigned(st.wMinute) << ":" << unsigned(st.wSecond)
                       << "." << unsigned(st.wMilliseconds) << "(" << unsigned(st.wDayOfWeek) << ")";
}

void LogTimeZoneInfo(const TIME_ZONE_INFORMATION& tz)
{
    // The zone is spread over several log entries, with each change date on the entry after its
    // label.
    KV_LOG(LOG_DETAIL) << "Time zone:";
    KV_LOG(LOG_DETAIL) << "Bias: " << int(tz.Bias) << ", std.name: " << NameToUtf8(tz.StandardName);
    KV_LOG(LOG_DETAIL) << "Standard Date: ";
    LogSystemTime(tz.StandardDate);
    KV_LOG(LOG_DETAIL) << "Stdbias: " << int(tz.StandardBias)
                       << ", day.name: " << NameToUtf8(tz.DaylightName);
    KV_LOG(LOG_DETAIL) << "Daylight Date: ";
    LogSystemTime(tz.DaylightDate);
    KV_LOG(LOG_DETAIL) << "DaylightBias: " << int(tz.DaylightBias);
}

} // namespace Korvel
