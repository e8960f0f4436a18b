// The reminder blob byte for byte, both ways, and blobs that are damaged.
#include <gtest/gtest.h>

#include "reminder_document.h"
#include "zone_env.h"

using namespace Korvel;

namespace
{

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

const std::string kZeros16(16, '\0');

// "Zähne", monthly on the 1st and 15th at 09:05 from 1 March 2026, in a zone of bias -330 named "IST",
// 15 minutes ahead, last alert 28 February 09:05, a 10-minute snooze span without a start.
const std::string& Golden()
{
    static const std::string golden =
        Bytes({0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 'Z',  0xC3, 0xA4, 'h',  'n',  'e',  0x01, 0x03, 0xEA,
               0x07, 0x02, 0x01, 0x09, 0x05, 0x00, 0xB6, 0xFE, 0x03, 0x00, 0x00, 0x00, 'I',  'S',  'T'}) +
        kZeros16 + Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00}) + kZeros16 +
        Bytes({0x00, 0x00, 0x0F, 0x00, 0x00, 0x02, 0x01, 0x0F, 0x00, 0x01, 0xEA, 0x07, 0x01, 0x1C, 0x09, 0x05,
               0x00, 0x0A, 0x00});
    return golden;
}

CDateTime Fields(int y, int mo, int d, int h, int mi)
{
    CDateTime t;
    t.mYear = static_cast<uint16_t>(y);
    t.mMonth = static_cast<wxDateTime::Month>(mo);
    t.mDay = static_cast<uint16_t>(d);
    t.mHour = static_cast<uint16_t>(h);
    t.mMinute = static_cast<uint16_t>(mi);
    return t;
}

CReminderDocument GoldenDocument()
{
    CReminderDocument doc(nullptr);
    doc.mDescription = wxString::FromUTF8("Z\xC3\xA4hne");
    doc.mMode = CReminderDocument::MONTHLY;
    doc.mDateTime = Fields(2026, 2, 1, 9, 5);
    doc.mTimeZone = TIME_ZONE_INFORMATION();
    doc.mTimeZone.Bias = -330;
    doc.mTimeZone.StandardName[0] = u'I';
    doc.mTimeZone.StandardName[1] = u'S';
    doc.mTimeZone.StandardName[2] = u'T';
    doc.mRemindInAdvance = wxTimeSpan::Minutes(15);
    doc.mMonthDays = {1, 15};
    doc.mLastCalc = CDateTime();
    doc.mLastAlert = Fields(2026, 1, 28, 9, 5);
    doc.mSnoozeStart = wxInvalidDateTime;
    doc.mSnoozeDuration = wxTimeSpan::Minutes(10);
    return doc;
}

bool Decode(CReminderDocument& doc, const std::string& blob, int& version)
{
    return doc.DecodeBlob(reinterpret_cast<const unsigned char*>(blob.data()), blob.size(), version);
}

TEST(ReminderBlobTest, WritesTheGoldenBytes)
{
    CZoneEnvironment env("Asia/Kolkata");
    EXPECT_EQ(GoldenDocument().EncodeBlob(), Golden());
}

TEST(ReminderBlobTest, ReadsTheGoldenBytesIntoEveryField)
{
    CZoneEnvironment env("Asia/Kolkata");
    CReminderDocument doc(nullptr);
    doc.mWeekdays = {4}; // members already there are kept
    int version = 0;
    ASSERT_TRUE(Decode(doc, Golden(), version));
    EXPECT_EQ(doc.mDescription, wxString::FromUTF8("Z\xC3\xA4hne"));
    EXPECT_TRUE(doc.mEnabled);
    EXPECT_EQ(doc.mMode, CReminderDocument::MONTHLY);
    EXPECT_EQ(doc.mDateTime, Fields(2026, 2, 1, 9, 5));
    EXPECT_EQ(doc.mTzIndependent, 0u);
    EXPECT_EQ(doc.mTimeZone.Bias, -330);
    EXPECT_EQ(std::u16string(doc.mTimeZone.StandardName), u"IST");
    EXPECT_EQ(doc.mRemindInAdvance.GetMinutes(), 15);
    EXPECT_EQ(doc.mWeekdays, (std::set<uint16_t>{4}));
    EXPECT_EQ(doc.mMonthDays, (std::set<uint16_t>{1, 15}));
    EXPECT_TRUE(doc.mLastCalc.IsNone());
    EXPECT_EQ(doc.mLastAlert, Fields(2026, 1, 28, 9, 5));
    EXPECT_FALSE(doc.mSnoozeStart.IsValid());
    EXPECT_EQ(doc.mSnoozeDuration.GetMinutes(), 10);
    EXPECT_EQ(doc.EncodeBlob().substr(0, 2), Golden().substr(0, 2));
}

TEST(ReminderBlobTest, SnoozeStartKeepsItsMinuteAndDropsItsSeconds)
{
    CZoneEnvironment env("Europe/Berlin");
    CReminderDocument doc = GoldenDocument();
    doc.mSnoozeStart = wxDateTime(14, wxDateTime::Mar, 2026, 10, 15, 42);
    CReminderDocument read(nullptr);
    int version = 0;
    ASSERT_TRUE(Decode(read, doc.EncodeBlob(), version));
    EXPECT_EQ(read.mSnoozeStart, wxDateTime(14, wxDateTime::Mar, 2026, 10, 15, 0));
}

// Every cut of the blob, one byte too many, another version, and values out of range are refused and
// leave the document as it was.
TEST(ReminderBlobTest, DamagedBlobsAreRefusedAndChangeNothing)
{
    CZoneEnvironment env("UTC");
    std::vector<std::string> damaged;
    for (size_t n = 0; n < Golden().size(); ++n)
        damaged.push_back(Golden().substr(0, n));
    damaged.push_back(Golden() + '\0');
    const auto patched = [](size_t offset, int value)
    {
        std::string s = Golden();
        s[offset] = static_cast<char>(value);
        return s;
    };
    damaged.push_back(patched(13, 5));  // mode
    damaged.push_back(patched(16, 12)); // month of the date-time
    damaged.push_back(patched(16, 234)); // a byte that is no month, not even the none value's
    damaged.push_back(patched(17, 31)); // 31 March is fine, so: day 0
    damaged.back()[17] = 0;
    damaged.push_back(patched(18, 24));  // hour
    damaged.push_back(patched(20, 2));   // zone-independent flag
    damaged.push_back(patched(2, 0x40)); // description longer than the blob
    std::string badMonthDay = Golden();
    badMonthDay[Golden().size() - 14] = 32;
    damaged.push_back(badMonthDay);
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        CReminderDocument doc = GoldenDocument();
        doc.mDescription = "kept";
        int version = 0;
        EXPECT_FALSE(Decode(doc, damaged[i], version)) << i;
        EXPECT_EQ(doc.mDescription, "kept") << i;
    }
    std::string version2 = Golden();
    version2[0] = 2;
    CReminderDocument doc(nullptr);
    int version = 0;
    EXPECT_FALSE(Decode(doc, version2, version));
    EXPECT_EQ(version, 2);
}

TEST(ReminderBlobTest, NoneValueIsWrittenAsAbsentAndReadBackAsNone)
{
    CZoneEnvironment env("UTC");
    // The none value's own fields behind a present flag read as the none value.
    std::string blob = Golden();
    const size_t lastAlert = Golden().size() - 10;
    ASSERT_EQ(blob[lastAlert], 1);
    blob.replace(lastAlert + 1, 6, Bytes({0x00, 0x80, 12, 1, 0, 0}));
    CReminderDocument doc(nullptr);
    int version = 0;
    ASSERT_TRUE(Decode(doc, blob, version));
    EXPECT_TRUE(doc.mLastAlert.IsNone());
    EXPECT_EQ(doc.EncodeBlob().substr(lastAlert, 2), Bytes({0x00, 0x00}));
}

} // namespace
