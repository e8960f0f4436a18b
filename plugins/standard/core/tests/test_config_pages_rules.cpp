// The option pages' rules as logic: the web-page spin controls against what their readers accept, the
// attachment choices of the e-mail page, and the import report box.
#include <gtest/gtest.h>

#include "config_pages_rules.h"
#include "parallel_downloader.h"

namespace Korvel
{
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of the type; otherwise a failure would print raw bytes. The defaults print as "keep=1 store=0
// index=0 children=1 enabled=101", the last three digits being store, index and children.
void PrintTo(const EmailAttachmentChoices& c, std::ostream* os)
{
    *os << "keep=" << c.mKeep << " store=" << c.mStore << " index=" << c.mIndex << " children=" << c.mChildren
        << " enabled=" << c.mStoreEnabled << c.mIndexEnabled << c.mChildrenEnabled;
}
} // namespace Korvel

using namespace Korvel;

namespace
{

struct SpinCase
{
    const wchar_t* name;
    long stored;
    int shown;
};

class SpinShown : public testing::TestWithParam<SpinCase>
{
};

TEST_P(SpinShown, StoredValueShowsAsTheReaderUsesIt)
{
    const ConfigSpinRule* rule = FindWebPageSpinRule(GetParam().name);
    // An unknown name gives a null rule, so the test stops here before the rule is dereferenced.
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(ShownSpinValue(*rule, GetParam().stored), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    WebPage, SpinShown,
    testing::Values(
        // Every value the downloader accepts stays as it is: 20 and 29 are not cut to 15.
        SpinCase{L"DownloadThreads", 1, 1}, SpinCase{L"DownloadThreads", 15, 15},
        SpinCase{L"DownloadThreads", 20, 20}, SpinCase{L"DownloadThreads", 29, 29},
        // Values the downloader refuses give its default, which is what it uses for them.
        SpinCase{L"DownloadThreads", 0, 12}, SpinCase{L"DownloadThreads", 30, 12},
        SpinCase{L"DownloadThreads", -5, 12},
        // The timeouts show the nearest end of their range.
        SpinCase{L"DownloadTimeoutHTML", 1, 2}, SpinCase{L"DownloadTimeoutHTML", 60, 60},
        SpinCase{L"DownloadTimeoutHTML", 61, 60}, SpinCase{L"ConnectTimeout", 0, 1},
        SpinCase{L"ConnectTimeout", 16, 15}, SpinCase{L"ReceiveTimeout", 15, 15},
        SpinCase{L"ReceiveTimeout", -1, 1}));

TEST(WebPageSpinRules, ThreadRangeIsWhatTheDownloaderAccepts)
{
    const ConfigSpinRule* threads = FindWebPageSpinRule(L"DownloadThreads");
    ASSERT_NE(threads, nullptr);
    // The range runs past both ends of 1 to 29, so a limit that is off by one on either side is
    // caught.
    for (long value = -1; value <= 31; ++value)
    {
        const bool inRange = value >= threads->mMinimum && value <= threads->mMaximum;
        // A value counts as accepted when ClampThreadCount returns it unchanged. For 30 it returns
        // 12, which differs, so 30 is refused; -1 becomes a huge unsigned number that the result
        // cannot match.
        const bool accepted = CParallelDownloader::ClampThreadCount(value) == static_cast<unsigned>(value);
        EXPECT_EQ(inRange, accepted) << value;
    }
    // The downloader's fallback and the page's default must be the same number, or the page would
    // show a thread count that is not the one in use.
    EXPECT_EQ(CParallelDownloader::ClampThreadCount(0), static_cast<unsigned>(threads->mDefault));
}

TEST(WebPageSpinRules, OrderNamesAndDefaults)
{
    std::vector<std::wstring> names;
    std::vector<int> defaults;
    for (const ConfigSpinRule& rule : WebPageSpinRules())
    {
        names.push_back(rule.mName);
        defaults.push_back(rule.mDefault);
        // A default outside its own range would be changed by ShownSpinValue, so this proves that
        // each default is a valid value.
        EXPECT_EQ(ShownSpinValue(rule, rule.mDefault), rule.mDefault) << rule.mName;
    }
    // The page's GetSpin indexes follow this order, so moving a rule changes which control an
    // index means.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"DownloadTimeoutHTML", L"ConnectTimeout", L"ReceiveTimeout",
                                                L"DownloadThreads"}));
    EXPECT_EQ(defaults, (std::vector<int>{15, 4, 4, 12}));
    // This setting belongs to no spin control, so the lookup must give null and not some other
    // rule.
    EXPECT_EQ(FindWebPageSpinRule(L"EnableFrames"), nullptr);
    // The type id goes into the key unchanged, bar included, between "Plugins/" and the setting's
    // name.
    EXPECT_EQ(PluginSettingKey(L"HTML|D3DF5CC3-DE40-A5D1-8388-2C2B53C4A341", L"DownloadThreads"),
              L"Plugins/HTML|D3DF5CC3-DE40-A5D1-8388-2C2B53C4A341/DownloadThreads");
}

// keep, store, index, children, then the enabling of store, index, children.
EmailAttachmentChoices Choices(bool keep, bool store, bool index, bool children, bool storeOn, bool indexOn,
                               bool childrenOn)
{
    // Seven flags in a row are easy to swap, so the order in the comment above must be kept in
    // every row below.
    EmailAttachmentChoices choices;
    choices.mKeep = keep;
    choices.mStore = store;
    choices.mIndex = index;
    choices.mChildren = children;
    choices.mStoreEnabled = storeOn;
    choices.mIndexEnabled = indexOn;
    choices.mChildrenEnabled = childrenOn;
    return choices;
}

// The three numbers are the raw stored integers, and the last field holds ticks and enabling
// together.
struct StoredEmailCase
{
    long keepInline;
    long indexKept;
    long asChildren;
    EmailAttachmentChoices shown;
};

class EmailFromSettings : public testing::TestWithParam<StoredEmailCase>
{
};

TEST_P(EmailFromSettings, StoredValuesShowWithTheirEnabling)
{
    const StoredEmailCase& c = GetParam();
    // The rows pin down the mapping: keep is on if either the first or the third value is set,
    // store follows the first, and index needs both the first and the second. So {0, 1, 1} shows
    // keep and children ticked, while index stays unticked and disabled.
    EXPECT_EQ(EmailChoicesFromSettings(c.keepInline, c.indexKept, c.asChildren), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Email, EmailFromSettings,
    testing::Values(
        // The defaults: keep, only as child items, index unavailable.
        StoredEmailCase{0, 0, 1, Choices(true, false, false, true, true, false, true)},
        StoredEmailCase{1, 1, 0, Choices(true, true, true, false, true, true, true)},
        StoredEmailCase{1, 0, 1, Choices(true, true, false, true, true, true, true)},
        // Neither kept nor children: discard, whatever the index flag says.
        StoredEmailCase{0, 0, 0, Choices(false, false, false, false, false, false, false)},
        StoredEmailCase{0, 1, 0, Choices(false, false, false, false, false, false, false)},
        // An index flag without the store flag shows unticked.
        StoredEmailCase{0, 1, 1, Choices(true, false, false, true, true, false, true)},
        // Any non-zero value is set.
        StoredEmailCase{7, -1, 0, Choices(true, true, true, false, true, true, true)}));

// The first state is what the controls hold right after the user's change, with dependent boxes
// not yet adjusted; the second is the state once the rules have been applied.
struct EmailChangeCase
{
    const char* what;
    EmailAttachmentChoices before;
    EmailAttachmentChoices after;
};

class EmailEnabling : public testing::TestWithParam<EmailChangeCase>
{
};

TEST_P(EmailEnabling, ChangeGivesControls)
{
    // The result depends on the ticks and not on the old enabling: store and children are enabled
    // while keep is on, index only while store is ticked as well. Boxes that become disabled are
    // also unticked.
    EXPECT_EQ(ApplyEmailEnabling(GetParam().before), GetParam().after) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Email, EmailEnabling,
    testing::Values(EmailChangeCase{"discard unticks and disables all three",
                                    Choices(false, true, true, true, true, true, true),
                                    Choices(false, false, false, false, false, false, false)},
                    EmailChangeCase{"unticking store unticks and disables index",
                                    Choices(true, false, true, true, true, true, true),
                                    Choices(true, false, false, true, true, false, true)},
                    EmailChangeCase{"ticking store enables index",
                                    Choices(true, true, false, false, true, false, true),
                                    Choices(true, true, false, false, true, true, true)},
                    EmailChangeCase{"keep again enables store and children, leaves them unticked",
                                    Choices(true, false, false, false, false, false, false),
                                    Choices(true, false, false, false, true, false, true)}));

TEST(ReportBox, TickedOnlyWhenNoKindIsTurnedOffAndOkClearsAllOrNone)
{
    EXPECT_TRUE(ReportBoxTicked({false, false, false, false, false}));
    for (int mode = 0; mode < kReportModeCount; ++mode)
    {
        // Exactly one kind is turned off per round, so each of them must be able to untick the box
        // by itself.
        std::vector<bool> turnedOff(kReportModeCount, false);
        turnedOff[mode] = true;
        EXPECT_FALSE(ReportBoxTicked(turnedOff)) << mode;
    }
    // The literal list has to follow kReportModeCount: a sixth kind would need a 5 here, and
    // another false in the first check.
    EXPECT_EQ(ReportModesToClear(true), (std::vector<int>{0, 1, 2, 3, 4}));
    // An unticked box clears nothing, so existing suppressions survive an OK.
    EXPECT_TRUE(ReportModesToClear(false).empty());
}

} // namespace
