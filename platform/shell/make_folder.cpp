#include "make_folder.h"

#include <cerrno>

#include <sys/stat.h>

#include "utf.h"

namespace Korvel::Shell
{

FolderResult MakeFolder(const std::wstring& path, unsigned mode)
{
    if (path.empty())
    {
        errno = ENOENT;
        return FolderResult::Failed;
    }
    const std::string bytes = WideToUtf8(path);
    if (mkdir(bytes.c_str(), static_cast<mode_t>(mode)) == 0)
        return FolderResult::Created;
    if (errno != EEXIST)
        return FolderResult::Failed;
    struct stat st;
    // A link to a folder is as good as a folder; a file of that name is not.
    if (stat(bytes.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return FolderResult::Existed;
    errno = EEXIST;
    return FolderResult::Failed;
}

} // namespace Korvel::Shell
