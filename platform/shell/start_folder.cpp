#include "start_folder.h"

#include <cstdlib>

#include <sys/stat.h>

#include "i_settings.h"
#include "utf.h"

namespace Korvel::Shell
{
namespace
{

bool IsFolder(const std::wstring& path)
{
    struct stat st;
    return !path.empty() && stat(WideToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::wstring Home()
{
    const char* home = std::getenv("HOME");
    return home && *home ? Utf8ToWide(std::string(home)) : std::wstring(L"/");
}

} // namespace

std::wstring StartFolder(ISettings* settings)
{
    const std::wstring last = settings ? settings->ReadString(kLastFolderKey, L"") : std::wstring();
    return ChooseStartFolder(last, IsFolder(last), Home());
}

void RememberFolder(ISettings* settings, const std::wstring& chosen, bool chosenIsFolder)
{
    const std::wstring folder = FolderToRemember(chosen, chosenIsFolder);
    if (settings && !folder.empty())
        settings->WriteString(kLastFolderKey, folder);
}

} // namespace Korvel::Shell
