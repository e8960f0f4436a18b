// ferrix: the helper that the standard module starts for the text of files it cannot read itself.
//
//     ferrix ifilter <path>
//
// writes the file's text to standard output as UTF-16LE code units and log lines to standard error.
//
//     ferrix msg2eml <path>
//
// writes the Outlook message file at path as a MIME message to standard output, through Debian's
// msgconvert (which writes to its own standard output when told "--outfile -"), and log lines to standard
// error. Exit codes: 0 converted, 1 bad command line, 3 msgconvert is missing, failed, wrote nothing or ran
// too long.
// Kinds with a filter of our own are read in process; PDF goes through pdftotext and the binary Word,
// Excel and PowerPoint formats through catdoc's tools, each started by absolute path with an argument
// vector and ended when it runs past its time limit.
//
// Exit codes: 0 text written (it may be empty), 1 bad command line, 2 no filter for the kind or the
// file could not be read, 3 the outside tool failed or ran too long.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "run_captured.h"
#include "text_filter.h"
#include "utf.h"

using namespace Korvel;

namespace
{

constexpr auto kToolLimit = std::chrono::seconds(120);
// The converter of Outlook message files (libemail-outlook-message-perl). The standard module looks for
// the same program to decide whether it takes ".msg" files as e-mail.
constexpr const wchar_t* kMsgConvert = L"/usr/bin/msgconvert";

struct OutsideTool
{
    const wchar_t* extension;
    const wchar_t* program;
    std::vector<std::wstring> (*arguments)(const std::wstring& path);
};

const OutsideTool kTools[] = {
    {L"pdf", L"/usr/bin/pdftotext",
     [](const std::wstring& path) -> std::vector<std::wstring> {
         return {L"-q", L"-enc", L"UTF-8", path, L"-"};
     }},
    {L"doc", L"/usr/bin/catdoc",
     [](const std::wstring& path) -> std::vector<std::wstring> {
         return {L"-d", L"utf-8", L"-w", path};
     }},
    {L"dot", L"/usr/bin/catdoc",
     [](const std::wstring& path) -> std::vector<std::wstring> {
         return {L"-d", L"utf-8", L"-w", path};
     }},
    {L"xls", L"/usr/bin/xls2csv",
     [](const std::wstring& path) -> std::vector<std::wstring> {
         return {L"-d", L"utf-8", path};
     }},
    {L"ppt", L"/usr/bin/catppt",
     [](const std::wstring& path) -> std::vector<std::wstring> {
         return {L"-d", L"utf-8", path};
     }},
};

void WriteUtf16Le(const std::wstring& text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : WideToUtf16(text))
    {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void Log(const std::string& line)
{
    std::fprintf(stderr, "ferrix: %s\n", line.c_str());
}

std::wstring ExtensionOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    const size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return L"";
    std::wstring extension = path.substr(dot + 1);
    for (wchar_t& c : extension)
    {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return extension;
}

int RunTool(const OutsideTool& tool, const std::wstring& path)
{
    // A relative name that starts with a dash would be read as an option.
    const std::wstring argument = !path.empty() && path[0] == L'-' ? L"./" + path : path;
    TextFilter::PlainTextDecoder decoder;
    std::wstring text;
    const Shell::CapturedRun run =
        Shell::RunProgramCaptured(tool.program, tool.arguments(argument), kToolLimit,
                                  [&](const char* b, size_t n)
                                  {
                                      decoder.Feed(b, n, text);
                                      WriteUtf16Le(text);
                                      text.clear();
                                  });
    if (!run.started)
    {
        Log("cannot start " + WideToUtf8(tool.program) + ": errno " + std::to_string(run.error));
        return 3;
    }
    if (!run.errorText.empty())
        Log(WideToUtf8(tool.program) + " says: " + run.errorText);
    if (run.timedOut)
    {
        Log(WideToUtf8(tool.program) + " ran too long and was ended");
        return 3;
    }
    decoder.Finish(text);
    WriteUtf16Le(text);
    if (run.exitCode != 0)
    {
        Log(WideToUtf8(tool.program) + " ended with " + std::to_string(run.exitCode));
        return 3;
    }
    return 0;
}

int ConvertMsg(const std::wstring& path)
{
    // A relative name that starts with a dash would be read as an option.
    const std::wstring argument = !path.empty() && path[0] == L'-' ? L"./" + path : path;
    size_t written = 0;
    bool writeFailed = false;
    const Shell::CapturedRun run =
        Shell::RunProgramCaptured(kMsgConvert, {L"--outfile", L"-", argument}, kToolLimit,
                                  [&](const char* b, size_t n)
                                  {
                                      if (!writeFailed && std::fwrite(b, 1, n, stdout) != n)
                                          writeFailed = true;
                                      written += n;
                                  });
    if (!run.started)
    {
        Log("cannot start " + WideToUtf8(kMsgConvert) + ": errno " + std::to_string(run.error));
        return 3;
    }
    if (!run.errorText.empty())
        Log(WideToUtf8(kMsgConvert) + " says: " + run.errorText);
    if (run.timedOut)
    {
        Log(WideToUtf8(kMsgConvert) + " ran too long and was ended");
        return 3;
    }
    if (run.exitCode != 0 || written == 0 || writeFailed || std::fflush(stdout) != 0)
    {
        Log(WideToUtf8(kMsgConvert) + " ended with " + std::to_string(run.exitCode) + " after " +
            std::to_string(written) + " bytes");
        return 3;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "msg2eml")
        return ConvertMsg(Utf8ToWide(argv[2], std::string(argv[2]).size()));
    if (argc != 3 || std::string(argv[1]) != "ifilter")
    {
        Log("usage: ferrix ifilter <path> | ferrix msg2eml <path>");
        return 1;
    }
    const std::wstring path = Utf8ToWide(argv[2], std::string(argv[2]).size());
    if (TextFilter::KindOfPath(path) != TextFilter::FilterKind::None)
    {
        const TextFilter::FilterResult result =
            TextFilter::ExtractFile(path, [](const std::wstring& chunk) { WriteUtf16Le(chunk); });
        if (result != TextFilter::FILTER_OK)
            Log("filter result " + std::to_string(result));
        return result == TextFilter::FILTER_OK ? 0 : 2;
    }
    const std::wstring extension = ExtensionOf(path);
    for (const OutsideTool& tool : kTools)
    {
        if (extension == tool.extension)
            return RunTool(tool, path);
    }
    Log("no filter for the kind of " + std::string(argv[2]));
    return 2;
}
