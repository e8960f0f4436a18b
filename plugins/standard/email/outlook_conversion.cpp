/*
 * Turns Outlook message files into MIME text by running a helper program, and tells beforehand
 * whether that helper can run. The short LoadOutlookMsgFile_Remote fills in the helper's path and
 * the time limit, the long one runs it through ExecuteRemoteCommand and sorts the RemoteRun into
 * one RemoteConversion value. The functions for in-process conversion only log and return false.
 * No state is kept here between calls.
 */
#include "outlook_conversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include "logger.h"
#include "program_folder.h"
#include "run_captured.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// A large message converts in seconds; a helper that runs this long is stuck.
constexpr std::chrono::milliseconds kConversionLimit = std::chrono::seconds(120);
constexpr const wchar_t* kCurVerPrefix = L"Outlook.Application";

} // namespace

bool IsOutlookCurVer(const std::wstring& value)
{
    const std::wstring prefix = kCurVerPrefix;
    // At least two characters must follow the 19 of the prefix: one separator and one digit.
    if (value.compare(0, prefix.size(), prefix) != 0 || value.size() < prefix.size() + 2)
        return false;
    const std::wstring number = value.substr(prefix.size() + 1);
    // Six digits at most keep the value at 999999 or below, so std::stoi cannot throw for a number
    // out of range.
    if (number.empty() || number.size() > 6)
        return false;
    for (wchar_t c : number)
    {
        if (c < L'0' || c > L'9')
            return false;
    }
    // "Outlook.Application.16" leaves "16" and passes; "Outlook.Application.9" leaves "9" and is
    // refused.
    return std::stoi(number) >= 11;
}

bool CanConvertOutlookFiles(const std::wstring& helper, const std::wstring& converter)
{
    const auto runnable = [](const std::wstring& path)
    {
        const std::string native = WideToUtf8(path);
        struct stat st;
        // A relative path is refused, so the answer does not depend on the current directory.
        // S_ISREG is needed because a directory can pass the X_OK test too.
        return !native.empty() && native[0] == '/' && ::stat(native.c_str(), &st) == 0 &&
               S_ISREG(st.st_mode) && ::access(native.c_str(), X_OK) == 0;
    };
    return runnable(helper) && runnable(converter);
}

bool IsOutlookInstalled()
{
    const std::wstring folder = Shell::ProgramFolder();
    // Without the test for an empty folder, the path would become "/ferrix" in the root directory.
    return !folder.empty() && CanConvertOutlookFiles(folder + L"/ferrix", kOutlookConverter);
}

bool CanUseMapi()
{
    KV_LOG(LOG_DETAIL) << "dll=";
    KV_LOG(LOG_DETAIL) << "ret=0";
    return false;
}

RemoteRun ExecuteRemoteCommand(const std::wstring& program, const std::vector<std::wstring>& args,
                               std::chrono::milliseconds limit)
{
    RemoteRun run;
    // Output is appended by byte count, so zero bytes in the message survive.
    const Shell::CapturedRun captured = Shell::RunProgramCaptured(
        program, args, limit, [&](const char* bytes, size_t count) { run.mOutput.append(bytes, count); });
    run.mStarted = captured.started;
    run.mTimedOut = captured.timedOut;
    run.mExitCode = captured.exitCode;
    run.mErrorText = captured.errorText;
    if (!captured.started)
        KV_LOG(LOG_UNEXPECTED) << "Error in CreateProcess: errno " << captured.error;
    return run;
}

RemoteConversion LoadOutlookMsgFile_Remote(const wxString& path, std::string& mime,
                                           const std::wstring& helper, std::chrono::milliseconds limit)
{
    KV_ENTRY("Korvel::LoadOutlookMsgFile_Remote");
    // Cleared before anything can fail, so that no early return leaves the caller with an older
    // message.
    mime.clear();
    RemoteRun run = ExecuteRemoteCommand(helper, {L"msg2eml", path.ToStdWstring()}, limit);
    if (!run.mStarted)
        return RemoteConversion::NotStarted;
    KV_LOG(LOG_DETAIL) << "Received " << run.mOutput.size() << " bytes";
    KV_LOG(LOG_DETAIL) << "Logs of surrogate process:\n" << run.mErrorText;
    // Tested before the exit code, so that a run cut short is reported as TimedOut and its partial
    // output is dropped.
    if (run.mTimedOut)
    {
        KV_LOG(LOG_FAILURE) << "The converter ran past its time limit and was ended";
        return RemoteConversion::TimedOut;
    }
    // An empty answer is no message: it must not be stored as one.
    if (run.mExitCode != 0 || run.mOutput.empty())
    {
        KV_LOG(LOG_FAILURE) << "The converter failed: exit code " << run.mExitCode;
        return RemoteConversion::Failed;
    }
    mime = std::move(run.mOutput);
    return RemoteConversion::Converted;
}

RemoteConversion LoadOutlookMsgFile_Remote(const wxString& path, std::string& mime)
{
    return LoadOutlookMsgFile_Remote(path, mime, Shell::ProgramFolder() + L"/ferrix", kConversionLimit);
}

bool LoadOutlookMsgFile_Local(const wxString&, std::string& mime)
{
    mime.clear();
    KV_LOG(LOG_UNEXPECTED) << "MAPIInitialize failed: the mail client's converter is not available";
    return false;
}

bool SaveAsOutlookMsg_Local(const std::string&, const wxString&)
{
    KV_LOG(LOG_UNEXPECTED) << "MAPIInitialize failed: the mail client's converter is not available";
    return false;
}

} // namespace Korvel
