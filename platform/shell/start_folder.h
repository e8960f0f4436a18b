// The folder a file or folder chooser opens in, and remembering the folder of the user's choice; both
// through the setting kLastFolderKey that every chooser shares.
#pragma once

#include <string>

#include "start_folder_rules.h"

namespace Korvel
{
class ISettings;
}

namespace Korvel::Shell
{

// The remembered folder while it is still a folder, else the user's home. Without settings, the home.
std::wstring StartFolder(ISettings* settings);

// Remembers the folder of an accepted choice (a file's folder, or the chosen folder itself).
void RememberFolder(ISettings* settings, const std::wstring& chosen, bool chosenIsFolder = false);

} // namespace Korvel::Shell
