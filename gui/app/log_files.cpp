/*
 * Chooses a per-user folder for the program's logs, creates log files there and deletes old ones.
 * A caller takes the path from LogFolderPath and passes it through EnsurePrivateFolder before
 * CreateLogFile, which only tests the folder and returns an empty string when it is missing or
 * open to others. DeleteOldLogFiles makes the same test, then walks the tree through open folder
 * descriptors. No state is kept between calls; failures come back as an empty string, false or a
 * lower count.
 */
#include "log_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logger.h"
#include "product_name.h"

namespace Korvel
{

namespace
{

constexpr int kDayInSeconds = 86400;
// Seconds tried after the start time when a file of that second exists already.
constexpr int kNameAttempts = 60;
// Subfolders deeper than this are not searched for old logs.
constexpr int kMaxFolderDepth = 16;

// Any permission bit for group or others disqualifies the folder: 0700 & 077 is 0, but 0750 & 077
// leaves 050. Callers fill st with lstat, so a symbolic link to a folder fails S_ISDIR.
bool IsOwnPrivateFolder(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string UserCacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative value would depend on the working directory, so it is passed over like an unset
    // one.
    if (cache && cache[0] == '/')
        return cache;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.cache";
    return std::string();
}

// One folder of the walk, opened without following a link; closes its descriptor.
void DeleteOldIn(int dirFd, const std::string& path, std::time_t now, int depth, int& deleted)
{
    // On success the stream owns dirFd and closedir closes it; on failure it must be closed here.
    DIR* dir = fdopendir(dirFd);
    if (!dir)
    {
        close(dirFd);
        return;
    }
    while (const dirent* entry = readdir(dir))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st;
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const std::string childPath = path + "/" + name;
        if (S_ISDIR(st.st_mode))
        {
            if (depth >= kMaxFolderDepth)
                continue;
            const int childFd = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd >= 0)
                DeleteOldIn(childFd, childPath, now, depth + 1, deleted);
            continue;
        }
        if (!S_ISREG(st.st_mode) || fnmatch("korvel_*.log", name, 0) != 0)
            continue;
        // The division drops the remainder: 259199 seconds gives 2 and the file stays, 259200
        // gives 3 and it goes.
        const long long days =
            (static_cast<long long>(now) - static_cast<long long>(st.st_mtime)) / kDayInSeconds;
        // Taken without sign, so a file dated a day or more ahead counts as old as well.
        if (static_cast<unsigned long long>(days) > 2)
        {
            KV_LOG(LOG_DETAIL) << childPath;
            if (unlinkat(dirfd(dir), name, 0) == 0)
                ++deleted;
        }
    }
    closedir(dir);
}

} // namespace

std::string LogFolderPath()
{
    const std::string cache = UserCacheFolder();
    if (!cache.empty())
        return cache + "/" + kProductName;
    const char* tmp = std::getenv("TMPDIR");
    // The temporary folder is shared between users, so the user id keeps their log folders apart.
    const std::string temp = tmp && tmp[0] == '/' ? tmp : "/tmp";
    return temp + "/" + kProductName + "-" + std::to_string(geteuid());
}

bool IsPrivateFolder(const std::string& folder)
{
    struct stat st;
    return !folder.empty() && lstat(folder.c_str(), &st) == 0 && IsOwnPrivateFolder(st);
}

bool EnsurePrivateFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        // The user's cache folder itself may be missing on a fresh account.
        const std::string::size_type slash = folder.rfind('/');
        // Only one missing parent level is created; a folder directly under the root has none to
        // create.
        if (errno != ENOENT || slash == 0 || slash == std::string::npos ||
            mkdir(folder.substr(0, slash).c_str(), 0700) != 0 || mkdir(folder.c_str(), 0700) != 0)
        {
            KV_LOG(LOG_WARNING) << "Cannot create " << folder << ": " << std::strerror(errno);
            return false;
        }
    }
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    {
        KV_LOG(LOG_WARNING) << "Not a private folder: " << folder;
        return false;
    }
    // Reached only for a real folder of this user, so an existing 0755 folder is narrowed to 0700
    // instead of refused.
    if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0)
    {
        KV_LOG(LOG_WARNING) << "Cannot close " << folder << " to others: " << std::strerror(errno);
        return false;
    }
    return true;
}

std::string LogFileName(int64_t startTime)
{
    return "korvel_" + std::to_string(static_cast<int32_t>(startTime)) + ".log";
}

std::string CreateLogFile(const std::string& folder, int64_t startTime)
{
    if (!IsPrivateFolder(folder))
        return std::string();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        const std::string path = folder + "/" + LogFileName(startTime + attempt);
        // O_EXCL makes the existence test and the creation one step, so an earlier log is never
        // reopened. If korvel_1000.log exists, the next try is korvel_1001.log.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            close(fd);
            return path;
        }
        // Another name helps only against a name already taken.
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

int DeleteOldLogFiles(const std::string& folder, std::time_t now)
{
    int deleted = 0;
    if (!IsPrivateFolder(folder))
        return deleted;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        DeleteOldIn(fd, folder, now, 0, deleted);
    return deleted;
}

} // namespace Korvel
