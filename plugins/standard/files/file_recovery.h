// The marks on copies of stored files that are open in outside programs, so that a run that ends
// abnormally leaves its copies to be offered at the next start; and the private folder those copies
// live in. Plain C++ over POSIX and the settings store: no toolkit.
//
// A mark has two halves, which together form the recovery list:
//   - a lock file, the copy's path with ".lock" appended, held with an exclusive flock from Lock to
//     Release. The system drops the flock of a process that ends, however it ends, but leaves the file:
//     a lock file that can be locked and deleted is the sign of an abandoned mark, one that cannot be
//     locked belongs to a running copy of the program (this one included: flocks of two open files
//     conflict within one process too);
//   - a text value in the settings store, "Plugins/File|E7BCA505-2EDB-59C7-7FD5-5527949EFE30/Recovery/
//     <the copy's file name>" = the copy's full path.
//
// CRecoveryLock is free (no lock file, empty path) or holding (lock file held, path set, value written).
// Lock takes it from free to holding; Release back to free; Lock while holding gives up the earlier mark
// without removing it (so the next start finds that copy abandoned); destroying a holding lock releases
// it. None of its failures reaches the user: each is logged and leaves the copy unmarked or partly marked.
#pragma once

#include <string>
#include <vector>

namespace Korvel
{

class ISettings;

// The group of the recovery list in the settings store.
inline constexpr const wchar_t* kRecoveryGroup = L"Plugins/File|E7BCA505-2EDB-59C7-7FD5-5527949EFE30/Recovery";

class CRecoveryLock
{
public:
    // The host's settings (not owned), through which Release removes the value; null: the store itself.
    explicit CRecoveryLock(ISettings* settings);
    ~CRecoveryLock();
    CRecoveryLock(const CRecoveryLock&) = delete;
    CRecoveryLock& operator=(const CRecoveryLock&) = delete;

    static std::wstring GenLockPath(const std::wstring& path);

    // Marks the copy at the full path. The lock file is created exclusively: when one exists already (a
    // mark held elsewhere, or left behind), nothing is written and the copy stays unmarked.
    void Lock(const std::wstring& path);
    // Removes the mark held: the lock file, then the value. The copy itself is never touched.
    void Release();

    bool IsHolding() const { return mLockFile >= 0; }
    // The marked copy; empty when none.
    const std::wstring& Path() const { return mPath; }

    // The full paths of the abandoned copies that can still be read, in the list's order. Every
    // abandoned mark found loses its lock file and, after the listing, its value, whether its copy is
    // offered or not. Marks held by a running copy, values with an empty path and values whose lock
    // file is missing stay and are not offered.
    static std::vector<std::wstring> GetAbandonedFiles();

private:
    ISettings* mSettings;
    int mLockFile = -1;
    std::wstring mPath;
};

// The folder of the copies opened in outside programs: "<cache folder>/<settings key>/opened-files",
// the cache folder being $XDG_CACHE_HOME or ~/.cache (it survives a restart, which recovery needs).
// The two last levels are made with mode 0700 and accepted only as real folders of this user that nobody
// else may enter; a link in their place is refused, never followed. Empty when no such folder can be had.
std::wstring OpenedCopiesFolder();

// Makes the last level of the path a private folder (0700, exclusive create) or accepts an existing one
// that is a folder, not a link, of this user, with no access for others. False otherwise.
bool MakePrivateFolder(const std::string& path);

// The path for a new copy of a file named leafName (already a safe file name) in the folder: the first
// of "<folder>/<n>.<leafName>" for n from 0 to 15 that is free. A name whose lock file exists belongs to
// a held or abandoned mark and is passed over, copy and all; any other file under a candidate name is a
// stale copy and is removed first; a name that still holds something is passed over. Empty when all
// sixteen are taken.
std::wstring ChooseOpenedCopyPath(const std::wstring& folder, const std::wstring& leafName);

// The longest file name (bytes) of a copy's stored name: "15." before it and ".lock" after it must
// still make a name the file system takes.
inline constexpr size_t kCopyLeafNameMax = 255 - 3 - 5;

} // namespace Korvel
