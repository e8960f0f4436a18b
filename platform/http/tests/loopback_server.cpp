/*
 * Serves canned HTTP answers on a loopback port. The constructor opens the socket and starts
 * Serve, which accepts connections and runs Answer1 on each, in place or on a new thread. Answer1
 * reads one request, records its target and sends the matching answer; the table and the targets
 * are shared with the test's thread under mMutex. The destructor sets mStopping, wakes Serve
 * through a pipe and joins the threads before it closes the descriptors they use.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Korvel::Testing
{

namespace
{

bool SendAll(int fd, const char* data, size_t length)
{
    while (length)
    {
        // A client may hang up in the middle of an answer, as one does at its size cap.
        // MSG_NOSIGNAL turns that into an error return instead of a signal that would end the test
        // process.
        const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

const char* Reason(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(bool concurrent) : mConcurrent(concurrent)
{
    mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(mListen, 256);
    // The address left the port at 0, so the system picked a free one, which is read back here.
    socklen_t length = sizeof address;
    ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length);
    mPort = ntohs(address.sin_port);
    if (::pipe2(mStop, O_CLOEXEC) != 0)
        mStop[0] = mStop[1] = -1;
    // Started last, because Serve uses the socket and the pipe at once.
    mThread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The flag ends waits inside Answer1 and the byte wakes the poll in Serve. Serve is joined
    // first: only then can mConnections no longer grow while it is walked.
    mStopping = true;
    const char byte = 0;
    (void)!::write(mStop[1], &byte, 1);
    mThread.join();
    for (std::thread& connection : mConnections)
        connection.join();
    ::close(mListen);
    ::close(mStop[0]);
    ::close(mStop[1]);
}

void LoopbackHttpServer::Set(const std::string& path, Answer answer)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Setting a path again swaps the pointer; an answer being sent keeps the old one alive.
    mAnswers[path] = std::make_shared<const Answer>(std::move(answer));
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://" + HostPort() + path;
}

std::string LoopbackHttpServer::HostPort() const
{
    return "127.0.0.1:" + std::to_string(mPort);
}

std::vector<std::string> LoopbackHttpServer::Targets()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTargets;
}

void LoopbackHttpServer::Serve()
{
    for (;;)
    {
        pollfd fds[2] = {{mListen, POLLIN, 0}, {mStop[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Looked at before the listening socket, so that no further connection is accepted once
        // the server is to stop.
        if (fds[1].revents)
            return;
        const int fd = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if (mConcurrent)
        {
            mConnections.emplace_back(
                [this, fd]
                {
                    Answer1(fd);
                    ::close(fd);
                });
            continue;
        }
        Answer1(fd);
        ::close(fd);
    }
}

void LoopbackHttpServer::Answer1(int fd)
{
    std::string request;
    char buffer[4096];
    // The blank line ends the request head, and a GET has no body to read after it. The size limit
    // bounds a client that never sends that line.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536)
    {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, static_cast<size_t>(n));
    }
    const size_t first = request.find(' ');
    const size_t second = request.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos)
        return;
    // For "GET /a HTTP/1.1" the blanks are at 3 and 6, so 2 characters from position 4 give "/a".
    const std::string target = request.substr(first + 1, second - first - 1);
    // Through a proxy the target is the whole address; the table is keyed by its path.
    std::string path = target;
    if (path.rfind("http://", 0) == 0)
    {
        const size_t slash = path.find('/', 7);
        path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    // Only the pointer is taken under the lock, so a slow answer holds up neither Set nor the
    // other connections.
    std::shared_ptr<const Answer> found;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mTargets.push_back(target);
        const auto at = mAnswers.find(path);
        if (at != mAnswers.end())
            found = at->second;
    }
    static const Answer kNotFound{404, "not found"};
    const Answer& answer = found ? *found : kNotFound;
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
    // An announced size goes out as it is, whatever the body's length: 10 bytes with 20 announced
    // look to the client like a connection that broke off.
    if (!answer.noLength)
        head += "Content-Length: " +
                std::to_string(answer.announced >= 0 ? answer.announced
                                                     : static_cast<int64_t>(answer.body.size())) +
                "\r\n";
    if (!answer.location.empty())
        head += "Location: " + answer.location + "\r\n";
    if (!answer.contentType.empty())
        head += "Content-Type: " + answer.contentType + "\r\n";
    head += "Connection: close\r\n\r\n";
    // Waits are cut into short sleeps so that a server being destroyed ends them at once.
    auto pause = [this](int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!Stopping() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 5)));
        return !Stopping();
    };
    if (answer.delayMs > 0 && !pause(answer.delayMs))
        return;
    if (!SendAll(fd, head.data(), head.size()))
        return;
    if (answer.dripMs <= 0)
    {
        SendAll(fd, answer.body.data(), answer.body.size());
    }
    else
    {
        for (size_t i = 0; i < answer.body.size(); ++i)
        {
            if (!SendAll(fd, answer.body.data() + i, 1) || !pause(answer.dripMs))
                return;
        }
    }
    ::shutdown(fd, SHUT_WR);
}

} // namespace Korvel::Testing
