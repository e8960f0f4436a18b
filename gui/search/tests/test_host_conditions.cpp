// The host's own conditions: their copies, the data type's display name, the day a date condition
// stands for in local time (across the changes of daylight saving time, in Berlin), and what they find
// on a real database.
#include "host_conditions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "search_test_db.h"
#include "storix/search_conditions.h"

namespace Korvel
{
namespace
{

using Testing::SearchTestDatabase;

// Local time is Berlin's while a test of the suite runs.
class BerlinTime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The text is copied into mOldTz before setenv runs, because the pointer from getenv may
        // no longer be valid once the environment changes.
        const char* old = std::getenv("TZ");
        mHadTz = old != nullptr;
        if (old)
            mOldTz = old;
        setenv("TZ", "Europe/Berlin", 1);
        // The C library keeps the zone rules it has read; tzset makes it take up the new TZ before
        // a test converts a time.
        tzset();
    }
    void TearDown() override
    {
        // A variable that was not set is removed again instead of being set to an empty text,
        // which the C library would not read as "use the system's zone". The flag is needed
        // because an empty mOldTz alone could mean either case.
        if (mHadTz)
            setenv("TZ", mOldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool mHadTz = false;
    std::string mOldTz;
};

// Seconds since 1970 of Berlin midnights: in winter time, on the day summer time begins (23 hours)
// and on the day it ends (25 hours).
constexpr int64_t kNewYear2012 = 1325372400;
// 84 days of 86,400 seconds after the new year: 1325372400 + 7257600. The clocks move only later
// that night, so this midnight is still in winter time.
constexpr int64_t kSpringDay2012 = 1332630000;
// 301 days after the new year less one hour (1325372400 + 26006400 - 3600), since this midnight
// still falls in summer time.
constexpr int64_t kAutumnDay2012 = 1351375200;

TEST_F(BerlinTime, LocalMidnightsAreBerlinsAcrossTheClockChanges)
{
    EXPECT_EQ(LocalMidnightOf(2012, 1, 1), kNewYear2012);
    EXPECT_EQ(LocalMidnightOf(2012, 3, 25), kSpringDay2012);
    EXPECT_EQ(LocalMidnightOf(2012, 10, 28), kAutumnDay2012);
    // Any time of the day leads back to its midnight, also after the clocks moved.
    EXPECT_EQ(LocalMidnight(kSpringDay2012 + 23 * 3600 - 1), kSpringDay2012);
    // 25 * 3600 - 1 is 89,999 seconds, which is 23:59:59 on this long day. Code that took each day
    // as 86,400 seconds would end up in the next day.
    EXPECT_EQ(LocalMidnight(kAutumnDay2012 + 25 * 3600 - 1), kAutumnDay2012);
    // One second later the next day begins, and a time that is a midnight already comes back
    // unchanged.
    EXPECT_EQ(LocalMidnight(kAutumnDay2012 + 25 * 3600), kAutumnDay2012 + 25 * 3600);
}

struct DateCase
{
    // A plain number and not the enum, so that a case can also pass a value outside the named
    // operators, such as the 7 below.
    int32_t op;
    CAttrConditionLong::Operator expectedOp;
    long value;
    // The upper bound of BETWEEN; 0 for the operators that compare with a single value.
    long value2;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one of BerlinTime.
class DateConditionCompiles : public BerlinTime, public ::testing::WithParamInterface<DateCase>
{
};

TEST_P(DateConditionCompiles, ToTheDaysRangeFromItsLocalMidnight)
{
    CDateCondition condition(L"TimeCreated", kNewYear2012);
    // Checked before SetOperator, which overwrites the operator a new condition starts with.
    EXPECT_EQ(condition.GetOperator(), CDateCondition::ON_OR_BEFORE) << "a new condition is on or before";
    condition.SetOperator(GetParam().op);
    const CAttrConditionLong test = condition.ToAttrCondition();
    EXPECT_EQ(test.GetAttr(), L"TimeCreated");
    EXPECT_EQ(test.GetTable(), L"Items");
    EXPECT_EQ(test.GetOperator(), GetParam().expectedOp);
    EXPECT_EQ(test.GetValue(), GetParam().value);
    EXPECT_EQ(test.GetValue2(), GetParam().value2);
}

// Both ends of a range are inclusive, so a day runs from 1325372400 to 1325458799, its midnight
// plus 86,399. "On or before" compares with that last second, "on or after" with the midnight
// itself. The unknown operator 7 has to act like 2.
INSTANTIATE_TEST_SUITE_P(
    Operators, DateConditionCompiles,
    ::testing::Values(DateCase{0, CAttrConditionLong::BETWEEN, kNewYear2012, kNewYear2012 + 86399},
                      DateCase{1, CAttrConditionLong::LESS_OR_EQUAL, kNewYear2012 + 86399, 0},
                      DateCase{2, CAttrConditionLong::GREATER_OR_EQUAL, kNewYear2012, 0},
                      DateCase{7, CAttrConditionLong::GREATER_OR_EQUAL, kNewYear2012, 0}));

// The date given is 46,805 seconds into the day, after the clocks went back. The condition must
// first go back to the midnight of that day, or the range would start in the early afternoon.
TEST_F(BerlinTime, ADateWithATimeOfDayStandsForTheDayThatHoldsIt)
{
    CDateCondition condition(L"TimeModified", kAutumnDay2012 + 13 * 3600 + 5);
    condition.SetOperator(CDateCondition::ON_DAY);
    const CAttrConditionLong test = condition.ToAttrCondition();
    EXPECT_EQ(test.GetValue(), kAutumnDay2012);
    EXPECT_EQ(test.GetValue2(), kAutumnDay2012 + 86399);
}

// Items created around each day's local midnight, searched by day on a real database.
struct DayCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique in the list.
    const char* name;
    int64_t day;
    int32_t op;
    std::set<std::string> expected;
};

// SetUp of BerlinTime runs before the body, so the day is already worked out in Berlin time when
// the condition is built.
class DateConditionFinds : public BerlinTime, public ::testing::WithParamInterface<DayCase>
{
};

TEST_P(DateConditionFinds, ItemsOnBeforeOrAfterTheLocalDay)
{
    // Declared before the outline, whose destructor closes the database through a reference:
    // locals are destroyed in reverse order, so the database has to outlive it.
    CDbBackend db;
    SearchTestDatabase outline(db);
    const int64_t day = GetParam().day;
    // "before" lies one second below the day's lower bound, while "first" and "last" lie on the
    // two bounds and show that both are included.
    outline.Add("before", 0, L"before", L"", L"", L"", day - 1);
    outline.Add("first", 0, L"first", L"", L"", L"", day);
    outline.Add("last", 0, L"last", L"", L"", L"", day + 86399);
    // The two extra hours put this item past the next midnight on the long day too: 93,600 seconds
    // after midnight is 01:00 of the next day when the day has 25 hours.
    outline.Add("next", 0, L"next", L"", L"", L"", day + 86400 + 7200);
    CCompoundCondition root(CCompoundCondition::AND);
    root.NeedAttr(L"Items.ItemId");
    // The pointer is kept only to set the operator; once appended, the condition is neither used
    // nor deleted here.
    auto* date = new CDateCondition(L"TimeCreated", day);
    date->SetOperator(GetParam().op);
    root.Append(date);
    // Only the items of this test: the outline's own were created now.
    root.Append(new CAttrConditionLong(L"TimeCreated", L"Items", static_cast<long>(day + 3 * 86400),
                                       CAttrConditionLong::LESS));
    std::vector<Item> hits;
    ASSERT_EQ(db.Search2(root, hits).mResult, RESULT_OK);
    EXPECT_EQ(outline.Names(hits), GetParam().expected);
}

// With day 1325372400, "before" is created at 1325372399, so only "on or before" finds it, and
// "next" is found only by "on or after". The same pattern must hold on the days the clocks change.
INSTANTIATE_TEST_SUITE_P(
    Days, DateConditionFinds,
    ::testing::Values(DayCase{"WinterOnDay", kNewYear2012, 0, {"first", "last"}},
                      DayCase{"WinterOnOrBefore", kNewYear2012, 1, {"before", "first", "last"}},
                      DayCase{"WinterOnOrAfter", kNewYear2012, 2, {"first", "last", "next"}},
                      DayCase{"SummerTimeBeginsOnDay", kSpringDay2012, 0, {"first", "last"}},
                      DayCase{"SummerTimeBeginsOnOrAfter", kSpringDay2012, 2, {"first", "last", "next"}},
                      DayCase{"SummerTimeEndsOnDay", kAutumnDay2012, 0, {"first", "last"}},
                      DayCase{"SummerTimeEndsOnOrBefore", kAutumnDay2012, 1, {"before", "first", "last"}}),
    [](const ::testing::TestParamInfo<DayCase>& info) { return info.param.name; });

TEST(HostConditions, IconAndDataTypeConditionsFindTheirItems)
{
    CDbBackend db;
    SearchTestDatabase outline(db);
    Item c;
    ASSERT_EQ(db.ReadItem(outline.Id("C"), c, -1).mResult, RESULT_OK);
    // No item of the outline is given an icon when it is made, so 42 makes C the only match.
    c.IconId_() = 42;
    uint32_t none = 0;
    ASSERT_EQ(db.WriteItem(c, 0x4, false, none).mResult, RESULT_OK);
    CIconCondition icon;
    icon.NeedAttr(L"Items.ItemId");
    EXPECT_EQ(icon.GetValue(), -1) << "no icon chosen yet";
    EXPECT_EQ(icon.GetAttr(), L"Icon");
    EXPECT_EQ(icon.GetOperator(), CAttrConditionLong::EQUAL);
    std::vector<Item> hits;
    ASSERT_EQ(db.Search2(icon, hits).mResult, RESULT_OK);
    // A condition with no icon chosen finds nothing; it does not stand for the items that have no
    // icon.
    EXPECT_TRUE(hits.empty());
    // The same object is searched again, so the search must use the value it holds now and not one
    // fixed by the first run.
    icon.SetValue(42);
    ASSERT_EQ(db.Search2(icon, hits).mResult, RESULT_OK);
    EXPECT_EQ(outline.Names(hits), (std::set<std::string>{"C"}));

    // C is still in the vector from the icon search. Cleared, the expectation below holds whether
    // a search replaces or appends.
    hits.clear();
    CDataTypeCondition type(Testing::kRtfType);
    type.NeedAttr(L"Items.ItemId");
    ASSERT_EQ(db.Search2(type, hits).mResult, RESULT_OK);
    // R is found along with A because a revision carries its item's type and this condition does
    // not limit the state.
    EXPECT_EQ(outline.Names(hits), (std::set<std::string>{"A", "R"}));
}

TEST(HostConditions, TheDataTypeNameComesFromTheSourceAndSurvivesAnUnknownId)
{
    // The source is shared by all conditions of the process. This one answers an unknown id with
    // an empty text.
    SetDataTypeNameSource(
        [](const std::wstring& id)
        { return id == Testing::kTextType ? std::wstring(L"Plain text") : std::wstring(); });
    CDataTypeCondition empty;
    EXPECT_EQ(empty.GetValue(), L"");
    EXPECT_EQ(empty.GetDataTypeName(), L"");
    CDataTypeCondition type(Testing::kTextType);
    EXPECT_EQ(type.GetDataTypeName(), L"Plain text");
    type.SetDataType(L"Nobody|0");
    EXPECT_EQ(type.GetValue(), L"Nobody|0");
    // The new id is taken although the source has no name for it, and the last known name stays:
    // "Plain text" is still shown for "Nobody|0".
    EXPECT_EQ(type.GetDataTypeName(), L"Plain text");
    // Taken away again so that later tests in the same process do not get names from this one.
    SetDataTypeNameSource(nullptr);
}

TEST(HostConditions, ClonesKeepClassAndFieldsAndThePlaceholderHasNone)
{
    CIconCondition icon;
    icon.SetValue(9);
    std::unique_ptr<ISearchCondition> iconCopy(icon.Clone());
    // The class is checked as well as the value: a Clone inherited from a base class could copy
    // the 9 and still lose the type.
    ASSERT_NE(dynamic_cast<CIconCondition*>(iconCopy.get()), nullptr);
    EXPECT_EQ(static_cast<CIconCondition*>(iconCopy.get())->GetValue(), 9);

    SetDataTypeNameSource([](const std::wstring&) { return std::wstring(L"Rich text"); });
    CDataTypeCondition type(Testing::kRtfType);
    // With the source gone before the copy is made, the copy can have "Rich text" only from the
    // original's stored name, not from a new lookup.
    SetDataTypeNameSource(nullptr);
    std::unique_ptr<ISearchCondition> typeCopy(type.Clone());
    auto* typeCopied = dynamic_cast<CDataTypeCondition*>(typeCopy.get());
    ASSERT_NE(typeCopied, nullptr);
    EXPECT_EQ(typeCopied->GetValue(), Testing::kRtfType);
    EXPECT_EQ(typeCopied->GetDataTypeName(), L"Rich text");

    CDateCondition date(L"TimeModified", kNewYear2012);
    // Differs from the operator a new condition starts with, so a Clone that forgot the operator
    // would fail below.
    date.SetOperator(CDateCondition::ON_OR_AFTER);
    std::unique_ptr<ISearchCondition> dateCopy(date.Clone());
    auto* dateCopied = dynamic_cast<CDateCondition*>(dateCopy.get());
    ASSERT_NE(dateCopied, nullptr);
    EXPECT_EQ(dateCopied->GetColumn(), L"TimeModified");
    EXPECT_EQ(dateCopied->GetDate(), kNewYear2012);
    EXPECT_EQ(dateCopied->GetOperator(), CDateCondition::ON_OR_AFTER);

    // Cloning the placeholder gives null, so code that clones conditions in general has to expect
    // a null result.
    EXPECT_EQ(gAddNewCondition.Clone(), nullptr);
}

} // namespace
} // namespace Korvel
