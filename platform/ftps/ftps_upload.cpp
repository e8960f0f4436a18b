/*
 * Sends one local file to an FTP server through libcurl on the calling thread and turns the way it
 * ended into an UploadOutcome. The target is checked first, because its host and path go into an
 * address without escaping. The file is then opened and measured, and libcurl pulls its bytes
 * through ReadChunk while ReportProgress records how many went out and may stop the run. Both
 * callbacks write to one Transfer on UploadFile's stack, and its flags are read before libcurl's
 * result code is mapped, since they tell more exactly why a run stopped.
 */
#include "ftps_upload.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

namespace Korvel::Ftps
{

namespace
{

struct Transfer
{
    std::FILE* file = nullptr;
    uint64_t size = 0;
    const Progress* progress = nullptr;
    // Bytes uploaded at the last report. Above 0, it turns a timeout from Connect into Transfer.
    uint64_t sent = 0;
    bool cancelled = false;
    bool readFailed = false;
};

size_t ReadChunk(char* buffer, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t got = std::fread(buffer, 1, size * count, transfer->file);
    // fread gives 0 at the end of the file and on an error alike. Returning 0 tells libcurl that
    // the data is complete, so an error has to abort instead.
    if (got == 0 && std::ferror(transfer->file))
    {
        transfer->readFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return got;
}

int ReportProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent)
{
    auto* transfer = static_cast<Transfer*>(user);
    transfer->sent = static_cast<uint64_t>(sent);
    // The second test covers an empty std::function, the default argument of UploadFile, whose
    // call would throw.
    if (transfer->progress && *transfer->progress &&
        !(*transfer->progress)(static_cast<uint64_t>(sent), transfer->size))
    {
        transfer->cancelled = true;
        return 1;
    }
    return 0;
}

bool IsHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Admits only characters that cannot end the host part of an address: in "user@host" the front
// would be read as an account, in "host/x" the end as a path.
bool IsUsableHost(const std::string& host)
{
    if (host.empty())
        return false;
    if (host.front() == '[')
    {
        if (host.size() < 3 || host.back() != ']')
            return false;
        // Checks what stands between the brackets: for "[::1]", 5 characters long, i runs from 1
        // to 3.
        for (size_t i = 1; i + 1 < host.size(); ++i)
        {
            const char c = host[i];
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
                  c == '.'))
                return false;
        }
        return true;
    }
    for (char c : host)
    {
        if (!IsHostCharacter(c))
            return false;
    }
    return host.front() != '-' && host.front() != '.';
}

bool IsUsableRemotePath(const std::string& path)
{
    if (path.empty() || path.back() == '/')
        return false;
    size_t start = 0;
    // Looks at whole parts, so "a..b" passes while "in/../b" does not. For "in/12345.zip" the
    // parts start at 0 and 3; start then becomes 13, past the size of 12, and the loop ends.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "." || part == "..")
            return false;
        start = end + 1;
    }
    // Read as unsigned, since bytes above 0x7f, as in UTF-8 names, could be negative as char and
    // fail the test against 0x20.
    for (unsigned char c : path)
    {
        // Control characters would end the FTP command early; "%" and the rest of the address syntax
        // would be read as escapes, a query or a fragment.
        if (c < 0x20 || c == 0x7f || c == '%' || c == '?' || c == '#' || c == ';' || c == '\\')
            return false;
    }
    return true;
}

// Expects UploadFile to have dealt with cancels, read errors and timeouts after the first byte; a
// timeout that gets here counts as Connect.
UploadOutcome OutcomeOf(CURLcode code)
{
    switch (code)
    {
    case CURLE_OK:
        return UploadOutcome::Sent;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_LOGIN_DENIED:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_OPERATION_TIMEDOUT:
        return UploadOutcome::Connect;
    default:
        return UploadOutcome::Transfer;
    }
}

} // namespace

bool IsUsableTarget(const UploadTarget& target)
{
    return IsUsableHost(target.host) && target.port >= 1 && target.port <= 65535 &&
           IsUsableRemotePath(target.remotePath);
}

UploadResult UploadFile(const UploadTarget& target, const std::string& localPath, const Progress& progress)
{
    if (!IsUsableTarget(target))
        return {UploadOutcome::BadTarget, "unusable server address or remote name"};

    // libcurl's global setup must come before the first handle; call_once makes uploads starting
    // together on several threads wait for it.
    static std::once_flag sInit;
    std::call_once(sInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    Transfer transfer;
    transfer.progress = &progress;
    transfer.file = std::fopen(localPath.c_str(), "rb");
    if (!transfer.file)
        return {UploadOutcome::NoLocalFile, "cannot read " + localPath};
    if (std::fseek(transfer.file, 0, SEEK_END) == 0)
    {
        const long size = std::ftell(transfer.file);
        // ftell gives -1 on failure, which becomes 0 here, not a huge unsigned number.
        transfer.size = size > 0 ? static_cast<uint64_t>(size) : 0;
    }
    // Without this the first fread would start at the end of the file and send nothing.
    std::rewind(transfer.file);

    CURL* curl = curl_easy_init();
    if (!curl)
    {
        std::fclose(transfer.file);
        return {UploadOutcome::Connect, "the transfer library could not start"};
    }
    const std::string url =
        "ftp://" + target.host + ":" + std::to_string(target.port) + "/" + target.remotePath;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    // CURLUSESSL_TRY would carry on in the clear when the server has no TLS; ALL makes the run
    // fail.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!target.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, target.caFile.c_str());
    // Given as options, not inside the address, so "@" or ":" in them needs no escaping.
    curl_easy_setopt(curl, CURLOPT_USERNAME, target.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, target.password.c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(transfer.size));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadChunk);
    curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
    // Progress reports are off by default; without this line ReportProgress would not run, and
    // neither cancelling nor the sent count would work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, target.connectTimeoutSeconds);
    // The server's answers after the data are waited for no longer than a stalled transfer.
    curl_easy_setopt(curl, CURLOPT_FTP_RESPONSE_TIMEOUT, target.stallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, target.stallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // Passive mode, the way through firewalls and address translation.
    curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);

    const CURLcode code = curl_easy_perform(curl);
    // Closing the handle may still call the progress callback, so Transfer has to outlive it.
    curl_easy_cleanup(curl);
    std::fclose(transfer.file);

    if (code == CURLE_OK)
        return {UploadOutcome::Sent, {}};
    // An abort from either callback gives the same libcurl code; only the flags tell a cancel from
    // a read error.
    if (transfer.cancelled)
        return {UploadOutcome::Cancelled, "cancelled"};
    if (transfer.readFailed)
        return {UploadOutcome::NoLocalFile, "cannot read " + localPath};
    std::string detail = error[0] ? error : curl_easy_strerror(code);
    // A time limit that struck once data was flowing is a broken transfer, not a failed connection.
    if (code == CURLE_OPERATION_TIMEDOUT && transfer.sent > 0)
        return {UploadOutcome::Transfer, detail};
    return {OutcomeOf(code), detail};
}

} // namespace Korvel::Ftps
