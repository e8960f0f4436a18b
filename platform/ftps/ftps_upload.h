// Uploading one file over FTP with TLS required on both the control and the data connection (explicit
// FTPS, "AUTH TLS"). A server that does not offer TLS is refused before the account name is sent, so a
// password, a user's address or a log never travel in the clear. The server's certificate is verified
// against the system's authorities, or against the authorities of a CA file when one is named.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Korvel::Ftps
{

struct UploadTarget
{
    std::string host;       // a host name or an IPv4 address; "[...]" for IPv6
    unsigned port = 21;     // 1 to 65535
    std::string remotePath; // below the account's home folder, "/"-separated, no "..", no control characters
    std::string user;
    std::string password; // never logged, never part of an error text
    std::string caFile;   // empty: the system's certificate authorities
    long connectTimeoutSeconds = 20;
    // The transfer fails when fewer than 1 byte a second arrived for this long.
    long stallTimeoutSeconds = 30;
};

enum class UploadOutcome
{
    Sent,        // the server confirmed the whole file (a 2xx reply after the transfer)
    BadTarget,   // the host, port or remote path cannot be used
    NoLocalFile, // the file to upload cannot be read
    Connect,     // no connection, no TLS offered, certificate refused, or login refused
    Transfer,    // the server refused the file, or the transfer broke off or stalled
    Cancelled,   // the progress callback asked to stop
};

struct UploadResult
{
    UploadOutcome outcome = UploadOutcome::BadTarget;
    std::string detail; // the transfer library's explanation, for a failure; free of the password

    bool Sent() const { return outcome == UploadOutcome::Sent; }
};

// Told the bytes sent so far and the file's size; false stops the transfer.
using Progress = std::function<bool(uint64_t sent, uint64_t total)>;

// True when the host, port and remote path can go into an address as they stand.
bool IsUsableTarget(const UploadTarget& target);

// Sends the file's bytes to the remote path, replacing a file of that name. Blocks until done.
UploadResult UploadFile(const UploadTarget& target, const std::string& localPath,
                        const Progress& progress = nullptr);

} // namespace Korvel::Ftps
