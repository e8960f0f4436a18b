#include "instance_mark.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include "logger.h"
#include "runtime_folder.h"

namespace Korvel
{

namespace
{

std::string MarkPath(long id)
{
    const std::string folder = InstanceFolder();
    return folder.empty() ? std::string() : folder + "/korvel-" + std::to_string(id) + ".lock";
}

// The mark of this process; a forked child gets its own, since the parent's belongs to another id.
struct OwnMark
{
    pid_t pid = 0;
    int fd = -1;
    std::string path;

    ~OwnMark()
    {
        // Removed while still held, so that no prober ever sees an unheld file of a running copy.
        if (fd >= 0 && pid == getpid())
        {
            unlink(path.c_str());
            close(fd);
        }
    }
};

OwnMark& Mark()
{
    static OwnMark mark;
    return mark;
}

} // namespace

std::string InstanceFolder()
{
    return Shell::PrivateRuntimeFolder();
}

long CurrentInstanceId()
{
    return static_cast<long>(getpid());
}

bool HoldInstanceMark()
{
    KV_ENTRY("Korvel::HoldInstanceMark");
    OwnMark& mark = Mark();
    const std::string path = MarkPath(CurrentInstanceId());
    if (mark.fd >= 0 && mark.pid == getpid() && mark.path == path)
        return true;
    // Either the parent's, inherited through fork, or one in a folder that is no longer the folder.
    if (mark.fd >= 0)
    {
        if (mark.pid == getpid())
            unlink(mark.path.c_str());
        close(mark.fd);
    }
    mark.fd = -1;
    if (path.empty())
        return false;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        KV_LOG(LOG_WARNING) << "Cannot hold " << path << ": " << std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    mark.pid = getpid();
    mark.fd = fd;
    mark.path = path;
    return true;
}

bool IsInstanceRunning(long id)
{
    if (id <= 0 || id > INT32_MAX)
        return false;
    if (kill(static_cast<pid_t>(id), 0) != 0 && errno != EPERM)
        return false;
    const std::string path = MarkPath(id);
    if (path.empty())
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // The running copy holds an exclusive lock, so a shared one is refused exactly while it runs.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

} // namespace Korvel
