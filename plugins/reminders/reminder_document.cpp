/*
 * Works out when a reminder next falls due and keeps the reminder as the binary data of its item.
 * Load passes the item's data to DecodeBlob; Save recalculates mLastCalc and writes what
 * EncodeBlob builds, so those two must keep the same field order. mDateTime, mLastCalc and
 * mLastAlert are wall-clock times in mTimeZone, or in no particular zone when mTzIndependent is
 * set. CalcNextOccurrence therefore first brings the current time into the same terms, and then
 * reckons in whole days counted from 1970.
 */
#include "reminder_document.h"

#include "blob_item_document.h"
#include "i_application.h"
#include "i_db_backend.h"
#include "i_init_structs.h"
#include "little_endian.h"
#include "logger.h"
#include "reminder_icon.h"
#include "utf.h"

#include <wx/image.h>
#include <wx/mstream.h>

namespace Korvel
{

namespace
{

// The first two bytes of the data. DecodeBlob refuses any other number, so a changed layout needs
// a new one and, to keep stored reminders readable, a branch for this one.
constexpr uint16_t kBlobVersion = 1;
// Damaged month days or a 29 February never found again must not hold the caller: beyond these the
// calculation gives no occurrence. Nine years reach every 29 February (around a century year).
constexpr int kMaxYearsTried = 9;
constexpr int kMaxMonthsTried = 48;

wxString Text(const wxDateTime& t)
{
    return t.IsValid() ? t.Format() : wxString("---------");
}

// Six bytes, with the month counted from 0 and no seconds: 5 March 2024 14:30 becomes E8 07 02 05
// 0E 1E.
void PutDateTime(std::string& out, int year, int month, int day, int hour, int minute)
{
    PutLittleEndian(out, static_cast<uint32_t>(year), 2);
    PutLittleEndian(out, static_cast<uint32_t>(month), 1);
    PutLittleEndian(out, static_cast<uint32_t>(day), 1);
    PutLittleEndian(out, static_cast<uint32_t>(hour), 1);
    PutLittleEndian(out, static_cast<uint32_t>(minute), 1);
}

// One byte 0 for no date, or 1 followed by the six bytes of PutDateTime. GetOptional relies on
// that flag to know how much to read.
void PutOptional(std::string& out, const CDateTime& t)
{
    if (!t.IsValid())
    {
        PutLittleEndian(out, 0, 1);
        return;
    }
    PutLittleEndian(out, 1, 1);
    PutDateTime(out, t.mYear, t.mMonth, t.mDay, t.mHour, t.mMinute);
}

// Checks only the month, since the none value has to pass here; whether the fields form a date is
// for the callers to test.
CDateTime GetDateTime(CBlobReader& in)
{
    CDateTime t;
    t.mYear = static_cast<uint16_t>(in.Get(2));
    // A byte beyond the none month is no month at all; it must not even reach the enumeration.
    const uint32_t month = in.Get(1);
    if (month > wxDateTime::Inv_Month)
        in.Fail();
    t.mMonth = month > wxDateTime::Inv_Month ? wxDateTime::Inv_Month : static_cast<wxDateTime::Month>(month);
    t.mDay = static_cast<uint16_t>(in.Get(1));
    t.mHour = static_cast<uint16_t>(in.Get(1));
    t.mMinute = static_cast<uint16_t>(in.Get(1));
    return t;
}

// An optional date-time; the none value stands for itself, other fields that form no date are damage.
CDateTime GetOptional(CBlobReader& in)
{
    if (in.Get(1) == 0)
        return CDateTime();
    const CDateTime t = GetDateTime(in);
    if (!t.IsNone() && !t.IsValid())
        in.Fail();
    return t;
}

// The date (days from 1970) and the fields of a local date-time.
struct Fields
{
    // Day numbers make "tomorrow" a plain +1, whatever the month's end or a clock change does.
    int64_t days;
    int hour, minute, second, ms;
};

// The fields are read as local even when the value is in the reminder's zone: such a value carries
// that zone's wall clock as if it were local. wxDateTime counts months from 0 and CivilSeconds
// from 1, hence the +1.
Fields FieldsOf(const wxDateTime& t)
{
    const wxDateTime::Tm tm = t.GetTm(wxDateTime::Local);
    return {tz::CivilSeconds(tm.year, tm.mon + 1, tm.mday, 0, 0, 0) / 86400, tm.hour, tm.min, tm.sec,
            tm.msec};
}

// The reverse of FieldsOf. A number past the month's end needs no care: 31 January plus 1 comes
// back from CivilTime as 1 February.
wxDateTime OnDay(int64_t days, int hour, int minute, int second, int ms)
{
    const SYSTEMTIME d = tz::CivilTime(days * 86400, 0);
    return MakeLocalDateTime(d.wYear, d.wMonth - 1, d.wDay, hour, minute, second, ms);
}

// Strictly later; an invalid date on either side gives false, so a candidate that could not be
// formed is never chosen.
bool Later(const wxDateTime& a, const wxDateTime& b)
{
    return a.IsValid() && b.IsValid() && a.GetValue() > b.GetValue();
}

} // namespace

// Without init or an application there is no back end, and Save then returns ERR_POINTER.
CReminderDocument::CReminderDocument(IDocumentInitStruct* init)
    : mDbBackend(init && init->GetApplication() ? init->GetApplication()->GetDbBackend() : nullptr),
      mApp(init ? init->GetApplication() : nullptr), mItemId(init ? init->GetItemId() : 0)
{
    const CDateTime now(Now());
    mDateTime = now;
    // Equal values for mLastCalc and mLastAlert keep the alert rules from taking the moment of
    // creation for a missed occurrence.
    mLastCalc = now;
    mLastAlert = now;
    mSnoozeStart = wxInvalidDateTime;
    mTimeZone = tz::MachineZone();
    Reset();
}

// Puts back the schedule's defaults only; the zone, the stored occurrences and the snooze keep
// their values.
void CReminderDocument::Reset()
{
    mEnabled = true;
    mDescription.clear();
    mMode = ONCE;
    mTzIndependent = 0;
    mWeekdays.clear();
    mMonthDays.clear();
    mDateTime = CDateTime(Now());
}

std::string CReminderDocument::EncodeBlob() const
{
    std::string out;
    PutLittleEndian(out, kBlobVersion, 2);
    PutBlobString(out, mDescription.utf8_string());
    PutLittleEndian(out, mEnabled ? 1 : 0, 1);
    PutLittleEndian(out, mMode, 1);
    PutDateTime(out, mDateTime.mYear, mDateTime.mMonth, mDateTime.mDay, mDateTime.mHour, mDateTime.mMinute);
    PutLittleEndian(out, mTzIndependent, 1);
    SerializeTimeZoneInfo(mTimeZone, out);
    // Two bytes hold up to 65535 minutes, about 45 days; only the low 16 bits of a longer span are
    // kept.
    PutLittleEndian(out, static_cast<uint32_t>(mRemindInAdvance.GetMinutes()) & 0xFFFF, 2);
    // Counts are one byte: only the valid members (at most 7 and 31) are written.
    std::string days;
    for (uint16_t d : mWeekdays)
        if (d <= 6)
            days += static_cast<char>(d);
    PutLittleEndian(out, static_cast<uint32_t>(days.size()), 1);
    out += days;
    days.clear();
    for (uint16_t d : mMonthDays)
        if (d >= 1 && d <= 31)
            days += static_cast<char>(d);
    PutLittleEndian(out, static_cast<uint32_t>(days.size()), 1);
    out += days;
    PutOptional(out, mLastCalc);
    PutOptional(out, mLastAlert);
    // Stored to the minute like the other dates, so a snooze loses its seconds when saved and
    // loaded.
    PutOptional(out, CDateTime(mSnoozeStart));
    PutLittleEndian(out, static_cast<uint32_t>(mSnoozeDuration.GetMinutes()) & 0xFFFF, 2);
    return out;
}

// Fail does not leave the function: reading goes on and the verdict falls at the end, where bytes
// left over also count as damage. version is set even when false is returned, which lets Load tell
// a foreign version from damaged data.
bool CReminderDocument::DecodeBlob(const unsigned char* data, size_t size, int& version)
{
    CBlobReader in(data, size);
    version = static_cast<int>(in.Get(2));
    if (!in.Ok() || version != kBlobVersion)
        return false;
    // Decoding into a copy leaves this document unchanged if the data turn out to be damaged. It
    // also carries over what the data do not hold, such as the title, the item id and the back
    // end.
    CReminderDocument d(*this);
    const std::string description = in.GetString();
    d.mDescription = wxString(Utf8ToWide(description));
    d.mEnabled = in.Get(1) != 0;
    d.mMode = in.Get(1);
    if (d.mMode > YEARLY)
        in.Fail();
    d.mDateTime = GetDateTime(in);
    // Unlike the optional dates below, the reminder's own date must be a real one.
    if (!d.mDateTime.IsValid())
        in.Fail();
    d.mTzIndependent = in.Get(1);
    if (d.mTzIndependent > 1)
        in.Fail();
    DeserializeTimeZoneInfo(in, d.mTimeZone);
    if (!tz::IsValidZone(d.mTimeZone))
        in.Fail();
    d.mRemindInAdvance = wxTimeSpan::Minutes(in.Get(2));
    // The Ok test ends the loop early on damage, whatever count the byte claims. A bad number
    // inserted after Fail reaches only the copy, which is then dropped.
    for (uint32_t n = in.Get(1); n > 0 && in.Ok(); --n)
    {
        const uint32_t day = in.Get(1);
        if (day > 6)
            in.Fail();
        d.mWeekdays.insert(static_cast<uint16_t>(day));
    }
    for (uint32_t n = in.Get(1); n > 0 && in.Ok(); --n)
    {
        const uint32_t day = in.Get(1);
        if (day < 1 || day > 31)
            in.Fail();
        d.mMonthDays.insert(static_cast<uint16_t>(day));
    }
    d.mLastCalc = GetOptional(in);
    d.mLastAlert = GetOptional(in);
    const CDateTime snooze = GetOptional(in);
    d.mSnoozeStart = snooze.IsValid() ? static_cast<wxDateTime>(snooze) : wxInvalidDateTime;
    d.mSnoozeDuration = wxTimeSpan::Minutes(in.Get(2));
    if (!in.Ok() || in.Left() != 0)
        return false;
    *this = d;
    return true;
}

Result CReminderDocument::Load()
{
    KV_ENTRY("Korvel::CReminderDocument::Load");
    const Result loaded = BlobItemDocument::Load(
        mDbBackend, mItemId,
        [this](IItem& item, const unsigned char* data, size_t size)
        {
            // The title is the item's own text, not part of the data, so it is set even when the
            // data are refused.
            mTitle = item.KeyText_();
            // An item without data is new: the constructor's defaults stand, and the picture is
            // assigned only if the item has no icon yet.
            if (size == 0)
            {
                KV_LOG(LOG_DETAIL) << "Item is new";
                mTimeZone = tz::MachineZone();
                if (item.IconId_() == 0)
                    BlobItemDocument::AssignPicture(mDbBackend, mItemId, ReminderPictures::kReminder16Gif,
                                                    sizeof ReminderPictures::kReminder16Gif);
                return Result(RESULT_OK);
            }
            int version = 0;
            if (!DecodeBlob(data, size, version))
            {
                KV_LOG(LOG_UNEXPECTED)
                    << (version != kBlobVersion ? "Version mismatch" : "Damaged reminder data");
                // Both cases return the same code; only the log tells them apart.
                return Result(ERR_ITEM_VERSION);
            }
            return Result(RESULT_OK);
        });
    if (IsError(loaded))
        return loaded;
    LogObject();
    return Result(RESULT_OK);
}

Result CReminderDocument::Save(bool createRevision)
{
    KV_ENTRY("Korvel::CReminderDocument::Save");
    LogObject();
    if (!mDbBackend)
        return Result(ERR_POINTER);
    // After an edit the stored occurrence may belong to the old schedule. The alert rules test the
    // stored one, so it has to be renewed before encoding. A disabled reminder gets the none
    // value.
    mLastCalc = CDateTime(CalcNextOccurrence());
    return BlobItemDocument::Save(mDbBackend, mItemId, EncodeBlob(), mDescription.ToStdWstring(),
                                  createRevision);
}

wxImage* CReminderDocument::GetDatatypeIcon()
{
    // The GIF cannot be decoded without its handler. wxImage takes ownership of the handler, while
    // the returned image belongs to the caller.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);
    wxMemoryInputStream stream(ReminderPictures::kReminder16Gif, sizeof ReminderPictures::kReminder16Gif);
    return new wxImage(stream, wxBITMAP_TYPE_ANY, -1);
}

void CReminderDocument::LogObject() const
{
    KV_LOG(LOG_DETAIL) << "Enabled: " << (mEnabled ? 1 : 0);
    KV_LOG(LOG_DETAIL) << "Reminder mode: " << mMode;
    KV_LOG(LOG_DETAIL) << "Datetime (orig tz): " << Text(mDateTime).ToStdWstring();
    LogTimeZoneInfo(mTimeZone);
    KV_LOG(LOG_DETAIL) << "Remind in advance: " << mRemindInAdvance.GetMinutes();
    KV_LOG(LOG_DETAIL) << "Lastcalc (orig tz): " << FormatDateTime(mLastCalc).ToStdWstring();
    KV_LOG(LOG_DETAIL) << "LastAlert (orig tz): " << FormatDateTime(mLastAlert).ToStdWstring();
    KV_LOG(LOG_DETAIL) << "Snooze start: " << FormatDateTime(mSnoozeStart).ToStdWstring();
    KV_LOG(LOG_DETAIL) << "Snooze dur(mins): " << mSnoozeDuration.GetMinutes();
}

// Takes machine time and stores it in the reminder's terms. With the machine at UTC+1 and the
// reminder at UTC+3, 10:00 is stored as 12:00, or as 10:00 if independent. mTimeZone and
// mTzIndependent must therefore be set before this call.
void CReminderDocument::SetDateTime(const wxDateTime& local)
{
    KV_LOG(LOG_ENTRY) << "Korvel::CReminderDocument::SetDateTime; FormatDateTime(par).c_str()="
                      << FormatDateTime(local).ToStdWstring();
    mDateTime = CDateTime(Tz_LocalToOriginal_Conditional(local));
}

wxDateTime CReminderDocument::Tz_LocalToOriginal(const wxDateTime& t) const
{
    // The null zone stands for the machine's own, as source here and as target in
    // Tz_OriginalToLocal.
    const wxDateTime ret = ConvertBetweenTimeZones(t, nullptr, &mTimeZone);
    KV_LOG(LOG_DETAIL) << "ret=" << FormatDateTime(ret).ToStdWstring();
    return ret;
}

wxDateTime CReminderDocument::Tz_OriginalToLocal(const wxDateTime& t) const
{
    const wxDateTime ret = ConvertBetweenTimeZones(t, &mTimeZone, nullptr);
    KV_LOG(LOG_DETAIL) << "ret=" << FormatDateTime(ret).ToStdWstring();
    return ret;
}

// An independent reminder means the same clock time wherever the machine is, so its times are
// never converted.
wxDateTime CReminderDocument::Tz_LocalToOriginal_Conditional(const wxDateTime& t) const
{
    return mTzIndependent ? t : Tz_LocalToOriginal(t);
}

wxDateTime CReminderDocument::Tz_OriginalToLocal_Conditional(const wxDateTime& t) const
{
    return mTzIndependent ? t : Tz_OriginalToLocal(t);
}

wxDateTime CReminderDocument::GetDateTime_TzLocal() const
{
    return Tz_OriginalToLocal_Conditional(mDateTime);
}

// Tells whether the local date falls a day before (-1), on (0) or after (1) the reminder's own.
// 08:00 on 2 March at UTC+9 is 23:00 on 1 March at UTC, which gives -1. Day numbers keep this
// right across month and year ends.
int8_t CReminderDocument::DetectDateShift() const
{
    if (mTzIndependent)
    {
        KV_LOG(LOG_DETAIL) << "Independent";
        return 0;
    }
    const wxDateTime orig = mDateTime;
    const wxDateTime local = Tz_OriginalToLocal(orig);
    if (!orig.IsValid() || !local.IsValid())
        return 0;
    const int64_t o = FieldsOf(orig).days, l = FieldsOf(local).days;
    const int8_t ret = l < o ? -1 : (l > o ? 1 : 0);
    KV_LOG(LOG_DETAIL) << "ret=" << int(ret);
    return ret;
}

// Returns a time in the reminder's terms, not the machine's, or an invalid date if it is disabled
// or has nothing ahead. The document is not changed; storing the result is up to the caller.
wxDateTime CReminderDocument::CalcNextOccurrence() const
{
    const wxDateTime nowOrig = Tz_LocalToOriginal_Conditional(Now());
    KV_LOG(LOG_DETAIL) << "now(orig tz)=" << Text(nowOrig).ToStdWstring();
    LogObject();
    if (!mEnabled)
    {
        KV_LOG(LOG_DETAIL) << "Reminder disabled.";
        return wxInvalidDateTime;
    }
    if (!nowOrig.IsValid())
        return wxInvalidDateTime;
    const Fields now = FieldsOf(nowOrig);
    switch (mMode)
    {
    case ONCE:
    {
        KV_LOG(LOG_DETAIL) << "Mode: Once. ";
        const wxDateTime t = mDateTime;
        if (Later(t, nowOrig))
        {
            KV_LOG(LOG_DETAIL) << "Return " << Text(t).ToStdWstring();
            return t;
        }
        KV_LOG(LOG_DETAIL) << "Occurs in the past. Return invalid. ";
        return wxInvalidDateTime;
    }
    case DAILY:
    {
        // The candidate takes the milliseconds of now, so during the very second 09:00:00 it
        // equals now and today still counts. From 09:00:01 it is earlier, and tomorrow is
        // returned.
        wxDateTime t = OnDay(now.days, mDateTime.mHour, mDateTime.mMinute, 0, now.ms);
        if (t.IsValid() && t.GetValue() < nowOrig.GetValue())
            t = OnDay(now.days + 1, mDateTime.mHour, mDateTime.mMinute, 0, now.ms);
        KV_LOG(LOG_DETAIL) << "Mode: Daily. Return " << Text(t).ToStdWstring();
        return t;
    }
    case WEEKLY:
        return CalcWeeklyOccurrence(nowOrig);
    case MONTHLY:
        return CalcMonthlyOccurrence(nowOrig);
    case YEARLY:
    {
        KV_LOG(LOG_DETAIL) << "Mode: Yearly.";
        const SYSTEMTIME today = tz::CivilTime(now.days * 86400, 0);
        // For 29 February asked on 1 March 2096, this year's is past, 2097 to 2103 have none (2100
        // is no leap year) and 2104 is the ninth and last year tried.
        for (int y = today.wYear; y < today.wYear + kMaxYearsTried; ++y)
        {
            if (mDateTime.mDay <= tz::DaysInMonth(y, mDateTime.mMonth + 1))
            {
                const wxDateTime t = MakeLocalDateTime(y, mDateTime.mMonth, mDateTime.mDay, mDateTime.mHour,
                                                       mDateTime.mMinute, 0, 0);
                if (Later(t, nowOrig))
                {
                    KV_LOG(LOG_DETAIL) << "Mode: Yearly. Return " << Text(t).ToStdWstring();
                    return t;
                }
            }
            KV_LOG(LOG_DETAIL) << "Tried and failed: " << unsigned(mDateTime.mDay) << "."
                               << int(mDateTime.mMonth) << "." << y;
        }
        return wxInvalidDateTime;
    }
    default:
        return wxInvalidDateTime;
    }
}

wxDateTime CReminderDocument::CalcWeeklyOccurrence(const wxDateTime& nowOrig) const
{
    // Monday first, Sunday last; numbers outside 0-6 come only from damage and are passed over.
    std::vector<int> order;
    for (int w : {1, 2, 3, 4, 5, 6, 0})
        if (mWeekdays.count(static_cast<uint16_t>(w)))
            order.push_back(w);
    if (order.empty())
    {
        KV_LOG(LOG_DETAIL) << "No weekdays.";
        return wxInvalidDateTime;
    }
    const Fields now = FieldsOf(nowOrig);
    // Weekday with Sunday as 0. Day 0, 1 January 1970, was a Thursday: (0 + 11) % 7 = 4. The 11 is
    // 4 plus 7, the 7 keeping the sum positive for days before 1970.
    const int dow = static_cast<int>(((now.days % 7) + 11) % 7);
    // (dow + 6) % 7 counts the days since Monday: 0 for Monday, 3 for Thursday, 6 for Sunday. The
    // same shift places each chosen weekday below.
    const int64_t monday = now.days - (dow + 6) % 7;
    // The order runs from Monday to Sunday, so the first candidate still ahead is also the
    // nearest.
    for (int w : order)
    {
        const wxDateTime t = OnDay(monday + (w + 6) % 7, mDateTime.mHour, mDateTime.mMinute, 0, now.ms);
        if (Later(t, nowOrig))
        {
            KV_LOG(LOG_DETAIL) << "This weekday is the next.";
            return t;
        }
    }
    // This week has nothing left, so its first chosen day is taken a week on: with Monday and
    // Thursday at 09:00, Thursday 10:00 leads to next Monday.
    return OnDay(monday + (order.front() + 6) % 7 + 7, mDateTime.mHour, mDateTime.mMinute, 0, now.ms);
}

wxDateTime CReminderDocument::CalcMonthlyOccurrence(const wxDateTime& nowOrig) const
{
    // The search needs these days in ascending order: the first one still ahead is returned, and
    // days.front() has to be the lowest.
    std::vector<int> days;
    for (uint16_t d : mMonthDays)
        if (d >= 1 && d <= 31)
            days.push_back(d);
    if (days.empty())
    {
        KV_LOG(LOG_DETAIL) << "No monthdays.";
        return wxInvalidDateTime;
    }
    const Fields now = FieldsOf(nowOrig);
    const SYSTEMTIME today = tz::CivilTime(now.days * 86400, 0);
    int year = today.wYear, month = today.wMonth;
    for (int d : days)
    {
        // With days 10 and 31 on 15 April, the 10th is past and the 31st does not exist, so the
        // search goes on to 10 May.
        if (d > tz::DaysInMonth(year, month))
        {
            KV_LOG(LOG_DETAIL) << "Monthday beyond month size";
            continue;
        }
        const wxDateTime t =
            MakeLocalDateTime(year, month - 1, d, mDateTime.mHour, mDateTime.mMinute, 0, now.ms);
        if (Later(t, nowOrig))
        {
            KV_LOG(LOG_DETAIL) << "This monthday is the next.";
            return t;
        }
    }
    const int first = days.front();
    // Only the lowest day is tried in later months, since a month too short for it is too short
    // for the others. Day 31 asked late on 31 January skips February and gives 31 March.
    for (int i = 0; i < kMaxMonthsTried; ++i)
    {
        KV_LOG(LOG_DETAIL) << "No next monthday found. Setting monthday to " << first << " next month.";
        if (++month > 12)
        {
            month = 1;
            ++year;
        }
        if (first > tz::DaysInMonth(year, month))
        {
            KV_LOG(LOG_DETAIL) << "first_configured_monthday > lastMonthDay; continue";
            continue;
        }
        return MakeLocalDateTime(year, month - 1, first, mDateTime.mHour, mDateTime.mMinute, 0, now.ms);
    }
    return wxInvalidDateTime;
}

// A reminder without a real date counts as expired in every mode; otherwise only a ONCE reminder
// can expire.
bool CReminderDocument::IsExpiredOneShot() const
{
    if (!mDateTime.IsValid())
        return true;
    if (mMode != ONCE)
        return false;
    const wxDateTime t = mDateTime;
    // mDateTime is in the reminder's terms, so now is converted before the two are compared.
    return t.GetValue() < Tz_LocalToOriginal_Conditional(Now()).GetValue();
}

} // namespace Korvel
