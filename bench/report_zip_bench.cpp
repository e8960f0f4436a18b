// report_zip_bench: the error reporter's archive of a large log beside the "zip" program on the same file,
// both with the default compression level. A log of the host's kind is made here: lines of timestamps,
// levels, function names and item ids, 200 MB unless a size in MB is given.
//
// Usage: report_zip_bench [size-in-MB] [--runs N]. The best of the runs is reported, with the ratio of
// the two times and the sizes of both archives.
#include "report_rules.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Writes whole lines until the size is reached, so the file can pass `bytes` by less than one
// line. It ends the program if the file cannot be opened.
void MakeLog(const std::string& path, size_t bytes)
{
    static const char* kFunctions[] = {
        "Korvel::CDbBackend::GetItem",           "Korvel::CMainTree::OnExpand",
        "Korvel::CSettings::ReadLong",           "Korvel::CItemTree::Refresh",
        "DBKEntry: Korvel::CDbBackend::Search2", "USR: Korvel::CKvMainFrame::OnMenu_Save"};
    // The fixed seed gives the same log on each run of one build, so that times and archive sizes
    // can be compared.
    std::mt19937 random(7);
    auto next = [&](unsigned modulo) { return static_cast<unsigned>(random() % modulo); };
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
    {
        std::perror(path.c_str());
        std::exit(1);
    }
    size_t written = 0;
    char line[256];
    while (written < bytes)
    {
        // The longest possible line is far below 256 characters, so nothing is cut off and n is
        // exactly the number of bytes to write.
        const int n =
            std::snprintf(line, sizeof line, "%02u:%02u:%02u.%03u [%u] %s id=%u\n", next(24), next(60),
                          next(60), next(1000), next(6), kFunctions[next(6)], next(100000));
        std::fwrite(line, 1, static_cast<size_t>(n), out);
        written += static_cast<size_t>(n);
    }
    std::fclose(out);
}

// Gives -1 when the file cannot be examined, which no real size can be.
long long SizeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs zip in a child process and waits for it. The archive path must be absolute, because the
// child changes its folder before zip opens it.
bool RunZip(const std::string& archive, const std::string& folder)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        // From inside the folder the log is named without a path, so the archive's entry is plain
        // log.log.
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        execl("/usr/bin/zip", "zip", "-q", "-6", archive.c_str(), "log.log", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves out the exit handlers and the stdio buffers
        // copied from the parent, which would otherwise be written twice.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so WIFEXITED is asked first and such an end
    // counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    size_t megabytes = 200;
    int runs = 3;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            megabytes = static_cast<size_t>(std::max(1, std::atoi(argv[i])));
    }
    const char* tmp = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over for /tmp, which keeps the paths given to RunZip absolute.
    // mkdtemp replaces the six X in place.
    std::string folder = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/report_zip_bench.XXXXXX";
    if (!mkdtemp(folder.data()))
    {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string log = folder + "/log.log";
    // The shift multiplies by 1,048,576, so 200 becomes 209,715,200 bytes.
    MakeLog(log, megabytes << 20);
    const std::string ours = folder + "/error_report.zip", theirs = folder + "/zip.zip";
    const std::string report = ErrorReporter::ReportText(L"user@example.org", L"What happened.");

    double best = 1e9, bestZip = 1e9;
    for (int run = 0; run < runs; ++run)
    {
        auto start = Clock::now();
        if (ErrorReporter::WriteReportArchive(ours, report, log) != ErrorReporter::ArchiveResult::Written)
        {
            std::fprintf(stderr, "the archive could not be written\n");
            return 1;
        }
        best = std::min(best, Seconds(start));
        // zip updates an archive that already exists, so the one from the round before is removed
        // first, before the clock starts again.
        unlink(theirs.c_str());
        start = Clock::now();
        if (!RunZip(theirs, folder))
        {
            std::fprintf(stderr, "zip failed\n");
            return 1;
        }
        // This time includes starting the zip process, while the reporter runs inside this one.
        bestZip = std::min(bestZip, Seconds(start));
    }
    std::printf("log %zu MB (%lld bytes), best of %d runs\n", megabytes, SizeOf(log), runs);
    std::printf("  reporter archive  %8.3f s  %12lld bytes\n", best, SizeOf(ours));
    std::printf("  zip -6            %8.3f s  %12lld bytes\n", bestZip, SizeOf(theirs));
    // Below 1 the reporter is the faster.
    std::printf("  time ratio reporter/zip %.2f\n", best / bestZip);
    unlink(log.c_str());
    unlink(ours.c_str());
    unlink(theirs.c_str());
    // rmdir removes only an empty folder, so the three files have to go first.
    rmdir(folder.c_str());
    return 0;
}
