#include "running_mark.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "logger.h"
#include "runtime_folder.h"

namespace Korvel::Shell
{

namespace
{

std::mutex gMutex;
int gMarkFd = -1;

} // namespace

std::string RunningMarkPath()
{
    const std::string folder = PrivateRuntimeFolder();
    return folder.empty() ? std::string() : folder + "/" + kRunningMarkName + ".lock";
}

bool HoldRunningMark()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gMarkFd >= 0)
        return true;
    const std::string path = RunningMarkPath();
    if (path.empty())
        return false;
    // The file stays when the last copy ends: an unheld file means "not running", and removing it could
    // race with a copy that is just opening it.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Waits out a prober, which holds an exclusive lock for a moment only.
    int locked = -1;
    while (fd >= 0 && (locked = flock(fd, LOCK_SH)) != 0 && errno == EINTR)
    {
    }
    if (fd < 0 || locked != 0)
    {
        KV_LOG(LOG_WARNING) << "Cannot hold " << path << ": " << std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    gMarkFd = fd;
    return true;
}

bool IsProgramRunning()
{
    const std::string path = RunningMarkPath();
    if (path.empty())
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // Every running copy holds a shared lock, so an exclusive one is refused exactly while any copy runs.
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // Taken only to look: let go at once, so that a copy starting now is not refused its share.
    if (!held)
        flock(fd, LOCK_UN);
    close(fd);
    return held;
}

} // namespace Korvel::Shell
