// The program's command line: the switch "t" ("test_mode"), the option "wt" ("window_title") with a
// text, and at most one parameter, the database file to open.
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
    // The database file; empty when none was given.
    std::wstring mDatabase;
    // False when the parser refused the arguments; the fields hold what it kept.
    bool mParsed = true;
};

// Logs every argument ("parameter <i>: <argument>", index 0 the program itself), gives the parser the
// description and the arguments and parses them without showing usage. A failure logs "Error parsing
// command-line parameters (1)" at level 4.
CommandLine ParseCommandLine(wxCmdLineParser& parser, const std::vector<std::wstring>& args);

} // namespace Korvel
