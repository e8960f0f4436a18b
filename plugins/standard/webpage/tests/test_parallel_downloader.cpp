// The parallel downloader against a server on 127.0.0.1, with the GUI thread waiting in its message loop:
// progress, the order objects are taken in, the thread count, failures (which leave no partial file),
// the limits on slow and oversize answers, and cancel.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include <wx/app.h>
#include <wx/timer.h>

#include "loopback_server.h"
#include "parallel_downloader.h"
#include "webpage_test_env.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// A stat that fails for whatever reason counts as absent, and a folder counts as present. The
// checks on destinations rely on a missing parent folder giving false too.
bool Exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// A file that cannot be opened reads as an empty string, just like an empty file, so tests that
// expect a file to be absent use Exists instead.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

CFilePair Pair(const std::string& url, const std::string& dest)
{
    return CFilePair{wxString::FromUTF8(url.c_str()), wxString::FromUTF8(dest.c_str())};
}

// Googletest builds this fixture afresh for each test, so settings changed in one do not reach the
// next. The settings and the recorder outlive the downloaders that hold pointers to them, because
// those are locals of the test bodies.
class Downloader : public testing::Test
{
protected:
    LoopbackHttpServer mServer{true};
    TempDir mDir;
    MemorySettings mSettings;
    ProgressRecorder mProgress;
};

} // namespace

TEST_F(Downloader, EmptyListReturnsAtOnceWithoutThreadsOrProgress)
{
    LogCapture log;
    CParallelDownloader downloader(&mProgress, &mSettings);
    EXPECT_TRUE(downloader.Start());
    EXPECT_TRUE(mProgress.mSteps.empty());
    EXPECT_FALSE(log.Has("numthreads="));
    // Nothing ran, so a second start is no second start.
    downloader.AddDownload(Pair(mServer.Url("/a"), mDir.File("a")));
    EXPECT_TRUE(downloader.Start());
    // No answer was set for "/a", so what gets saved is the server's error page; its presence is
    // enough to show that the second start ran.
    EXPECT_TRUE(Exists(mDir.File("a")));
}

TEST_F(Downloader, ThreeObjectsReport80And90And100AndAreWritten)
{
    for (const char* name : {"a", "b", "c"})
    {
        mServer.Set(std::string("/") + name, std::string("body of ") + name);
    }
    CParallelDownloader downloader(&mProgress, &mSettings);
    for (const char* name : {"a", "b", "c"})
        downloader.AddDownload(Pair(mServer.Url(std::string("/") + name), mDir.File(name)));
    EXPECT_TRUE(downloader.Start());
    // The values fit 70 + 30 * done / total: with three objects 80, 90 and 100, with two 85 and
    // 100, with one just 100.
    EXPECT_EQ((std::vector<int>{80, 90, 100}), mProgress.Values("Downloading objects..."));
    // Counts the steps under every message, so a report with another text would show up here.
    EXPECT_EQ(3u, mProgress.mSteps.size());
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(std::string("body of ") + name, ReadFile(mDir.File(name)));
}

TEST_F(Downloader, OneWorkerTakesTheObjectAddedLastFirst)
{
    // With a single worker the order of requests is fixed; several would race and the comparison
    // below could not hold.
    mSettings.SetPageSetting(L"DownloadThreads", 1);
    CParallelDownloader downloader(nullptr, &mSettings);
    for (int i = 0; i < 5; ++i)
    {
        mServer.Set("/o" + std::to_string(i), "x");
        downloader.AddDownload(Pair(mServer.Url("/o" + std::to_string(i)), mDir.File(std::to_string(i))));
    }
    EXPECT_TRUE(downloader.Start());
    EXPECT_EQ((std::vector<std::string>{"/o4", "/o3", "/o2", "/o1", "/o0"}), mServer.Targets());
}

TEST_F(Downloader, SecondStartIsRefusedAndLogged)
{
    LogCapture log;
    CParallelDownloader downloader(&mProgress, &mSettings);
    downloader.AddDownload(Pair(mServer.Url("/a"), mDir.File("a")));
    EXPECT_TRUE(downloader.Start());
    // Once a start has had objects to fetch, the downloader is used up, and another batch needs a
    // new one.
    EXPECT_FALSE(downloader.Start());
    EXPECT_TRUE(log.Has("Called Start twice()"));
    EXPECT_TRUE(log.Has("Downloads finished"));
}

struct ThreadCountCase
{
    long setting;
    unsigned used;
    bool reported;
};

// WithParamInterface adds the parameter to the existing fixture; TestWithParam would bring in a
// second testing::Test base.
class DownloaderThreadCounts : public Downloader, public testing::WithParamInterface<ThreadCountCase>
{
};

TEST_P(DownloaderThreadCounts, CountOutside1To29IsReportedAndGives12)
{
    LogCapture log;
    mSettings.SetPageSetting(L"DownloadThreads", GetParam().setting);
    CParallelDownloader downloader(&mProgress, &mSettings);
    // Fewer objects than workers: every worker still starts and the surplus ones only say they are done.
    downloader.AddDownload(Pair(mServer.Url("/a"), mDir.File("a")));
    EXPECT_TRUE(downloader.Start());
    // The comma ends the number, so an expected count of 1 is not satisfied by "numthreads=12,".
    EXPECT_TRUE(log.Has("numthreads=" + std::to_string(GetParam().used) + ","));
    // Workers are numbered from 0: with 12 of them the last to report is 11, and a "Thread 12"
    // would be one too many.
    EXPECT_TRUE(log.Has(std::to_string(GetParam().used - 1) + " is done;"));
    EXPECT_FALSE(log.Has("Thread " + std::to_string(GetParam().used) + " is done;"));
    EXPECT_EQ(GetParam().reported, log.Has("Assert failed: mNumThreads>0 && mNumThreads<30"));
    if (GetParam().reported)
        EXPECT_TRUE(log.Has("Korvel::CParallelDownloader::Start at "));
    EXPECT_EQ((std::vector<int>{100}), mProgress.Values("Downloading objects..."));
}

INSTANTIATE_TEST_SUITE_P(Downloader, DownloaderThreadCounts,
                         testing::Values(ThreadCountCase{1, 1, false}, ThreadCountCase{29, 29, false},
                                         ThreadCountCase{0, 12, true}, ThreadCountCase{30, 12, true},
                                         ThreadCountCase{-3, 12, true}));

TEST_F(Downloader, ErrorPagesAreSavedAndFailuresLeaveNoFile)
{
    using Answer = LoopbackHttpServer::Answer;
    mSettings.SetPageSetting(L"DownloadTotalTimeout", 1);
    mSettings.SetPageSetting(L"DownloadMaxMegabytes", 1);
    Answer drip(200, std::string(1000, 'd'));
    // At one byte every 20 ms the 1000 bytes take about 20 seconds, far beyond the total time
    // limit of 1 set above.
    drip.dripMs = 20;
    mServer.Set("/drip", drip);
    // 2u << 20 is 2,097,152 bytes, twice the limit of one megabyte.
    mServer.Set("/huge", std::string(2u << 20, 'h'));
    mServer.Set("/short", Answer(200, "half", 100));
    CParallelDownloader downloader(&mProgress, &mSettings);
    downloader.AddDownload(Pair(mServer.Url("/missing"), mDir.File("404")));
    downloader.AddDownload(Pair(mServer.Url("/drip"), mDir.File("drip")));
    downloader.AddDownload(Pair(mServer.Url("/huge"), mDir.File("huge")));
    downloader.AddDownload(Pair(mServer.Url("/short"), mDir.File("short")));
    downloader.AddDownload(Pair("file:///etc/passwd", mDir.File("local")));
    // The folder is not there and is not created, so this object fails on writing, not on the
    // request.
    downloader.AddDownload(Pair(mServer.Url("/a"), mDir.File("no-folder/a")));
    EXPECT_TRUE(downloader.Start());
    // The status is not examined: the server's error page is the object.
    EXPECT_EQ("not found", ReadFile(mDir.File("404")));
    for (const char* name : {"drip", "huge", "short", "local", "no-folder/a"})
        EXPECT_FALSE(Exists(mDir.File(name))) << name;
    EXPECT_EQ(100, mProgress.Values("Downloading objects...").back());
    // Failed objects count as done: six objects give six steps, and the last one still reaches
    // 100.
    EXPECT_EQ(6u, mProgress.mSteps.size());
}

TEST_F(Downloader, UnreachableServerFailsEveryObjectAndProgressReaches100)
{
    std::string url;
    {
        // The inner scope destroys the server before the download starts, which leaves an address
        // where nothing answers.
        LoopbackHttpServer gone;
        url = gone.Url("/x");
    }
    CParallelDownloader downloader(&mProgress, &mSettings);
    downloader.AddDownload(Pair(url, mDir.File("x")));
    downloader.AddDownload(Pair(url + "2", mDir.File("y")));
    // Start returns true although no object arrived, so callers must look at the files to learn
    // what was fetched.
    EXPECT_TRUE(downloader.Start());
    EXPECT_FALSE(Exists(mDir.File("x")));
    EXPECT_EQ((std::vector<int>{85, 100}), mProgress.Values("Downloading objects..."));
}

TEST_F(Downloader, CancelStopsRunningAndPendingDownloads)
{
    LoopbackHttpServer::Answer drip(200, std::string(1000, 'd'));
    drip.dripMs = 50;
    // Two workers for ten objects leave most of them pending when the cancel comes, so both kinds
    // are covered.
    mSettings.SetPageSetting(L"DownloadThreads", 2);
    CParallelDownloader downloader(&mProgress, &mSettings);
    for (int i = 0; i < 10; ++i)
    {
        mServer.Set("/d" + std::to_string(i), drip);
        downloader.AddDownload(Pair(mServer.Url("/d" + std::to_string(i)), mDir.File(std::to_string(i))));
    }
    // The GUI thread's timer runs while the downloader waits, and the cancel check sees its count.
    int ticks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    timer.Start(20);
    // At 20 ms a tick the check turns true after roughly 200 ms, while the first objects are still
    // dripping.
    downloader.SetCancelCheck([&] { return ticks >= 10; });
    EXPECT_TRUE(downloader.Start());
    timer.Stop();
    // Each object drips for 50 s: all of them gone means the running ones broke off.
    EXPECT_GE(ticks, 10);
    // 1000 ticks stand for about 20 seconds, less than a single object needs to finish.
    EXPECT_LT(ticks, 1000);
    // Two requests are expected, one for each worker; the bound leaves some slack but fails if the
    // pending list was worked through.
    EXPECT_LE(mServer.Targets().size(), 4u);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(Exists(mDir.File(std::to_string(i)))) << i;
}

TEST(CacheCopy, ThereIsNoCacheSoNothingIsCopied)
{
    TempDir dir;
    // The false result goes with an untouched destination, so a caller can go on to download to
    // the same path.
    EXPECT_FALSE(CopyFileFromCache("http://127.0.0.1/a", wxString::FromUTF8(dir.File("a").c_str())));
    EXPECT_FALSE(Exists(dir.File("a")));
}
