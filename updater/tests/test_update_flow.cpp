// The update check as logic, against a server the test starts on 127.0.0.1: which question comes when,
// what the status line ends with, and that nothing runs unless the trusted key signed exactly its bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <map>

#include "loopback_server.h"
#include "temp_dir.h"
#include "test_keys.h"
#include "update_flow_rules.h"
#include "utf.h"

using Korvel::Testing::LoopbackHttpServer;

namespace
{

// Settings kept in memory, which tests fill and inspect directly. The default is returned only for
// a key that is absent; a stored empty text is returned as empty.
class FakeSettings : public IUpdaterSettings
{
public:
    std::wstring ReadText(const std::wstring& key, const std::wstring& defaultValue) override
    {
        const auto found = values.find(key);
        return found == values.end() ? defaultValue : found->second;
    }
    void WriteText(const std::wstring& key, const std::wstring& value) override { values[key] = value; }

    std::map<std::wstring, std::wstring> values;
};

// Plays the user: the fields hold the answers a test wants and record what the flow asked or did.
// The events list gets only the first question, the opened and closed status window and the
// choice, so tests can compare it whole; the download question and the proxy dialog leave their
// trace in other fields.
class FakeUi : public IUpdaterUi
{
public:
    // Texts stay untranslated, so the expectations compare with the source wording.
    std::wstring Translate(const wchar_t* text) override { return text; }
    bool AskToCheck() override
    {
        events.push_back(L"ask");
        return check;
    }
    void ShowStatusWindow() override { events.push_back(L"window"); }
    void SetStatus(const std::wstring& text) override { status = text; }
    int ChooseAfterConnectError() override
    {
        events.push_back(L"choice");
        // With no answer left the dialog counts as closed. This also ends the retries of a test,
        // since the flow takes -1 as a cancel.
        if (choices.empty())
            return -1;
        const int choice = choices.front();
        choices.pop_front();
        return choice;
    }
    std::wstring AskProxy(const std::wstring& current) override
    {
        proxyShown = current;
        return proxyAnswer;
    }
    bool AskToDownload(const std::wstring& text) override
    {
        question = text;
        return download;
    }
    void BeginProgress(int64_t size) override { progressSize = size; }
    void UpdateProgress(uint64_t) override {}
    void EndProgress() override {}
    void CloseStatusWindow() override { events.push_back(L"closed"); }
    bool OpenAddress(const std::wstring& address) override
    {
        opened.push_back(address);
        return true;
    }
    // Starts nothing and reports success; the path, arguments and file mode are kept for the test.
    bool StartProgram(const std::wstring& path, const std::vector<std::wstring>& args) override
    {
        started.push_back(path);
        startArgs = args;
        struct stat st
        {
        };
        // The mode is taken at the moment of the start. The mask drops the file type bits, so a
        // regular file of mode 0100700 gives 0700; a missing file gives 0.
        startedMode = ::stat(Korvel::WideToUtf8(path).c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
        return true;
    }

    // Both questions are answered with yes by default, so a test sets only the refusal it is
    // about.
    bool check = true;
    bool download = true;
    std::deque<int> choices;
    // The start value of proxyShown tells a dialog that was not shown from one shown with an empty
    // proxy.
    std::wstring proxyAnswer, proxyShown = L"(not shown)";
    std::vector<std::wstring> events, opened, started, startArgs;
    std::wstring status, question;
    int64_t progressSize = -1;
    unsigned startedMode = 0;
};

const std::string kVersionPath = "/updater/version.txt";

class UpdateFlow : public ::testing::Test
{
protected:
    UpdateFlow() : flow(ui, settings, dir.Path())
    {
        settings.values[kVersionFileAddressKey] = Korvel::Utf8ToWide(server.Url(kVersionPath));
        // The public half of this fixture's own key becomes the trusted one, so what key signs is
        // accepted and what a second key signs is not.
        settings.values[kSigningKeyKey] = Korvel::Utf8ToWide(key.PublicPem());
    }

    // Publishes a version file with both download addresses. The extra text follows as further
    // lines, so each of its lines needs its own line end.
    void OfferVersion(const std::string& version, const std::string& extra = std::string())
    {
        server.Set(kVersionPath, "version=" + version + "\ndownload_url=" + server.Url("/download_full") +
                                     "\ndownload_url_direct=" + server.Url("/setup") + "\n" + extra);
    }

    Korvel::Testing::TempDir dir;
    LoopbackHttpServer server;
    Korvel::Testing::TestSigningKey key;
    FakeUi ui;
    FakeSettings settings;
    // Declared last: members are built in this order and destroyed in reverse, so the ui, settings
    // and folder given to the flow outlive it.
    CUpdateFlow flow;
};

TEST_F(UpdateFlow, NoToTheFirstQuestionEndsWithoutNetwork)
{
    ui.check = false;
    // A different version is on offer, so a check that went on despite the refusal would show up
    // as a request.
    OfferVersion("2.9.5");
    // False stands for the declined check. The runs below return true even when fetching or
    // downloading fails.
    EXPECT_FALSE(flow.Run());
    EXPECT_TRUE(server.Targets().empty());
    EXPECT_EQ(ui.events, std::vector<std::wstring>{L"ask"});
}

TEST_F(UpdateFlow, TheOwnVersionIsUpToDateAndAnInvalidFileToo)
{
    // Has to equal the version that the updater under test takes for its own, or the offer would
    // come.
    OfferVersion("2.9.4");
    EXPECT_TRUE(flow.Run());
    EXPECT_EQ(ui.status, L"Your current version is up to date.");
    EXPECT_TRUE(ui.question.empty());

    // Names another version but no download address. Such a file is treated as no update instead
    // of an error.
    server.Set(kVersionPath, "version=2.9.5\n");
    EXPECT_TRUE(flow.Run());
    EXPECT_EQ(ui.status, L"Your current version is up to date.");
    EXPECT_TRUE(ui.question.empty());
}

TEST_F(UpdateFlow, AnotherVersionIsOfferedWithItsDescription)
{
    ui.download = false;
    // 2.9.3 is lower than the 2.9.4 that counts as up to date, yet it is offered: a different
    // version is enough. Each description line adds one line to the question, after a blank one.
    OfferVersion("2.9.3", "description=Line one\ndescription=Line two\n");
    EXPECT_TRUE(flow.Run());
    EXPECT_EQ(ui.question,
              L"New version available: 2.9.3. Would you like to download it?\n\nLine one\nLine two\n");
    EXPECT_EQ(ui.status, L"New version available: 2.9.3");
    // Declining leaves it at one request; neither the setup program nor its signature is fetched.
    EXPECT_EQ(server.Targets(), std::vector<std::string>{kVersionPath});
}

// One answer of the server for the version file, used by the suites for failed and for oversized
// files.
struct FetchFailure
{
    const char* name;
    LoopbackHttpServer::Answer answer;
};

class VersionFileFailures : public UpdateFlow, public ::testing::WithParamInterface<FetchFailure>
{
};

// Every way the whole file fails to arrive offers the ways out; Cancel (or closing) ends the check.
TEST_P(VersionFileFailures, OfferTheChoiceAndReadNothing)
{
    server.Set(kVersionPath, GetParam().answer);
    ui.choices = {CHOICE_CANCEL};
    EXPECT_TRUE(flow.Run());
    // No "closed" at the end: the status window stays open so that the error can be read.
    EXPECT_EQ(ui.events, (std::vector<std::wstring>{L"ask", L"window", L"choice"}));
    EXPECT_EQ(ui.status, L"Error: could not connect to the server.");
    EXPECT_TRUE(ui.question.empty());
    // A nonzero result of access means that the file is absent, so nothing of the rejected answer
    // stays on disk.
    EXPECT_NE(access(flow.VersionFilePath().c_str(), F_OK), 0);
}

// Both bodies are a usable offer of 2.9.5, so a flow that ignored the status code or the missing
// bytes would ask its question. The short answer announces 500 bytes and sends 29.
INSTANTIATE_TEST_SUITE_P(
    Answers, VersionFileFailures,
    ::testing::Values(
        FetchFailure{"not found", {404, "version=2.9.5\ndownload_url=u\n"}},
        FetchFailure{"short", {200, "version=2.9.5\ndownload_url=u\n", 500}}));

class OversizedVersionFile : public UpdateFlow, public ::testing::WithParamInterface<FetchFailure>
{
};

// A version file above its limit is said to be too large, whether it announced its length or not; no
// retry or proxy would help, so no choice is offered, and nothing of it is kept.
TEST_P(OversizedVersionFile, SaysSoAndOffersNoRetry)
{
    server.Set(kVersionPath, GetParam().answer);
    EXPECT_TRUE(flow.Run());
    // No "choice" follows the window, unlike for the failures above.
    EXPECT_EQ(ui.events, (std::vector<std::wstring>{L"ask", L"window"}));
    EXPECT_EQ(ui.status, L"The version file is too large.");
    EXPECT_TRUE(ui.question.empty());
    EXPECT_NE(access(flow.VersionFilePath().c_str(), F_OK), 0);
    EXPECT_EQ(server.Targets().size(), 1u);
}

// Each body is 29 + 70000 = 70029 bytes and begins with a usable offer, so keeping just the first
// part would be noticed. The second answer announces no length, so the limit has to take effect
// while the body is being read.
INSTANTIATE_TEST_SUITE_P(
    Answers, OversizedVersionFile,
    ::testing::Values(
        FetchFailure{"oversized", {200, "version=2.9.5\ndownload_url=u\n" + std::string(70000, '#')}},
        FetchFailure{"oversized without a length",
                     {200, "version=2.9.5\ndownload_url=u\n" + std::string(70000, '#'), -1, true}}));

TEST_F(UpdateFlow, RetryFetchesAgainAndClosingTheChoiceCancels)
{
    server.Set(kVersionPath, LoopbackHttpServer::Answer{500, ""});
    // Two retries and then an empty queue: the first fetch plus two more make the three requests
    // expected below, and the third choice gives -1.
    ui.choices = {CHOICE_RETRY, CHOICE_RETRY};
    // Called directly, which leaves out the first question and the status window.
    EXPECT_FALSE(flow.FetchVersionFile());
    EXPECT_EQ(server.Targets().size(), 3u);
    EXPECT_EQ(ui.status, L"Error: could not connect to the server.");
}

TEST_F(UpdateFlow, ManualUpgradeOpensTheDownloadPage)
{
    settings.values[kDownloadPageKey] = L"http://127.0.0.1:1/download_full";
    // The server has no version file set in this test, so the fetch fails and the choice comes up.
    ui.choices = {CHOICE_MANUAL};
    EXPECT_FALSE(flow.FetchVersionFile());
    // The address is only handed to FakeUi, which records it; nothing connects to it.
    EXPECT_EQ(ui.opened, std::vector<std::wstring>{L"http://127.0.0.1:1/download_full"});
    EXPECT_EQ(ui.status, L"Error: could not connect to the server.");
}

// The proxy dialog shows the stored value; what it answers is stored and the retry goes through it.
TEST_F(UpdateFlow, ConfiguringTheProxyStoresItAndRetriesThroughIt)
{
    LoopbackHttpServer proxy;
    proxy.Set(kVersionPath, "version=2.9.4\ndownload_url=u\n");
    // Names under .invalid do not resolve by definition, so only a proxy can deliver this file.
    settings.values[kVersionFileAddressKey] = L"http://updates.calvanet.invalid/updater/version.txt";
    // The first attempt is meant to fail at this address, which brings up the choice.
    settings.values[kProxyServerKey] = L"127.0.0.1:1";
    ui.choices = {CHOICE_PROXY};
    ui.proxyAnswer = Korvel::Utf8ToWide(proxy.HostPort());
    EXPECT_TRUE(flow.Run());
    EXPECT_EQ(ui.proxyShown, L"127.0.0.1:1");
    EXPECT_EQ(settings.values[kProxyServerKey], ui.proxyAnswer);
    // A proxy receives the full address as the request target, where a server would get only the
    // path. A single entry shows that the first attempt did not come this way.
    EXPECT_EQ(proxy.Targets(),
              std::vector<std::string>{"http://updates.calvanet.invalid/updater/version.txt"});
    EXPECT_EQ(ui.status, L"Your current version is up to date.");
}

// 41 bytes of shell script that write the first argument to a file next to the script. FakeUi does
// not run it; here it serves as the bytes to be signed.
const std::string kSetup = "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.marker\"\n";
const wchar_t kNotVerified[] =
    L"Error: the downloaded setup program could not be verified, so it was not started.";

struct DownloadCase
{
    const char* name;
    LoopbackHttpServer::Answer setup;
    enum Signature
    {
        // A signature over exactly the served script, made with the trusted key.
        GOOD,
        OTHER_KEY,
        OTHER_BYTES,
        // Nothing is set for /setup.sig, so the signature cannot be fetched.
        NONE,
    } signature;
    std::wstring status; // empty: started
};

class SetupDownload : public UpdateFlow, public ::testing::WithParamInterface<DownloadCase>
{
};

TEST_P(SetupDownload, StartsOnlyWhatTheTrustedKeySigned)
{
    const DownloadCase& c = GetParam();
    OfferVersion("2.9.5");
    server.Set("/setup", c.setup);
    // A valid key that the settings do not name as trusted.
    Korvel::Testing::TestSigningKey other;
    if (c.signature == DownloadCase::GOOD)
        server.Set("/setup.sig", key.Sign(kSetup));
    else if (c.signature == DownloadCase::OTHER_KEY)
        server.Set("/setup.sig", other.Sign(kSetup));
    else if (c.signature == DownloadCase::OTHER_BYTES)
        server.Set("/setup.sig", key.Sign(kSetup + "#"));
    // Preset so that a run that sets no status is recognisable in the messages.
    ui.status = L"(none)";
    EXPECT_TRUE(flow.Run());
    if (c.status.empty())
    {
        // Fatal, since the next line reads the first element.
        ASSERT_EQ(ui.started.size(), 1u) << c.name << ": " << ui.status;
        EXPECT_EQ(ui.started[0], Korvel::Utf8ToWide(flow.SetupPath()));
        EXPECT_EQ(ui.startArgs, std::vector<std::wstring>{L"/silent"});
        // The downloaded file must be executable, and by its owner alone.
        EXPECT_EQ(ui.startedMode, 0700u);
        EXPECT_EQ(ui.events.back(), L"closed");
        return;
    }
    EXPECT_EQ(ui.status, c.status) << c.name;
    EXPECT_TRUE(ui.started.empty()) << c.name;
    // The failure stays readable: the status window is not closed after a failed download.
    EXPECT_NE(ui.events.back(), L"closed") << c.name;
    // A rejected or incomplete setup program is gone from the disk and not merely left unstarted.
    EXPECT_NE(access(flow.SetupPath().c_str(), F_OK), 0) << c.name;
}

// The cases with a failed transfer carry a good signature, so the transfer alone can cause the
// refusal; the short one announces 1000 bytes and sends 41. The last three transfer correctly and
// fail on the signature, once over a script longer by a single "#".
INSTANTIATE_TEST_SUITE_P(
    Answers, SetupDownload,
    ::testing::Values(
        DownloadCase{"good signature", {200, kSetup}, DownloadCase::GOOD, L""},
        DownloadCase{"not 200",
                     {404, kSetup},
                     DownloadCase::GOOD,
                     L"Error: could not connect to the download server."},
        DownloadCase{"no size",
                     {200, kSetup, -1, true},
                     DownloadCase::GOOD,
                     L"Error: could not connect to the download server."},
        DownloadCase{
            "empty", {200, ""}, DownloadCase::GOOD, L"Error: could not connect to the download server."},
        DownloadCase{"short", {200, kSetup, 1000}, DownloadCase::GOOD, L"Error while downloading."},
        DownloadCase{"signed by another key", {200, kSetup}, DownloadCase::OTHER_KEY, kNotVerified},
        DownloadCase{"signature of other bytes", {200, kSetup}, DownloadCase::OTHER_BYTES, kNotVerified},
        DownloadCase{"unsigned", {200, kSetup}, DownloadCase::NONE, kNotVerified}));

TEST_F(UpdateFlow, OnlyWebAddressesAreDownloaded)
{
    const std::wstring onlyWeb = L"Error: only http and https addresses are downloaded.";
    EXPECT_FALSE(flow.DownloadSetup(L"file:///bin/sh"));
    EXPECT_EQ(ui.status, onlyWeb);
    ui.status.clear();
    // An empty address is refused with the same message as one with another scheme.
    EXPECT_FALSE(flow.DownloadSetup(L""));
    EXPECT_EQ(ui.status, onlyWeb);
    EXPECT_TRUE(ui.started.empty());
    EXPECT_NE(access(flow.SetupPath().c_str(), F_OK), 0);

    // The rule also holds for the address of the version file, and no choice is needed for it to
    // end with false.
    settings.values[kVersionFileAddressKey] = L"file:///etc/hostname";
    ui.status.clear();
    EXPECT_FALSE(flow.FetchVersionFile());
    EXPECT_EQ(ui.status, onlyWeb);
    EXPECT_TRUE(server.Targets().empty());
}

// The version file comes over https unless a setting says otherwise, like the dictionaries.
TEST(UpdaterDefaults, TheVersionFileAddressIsHttps)
{
    // Searching backwards from position 0 can match only there, which makes this a test for the
    // prefix.
    EXPECT_EQ(std::wstring(kDefaultVersionFileAddress).rfind(L"https://", 0), 0u);
    EXPECT_EQ(kDefaultSetupMaxMegabytes, 1024);
}

// A setup program that announces more than the limit of its setting is refused before its body is read:
// nothing stays on the disk, nothing starts, and the status says why.
TEST_F(UpdateFlow, ASetupAboveTheLimitIsNotWrittenAndSaysWhy)
{
    // The limit is stored as text and counts megabytes.
    settings.values[kSetupMaxMegabytesKey] = L"1";
    OfferVersion("2.9.5");
    // 2 << 20 is 2097152, so with the 41 bytes of the script the body is 2097193 bytes, above the
    // limit of 1 MB.
    const std::string large = kSetup + std::string(2u << 20, '#');
    server.Set("/setup", LoopbackHttpServer::Answer{200, large});
    // Correctly signed, so the size is the only reason left to refuse it.
    server.Set("/setup.sig", key.Sign(large));
    EXPECT_TRUE(flow.Run());
    EXPECT_EQ(ui.status, L"Error: the setup program is larger than the download limit of 1 MB.");
    EXPECT_TRUE(ui.started.empty());
    EXPECT_NE(ui.events.back(), L"closed");
    EXPECT_NE(access(flow.SetupPath().c_str(), F_OK), 0);
    // The flow stops before it asks for the signature.
    for (const std::string& target : server.Targets())
        EXPECT_NE(target, "/setup.sig");

    // Within the limit the same program is fetched and started.
    const std::string fits = kSetup + std::string(1000, '#');
    // 1041 bytes. The same flow runs again, and the list of started programs holds one entry
    // because the first run added none.
    server.Set("/setup", LoopbackHttpServer::Answer{200, fits});
    server.Set("/setup.sig", key.Sign(fits));
    EXPECT_TRUE(flow.Run());
    EXPECT_EQ(ui.started.size(), 1u) << ui.status;
}

} // namespace
