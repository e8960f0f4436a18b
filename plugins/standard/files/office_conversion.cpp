/*
 * Finds the office converter on the PATH, runs it on one document and reports either the PDF's
 * path or a reason. The path found by the lookup is what ConvertToPdf takes as its converter. The
 * run goes through Shell::RunProgramCaptured and is then judged by its start, the time limit, the
 * exit code and the PDF on disk, in that order. ContentKey stands apart: it reads a file's bytes
 * to name its content and runs nothing. No state is kept between calls.
 */
#include "office_conversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "file_previewer_rules.h"
#include "run_captured.h"
#include "utf.h"

namespace Korvel::FilePreview
{

namespace
{

bool IsExecutableFile(const std::string& path)
{
    // Folders carry the execute bit too, so the regular-file test keeps them out; stat follows
    // links, so a link to the program counts.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string LeafWithoutExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = leaf.rfind('.');
    if (dot != std::string::npos && dot > 0)
        leaf.erase(dot);
    return leaf;
}

} // namespace

std::string FindOfficeConverter(const std::string& pathVariable)
{
    std::stringstream folders(pathVariable);
    std::string folder;
    while (std::getline(folders, folder, ':'))
    {
        // An empty or relative entry would name the working folder: never run a program from there.
        if (folder.empty() || folder[0] != '/')
            continue;
        // Folder order wins over name order: with "libreoffice" in /a and "soffice" in /b, the
        // PATH "/a:/b" gives /a/libreoffice.
        for (const char* name : {"soffice", "libreoffice"})
        {
            const std::string candidate = folder + "/" + name;
            if (IsExecutableFile(candidate))
                return candidate;
        }
    }
    return std::string();
}

std::string FindOfficeConverter()
{
    const char* path = std::getenv("PATH");
    return FindOfficeConverter(path ? path : "");
}

OfficeConversion ConvertToPdf(const std::string& converter, const std::string& document,
                              const std::string& folder, int limitSeconds)
{
    OfficeConversion result;
    const std::string pdf = folder + "/" + LeafWithoutExtension(document) + ".pdf";
    // A PDF left by an earlier conversion would otherwise pass the check after the run and hide a
    // failure. For "/x/0.report.docx" the name is "0.report.pdf", since only the last extension is
    // replaced.
    std::remove(pdf.c_str());
    const std::vector<std::wstring> args = {
        L"--headless",
        L"--norestore",
        L"--nologo",
        L"--nolockcheck",
        Utf8ToWide("-env:UserInstallation=" + FileUrl(folder + "/profile")),
        L"--convert-to",
        L"pdf",
        L"--outdir",
        Utf8ToWide(folder),
        // A name that starts with "-" must not pass for an option.
        Utf8ToWide(document[0] == '-' ? "./" + document : document),
    };
    const Shell::CapturedRun run = Shell::RunProgramCaptured(
        Utf8ToWide(converter), args, std::chrono::seconds(limitSeconds), [](const char*, size_t) {});
    if (!run.started)
    {
        result.error = "The office converter could not be started.";
        return result;
    }
    if (run.timedOut)
    {
        result.error = "The office converter did not finish within " + std::to_string(limitSeconds) + " seconds.";
        return result;
    }
    struct stat st;
    // An exit code of 0 is not enough: the PDF must also exist and hold bytes.
    if (run.exitCode != 0 || stat(pdf.c_str(), &st) != 0 || st.st_size == 0)
    {
        result.error = "The office converter could not read the document.";
        if (!run.errorText.empty())
            result.error += " " + run.errorText.substr(0, 300);
        return result;
    }
    result.ok = true;
    result.pdfPath = pdf;
    return result;
}

std::string ContentKey(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    uint64_t hash = 1469598103934665603ull;
    uint64_t size = 0;
    char buffer[65536];
    // A short last block makes read fail but still has a count, so both are tested: 70000 bytes
    // come as 65536 and then 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    {
        const std::streamsize count = in.gcount();
        for (std::streamsize i = 0; i < count; ++i)
        {
            hash ^= static_cast<unsigned char>(buffer[i]);
            hash *= 1099511628211ull;
        }
        size += static_cast<uint64_t>(count);
        if (count < static_cast<std::streamsize>(sizeof buffer))
            break;
    }
    return std::to_string(size) + ":" + std::to_string(hash);
}

} // namespace Korvel::FilePreview
