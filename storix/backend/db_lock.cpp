// Holding the lock file with flock. Another holder may delete the file between our open and our lock
// (its Release), leaving us with a lock on a file that no longer has the name; so after locking, the
// open file is compared with what the path names now, and the attempt is repeated when they differ.
//
// Nothing here opens the database file itself: the engine keeps POSIX locks on it, and closing any
// descriptor of the file in this process would drop them.
#include "db_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "logger.h"
#include "runtime_folder.h"
#include "utf.h"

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

// As many links as the system itself follows in one path.
constexpr int kMaxLinkHops = 40;

std::string RealPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// The path with its links resolved. realpath needs the file to exist; a new database does not yet, so
// its folder is resolved instead, and a link whose target is still missing is followed by hand, where
// the engine would create the file. Empty when the path cannot be resolved.
std::string ResolvedPath(std::string path)
{
    for (int hop = 0; hop <= kMaxLinkHops && !path.empty(); ++hop)
    {
        std::string resolved = RealPath(path);
        if (!resolved.empty() || errno != ENOENT)
            return resolved;
        const size_t slash = path.find_last_of('/');
        std::string folder = ".";
        std::string name = path;
        if (slash != std::string::npos)
        {
            folder = slash == 0 ? "/" : path.substr(0, slash);
            name = path.substr(slash + 1);
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length < 0 || static_cast<size_t>(length) >= sizeof target)
        {
            const std::string realFolder = RealPath(folder);
            if (realFolder.empty() || name.empty() || name == "." || name == "..")
                return std::string();
            return (realFolder == "/" ? realFolder : realFolder + "/") + name;
        }
        const std::string link(target, static_cast<size_t>(length));
        path = link[0] == '/' ? link : folder + "/" + link;
    }
    return std::string();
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
    const std::string resolved = ResolvedPath(WideToUtf8(databasePath));
    const std::wstring wide = Utf8ToWide(resolved);
    // A resolved name that is no UTF-8 would not come back the same through the wide path.
    if (resolved.empty() || WideToUtf8(wide) != resolved)
        return databasePath + L".lock";
    return wide + L".lock";
}

std::string CDbLockFile::IdentityLockPathOf(const std::string& databasePath)
{
    KV_ENTRY("Korvel::CDbLockFile::IdentityLockPathOf");
    struct stat file{};
    if (::stat(databasePath.c_str(), &file) != 0)
        return std::string();
    const std::string folder = Shell::PrivateRuntimeFolder();
    if (folder.empty())
        return std::string();
    return folder + "/korvel-db-" + std::to_string(static_cast<unsigned long long>(file.st_dev)) + "-" +
           std::to_string(static_cast<unsigned long long>(file.st_ino)) + ".lock";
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
