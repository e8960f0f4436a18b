// What the start-up keeps in the application key besides the settings: the first-run mark and the version
// that ran last, the recently opened databases ("/Recent/0" the oldest .. "/Recent/11"), and the databases
// open right now in the running copies on this machine ("/OpenDatabases/<copy id>" = path).
//
// A copy is named by its process id (see instance_mark.h) where the list of open databases keeps a
// window handle. GUI thread only; copies share the store without further locking, so the copy that
// changes the recent list last decides what is stored.
#pragma once

#include <string>
#include <vector>

namespace Korvel
{

struct OpenDatabaseEntry
{
    // The id of the copy that has the database open (its process id); 0 when the stored name is no number.
    unsigned long mHandle = 0;
    std::wstring mPath;
};

class CSettingsHelper
{
public:
    // The one helper, created on the first call: the first-run mark, the recent list, the removal of
    // entries of copies that ended, and "LastVersion".
    static CSettingsHelper* Instance();
    // Does what Instance() does on its first call; the program uses Instance(), tests make their own.
    CSettingsHelper();

    // Moves the path to the end (the most recent), drops the oldest beyond 12, and stores the list.
    void AppendRecent(const std::wstring& path);
    void RemoveFromRecentList(const std::wstring& path);
    // Lists (removes) the database open in the copy with this id; false when it cannot be stored.
    // Registering also takes this copy's running mark, which keeps the entry alive for other copies.
    bool RegisterOpenDatabase(const std::wstring& path, long handle);
    bool UnregisterOpenDatabase(const std::wstring& path, long handle);
    // Appends every listed entry, in stored order, this copy's own included.
    void EnumOpenedDatabases(std::vector<OpenDatabaseEntry>& entries);
    // Removes the entries of copies that no longer run; entries named 0 or by no number are kept.
    static void CleanupOpenDatabasesList();

    // True when this run found no "FirstTimeDetection".
    bool IsFirstRun() const { return mFirstRun; }
    // Oldest first; the most recent path is the last.
    const std::vector<std::wstring>& GetRecent() const { return mRecent; }
    // "LastVersion" as found before this run wrote its own; empty when there was none.
    const std::wstring& GetLastVersion() const { return mLastVersion; }

private:
    void SetFirstTimeConfig();
    void LoadRecentList();
    void SaveRecentList();

    std::vector<std::wstring> mRecent;
    bool mFirstRun = false;
    std::wstring mLastVersion;
};

} // namespace Korvel
