/*
 * Keeps in the shared store what one run leaves for the next: the first-run mark, the last
 * version, the recent paths and the entries for open databases. The constructor reads and cleans
 * these up in a fixed order; the methods then update them while the program runs. The recent list
 * is held in mRecent and written back whole, whereas open databases are read from the store on
 * request, since other running copies have entries there too.
 */
#include "settings_helper.h"

#include <algorithm>

#include "instance_mark.h"
#include "logger.h"
#include "registry_store.h"

namespace Korvel
{

namespace
{

const wchar_t* const kRecentGroup = L"/Recent";
const wchar_t* const kOpenDatabasesGroup = L"/OpenDatabases";
const wchar_t* const kProgramVersion = L"2.9.4";
const size_t kMaxRecent = 12;

// A stored copy id: decimal digits only, else 0.
unsigned long ParseHandle(const std::wstring& name)
{
    // Nineteen digits give at most 9999999999999999999, below the 18446744073709551615 that a
    // 64-bit unsigned long can hold, so the loop cannot overflow it.
    if (name.empty() || name.size() > 19)
        return 0;
    unsigned long value = 0;
    for (wchar_t c : name)
    {
        if (c < L'0' || c > L'9')
            return 0;
        value = value * 10 + static_cast<unsigned long>(c - L'0');
    }
    return value;
}

std::wstring OpenDatabaseKey(long handle)
{
    return std::wstring(kOpenDatabasesGroup) + L"/" + std::to_wstring(handle);
}

} // namespace

CSettingsHelper* CSettingsHelper::Instance()
{
    static CSettingsHelper* instance = new CSettingsHelper;
    return instance;
}

CSettingsHelper::CSettingsHelper()
{
    KV_ENTRY("Korvel::CSettingsHelper::CSettingsHelper");
    SetFirstTimeConfig();
    CRegistryStore* cfg = CRegistryStore::Application();
    if (!cfg)
    {
        KV_LOG(LOG_WARNING) << "Failed";
        return;
    }
    LoadRecentList();
    CleanupOpenDatabasesList();
    // The old text has to be read before it is replaced below. mLastVersion is thus what the run
    // before stored, or empty when there was nothing.
    std::wstring previous;
    if (cfg->ReadText(L"LastVersion", previous) != REG_FOUND)
        previous.clear();
    mLastVersion = previous;
    cfg->WriteText(L"LastVersion", kProgramVersion);
    KV_LOG(LOG_DETAIL) << "Prev ver: " << mLastVersion;
}

void CSettingsHelper::SetFirstTimeConfig()
{
    KV_ENTRY("Korvel::CSettingsHelper::SetFirstTimeConfig");
    mFirstRun = false;
    CRegistryStore* cfg = CRegistryStore::Application();
    if (!cfg)
    {
        KV_LOG(LOG_WARNING) << "cfg is null";
        return;
    }
    // What counts is that the mark is missing, not its number. Writing 0 lets the next start find
    // it, while mFirstRun stays true for this run.
    int32_t mark = 0;
    if (cfg->ReadInteger(L"FirstTimeDetection", mark) == REG_MISSING)
    {
        mFirstRun = true;
        cfg->WriteInteger(L"FirstTimeDetection", 0);
        // With this value stored, CleanupOpenDatabasesList finds the path even before a database
        // was ever registered.
        cfg->WriteInteger(L"/OpenDatabases", 0);
    }
}

void CSettingsHelper::LoadRecentList()
{
    KV_ENTRY("Korvel::CSettingsHelper::LoadRecentList");
    CRegistryStore* cfg = CRegistryStore::Application();
    if (!cfg)
        return;
    // Reads 0, 1, 2 and so on up to the first number without a text, so entries behind a gap are
    // not seen. They are added to what mRecent already holds; a second call would double the list.
    for (int i = 0;; ++i)
    {
        std::wstring path;
        if (cfg->ReadText(std::wstring(kRecentGroup) + L"/" + std::to_wstring(i), path) != REG_FOUND)
            break;
        mRecent.push_back(path);
    }
}

// The newest path stands last and a path appears once: with A, B, C stored, opening A again gives
// B, C, A. When twelve are held, a new one pushes out the first.
void CSettingsHelper::AppendRecent(const std::wstring& path)
{
    KV_ENTRY_ARGS("Korvel::CSettingsHelper::AppendRecent", L"path=" + path);
    auto it = std::find(mRecent.begin(), mRecent.end(), path);
    if (it != mRecent.end())
        mRecent.erase(it);
    mRecent.push_back(path);
    if (mRecent.size() > kMaxRecent)
        mRecent.erase(mRecent.begin());
    SaveRecentList();
}

// Saving renumbers the rest: taking B from A, B, C leaves A at 0 and C at 1, and the entry 2 is
// deleted.
void CSettingsHelper::RemoveFromRecentList(const std::wstring& path)
{
    KV_ENTRY_ARGS("Korvel::CSettingsHelper::RemoveFromRecentList", L"path=" + path);
    auto it = std::find(mRecent.begin(), mRecent.end(), path);
    if (it != mRecent.end())
        mRecent.erase(it);
    SaveRecentList();
}

void CSettingsHelper::SaveRecentList()
{
    KV_ENTRY("Korvel::CSettingsHelper::SaveRecentList");
    CRegistryStore* cfg = CRegistryStore::Application();
    if (!cfg)
    {
        KV_LOG(LOG_MINOR) << "cfg is null";
        return;
    }
    // Numbers run from 0 without a gap because LoadRecentList stops at the first one. With three
    // paths, 0 to 2 are written and 3 to 11 deleted, which clears what a longer list left behind.
    const std::wstring group = std::wstring(kRecentGroup) + L"/";
    for (size_t i = 0; i < mRecent.size(); ++i)
        cfg->WriteText(group + std::to_wstring(i), mRecent[i]);
    // The last deletion takes the group with it when the list is empty.
    for (size_t i = mRecent.size(); i < kMaxRecent; ++i)
        cfg->DeleteValue(group + std::to_wstring(i));
}

// The handle is the entry's name, so another path registered with the same handle replaces the
// first. Failing to get the mark is warned of, and the entry is still written.
bool CSettingsHelper::RegisterOpenDatabase(const std::wstring& path, long handle)
{
    KV_ENTRY_ARGS("Korvel::CSettingsHelper::RegisterOpenDatabase",
                  L"path=" + path + L", handle=" + std::to_wstring(handle));
    CRegistryStore* cfg = CRegistryStore::Application();
    if (!cfg)
    {
        KV_LOG(LOG_WARNING) << "cfg is null";
        return false;
    }
    // Without the mark, the next copy to start would take this entry for one left by an ended copy.
    if (handle == CurrentInstanceId() && !HoldInstanceMark())
        KV_LOG(LOG_WARNING) << "No running mark; other copies will drop this entry";
    return cfg->WriteText(OpenDatabaseKey(handle), path);
}

// The handle alone picks the entry; the path is logged but not compared with the stored one.
bool CSettingsHelper::UnregisterOpenDatabase(const std::wstring& path, long handle)
{
    KV_ENTRY_ARGS("Korvel::CSettingsHelper::UnregisterOpenDatabase",
                  L"path=" + path + L", handle=" + std::to_wstring(handle));
    CRegistryStore* cfg = CRegistryStore::Application();
    if (!cfg)
    {
        KV_LOG(LOG_WARNING) << "cfg is null";
        return false;
    }
    return cfg->DeleteValue(OpenDatabaseKey(handle));
}

// Adds to the vector without clearing it. Nothing here asks whether a copy still runs, so an entry
// left by one that ended after the last cleanup is listed too.
void CSettingsHelper::EnumOpenedDatabases(std::vector<OpenDatabaseEntry>& entries)
{
    KV_ENTRY("Korvel::CSettingsHelper::EnumOpenedDatabases");
    CRegistryStore* cfg = CRegistryStore::Application();
    if (!cfg)
        return;
    const std::wstring group = std::wstring(kOpenDatabasesGroup) + L"/";
    for (const std::wstring& name : cfg->ListValues(kOpenDatabasesGroup))
    {
        OpenDatabaseEntry entry;
        // A name that is no number gives handle 0, and the entry is still handed on.
        entry.mHandle = ParseHandle(name);
        if (cfg->ReadText(group + name, entry.mPath) == REG_FOUND)
            entries.push_back(entry);
    }
}

void CSettingsHelper::CleanupOpenDatabasesList()
{
    KV_ENTRY("Korvel::CSettingsHelper::CleanupOpenDatabasesList");
    CRegistryStore* cfg = CRegistryStore::Application();
    if (!cfg)
        return;
    if (!cfg->HasGroup(kOpenDatabasesGroup) && !cfg->HasValue(kOpenDatabasesGroup))
    {
        KV_LOG(LOG_ENTRY) << "Open databases registry path does not exist";
        return;
    }
    for (const std::wstring& name : cfg->ListValues(kOpenDatabasesGroup))
    {
        const unsigned long handle = ParseHandle(name);
        // Such a name cannot be matched with a running copy, so the entry is kept.
        if (handle == 0)
        {
            KV_LOG(LOG_WARNING) << "hwnd=0";
            continue;
        }
        // Deleting the entry of a running copy would hide its open database from
        // EnumOpenedDatabases.
        if (IsInstanceRunning(static_cast<long>(handle)))
            continue;
        const std::wstring key = std::wstring(kOpenDatabasesGroup) + L"/" + std::to_wstring(handle);
        KV_LOG(LOG_DETAIL) << "Deleting reg key: " << key;
        // The stored name, not the number formed again, so that "007" goes as well.
        cfg->DeleteValue(std::wstring(kOpenDatabasesGroup) + L"/" + name);
    }
}

} // namespace Korvel
