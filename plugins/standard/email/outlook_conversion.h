// Outlook message files (".msg"). The mail client's in-process converter does not exist on this system,
// so CanUseMapi answers false and every ".msg" file is converted by the helper program beside the
// program: "ferrix msg2eml <path>" writes the MIME message to its standard output and log text to its
// standard error. Writing ".msg" files needs that converter too: SaveAsOutlookMsg_Local always fails.
// The helper's converter stands where the mail client stands elsewhere: ".msg" files are e-mail files
// whenever the helper and its converter can run (IsOutlookInstalled).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <wx/string.h>

namespace Korvel
{

// "Outlook.Application.<n>" with n of 11 or more (the registry's CurVer value of the mail client).
bool IsOutlookCurVer(const std::wstring& value);
// The converter that "ferrix msg2eml" runs (Debian's libemail-outlook-message-perl); ferrix names the
// same program.
constexpr const wchar_t* kOutlookConverter = L"/usr/bin/msgconvert";
// Whether Outlook files can be read: the helper and the converter it runs are both files this process
// may run.
bool CanConvertOutlookFiles(const std::wstring& helper, const std::wstring& converter);
// Whether Outlook message files can be read here: the ferrix beside the program and its converter can
// both run. Asked again at every call (a package installed meanwhile counts at once).
bool IsOutlookInstalled();
// Whether the mail client's converter loads into this process: never on this system.
bool CanUseMapi();

enum class RemoteConversion
{
    Converted,  // the MIME bytes arrived
    NotStarted, // ferrix is missing or could not be started
    TimedOut,   // ferrix ran past the time limit and was ended
    Failed,     // ferrix ended with a failure or wrote nothing
};

// What ExecuteRemoteCommand gives back.
struct RemoteRun
{
    bool mStarted = false;
    bool mTimedOut = false;
    int mExitCode = -1;
    std::string mOutput;
    std::string mErrorText;
};

// Runs the program at the absolute path with the arguments, both pipes drained as data arrives, ended at
// the time limit.
RemoteRun ExecuteRemoteCommand(const std::wstring& program, const std::vector<std::wstring>& args,
                               std::chrono::milliseconds limit);

// The MIME form of the Outlook file through "<helper> msg2eml <path>"; mime is empty unless Converted.
RemoteConversion LoadOutlookMsgFile_Remote(const wxString& path, std::string& mime,
                                           const std::wstring& helper, std::chrono::milliseconds limit);
// The same through the ferrix beside the program, with the usual time limit.
RemoteConversion LoadOutlookMsgFile_Remote(const wxString& path, std::string& mime);
// The in-process conversion, which is not available here: always false.
bool LoadOutlookMsgFile_Local(const wxString& path, std::string& mime);
// Writing an Outlook file, which is not available here: always false, and no file is made.
bool SaveAsOutlookMsg_Local(const std::string& mime, const wxString& path);

} // namespace Korvel
