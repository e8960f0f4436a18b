// http_bench: a large download from a server on 127.0.0.1 through the http layer (into a new file, as the
// updater downloads its setup program) beside "curl -o" of the same file from the same server, so that the
// ratio of throughput can be read off one run.
//
// Usage: http_bench [--megabytes N] [--runs N]. Default 200 MB, three runs; the best run of each side is
// reported. Needs twice the file's size of memory and its size of temporary disk under $TMPDIR (else /tmp).
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "http_get.h"
#include "loopback_server.h"

extern char** environ;

namespace
{

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

bool RunCurl(const std::string& url, const std::string& path)
{
    const char* argv[] = {"/usr/bin/curl", "-s", "-f", "-o", path.c_str(), url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    long megabytes = 200, runs = 3;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--megabytes") == 0)
            megabytes = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atol(argv[i + 1]);
    }
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/http_bench.XXXXXX";
    if (!mkdtemp(&folder[0]))
        return 1;
    const std::string path = folder + "/download";

    Korvel::Testing::LoopbackHttpServer server;
    std::string body(static_cast<size_t>(megabytes) << 20, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 2654435761u >> 24);
    server.Set("/setup", body);
    body.clear();
    body.shrink_to_fit();
    const std::string url = server.Url("/setup");

    double bestLayer = 1e9, bestCurl = 1e9;
    for (long run = 0; run < runs; ++run)
    {
        ::unlink(path.c_str());
        auto start = std::chrono::steady_clock::now();
        Korvel::Http::Request request;
        request.url = url;
        request.progress = [](uint64_t, int64_t) { return true; };
        const auto response = Korvel::Http::GetToFile(request, path, 0600);
        const double layer = Seconds(std::chrono::steady_clock::now() - start);
        if (!response.Ok() || response.received != static_cast<uint64_t>(megabytes) << 20)
        {
            std::fprintf(stderr, "http layer download failed: %s\n", response.error.c_str());
            return 1;
        }
        ::unlink(path.c_str());
        start = std::chrono::steady_clock::now();
        if (!RunCurl(url, path))
        {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        const double curl = Seconds(std::chrono::steady_clock::now() - start);
        bestLayer = std::min(bestLayer, layer);
        bestCurl = std::min(bestCurl, curl);
        std::printf("run %ld: http layer %.3f s, curl -o %.3f s\n", run + 1, layer, curl);
    }
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
    const double mb = static_cast<double>(megabytes);
    std::printf("%ld MB from 127.0.0.1: http layer %.0f MB/s, curl -o %.0f MB/s, throughput ratio %.2f (aim "
                ">= 0.9)\n",
                megabytes, mb / bestLayer, mb / bestCurl, bestCurl / bestLayer);
    return 0;
}
