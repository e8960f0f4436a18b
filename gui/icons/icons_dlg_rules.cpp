// The checks of a picture file and the small rules of the icons dialog.
#include "icons_dlg_rules.h"

#include <cerrno>
#include <climits>
#include <cwchar>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvel
{

namespace
{

// Closes the descriptor on every way out.
class FileDescriptor
{
public:
    // Takes ownership of the descriptor. A negative value from a failed open is allowed and is not
    // closed.
    explicit FileDescriptor(int fd) : mFd(fd) {}
    ~FileDescriptor()
    {
        if (mFd >= 0)
            close(mFd);
    }
    // A copy would close the same descriptor twice, the second time perhaps one that has since
    // been reused.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return mFd; }

private:
    int mFd;
};

} // namespace

IconFileBytes ReadIconFile(const std::string& path)
{
    IconFileBytes result;
    struct stat info
    {
    };
    // stat follows symbolic links, so a link to a regular file passes, while folders, pipes and
    // devices are refused before being opened.
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        access(path.c_str(), R_OK) != 0)
    {
        result.mRefusal = IconRefusal::NOT_READABLE;
        return result;
    }
    // Checked before the buffer is sized, so a huge file causes no large allocation.
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > kMaxIconFileBytes)
    {
        result.mRefusal = IconRefusal::TOO_BIG;
        return result;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    // Opened without blocking, so that a file swapped for a pipe between the checks cannot hang the dialog.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // An empty file counts as a read error, as it holds no picture to decode.
    if (file.Get() < 0 || size == 0)
    {
        result.mRefusal = IconRefusal::READ_ERROR;
        return result;
    }
    result.mBytes.resize(size);
    size_t done = 0;
    while (done < size)
    {
        // read may deliver less than asked: for 600 bytes, a first read of 400 leaves done at 400
        // and the next asks for 200. A signal repeats the call; an error or an early end of file
        // leaves the loop with done below size.
        const ssize_t n = read(file.Get(), result.mBytes.data() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done < size)
    {
        // Cleared so that a refused result does not carry part of a picture.
        result.mBytes.clear();
        result.mRefusal = IconRefusal::READ_ERROR;
    }
    return result;
}

// The size counts only for a decoded picture: a decoded 32x32 picture gives WRONG_SIZE, an
// undecoded one UNKNOWN_FORMAT whatever the numbers.
IconRefusal CheckIconPicture(bool decoded, int width, int height)
{
    if (!decoded)
        return IconRefusal::UNKNOWN_FORMAT;
    if (width != kIconSide || height != kIconSide)
        return IconRefusal::WRONG_SIZE;
    return IconRefusal::NONE;
}

// Each text keeps one %s, which ShowRefusal fills after translation.
std::wstring IconRefusalMessage(IconRefusal refusal)
{
    switch (refusal)
    {
    case IconRefusal::NOT_READABLE:
        return L"Image %s could not be loaded (does not exist or is not readable).";
    case IconRefusal::TOO_BIG:
        return L"Image %s could not be loaded (too big, must be <10Kb).";
    case IconRefusal::READ_ERROR:
        return L"Image %s could not be loaded (file read error).";
    case IconRefusal::UNKNOWN_FORMAT:
        return L"Image %s could not be loaded (unknown format).";
    case IconRefusal::WRONG_SIZE:
        return L"Image %s could not be loaded (wrong size, must be 16x16).";
    case IconRefusal::NONE:
        break;
    }
    return std::wstring();
}

// Has no %s, because the log line puts the file name in front.
std::string IconRefusalLogText(IconRefusal refusal)
{
    switch (refusal)
    {
    case IconRefusal::NOT_READABLE:
        return "could not be loaded (does not exist or is not readable)";
    case IconRefusal::TOO_BIG:
        return "could not be loaded (too big, must be <10Kb)";
    case IconRefusal::READ_ERROR:
        return "could not be loaded (file read error)";
    case IconRefusal::UNKNOWN_FORMAT:
        return "could not be loaded (unknown format?)";
    case IconRefusal::WRONG_SIZE:
        return "could not be loaded (wrong size, must be 16x16)";
    case IconRefusal::NONE:
        break;
    }
    return std::string();
}

// Exactly one icon must be selected, as an item takes one: two selected entries give false, and so
// does one entry with no items.
bool IconApplyEnabled(int selectedEntries, size_t itemCount)
{
    return selectedEntries == 1 && itemCount > 0;
}

bool IconRemoveEnabled(int selectedEntries)
{
    return selectedEntries >= 1;
}

std::optional<uint32_t> IconIdFromLabel(const std::wstring& label)
{
    // Ten digits are enough for the largest id, 4294967295, and keep the 64-bit sum from
    // overflowing.
    if (label.empty() || label.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (const wchar_t c : label)
    {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - L'0');
    }
    // Ten digits can still exceed 32 bits: "4294967296" is refused here rather than wrapping to 0.
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

// Plain decimal digits without grouping, so that IconIdFromLabel gets the same id back.
std::wstring IconLabel(uint32_t iconId)
{
    return std::to_wstring(iconId);
}

} // namespace Korvel
