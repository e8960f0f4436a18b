// The program's command line: the switch "t" ("test_mode"), the option "wt" ("window_title") with a
// text, and at most one parameter, the database file to open, which names a file as seen from the folder
// the program was started in.
#pragma once

#include <string>
#include <vector>

class wxCmdLineParser;

namespace Korvel
{

struct CommandLine
{
    bool mTestMode = false;
    bool mHasWindowTitle = false;
    std::wstring mWindowTitle;
    // The database file, absolute when the starting folder was known; empty when none was given.
    std::wstring mDatabase;
    // False when the parser refused the arguments; the fields hold what it kept.
    bool mParsed = true;
};

// Logs every argument ("parameter <i>: <argument>", index 0 the program itself), gives the parser the
// description and the arguments and parses them without showing usage. A failure logs "Error parsing
// command-line parameters (1)" at level 4. The database is resolved against startFolder, the working
// folder the program was started in (the program works in its own folder later).
CommandLine ParseCommandLine(wxCmdLineParser& parser, const std::vector<std::wstring>& args,
                             const std::wstring& startFolder = std::wstring());

// The path as an absolute one: a relative path joined to the folder ("." levels dropped, ".." kept, since
// it may pass a link); an absolute or empty path, or any path when the folder is unknown (empty or
// relative), unchanged.
std::wstring ResolveAgainstFolder(const std::wstring& folder, const std::wstring& path);

// What the arguments ask before anything starts (args[0] is the program): to go on (mExitCode -1), to
// print the usage to standard output and end with 0 ("-h", "--help"), or, for an option the program does
// not know or one without its value, to print the error and a hint to standard error and end with 2.
// Parameters beyond the one database are left to ParseCommandLine, which logs them and goes on.
struct EarlyCommandLine
{
    int mExitCode = -1;
    std::string mOut;
    std::string mErr;
};
EarlyCommandLine CheckCommandLineEarly(const std::vector<std::wstring>& args);

} // namespace Korvel
