/*
 * Converts between stored settings and control states, in pairs that read and write no setting
 * themselves. The pairs are not exact inverses: an update interval of 14 shows as ticked and comes
 * back as 30. The language pair searches the table from LanguageRows, so a row number means a
 * position in that table.
 */
#include "settings_page_rules.h"

#include "app_language.h"

namespace Korvel
{

namespace
{

constexpr long kUpdateIntervalDays = 30;

} // namespace

bool TickedFromSetting(long value)
{
    return value != 0;
}

long SettingFromTicked(bool ticked)
{
    return ticked ? 1 : 0;
}

bool UpdatesTickedFromSetting(long value)
{
    return value > 0;
}

long UpdatesSettingFromTicked(bool ticked)
{
    return ticked ? kUpdateIntervalDays : 0;
}

int ZeroOrOtherChoiceFromSetting(long value)
{
    return value == 0 ? 0 : 1;
}

long ZeroOrOtherSettingFromChoice(int choice)
{
    return choice == 0 ? 0 : 1;
}

int ClipboardCopyChoiceFromSetting(long value)
{
    return value == 1 ? 0 : 1;
}

long ClipboardCopySettingFromChoice(int choice)
{
    return choice == 0 ? 1 : 2;
}

int DragCopyChoiceFromSetting(long value)
{
    if (value == 1)
        return 0;
    if (value == 2)
        return 1;
    // 0, 7 and negative numbers all end here, and DragCopySettingFromChoice turns the 2 into a
    // stored 0.
    return 2;
}

long DragCopySettingFromChoice(int choice)
{
    if (choice == 0)
        return 1;
    if (choice == 1)
        return 2;
    return 0;
}

bool CustomFontFromSetting(const std::wstring& value)
{
    return !value.empty();
}

std::wstring TreeFontSettingFrom(bool custom, bool fontValid, const std::wstring& description)
{
    return custom && fontValid ? description : std::wstring();
}

size_t LanguageRowFromSetting(long value)
{
    size_t count = 0;
    const LanguageRow* rows = LanguageRows(count);
    size_t found = 0;
    for (size_t row = 0; row < count; ++row)
    {
        if (rows[row].mStored == value)
            found = row;
    }
    return found;
}

long LanguageSettingFromRow(size_t row)
{
    size_t count = 0;
    const LanguageRow* rows = LanguageRows(count);
    // The bounds test comes first, so a row equal to count, or any row of an empty table, is not
    // used as an index.
    return row < count ? rows[row].mStored : 0;
}

bool LanguageChangeNeedsRestart(long stored, long chosen)
{
    return stored != chosen;
}

} // namespace Korvel
