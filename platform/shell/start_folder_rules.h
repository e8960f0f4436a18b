// Where a file or folder chooser opens, without the file system: the folder the user last chose in, else
// the user's home. The working directory is the program's own folder, where no user file belongs, so a
// chooser is never left to open there.
#pragma once

#include <string>

namespace Korvel::Shell
{

// The one setting that every chooser of the program shares: the folder of the user's last choice.
inline constexpr const wchar_t* kLastFolderKey = L"LastFolder";

// lastFolder: the remembered folder (empty when none); lastIsFolder: whether it still is a folder.
std::wstring ChooseStartFolder(const std::wstring& lastFolder, bool lastIsFolder, const std::wstring& home);

// The folder to remember after a chooser accepted chosen: a folder chooser's folder itself, else the
// folder that holds the chosen file; empty (remember nothing) for an empty or relative choice.
std::wstring FolderToRemember(const std::wstring& chosen, bool chosenIsFolder);

// The file name a save chooser suggests for an item: its title with separators and control characters
// made blanks and the blanks at either end dropped, cut to 200 characters, then the extension (with its
// dot, or empty). A title that leaves nothing but dots and blanks gives the fallback instead.
std::wstring SuggestedFileName(const std::wstring& title, const std::wstring& extension,
                               const std::wstring& fallback);

// The path a save chooser's answer stands for. The desktop's chooser keeps a name typed without an
// extension as it is, where a file of that name would not show under the chooser's own filter: the
// extension (with its dot) is added to a file name that has none, in place of a dot that ends it. A name
// with an extension of its own is kept; a leading dot (a hidden file's) is no extension.
std::wstring SavedFileName(const std::wstring& chosen, const std::wstring& extension);

} // namespace Korvel::Shell
