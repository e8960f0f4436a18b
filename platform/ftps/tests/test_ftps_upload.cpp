#include "ftps_upload.h"

#include "ftps_test_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Korvel::Ftps;
using Korvel::Testing::FtpTestServer;
using Korvel::Testing::ReadAll;
using Korvel::Testing::TempDir;

namespace
{

class FtpsUploadTest : public ::testing::Test
{
protected:
    // Needs a server that is already constructed, as the port is known only then. The server's
    // self-signed certificate serves as the authority; for a Plain server caFile stays empty.
    UploadTarget TargetFor(const FtpTestServer& server, const std::string& remote = "report.zip")
    {
        UploadTarget target;
        target.host = "127.0.0.1";
        target.port = server.Port();
        target.remotePath = remote;
        target.user = FtpTestServer::kUser;
        target.password = FtpTestServer::kPassword;
        target.caFile = server.CaFile();
        target.connectTimeoutSeconds = 10;
        target.stallTimeoutSeconds = 10;
        return target;
    }
    // Writes to the same name each time, so a second call in a test replaces the first file. The
    // unnamed stream closes at the end of its statement, so the bytes are on disk before the path
    // is returned.
    std::string LocalFile(const std::string& bytes)
    {
        const std::string path = mDir.File("upload.bin");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    TempDir mDir;
};

TEST_F(FtpsUploadTest, SendsTheFileOverTlsWithProgressAndReplacesAnEarlierOne)
{
    FtpTestServer server(mDir.Path(), FtpTestServer::Tls);
    std::string bytes(300000, '\0');
    // The pattern repeats every 251 bytes (0, 138, 25, ...), which does not line up with
    // power-of-two buffers, so a lost or swapped block would show in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7919 % 251);
    uint64_t lastSent = 0, lastTotal = 0;
    const UploadResult result = UploadFile(TargetFor(server), LocalFile(bytes),
                                           [&](uint64_t sent, uint64_t total)
                                           {
                                               lastSent = sent;
                                               lastTotal = total;
                                               return true;
                                           });
    ASSERT_TRUE(result.Sent()) << result.detail;
    EXPECT_EQ(ReadAll(server.Home() + "/report.zip"), bytes);
    EXPECT_EQ(lastSent, bytes.size());
    EXPECT_EQ(lastTotal, bytes.size());

    // The second file is far shorter, so a server copy that was overwritten but not cut to length
    // would still hold the old tail.
    ASSERT_TRUE(UploadFile(TargetFor(server), LocalFile("short")).Sent());
    EXPECT_EQ(ReadAll(server.Home() + "/report.zip"), "short");
}

TEST_F(FtpsUploadTest, APlainServerIsRefusedBeforeTheAccountIsSent)
{
    FtpTestServer server(mDir.Path(), FtpTestServer::Plain);
    const UploadResult result = UploadFile(TargetFor(server), LocalFile("secret log"));
    EXPECT_EQ(result.outcome, UploadOutcome::Connect);
    EXPECT_TRUE(server.Files().empty());
    EXPECT_EQ(result.detail.find(FtpTestServer::kPassword), std::string::npos);
}

TEST_F(FtpsUploadTest, AnUntrustedCertificateIsRefused)
{
    FtpTestServer server(mDir.Path(), FtpTestServer::Tls);
    UploadTarget target = TargetFor(server);
    target.caFile.clear(); // the system's authorities do not know the test's certificate
    EXPECT_EQ(UploadFile(target, LocalFile("x")).outcome, UploadOutcome::Connect);
    EXPECT_TRUE(server.Files().empty());
}

TEST_F(FtpsUploadTest, ARefusedLoginOrARefusedFileIsAFailure)
{
    {
        // The inner block stops this server before the next one starts.
        FtpTestServer server(mDir.Path(), FtpTestServer::Tls);
        UploadTarget target = TargetFor(server);
        target.password = "wrong";
        EXPECT_EQ(UploadFile(target, LocalFile("x")).outcome, UploadOutcome::Connect);
    }
    // A new folder is needed: the first one still holds the old port file, which the next server's
    // constructor would read at once and take for its own.
    TempDir other;
    FtpTestServer server(other.Path(), FtpTestServer::ReadOnly);
    const UploadResult refused = UploadFile(TargetFor(server), LocalFile("x"));
    // The login succeeds here and only storing is refused, hence Transfer where the wrong password
    // gave Connect.
    EXPECT_EQ(refused.outcome, UploadOutcome::Transfer) << refused.detail;
    EXPECT_TRUE(server.Files().empty());
}

// All the data is accepted before the server answers 452 in place of 226, so success has to rest
// on the final reply, not on the bytes sent.
TEST_F(FtpsUploadTest, AFinalAnswerThatTheFileWasNotKeptIsAFailure)
{
    FtpTestServer server(mDir.Path(), FtpTestServer::RefuseAfterData);
    const UploadResult result = UploadFile(TargetFor(server), LocalFile(std::string(100000, 'z')));
    EXPECT_EQ(result.outcome, UploadOutcome::Transfer) << result.detail;
}

TEST_F(FtpsUploadTest, NoServerAMissingFileAndACancelAreFailures)
{
    UploadTarget target;
    target.host = "127.0.0.1";
    target.port = 1; // nothing listens there
    target.remotePath = "r.zip";
    target.connectTimeoutSeconds = 5;
    EXPECT_EQ(UploadFile(target, LocalFile("x")).outcome, UploadOutcome::Connect);
    // The same unreachable target now gives NoLocalFile, because the file is opened before any
    // connection is tried.
    EXPECT_EQ(UploadFile(target, mDir.File("missing")).outcome, UploadOutcome::NoLocalFile);

    FtpTestServer server(mDir.Path(), FtpTestServer::Tls);
    // The callback says no on its first call, which may come before any data has moved; the
    // outcome must still be Cancelled.
    const UploadResult cancelled = UploadFile(TargetFor(server), LocalFile(std::string(1 << 20, 'a')),
                                              [](uint64_t, uint64_t) { return false; });
    EXPECT_EQ(cancelled.outcome, UploadOutcome::Cancelled);
}

struct TargetCase
{
    const char* host;
    unsigned port;
    const char* remote;
    bool usable;
};

class FtpsTargetTest : public ::testing::TestWithParam<TargetCase>
{
};

TEST_P(FtpsTargetTest, OnlyAddressesThatStandAsTheyAreAreUsed)
{
    UploadTarget target;
    target.host = GetParam().host;
    target.port = GetParam().port;
    target.remotePath = GetParam().remote;
    EXPECT_EQ(IsUsableTarget(target), GetParam().usable);
    if (!GetParam().usable)
    {
        // The local file does not exist either, so BadTarget shows that the target is checked
        // before the file is opened.
        EXPECT_EQ(UploadFile(target, "/nonexistent").outcome, UploadOutcome::BadTarget);
    }
}

// Among the refused paths, the line break would end the FTP command and start a DELE, "%2f" would
// be decoded to a slash, and "dir/" names no file. Ports 0 and 70000 lie on either side of the
// range.
INSTANTIATE_TEST_SUITE_P(
    Cases, FtpsTargetTest,
    ::testing::Values(TargetCase{"reports.example.org", 21, "12345.zip", true},
                      TargetCase{"127.0.0.1", 2121, "in/12345.zip", true},
                      TargetCase{"[::1]", 21, "a.zip", true}, TargetCase{"", 21, "a.zip", false},
                      TargetCase{"user@host", 21, "a.zip", false}, TargetCase{"host/x", 21, "a.zip", false},
                      TargetCase{"host", 0, "a.zip", false}, TargetCase{"host", 70000, "a.zip", false},
                      TargetCase{"host", 21, "", false}, TargetCase{"host", 21, "../a.zip", false},
                      TargetCase{"host", 21, "a.zip\r\nDELE x", false},
                      TargetCase{"host", 21, "a%2f.zip", false}, TargetCase{"host", 21, "dir/", false}));

} // namespace
