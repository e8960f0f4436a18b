#include "program_folder.h"

#include <climits>
#include <unistd.h>

#include "utf.h"

namespace Korvel::Shell
{

std::wstring ProgramPath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // A path that fills the buffer may have been cut short.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return std::wstring();
    return Utf8ToWide(buffer, static_cast<size_t>(length));
}

std::wstring ProgramFolder()
{
    const std::wstring path = ProgramPath();
    const size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos)
        return std::wstring();
    // The program in "/" itself: the folder is "/".
    return slash == 0 ? std::wstring(L"/") : path.substr(0, slash);
}

} // namespace Korvel::Shell
