#include "launcher.h"

#include <atomic>
#include <cstdlib>

#include <unistd.h>

#include <wx/utils.h>

#include "spawn.h"
#include "utf.h"

namespace Korvel::Shell
{

namespace
{

// The opener is looked for in the system's own folders only, never along PATH.
std::wstring FindOpener()
{
    for (const char* candidate : {"/usr/local/bin/xdg-open", "/usr/bin/xdg-open", "/bin/xdg-open"})
    {
        if (access(candidate, X_OK) == 0)
            return Utf8ToWide(std::string(candidate));
    }
    return std::wstring();
}

CDesktopLauncher gDesktop;
std::atomic<ILauncher*> gLauncher{nullptr};

} // namespace

CDesktopLauncher::CDesktopLauncher(std::wstring opener) : mOpener(opener.empty() ? FindOpener() : opener)
{
}

bool CDesktopLauncher::OpenDocument(const std::wstring& path)
{
    if (path.empty() || mOpener.empty())
        return false;
    std::wstring absolute = path;
    if (absolute[0] != L'/')
    {
        char* cwd = getcwd(nullptr, 0);
        if (!cwd)
            return false;
        absolute = Utf8ToWide(std::string(cwd)) + L"/" + path;
        std::free(cwd);
    }
    return Shell::StartProgram(mOpener, {absolute}).started;
}

bool CDesktopLauncher::OpenAddress(const std::wstring& address)
{
    return wxLaunchDefaultBrowser(wxString(address));
}

bool CDesktopLauncher::StartProgram(const std::wstring& path, const std::vector<std::wstring>& args)
{
    return Shell::StartProgram(path, args).started;
}

ILauncher& GetLauncher()
{
    ILauncher* launcher = gLauncher.load();
    return launcher ? *launcher : gDesktop;
}

ILauncher* SetLauncher(ILauncher* launcher)
{
    return gLauncher.exchange(launcher);
}

} // namespace Korvel::Shell
