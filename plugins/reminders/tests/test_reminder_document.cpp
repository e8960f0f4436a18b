// Loading and saving reminder items on a real database.
#include <gtest/gtest.h>

#include <wx/image.h>

#include "reminder_document.h"
#include "standard_test_db.h"
#include "zone_env.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

const std::wstring kReminderType = L"Reminder|379B2A33-10A0-8FC1-2D9D-43603EB369B1";

class ReminderDocumentTest : public StandardDbTest
{
protected:
    // As a member, the zone is set before SetUp runs and stays until the fixture is destroyed.
    CZoneEnvironment mZone{"Europe/Berlin"};
    void SetUp() override
    {
        StandardDbTest::SetUp();
        // The clock counts milliseconds in UTC. Berlin is still one hour ahead on 10 March, so
        // 08:15:42.5 becomes 09:15 local time.
        tz::SetClockForTests([] { return tz::CivilSeconds(2026, 3, 10, 8, 15, 42) * 1000 + 500; });
    }
};

TEST_F(ReminderDocumentTest, AnEmptyItemLoadsAsANewReminderAndGetsTheIcon)
{
    const uint32_t id = AddItem(L"Dentist", kReminderType);
    DocumentInitStruct init = Init(id);
    CReminderDocument doc(&init);
    doc.mWeekdays = {1};
    ASSERT_EQ(doc.Load().mResult, RESULT_OK);
    EXPECT_EQ(doc.mTitle, "Dentist");
    EXPECT_TRUE(doc.mEnabled);
    EXPECT_EQ(doc.mMode, CReminderDocument::ONCE);
    EXPECT_EQ(doc.mTzIndependent, 0u);
    // A bias is the minutes added to local time to get UTC, so a zone east of Greenwich is
    // negative. The daylight bias comes on top: -60 and -60 make UTC+2 in summer.
    EXPECT_EQ(doc.mTimeZone.Bias, -60);
    EXPECT_EQ(doc.mTimeZone.DaylightBias, -60);
    // The current minute in the machine's zone (09:15 in Berlin).
    EXPECT_EQ(doc.mDateTime.mHour, 9);
    EXPECT_EQ(doc.mDateTime.mMinute, 15);
    EXPECT_EQ(doc.mLastCalc, doc.mDateTime);
    EXPECT_FALSE(doc.mSnoozeStart.IsValid());
    // The icon is read from the stored item, not from the document, which shows that Load itself
    // wrote it.
    const uint32_t icon = Read(id).IconId_();
    EXPECT_NE(icon, 0u);
    // Loading again keeps that icon.
    ASSERT_EQ(doc.Load().mResult, RESULT_OK);
    EXPECT_EQ(Read(id).IconId_(), icon);
    std::unique_ptr<wxImage> image(CReminderDocument::GetDatatypeIcon());
    ASSERT_TRUE(image && image->IsOk());
    EXPECT_EQ(image->GetWidth(), 16);
}

TEST_F(ReminderDocumentTest, SaveWritesTheBlobAndTheFullTextAndLoadReadsItBack)
{
    const uint32_t id = AddItem(L"Plants", kReminderType);
    DocumentInitStruct init = Init(id);
    CReminderDocument doc(&init);
    // The literal is split because a hex escape takes every hex digit after it: joined, the "e" of
    // "en" would become part of \x9F.
    doc.mDescription = wxString::FromUTF8("Gie\xC3\x9F"
                                          "en");
    doc.mMode = CReminderDocument::WEEKLY;
    // Days count from Sunday as 0, so these are Sunday and Wednesday.
    doc.mWeekdays = {0, 3};
    doc.mRemindInAdvance = wxTimeSpan::Minutes(30);
    doc.mSnoozeStart = wxDateTime(10, wxDateTime::Mar, 2026, 10, 15, 42);
    doc.mSnoozeDuration = wxTimeSpan::Minutes(5);
    doc.mDateTime.mHour = 10;
    doc.mDateTime.mMinute = 0;
    ASSERT_EQ(doc.Save(false).mResult, RESULT_OK);
    // Saved on Tuesday 10 March: the next is Wednesday 10:00.
    EXPECT_EQ(doc.mLastCalc.mDay, 11);
    EXPECT_EQ(Read(id).FullText_(), L"gie\u00DFen"); // the back end keeps full texts case-folded
    // Encoding after Save matches only if the new mLastCalc is both in the blob and in the
    // document in memory.
    EXPECT_EQ(Blob(id), doc.EncodeBlob());

    DocumentInitStruct init2 = Init(id);
    CReminderDocument read(&init2);
    ASSERT_EQ(read.Load().mResult, RESULT_OK);
    EXPECT_EQ(read.mDescription, doc.mDescription);
    EXPECT_EQ(read.mWeekdays, doc.mWeekdays);
    EXPECT_EQ(read.mLastCalc, doc.mLastCalc);
    EXPECT_EQ(read.mSnoozeStart, wxDateTime(10, wxDateTime::Mar, 2026, 10, 15, 0));
    // The two snooze starts differ by 42 seconds, yet the blobs agree because the blob holds whole
    // minutes.
    EXPECT_EQ(read.EncodeBlob(), doc.EncodeBlob());
}

TEST_F(ReminderDocumentTest, AnotherVersionOrADamagedBlobFailsAndKeepsTheDocument)
{
    const uint32_t id = AddItem(L"Old", kReminderType);
    DocumentInitStruct init = Init(id);
    CReminderDocument doc(&init);
    doc.mDescription = "before";
    std::string blob = doc.EncodeBlob();
    // The version is the blob's first two bytes, low byte first.
    blob[0] = 2;
    WriteBlob(id, blob);
    EXPECT_EQ(doc.Load().mResult, ERR_ITEM_VERSION);
    // Twenty bytes end right after the date-time: 2 for the version, 4 for the length, 6 for
    // "before", 2 for switch and mode, 6 for the date-time.
    WriteBlob(id, doc.EncodeBlob().substr(0, 20));
    EXPECT_EQ(doc.Load().mResult, ERR_ITEM_VERSION);
    EXPECT_EQ(doc.mDescription, "before");
    DocumentInitStruct missing = Init(id + 100);
    CReminderDocument none(&missing);
    EXPECT_TRUE(IsError(none.Load()));
}

} // namespace
