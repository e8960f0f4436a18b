// Column preferences: a stored "Shown" value wins over a list's default either way; a lone "Width" is
// ignored; the column menu never lets the title column be hidden.
#include "column_preferences.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "registry_store.h"
#include "settings.h"
#include "settings_env.h"
#include "utf.h"

namespace Korvel
{
namespace
{

// Values go in through mSettings or the preferences and are checked through mRawStore, which shows
// whether a key exists at all rather than what a default would hide.
class ColumnPreferencesTest : public Testing::SettingsEnvTest
{
protected:
    // The raw wrapper binds its store when made, so after the fixture has pointed the folders away.
    void SetUp() override
    {
        SettingsEnvTest::SetUp();
        mRawStore.emplace();
    }
    // Each call builds a new object on the fixture's settings and store, so a value saved through
    // one and read through another has to come from the settings. Needs mRawStore filled by SetUp.
    CColumnPreferences Prefs(const std::wstring& tree = L"MainTree") { return {tree, mSettings, *mRawStore}; }

    CSettings mSettings;
    std::optional<CSettingsRaw> mRawStore;
};

TEST_F(ColumnPreferencesTest, AFreshInstallationUsesTheDefaultsAndStoresNothing)
{
    CColumnPreferences prefs = Prefs();
    const ColumnLook look = prefs.ColumnLookFor(L"Author", 100, false);
    EXPECT_EQ(look.mWidth, 100);
    EXPECT_FALSE(look.mShown);
    EXPECT_FALSE(prefs.LoadColumnPreference(L"Author").mValid);
    // Asking for the look must not save the defaults it was given.
    EXPECT_FALSE(mRawStore->Exists(L"TreeViews/MainTree/Columns/Author/Shown"));
}

TEST_F(ColumnPreferencesTest, AStoredZeroBeatsAShownDefaultAndAStoredOneBeatsAHiddenOne)
{
    // Each stored value is the opposite of the default passed below, so neither check can pass by
    // falling back to the default.
    mSettings.WriteLong(L"TreeViews/MainTree/Columns/Type/Shown", 0);
    mSettings.WriteLong(L"TreeViews/MainTree/Columns/Type/Width", 55);
    mSettings.WriteLong(L"TreeViews/MainTree/Columns/Size/Shown", 1);
    CColumnPreferences prefs = Prefs();
    const ColumnLook type = prefs.ColumnLookFor(L"Type", 80, true);
    EXPECT_FALSE(type.mShown);
    EXPECT_EQ(type.mWidth, 55);
    EXPECT_FALSE(prefs.ShownFor(L"Type", true));
    EXPECT_TRUE(prefs.ShownFor(L"Size", false));
    // A stored Shown without a Width reads the width default 100 (and writes it).
    EXPECT_EQ(prefs.ColumnLookFor(L"Size", 65, false).mWidth, 100);
}

TEST_F(ColumnPreferencesTest, AWidthWithoutShownIsIgnored)
{
    mSettings.WriteLong(L"TreeViews/MainTree/Columns/Label/Width", 17);
    // The stored 17 loses to the default 280 because no Shown value stands beside it.
    const ColumnLook look = Prefs().ColumnLookFor(L"Label", 280, true);
    EXPECT_EQ(look.mWidth, 280);
    EXPECT_TRUE(look.mShown);
}

TEST_F(ColumnPreferencesTest, SavedPreferencesAreReadBackPerTreeName)
{
    // The fields are valid, on and width: a hidden column 123 wide.
    Prefs(L"FindByNameList").SaveColumnPreference(L"Label", {true, false, 123});
    const ColumnPreference read = Prefs(L"FindByNameList").LoadColumnPreference(L"Label");
    EXPECT_TRUE(read.mValid);
    EXPECT_FALSE(read.mOn);
    EXPECT_EQ(read.mWidth, 123);
    // The same column under another tree name must stay without a preference.
    EXPECT_FALSE(Prefs(L"MainTree").LoadColumnPreference(L"Label").mValid);
    // Starts at a value that is never stored, so the 0 expected below can only come from the read.
    long stored = -1;
    EXPECT_EQ(mRawStore->ReadLong(L"TreeViews/FindByNameList/Columns/Label/Shown", stored, false), 0);
    EXPECT_EQ(stored, 0);
}

TEST_F(ColumnPreferencesTest, AnInvalidPreferenceWritesNothing)
{
    // The leading false marks the preference invalid; its on flag and width must then reach
    // neither key, and the refusal must leave a line in the log.
    Prefs().SaveColumnPreference(L"Author", {false, true, 50});
    EXPECT_FALSE(mRawStore->Exists(L"TreeViews/MainTree/Columns/Author/Shown"));
    EXPECT_FALSE(mRawStore->Exists(L"TreeViews/MainTree/Columns/Author/Width"));
    EXPECT_NE(Log().find("colpref.mValid==false"), std::string::npos);
}

// Renames of the settings file into its folder while the work runs: each write of the store is one.
int SettingsFileWrites(const std::string& settingsFile, const std::function<void()>& work)
{
    const std::string folder = settingsFile.substr(0, settingsFile.rfind('/'));
    const std::string name = settingsFile.substr(settingsFile.rfind('/') + 1);
    // Non-blocking, so that the read loop below ends once the queue is empty instead of waiting
    // for another event.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd, 0);
    // The folder is watched, not the file: a rename puts a new file under the name, and a watch on
    // the old one would not see it. The watch must stand before the work runs, or its renames are
    // missed.
    EXPECT_GE(inotify_add_watch(fd, folder.c_str(), IN_MOVED_TO), 0);
    work();
    int writes = 0;
    // Aligned for inotify_event, because the events are read in place from these bytes.
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    {
        for (char* p = buffer; p < buffer + n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // The name is padded with NULs, so it is compared as a C string and not by len. An
            // event without a name has len 0.
            if (event->len > 0 && name == event->name)
                ++writes;
            // Events vary in size: the next one starts after the fixed part and the padded name.
            p += sizeof(inotify_event) + event->len;
        }
    }
    close(fd);
    return writes;
}

TEST_F(ColumnPreferencesTest, AllColumnsOfAListAreSavedInOneWriteAndOtherValuesStay)
{
    // Other is not among the saved columns and must survive; Label's width of 10 must give way to
    // 60.
    mSettings.WriteLong(L"TreeViews/SaveAll/Columns/Other/Shown", 1);
    mSettings.WriteLong(L"TreeViews/SaveAll/Columns/Label/Width", 10);
    std::vector<std::pair<std::wstring, ColumnPreference>> columns;
    for (const wchar_t* name : {L"Label", L"Type", L"Size", L"Author", L"Created", L"Modified", L"Path", L"Id"})
        columns.push_back({name, {true, true, 60}});
    // An invalid entry among valid ones is passed over without stopping the rest; the loop below
    // expects it to read back as invalid.
    columns.push_back({L"Invalid", {false, true, 1}});
    const std::string file = CRegistryStore::Application()->UserFile();
    // Eight valid columns carry a Shown and a Width each, yet the file may be replaced only once.
    EXPECT_EQ(SettingsFileWrites(file, [&] { Prefs(L"SaveAll").SaveColumnPreferences(columns); }), 1);
    CColumnPreferences prefs = Prefs(L"SaveAll");
    for (const auto& [name, pref] : columns)
        EXPECT_EQ(prefs.LoadColumnPreference(name).mValid, pref.mValid) << WideToUtf8(name);
    EXPECT_EQ(prefs.LoadColumnPreference(L"Label").mWidth, 60);
    EXPECT_TRUE(prefs.LoadColumnPreference(L"Other").mValid);
    // Saving the same preferences again changes nothing and writes nothing.
    EXPECT_EQ(SettingsFileWrites(file, [&] { Prefs(L"SaveAll").SaveColumnPreferences(columns); }), 0);
}

TEST(ColumnMenu, TheFirstColumnAndUnhidableColumnsAreDisabled)
{
    // The arguments are the column, whether it is shown and whether it may be hidden. Column 0
    // stays disabled although the last one allows hiding.
    const ColumnMenuEntry first = ColumnMenuEntryFor(0, true, true);
    EXPECT_EQ(first.mId, 32000);
    EXPECT_TRUE(first.mChecked);
    EXPECT_FALSE(first.mEnabled);
    // Here the column is not the first, so only the last argument disables it.
    EXPECT_FALSE(ColumnMenuEntryFor(2, false, false).mEnabled);
    const ColumnMenuEntry third = ColumnMenuEntryFor(3, false, true);
    EXPECT_EQ(third.mId, 32003);
    EXPECT_FALSE(third.mChecked);
    EXPECT_TRUE(third.mEnabled);
}

TEST(ColumnMenu, CommandsOutsideTheColumnsAreRefused)
{
    // Ids start at 32000, so six columns take 32000 to 32005. The two ids just outside that range,
    // 32006 and 31999, give no column.
    EXPECT_EQ(ColumnFromMenuId(32005, 6), 5);
    EXPECT_EQ(ColumnFromMenuId(32006, 6), std::nullopt);
    EXPECT_EQ(ColumnFromMenuId(31999, 6), std::nullopt);
}

} // namespace
} // namespace Korvel
