/*
 * Runs the update check as one blocking sequence: ask, fetch the version file, parse it, offer the
 * new version, then download, verify and start the setup program. The steps hand data on through
 * files in mTempFolder and through VersionInfo. Settings are read again for each attempt, so a
 * proxy entered midway counts from the next pass. Fetching and downloading put the reason for a
 * failure in the status window themselves and return just false, so Run adds no error text for
 * them.
 */
#include "update_flow_rules.h"

#include <cerrno>
#include <cwchar>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "http_get.h"
#include "signature.h"
#include "utf.h"

namespace
{

constexpr long kConnectTimeoutMs = 15000;
// Limits the whole transfer of the version file and of the signature, which are both small. The
// setup program gets the stall limit instead, because its transfer time depends on its size.
constexpr long kVersionFileTimeoutMs = 60000;
// A download that delivers nothing for this long has stalled; the progress dialog has no Cancel.
constexpr long kStallTimeoutMs = 60000;
const wchar_t* const kOnlyWebAddresses = L"Error: only http and https addresses are downloaded.";

// Fills bytes with the whole file; an empty file is a success. The loop goes on after an
// interrupted read and ends with n at 0 for the end of the file or below 0 for an error, so n
// decides the result. After a read error bytes may hold a first part of the file.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bytes.clear();
    char buffer[16384];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            bytes.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return n == 0;
}

} // namespace

std::wstring SignatureAddress(const std::wstring& downloadAddress)
{
    return downloadAddress + L".sig";
}

CUpdateFlow::CUpdateFlow(IUpdaterUi& ui, IUpdaterSettings& settings, std::string tempFolder)
    : mUi(ui), mSettings(settings), mTempFolder(std::move(tempFolder))
{
}

std::string CUpdateFlow::Proxy()
{
    return Korvel::WideToUtf8(mSettings.ReadText(kProxyServerKey, L""));
}

// Gives false only when the user declines the check. A failed fetch, an unchanged version and a
// started setup all give true; the caller then looks at whether the status window still exists.
bool CUpdateFlow::Run()
{
    if (!mUi.AskToCheck())
        return false;
    mUi.ShowStatusWindow();
    if (!FetchVersionFile())
        return true;
    VersionInfo info;
    // The texts are compared for equality, not for order: 2.9.4 is up to date, while 2.9.3, or
    // 2.9.4 followed by a blank, is offered as new.
    if (!ReadVersionFile(info) || info.mVersion == kUpdaterOwnVersion)
    {
        mUi.SetStatus(Tr(L"Your current version is up to date."));
        return true;
    }
    const std::wstring question = Tr(L"New version available: ") + info.mVersion + L". " +
                                  Tr(L"Would you like to download it?") + L"\n\n" + info.mDescription;
    if (mUi.AskToDownload(question))
    {
        // A failed download leaves its reason in the status window; only a started setup ends the program.
        if (DownloadSetup(info.mDownloadUrlDirect))
            mUi.CloseStatusWindow();
    }
    else
        mUi.SetStatus(Tr(L"New version available: ") + info.mVersion);
    return true;
}

// Each pass of the loop is a full attempt with freshly read settings and a new file. Only the
// retry and proxy choices lead to another pass. On true, the complete file lies at VersionFilePath
// for ReadVersionFile.
bool CUpdateFlow::FetchVersionFile()
{
    for (;;)
    {
        const std::string address =
            Korvel::WideToUtf8(mSettings.ReadText(kVersionFileAddressKey, kDefaultVersionFileAddress));
        if (!Korvel::Http::IsWebAddress(address))
        {
            mUi.SetStatus(Tr(kOnlyWebAddresses));
            return false;
        }
        const std::string path = VersionFilePath();
        ::unlink(path.c_str());
        // With O_EXCL the call creates the file or fails. After the unlink, no bytes of an earlier
        // attempt can remain, and a file or link put at this name in between is not written to.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            mUi.SetStatus(Tr(L"Error: could not open temporary file."));
            return false;
        }
        Korvel::Http::Request request;
        request.url = address;
        request.proxy = Proxy();
        request.connectTimeoutMs = kConnectTimeoutMs;
        request.totalTimeoutMs = kVersionFileTimeoutMs;
        request.maxBytes = kMaxVersionFileBytes;
        request.onStart = [](long status, int64_t) { return status == 200; };
        bool writeFailed = false;
        const auto response =
            Korvel::Http::Get(request,
                              [fd, &writeFailed](const char* data, size_t length)
                              {
                                  writeFailed = ::write(fd, data, length) != static_cast<ssize_t>(length);
                                  return !writeFailed;
                              });
        // A write error may be reported only by close, so its result counts too. The test for it
        // comes before the one of the response: a full disk is no reason to offer the connection
        // choices.
        if (::close(fd) != 0)
            writeFailed = true;
        if (writeFailed)
        {
            mUi.SetStatus(Tr(L"Error: could not write to file."));
            return false;
        }
        if (response.Ok())
            return true;
        if (response.outcome == Korvel::Http::Outcome::TooLarge)
        {
            // No retry or proxy brings a smaller file.
            ::unlink(path.c_str());
            mUi.SetStatus(Tr(L"The version file is too large."));
            return false;
        }

        // Whatever kept the whole file from arriving (no connection, an error answer, a short or
        // oversized file) is offered the same ways out; nothing of a partial file is read.
        ::unlink(path.c_str());
        // CHOICE_CANCEL and -1 match none of the tests below and end at the last status, as does
        // the manual choice once the page has been opened.
        const int choice = mUi.ChooseAfterConnectError();
        if (choice == CHOICE_RETRY)
            continue;
        if (choice == CHOICE_PROXY)
        {
            ConfigureProxy();
            continue;
        }
        if (choice == CHOICE_MANUAL)
            mUi.OpenAddress(mSettings.ReadText(kDownloadPageKey, kDefaultDownloadPage));
        mUi.SetStatus(Tr(L"Error: could not connect to the server."));
        return false;
    }
}

bool CUpdateFlow::ReadVersionFile(VersionInfo& info)
{
    std::string bytes;
    if (!ReadWholeFile(VersionFilePath(), bytes))
    {
        mUi.SetStatus(Tr(L"Error: could not read temporary file."));
        return false;
    }
    return ParseVersionFile(DecodeVersionFile(bytes), info);
}

// True means that the setup program was started. The same descriptor serves for writing, verifying
// and changing the mode, so these steps act on one file whatever happens to its name meanwhile.
bool CUpdateFlow::DownloadSetup(const std::wstring& directAddress)
{
    const std::string address = Korvel::WideToUtf8(directAddress);
    if (!Korvel::Http::IsWebAddress(address))
    {
        mUi.SetStatus(Tr(kOnlyWebAddresses));
        return false;
    }
    const std::string path = SetupPath();
    ::unlink(path.c_str());
    // Not executable until its signature has been checked.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        mUi.SetStatus(Tr(L"Error: could not open temporary file."));
        return false;
    }
    // For use only while fd is open, since it closes it. The exits after the later close clean up
    // by themselves.
    auto fail = [&](const wchar_t* status)
    {
        ::close(fd);
        ::unlink(path.c_str());
        mUi.SetStatus(Tr(status));
        return false;
    };

    Korvel::Http::Request request;
    request.url = address;
    request.proxy = Proxy();
    request.connectTimeoutMs = kConnectTimeoutMs;
    request.stallTimeoutMs = kStallTimeoutMs;
    const std::wstring setting =
        mSettings.ReadText(kSetupMaxMegabytesKey, std::to_wstring(kDefaultSetupMaxMegabytes));
    // wcstol reads the leading number: "50 MB" gives 50, while empty text, a word, 0 or a negative
    // number leads to the default. The shift by 20 turns megabytes into bytes: 1024 becomes
    // 1073741824.
    long megabytes = std::wcstol(setting.c_str(), nullptr, 10);
    if (megabytes <= 0)
        megabytes = kDefaultSetupMaxMegabytes;
    // Announced or not, no more than this is written to the disk.
    request.maxBytes = static_cast<uint64_t>(megabytes) << 20;
    bool progressShown = false;
    request.onStart = [&](long status, int64_t size)
    {
        // The progress dialog needs a known end, so an answer without a size is refused like one
        // with another status. progressShown then stays false, which later selects the message
        // about the server.
        if (status != 200 || size <= 0)
            return false;
        mUi.BeginProgress(size);
        progressShown = true;
        return true;
    };
    request.progress = [&](uint64_t received, int64_t)
    {
        mUi.UpdateProgress(received);
        return true;
    };
    bool writeFailed = false;
    const auto response = Korvel::Http::Get(request,
                                            [fd, &writeFailed](const char* data, size_t length)
                                            {
                                                // write may take only a part: if 10000 of 16384
                                                // bytes are taken, the next call gets the other
                                                // 6384. An interrupted call is repeated with the
                                                // same data.
                                                while (length)
                                                {
                                                    const ssize_t n = ::write(fd, data, length);
                                                    if (n < 0 && errno == EINTR)
                                                        continue;
                                                    if (n <= 0)
                                                    {
                                                        writeFailed = true;
                                                        return false;
                                                    }
                                                    data += n;
                                                    length -= static_cast<size_t>(n);
                                                }
                                                return true;
                                            });
    if (progressShown)
        mUi.EndProgress();
    // The order of these tests picks the message, because a later condition can hold along with an
    // earlier one: first the local write error, then the size limit, then an answer that never
    // started, last a broken transfer.
    if (writeFailed)
        return fail(L"Error: could not write to file.");
    if (response.outcome == Korvel::Http::Outcome::TooLarge)
    {
        ::close(fd);
        ::unlink(path.c_str());
        mUi.SetStatus(Tr(L"Error: the setup program is larger than the download limit of ") +
                      std::to_wstring(megabytes) + L" MB.");
        return false;
    }
    if (!progressShown)
        return fail(L"Error: could not connect to the download server.");
    if (!response.Ok())
        return fail(L"Error while downloading.");

    // Only the maker's key, over exactly these bytes, lets the file run.
    const wchar_t* const notVerified =
        L"Error: the downloaded setup program could not be verified, so it was not started.";
    Korvel::Http::Request signatureRequest;
    signatureRequest.url = Korvel::WideToUtf8(SignatureAddress(directAddress));
    signatureRequest.proxy = request.proxy;
    signatureRequest.connectTimeoutMs = kConnectTimeoutMs;
    signatureRequest.totalTimeoutMs = kVersionFileTimeoutMs;
    signatureRequest.maxBytes = kMaxSignatureBytes;
    signatureRequest.onStart = [](long status, int64_t) { return status == 200; };
    std::string signature;
    // A signature that cannot be fetched is treated like a wrong one: the setup file is deleted
    // and not started.
    if (!Korvel::Http::GetToMemory(signatureRequest, signature).Ok())
        return fail(notVerified);
    const std::string key = Korvel::WideToUtf8(mSettings.ReadText(kSigningKeyKey, kDefaultSigningKey));
    if (Korvel::Signature::VerifyFile(fd, signature, key) != Korvel::Signature::Check::Valid)
        return fail(notVerified);
    // The file must be closed before the start, as Linux refuses to run a program that is still
    // open for writing.
    if (::fchmod(fd, 0700) != 0 || ::close(fd) != 0)
    {
        ::unlink(path.c_str());
        mUi.SetStatus(Tr(L"Error: could not write to file."));
        return false;
    }
    if (!mUi.StartProgram(Korvel::Utf8ToWide(path), {L"/silent"}))
    {
        mUi.SetStatus(Tr(L"Error: the setup program could not be started."));
        return false;
    }
    return true;
}

void CUpdateFlow::ConfigureProxy()
{
    // An unset proxy reads as empty text. After Cancel the same value is written back, so an unset
    // proxy becomes a stored empty one.
    const std::wstring current = mSettings.ReadText(kProxyServerKey, L"");
    mSettings.WriteText(kProxyServerKey, mUi.AskProxy(current));
}
