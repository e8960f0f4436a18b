/*
 * Turns disk paths into entries and renames files without overwriting. A listing collects the
 * names, closes the folder and only then examines each name in sorted order. System calls get the
 * path's raw bytes; the wide name is a decoded copy. Nothing is kept between calls.
 */
#include "files_importer_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "utf.h"

namespace Korvel
{

// Bytes that decoding cannot carry over faithfully come back different from the round trip.
bool IsUtf8Name(const std::string& bytes)
{
    return WideToUtf8(Utf8ToWide(bytes)) == bytes;
}

DiskEntry ExamineDiskPath(const std::string& path)
{
    DiskEntry entry;
    entry.mPath = path;
    std::string name = path;
    // "/a/b/" gives "b"; "/" survives this loop but ends as an empty name below.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    entry.mNameIsText = IsUtf8Name(name);
    entry.mName = Utf8ToWide(name);
    entry.mHidden = !name.empty() && name[0] == '.';
    struct stat info;
    // lstat sees the link itself and stat below its target, so a link to a folder is both link and
    // Folder.
    entry.mIsLink = ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    if (::stat(path.c_str(), &info) != 0)
        return entry; // Broken: a dangling link, a link loop (ELOOP), or no access to a folder above
    if (S_ISREG(info.st_mode))
    {
        entry.mKind = DiskEntryKind::File;
        entry.mSize = static_cast<uint64_t>(info.st_size);
    }
    else if (S_ISDIR(info.st_mode))
    {
        entry.mKind = DiskEntryKind::Folder;
        entry.mDevice = info.st_dev;
        entry.mInode = info.st_ino;
    }
    else
        entry.mKind = DiskEntryKind::Other;
    return entry;
}

bool ListDiskFolder(const std::string& folder, std::vector<DiskEntry>& entries)
{
    entries.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    const std::string prefix = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* item = ::readdir(dir))
    {
        const std::string name = item->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        // readdir returns null at the end and on failure alike; only an errno cleared before each
        // call tells them apart.
        errno = 0;
    }
    // Taken before closedir, which may change errno.
    const bool complete = errno == 0;
    ::closedir(dir);
    if (!complete)
        return false;
    std::sort(names.begin(), names.end());
    entries.reserve(names.size());
    for (const std::string& name : names)
        entries.push_back(ExamineDiskPath(prefix + name));
    return true;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Other errors, such as EEXIST for a taken name, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link fails on an existing name just as well.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    return ::unlink(from.c_str()) == 0;
}

} // namespace Korvel
