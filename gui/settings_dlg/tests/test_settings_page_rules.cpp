// What the settings pages show for stored values, values outside a control's choices included, and
// what they store back: a stored value that no choice has is shown as the fallback choice and written
// back as that choice's value.
#include "settings_page_rules.h"

#include <gtest/gtest.h>

#include <string>

#include <wx/language.h>

#include "app_language.h"

namespace Korvel
{
namespace
{

struct ChoiceCase
{
    const char* name;
    int (*show)(long);
    long (*store)(int);
    long stored;
    int shown;
    long writtenBack;
};

class ChoiceRuleTest : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(ChoiceRuleTest, ShowsTheChoiceAndWritesItsValueBack)
{
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(c.show(c.stored), c.shown);
    EXPECT_EQ(c.store(c.shown), c.writtenBack);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ChoiceRuleTest,
    ::testing::Values(
        ChoiceCase{"ReadOnlyZero", ZeroOrOtherChoiceFromSetting, ZeroOrOtherSettingFromChoice, 0, 0, 0},
        ChoiceCase{"ReadOnlyOne", ZeroOrOtherChoiceFromSetting, ZeroOrOtherSettingFromChoice, 1, 1, 1},
        ChoiceCase{"ReadOnlyOther", ZeroOrOtherChoiceFromSetting, ZeroOrOtherSettingFromChoice, -4, 1, 1},
        ChoiceCase{"ClipboardParent", ClipboardCopyChoiceFromSetting, ClipboardCopySettingFromChoice, 1, 0, 1},
        ChoiceCase{"ClipboardChildren", ClipboardCopyChoiceFromSetting, ClipboardCopySettingFromChoice, 2, 1, 2},
        ChoiceCase{"ClipboardOther", ClipboardCopyChoiceFromSetting, ClipboardCopySettingFromChoice, 0, 1, 2},
        ChoiceCase{"DragParent", DragCopyChoiceFromSetting, DragCopySettingFromChoice, 1, 0, 1},
        ChoiceCase{"DragChildren", DragCopyChoiceFromSetting, DragCopySettingFromChoice, 2, 1, 2},
        ChoiceCase{"DragAsk", DragCopyChoiceFromSetting, DragCopySettingFromChoice, 0, 2, 0},
        ChoiceCase{"DragOther", DragCopyChoiceFromSetting, DragCopySettingFromChoice, 7, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TickRules, PlainSwitchesAndTheUpdateInterval)
{
    for (const long value : {1L, 5L, -1L})
        EXPECT_TRUE(TickedFromSetting(value)) << value;
    EXPECT_FALSE(TickedFromSetting(0));
    EXPECT_EQ(SettingFromTicked(true), 1);
    EXPECT_EQ(SettingFromTicked(false), 0);

    // Any positive interval shows ticked and is stored back as 30 days; 0 and below are off.
    for (const long value : {1L, 14L, 30L, 90L})
        EXPECT_TRUE(UpdatesTickedFromSetting(value)) << value;
    for (const long value : {0L, -1L})
        EXPECT_FALSE(UpdatesTickedFromSetting(value)) << value;
    EXPECT_EQ(UpdatesSettingFromTicked(UpdatesTickedFromSetting(14)), 30);
    EXPECT_EQ(UpdatesSettingFromTicked(false), 0);
}

TEST(TickRules, TreeFontIsStoredOnlyWhenCustomAndValid)
{
    EXPECT_FALSE(CustomFontFromSetting(L""));
    EXPECT_TRUE(CustomFontFromSetting(L"Sans 10"));
    EXPECT_EQ(TreeFontSettingFrom(true, true, L"Sans Bold 12"), L"Sans Bold 12");
    EXPECT_EQ(TreeFontSettingFrom(false, true, L"Sans Bold 12"), L"");
    EXPECT_EQ(TreeFontSettingFrom(true, false, L"Sans Bold 12"), L"");
}

// Every row of the language choice: its shown name, the number the setting keeps, and the toolkit's
// language that number starts the program in.
struct LanguageCase
{
    const wchar_t* name;
    long stored;
    int toolkit;
};

TEST(LanguageRules, TheRowsMapTheirStoredNumbersToThisToolkitsLanguages)
{
    const LanguageCase expected[] = {
        {L"Default (system)", 0, wxLANGUAGE_DEFAULT},
        {L"Dutch/Nederlands", 56, wxLANGUAGE_DUTCH},
        {L"English", 58, wxLANGUAGE_ENGLISH},
        {L"German/Deutsch", 89, wxLANGUAGE_GERMAN},
        {L"Italian/Italiano", 110, wxLANGUAGE_ITALIAN},
        {L"Norwegian/Norsk", 145, wxLANGUAGE_NORWEGIAN_BOKMAL},
        {L"Polish/Polski", 151, wxLANGUAGE_POLISH},
        {L"Portuguese/Portugu\u00eas", 152, wxLANGUAGE_PORTUGUESE},
        {L"Slovak/Sloven\u010dina", 175, wxLANGUAGE_SLOVAK},
        {L"Spanish/Espa\u00f1ol", 178, wxLANGUAGE_SPANISH},
        {L"Ukrainian/\u0423\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430", 217, wxLANGUAGE_UKRAINIAN},
    };
    size_t count = 0;
    const LanguageRow* rows = LanguageRows(count);
    ASSERT_EQ(count, std::size(expected));
    for (size_t row = 0; row < count; ++row)
    {
        const LanguageCase& c = expected[row];
        EXPECT_EQ(std::wstring(rows[row].mDisplayName), c.name) << row;
        EXPECT_EQ(rows[row].mStored, c.stored) << row;
        EXPECT_EQ(rows[row].mToolkit, c.toolkit) << row;
        EXPECT_EQ(ToolkitLanguage(c.stored), c.toolkit) << row;
        EXPECT_EQ(LanguageRowFromSetting(c.stored), row) << row;
        EXPECT_EQ(LanguageSettingFromRow(row), c.stored) << row;
    }
    // The older numbering differs from this toolkit's: English is stored as 58, not as its own number.
    EXPECT_NE(static_cast<int>(rows[2].mStored), wxLANGUAGE_ENGLISH);
}

TEST(LanguageRules, AnUnknownNumberShowsTheSystemLanguageAndAChangeAsksForARestart)
{
    for (const long stored : {-1L, 57L, 1000L})
        EXPECT_EQ(LanguageRowFromSetting(stored), 0u) << stored;
    EXPECT_EQ(LanguageSettingFromRow(999), 0);
    EXPECT_FALSE(LanguageChangeNeedsRestart(89, 89));
    EXPECT_TRUE(LanguageChangeNeedsRestart(57, 0));
    EXPECT_TRUE(LanguageChangeNeedsRestart(0, 58));
}

} // namespace
} // namespace Korvel
