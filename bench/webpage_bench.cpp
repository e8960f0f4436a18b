// webpage_bench: the web-page code beside a reference in one run.
//  - The parallel downloader fetching 200 small objects from a server on 127.0.0.1 that waits 50 ms before
//    each answer, with 1, 4, 12 and 29 workers, beside "curl --parallel --parallel-max N" on the same list.
//  - 20 objects of 10 MB with 12 workers beside curl the same way (throughput).
//  - Parsing a 1 MB and a 5 MB page and extracting its text (cost per MB should stay flat).
//
// Usage: webpage_bench [--objects 200] [--latency-ms 50]. Needs about 400 MB of memory and 200 MB of
// temporary disk under $TMPDIR (else /tmp).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "i_settings.h"
#include "loopback_server.h"
#include "page_loading.h"
#include "parallel_downloader.h"
#include "standard_types.h"

// Times two downloaders on the same list of objects, then the parsing of generated pages. Object i
// is served as /o<i> and saved as file <i> in one temporary folder, and the server setup in main,
// both runners, Bytes and Clear all rely on that numbering. Compare runs the two sides one after
// the other in that folder, so it must empty the folder and count its bytes between them. Time
// does all the measuring and hands back the success of the work separately from its duration.
extern char** environ;

using namespace Korvel;

namespace
{

// Keeps number settings in memory for one run. Strings are not stored: reading one gives the
// caller's default, and writing one reports success.
class BenchSettings : public ISettings
{
public:
    void RegisterListener(ISettingListener*) override {}
    void UnregisterListener(ISettingListener*) override {}
    long ReadLong(const std::wstring& key, long defaultValue) override
    {
        // Uses find, not [], so that reading a missing key does not add it with the value 0.
        const auto at = mLongs.find(key);
        return at == mLongs.end() ? defaultValue : at->second;
    }
    std::wstring ReadString(const std::wstring&, const std::wstring& value) override { return value; }
    bool WriteLong(const std::wstring& key, long value) override
    {
        mLongs[key] = value;
        return true;
    }
    bool WriteString(const std::wstring&, const std::wstring&) override { return true; }
    bool DeleteKey(const std::wstring&) override { return true; }
    std::map<std::wstring, long> mLongs;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The result of the work goes to ok, so a failed run still yields a time and the caller must look
// at both.
double Time(const std::function<bool()>& work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work();
    return Seconds(std::chrono::steady_clock::now() - start);
}

// A file that is missing adds nothing, so an incomplete run shows up as a smaller total.
uint64_t Bytes(const std::string& folder, size_t count)
{
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i)
    {
        struct stat info;
        if (::stat((folder + "/" + std::to_string(i)).c_str(), &info) == 0)
            total += static_cast<uint64_t>(info.st_size);
    }
    return total;
}

// Errors from unlink are ignored, which lets this run on a folder that is still empty. The curl
// list is not numbered and stays.
void Clear(const std::string& folder, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        ::unlink((folder + "/" + std::to_string(i)).c_str());
}

bool RunDownloader(Testing::LoopbackHttpServer& server, const std::string& folder, size_t count, long threads)
{
    // Declared before the downloader, which gets a pointer to it, so that it is destroyed after
    // it.
    BenchSettings settings;
    settings.WriteLong(std::wstring(L"Plugins/") + kTypeHtml + L"/DownloadThreads", threads);
    settings.WriteLong(std::wstring(L"Plugins/") + kTypeHtml + L"/DownloadMaxMegabytes", 64);
    CParallelDownloader downloader(nullptr, &settings);
    for (size_t i = 0; i < count; ++i)
    {
        downloader.AddDownload(CFilePair{wxString::FromUTF8(server.Url("/o" + std::to_string(i)).c_str()),
                                         wxString::FromUTF8((folder + "/" + std::to_string(i)).c_str())});
    }
    return downloader.Start();
}

bool RunCurl(Testing::LoopbackHttpServer& server, const std::string& folder, size_t count, long parallel)
{
    const std::string config = folder + "/curl.cfg";
    {
        // The inner block closes the stream, so the whole list is on disk before curl starts to
        // read it.
        std::ofstream out(config);
        for (size_t i = 0; i < count; ++i)
            out << "url = \"" << server.Url("/o" + std::to_string(i)) << "\"\noutput = \"" << folder << "/"
                << i << "\"\n";
    }
    // argv keeps a pointer into this string, so it has to live until execve.
    const std::string max = std::to_string(parallel);
    // Without --parallel-immediate curl waits for connections it might reuse, which a server that closes
    // each connection never gives.
    const char* argv[] = {"/usr/bin/curl",  "-s",        "--parallel", "--parallel-immediate",
                          "--parallel-max", max.c_str(), "-K",         config.c_str(),
                          nullptr};
    // fork and exec: the project's own spawn.h shadows the system's header here.
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    // The child silences only stderr. If execve fails, it leaves with 127 through _exit, which
    // skips the exit handlers and output buffers copied from the parent, and the parent sees a
    // failed run.
    if (pid == 0)
    {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execve(argv[0], const_cast<char**>(argv), environ);
        ::_exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A curl ended by a signal counts as failed, as does a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Compare(const char* what, Testing::LoopbackHttpServer& server, const std::string& folder, size_t count,
             long threads)
{
    bool okOurs = false, okCurl = false;
    Clear(folder, count);
    const double ours = Time([&] { return RunDownloader(server, folder, count, threads); }, okOurs);
    // Must be read before the next Clear, which deletes these files.
    const uint64_t oursBytes = Bytes(folder, count);
    Clear(folder, count);
    const double curl = Time([&] { return RunCurl(server, folder, count, threads); }, okCurl);
    // Both sides must have fetched every byte for the times to compare.
    okOurs = okOurs && oursBytes == Bytes(folder, count);
    // A ratio below 1 means the downloader was faster: 0.9 s beside 1.2 s prints 0.75.
    std::printf("%-28s %2ld workers: downloader %7.3f s, curl %7.3f s, ratio %.2f%s\n", what, threads, ours,
                curl, ours / curl, okOurs && okCurl ? "" : "  (a run failed)");
}

// Adds whole blocks until the size is reached, so the page ends slightly above bytes. The running
// number makes each paragraph differ.
std::string MakePage(size_t bytes)
{
    std::string page = "<html><head><title>bench</title></head><body>";
    size_t n = 0;
    while (page.size() < bytes)
    {
        page +=
            "<div class=\"c\"><p>Paragraph " + std::to_string(n) +
            " with <b>bold</b> and <a href=\"x.html\">a link</a> text.</p><ul><li>one</li><li>two</li></ul>"
            "<table><tr><td>cell</td><td>cell</td></tr></table></div>\n";
        ++n;
    }
    return page + "</body></html>";
}

} // namespace

int main(int argc, char** argv)
{
    size_t objects = 200;
    int latency = 50;
    // Takes options in pairs of name and value. An unknown name is skipped with its value, and a
    // last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--objects") == 0)
            objects = std::strtoul(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--latency-ms") == 0)
            latency = std::atoi(argv[i + 1]);
    }
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the six X in place, so folder holds the real name afterwards. An empty
    // TMPDIR counts as unset.
    std::string folder = std::string(base && *base ? base : "/tmp") + "/webpage_bench.XXXXXX";
    if (!mkdtemp(&folder[0]))
        return 1;

    {
        Testing::LoopbackHttpServer server(true);
        for (size_t i = 0; i < objects; ++i)
        {
            Testing::LoopbackHttpServer::Answer answer(200, std::string(2048, 'o'));
            answer.delayMs = latency;
            server.Set("/o" + std::to_string(i), answer);
        }
        // The delays alone set a floor: 200 objects at 50 ms take at least 10 s with 1 worker, 2.5
        // s with 4, 0.85 s with 12 (17 rounds) and 0.35 s with 29 (7 rounds).
        for (long threads : {1L, 4L, 12L, 29L})
            Compare((std::to_string(objects) + " objects, " + std::to_string(latency) + " ms").c_str(),
                    server, folder, objects, threads);
        Clear(folder, objects);
    }
    {
        Testing::LoopbackHttpServer server(true);
        std::string body(10u << 20, '\0');
        // The product is taken before the shift, and the cast keeps its bits 24 to 31, so the
        // bytes vary: i = 1 gives 0x9E and i = 2 gives 0x3C.
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<char>(i * 2654435761u >> 24);
        for (size_t i = 0; i < 20; ++i)
            server.Set("/o" + std::to_string(i), body);
        Compare("20 x 10 MB", server, folder, 20, 12);
        Clear(folder, 20);
    }
    for (size_t megabytes : {1, 5})
    {
        const std::string page = MakePage(megabytes << 20);
        bool ok = false;
        // Declared outside the first lambda because the extraction below needs the parsed
        // document.
        HtmlDocumentRef document;
        const double parse = Time(
            [&]
            {
                document = HtmlDom::Document::Parse(page.data(), page.size());
                return document != nullptr;
            },
            ok);
        wxString text;
        const double extract = Time(
            [&]
            {
                ExtractFulltext(text, document);
                return !text.empty();
            },
            ok);
        std::printf("page of %zu MB: parse %.3f s (%.3f s/MB), extract %.3f s (%.3f s/MB), %zu characters\n",
                    megabytes, parse, parse / megabytes, extract, extract / megabytes, text.length());
    }
    ::unlink((folder + "/curl.cfg").c_str());
    ::rmdir(folder.c_str());
    // A failed comparison is marked in its printed row and does not change the exit status.
    return 0;
}
