#include "start_folder_rules.h"

namespace Korvel::Shell
{

std::wstring ChooseStartFolder(const std::wstring& lastFolder, bool lastIsFolder, const std::wstring& home)
{
    // A relative folder would resolve against the working directory, the program's folder.
    if (!lastFolder.empty() && lastFolder[0] == L'/' && lastIsFolder)
        return lastFolder;
    return home;
}

std::wstring FolderToRemember(const std::wstring& chosen, bool chosenIsFolder)
{
    if (chosen.empty() || chosen[0] != L'/')
        return std::wstring();
    std::wstring folder = chosen;
    if (!chosenIsFolder)
        folder.erase(folder.rfind(L'/'));
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    return folder.empty() ? std::wstring(L"/") : folder;
}

} // namespace Korvel::Shell
