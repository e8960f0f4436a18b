#include "launcher.h"

#include <atomic>

#include <wx/utils.h>

#include "spawn.h"

namespace Korvel::Shell
{

namespace
{

// Hands documents and addresses to the desktop (xdg-open and its kin, through the toolkit).
class DesktopLauncher : public ILauncher
{
public:
    bool OpenDocument(const std::wstring& path) override
    {
        return wxLaunchDefaultApplication(wxString(path));
    }
    bool OpenAddress(const std::wstring& address) override
    {
        return wxLaunchDefaultBrowser(wxString(address));
    }
    bool StartProgram(const std::wstring& path, const std::vector<std::wstring>& args) override
    {
        return Shell::StartProgram(path, args).started;
    }
};

DesktopLauncher gDesktop;
std::atomic<ILauncher*> gLauncher{nullptr};

} // namespace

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
