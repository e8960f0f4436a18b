// Holding the lock file with flock. Another holder may delete the file between our open and our lock
// (its Release), leaving us with a lock on a file that no longer has the name; so after locking, the
// open file is compared with what the path names now, and the attempt is repeated when they differ.
#include "db_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "logger.h"

namespace Korvel
{
namespace
{
// A holder deletes and recreates the file only at close and open, so a few rounds always settle.
constexpr int kMaxAttempts = 16;

int OpenLockFile(const std::string& path, bool& writable)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    {
        // Another user's lock file, or a read-only folder: a lock taken on a read-only descriptor
        // still excludes every other opener.
        do
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
    }
    return fd;
}

bool NamesSameFile(int fd, const std::string& path)
{
    struct stat opened{};
    struct stat named{};
    if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0)
        return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}
} // namespace

CDbLockFile::~CDbLockFile()
{
    KV_ENTRY("Korvel::CDbLockFile::~CDbLockFile");
    Release();
}

std::wstring CDbLockFile::LockPathOf(const std::wstring& databasePath)
{
    KV_ENTRY("Korvel::CDbLockFile::LockPathOf");
    return databasePath + L".lock";
}

Result CDbLockFile::Acquire(const std::string& lockPath)
{
    KV_ENTRY("Korvel::CDbLockFile::Acquire");
    if (mFd >= 0)
        return Result(ERR_ALREADY_OPEN);

    for (int attempt = 0; attempt < kMaxAttempts; ++attempt)
    {
        bool writable = false;
        const int fd = OpenLockFile(lockPath, writable);
        if (fd < 0)
        {
            KV_LOG(LOG_WARNING) << "Lock file cannot be opened, errno=" << errno << " (" << std::strerror(errno)
                                << "); the database is opened without a lock";
            return Result(RESULT_OK);
        }
        int rc;
        do
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0)
        {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
            {
                KV_LOG(LOG_MINOR) << "Lock file is held by another opener";
                return Result(ERR_LOCKED_BY_OTHER);
            }
            KV_LOG(LOG_WARNING) << "Lock file cannot be locked, errno=" << error << " (" << std::strerror(error)
                                << "); the database is opened without a lock";
            return Result(RESULT_OK);
        }
        if (NamesSameFile(fd, lockPath))
        {
            mFd = fd;
            mWritable = writable;
            mPath = lockPath;
            return Result(RESULT_OK);
        }
        // The previous holder deleted the file after we opened it; lock the file that has the name now.
        ::close(fd);
    }
    KV_LOG(LOG_WARNING) << "Lock file keeps being replaced; treated as held by another opener";
    return Result(ERR_LOCKED_BY_OTHER);
}

void CDbLockFile::Release()
{
    KV_ENTRY("Korvel::CDbLockFile::Release");
    if (mFd < 0)
        return;
    // Deleted while still locked: an opener that already has the file open finds the name gone once it
    // gets the lock, and tries again on a fresh file.
    if (::unlink(mPath.c_str()) != 0 && mWritable)
        KV_LOG(LOG_WARNING) << "Lock file could not be deleted, errno=" << errno;
    ::close(mFd);
    mFd = -1;
    mWritable = false;
    mPath.clear();
}

} // namespace Korvel
