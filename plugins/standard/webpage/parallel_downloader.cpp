/*
 * Downloads the objects gathered by AddDownload on several worker threads while the thread that
 * called Start waits in MessageLoop. Each worker takes jobs from mPending, writes the answer to a
 * file through FetchUrlToFile and posts what happened to mQueue. Logging, progress and the set of
 * oversized addresses are handled on the receiving side, so the workers share just the job list,
 * the queue and the cancel flag. The jobs must all be added before Start, which returns once each
 * started worker has posted THREAD_DONE and been joined.
 */
#include "parallel_downloader.h"

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <wx/evtloop.h>
#include <wx/intl.h>

#include "host_assert.h"
#include "http_get.h"
#include "i_plugin_object.h"
#include "i_settings.h"
#include "logger.h"
#include "proxy_setting.h"
#include "standard_types.h"

namespace Korvel
{

namespace
{

constexpr long kDefaultThreads = 12;
constexpr int kReceivePollMs = 100;

std::wstring Key(const wchar_t* name)
{
    return std::wstring(L"Plugins/") + kTypeHtml + L"/" + name;
}

std::wstring Wide(const std::string& utf8)
{
    return wxString::FromUTF8(utf8.c_str()).ToStdWstring();
}

std::string Utf8(const wxString& text)
{
    // The buffer may merely point into text, so its bytes are copied into a string of their own
    // that a worker can keep.
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

// The file behind a transfer, created when the answer starts, so that an address that cannot be opened
// leaves no file behind.
struct TargetFile
{
    int fd = -1;
    bool Create(const std::string& path)
    {
        // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; links
        // among its parent folders are still followed. The mode 0600 applies to a newly created
        // file, while an existing one is emptied and keeps its mode.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd >= 0;
    }
    bool Write(const char* data, size_t length)
    {
        // A write may take fewer bytes than offered: of 1000 bytes the first call may take 600,
        // and the next round offers the remaining 400. A length of 0 succeeds without a call.
        while (length)
        {
            const ssize_t n = ::write(fd, data, length);
            if (n < 0 && errno == EINTR)
                continue;
            // A result of 0 counts as failure too, because repeating it could loop without end.
            if (n <= 0)
                return false;
            data += n;
            length -= static_cast<size_t>(n);
        }
        return true;
    }
    bool Close()
    {
        if (fd < 0)
            return true;
        const bool ok = ::close(fd) == 0;
        // Marks the descriptor as given up even when close failed. Without this the destructor
        // would close the same number again, which another worker's file may have received by
        // then.
        fd = -1;
        return ok;
    }
    ~TargetFile() { Close(); }
};

} // namespace

void CPDQueue::Post(CPDMessage message)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mMessages.push_back(std::move(message));
    }
    // Notifying after the lock is released spares the woken receiver a wait for the mutex.
    mArrived.notify_one();
}

bool CPDQueue::Receive(CPDMessage& message, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // The condition is tested before waiting as well as after each wake-up, so a message posted
    // earlier is found at once and a spurious wake-up does not end the wait.
    if (!mArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !mMessages.empty(); }))
        return false;
    message = std::move(mMessages.front());
    mMessages.pop_front();
    return true;
}

uint64_t ObjectLimitBytes(ISettings* settings)
{
    const long megabytes = settings ? settings->ReadLong(Key(L"DownloadMaxMegabytes"), 100) : 100;
    // The shift turns megabytes into bytes: 100 becomes 104857600. A setting of 0 or below counts
    // as 1, so the cap never drops under 1048576 bytes.
    return static_cast<uint64_t>(std::max(1L, megabytes)) << 20;
}

int FetchUrlToFile(const std::string& url, const std::string& path, const CDownloadLimits& limits,
                   bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    Http::Request request;
    request.url = url;
    request.proxy = limits.proxy;
    // The cast comes before the multiplication, so the product is formed as a long: 4 seconds
    // become 4000 milliseconds.
    request.connectTimeoutMs = static_cast<long>(limits.connectSeconds) * 1000;
    request.stallTimeoutMs = static_cast<long>(limits.receiveSeconds) * 1000;
    request.totalTimeoutMs = static_cast<long>(limits.totalSeconds) * 1000;
    request.maxBytes = limits.maxBytes;
    const std::atomic<bool>* cancel = limits.cancel;
    // True means carry on. Without a flag the transfer cannot be cancelled; with one, it is read
    // afresh at each tick, so a cancel set on another thread is noticed during a transfer.
    request.tick = [cancel] { return !(cancel && cancel->load()); };
    TargetFile file;
    // Remembered apart from the response so that a file that could not be created is reported as
    // such, whatever outcome the stopped transfer carries.
    bool createFailed = false;
    request.onStart = [&](long, int64_t)
    {
        createFailed = !file.Create(path);
        return !createFailed;
    };
    const Http::Response response =
        Http::Get(request, [&file](const char* data, size_t length) { return file.Write(data, length); });
    if (tooLarge)
        *tooLarge = response.outcome == Http::Outcome::TooLarge;
    // Returning before the unlink calls leaves in place whatever stood in the way at that path,
    // such as a link.
    if (createFailed)
        return DL_CREATE_FAILED;
    // Closing comes before the verdict because a write error may surface only there; a complete
    // answer whose file fails to close ends as DL_READ_FAILED.
    const bool closed = file.Close();
    if (response.Ok() && closed)
        return DL_OK;
    // An address counts as not opened only if neither a status nor a byte arrived. A timeout
    // before the answer gives DL_OPEN_FAILED, the same timeout after status 200 gives
    // DL_READ_FAILED.
    if (!response.Ok() && response.received == 0 && response.status == 0 &&
        (response.outcome == Http::Outcome::BadAddress || response.outcome == Http::Outcome::ConnectFailed ||
         response.outcome == Http::Outcome::TimedOut || response.outcome == Http::Outcome::Cancelled))
    {
        ::unlink(path.c_str());
        return DL_OPEN_FAILED;
    }
    // A broken transfer leaves nothing that could pass for the whole object.
    ::unlink(path.c_str());
    return DL_READ_FAILED;
}

int DownloadUrl(const std::string& url, const std::string& dest, unsigned connectionsPerServer,
                const CDownloadLimits& limits, bool* tooLarge)
{
    // Each object has a transfer of its own, so the per-server limit is the number of workers already.
    (void)connectionsPerServer;
    return FetchUrlToFile(url, dest, limits, tooLarge);
}

bool CopyFileFromCache(const wxString& source, const wxString& dest)
{
    KV_ENTRY_ARGS("Korvel::CopyFileFromCache",
                  L"source.c_str()=" + source.ToStdWstring() + L", dest.c_str()=" + dest.ToStdWstring());
    KV_LOG(LOG_ENTRY) << "dwCacheSize <= 0 (1)\n";
    return false;
}

// The limits are copied, but their cancel pointer still leads to the downloader's own flag, so the
// downloader has to outlive the thread.
CDLThread::CDLThread(unsigned index, CPDQueue* queue, CParallelDownloader* downloader, unsigned threadCount,
                     const CDownloadLimits& limits)
    : mIndex(index), mQueue(queue), mDownloader(downloader), mThreadCount(threadCount), mLimits(limits)
{
}

bool CDLThread::Run()
{
    try
    {
        // The thread keeps this pointer, so the object must not move while it runs; the downloader
        // holds it through a unique_ptr, and growth of the vector leaves it where it is.
        mThread = std::thread([this] { Entry(); });
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

void CDLThread::Join()
{
    // A thread that never started or was already joined is skipped, so the destructor can call
    // this again after Start has.
    if (mThread.joinable())
        mThread.join();
}

void CDLThread::Post(int32_t code, const std::wstring& text)
{
    CPDMessage message;
    message.mCode = code;
    message.mThreadIndex = mIndex;
    message.mText = text;
    mQueue->Post(std::move(message));
}

void CDLThread::Entry()
{
    CDownloadJob job;
    while (mDownloader->GetNextDownload(job))
    {
        Post(CPDMessage::LOG_LINE, L"Will download '" + Wide(job.url) + L"' to '" + Wide(job.dest) + L"'\n");
        bool tooLarge = false;
        const bool success = DownloadUrl(job.url, job.dest, mThreadCount, mLimits, &tooLarge) == DL_OK;
        Post(CPDMessage::LOG_LINE, L"Download '" + Wide(job.url) + L"' to '" + Wide(job.dest) +
                                       L"', success=" + (success ? L"1" : L"0") + L"\n");
        // The object's address travels with its end only when its size was the reason it failed.
        Post(CPDMessage::OBJECT_DONE, tooLarge ? Wide(job.url) : std::wstring());
    }
    // This has to be the worker's last message: the queue keeps its order, so the receiver has
    // counted all of this worker's objects before it counts the worker as finished.
    Post(CPDMessage::THREAD_DONE, std::wstring());
}

CParallelDownloader::CParallelDownloader(IProgressSubscriber* progress, ISettings* settings)
    : mSettings(settings), mProgress(progress)
{
    KV_ENTRY("Korvel::CParallelDownloader::CParallelDownloader");
    mNumThreads = settings ? settings->ReadLong(Key(L"DownloadThreads"), kDefaultThreads) : kDefaultThreads;
}

CParallelDownloader::~CParallelDownloader()
{
    // Start always joins its workers; this only covers a Start left by an exception.
    mCancel = true;
    {
        std::lock_guard<std::mutex> lock(mPendingMutex);
        mPending.clear();
    }
    // With the flag set and the list empty, a worker ends after its current transfer breaks off.
    // Joining here keeps the queue and the mutex alive until no worker can use them.
    for (auto& thread : mThreads)
    {
        if (thread)
            thread->Join();
    }
}

void CParallelDownloader::AddDownload(const CFilePair& download)
{
    KV_ENTRY_ARGS("Korvel::CParallelDownloader::AddDownload",
                  L"download.src.c_str()=" + download.src.ToStdWstring() + L", download.dest.c_str()=" +
                      download.dest.ToStdWstring());
    // No lock is taken, which holds only as long as no worker is running.
    mPending.push_back(CDownloadJob{Utf8(download.src), Utf8(download.dest)});
}

unsigned CParallelDownloader::ClampThreadCount(long value)
{
    if (!KV_CHECK(value > 0 && value < 30, "mNumThreads>0 && mNumThreads<30"))
        return kDefaultThreads;
    return static_cast<unsigned>(value);
}

bool CParallelDownloader::GetNextDownload(CDownloadJob& job)
{
    // The test and the removal share one lock, so two workers cannot take the same job.
    std::lock_guard<std::mutex> lock(mPendingMutex);
    if (mPending.empty())
        return false;
    job = std::move(mPending.back());
    mPending.pop_back();
    return true;
}

bool CParallelDownloader::Start()
{
    KV_ENTRY("Korvel::CParallelDownloader::Start");
    // Stays 0 after a call that found nothing pending, so such a call does not use up the single
    // run.
    if (mFinished != 0)
    {
        KV_LOG(LOG_UNEXPECTED) << "Called Start twice()";
        return false;
    }
    if (mPending.empty())
        return true;
    const unsigned threads = ClampThreadCount(mNumThreads);
    mNumThreads = threads;
    // Taken before any worker can shorten the list. It is not 0 here, and MessageLoop divides by
    // it.
    mTotal = static_cast<unsigned>(mPending.size());
    CDownloadLimits limits;
    if (mSettings)
    {
        // A timeout of 0 or below is raised to one second. Without settings the defaults of
        // CDownloadLimits stay in force.
        limits.connectSeconds =
            static_cast<unsigned>(std::max(1L, mSettings->ReadLong(Key(L"ConnectTimeout"), 4)));
        limits.receiveSeconds =
            static_cast<unsigned>(std::max(1L, mSettings->ReadLong(Key(L"ReceiveTimeout"), 4)));
        limits.totalSeconds =
            static_cast<unsigned>(std::max(1L, mSettings->ReadLong(Key(L"DownloadTotalTimeout"), 300)));
        limits.maxBytes = ObjectLimitBytes(mSettings);
    }
    limits.proxy = Http::ProxySetting();
    limits.cancel = &mCancel;
    KV_LOG(LOG_DETAIL) << "numthreads=" << threads << ", mConnectionTimeout=" << limits.connectSeconds
                       << ", receiveTimeout=" << limits.receiveSeconds << "\n";
    bool ok = true;
    unsigned started = 0;
    for (unsigned i = 0; i < threads; ++i)
    {
        mThreads.push_back(std::make_unique<CDLThread>(i, &mQueue, this, threads, limits));
        if (!mThreads.back()->Run())
        {
            KV_LOG(LOG_UNEXPECTED) << "mThreads[i]->Run() failed\n";
            ok = false;
            // The workers already running take over the whole list. If the third of 12 fails,
            // MessageLoop waits for two; if the first fails, it returns at once and the jobs stay
            // untouched.
            break;
        }
        ++started;
    }
    MessageLoop(started);
    for (auto& thread : mThreads)
        thread->Join();
    return ok;
}

void CParallelDownloader::MessageLoop(unsigned started)
{
    unsigned done = 0;
    while (mFinished < started)
    {
        CPDMessage message;
        // Window events and the cancel check get their turn only when 100 ms pass without a
        // message.
        if (!mQueue.Receive(message, kReceivePollMs))
        {
            // Between messages the windows get their paint and size events, never user input.
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                loop->YieldFor(wxEVT_CATEGORY_UI);
            if (mCancelCheck && !mCancel && mCancelCheck())
            {
                KV_LOG(LOG_ENTRY) << "Downloads cancelled\n";
                // The flag breaks off running transfers and the cleared list stops new ones. The
                // loop still goes on until each worker has reported its end, since Start joins
                // them afterwards.
                mCancel = true;
                std::lock_guard<std::mutex> lock(mPendingMutex);
                mPending.clear();
            }
            continue;
        }
        switch (message.mCode)
        {
        case CPDMessage::LOG_LINE:
            KV_LOG(LOG_DETAIL) << "Thread " << message.mThreadIndex << " says: " << message.mText;
            break;
        case CPDMessage::OBJECT_DONE:
            ++done;
            if (!message.mText.empty())
                mTooLarge.insert(message.mText);
            // Failed objects advance the progress too. With three objects the integer division
            // gives 80, 90 and 100; after a cancel it may end lower.
            if (mProgress)
                mProgress->OnProgress(_("Downloading objects..."),
                                      static_cast<int>(70 + (30 * done) / mTotal));
            KV_LOG(LOG_DETAIL) << "Downloaded " << done << " out of " << mTotal << "\n";
            break;
        case CPDMessage::THREAD_DONE:
            ++mFinished;
            KV_LOG(LOG_DETAIL) << "Thread " << message.mThreadIndex << " is done; " << (started - mFinished)
                               << " to go\n";
            KV_CHECK(message.mThreadIndex < static_cast<unsigned>(mNumThreads),
                     "msg.mThreadIndex<mNumThreads");
            if (mFinished == started)
                KV_LOG(LOG_ENTRY) << "Downloads finished\n";
            break;
        default:
            KV_CHECK(false, "!\"Unknown message code\"");
            break;
        }
    }
}

} // namespace Korvel
