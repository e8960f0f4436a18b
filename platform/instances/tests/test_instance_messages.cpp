// The messages between running copies: the line on the wire, and the listening end on a real socket in a
// private folder, driven by the GLib main loop as in the program. Only the listener's own user is heard.
#include "instance_messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "temp_dir.h"

namespace Korvel::Instances
{
namespace
{

using Testing::TempDir;

TEST(InstanceMessageTest, EveryActionSurvivesTheWire)
{
    for (int action : {ACTION_CAPTURE_NEW, ACTION_CAPTURE_CURRENT, ACTION_RAISE})
    {
        InstanceMessage sent;
        sent.action = action;
        sent.focusWindow = 4294967295ul;
        InstanceMessage got;
        ASSERT_TRUE(DecodeMessage(EncodeMessage(sent), got)) << action;
        EXPECT_EQ(got.action, action);
        EXPECT_EQ(got.focusWindow, 4294967295ul);
    }
    EXPECT_EQ(EncodeMessage(InstanceMessage{2, 17}), "KVMSG1 2 17\n");
}

class MalformedMessageTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(MalformedMessageTest, IsRefusedAndLeavesTheMessageAlone)
{
    InstanceMessage message{7, 9};
    EXPECT_FALSE(DecodeMessage(GetParam(), message));
    EXPECT_EQ(message.action, 7);
    EXPECT_EQ(message.focusWindow, 9u);
}

INSTANTIATE_TEST_SUITE_P(Lines, MalformedMessageTest,
                         ::testing::Values("", "KVMSG1 1 0", "KVMSG1 0 0\n", "KVMSG1 4 0\n", "KVMSG1 -1 0\n",
                                           "KVMSG1 1\n", "KVMSG1 1 0 0\n", "KVMSG1 1 x\n", "KVMSG2 1 0\n",
                                           "kvmsg1 1 0\n", "KVMSG1 1 99999999999999999999999\n",
                                           "KVMSG1  1 0\n", std::string("KVMSG1 1 0\0\n", 12),
                                           "KVMSG1 1 " + std::string(60, '0') + "\n"));

// A server in a private folder, and the main loop run until something holds.
class InstanceServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPath = SocketPath(mDir.Path(), 4242);
        mServer = std::make_unique<CInstanceServer>(mPath, [this](const InstanceMessage& m)
                                                    { mReceived.push_back(m); });
        ASSERT_TRUE(mServer->Listen());
    }

    // Runs the loop until the server has heard or refused count connections in all; false after the limit.
    bool PumpUntilServed(size_t count)
    {
        const gint64 limit = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
        while (mReceived.size() + static_cast<size_t>(mServer->GetRefusedCount()) < count)
        {
            if (g_get_monotonic_time() > limit)
                return false;
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(1000);
        }
        return true;
    }

    // Connects and writes raw bytes, as any local program could.
    void SendRaw(const std::string& bytes)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", mPath.c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }

    // Connects and sends nothing yet; the caller closes the descriptor.
    int ConnectSilently()
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", mPath.c_str());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    }

    // True once the server has closed its end of the connection.
    static bool ClosedByServer(int fd)
    {
        pollfd wait{fd, POLLIN, 0};
        char byte;
        return poll(&wait, 1, 0) == 1 && recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
    }

    TempDir mDir;
    std::string mPath;
    std::unique_ptr<CInstanceServer> mServer;
    std::vector<InstanceMessage> mReceived;
};

TEST_F(InstanceServerTest, AMessageOfOurOwnUserReachesTheHandler)
{
    ASSERT_TRUE(SendInstanceMessage(mPath, InstanceMessage{ACTION_CAPTURE_CURRENT, 0}));
    ASSERT_TRUE(PumpUntilServed(1));
    ASSERT_EQ(mReceived.size(), 1u);
    EXPECT_EQ(mReceived[0].action, ACTION_CAPTURE_CURRENT);
    EXPECT_EQ(mServer->GetRefusedCount(), 0);
    // Nobody but the user may even connect.
    struct stat info;
    ASSERT_EQ(lstat(mPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(InstanceServerTest, AMessageFromAnotherUsersProcessIsRefusedUnread)
{
    bool asked = false;
    mServer->SetPeerUidReader(
        [&asked](int, uid_t& uid)
        {
            asked = true;
            uid = geteuid() + 1;
            return true;
        });
    ASSERT_TRUE(SendInstanceMessage(mPath, InstanceMessage{ACTION_CAPTURE_NEW, 0}));
    ASSERT_TRUE(PumpUntilServed(1));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(mReceived.empty());
    EXPECT_EQ(mServer->GetRefusedCount(), 1);

    // Credentials that cannot be read count as a stranger's.
    mServer->SetPeerUidReader([](int, uid_t&) { return false; });
    ASSERT_TRUE(SendInstanceMessage(mPath, InstanceMessage{ACTION_CAPTURE_NEW, 0}));
    ASSERT_TRUE(PumpUntilServed(2));
    EXPECT_TRUE(mReceived.empty());
}

TEST_F(InstanceServerTest, MalformedLinesAreRefusedAndTheServerGoesOnListening)
{
    SendRaw("KVMSG1 9 0\n");
    SendRaw(std::string(200, 'x'));
    SendRaw("");
    ASSERT_TRUE(PumpUntilServed(3));
    EXPECT_TRUE(mReceived.empty());
    ASSERT_TRUE(SendInstanceMessage(mPath, InstanceMessage{ACTION_RAISE, 5}));
    ASSERT_TRUE(PumpUntilServed(4));
    ASSERT_EQ(mReceived.size(), 1u);
    EXPECT_EQ(mReceived[0].action, ACTION_RAISE);
}

TEST_F(InstanceServerTest, ASocketLeftByAnEndedCopyIsReplacedAndTheSocketGoesWithTheServer)
{
    mServer.reset();
    struct stat info;
    EXPECT_NE(lstat(mPath.c_str(), &info), 0);
    EXPECT_FALSE(SendInstanceMessage(mPath, InstanceMessage{ACTION_RAISE, 0}));

    // A crashed copy leaves its socket behind: bound, but nobody listens.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", mPath.c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);
    EXPECT_FALSE(SendInstanceMessage(mPath, InstanceMessage{ACTION_RAISE, 0}));

    mServer = std::make_unique<CInstanceServer>(mPath,
                                                [this](const InstanceMessage& m) { mReceived.push_back(m); });
    ASSERT_TRUE(mServer->Listen());
    ASSERT_TRUE(SendInstanceMessage(mPath, InstanceMessage{ACTION_RAISE, 0}));
    ASSERT_TRUE(PumpUntilServed(1));
    EXPECT_EQ(mReceived.size(), 1u);
    mServer.reset();
    EXPECT_NE(lstat(mPath.c_str(), &info), 0);
}

// Twenty peers that connect and then stall: each is accepted without waiting for its line, a message that
// comes after them is handled at once, a stalled peer that writes late is still heard, and the others are
// dropped when their time is up.
TEST_F(InstanceServerTest, StalledPeersNeverHoldUpTheMessagesThatFollow)
{
    std::vector<int> stalled;
    for (int i = 0; i < 20; ++i)
    {
        stalled.push_back(ConnectSilently());
        mServer->AcceptPending();
    }
    EXPECT_EQ(mServer->GetPendingCount(), 20u);
    EXPECT_EQ(mServer->GetRefusedCount(), 0);

    ASSERT_TRUE(SendInstanceMessage(mPath, InstanceMessage{ACTION_RAISE, 1}));
    mServer->AcceptPending();
    ASSERT_EQ(mReceived.size(), 1u);
    EXPECT_EQ(mReceived[0].action, ACTION_RAISE);

    const std::string late = EncodeMessage(InstanceMessage{ACTION_CAPTURE_NEW, 7});
    ASSERT_EQ(send(stalled[0], late.data(), late.size(), MSG_NOSIGNAL), static_cast<ssize_t>(late.size()));
    ASSERT_TRUE(PumpUntilServed(2));
    ASSERT_EQ(mReceived.size(), 2u);
    EXPECT_EQ(mReceived[1].action, ACTION_CAPTURE_NEW);
    EXPECT_EQ(mReceived[1].focusWindow, 7u);

    // The other nineteen never send: each is dropped, its connection closed.
    ASSERT_TRUE(PumpUntilServed(21));
    EXPECT_EQ(mServer->GetRefusedCount(), 19);
    EXPECT_EQ(mServer->GetPendingCount(), 0u);
    for (size_t i = 1; i < stalled.size(); ++i)
        EXPECT_TRUE(ClosedByServer(stalled[i])) << i;
    for (int fd : stalled)
        close(fd);
}

// A line that arrives in pieces is put together; one that stops halfway is dropped, not waited for.
TEST_F(InstanceServerTest, ALineInPiecesIsHeardAndAHalfLineIsDropped)
{
    mServer->SetReadLimit(200);
    const int split = ConnectSilently();
    const int half = ConnectSilently();
    mServer->AcceptPending();
    ASSERT_EQ(mServer->GetPendingCount(), 2u);
    ASSERT_EQ(send(split, "KVMSG1 2", 8, MSG_NOSIGNAL), 8);
    ASSERT_EQ(send(half, "KVMSG1 3", 8, MSG_NOSIGNAL), 8);
    g_main_context_iteration(nullptr, FALSE);
    ASSERT_EQ(send(split, " 9\n", 3, MSG_NOSIGNAL), 3);
    ASSERT_TRUE(PumpUntilServed(2));
    ASSERT_EQ(mReceived.size(), 1u);
    EXPECT_EQ(mReceived[0].action, ACTION_CAPTURE_CURRENT);
    EXPECT_EQ(mReceived[0].focusWindow, 9u);
    EXPECT_EQ(mServer->GetRefusedCount(), 1);
    EXPECT_TRUE(ClosedByServer(half));
    close(split);
    close(half);
}

// However many peers stall at once, only so many descriptors wait: each one more drops the oldest.
TEST_F(InstanceServerTest, AtMostSoManyPeersWaitAndTheOldestGoesFirst)
{
    std::vector<int> stalled;
    for (size_t i = 0; i < CInstanceServer::kMaxPendingPeers + 3; ++i)
    {
        stalled.push_back(ConnectSilently());
        mServer->AcceptPending();
    }
    EXPECT_EQ(mServer->GetPendingCount(), CInstanceServer::kMaxPendingPeers);
    EXPECT_EQ(mServer->GetRefusedCount(), 3);
    for (size_t i = 0; i < stalled.size(); ++i)
        EXPECT_EQ(ClosedByServer(stalled[i]), i < 3) << i;
    for (int fd : stalled)
        close(fd);
}

TEST(InstanceSocketTest, APathTooLongForASocketIsRefused)
{
    EXPECT_FALSE(SendInstanceMessage(std::string(200, 'a'), InstanceMessage{1, 0}));
    CInstanceServer server(std::string(200, 'a'), nullptr);
    EXPECT_FALSE(server.Listen());
    EXPECT_EQ(SocketPath("", 3), "");
    EXPECT_EQ(SocketPath("/run/user/0", 3), "/run/user/0/korvel-3.sock");
}

} // namespace
} // namespace Korvel::Instances
