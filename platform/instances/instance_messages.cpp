/*
 * Carries one-line commands between processes over a Unix stream socket; the sending function and
 * the listening class share the address check, and the encoder and decoder share the prefix. A
 * connection passes from AcceptPending to Serve, which checks its user and tries a first read; an
 * incomplete line continues in OnPeerReadable or ends in OnPeerTimeout. Peers that passed the user
 * check leave through Finish, or through the destructor if still waiting. The GLib sources hold
 * raw pointers to the server and its peers, so a source must be removed, or its id zeroed within
 * its own callback, before the object it points to goes.
 */
#include "instance_messages.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstring>

#include <glib-unix.h>
#include <glib.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "logger.h"

namespace Korvel::Instances
{

namespace
{

constexpr const char* kPrefix = "KVMSG1 ";
constexpr size_t kMaxMessage = 64;

// Refuses a path that does not fit together with its terminating NUL: with the 108 bytes Linux
// gives sun_path, 107 characters is the longest. An empty path is refused too, since a leading NUL
// there means an abstract address on Linux and not a file.
bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Takes digits only, so a sign, a blank or an empty text fails, while leading zeros pass. The
// value is written only on success.
bool ParseNumber(const std::string& text, unsigned long& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    unsigned long long result = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        const unsigned long long next = result * 10 + static_cast<unsigned>(c - '0');
        // Unsigned arithmetic wraps, and dividing back exposes it: for 18446744073709551616 the
        // last step has result 1844674407370955161 and next 0, and 0 / 10 differs from result.
        if (next / 10 != result)
            return false;
        result = next;
    }
    value = static_cast<unsigned long>(result);
    return true;
}

gboolean OnConnection(gint, GIOCondition, gpointer self)
{
    static_cast<CInstanceServer*>(self)->AcceptPending();
    return G_SOURCE_CONTINUE;
}

} // namespace

std::string EncodeMessage(const InstanceMessage& message)
{
    return std::string(kPrefix) + std::to_string(message.action) + " " + std::to_string(message.focusWindow) +
           "\n";
}

bool DecodeMessage(const std::string& bytes, InstanceMessage& message)
{
    const std::string prefix = kPrefix;
    // The order matters: an empty string fails the prefix comparison, so back() is never called on
    // it. What passes has the prefix and a newline after it, so the body length below cannot go
    // under zero.
    if (bytes.size() > kMaxMessage || bytes.compare(0, prefix.size(), prefix) != 0 || bytes.back() != '\n')
        return false;
    // For "KVMSG1 2 17\n" this is 12 - 7 - 1 = 4 characters, "2 17", split at index 1. A doubled
    // blank gives an empty action and a third field leaves a blank in the focus text; ParseNumber
    // refuses both.
    const std::string body = bytes.substr(prefix.size(), bytes.size() - prefix.size() - 1);
    const size_t blank = body.find(' ');
    if (blank == std::string::npos)
        return false;
    unsigned long action = 0, focus = 0;
    if (!ParseNumber(body.substr(0, blank), action) || !ParseNumber(body.substr(blank + 1), focus))
        return false;
    if (action != ACTION_CAPTURE_NEW && action != ACTION_CAPTURE_CURRENT && action != ACTION_RAISE)
        return false;
    message.action = static_cast<int>(action);
    message.focusWindow = focus;
    return true;
}

std::string SocketPath(const std::string& folder, long instanceId)
{
    // An empty folder yields an empty path, which FillAddress refuses, so both ends fail instead
    // of using a socket in the root directory.
    return folder.empty() ? std::string() : folder + "/korvel-" + std::to_string(instanceId) + ".sock";
}

bool ReadPeerUid(int fd, uid_t& uid)
{
    ucred credentials;
    socklen_t size = sizeof credentials;
    // The kernel records these credentials when the peer connects, so they do not depend on
    // anything the peer writes.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    uid = credentials.uid;
    return true;
}

bool SendInstanceMessage(const std::string& socketPath, const InstanceMessage& message)
{
    sockaddr_un address;
    if (!FillAddress(socketPath, address))
        return false;
    // Non-blocking, so a full backlog makes connect fail at once instead of holding up the caller.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool sent = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    {
        const std::string bytes = EncodeMessage(message);
        // The line is far below the socket's buffer, so a connected socket takes it in one write.
        sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    if (!sent)
        KV_LOG(LOG_WARNING) << "Message to " << socketPath << " not sent: " << std::strerror(errno);
    close(fd);
    return sent;
}

CInstanceServer::CInstanceServer(std::string socketPath, Handler handler)
    : mPath(std::move(socketPath)), mHandler(std::move(handler)), mPeerUid(ReadPeerUid)
{
}

CInstanceServer::~CInstanceServer()
{
    // The sources go before the list, because their callbacks would otherwise receive addresses of
    // destroyed peers. Lines still incomplete are discarded without reaching the handler.
    for (Peer& peer : mPeers)
    {
        if (peer.watch)
            g_source_remove(peer.watch);
        if (peer.timer)
            g_source_remove(peer.timer);
        close(peer.fd);
    }
    mPeers.clear();
    if (mWatch)
        g_source_remove(mWatch);
    if (mFd >= 0)
    {
        close(mFd);
        // A forked child closes its copy of the socket but leaves the parent's name in place.
        if (mOwner == getpid())
            unlink(mPath.c_str());
    }
}

bool CInstanceServer::Listen()
{
    if (mFd >= 0)
        return true;
    sockaddr_un address;
    if (!FillAddress(mPath, address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The name carries our process id, so a socket already there was left by an ended process.
    struct stat info;
    // lstat does not follow a symbolic link, and only a socket is removed; any other kind of file
    // stays and makes bind fail.
    if (lstat(mPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
        unlink(mPath.c_str());
    // bind creates the file with mode 0777 less the mask, here 0600, so there is no moment with
    // wider access. The mask belongs to the whole process and is put back straight away; umask
    // leaves errno alone, so the log still shows bind's error.
    const mode_t previous = umask(0177);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    umask(previous);
    if (!bound || listen(fd, static_cast<int>(kMaxPendingPeers)) != 0)
    {
        KV_LOG(LOG_WARNING) << "Cannot listen on " << mPath << ": " << std::strerror(errno);
        close(fd);
        return false;
    }
    mFd = fd;
    mOwner = getpid();
    mWatch = g_unix_fd_add(mFd, G_IO_IN, OnConnection, this);
    return true;
}

void CInstanceServer::AcceptPending()
{
    // Runs until accept4 fails, normally because the queue is empty; the watch stays installed and
    // reports later connections.
    while (mFd >= 0)
    {
        const int connection = accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            return;
        Serve(connection);
    }
}

void CInstanceServer::Serve(int connection)
{
    uid_t uid = 0;
    // An unset reader refuses everyone, as does one that fails. This comes before the peer is
    // stored, so a refused connection gets neither a read nor a source.
    if (!mPeerUid || !mPeerUid(connection, uid) || uid != geteuid())
    {
        ++mRefused;
        KV_LOG(LOG_WARNING) << "Message from another user refused";
        close(connection);
        return;
    }
    mPeers.emplace_back();
    Peer& peer = mPeers.back();
    peer.server = this;
    peer.fd = connection;
    // Most senders have written their line before they are accepted.
    if (!ReadPeer(peer))
    {
        Finish(std::prev(mPeers.end()), false);
        return;
    }
    // The rest is read as it arrives; the GUI thread never waits for it.
    peer.watch = g_unix_fd_add(
        connection, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint fd, GIOCondition condition, gpointer data) -> gboolean
        { return CInstanceServer::OnPeerReadable(fd, static_cast<unsigned>(condition), data); },
        &peer);
    // Counts from acceptance and is not restarted by arriving bytes, so a trickling peer gains no
    // time. A limit of zero or less becomes 1 ms; a negative one cast to guint would be a very
    // long wait.
    peer.timer = g_timeout_add(
        static_cast<guint>(std::max(mReadLimitMs, 1)),
        [](gpointer data) -> gboolean { return CInstanceServer::OnPeerTimeout(data); }, &peer);
    // A crowd of silent peers cannot hold every descriptor: the one waiting longest goes.
    if (mPeers.size() > kMaxPendingPeers)
    {
        KV_LOG(LOG_WARNING) << "Too many peers waiting; the oldest is dropped";
        Finish(mPeers.begin(), true);
    }
}

// False means that reading is over, not that it succeeded: a newline, more than 64 bytes, end of
// stream or an error all end it, and DecodeMessage judges what was gathered. Of 200 bytes without
// a newline, the first read can take 65, which stops the loop and is refused as too long.
bool CInstanceServer::ReadPeer(Peer& peer)
{
    char buffer[kMaxMessage + 1];
    while (peer.bytes.size() <= kMaxMessage && (peer.bytes.empty() || peer.bytes.back() != '\n'))
    {
        const ssize_t got = read(peer.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (got <= 0)
            return false;
        peer.bytes.append(buffer, static_cast<size_t>(got));
    }
    return false;
}

int CInstanceServer::OnPeerReadable(int, unsigned, void* data)
{
    Peer* peer = static_cast<Peer*>(data);
    CInstanceServer* server = peer->server;
    if (server->ReadPeer(*peer))
        return G_SOURCE_CONTINUE;
    // This source ends with the callback's answer; only the timer is removed by hand.
    peer->watch = 0;
    // Finish needs an iterator, and the source knows only the address. Finish erases the peer, so
    // neither it nor data may be used afterwards.
    for (auto it = server->mPeers.begin(); it != server->mPeers.end(); ++it)
    {
        if (&*it == peer)
        {
            server->Finish(it, false);
            break;
        }
    }
    return G_SOURCE_REMOVE;
}

int CInstanceServer::OnPeerTimeout(void* data)
{
    Peer* peer = static_cast<Peer*>(data);
    CInstanceServer* server = peer->server;
    // Zeroed because returning G_SOURCE_REMOVE ends this timer; Finish then removes just the read
    // watch.
    peer->timer = 0;
    for (auto it = server->mPeers.begin(); it != server->mPeers.end(); ++it)
    {
        if (&*it == peer)
        {
            server->Finish(it, true);
            break;
        }
    }
    return G_SOURCE_REMOVE;
}

void CInstanceServer::Finish(std::list<Peer>::iterator peer, bool timedOut)
{
    if (peer->watch)
        g_source_remove(peer->watch);
    if (peer->timer)
        g_source_remove(peer->timer);
    close(peer->fd);
    // Moved out first, since the erase destroys the peer that owns the string.
    const std::string bytes = std::move(peer->bytes);
    // Forgotten before the handler runs: it may let the main loop run other peers' callbacks.
    mPeers.erase(peer);
    InstanceMessage message;
    if (timedOut)
    {
        ++mRefused;
        KV_LOG(LOG_WARNING) << "Peer dropped: no whole message in time (" << bytes.size() << " bytes)";
        return;
    }
    if (!DecodeMessage(bytes, message))
    {
        ++mRefused;
        KV_LOG(LOG_WARNING) << "Malformed message refused (" << bytes.size() << " bytes)";
        return;
    }
    KV_LOG(LOG_DETAIL) << "Message: action " << message.action << ", focus " << message.focusWindow;
    if (mHandler)
        mHandler(message);
}

} // namespace Korvel::Instances
