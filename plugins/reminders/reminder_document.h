// The document of reminder items: the reminder's text, its schedule in the zone it was made in, and the
// bookkeeping of the alerts, kept in the item's data blob.
//
// Reminder blob, little-endian, each field straight after the previous one:
//   u16 version (1); u32 byte count + UTF-8 description; u8 enabled; u8 mode (0-4);
//   date-time: u16 year, u8 month (0-11), u8 day, u8 hour, u8 minute; u8 zone-independent;
//   zone: i16 bias, name, 8 x i16 standard date, i16 standard bias, name, 8 x i16 daylight date,
//         i16 daylight bias (names as u32 byte count + UTF-8);
//   u16 advance minutes; u8 n + n weekdays (0 Sunday-6); u8 n + n month days (1-31);
//   last calculation, last alert, snooze start: each u8 present flag, then a date-time when set;
//   u16 snooze minutes.
// A blob that ends early, has bytes left over, another version, or values out of range is refused
// (1069) and leaves the schedule as it was.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <wx/datetime.h>
#include <wx/string.h>

#include "i_plugin_object.h"
#include "reminder_time.h"

class wxImage;

namespace Korvel
{

class IApplication;
class IDbBackend;
class IDocumentInitStruct;

class CReminderDocument : public IDocument
{
public:
    enum Mode : uint32_t
    {
        ONCE = 0,
        DAILY = 1,
        WEEKLY = 2,
        MONTHLY = 3,
        YEARLY = 4,
    };

    explicit CReminderDocument(IDocumentInitStruct* init);
    CReminderDocument(const CReminderDocument&) = default;
    CReminderDocument& operator=(const CReminderDocument&) = default;
    ~CReminderDocument() override = default;

    void Delete() override { delete this; }
    Result Load() override;
    Result Save(bool createRevision) override;
    Result Import(const wxString&) override { return Result(ERR_NOT_IMPLEMENTED); }
    Result Export(const wxString&) override { return Result(ERR_NOT_IMPLEMENTED); }

    void Reset();
    void LogObject() const;
    // A new image of the reminder icon; the caller owns it.
    static wxImage* GetDatatypeIcon();

    // The blob of the document's fields, and the fields of a blob
    // (false for a blob that is refused; the document is then unchanged).
    std::string EncodeBlob() const;
    bool DecodeBlob(const unsigned char* data, size_t size, int& version);

    void SetDateTime(const wxDateTime& local);
    wxDateTime Tz_LocalToOriginal(const wxDateTime& t) const;
    wxDateTime Tz_OriginalToLocal(const wxDateTime& t) const;
    wxDateTime Tz_LocalToOriginal_Conditional(const wxDateTime& t) const;
    wxDateTime Tz_OriginalToLocal_Conditional(const wxDateTime& t) const;
    wxDateTime GetDateTime_TzLocal() const;
    int8_t DetectDateShift() const;
    wxDateTime CalcNextOccurrence() const;
    wxDateTime CalcWeeklyOccurrence(const wxDateTime& nowOrig) const;
    wxDateTime CalcMonthlyOccurrence(const wxDateTime& nowOrig) const;
    bool IsExpiredOneShot() const;

    IDbBackend* mDbBackend = nullptr;
    IApplication* mApp = nullptr;
    CDateTime mDateTime;
    uint32_t mItemId = 0;
    wxString mTitle;
    wxTimeSpan mRemindInAdvance;
    uint32_t mMode = ONCE;
    wxString mDescription;
    bool mEnabled = true;
    uint32_t mTzIndependent = 0;
    TIME_ZONE_INFORMATION mTimeZone;
    std::set<uint16_t> mWeekdays;
    std::set<uint16_t> mMonthDays;
    CDateTime mLastCalc;
    CDateTime mLastAlert;
    wxDateTime mSnoozeStart;
    wxTimeSpan mSnoozeDuration;
};

} // namespace Korvel
