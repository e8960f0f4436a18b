// What the error reporter decides without a window: which log goes along, the report's text, the archive
// it sends, the name the server gets and the settings that say where the report goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel
{
class CRegistryStore;
}

namespace ErrorReporter
{

// Characters the dialog's boxes take.
constexpr size_t kDescriptionLimit = 10240;
constexpr size_t kEmailLimit = 1024;

// The log path of the command line: its one argument; none or more than one give no path.
std::wstring LogPathFromArguments(const std::vector<std::wstring>& arguments);

// Whether the log goes along at all: not for an empty path, "nul" in any case, or a path where no file is.
bool IsLogAttachable(const std::wstring& logPath);

// "report.txt": "Email: ", the address, an empty line and the description, each cut to its box's limit,
// in UTF-8 without a byte-order mark, every line ending in CR LF.
std::string ReportText(const std::wstring& email, const std::wstring& description);

// The remote file name from two readings of a monotonic clock: the low 32 bits of the first, then the
// complement of the low 32 bits of the second, both in decimal, then ".zip".
std::string RemoteReportName(uint64_t firstReading, uint64_t secondReading);
// The same from two readings of the system's monotonic clock (nanoseconds) taken now.
std::string RemoteReportName();

// The private folder of the report archive: "korvel-report-<uid>" in the temporary folder ($TMPDIR or
// "/tmp"), made with mode 0700 and used only while it is a real folder of this user that nobody else may
// enter. The archive stays there after the program ends, so that the user can send it by other means.
// Empty when no such folder can be had.
std::string ReportFolder();
constexpr const char* kArchiveName = "error_report.zip";

enum class ArchiveResult
{
    Written,
    ArchiveFailed, // the archive could not be written (nothing is left of it)
    LogFailed,     // the log could not be read (nothing is left of the archive)
};

// Writes the archive anew: "report.txt" and, when a log path is given, "log.log" with the log's bytes,
// both compressed with the default level and stamped with the current time.
ArchiveResult WriteReportArchive(const std::string& archivePath, const std::string& reportText,
                                 const std::string& logPath);

// Where reports go, from the settings store (the application key):
//   ErrorReportServer    host name of the report server (TLS required)
//   ErrorReportPort      its FTP port, 21
//   ErrorReportUser      the upload account
//   ErrorReportPassword  its password; a secret of the deployment (the machine-wide file), never shown
//   ErrorReportCaFile    certificate authorities to trust for the server; empty for the system's
//   ContactAddress       the address named after a report was sent (the host's setting)
struct ReporterConfig
{
    std::wstring server = L"reports.calvanet.example.org";
    int32_t port = 21;
    std::wstring user = L"reports";
    std::wstring password;
    std::wstring caFile;
    std::wstring contact = L"support@calvanet.example.org";
};
ReporterConfig ReadReporterConfig(Korvel::CRegistryStore* store);

} // namespace ErrorReporter
