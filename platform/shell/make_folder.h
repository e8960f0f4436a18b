// Creating one folder level, where an existing folder is as good as a new one.
#pragma once

#include <string>

namespace Korvel::Shell
{

enum class FolderResult
{
    Created,
    Existed,
    Failed, // the parent is missing, the path names a file, or the system refused (errno says why)
};

// Creates the last level of the path only (the parent must exist), with the mode less the umask.
FolderResult MakeFolder(const std::wstring& path, unsigned mode = 0777);

// Created or Existed.
inline bool FolderReady(FolderResult result)
{
    return result != FolderResult::Failed;
}

} // namespace Korvel::Shell
