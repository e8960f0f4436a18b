// Downloads over HTTP and HTTPS on libcurl: one GET into memory, into a new file or into a sink of the
// caller's, with progress and cancel, time limits, a size cap and an optional proxy. Only http and https
// are ever fetched, redirects included, so that an address from outside can never read a local file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Korvel::Http
{

enum class Outcome
{
    Ok,
    BadAddress,    // not an http or https address, or one the library cannot read
    ConnectFailed, // no connection (name, refused, proxy, TLS)
    Refused,       // the answer's start was refused by the caller's check (status, size)
    TooLarge,      // more than the cap announced or received
    Short,         // the transfer ended before the announced size
    Cancelled,     // the progress callback asked to stop
    TimedOut,
    WriteFailed, // the sink or the file did not take the bytes
    Failed,      // any other transfer error
};

struct Request
{
    std::string url;
    // "host" or "host:port" (any form the library takes); empty: no proxy at all, whatever the
    // environment says.
    std::string proxy;
    long connectTimeoutMs = 15000;
    long totalTimeoutMs = 0; // 0: no limit on the whole transfer
    long stallTimeoutMs = 0; // a transfer that receives nothing for this long ends (TimedOut); 0: never
    // Most body bytes taken; 0: no cap. An answer that announces more is refused before its body is read.
    uint64_t maxBytes = 0;
    // Called with the final answer's status and announced size (-1 when unknown), once, before the first
    // body byte; false refuses the answer (Outcome::Refused) and nothing of its body is read.
    std::function<bool(long status, int64_t size)> onStart;
    // Called as bytes arrive with the received count and the announced size (-1 unknown); false cancels.
    std::function<bool(uint64_t received, int64_t size)> progress;
    // Called about every 50 ms while the transfer runs, also while the server is silent; false cancels.
    // Lets a caller that waits on its GUI thread keep its windows alive and stop on its user's word.
    std::function<bool()> tick;
};

struct Response
{
    Outcome outcome = Outcome::Failed;
    long status = 0;   // HTTP status of the final answer; 0 when none arrived
    int64_t size = -1; // announced body size; -1 when not announced
    uint64_t received = 0;
    std::string error; // the library's description of a failure, for messages

    bool Ok() const { return outcome == Outcome::Ok; }
};

// Body bytes as they arrive; false stops the transfer (Outcome::WriteFailed).
using Sink = std::function<bool(const char* data, size_t length)>;

Response Get(const Request& request, const Sink& sink);
// The body into memory.
Response GetToMemory(const Request& request, std::string& body);
// The body into a new file at path, created exclusively with that mode (never an existing file, never
// through a link). The file is removed unless the outcome is Ok.
Response GetToFile(const Request& request, const std::string& path, unsigned mode = 0600);

// True for an address whose scheme is http or https (case-insensitive).
bool IsWebAddress(const std::string& url);

} // namespace Korvel::Http
