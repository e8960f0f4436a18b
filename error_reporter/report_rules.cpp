/*
 * Turns what the user entered and an optional log into a zip archive in a private folder, and
 * supplies the remote name and the server settings for sending it. ReportFolder gives the place
 * and ReportText the first entry, and WriteReportArchive joins that text with the log. No state is
 * kept between calls. Failure comes back as an empty string or an ArchiveResult, so a caller must
 * check the folder before building a path from it.
 */
#include "report_rules.h"

#include "registry_store.h"
#include "utf.h"

#include <minizip/zip.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cwctype>
#include <sys/stat.h>
#include <unistd.h>

namespace ErrorReporter
{

std::wstring LogPathFromArguments(const std::vector<std::wstring>& arguments)
{
    return arguments.size() == 1 ? arguments.front() : std::wstring();
}

bool IsLogAttachable(const std::wstring& logPath)
{
    if (logPath.empty())
        return false;
    std::wstring lower;
    for (wchar_t c : logPath)
        lower += static_cast<wchar_t>(std::towlower(c));
    if (lower == L"nul")
        return false;
    struct stat st;
    return stat(Korvel::WideToUtf8(logPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ReportText(const std::wstring& email, const std::wstring& description)
{
    const std::wstring text =
        L"Email: " + email.substr(0, kEmailLimit) + L"\n\n" + description.substr(0, kDescriptionLimit);
    std::wstring crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const wchar_t c = text[i];
        if (c == L'\r' || c == L'\n')
        {
            crlf += L"\r\n";
            // CR LF, a lone CR and a lone LF each become one CR LF. In "a\r\nb" the LF is skipped
            // after the CR; otherwise it would add a second, empty line.
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        }
        else
            crlf += c;
    }
    return Korvel::WideToUtf8(crlf);
}

std::string RemoteReportName(uint64_t firstReading, uint64_t secondReading)
{
    const uint32_t first = static_cast<uint32_t>(firstReading);
    const uint32_t second = ~static_cast<uint32_t>(secondReading);
    // Readings of 4294967297 and 5 give 1 and 4294967290, so the name is "14294967290.zip". The
    // numbers are joined without padding, which makes 2 to 20 digits.
    return std::to_string(first) + std::to_string(second) + ".zip";
}

std::string RemoteReportName()
{
    auto reading = []
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
    };
    // Two named values fix the order of the readings; as arguments of one call they could be taken
    // in either order.
    const uint64_t first = reading();
    const uint64_t second = reading();
    return RemoteReportName(first, second);
}

std::string ReportFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over, as it would depend on the working directory, which the
    // program changes at start.
    const std::string temp = tmp && tmp[0] == '/' ? tmp : "/tmp";
    const std::string folder = temp + "/korvel-report-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st;
    // A folder that already existed is accepted only after this check. lstat does not follow a
    // link, so a link under this name fails S_ISDIR, and a mode such as 0755 fails because 0755 &
    // 077 is 055.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

namespace
{

zip_fileinfo StampedNow()
{
    zip_fileinfo info{};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    info.tmz_date.tm_sec = local.tm_sec;
    info.tmz_date.tm_min = local.tm_min;
    info.tmz_date.tm_hour = local.tm_hour;
    info.tmz_date.tm_mday = local.tm_mday;
    info.tmz_date.tm_mon = local.tm_mon;
    // minizip takes the full year, while tm_year counts from 1900; the month is counted from 0 in
    // both.
    info.tmz_date.tm_year = local.tm_year + 1900;
    return info;
}

// The large flag has to be known when the entry opens, because room for the zip64 sizes is
// reserved in a header written ahead of the data.
bool OpenEntry(zipFile zip, const char* name, bool large)
{
    const zip_fileinfo info = StampedNow();
    return zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION, large ? 1 : 0) == ZIP_OK;
}

} // namespace

ArchiveResult WriteReportArchive(const std::string& archivePath, const std::string& reportText,
                                 const std::string& logPath)
{
    // The archive is overwritten on every send; the old one goes first, so that a file that cannot be
    // replaced is never taken for the new one.
    if (unlink(archivePath.c_str()) != 0 && errno != ENOENT)
        return ArchiveResult::ArchiveFailed;
    // Only the user may read the report, whatever folder it is written to.
    const mode_t mask = umask(077);
    zipFile zip = zipOpen64(archivePath.c_str(), APPEND_STATUS_CREATE);
    // The mask belongs to the whole process, so it is put back at once, before the result is
    // tested and either path is taken.
    umask(mask);
    if (!zip)
        return ArchiveResult::ArchiveFailed;
    auto fail = [&](ArchiveResult result)
    {
        zipClose(zip, nullptr);
        unlink(archivePath.c_str());
        return result;
    };

    if (!OpenEntry(zip, "report.txt", false) ||
        zipWriteInFileInZip(zip, reportText.data(), static_cast<unsigned>(reportText.size())) != ZIP_OK ||
        zipCloseFileInZip(zip) != ZIP_OK)
        return fail(ArchiveResult::ArchiveFailed);

    if (!logPath.empty())
    {
        std::FILE* log = std::fopen(logPath.c_str(), "rb");
        if (!log)
            return fail(ArchiveResult::LogFailed);
        struct stat st;
        const bool large = fstat(fileno(log), &st) == 0 && static_cast<uint64_t>(st.st_size) >= 0xffffffffu;
        if (!OpenEntry(zip, "log.log", large))
        {
            std::fclose(log);
            return fail(ArchiveResult::ArchiveFailed);
        }
        std::vector<char> buffer(1 << 16);
        ArchiveResult result = ArchiveResult::Written;
        for (;;)
        {
            const size_t got = std::fread(buffer.data(), 1, buffer.size(), log);
            if (got > 0 && zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(got)) != ZIP_OK)
            {
                result = ArchiveResult::ArchiveFailed;
                break;
            }
            // A short read means the end or an error, and ferror tells which. A log of exactly
            // 131072 bytes takes two full reads and a third of 0 bytes, which writes nothing and
            // ends the loop.
            if (got < buffer.size())
            {
                if (std::ferror(log))
                    result = ArchiveResult::LogFailed;
                break;
            }
        }
        std::fclose(log);
        if (result != ArchiveResult::Written || zipCloseFileInZip(zip) != ZIP_OK)
            return fail(result == ArchiveResult::Written ? ArchiveResult::ArchiveFailed : result);
    }
    // The fail helper cannot be used from here on: zipClose has released the handle even when it
    // reports an error, and fail would close it again.
    if (zipClose(zip, nullptr) != ZIP_OK)
    {
        unlink(archivePath.c_str());
        return ArchiveResult::ArchiveFailed;
    }
    return ArchiveResult::Written;
}

ReporterConfig ReadReporterConfig(Korvel::CRegistryStore* store)
{
    ReporterConfig config;
    if (!store)
        return config;
    store->ReadText(L"ErrorReportServer", config.server);
    store->ReadInteger(L"ErrorReportPort", config.port);
    store->ReadText(L"ErrorReportUser", config.user);
    store->ReadText(L"ErrorReportPassword", config.password);
    store->ReadText(L"ErrorReportCaFile", config.caFile);
    store->ReadText(L"ContactAddress", config.contact);
    return config;
}

} // namespace ErrorReporter
