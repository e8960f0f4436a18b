// The objects of a web page (images, scripts, style sheets) fetched over http and https by several worker
// threads while the GUI thread waits, writes the workers' log lines and reports progress from 70 to 100.
//
// States: constructed (thread count read) -> filled by AddDownload -> Start (workers run, the GUI thread
// waits until every worker has said it is done, then joins them) -> destroyed. A second Start after one that
// ran workers is refused.
//
// Threads: the workers share with the GUI thread only the pending list (under its own mutex) and the message
// queue (under its own); they never touch wx objects, the settings, the log or the progress receiver. Every
// download is bounded by a connect limit, a limit on silence, a total time limit and a size cap, so that no
// server can hold the program; the wait can be cancelled through the cancel check.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/string.h>

namespace Korvel
{

class ISettings;
class IProgressSubscriber;

// A source location and a destination path.
struct CFilePair
{
    wxString src;  // the absolute URL (or, for the page rewriter, a local file)
    wxString dest; // the full path of the local file to write
};

// A worker's message to the GUI thread, copied into and out of the queue.
struct CPDMessage
{
    enum Code : int32_t
    {
        LOG_LINE = 1,    // mText is a log line ending in a line break
        OBJECT_DONE = 2, // one object finished, successfully or not; mText names it when it was too large
        THREAD_DONE = 3, // the worker takes nothing more
    };
    int32_t mCode = 0;
    uint32_t mThreadIndex = 0;
    std::wstring mText;
};

// The queue from the workers to the GUI thread: first in, first out, under one mutex.
class CPDQueue
{
public:
    void Post(CPDMessage message);
    // The next message, waiting at most timeoutMs; false when none came.
    bool Receive(CPDMessage& message, int timeoutMs);

private:
    std::mutex mMutex;
    std::condition_variable mArrived;
    std::deque<CPDMessage> mMessages;
};

// One object as the workers see it: plain bytes, no wx text.
struct CDownloadJob
{
    std::string url;  // UTF-8
    std::string dest; // the path's bytes
};

// What bounds every download; copied into each worker.
struct CDownloadLimits
{
    unsigned connectSeconds = 4;
    unsigned receiveSeconds = 4; // the longest silence while data should flow
    unsigned totalSeconds = 300;
    uint64_t maxBytes = 100u << 20;
    std::string proxy;
    const std::atomic<bool>* cancel = nullptr; // set: running transfers stop
};

// Result codes of DownloadUrl and FetchUrlToFile.
enum DownloadResult
{
    DL_OK = 0,
    DL_OPEN_FAILED = 1,   // the address cannot be opened (refused, unreachable, not http or https)
    DL_CREATE_FAILED = 2, // the file cannot be created
    DL_READ_FAILED = 3,   // the transfer broke off, ran out of time, grew too large or was cancelled
    DL_NO_HANDLE = 4,     // no transfer could be set up
};

// Fetches one object into dest (created or truncated, never through a link). The body counts whatever the
// answer's status. On a read failure the partial file is removed, so that a failed object is missing
// rather than incomplete.
// tooLarge, when given, tells whether the object was refused for its size (announced or received).
int DownloadUrl(const std::string& url, const std::string& dest, unsigned connectionsPerServer,
                const CDownloadLimits& limits, bool* tooLarge = nullptr);
int FetchUrlToFile(const std::string& url, const std::string& path, const CDownloadLimits& limits,
                   bool* tooLarge = nullptr);

// The largest object of a page that is saved: "Plugins/<HTML type>/DownloadMaxMegabytes" (default 100),
// for downloads and local copies alike.
uint64_t ObjectLimitBytes(ISettings* settings);

// There is no URL cache to copy from: always false, and the object is downloaded.
bool CopyFileFromCache(const wxString& source, const wxString& dest);

class CParallelDownloader;

// One worker: takes objects from the back of the pending list until it is empty.
class CDLThread
{
public:
    CDLThread(unsigned index, CPDQueue* queue, CParallelDownloader* downloader, unsigned threadCount,
              const CDownloadLimits& limits);
    // Starts the thread; false when the system refuses one.
    bool Run();
    void Join();

private:
    void Entry();
    void Post(int32_t code, const std::wstring& text);

    unsigned mIndex;
    CPDQueue* mQueue;
    CParallelDownloader* mDownloader;
    unsigned mThreadCount;
    CDownloadLimits mLimits;
    std::thread mThread;
};

class CParallelDownloader
{
public:
    // Reads the thread count ("Plugins/<HTML type>/DownloadThreads", default 12).
    CParallelDownloader(IProgressSubscriber* progress, ISettings* settings);
    ~CParallelDownloader();
    CParallelDownloader(const CParallelDownloader&) = delete;
    CParallelDownloader& operator=(const CParallelDownloader&) = delete;

    // Appends an object; only before Start.
    void AddDownload(const CFilePair& download);
    // Runs every download and returns when all workers have finished. True when all finished or there was
    // nothing to do; false for a second start, or when a worker could not be started (the ones that did
    // start are still waited for).
    bool Start();
    // Asked on the GUI thread about ten times a second while it waits; true stops the downloads: no
    // further object is taken and running transfers break off. Between messages only paint and size events
    // are dispatched, so a check that watches a Cancel button lets that window's events run itself (as a
    // progress dialog's update does).
    void SetCancelCheck(std::function<bool()> cancelled) { mCancelCheck = std::move(cancelled); }

    // The object added last of those still pending; false when none is left. Called by the workers.
    bool GetNextDownload(CDownloadJob& job);
    // The addresses (as added) of the objects refused for their size, after Start.
    const std::set<std::wstring>& GetTooLarge() const { return mTooLarge; }

    // The thread count a setting's value gives: values outside 1 to 29 are reported and give 12.
    static unsigned ClampThreadCount(long value);

private:
    void MessageLoop(unsigned started);

    ISettings* mSettings;
    long mNumThreads; // as the setting holds it; checked by Start
    unsigned mFinished = 0;
    std::vector<std::unique_ptr<CDLThread>> mThreads;
    std::deque<CDownloadJob> mPending;
    unsigned mTotal = 0;
    std::mutex mPendingMutex;
    CPDQueue mQueue;
    IProgressSubscriber* mProgress;
    std::function<bool()> mCancelCheck;
    std::set<std::wstring> mTooLarge; // GUI thread only: filled from the workers' messages
    std::atomic<bool> mCancel{false};
};

} // namespace Korvel
