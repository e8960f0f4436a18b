/*
 * Reads and writes settings in the shared store by two paths. CSettings stores a missing default
 * when it is read and tells its listeners when a write changes a value; CSettingsRaw answers with
 * result codes and leaves those listeners alone. The typed accessors at the end look the key up in
 * a table of defaults, check that the default has the wanted type and then go through CSettings.
 * Integers travel as long but are stored in 32 bits, so a range check stands before each integer
 * write.
 */
#include "settings.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "host_assert.h"
#include "logger.h"
#include "registry_store.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// A long has 64 bits on 64-bit Linux while the store takes int32_t, so this test has to come
// before each narrowing cast: 2147483647 passes, 2147483648 is refused, where a bare cast would
// store another number.
bool FitsInt32(long value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

// An absolute $HOME goes first; an unset, empty or relative one is passed over for the password
// database. Empty when neither names a folder.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    // getpwuid answers a pointer into storage that a later call may overwrite; the return copies
    // the text into a string at once.
    if (const passwd* pw = getpwuid(getuid()))
        if (pw->pw_dir)
            return pw->pw_dir;
    return std::string();
}

// The XDG_DESKTOP_DIR line of user-dirs.dirs: "$HOME/..." or an absolute path in double quotes, with
// backslash escapes. Empty when there is none.
std::string DesktopFromUserDirs(const std::string& home)
{
    // A relative XDG_CONFIG_HOME is ignored. With it unset and home /home/user, the file read is
    // /home/user/.config/user-dirs.dirs. When that cannot be opened, the loop gets no line and the
    // result is empty.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string config = xdg && xdg[0] == '/' ? std::string(xdg) : home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(in, line))
    {
        // A commented line has its # here, so it fails the comparison below.
        size_t i = line.find_first_not_of(" \t");
        const std::string name = "XDG_DESKTOP_DIR";
        if (i == std::string::npos || line.compare(i, name.size(), name) != 0)
            continue;
        // The comparison saw just the beginning of the name. Asking for = next, with blanks
        // allowed between, turns away longer names such as XDG_DESKTOP_DIR_OLD.
        i = line.find_first_not_of(" \t", i + name.size());
        if (i == std::string::npos || line[i] != '=')
            continue;
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line[i] != '"')
            continue;
        // From here i is at most line.size(), a position that compare still accepts, so a line
        // ending at its opening quote reaches the size test below and causes no exception.
        ++i;
        std::string path;
        if (line.compare(i, 5, "$HOME") == 0)
        {
            // With home /home/user, "$HOME/Desk" becomes /home/user/Desk. A slash or the closing
            // quote must follow $HOME, otherwise $HOMEDIR/Desk would be taken for the home folder
            // with DIR/Desk added.
            i += 5;
            path = home;
            if (i < line.size() && line[i] != '/' && line[i] != '"')
                continue;
        }
        else if (i >= line.size() || line[i] != '/')
        {
            continue;
        }
        // Stays false when the line ends before a closing quote; such a line is ignored and an
        // earlier definition kept.
        bool closed = false;
        for (; i < line.size(); ++i)
        {
            if (line[i] == '"')
            {
                closed = true;
                break;
            }
            // The backslash is dropped and the next character taken as it is, so \" becomes part
            // of the path and does not end it.
            if (line[i] == '\\' && i + 1 < line.size())
                ++i;
            path += line[i];
        }
        if (closed)
            found = path; // the last definition wins, as when the file is sourced by a shell
    }
    return found;
}

// One key and the way its default is made. The number counts for INTEGER rows alone; the other
// kinds are worked out in SettingDefault. A kind added here needs a case there, or its keys end up
// with no default.
struct DefaultRow
{
    const wchar_t* key;
    enum
    {
        INTEGER,
        TEXT,
        USER_NAME,
        DESKTOP_FOLDER,
        NOW
    } kind;
    long value;
};

// Searched from the top, exact key against exact key. The typed readers refuse a key that has no
// row, so a new host setting needs one here, of the type it will be read as.
const DefaultRow kDefaults[] = {
    {L"AuthorName", DefaultRow::USER_NAME, 0},
    {L"SpecialFolder", DefaultRow::DESKTOP_FOLDER, 0},
    {L"CreateBackups", DefaultRow::INTEGER, 0},
    {L"ShowTrayIcon", DefaultRow::INTEGER, 0},
    {L"OpenLastDatabase", DefaultRow::INTEGER, 0},
    {L"StartMaximized", DefaultRow::INTEGER, 1},
    {L"Language", DefaultRow::INTEGER, 0},
    {L"LastUpdateCheck", DefaultRow::NOW, 0},
    {L"TreePadding", DefaultRow::INTEGER, 0},
    {L"ShowToolbar", DefaultRow::INTEGER, 1},
    {L"AutoTabs", DefaultRow::INTEGER, 0},
    {L"EnableLogs", DefaultRow::INTEGER, 1},
    {L"ConfirmTreeDragDrop", DefaultRow::INTEGER, 0},
    {L"HighlightSearch", DefaultRow::INTEGER, 1},
    {L"QuickFindByTitleLength", DefaultRow::INTEGER, 3},
    {L"CheckForUpdates", DefaultRow::INTEGER, 30},
    {L"TreeFont", DefaultRow::TEXT, 0},
    {L"BranchCopyMode", DefaultRow::INTEGER, 0},
    {L"BranchCopyModeClipboard", DefaultRow::INTEGER, 2},
    {L"ConfirmItemDelete", DefaultRow::INTEGER, 1},
    {L"ConfirmItemDeletePerm", DefaultRow::INTEGER, 1},
    {L"WarnExportUnsaved", DefaultRow::INTEGER, 1},
    {L"OpeningReadOnly", DefaultRow::INTEGER, 1},
    {L"MarkReferences", DefaultRow::INTEGER, 1},
    {L"AutoRefreshDefault", DefaultRow::INTEGER, 0},
    {L"EnableWorkspaces", DefaultRow::INTEGER, 1},
};

std::wstring BoolText(bool b)
{
    return b ? L"1" : L"0";
}

} // namespace

// ---- CSettings ----

CSettings* CSettings::Instance()
{
    static CSettings* instance = new CSettings;
    return instance;
}

// The set holds the bare pointer and does not own the listener, which must therefore unregister
// before it is destroyed. Registering twice leaves one entry, and one UnregisterListener removes
// it.
void CSettings::RegisterListener(ISettingListener* sl)
{
    KV_ENTRY("Korvel::CSettings::RegisterListener");
    if (!KV_CHECK(sl != nullptr, "sl!=NULL"))
        return;
    mListeners.insert(sl);
}

// A pointer that is not registered, or was already removed, is reported by the check and leaves
// the set as it was.
void CSettings::UnregisterListener(ISettingListener* sl)
{
    KV_ENTRY("Korvel::CSettings::UnregisterListener");
    if (!KV_CHECK(mListeners.find(sl) != mListeners.end(), "mListeners.find(sl) != mListeners.end()"))
        return;
    mListeners.erase(sl);
}

// After a missing key the number returned is the one read back from the store, not the argument
// passed through. The default is written straight to the store, so listeners hear nothing of it.
long CSettings::ReadLong(const std::wstring& key, long defaultValue)
{
    KV_ENTRY_ARGS("Korvel::CSettings::ReadLong", L"key=" + key);
    CRegistryStore* config = CRegistryStore::Application();
    if (!config)
    {
        KV_LOG(LOG_WARNING) << "Failed";
        return defaultValue;
    }
    int32_t value = 0;
    RegistryRead found = config->ReadInteger(key, value);
    if (found == REG_WRONG_TYPE)
    {
        // Overwriting it with the default would lose what the user or another module stored.
        KV_LOG(LOG_WARNING) << "Not an integer: " << key;
        return defaultValue;
    }
    if (found == REG_MISSING)
    {
        // A default outside 32 bits, say 3000000000, is not written. The second read then misses
        // as well, "exists" is reported and the caller gets its 3000000000 back.
        if (FitsInt32(defaultValue))
            config->WriteInteger(key, static_cast<int32_t>(defaultValue));
        found = config->ReadInteger(key, value);
    }
    if (!KV_CHECK(found == REG_FOUND, "exists"))
        return defaultValue;
    return value;
}

// Follows the steps of ReadLong: a write happens for REG_MISSING alone. A result that is neither
// missing nor found leaves the stored entry as it is, is reported by the check and gives the
// default.
std::wstring CSettings::ReadString(const std::wstring& key, const std::wstring& defaultValue)
{
    KV_ENTRY_ARGS("Korvel::CSettings::ReadString", L"key=" + key);
    CRegistryStore* config = CRegistryStore::Application();
    if (!config)
    {
        KV_LOG(LOG_WARNING) << "Failed";
        return defaultValue;
    }
    std::wstring value;
    RegistryRead found = config->ReadText(key, value);
    if (found == REG_MISSING)
    {
        config->WriteText(key, defaultValue);
        found = config->ReadText(key, value);
    }
    if (!KV_CHECK(found == REG_FOUND, "exists"))
        return defaultValue;
    return value;
}

bool CSettings::WriteLong(const std::wstring& key, long value)
{
    KV_ENTRY_ARGS("Korvel::CSettings::WriteLong", L"key=" + key + L", value=" + std::to_wstring(value));
    CRegistryStore* config = CRegistryStore::Application();
    // Stands for a key without a stored integer. A first write of 5 is therefore news (5 against
    // -1), while a first write of -1 is stored without a notice.
    long old = -1;
    bool ok = false;
    if (config)
    {
        // The old number has to be read before the write; afterwards the store would answer the
        // new one and no change would show.
        int32_t stored = 0;
        if (config->ReadInteger(key, stored) == REG_FOUND)
            old = stored;
        if (FitsInt32(value))
            ok = config->WriteInteger(key, static_cast<int32_t>(value));
        else
            KV_LOG(LOG_FAILURE) << "Out of the 32-bit range: " << value;
    }
    else
    {
        KV_LOG(LOG_WARNING) << "Failed";
    }
    // Only a value that is now stored is news; a failed write changed nothing.
    if (ok && value != old)
        NotifyListeners_Long(key, value);
    return ok;
}

bool CSettings::WriteString(const std::wstring& key, const std::wstring& value)
{
    KV_ENTRY_ARGS("Korvel::CSettings::WriteString", L"key=" + key);
    CRegistryStore* config = CRegistryStore::Application();
    // Starts as true so that a key without a stored text counts as changed, even when the new text
    // is empty. A text equal to the stored one is written again, but nobody is told.
    bool changed = true;
    bool ok = false;
    if (config)
    {
        std::wstring old;
        if (config->ReadText(key, old) == REG_FOUND)
            changed = old != value;
        ok = config->WriteText(key, value);
    }
    else
    {
        KV_LOG(LOG_WARNING) << "Failed";
    }
    if (ok && changed)
        NotifyListeners_String(key, value);
    return ok;
}

// Listeners are not told of a deletion. The next ReadLong or ReadString of the key finds it
// missing and stores the default it was given.
bool CSettings::DeleteKey(const std::wstring& key)
{
    KV_ENTRY_ARGS("Korvel::CSettings::DeleteKey", L"key=" + key);
    CRegistryStore* config = CRegistryStore::Application();
    if (!config)
    {
        KV_LOG(LOG_WARNING) << "Failed";
        return false;
    }
    return config->DeleteValue(key);
}

// A listener may unregister itself or another one while it is told; the walk goes over a copy and
// skips the ones that left meanwhile.
void CSettings::NotifyListeners_Long(const std::wstring& key, long value)
{
    KV_ENTRY("Korvel::CSettings::NotifyListeners_Long");
    // The set is ordered by pointer, so listeners cannot count on being told in the order they
    // registered. One that registers during the walk is not in the copy and first hears of the
    // next change.
    const std::vector<ISettingListener*> listeners(mListeners.begin(), mListeners.end());
    for (ISettingListener* sl : listeners)
        if (mListeners.count(sl))
            sl->OnSettingChanged_Long(key, value);
}

// The same walk as for integers. A listener that writes a setting from its callback starts another
// walk inside this one, unless it writes the value already stored.
void CSettings::NotifyListeners_String(const std::wstring& key, const std::wstring& value)
{
    KV_ENTRY("Korvel::CSettings::NotifyListeners_String");
    const std::vector<ISettingListener*> listeners(mListeners.begin(), mListeners.end());
    for (ISettingListener* sl : listeners)
        if (mListeners.count(sl))
            sl->OnSettingChanged_String(key, value);
}

// ---- CSettingsRaw ----

CSettingsRaw* CSettingsRaw::Instance()
{
    static CSettingsRaw* instance = new CSettingsRaw;
    return instance;
}

// The store is asked for once, here, while CSettings asks at each operation. If there is none at
// this moment the object stays without one, and its methods give their fixed answers for that
// case.
CSettingsRaw::CSettingsRaw() : mConfig(CRegistryStore::Application())
{
    KV_ENTRY("Korvel::CSettingsRaw::CSettingsRaw");
}

bool CSettingsRaw::WriteLong(const std::wstring& key, long value, bool flush)
{
    KV_ENTRY_ARGS("Korvel::CSettingsRaw::WriteLong",
                  L"key=" + key + L", value=" + std::to_wstring(value) + L", flush=" + BoolText(flush));
    if (!mConfig)
    {
        KV_LOG(LOG_WARNING) << "Failed";
        return false;
    }
    // The range is tested first, so a value that does not fit never reaches the store. Listeners
    // registered with CSettings are not told of writes made here.
    const bool ok = FitsInt32(value) && mConfig->WriteInteger(key, static_cast<int32_t>(value));
    KV_LOG(LOG_DETAIL) << "Result: " << ok;
    return ok;
}

bool CSettingsRaw::WriteLongs(const std::wstring& group, const std::vector<std::pair<std::wstring, long>>& values)
{
    KV_ENTRY_ARGS("Korvel::CSettingsRaw::WriteLongs",
                  L"group=" + group + L", values=" + std::to_wstring(values.size()));
    if (!mConfig)
    {
        KV_LOG(LOG_WARNING) << "Failed";
        return false;
    }
    // The values are gathered first and the store is touched after the loop. With 1 and then
    // 3000000000 in the list, the 1 is not written either.
    CRegistryStore::CGroupValues batch;
    for (const auto& [key, value] : values)
    {
        if (!FitsInt32(value))
        {
            KV_LOG(LOG_WARNING) << L"Not a 32-bit value: " << key;
            return false;
        }
        batch.AddInteger(key, static_cast<int32_t>(value));
    }
    const bool ok = mConfig->WriteGroupValues(group, batch);
    KV_LOG(LOG_DETAIL) << "Result: " << ok;
    return ok;
}

bool CSettingsRaw::WriteString(const std::wstring& key, const std::wstring& value, bool flush)
{
    KV_ENTRY_ARGS("Korvel::CSettingsRaw::WriteString",
                  L"key=" + key + L", value=" + value + L", flush=" + BoolText(flush));
    if (!mConfig)
    {
        KV_LOG(LOG_WARNING) << "Failed";
        return false;
    }
    const bool ok = mConfig->WriteText(key, value);
    KV_LOG(LOG_DETAIL) << "Result: " << ok;
    return ok;
}

bool CSettingsRaw::Exists(const std::wstring& key)
{
    KV_ENTRY_ARGS("Korvel::CSettingsRaw::Exists", L"key=" + key);
    if (!mConfig)
    {
        KV_LOG(LOG_WARNING) << "Failed";
        return true;
    }
    // The name may stand for a value or for a group; the group is asked for when there is no such
    // value.
    const bool exists = mConfig->HasValue(key) || mConfig->HasGroup(key);
    KV_LOG(LOG_DETAIL) << "Result: " << exists;
    return exists;
}

int CSettingsRaw::ReadLong(const std::wstring& key, long& value, bool writeDefault)
{
    KV_ENTRY_ARGS("Korvel::CSettingsRaw::ReadLong", L"key=" + key + L", value=" + std::to_wstring(value) +
                                                        L", writeDefault=" + BoolText(writeDefault));
    if (!mConfig)
    {
        KV_LOG(LOG_WARNING) << "Failed";
        return 1;
    }
    int32_t stored = 0;
    // Stays 2 even when the default is written below, so the caller can tell a stored number from
    // its own default. Unlike in CSettings::ReadLong, the default is not read back.
    int result = 2;
    if (mConfig->ReadInteger(key, stored) == REG_FOUND)
    {
        value = stored;
        result = 0;
    }
    else if (writeDefault && FitsInt32(value))
    {
        mConfig->WriteInteger(key, static_cast<int32_t>(value));
    }
    KV_LOG(LOG_DETAIL) << "Result: " << result << ", value=" << value;
    return result;
}

int CSettingsRaw::ReadString(const std::wstring& key, std::wstring& value, bool writeDefault)
{
    KV_ENTRY_ARGS("Korvel::CSettingsRaw::ReadString",
                  L"key=" + key + L", value=" + value + L", writeDefault=" + BoolText(writeDefault));
    if (!mConfig)
    {
        KV_LOG(LOG_WARNING) << "Failed";
        return 1;
    }
    int result = 2;
    // The argument is both the target and the default, so the write below depends on ReadText
    // leaving it alone when nothing is found. ReadLong reads into a local instead.
    if (mConfig->ReadText(key, value) == REG_FOUND)
        result = 0;
    else if (writeDefault)
        mConfig->WriteText(key, value);
    KV_LOG(LOG_DETAIL) << "Result: " << result << ", value=" << value;
    return result;
}

int CSettingsRaw::DeleteValue(const std::wstring& key)
{
    KV_ENTRY_ARGS("Korvel::CSettingsRaw::DeleteValue", L"key=" + key);
    if (!mConfig)
    {
        KV_LOG(LOG_WARNING) << "Failed";
        return 1;
    }
    // The store's answer is not passed on: 0 says that there was a store to ask.
    mConfig->DeleteValue(key);
    KV_LOG(LOG_DETAIL) << "Result: 0";
    return 0;
}

// CSettings stores missing defaults as they are read. A caller who wants to know whether settings
// were there before this run has to ask ahead of the first such read.
bool CSettingsRaw::SettingsExist()
{
    KV_ENTRY("Korvel::CSettingsRaw::SettingsExist");
    if (!mConfig)
    {
        KV_LOG(LOG_WARNING) << "Return false";
        return false;
    }
    const bool exist = !mConfig->IsEmpty();
    KV_LOG(LOG_DETAIL) << "Result: " << exist;
    return exist;
}

// ---- defaults and typed accessors ----

std::wstring UserDesktopFolder()
{
    KV_ENTRY("Korvel::UserDesktopFolder");
    const std::string home = HomeFolder();
    std::string desktop = DesktopFromUserDirs(home);
    // Without a usable line the folder is only named, not looked for: /home/user gives
    // /home/user/Desktop.
    if (desktop.empty())
        desktop = home + "/Desktop";
    return Utf8ToWide(desktop);
}

std::wstring SystemUserName()
{
    KV_ENTRY("Korvel::SystemUserName");
    if (const passwd* pw = getpwuid(getuid()))
    {
        std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
        // The full name ends at the first comma: "Full Name,Room 5" gives "Full Name". Without a
        // comma, find answers npos and substr keeps the whole text. A field that begins with a
        // comma gives nothing, and the login name is used.
        gecos = gecos.substr(0, gecos.find(','));
        if (!gecos.empty())
            return Utf8ToWide(gecos);
        if (pw->pw_name && *pw->pw_name)
            return Utf8ToWide(std::string(pw->pw_name));
    }
    // Reached when the password database has no entry for the user, or one with neither name in
    // it.
    for (const char* var : {"USER", "LOGNAME"})
        if (const char* v = std::getenv(var))
            return Utf8ToWide(std::string(v));
    return std::wstring();
}

// The type held by the answer matters as much as its value, since the readers below accept it by
// type: a long for ReadSettingLong, a text for ReadSettingString.
SettingDefaultValue SettingDefault(const std::wstring& key)
{
    KV_ENTRY_ARGS("Korvel::SettingDefault", L"key=" + key);
    for (const DefaultRow& row : kDefaults)
    {
        if (key != row.key)
            continue;
        switch (row.kind)
        {
        case DefaultRow::INTEGER:
            return row.value;
        case DefaultRow::TEXT:
            return std::wstring();
        case DefaultRow::USER_NAME:
            return SystemUserName();
        case DefaultRow::DESKTOP_FOLDER:
            return UserDesktopFolder() + L"/" + L"Korvel_New";
        case DefaultRow::NOW:
            // The cast keeps the number in the variant's long, the type ReadSettingLong asks for.
            // That function's first read stores it, so later reads give that moment and not the
            // current time.
            return static_cast<long>(std::time(nullptr));
        }
    }
    // The key is in no row. As case counts, "language" ends here although "Language" has a
    // default.
    return std::monostate();
}

// The type is tested before the store is reached: asking for AuthorName here gives 0 and leaves
// the store as it was, while a missing StartMaximized is stored and returned as 1.
long ReadSettingLong(const std::wstring& key)
{
    KV_ENTRY_ARGS("Korvel::ReadSettingLong", L"key=" + key);
    const SettingDefaultValue def = SettingDefault(key);
    if (!KV_CHECK(std::holds_alternative<long>(def), "Incorrect or non-convertible data type"))
        return 0;
    return CSettings::Instance()->ReadLong(key, std::get<long>(def));
}

// The default is worked out even when a value is stored. Once AuthorName has been read and stored,
// a later change of the name in the system no longer shows.
std::wstring ReadSettingString(const std::wstring& key)
{
    KV_ENTRY_ARGS("Korvel::ReadSettingString", L"key=" + key);
    const SettingDefaultValue def = SettingDefault(key);
    if (!KV_CHECK(std::holds_alternative<std::wstring>(def), "Incorrect or non-convertible data type"))
        return std::wstring();
    return CSettings::Instance()->ReadString(key, std::get<std::wstring>(def));
}

// Unlike the readers, this does not consult kDefaults: a key without a row is stored, yet
// ReadSettingLong still refuses it. Going through CSettings is what gets the listeners told.
bool WriteSettingLong(const std::wstring& key, long value)
{
    KV_ENTRY_ARGS("Korvel::WriteSettingLong", L"key=" + key);
    return CSettings::Instance()->WriteLong(key, value);
}

// The text is not compared with the type of the key's default. With "abc" stored under
// ShowToolbar, ReadSettingLong answers the default 1 and leaves the text in place.
bool WriteSettingString(const std::wstring& key, const std::wstring& value)
{
    KV_ENTRY_ARGS("Korvel::WriteSettingString", L"key=" + key);
    return CSettings::Instance()->WriteString(key, value);
}

} // namespace Korvel
