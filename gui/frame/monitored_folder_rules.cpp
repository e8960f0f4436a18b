#include "monitored_folder_rules.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Korvel
{

namespace
{

// A read-only file stays read-only for every user, also for one whose access checks always pass.
bool HasWriteBit(const struct stat& info)
{
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

bool IsHandledMonitoredFileName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const std::string extension = name.substr(dot + 1);
    return extension == "done" || extension == "failed";
}

bool EnsureMonitoredFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    struct stat info;
    if (stat(folder.c_str(), &info) == 0)
        return true;
    return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

bool ListNewMonitoredFiles(const std::string& folder, std::vector<std::string>& files)
{
    files.clear();
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
        names.emplace_back(entry->d_name);
    closedir(dir);
    if (access(folder.c_str(), W_OK) != 0)
        return true;
    std::sort(names.begin(), names.end());
    std::string prefix = folder;
    if (prefix.back() != '/')
        prefix += '/';
    for (const std::string& name : names)
    {
        if (name.empty() || name[0] == '.' || IsHandledMonitoredFileName(name))
            continue;
        const std::string path = prefix + name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0)
            continue;
        // A symbolic link, to a file, a folder or nowhere, is handed over too: the import passes it over
        // and its report names it, since what it leads to may lie anywhere.
        if (!S_ISLNK(info.st_mode) && (S_ISDIR(info.st_mode) || !HasWriteBit(info)))
            continue;
        files.push_back(path);
    }
    return true;
}

} // namespace Korvel
