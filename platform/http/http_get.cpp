/*
 * Runs one GET through libcurl and reduces its many possible endings to a single Outcome. Get ties
 * the libcurl handle to a Transfer on its own stack, which libcurl hands back to OnWrite for body
 * bytes and to OnProgress for reports. A callback that stops the transfer first leaves a flag in
 * the Transfer, because libcurl's own code does not tell why; Get reads those flags afterwards.
 * GetToMemory and GetToFile only add a sink, and GetToFile also looks after the file.
 */
#include "http_get.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <curl/curl.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

namespace Korvel::Http
{

namespace
{

// Large reads keep a fast local transfer from being bound by callback overhead.
constexpr long kBufferSize = 512 * 1024;
// A longer chain of redirects ends with a libcurl code that OutcomeOf maps to Failed.
constexpr long kMaxRedirects = 10;

// Calls to Get that start at the same time on several threads wait here for one initialisation,
// which must be finished before a handle is made.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State of one Get call. The callbacks run on the thread that drives the transfer, so the flags
// need no lock; request and sink are borrowed from Get's caller.
struct Transfer
{
    const Request* request = nullptr;
    const Sink* sink = nullptr;
    CURL* curl = nullptr;
    Response response;
    bool started = false;
    bool refused = false;
    bool tooLarge = false;
    bool sinkFailed = false;
    bool cancelled = false;

    // The final answer's status and size are known once its body starts or the transfer ends.
    bool Start()
    {
        // OnWrite comes here for every block and Get once more at the end, so later calls repeat
        // the first verdict and onStart is asked only once.
        if (started)
            return !refused && !tooLarge;
        started = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        response.size = length;
        // The cap is tested before onStart is asked. A size equal to the cap passes, and an
        // unknown size (-1) is left to the running count in OnWrite.
        if (request->maxBytes && length > 0 && static_cast<uint64_t>(length) > request->maxBytes)
        {
            tooLarge = true;
            return false;
        }
        if (request->onStart && !request->onStart(response.status, response.size))
        {
            refused = true;
            return false;
        }
        return true;
    }
};

// Returning anything but the block's length makes libcurl stop with CURLE_WRITE_ERROR, so each
// early return relies on a flag to name the real reason.
size_t OnWrite(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (!t->Start())
        return 0;
    // A block that would cross the cap is dropped whole: with 900 bytes received and a cap of
    // 1000, a block of 200 gives the sink nothing more.
    if (t->request->maxBytes && t->response.received + length > t->request->maxBytes)
    {
        t->tooLarge = true;
        return 0;
    }
    // Reading stops at the announced size: more is no part of this answer.
    if (t->response.size >= 0 && t->response.received + length > static_cast<uint64_t>(t->response.size))
    {
        t->tooLarge = true;
        return 0;
    }
    if (!(*t->sink)(data, length))
    {
        t->sinkFailed = true;
        return 0;
    }
    // Counted only after the sink took the block, so received is what the sink really holds.
    t->response.received += length;
    return length;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    // libcurl also calls this while it connects; the caller hears nothing until Start has filled
    // in the size.
    if (!t->request->progress || !t->started)
        return 0;
    if (!t->request->progress(t->response.received, t->response.size))
    {
        t->cancelled = true;
        return 1;
    }
    return 0;
}

// Only a first reading of the code, which the flags in Get can overrule: CURLE_WRITE_ERROR, for
// example, also follows from a refusal or the cap.
Outcome OutcomeOf(CURLcode code)
{
    switch (code)
    {
    case CURLE_OK:
        return Outcome::Ok;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return Outcome::BadAddress;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
        return Outcome::ConnectFailed;
    case CURLE_PARTIAL_FILE:
        return Outcome::Short;
    case CURLE_OPERATION_TIMEDOUT:
        return Outcome::TimedOut;
    case CURLE_FILESIZE_EXCEEDED:
        return Outcome::TooLarge;
    case CURLE_ABORTED_BY_CALLBACK:
        return Outcome::Cancelled;
    case CURLE_WRITE_ERROR:
        return Outcome::WriteFailed;
    default:
        return Outcome::Failed;
    }
}

// How often a caller's tick runs while the transfer waits.
constexpr int kTickMs = 50;

// The transfer; with a tick, driven step by step so that the caller runs every kTickMs also while the
// server is silent.
CURLcode Perform(CURL* c, Transfer& t)
{
    if (!t.request->tick)
        return curl_easy_perform(c);
    CURLM* multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, c);
    CURLcode result = CURLE_OK;
    for (;;)
    {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
        {
            result = CURLE_RECV_ERROR;
            break;
        }
        if (!running)
        {
            int queued = 0;
            // The transfer's result is available only from this queue, and it has to be read
            // before the handle is removed.
            while (CURLMsg* message = curl_multi_info_read(multi, &queued))
            {
                if (message->msg == CURLMSG_DONE)
                    result = message->data.result;
            }
            break;
        }
        if (!t.request->tick())
        {
            t.cancelled = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Returns early when the network has something to do, so kTickMs is the longest wait
        // between ticks and not a fixed rhythm.
        curl_multi_poll(multi, nullptr, 0, kTickMs, nullptr);
    }
    // Every way out of the loop passes here. The handle is detached but not freed, since Get still
    // queries it and cleans it up.
    curl_multi_remove_handle(multi, c);
    curl_multi_cleanup(multi);
    return result;
}

} // namespace

bool IsWebAddress(const std::string& url)
{
    auto startsWith = [&url](const char* prefix)
    { return strncasecmp(url.c_str(), prefix, std::strlen(prefix)) == 0; };
    return startsWith("http://") || startsWith("https://");
}

Response Get(const Request& request, const Sink& sink)
{
    Transfer t;
    t.request = &request;
    t.sink = &sink;
    // Tested before libcurl sees the address, because libcurl guesses a scheme for an address that
    // has none.
    if (!IsWebAddress(request.url))
    {
        t.response.outcome = Outcome::BadAddress;
        return t.response;
    }
    GlobalInit();
    t.curl = curl_easy_init();
    if (!t.curl)
    {
        t.response.error = "the transfer library could not start";
        return t.response;
    }
    // libcurl keeps a pointer to this buffer, as it does to t, so both must outlive the handle.
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* c = t.curl;
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    // An empty proxy turns off the environment's proxies too: the setting alone decides.
    curl_easy_setopt(c, CURLOPT_PROXY, request.proxy.c_str());
    // An empty list also overrides the environment's no_proxy, which could otherwise send some
    // hosts past the given proxy.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    if (request.stallTimeoutMs > 0)
    {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // libcurl counts this in whole seconds: 2500 ms becomes 2, and 400 ms would become 0,
        // which turns the check off, so it is raised to 1.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, request.stallTimeoutMs / 1000));
    }
    if (request.maxBytes)
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // Progress calls are off by default in libcurl; without this line OnProgress would never run.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = Perform(c, t);
    Outcome outcome = OutcomeOf(code);
    // An answer without a body never reaches OnWrite, so its status is put to onStart here: an
    // empty 500 can still be refused.
    if (code == CURLE_OK && !t.Start())
        outcome = Outcome::Refused;
    // tooLarge comes first because Start also returns false for an announced size above the cap,
    // which the line above has just called Refused.
    if (t.tooLarge)
        outcome = Outcome::TooLarge;
    else if (t.refused)
        outcome = Outcome::Refused;
    else if (t.sinkFailed)
        outcome = Outcome::WriteFailed;
    else if (t.cancelled)
        outcome = Outcome::Cancelled;
    // Ok promises a whole body, so 10 bytes of 20 announced become Short even if libcurl reported
    // success.
    if (outcome == Outcome::Ok && t.response.size >= 0 &&
        t.response.received < static_cast<uint64_t>(t.response.size))
        outcome = Outcome::Short;
    // Start may never have run, for instance when a redirect failed, so the status is fetched
    // here.
    if (t.response.status == 0)
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.response.status);
    t.response.outcome = outcome;
    if (outcome != Outcome::Ok)
        t.response.error = errorText[0] ? errorText : curl_easy_strerror(code);
    curl_easy_cleanup(c);
    return t.response;
}

Response GetToMemory(const Request& request, std::string& body)
{
    // Old content goes even if the request then fails; after a failure the body holds whatever
    // part had arrived.
    body.clear();
    return Get(request,
               [&body](const char* data, size_t length)
               {
                   body.append(data, length);
                   return true;
               });
}

Response GetToFile(const Request& request, const std::string& path, unsigned mode)
{
    // Opened before anything is requested. A failure returns at once, so the unlink below can only
    // meet a file that this call created.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
    {
        Response response;
        response.outcome = Outcome::WriteFailed;
        response.error = std::strerror(errno);
        return response;
    }
    Response response = Get(request,
                            [fd](const char* data, size_t length)
                            {
                                // write may take only part of the block or be interrupted by a
                                // signal; the loop goes on from the first byte not yet written.
                                while (length)
                                {
                                    const ssize_t n = ::write(fd, data, length);
                                    if (n < 0 && errno == EINTR)
                                        continue;
                                    if (n <= 0)
                                        return false;
                                    data += n;
                                    length -= static_cast<size_t>(n);
                                }
                                return true;
                            });
    // close can report a write error that came late. It replaces only an Ok, so an earlier reason
    // for failure is kept.
    if (::close(fd) != 0 && response.Ok())
    {
        response.outcome = Outcome::WriteFailed;
        response.error = std::strerror(errno);
    }
    if (!response.Ok())
        ::unlink(path.c_str());
    return response;
}

} // namespace Korvel::Http
