// The messages between running copies of the program. Each copy listens on "korvel-<id>.sock" in the
// private run-time folder (the id is the copy's process id, as the list of open databases names it); a
// sender connects, writes one message and closes, without waiting for the receiver to act.
//
// Wire format: one line of ASCII, at most 64 bytes: "KVMSG1 <action> <focus>\n", where action is 1
// (capture into a new item), 2 (capture into the current item) or 3 (come to the front) and focus the
// sender's focus window as a decimal number (informational; the receiver never acts on a window the
// sender names). Anything else is refused whole.
//
// Only a peer of the listener's own user is heard: the server reads the connecting process's
// credentials (SO_PEERCRED) before it reads a byte. The socket is 0600 in a 0700 folder besides.
//
// The server never waits for a peer: each accepted connection is read as its bytes arrive, from the
// main loop, and one that has not sent its whole line within the read limit is dropped. At most
// kMaxPendingPeers connections wait at once; a further one drops the oldest.
#pragma once

#include <functional>
#include <list>
#include <string>

#include <sys/types.h>

namespace Korvel::Instances
{

enum Action
{
    ACTION_CAPTURE_NEW = 1,
    ACTION_CAPTURE_CURRENT = 2,
    ACTION_RAISE = 3,
};

struct InstanceMessage
{
    int action = 0;
    unsigned long focusWindow = 0;
};

std::string EncodeMessage(const InstanceMessage& message);
// False, the message untouched, for anything but one well-formed line with a known action.
bool DecodeMessage(const std::string& bytes, InstanceMessage& message);

// The socket of the copy with the id in the folder.
std::string SocketPath(const std::string& folder, long instanceId);

// Connects to the socket, writes the message and closes; false when no copy listens there or the write
// failed. Never waits for the receiver.
bool SendInstanceMessage(const std::string& socketPath, const InstanceMessage& message);

// The listening end, watched by the GLib main loop of the GUI thread; each accepted message is handed to
// the handler there. States: closed -> listening (Listen) -> closed (destructor, which removes the socket).
class CInstanceServer
{
public:
    using Handler = std::function<void(const InstanceMessage&)>;
    // Reads the user id of the process at the other end of the connection; false when it cannot be read.
    using PeerUidReader = std::function<bool(int fd, uid_t& uid)>;

    CInstanceServer(std::string socketPath, Handler handler);
    ~CInstanceServer();
    CInstanceServer(const CInstanceServer&) = delete;
    CInstanceServer& operator=(const CInstanceServer&) = delete;

    // Binds the path (a socket left there by an ended copy of the same id is replaced) and listens. False
    // when the socket cannot be made.
    bool Listen();
    bool IsListening() const { return mFd >= 0; }
    static constexpr int kDefaultReadLimitMs = 500;
    static constexpr size_t kMaxPendingPeers = 32;

    // Accepts every connection that is waiting and reads what each has sent so far (the main loop calls
    // it); a connection whose line is not complete yet is read on, from the main loop, as bytes arrive.
    void AcceptPending();
    // How long a peer may take to send its line after it was accepted.
    void SetReadLimit(int milliseconds) { mReadLimitMs = milliseconds; }
    // Connections accepted whose line has not come yet.
    size_t GetPendingCount() const { return mPeers.size(); }
    // The credentials check's reader; SO_PEERCRED unless a test puts another in its place.
    void SetPeerUidReader(PeerUidReader reader) { mPeerUid = std::move(reader); }
    const std::string& GetPath() const { return mPath; }

    // How many connections were refused (wrong user, unreadable credentials, malformed message, no
    // whole line within the read limit).
    int GetRefusedCount() const { return mRefused; }

private:
    struct Peer
    {
        CInstanceServer* server = nullptr;
        int fd = -1;
        std::string bytes;
        unsigned watch = 0;
        unsigned timer = 0;
    };

    void Serve(int connection);
    // Reads what the peer has sent; true while its line is still to come.
    bool ReadPeer(Peer& peer);
    // The peer's bytes decoded and handed on (or refused), its connection closed and forgotten.
    void Finish(std::list<Peer>::iterator peer, bool timedOut);
    static int OnPeerReadable(int fd, unsigned condition, void* data);
    static int OnPeerTimeout(void* data);

    std::string mPath;
    Handler mHandler;
    PeerUidReader mPeerUid;
    int mFd = -1;
    pid_t mOwner = 0;
    unsigned mWatch = 0;
    int mRefused = 0;
    int mReadLimitMs = kDefaultReadLimitMs;
    // A list: the main loop's callbacks hold the address of their peer.
    std::list<Peer> mPeers;
};

// SO_PEERCRED of the connection.
bool ReadPeerUid(int fd, uid_t& uid);

} // namespace Korvel::Instances
