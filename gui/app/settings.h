// The host's access to its settings: the store that plug-ins receive (CSettings, with its listeners),
// the wrapper for existence tests and optional default writes (CSettingsRaw), the table of the host's
// defaults and the typed accessors the host reads and writes its own settings through.
//
// Nothing is cached here: every operation goes to the shared store, so a value another running copy
// wrote is seen at the next read. GUI thread only.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "i_settings.h"

namespace Korvel
{

class CRegistryStore;

class CSettings : public ISettings
{
public:
    // The one store of the process, created on the first call and never destroyed.
    static CSettings* Instance();
    // The program uses Instance(); a separate object (tests) shares the stored values, not the listeners.
    CSettings() = default;

    void RegisterListener(ISettingListener* sl) override;
    void UnregisterListener(ISettingListener* sl) override;
    // A value stored nowhere is written with the default and read back; when even that fails the
    // assertion "exists" is logged and the default returned. A stored text that is no integer is
    // returned as the default and left as it is.
    long ReadLong(const std::wstring& key, long defaultValue) override;
    std::wstring ReadString(const std::wstring& key, const std::wstring& defaultValue) override;
    // Listeners are told when the write stored a value that differs from the one read before it (a
    // missing integer counts as -1, a missing text as different from any text); a failed write tells
    // nobody. Integers outside 32 bits are not stored (false).
    bool WriteLong(const std::wstring& key, long value) override;
    bool WriteString(const std::wstring& key, const std::wstring& value) override;
    bool DeleteKey(const std::wstring& key) override;

private:
    void NotifyListeners_Long(const std::wstring& key, long value);
    void NotifyListeners_String(const std::wstring& key, const std::wstring& value);

    std::set<ISettingListener*> mListeners;
};

// One configuration object on the application key for the whole run. Every operation logs its name and
// arguments at level 1 and its result at level 0; without the object it logs "Failed" at level 3.
// Writes are on disk when they return, so the flush flag changes nothing.
class CSettingsRaw
{
public:
    static CSettingsRaw* Instance();
    // The program uses Instance(); tests make their own.
    CSettingsRaw();

    // False without the object or when the write fails.
    bool WriteLong(const std::wstring& key, long value, bool flush);
    bool WriteString(const std::wstring& key, const std::wstring& value, bool flush);
    // Integers by their keys below the group, in one write of the file (a dialog's settings when it
    // closes). False without the object, for a value outside 32 bits (nothing written) or when the
    // write fails.
    bool WriteLongs(const std::wstring& group, const std::vector<std::pair<std::wstring, long>>& values);
    // A value or a group of that name exists (in the user's or the machine-wide file); true without
    // the object.
    bool Exists(const std::wstring& key);
    // 0 when found (value set); 2 when missing (value kept, and written when writeDefault); 1 without
    // the object.
    int ReadLong(const std::wstring& key, long& value, bool writeDefault);
    int ReadString(const std::wstring& key, std::wstring& value, bool writeDefault);
    // Deletes the value (and its group when left empty): 0; without the object 1.
    int DeleteValue(const std::wstring& key);
    // The key holds at least one value or group; false without the object.
    bool SettingsExist();

private:
    CRegistryStore* mConfig;
};

// A host default: an integer, a text, or no value.
using SettingDefaultValue = std::variant<std::monostate, long, std::wstring>;

// The host's default of a key (compared exactly); "SpecialFolder" and "LastUpdateCheck" are computed at
// each call.
SettingDefaultValue SettingDefault(const std::wstring& key);

// Read with the key's default through CSettings::Instance. A key without a default of the matching type
// is the caller's error: it logs the assertion "Incorrect or non-convertible data type", touches nothing
// and gives 0 or an empty text.
long ReadSettingLong(const std::wstring& key);
std::wstring ReadSettingString(const std::wstring& key);
bool WriteSettingLong(const std::wstring& key, long value);
bool WriteSettingString(const std::wstring& key, const std::wstring& value);

// The desktop folder of the user (XDG user dirs, else ~/Desktop); not created.
std::wstring UserDesktopFolder();
// The user's full name as the system records it, else the login name.
std::wstring SystemUserName();

} // namespace Korvel
