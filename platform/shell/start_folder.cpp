/*
 * Joins the folder rules to the system: stat and HOME supply the facts, the rules decide, and an
 * IFolderMemory keeps the result.
 */
#include "start_folder.h"

#include <cstdlib>

#include <sys/stat.h>

#include "utf.h"

namespace Korvel::Shell
{
namespace
{

bool IsFolder(const std::wstring& path)
{
    // stat follows links, so a link to a folder counts as one.
    struct stat st;
    return !path.empty() && stat(WideToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::wstring Home()
{
    const char* home = std::getenv("HOME");
    return home && *home ? Utf8ToWide(std::string(home)) : std::wstring(L"/");
}

} // namespace

std::wstring StartFolder(IFolderMemory* memory)
{
    const std::wstring last = memory ? memory->ReadFolder() : std::wstring();
    return ChooseStartFolder(last, IsFolder(last), Home());
}

void RememberFolder(IFolderMemory* memory, const std::wstring& chosen, bool chosenIsFolder)
{
    const std::wstring folder = FolderToRemember(chosen, chosenIsFolder);
    // An empty result leaves the folder remembered before in place.
    if (memory && !folder.empty())
        memory->WriteFolder(folder);
}

} // namespace Korvel::Shell
