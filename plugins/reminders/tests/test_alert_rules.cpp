// The decisions of the alert cycle over a sequence of cycles, under a clock of the test's own.
#include <gtest/gtest.h>

#include <cstdio>

#include "alert_rules.h"
#include "zone_env.h"

using namespace Korvel;

namespace
{

CDateTime At(int y, int mo, int d, int h, int mi)
{
    CDateTime t;
    t.mYear = static_cast<uint16_t>(y);
    t.mMonth = static_cast<wxDateTime::Month>(mo - 1);
    t.mDay = static_cast<uint16_t>(d);
    t.mHour = static_cast<uint16_t>(h);
    t.mMinute = static_cast<uint16_t>(mi);
    return t;
}

class AlertRulesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        tz::SetClockForTests([this] { return mNowUtc * 1000; });
        mDoc.mTimeZone = TIME_ZONE_INFORMATION(); // made in a zone at UTC, no daylight saving
        mDoc.mMode = CReminderDocument::DAILY;
        mDoc.mDateTime = At(2026, 1, 1, 9, 0);
        mDoc.mTitle = "Call";
    }
    void SetClock(int d, int h, int mi, int s) { mNowUtc = tz::CivilSeconds(2026, 3, d, h, mi, s); }

    CZoneEnvironment mEnv{"UTC"};
    int64_t mNowUtc = 0;
    CReminderDocument mDoc{nullptr};
    std::vector<CReminderDocument> mAlerts;
};

// The first cycle stores the next occurrence without alerting; the occurrence then alerts once; a
// cycle that changes nothing writes nothing.
TEST_F(AlertRulesTest, AnOccurrenceAlertsOnceAndOnlyChangesAreWritten)
{
    struct Step
    {
        int h, mi, s;
        bool alert, save;
    };
    const Step steps[] = {
        {8, 0, 0, false, true},                            // no calculation stored yet: store 10 Mar 09:00
        {8, 0, 45, false, false},                          // nothing changed
        {8, 59, 30, false, false}, {9, 0, 15, true, true}, // due: alert, the next occurrence is 11 Mar
        {9, 1, 0, false, false},                           // the same occurrence never alerts again
    };
    for (const Step& st : steps)
    {
        SCOPED_TRACE(testing::Message() << st.h << ":" << st.mi << ":" << st.s);
        SetClock(10, st.h, st.mi, st.s);
        mAlerts.clear();
        const auto out = CReminderAlertRules::DetermineAlert_Normal(mDoc, mAlerts);
        EXPECT_EQ(out.alert, st.alert);
        EXPECT_EQ(out.save, st.save);
        EXPECT_EQ(mAlerts.size(), st.alert ? 1u : 0u);
        if (st.alert)
        {
            EXPECT_EQ(mAlerts[0].mLastAlert, At(2026, 3, 10, 9, 0));
        }
    }
    EXPECT_EQ(mDoc.mLastCalc, At(2026, 3, 11, 9, 0));
    EXPECT_EQ(mDoc.mLastAlert, At(2026, 3, 10, 9, 0));
}

// The remind-in-advance span brings the alert forward.
TEST_F(AlertRulesTest, RemindInAdvanceAlertsBeforeTheOccurrence)
{
    mDoc.mRemindInAdvance = wxTimeSpan::Minutes(15);
    SetClock(10, 8, 0, 0);
    CReminderAlertRules::DetermineAlert_Normal(mDoc, mAlerts);
    SetClock(10, 8, 45, 30);
    EXPECT_TRUE(CReminderAlertRules::DetermineAlert_Normal(mDoc, mAlerts).alert);
}

// A reminder made in a zone one hour east of this machine's: its 09:00 is 08:00 here, and it alerts
// at 08:00 here, as the editor shows it.
TEST_F(AlertRulesTest, AZoneDependentReminderAlertsAtItsOwnZonesTime)
{
    mDoc.mTimeZone.Bias = -60;
    SetClock(10, 7, 0, 0);
    CReminderAlertRules::DetermineAlert_Normal(mDoc, mAlerts);
    SetClock(10, 8, 0, 30);
    EXPECT_TRUE(CReminderAlertRules::DetermineAlert_Normal(mDoc, mAlerts).alert);
}

TEST_F(AlertRulesTest, ASnoozeAlertsOnceItsPointHasPassedEvenLateAndIsCleared)
{
    struct Case
    {
        int mi, s;
        bool alert;
    };
    // Snoozed at 09:00 for 5 minutes.
    const Case cases[] = {{4, 59, false}, {5, 0, true}, {5, 40, true}, {50, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mi << ":" << c.s);
        SetClock(10, 9, 0, 0);
        mDoc.mSnoozeStart = Now();
        mDoc.mSnoozeDuration = wxTimeSpan::Minutes(5);
        SetClock(10, 9, c.mi, c.s);
        mAlerts.clear();
        const auto out = CReminderAlertRules::DetermineAlert_Snooze(mDoc, mAlerts);
        EXPECT_EQ(out.alert, c.alert);
        EXPECT_EQ(out.save, c.alert);
        EXPECT_EQ(mDoc.mSnoozeStart.IsValid(), !c.alert);
        if (c.alert)
        {
            ASSERT_EQ(mAlerts.size(), 1u);
            EXPECT_TRUE(mAlerts[0].mSnoozeStart.IsValid()); // the copy shows the snooze it came from
        }
    }
}

// Nothing can be stored: the alert repeats from 45 s before its point until the occurrence has passed,
// and each copy names the occurrence alerted for.
TEST_F(AlertRulesTest, ReadOnlyAlertsRepeatWithTheirOccurrenceAndNeverSave)
{
    mDoc.mRemindInAdvance = wxTimeSpan::Minutes(10);
    struct Case
    {
        int h, mi, s;
        bool alert;
    };
    const CDateTime stored = mDoc.mLastCalc;
    const Case cases[] = {
        {8, 49, 0, false}, {8, 49, 30, true}, {8, 55, 0, true}, {9, 0, 0, true}, {9, 0, 50, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.mi << ":" << c.s);
        SetClock(10, c.h, c.mi, c.s);
        mAlerts.clear();
        const auto out = CReminderAlertRules::DetermineAlert_ReadOnly(mDoc, mAlerts);
        EXPECT_EQ(out.alert, c.alert);
        EXPECT_FALSE(out.save);
        EXPECT_EQ(mDoc.mLastCalc, stored);
        if (c.alert)
        {
            EXPECT_EQ(mAlerts.at(0).mLastAlert, At(2026, 3, 10, 9, 0));
        }
    }
}

TEST(DateTimeEqualTest, InvalidValuesAreNeverEqual)
{
    const wxDateTime a(1, wxDateTime::Mar, 2026, 9, 0);
    EXPECT_TRUE(DateTimeEqual(a, a));
    EXPECT_FALSE(DateTimeEqual(a, a + wxTimeSpan::Minute()));
    EXPECT_FALSE(DateTimeEqual(a, wxInvalidDateTime));
    EXPECT_FALSE(DateTimeEqual(wxInvalidDateTime, wxInvalidDateTime));
}

TEST(FormatTimeSpanTest, DueTexts)
{
    const struct
    {
        long long seconds;
        const char* text;
    } cases[] = {
        {190, "3 minutes ago"},
        {-90 * 60, "in 1 hours 30 minutes"},
        {9 * 86400, "1 weeks 2 days ago"},
        {59, "now"},
        {-59, "now"},
        {0, "now"},
        {60, "1 minutes ago"},
        {-(26 * 3600 + 5), "in 1 days 2 hours"},
        {3600, "1 hours 0 minutes ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CReminderAlertRules::FormatTimeSpan(wxTimeSpan::Seconds(c.seconds)), c.text) << c.seconds;
}

} // namespace
