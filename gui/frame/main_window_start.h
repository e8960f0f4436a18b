// The start-up's last steps, which need the main window: create it and open the first database (the
// command line's, the help database on the first run, or the most recent one). The program's main()
// hands these to the application object, so the start-up code links without the window.
#pragma once

#include <string>

class wxEvent;

namespace Korvel
{

class CKvMainFrame;
struct CommandLine;

CKvMainFrame* OpenMainWindow(const std::wstring& title, const CommandLine& commandLine);
int MainWindowFilterEvent(CKvMainFrame* frame, wxEvent& event);

} // namespace Korvel
