// Opening documents, folders and addresses with the desktop's program for them, and starting programs, all
// through one replaceable launcher, so that tests record what would have been opened instead of opening it.
#pragma once

#include <string>
#include <vector>

namespace Korvel::Shell
{

class ILauncher
{
public:
    virtual ~ILauncher() = default;

    // A file or folder, opened with the program the desktop associates with it. False when none could be
    // started (no association, no desktop).
    virtual bool OpenDocument(const std::wstring& path) = 0;
    // As OpenDocument, for a caller that goes on only once the document is open (a copy to be edited):
    // waits a moment for the opener's answer and gives its reason when it failed (empty when none is known).
    virtual bool OpenDocumentChecked(const std::wstring& path, std::wstring& reason)
    {
        reason.clear();
        return OpenDocument(path);
    }
    // An address (http, https, mailto ...), opened with the desktop's browser or mail program.
    virtual bool OpenAddress(const std::wstring& address) = 0;
    // A program by absolute path with an argument vector, without waiting (StartProgram in spawn.h).
    virtual bool StartProgram(const std::wstring& path, const std::vector<std::wstring>& args) = 0;
};

// The desktop's launcher. A document is handed to the desktop's opener program (xdg-open) as the one
// argument of an argument vector, so that no character of its name is ever read by a shell or split
// into words; a relative path is made absolute first, so that it can never pass for an option.
class CDesktopLauncher : public ILauncher
{
public:
    // The opener at that absolute path; empty: the first of the system's own folders that has one.
    explicit CDesktopLauncher(std::wstring opener = std::wstring());

    // False also when there is no opener, or the path is empty.
    bool OpenDocument(const std::wstring& path) override;
    // The opener started and either ended with success or is still at work after a second and a half (an
    // opener that runs the program in its own place). An exit status of failure gives its meaning; the
    // opener's own words on standard error are logged.
    bool OpenDocumentChecked(const std::wstring& path, std::wstring& reason) override;
    bool OpenAddress(const std::wstring& address) override;
    bool StartProgram(const std::wstring& path, const std::vector<std::wstring>& args) override;

private:
    std::wstring mOpener;
};

// The launcher in use: the desktop's unless one was set.
ILauncher& GetLauncher();

// What an exit status of the desktop's opener means, for the user; a general text for one it does not know.
std::wstring OpenerFailureText(int exitCode);

// Replaces the launcher in use (null: the desktop's again) and returns the one it replaced (null when that
// was the desktop's). Not owned.
ILauncher* SetLauncher(ILauncher* launcher);

} // namespace Korvel::Shell
