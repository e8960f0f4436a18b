#include "command_line.h"

#include <wx/cmdline.h>

#include "logger.h"

namespace Korvel
{

namespace
{

const wxCmdLineEntryDesc kCommandLine[] = {
    {wxCMD_LINE_SWITCH, "t", "test_mode", "Activate test mode for automated testing", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, "wt", "window_title", "Set window title", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "input file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

} // namespace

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
    line.mHasWindowTitle = parser.Found("wt", &title);
    line.mWindowTitle = title.ToStdWstring();
    if (parser.GetParamCount() > 0)
        line.mDatabase = ResolveAgainstFolder(startFolder, parser.GetParam(0).ToStdWstring());
    return line;
}

std::wstring ResolveAgainstFolder(const std::wstring& folder, const std::wstring& path)
{
    if (path.empty() || path.front() == L'/' || folder.empty() || folder.front() != L'/')
        return path;
    std::wstring joined = folder;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find(L'/', start);
        if (end == std::wstring::npos)
            end = path.size();
        const std::wstring level = path.substr(start, end - start);
        if (!level.empty() && level != L".")
        {
            if (joined.back() != L'/')
                joined += L'/';
            joined += level;
        }
        start = end + 1;
    }
    return joined;
}

} // namespace Korvel
