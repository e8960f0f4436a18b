// webpage_archive_bench: the archive of a stored web page unpacked into a folder as the web-page
// document does (ExportWebArchive: names checked, the cap enforced, 64 KB blocks) beside the "unzip"
// program on the same archive, so that the ratio can be read off one run.
//
// The archive is made here with minizip at the default level: one page and objects of 200 KB of
// text-like words mixed with noise, about the given size in all.
//
// Usage: webpage_archive_bench [--megabytes N] [--runs N]. Default 50 MB, three runs; the best run of
// each is reported. Needs about three times the size of temporary disk under $TMPDIR (else /tmp).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "web_archive.h"

using namespace Korvel;

namespace
{

int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void RemoveTree(const std::string& path)
{
    ::nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

std::string Object(std::mt19937& random, size_t size)
{
    static const char* const words[] = {"page ", "style ", "image ", "script ", "the ", "of ", "web "};
    std::string bytes;
    while (bytes.size() < size)
    {
        if (random() % 2)
            for (int i = 0; i < 256; ++i)
                bytes.push_back(static_cast<char>(random()));
        else
            for (int i = 0; i < 40; ++i)
                bytes += words[random() % 7];
    }
    bytes.resize(size);
    return bytes;
}

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    size_t megabytes = 50;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (!std::strcmp(argv[i], "--megabytes"))
            megabytes = std::strtoul(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/webpage_archive_bench.XXXXXX";
    if (!::mkdtemp(base.data()))
        return 1;
    const std::string archivePath = base + "/page.zip";

    std::mt19937 random(7);
    zipFile zip = zipOpen64(archivePath.c_str(), APPEND_STATUS_CREATE);
    const size_t objectSize = 200 * 1024;
    const size_t objects = megabytes * 1024 * 1024 / objectSize;
    for (size_t i = 0; i <= objects; ++i)
    {
        const std::string name = i == 0 ? "index.html" : std::to_string(i) + "_object.png";
        const std::string bytes = Object(random, objectSize);
        zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);

    std::string archive;
    if (std::FILE* file = std::fopen(archivePath.c_str(), "rb"))
    {
        char block[65536];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0)
            archive.append(block, got);
        std::fclose(file);
    }
    const double unpackedMb = double((objects + 1) * objectSize) / (1024 * 1024);
    std::printf(
        "archive: %zu entries, %.1f MB unpacked, %.1f MB packed; peak memory after making it %ld KB\n",
        objects + 1, unpackedMb, double(archive.size()) / (1024 * 1024), PeakKilobytes());

    double best = 1e9, bestUnzip = 1e9;
    for (int run = 0; run < runs; ++run)
    {
        const std::string ours = base + "/ours";
        const std::string theirs = base + "/unzip";
        ::mkdir(ours.c_str(), 0700);
        auto start = std::chrono::steady_clock::now();
        const WebArchiveExport result =
            ExportWebArchive(archive.data(), archive.size(), ours, "page", nullptr);
        best = std::min(best, Seconds(start));
        if (IsError(result.mResult) || result.mFiles.size() != objects + 1)
        {
            std::fprintf(stderr, "unpacking failed\n");
            return 1;
        }
        start = std::chrono::steady_clock::now();
        const std::string command = "unzip -q -o '" + archivePath + "' -d '" + theirs + "'";
        if (std::system(command.c_str()) != 0)
        {
            std::fprintf(stderr, "unzip failed\n");
            return 1;
        }
        bestUnzip = std::min(bestUnzip, Seconds(start));
        RemoveTree(ours);
        RemoveTree(theirs);
    }
    std::printf("ExportWebArchive  %7.3f s  %7.1f MB/s\n", best, unpackedMb / best);
    std::printf("unzip             %7.3f s  %7.1f MB/s\n", bestUnzip, unpackedMb / bestUnzip);
    std::printf("ratio (ours / unzip): %.2f; peak memory %ld KB (the archive in memory is %zu KB)\n",
                best / bestUnzip, PeakKilobytes(), archive.size() / 1024);
    RemoveTree(base);
    return 0;
}
