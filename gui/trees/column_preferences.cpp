// Stored column preferences of the item lists.
#include "column_preferences.h"

#include "logger.h"
#include "settings.h"

namespace Korvel
{

// Maps the columns of one kind of list to settings keys and decides between stored values and the
// list's defaults. Loading goes through LoadColumnPreference, on which ColumnLookFor and ShownFor
// build; saving works for one column or for a batch in a single write. The two functions at the
// end convert between column indexes and menu ids and must stay each other's inverse.
CColumnPreferences::CColumnPreferences(const std::wstring& treeName)
    : CColumnPreferences(treeName, *CSettings::Instance(), *CSettingsRaw::Instance())
{
}

CColumnPreferences::CColumnPreferences(const std::wstring& treeName, ISettings& settings, CSettingsRaw& raw)
    : mTreeName(treeName), mSettings(&settings), mRaw(&raw)
{
}

std::wstring CColumnPreferences::ShownKey(const std::wstring& internalName) const
{
    return L"TreeViews/" + mTreeName + L"/Columns/" + internalName + L"/Shown";
}

std::wstring CColumnPreferences::WidthKey(const std::wstring& internalName) const
{
    return L"TreeViews/" + mTreeName + L"/Columns/" + internalName + L"/Width";
}

ColumnPreference CColumnPreferences::LoadColumnPreference(const std::wstring& internalName)
{
    KV_ENTRY("Korvel::CCustomizableTree::LoadColumnPreference");
    ColumnPreference pref;
    if (!mRaw->Exists(ShownKey(internalName)))
        return pref;
    pref.mValid = true;
    pref.mOn = mSettings->ReadLong(ShownKey(internalName), 0) != 0;
    // A column stored with "Shown" but no "Width" gets 100, not the default width its list asks
    // for.
    pref.mWidth = static_cast<int32_t>(mSettings->ReadLong(WidthKey(internalName), 100));
    return pref;
}

void CColumnPreferences::SaveColumnPreference(const std::wstring& internalName, const ColumnPreference& pref)
{
    KV_ENTRY("Korvel::CCustomizableTree::SaveColumnPreference");
    if (!pref.mValid)
    {
        KV_LOG(5) << "colpref.mValid==false";
        return;
    }
    mSettings->WriteLong(ShownKey(internalName), pref.mOn ? 1 : 0);
    mSettings->WriteLong(WidthKey(internalName), pref.mWidth);
}

void CColumnPreferences::SaveColumnPreferences(
    const std::vector<std::pair<std::wstring, ColumnPreference>>& prefs)
{
    KV_ENTRY("Korvel::CColumnPreferences::SaveColumnPreferences");
    std::vector<std::pair<std::wstring, long>> values;
    for (const auto& [internalName, pref] : prefs)
    {
        if (!pref.mValid)
        {
            KV_LOG(5) << "colpref.mValid==false";
            continue;
        }
        // The names are relative to the folder passed to WriteLongs below; joined, they must equal
        // ShownKey and WidthKey, or loading would miss them.
        values.emplace_back(internalName + L"/Shown", pref.mOn ? 1 : 0);
        values.emplace_back(internalName + L"/Width", pref.mWidth);
    }
    // With no column, or only invalid ones, the settings file is not written at all.
    if (!values.empty())
        mRaw->WriteLongs(L"TreeViews/" + mTreeName + L"/Columns", values);
}

ColumnLook CColumnPreferences::ColumnLookFor(const std::wstring& internalName, int32_t defaultWidth,
                                             bool defaultShown)
{
    const ColumnPreference pref = LoadColumnPreference(internalName);
    // Both values come from the store together: stored as 80 and hidden, a column added with 120
    // and shown is still 80 wide and hidden.
    if (pref.mValid)
        return {pref.mWidth, pref.mOn};
    return {defaultWidth, defaultShown};
}

bool CColumnPreferences::ShownFor(const std::wstring& internalName, bool requested)
{
    const ColumnPreference pref = LoadColumnPreference(internalName);
    return pref.mValid ? pref.mOn : requested;
}

ColumnMenuEntry ColumnMenuEntryFor(int columnIndex, bool shown, bool hidable)
{
    // Column 3 gets id 32003. Column 0 is disabled even when hidable is true.
    return {kColumnMenuFirstId + columnIndex, shown, columnIndex >= 1 && hidable};
}

std::optional<int> ColumnFromMenuId(int menuId, int columnCount)
{
    const int column = menuId - kColumnMenuFirstId;
    // With 5 columns, 32004 gives 4, while 31999 (-1) and 32005 (5) give none.
    if (column < 0 || column >= columnCount)
        return std::nullopt;
    return column;
}

} // namespace Korvel
