// GETs against a server the test starts on 127.0.0.1: what arrives, and how each kind of failure is told
// apart, so that callers can trust that an Ok body is whole and within its cap.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "http_get.h"
#include "loopback_server.h"
#include "proxy_setting.h"
#include "registry_store.h"
#include "temp_dir.h"

using Korvel::Http::Outcome;
using Korvel::Http::Request;
using Korvel::Testing::LoopbackHttpServer;

namespace
{

struct Case
{
    const char* name;
    LoopbackHttpServer::Answer answer;
    uint64_t maxBytes;
    Outcome outcome;
    std::string body; // what the caller holds afterwards
};

class HttpOutcomes : public ::testing::TestWithParam<Case>
{
};

// Runs each answer through a server of its own and checks the outcome together with the bytes left
// in the caller's string, since a failure can leave part of a body there.
TEST_P(HttpOutcomes, BodyAndOutcome)
{
    const Case& c = GetParam();
    LoopbackHttpServer server;
    server.Set("/f", c.answer);
    Request request;
    request.url = server.Url("/f");
    request.maxBytes = c.maxBytes;
    // Accepts only 200. The redirect case never gets this far, as the transfer fails at the
    // forbidden scheme before onStart is asked.
    request.onStart = [](long status, int64_t) { return status == 200; };
    std::string body;
    const auto response = Korvel::Http::GetToMemory(request, body);
    EXPECT_EQ(response.outcome, c.outcome) << c.name << ": " << response.error;
    EXPECT_EQ(body, c.body) << c.name;
}

const std::string kTen = "0123456789";

// The values in braces are status, body, announced size, no length and location, followed by the
// cap, where 0 means none. Ten bytes against a cap of 10 are Ok, while 1000 announced against a
// cap of 100 fail with an empty body although only ten bytes would come. No naming function is
// given, so GoogleTest numbers these cases and their names may contain blanks.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpOutcomes,
    ::testing::Values(
        Case{"whole", {200, kTen}, 0, Outcome::Ok, kTen},
        Case{"at the cap", {200, kTen}, 10, Outcome::Ok, kTen},
        Case{"not 200, refused unread", {404, "missing"}, 0, Outcome::Refused, ""},
        Case{"empty 500 body refused", {500, ""}, 0, Outcome::Refused, ""},
        Case{"reading stops at the announced size", {200, kTen + "EXTRA", 10}, 0, Outcome::Ok, kTen},
        Case{"ends before the announced size", {200, kTen, 20}, 0, Outcome::Short, kTen},
        Case{"announces more than the cap", {200, kTen, 1000}, 100, Outcome::TooLarge, ""},
        // Without a length the cap stops reading at the cap, not at the end of what is sent.
        Case{"sends more than the cap",
             {200, std::string(100000, 'x'), -1, true},
             1000,
             Outcome::TooLarge,
             ""},
        Case{"no length, read to the end", {200, kTen, -1, true}, 0, Outcome::Ok, kTen},
        Case{"redirect to a local file is not followed",
             {302, "", -1, false, "file:///etc/passwd"},
             0,
             Outcome::BadAddress,
             ""}));

TEST(Http, FollowsRedirectsBetweenWebAddresses)
{
    LoopbackHttpServer server;
    // The target is a whole address that contains the server's port, so the server must exist
    // before this answer can be built.
    server.Set("/old", LoopbackHttpServer::Answer{301, "", -1, false, server.Url("/new")});
    server.Set("/new", "moved here");
    Request request;
    request.url = server.Url("/old");
    std::string body;
    const auto response = Korvel::Http::GetToMemory(request, body);
    EXPECT_EQ(response.outcome, Outcome::Ok);
    // The status is that of the last answer, not the 301 that led to it.
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(body, "moved here");
}

TEST(Http, OnlyWebAddressesAreFetched)
{
    // These all fail the scheme check at the start of Get, so the test needs no server.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "/etc/passwd", "", "gopher://x/"})
    {
        Request request;
        request.url = url;
        std::string body;
        EXPECT_EQ(Korvel::Http::GetToMemory(request, body).outcome, Outcome::BadAddress) << url;
        EXPECT_TRUE(body.empty());
    }
    EXPECT_TRUE(Korvel::Http::IsWebAddress("HTTPS://x/"));
}

TEST(Http, NoServerIsAConnectionFailure)
{
    int port = 0;
    {
        // The inner block destroys the server again, which leaves a port number that was just in
        // use and has no listener now.
        LoopbackHttpServer gone;
        port = gone.Port();
    }
    Request request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    std::string body;
    EXPECT_EQ(Korvel::Http::GetToMemory(request, body).outcome, Outcome::ConnectFailed);
}

// The request goes to the proxy, naming the whole address; without a proxy it goes to the server itself.
TEST(Http, TheProxyGivenIsUsedAndNoOtherWithout)
{
    LoopbackHttpServer proxy;
    proxy.Set("/updater/version.txt", "through the proxy");
    Request request;
    // Names under .invalid never resolve, so this request can succeed only if the proxy gets it
    // and no lookup is made here.
    request.url = "http://updates.calvanet.invalid/updater/version.txt";
    request.proxy = proxy.HostPort();
    std::string body;
    EXPECT_EQ(Korvel::Http::GetToMemory(request, body).outcome, Outcome::Ok);
    EXPECT_EQ(body, "through the proxy");
    ASSERT_EQ(proxy.Targets().size(), 1u);
    EXPECT_EQ(proxy.Targets()[0], request.url);

    // An environment proxy does not count: the caller's setting alone decides.
    setenv("http_proxy", proxy.Url("/").c_str(), 1);
    // The environment now names a proxy that is running and records what it sees. Had it been
    // used, its list of targets would have grown to two; the last check finds it still at one.
    LoopbackHttpServer direct;
    direct.Set("/x", "direct");
    request.url = direct.Url("/x");
    request.proxy.clear();
    EXPECT_EQ(Korvel::Http::GetToMemory(request, body).outcome, Outcome::Ok);
    // The variable belongs to the whole process and would otherwise reach the tests that run
    // later.
    unsetenv("http_proxy");
    EXPECT_EQ(body, "direct");
    EXPECT_EQ(proxy.Targets().size(), 1u);
}

// Downloads take their proxy from the settings store that the host and the update checker share.
TEST(Http, TheProxySettingIsTheSharedStoresValue)
{
    Korvel::Testing::TempDir config;
    const char* old = getenv("XDG_CONFIG_HOME");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    // The fresh directory holds no settings yet, so this is the case of a value that was never
    // written.
    EXPECT_EQ(Korvel::Http::ProxySetting(), "");
    ASSERT_TRUE(Korvel::CRegistryStore::Application()->WriteText(L"ProxyServer", L"127.0.0.1:8080"));
    EXPECT_EQ(Korvel::Http::ProxySetting(), "127.0.0.1:8080");
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST(Http, ProgressSeesTheSizeAndCanCancel)
{
    LoopbackHttpServer server;
    // 8 << 20 is 8388608 bytes, many times the 512 KiB read buffer, so the transfer is still
    // running when the first bytes are reported.
    server.Set("/big", std::string(8 << 20, 'b'));
    Request request;
    request.url = server.Url("/big");
    int64_t seenSize = 0;
    request.progress = [&](uint64_t received, int64_t size)
    {
        seenSize = size;
        // Goes on while nothing has arrived and cancels at the first report that counts any bytes.
        return received == 0;
    };
    std::string body;
    const auto response = Korvel::Http::GetToMemory(request, body);
    EXPECT_EQ(response.outcome, Outcome::Cancelled);
    EXPECT_EQ(seenSize, 8 << 20);
}

TEST(Http, ToFileCreatesANewFileAndRemovesItOnFailure)
{
    Korvel::Testing::TempDir dir;
    LoopbackHttpServer server;
    server.Set("/ok", "file body");
    // Sends 4 bytes but announces 100, so the download ends as Short with a file partly written.
    server.Set("/short", LoopbackHttpServer::Answer{200, "part", 100});
    Request request;
    request.url = server.Url("/ok");
    const std::string path = dir.File("out");
    ASSERT_EQ(Korvel::Http::GetToFile(request, path, 0600).outcome, Outcome::Ok);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "file body");
    struct stat st
    {
    };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask leaves only the permission bits, as st_mode also holds the file type.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An existing file (or a link planted at the name) is never written through.
    EXPECT_EQ(Korvel::Http::GetToFile(request, path, 0600).outcome, Outcome::WriteFailed);
    // The link leads to the file from the first download. Exclusive creation fails on the link
    // itself, wherever it points.
    ASSERT_EQ(symlink(path.c_str(), dir.File("link").c_str()), 0);
    EXPECT_EQ(Korvel::Http::GetToFile(request, dir.File("link"), 0600).outcome, Outcome::WriteFailed);

    request.url = server.Url("/short");
    EXPECT_EQ(Korvel::Http::GetToFile(request, dir.File("short"), 0600).outcome, Outcome::Short);
    // access returns 0 only for a path that exists, so any other result shows that the partial
    // file was removed.
    EXPECT_NE(access(dir.File("short").c_str(), F_OK), 0);
}

} // namespace
