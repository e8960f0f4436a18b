// Which columns of an item list are shown and how wide they are, remembered per kind of list under
// "TreeViews/<tree name>/Columns/<internal name>/Shown" (1 or 0) and ".../Width" (pixels). A preference
// counts as stored when its "Shown" value exists; a "Width" alone is ignored. A stored preference wins
// over whatever the list asks for by default, in both directions.
//
// Also the rules of the column menu: one check item per column, id 32000 + index, the first column and
// columns that cannot be hidden disabled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Korvel
{

class ISettings;
class CSettingsRaw;

struct ColumnPreference
{
    bool mValid = false;
    bool mOn = false;
    int32_t mWidth = 0;
};

// What a column is added with: the stored preference over the list's defaults.
struct ColumnLook
{
    int32_t mWidth;
    bool mShown;
};

class CColumnPreferences
{
public:
    // The stores are not owned; by default the process-wide ones.
    explicit CColumnPreferences(const std::wstring& treeName);
    CColumnPreferences(const std::wstring& treeName, ISettings& settings, CSettingsRaw& raw);

    const std::wstring& GetTreeName() const { return mTreeName; }
    std::wstring ShownKey(const std::wstring& internalName) const;
    std::wstring WidthKey(const std::wstring& internalName) const;

    ColumnPreference LoadColumnPreference(const std::wstring& internalName);
    // Writes both values; an invalid preference writes nothing (logged at level 5).
    void SaveColumnPreference(const std::wstring& internalName, const ColumnPreference& pref);
    // Writes the preferences of every column given, by internal name, in one write of the settings
    // file; invalid ones are left out (logged at level 5).
    void SaveColumnPreferences(const std::vector<std::pair<std::wstring, ColumnPreference>>& prefs);

    // The width and shown flag of a column added with these defaults.
    ColumnLook ColumnLookFor(const std::wstring& internalName, int32_t defaultWidth, bool defaultShown);
    // The shown flag of a column whose list asks for `requested` after construction.
    bool ShownFor(const std::wstring& internalName, bool requested);

private:
    std::wstring mTreeName;
    ISettings* mSettings;
    CSettingsRaw* mRaw;
};

// The column menu.
constexpr int kColumnMenuFirstId = 32000;

struct ColumnMenuEntry
{
    int mId;
    bool mChecked;
    bool mEnabled;
};

ColumnMenuEntry ColumnMenuEntryFor(int columnIndex, bool shown, bool hidable);
// The column index of a menu command; none outside 0 .. columnCount - 1.
std::optional<int> ColumnFromMenuId(int menuId, int columnCount);

} // namespace Korvel
