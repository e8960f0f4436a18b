// A small HTTP server on 127.0.0.1 for tests: answers GET requests from a table of paths, one connection
// at a time (or each on a thread of its own, for parallel clients), each closed after its answer, and
// records the request targets it saw (a request through a proxy names the whole address). An answer can
// wait before it starts and drip its body one byte at a time, like a slow or hostile server.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Korvel::Testing
{

class LoopbackHttpServer
{
public:
    struct Answer
    {
        Answer(int status_ = 200, std::string body_ = std::string(), int64_t announced_ = -1,
               bool noLength_ = false, std::string location_ = std::string())
            : status(status_), body(std::move(body_)), announced(announced_), noLength(noLength_),
              location(std::move(location_))
        {
        }
        int status = 200;
        std::string body;
        int64_t announced = -1; // Content-Length sent; -1: the body's size
        bool noLength = false;  // no Content-Length at all: the body ends with the connection
        std::string location;   // a Location header (for redirects)
        int delayMs = 0;        // waited before the head is sent
        int dripMs = 0;         // > 0: the body is sent one byte at a time with this pause between bytes
        std::string contentType; // a Content-Type header; empty: none is sent
    };

    // concurrent: every connection is answered on a thread of its own, so that delays overlap.
    explicit LoopbackHttpServer(bool concurrent = false);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // The answer for a path ("/updater/version.txt"); unknown paths answer 404.
    void Set(const std::string& path, Answer answer);
    void Set(const std::string& path, const std::string& body) { Set(path, Answer{200, body}); }

    int Port() const { return mPort; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string Url(const std::string& path) const;
    // "127.0.0.1:<port>": for use as a proxy address.
    std::string HostPort() const;
    // The targets of the requests seen so far, in order ("/a", or "http://host/a" through a proxy).
    std::vector<std::string> Targets();

private:
    void Serve();
    void Answer1(int fd);
    bool Stopping() const { return mStopping.load(); }

    int mListen = -1;
    int mStop[2] = {-1, -1};
    int mPort = 0;
    std::mutex mMutex;
    std::map<std::string, std::shared_ptr<const Answer>> mAnswers; // shared: large bodies are not copied
    std::vector<std::string> mTargets;
    std::thread mThread;
    bool mConcurrent = false;
    std::atomic<bool> mStopping{false};
    std::vector<std::thread> mConnections; // only the serving thread touches it
};

} // namespace Korvel::Testing
