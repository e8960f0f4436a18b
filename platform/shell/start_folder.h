// The folder a file or folder chooser opens in, and remembering the folder of the user's choice; both
// through the one remembered folder that every chooser shares.
#pragma once

#include <string>

#include "start_folder_rules.h"

namespace Korvel::Shell
{

// Where the choosers' remembered folder is kept: the caller adapts its own settings store to it (the
// program keeps it in the setting kLastFolderKey).
class IFolderMemory
{
public:
    // The remembered folder, empty when there is none.
    virtual std::wstring ReadFolder() = 0;
    virtual void WriteFolder(const std::wstring& folder) = 0;
    virtual ~IFolderMemory() = default;
};

// The remembered folder while it is still a folder, else the user's home. Without a memory, the home.
std::wstring StartFolder(IFolderMemory* memory);

// Remembers the folder of an accepted choice (a file's folder, or the chosen folder itself).
void RememberFolder(IFolderMemory* memory, const std::wstring& chosen, bool chosenIsFolder = false);

} // namespace Korvel::Shell
