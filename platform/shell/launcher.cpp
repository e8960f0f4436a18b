/*
 * Hands documents to the desktop's opener program and addresses to wxWidgets, through a launcher
 * that can be swapped at run time. Both ways of opening a document make the path absolute and
 * start the same opener; one returns as soon as it has started, the other waits up to 1.5 seconds
 * and turns a failing exit status into text for the user. The launcher in use is one atomic
 * pointer, where null stands for the static desktop launcher.
 */
#include "launcher.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <wx/utils.h>

#include "logger.h"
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
        // The first candidate this process may execute wins, so one in /usr/local/bin goes before
        // one in /usr/bin.
        if (access(candidate, X_OK) == 0)
            return Utf8ToWide(std::string(candidate));
    }
    return std::wstring();
}

CDesktopLauncher gDesktop;
std::atomic<ILauncher*> gLauncher{nullptr};

} // namespace

// The search runs once, here; if it finds nothing, mOpener stays empty and documents are refused
// without starting anything.
CDesktopLauncher::CDesktopLauncher(std::wstring opener) : mOpener(opener.empty() ? FindOpener() : opener)
{
}

namespace
{

// Empty when the path cannot be made absolute.
std::wstring AbsolutePath(const std::wstring& path)
{
    if (path.empty() || path[0] == L'/')
        return path;
    // Given no buffer and size 0, the C library allocates one as long as the path needs, hence the
    // free below.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        return std::wstring();
    std::wstring absolute = Utf8ToWide(std::string(cwd)) + L"/" + path;
    std::free(cwd);
    return absolute;
}

// Long enough for an opener that hands the file on to answer; an opener that runs the program itself is
// taken for started once this has passed.
constexpr std::chrono::milliseconds kOpenerAnswer(1500);

} // namespace

bool CDesktopLauncher::OpenDocument(const std::wstring& path)
{
    if (path.empty() || mOpener.empty())
        return false;
    const std::wstring absolute = AbsolutePath(path);
    if (absolute.empty())
        return false;
    // Shell:: is needed because the plain name would find the member StartProgram, which returns a
    // bool.
    return Shell::StartProgram(mOpener, {absolute}).started;
}

bool CDesktopLauncher::OpenDocumentChecked(const std::wstring& path, std::wstring& reason)
{
    reason.clear();
    const std::wstring absolute = AbsolutePath(path);
    if (absolute.empty() || mOpener.empty())
    {
        // Borrows the text of exit status 3, as no opener ran that could have given a status.
        reason = OpenerFailureText(3);
        return false;
    }
    const WatchedStart run = StartProgramWatched(mOpener, {absolute}, kOpenerAnswer);
    if (!run.started)
    {
        KV_LOG(LOG_WARNING) << "The opener " << mOpener
                            << " could not be started: " << std::strerror(run.error);
        reason = OpenerFailureText(3);
        return false;
    }
    // The exit code counts only once the opener has ended; one still running is taken as success.
    if (!run.ended || run.exitCode == 0)
        return true;
    KV_LOG(LOG_WARNING) << "The opener " << mOpener << " ended with " << run.exitCode << ": "
                        << Utf8ToWide(run.errorText);
    reason = OpenerFailureText(run.exitCode);
    return false;
}

std::wstring OpenerFailureText(int exitCode)
{
    switch (exitCode)
    {
    case 2:
        return L"The file does not exist.";
    case 3:
        return L"No program is installed that opens files of this type.";
    case 4:
        return L"The program for files of this type could not open the file.";
    case 5:
        return L"The file cannot be read.";
    default:
        return L"The desktop could not open the file (its opener ended with code " +
               std::to_wstring(exitCode) + L").";
    }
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
    // Loaded once, so that the test and the dereference see the same pointer even if SetLauncher
    // runs in between.
    ILauncher* launcher = gLauncher.load();
    return launcher ? *launcher : gDesktop;
}

ILauncher* SetLauncher(ILauncher* launcher)
{
    return gLauncher.exchange(launcher);
}

} // namespace Korvel::Shell
