// Which database events make a result page stale, and the order of the search dialog's checks.
#include "search_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "search_params.h"

namespace Korvel
{
namespace
{

// Two table-driven suites call MarksPageStale and CheckSearchOptions directly, with no window and
// no database. A row holds the inputs, the expected answer and the name its test is listed under.
// Page rows pass their inputs straight through, while dialog rows first edit a fresh SearchParams
// through a callback. Rows share no state, so new ones can go anywhere in a table.
struct StaleCase
{
    // Used as the test name's suffix: unique within its table, and made of letters and digits
    // only, or googletest rejects it.
    const char* name;
    PageEvent event;
    bool autoRefresh;
    bool listedHit;
    const wchar_t* dataType;
    bool stale;
};

class PageStaleness : public ::testing::TestWithParam<StaleCase>
{
};

TEST_P(PageStaleness, FollowsTheEventTable)
{
    const StaleCase& c = GetParam();
    EXPECT_EQ(MarksPageStale(c.event, c.autoRefresh, c.listedHit, c.dataType), c.stale);
}

// Delete and purge rows follow listedHit whatever the switch says; the other events follow
// autoRefresh, so a write with false, true stays fresh and one with true, false goes stale. A
// reminder's write is the exception, and its type is matched by exact case: the lower-case
// spelling counts as an ordinary write.
INSTANTIATE_TEST_SUITE_P(
    Events, PageStaleness,
    ::testing::Values(
        StaleCase{"DeleteOfAHitWithoutSwitch", PageEvent::DeleteBranch, false, true, L"", true},
        StaleCase{"DeleteOfAnotherItemWithSwitch", PageEvent::DeleteBranch, true, false, L"", false},
        StaleCase{"PurgeOfAHitWithoutSwitch", PageEvent::PurgeBranch, false, true, L"", true},
        StaleCase{"PurgeOfAnotherItem", PageEvent::PurgeBranch, true, false, L"", false},
        StaleCase{"WriteWithoutSwitch", PageEvent::WriteItem, false, true, L"Text|1", false},
        StaleCase{"WriteWithSwitch", PageEvent::WriteItem, true, false, L"Text|1", true},
        StaleCase{"WriteOfAReminder", PageEvent::WriteItem, true, true, kReminderDataType, false},
        StaleCase{"WriteOfAReminderInOtherCase", PageEvent::WriteItem, true, false,
                  L"reminder|379B2A33-10A0-8FC1-2D9D-43603EB369B1", true},
        StaleCase{"UndeleteWithSwitch", PageEvent::UndeleteBranch, true, false, L"", true},
        StaleCase{"UndeleteWithoutSwitch", PageEvent::UndeleteBranch, false, true, L"", false},
        StaleCase{"CopyWithSwitch", PageEvent::CopyBranch, true, false, L"", true},
        StaleCase{"MoveWithoutSwitch", PageEvent::MoveBranch, false, true, L"", false},
        StaleCase{"MoveWithSwitch", PageEvent::MoveBranch, true, false, L"", true},
        StaleCase{"IconRemovedWithSwitch", PageEvent::RemoveIcon, true, false, L"", true},
        StaleCase{"IconRemovedWithoutSwitch", PageEvent::RemoveIcon, false, false, L"", false}),
    [](const ::testing::TestParamInfo<StaleCase>& info) { return info.param.name; });

struct CheckCase
{
    const char* name;
    // Runs after the query is set to "x", so a row states only its difference from an acceptable
    // search.
    std::function<void(SearchParams&)> change;
    SearchDlgCheck expected;
};

class SearchDialogChecks : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(SearchDialogChecks, TheEmptyQueryIsReportedBeforeTheGroups)
{
    SearchParams params;
    params.mQuery = L"x";
    GetParam().change(params);
    EXPECT_EQ(CheckSearchOptions(params), GetParam().expected);
}

// Empties both groups, parts and states, so a caller must tick one box in each to be accepted
// again.
void ClearAllBoxes(SearchParams& p)
{
    p.mSearchTitles = p.mSearchContent = p.mSearchTags = false;
    p.mSearchNormal = p.mSearchDeleted = p.mSearchRevisions = false;
}

INSTANTIATE_TEST_SUITE_P(
    Order, SearchDialogChecks,
    ::testing::Values(
        CheckCase{"Defaults", [](SearchParams&) {}, SearchDlgCheck::Accepted},
        CheckCase{"EmptyQueryWithAllBoxesClear",
                  [](SearchParams& p)
                  {
                      // Both checks would fail here, so this row alone pins their order: the
                      // query's answer wins over the groups'.
                      p.mQuery.clear();
                      ClearAllBoxes(p);
                  },
                  SearchDlgCheck::EmptyQuery},
        CheckCase{"EmptyQuery", [](SearchParams& p) { p.mQuery.clear(); }, SearchDlgCheck::EmptyQuery},
        CheckCase{"NoPart",
                  [](SearchParams& p) { p.mSearchTitles = p.mSearchContent = p.mSearchTags = false; },
                  SearchDlgCheck::EmptyGroup},
        CheckCase{"NoState", [](SearchParams& p) { p.mSearchNormal = false; }, SearchDlgCheck::EmptyGroup},
        CheckCase{"OnlyDeletedAndOnlyTags",
                  [](SearchParams& p)
                  {
                      // One box per group is enough, even when neither is the usual choice.
                      ClearAllBoxes(p);
                      p.mSearchDeleted = true;
                      p.mSearchTags = true;
                  },
                  SearchDlgCheck::Accepted}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

} // namespace
} // namespace Korvel
