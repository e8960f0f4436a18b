#include "file_copy.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utf.h"

namespace Korvel::Shell
{

namespace
{

// Closes a descriptor and removes the unfinished copy unless it was kept.
class TempCopy
{
public:
    ~TempCopy()
    {
        if (fd >= 0)
            close(fd);
        if (!path.empty())
            unlink(path.c_str());
    }
    int fd = -1;
    std::string path;
};

class Source
{
public:
    ~Source()
    {
        if (fd >= 0)
            close(fd);
    }
    int fd = -1;
};

CopyOutcome Fail(CopyResult result, int error = 0)
{
    return CopyOutcome{result, error};
}

// A hidden file beside the target, made with a name of its own so that it never takes another's.
bool MakeTemp(const std::string& target, mode_t mode, TempCopy& temp)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // A long name would make the temporary one too long for the folder.
    std::string pattern = folder + "/." + (name.size() <= 200 ? name : std::string("copy")) + ".part-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    temp.fd = fd;
    temp.path = buffer.data();
    fchmod(fd, mode);
    return true;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

CopyOutcome CopyFileTo(const std::wstring& source, const std::wstring& target, const CopyOptions& options)
{
    const std::string from = WideToUtf8(source);
    const std::string to = WideToUtf8(target);
    if (from.empty() || to.empty())
        return Fail(CopyResult::SourceMissing, ENOENT);

    Source in;
    in.fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in.fd < 0 || fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(CopyResult::SourceMissing, in.fd < 0 ? errno : EISDIR);

    struct stat existing;
    if (stat(to.c_str(), &existing) == 0)
    {
        if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino)
            return Fail(CopyResult::Failed, EINVAL);
        if (!options.overwrite)
            return Fail(CopyResult::TargetExists, EEXIST);
        if (S_ISDIR(existing.st_mode))
            return Fail(CopyResult::Failed, EISDIR);
    }

    TempCopy temp;
    if (!MakeTemp(to, st.st_mode & 07777, temp))
        return Fail(CopyResult::Failed, errno);

    const std::uint64_t total = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t done = 0;
    if (options.progress && !options.progress(done, total))
        return Fail(CopyResult::Cancelled);
    std::vector<char> block(options.blockSize > 0 ? options.blockSize : 1024 * 1024);
    for (;;)
    {
        const ssize_t got = read(in.fd, block.data(), block.size());
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return Fail(CopyResult::Failed, errno);
        }
        if (got == 0)
            break;
        if (!WriteAll(temp.fd, block.data(), static_cast<size_t>(got)))
            return Fail(CopyResult::Failed, errno);
        done += static_cast<std::uint64_t>(got);
        // A file that grows while it is copied is copied as far as it reached; the total follows it.
        if (options.progress && !options.progress(done, done > total ? done : total))
            return Fail(CopyResult::Cancelled);
    }

    // On disk before the rename, so that a crash leaves either the old target or the whole copy.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(temp.fd, times);
    if (fsync(temp.fd) != 0)
        return Fail(CopyResult::Failed, errno);
    const int fd = temp.fd;
    temp.fd = -1;
    if (close(fd) != 0)
        return Fail(CopyResult::Failed, errno);

    if (options.overwrite)
    {
        if (rename(temp.path.c_str(), to.c_str()) != 0)
            return Fail(CopyResult::Failed, errno);
    }
    else
    {
        // A link fails when the name has been taken meanwhile, where a rename would replace it.
        if (link(temp.path.c_str(), to.c_str()) != 0)
            return Fail(errno == EEXIST ? CopyResult::TargetExists : CopyResult::Failed, errno);
        unlink(temp.path.c_str());
    }
    temp.path.clear();
    return CopyOutcome{CopyResult::Copied, 0};
}

} // namespace Korvel::Shell
