// The lock file that tells a second opener that a database is in use: the database's path, with its
// links followed, with ".lock" appended, held with an advisory lock (flock) for as long as the database
// is open. A hard link gives the same file a second path, so an open database also holds a lock named
// after the file's device and inode in the private run-time folder.
//
// A held file can still be deleted on this platform, so the file's existence proves nothing: only the
// lock does. The kernel drops the lock when its holder ends, however it ends, so a file left behind by
// a crashed process never blocks. flock locks belong to an open file description, so a second opener
// in the same process is refused as well.
//
// States: released -> held (Acquire returned RESULT_OK and the file could be made) -> released (Release,
// which deletes the file while still holding it, so that no opener ever locks a file that is about to
// vanish).
#pragma once

#include <string>

#include "results.h"
#include "storix_api.h"

namespace Korvel
{

class STORIX_API CDbLockFile
{
public:
    CDbLockFile() = default;
    // Releases a held lock.
    ~CDbLockFile();
    CDbLockFile(const CDbLockFile&) = delete;
    CDbLockFile& operator=(const CDbLockFile&) = delete;

    // The lock file of a database: the path with every symbolic link resolved (a link to a file not yet
    // made as well), followed by ".lock". For a path without links that is the path itself followed by
    // ".lock", which is where older copies of the program look. A path that cannot be resolved is taken
    // as it stands.
    static std::wstring LockPathOf(const std::wstring& databasePath);

    // The lock file of the database file's identity (UTF-8 paths): "korvel-db-<device>-<inode>.lock" in
    // the private run-time folder, the same for every path of the file, hard links included. Empty when
    // the file does not exist (yet) or there is no private run-time folder.
    static std::string IdentityLockPathOf(const std::string& databasePath);

    // Takes the lock on the file at the path (UTF-8), creating it when missing.
    // RESULT_OK: held, or not held because the file cannot be made or opened (a read-only folder); the
    //   database may then be opened without a lock, as IsHeld tells.
    // ERR_LOCKED_BY_OTHER (1029): another opener, in this or another process, holds it.
    // ERR_ALREADY_OPEN (1028): this object holds a lock already.
    Result Acquire(const std::string& lockPath);

    // Deletes the file and drops the lock; nothing happens when none is held.
    void Release();

    bool IsHeld() const { return mFd >= 0; }
    const std::string& GetPath() const { return mPath; }

private:
    int mFd = -1;
    bool mWritable = false;
    std::string mPath;
};

} // namespace Korvel
