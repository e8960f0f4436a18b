/*
 * Reads the arguments in two passes over one option table. CheckCommandLineEarly decides, with the
 * parser's messages caught in memory, whether to go on, print the usage or report an error.
 * ParseCommandLine then logs the arguments, reads the switch, the title and the database into a
 * CommandLine, and has ResolveAgainstFolder make the database path absolute.
 */
#include "command_line.h"

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/msgout.h>

#include "logger.h"

namespace Korvel
{

namespace
{

// The parser gets no count and reads up to the wxCMD_LINE_NONE row, which must stay last. Help is
// not among these rows, so only the early check understands it.
const wxCmdLineEntryDesc kCommandLine[] = {
    {wxCMD_LINE_SWITCH, "t", "test_mode", "Activate test mode for automated testing", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, "wt", "window_title", "Set window title", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "input file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

constexpr wxCmdLineEntryDesc kHelpEntry = {wxCMD_LINE_SWITCH, "h", "help", "Show this help and end",
                                           wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP};

// The program's description with the help switch in front; with manyParameters the parameter takes any
// number, so that only the options can make the parse fail.
std::vector<wxCmdLineEntryDesc> DescriptionWithHelp(bool manyParameters)
{
    std::vector<wxCmdLineEntryDesc> description{kHelpEntry};
    for (const wxCmdLineEntryDesc& entry : kCommandLine)
    {
        description.push_back(entry);
        if (manyParameters && entry.kind == wxCMD_LINE_PARAM)
            description.back().flags |= wxCMD_LINE_PARAM_MULTIPLE;
    }
    // The loop copied the end row last, so the vector's data is a complete table.
    return description;
}

// The parser's messages, kept instead of written wherever the toolkit would write them.
class CKeptOutput : public wxMessageOutput
{
public:
    void Output(const wxString& text) override { mText += text.utf8_string(); }
    std::string mText;
};

// Set returns the output it replaces, and the destructor puts that one back on every way out of
// the caller. mKept is declared before mPrevious so that it is constructed before its address is
// handed over.
class CKeptOutputScope
{
public:
    CKeptOutputScope() : mPrevious(wxMessageOutput::Set(&mKept)) {}
    ~CKeptOutputScope() { wxMessageOutput::Set(mPrevious); }
    CKeptOutputScope(const CKeptOutputScope&) = delete;
    CKeptOutputScope& operator=(const CKeptOutputScope&) = delete;
    CKeptOutput mKept;

private:
    wxMessageOutput* mPrevious;
};

} // namespace

EarlyCommandLine CheckCommandLineEarly(const std::vector<std::wstring>& args)
{
    // The parser wants pointers to writable text. They point into these copies, which must not
    // change while argv is in use.
    std::vector<std::wstring> copies(args);
    std::vector<wchar_t*> argv;
    for (std::wstring& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());
    EarlyCommandLine early;
    CKeptOutputScope kept;
    const std::vector<wxCmdLineEntryDesc> lenient = DescriptionWithHelp(true);
    wxCmdLineParser parser(lenient.data(), argc, argv.data());
    // Gives 0 to go on, a negative number when help was asked for and a positive one for an error;
    // false keeps the usage out of the messages.
    const int parsed = parser.Parse(false);
    if (parsed == 0)
        return early;
    const wxString program = copies.empty() ? wxString("korvel") : wxFileName(copies[0]).GetFullName();
    if (parsed < 0)
    {
        // The lenient table would show the input file as repeatable, so the usage comes from the
        // exact one.
        const std::vector<wxCmdLineEntryDesc> exact = DescriptionWithHelp(false);
        wxCmdLineParser usage(exact.data(), argc, argv.data());
        early.mOut = usage.GetUsageString().utf8_string();
        early.mExitCode = 0;
        return early;
    }
    early.mErr = program.utf8_string() + ": " + kept.mKept.mText;
    // The hint below has to start on a line of its own.
    if (!early.mErr.empty() && early.mErr.back() != '\n')
        early.mErr += '\n';
    early.mErr += "Try '" + program.utf8_string() + " --help' for the options.\n";
    early.mExitCode = 2;
    return early;
}

CommandLine ParseCommandLine(wxCmdLineParser& parser, const std::vector<std::wstring>& args,
                             const std::wstring& startFolder)
{
    KV_ENTRY("Korvel::CKvApp::ParseCommandLine");
    std::vector<std::wstring> copies(args);
    std::vector<wchar_t*> argv;
    for (size_t i = 0; i < copies.size(); ++i)
    {
        KV_LOG(LOG_DETAIL) << "parameter " << static_cast<unsigned long>(i) << ": " << copies[i];
        argv.push_back(copies[i].data());
    }
    argv.push_back(nullptr);
    parser.SetDesc(kCommandLine);
    parser.SetCmdLine(static_cast<int>(copies.size()), argv.data());
    CommandLine line;
    if (parser.Parse(false) != 0)
    {
        KV_LOG(LOG_FAILURE) << "Error parsing command-line parameters (1)";
        line.mParsed = false;
    }
    line.mTestMode = parser.Found("t");
    wxString title;
    // The flag tells an empty title from none, as the text is empty in both cases.
    line.mHasWindowTitle = parser.Found("wt", &title);
    line.mWindowTitle = title.ToStdWstring();
    if (parser.GetParamCount() > 0)
        line.mDatabase = ResolveAgainstFolder(startFolder, parser.GetParam(0).ToStdWstring());
    return line;
}

// Joins level by level: "/home/u" and "./db//a" give the levels ".", "db", "" and "a", of which
// "db" and "a" are kept, so the result is "/home/u/db/a".
std::wstring ResolveAgainstFolder(const std::wstring& folder, const std::wstring& path)
{
    if (path.empty() || path.front() == L'/' || folder.empty() || folder.front() != L'/')
        return path;
    std::wstring joined = folder;
    size_t start = 0;
    // With a path ending in a slash, start reaches the size once more and yields an empty level,
    // which is skipped.
    while (start <= path.size())
    {
        size_t end = path.find(L'/', start);
        if (end == std::wstring::npos)
            end = path.size();
        const std::wstring level = path.substr(start, end - start);
        if (!level.empty() && level != L".")
        {
            // The folder "/" already ends in a slash and gets no second one.
            if (joined.back() != L'/')
                joined += L'/';
            joined += level;
        }
        start = end + 1;
    }
    return joined;
}

} // namespace Korvel
