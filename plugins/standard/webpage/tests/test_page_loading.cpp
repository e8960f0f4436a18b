// The page loader against a server on 127.0.0.1, on the GUI thread with its event loop: files and
// addresses, meta refreshes (followed up to three loads, never beyond 30 seconds, never from the web to a
// local file), time limits (nothing arrived: failure; part of the page: loaded), size caps and cancel.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <wx/app.h>
#include <wx/timer.h>

#include "loopback_server.h"
#include "page_loading.h"
#include "webpage_test_env.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

std::string Page(const std::string& head, const std::string& body)
{
    return "<html><head>" + head + "</head><body>" + body + "</body></html>";
}
std::string Refresh(const std::string& content)
{
    return "<meta http-equiv=\"refresh\" content=\"" + content + "\">";
}

wxString BodyText(const HtmlDocumentRef& document)
{
    return document && document->Body() ? wxString::FromUTF8(document->Body().Text().c_str()) : wxString();
}

struct LoadCase
{
    const char* name;
    const char* start;    // the path asked for
    int expected;         // result code
    const char* endsAt;   // the path the address names on return
    const char* text;     // part of the body text of the page left in the document ("" none checked)
    const char* requests; // the paths the server saw, in order
};

class PageLoadCases : public testing::TestWithParam<LoadCase>
{
protected:
    void SetUp() override
    {
        using Answer = LoopbackHttpServer::Answer;
        mServer.Set("/plain", Page("", "plain page"));
        mServer.Set("/r5", Page(Refresh("5; url=sub/target.html"), "first"));
        mServer.Set("/sub/target.html", Page("", "target page"));
        mServer.Set("/r31", Page(Refresh("31;url=/plain"), "stays"));
        mServer.Set("/r30", Page(Refresh("30;url=/plain"), "moves"));
        mServer.Set("/q0", Page(Refresh("0;url='/plain'"), "quoted"));
        mServer.Set("/blanks", Page(Refresh("1;  url=/plain"), "two blanks"));
        mServer.Set("/c1", Page(Refresh("0;url=/c2"), "one"));
        mServer.Set("/c2", Page(Refresh("0;url=/c3"), "two"));
        mServer.Set("/c3", Page(Refresh("0;url=/c4"), "three"));
        mServer.Set("/c4", Page("", "four"));
        mServer.Set("/http302", Answer(302, "", -1, false, "/plain"));
        mServer.Set("/error500", Answer(500, Page("", "server error page")));
        Answer late(200, Page("", "late"));
        late.delayMs = 3000;
        mServer.Set("/late", late);
        Answer drip(200, Page("", "dripping page " + std::string(200, 'x')));
        drip.dripMs = 10;
        mServer.Set("/drip", drip);
        mServer.Set("/huge", Page("", std::string(3000, 'x')));
    }
    LoopbackHttpServer mServer;
};

} // namespace

TEST_P(PageLoadCases, LoadsAndFollowsAsTheTableSays)
{
    const LoadCase& c = GetParam();
    wxString address = wxString::FromUTF8(mServer.Url(c.start).c_str());
    HtmlDocumentRef document;
    CPageLoadOptions options;
    options.maxBytes = 2000;
    EXPECT_EQ(c.expected, CreateIHtmlDocument2(address, document, 1, nullptr, options));
    EXPECT_EQ(wxString::FromUTF8(mServer.Url(c.endsAt).c_str()), address);
    if (*c.text)
        EXPECT_NE(wxString::npos, BodyText(document).find(wxString::FromUTF8(c.text))) << BodyText(document);
    std::string seen;
    for (const std::string& target : mServer.Targets())
        seen += target + " ";
    EXPECT_EQ(c.requests, seen);
}

INSTANTIATE_TEST_SUITE_P(
    PageLoading, PageLoadCases,
    testing::Values(
        LoadCase{"Plain", "/plain", 0, "/plain", "plain page", "/plain "},
        // A relative refresh is made absolute against the page's address.
        LoadCase{"Delay5Relative", "/r5", 0, "/sub/target.html", "target page", "/r5 /sub/target.html "},
        LoadCase{"Delay30", "/r30", 0, "/plain", "plain page", "/r30 /plain "},
        LoadCase{"Delay31NotFollowed", "/r31", 0, "/r31", "stays", "/r31 "},
        LoadCase{"Delay0Quoted", "/q0", 0, "/plain", "plain page", "/q0 /plain "},
        LoadCase{"TwoBlanksNotARefresh", "/blanks", 0, "/blanks", "two blanks", "/blanks "},
        // The third load's page stays; the address names the fourth, which is not loaded.
        LoadCase{"ChainOfThree", "/c1", 0, "/c4", "three", "/c1 /c2 /c3 "},
        LoadCase{"HttpRedirect", "/http302", 0, "/http302", "plain page", "/http302 /plain "},
        LoadCase{"NotFoundPage", "/missing", 0, "/missing", "not found", "/missing "},
        LoadCase{"ServerErrorPage", "/error500", 0, "/error500", "server error page", "/error500 "},
        // Nothing arrived within the limit: still loading.
        LoadCase{"NothingInTime", "/late", 1024, "/late", "", "/late "},
        // Part of the page arrived: interactive, and that part is the page.
        LoadCase{"SlowDrip", "/drip", 0, "/drip", "dripping", "/drip "},
        LoadCase{"TooLarge", "/huge", 1024, "/huge", "", "/huge "}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(PageLoading, RefreshFromTheWebToALocalFileIsNotFollowed)
{
    LoopbackHttpServer server;
    for (const char* content :
         {"0;url=file:///etc/passwd", "0;url=FILE:/etc/passwd", "0;url=ftp://127.0.0.1/x"})
    {
        server.Set("/p", Page(Refresh(content), "web page"));
        const wxString start = wxString::FromUTF8(server.Url("/p").c_str());
        wxString address = start;
        HtmlDocumentRef document;
        EXPECT_EQ(0, CreateIHtmlDocument2(address, document, 2, nullptr));
        EXPECT_EQ(start, address) << content;
        EXPECT_NE(wxString::npos, BodyText(document).find("web page"));
    }
}

TEST(PageLoading, LocalPageThatLeadsToTheWebCannotComeBackToALocalFile)
{
    TempDir dir;
    LoopbackHttpServer server;
    std::ofstream(dir.File("start.html")) << Page(Refresh("0;url=" + server.Url("/web")), "local start");
    std::ofstream(dir.File("secret.html")) << Page("", "secret");
    server.Set("/web", Page(Refresh("0;url=file://" + dir.File("secret.html")), "web page"));
    wxString address = wxString::FromUTF8(dir.File("start.html").c_str());
    HtmlDocumentRef document;
    EXPECT_EQ(0, CreateIHtmlDocument2(address, document, 2, nullptr));
    EXPECT_EQ(wxString::FromUTF8(server.Url("/web").c_str()), address);
    EXPECT_EQ("web page", BodyText(document));
}

TEST(PageLoading, LocalFilesLoadAndFollowTheirRefreshes)
{
    TempDir dir;
    std::ofstream(dir.File("first.html")) << Page(Refresh("0;url=second.html"), "first");
    std::ofstream(dir.File("second.html")) << Page("", "second file");
    wxString address = wxString::FromUTF8(dir.File("first.html").c_str());
    HtmlDocumentRef document;
    EXPECT_EQ(0, CreateIHtmlDocument2(address, document, 1, nullptr));
    EXPECT_EQ(wxString::FromUTF8(dir.File("second.html").c_str()), address);
    EXPECT_EQ("second file", BodyText(document));

    wxString missing = wxString::FromUTF8(dir.File("none.html").c_str());
    EXPECT_EQ(1024, CreateIHtmlDocument2(missing, document, 1, nullptr));
    wxString folder = wxString::FromUTF8(dir.Path().c_str());
    EXPECT_EQ(1024, CreateIHtmlDocument2(folder, document, 1, nullptr));
    // Not a web address: taken as a file name, which does not exist.
    wxString ftp = "ftp://127.0.0.1/page.html";
    EXPECT_EQ(1024, CreateIHtmlDocument2(ftp, document, 1, nullptr));
}

// A web address that cannot be fetched gives the downloader's reason; a page that came gives none.
TEST(PageLoading, AnAddressThatCannotBeFetchedSaysWhy)
{
    LoopbackHttpServer server;
    server.Set("/here", Page("", "here"));
    struct Case
    {
        std::string address;
        std::string reason; // a part of it
    };
    for (const Case& c : {Case{"http://127.0.0.1:1/page.html", "onnect"}, Case{server.Url("/here"), ""}})
    {
        std::string failure;
        CPageLoadOptions options;
        options.failure = &failure;
        wxString address = wxString::FromUTF8(c.address.c_str());
        HtmlDocumentRef document;
        const int loaded = CreateIHtmlDocument2(address, document, 5, nullptr, options);
        EXPECT_EQ(c.reason.empty() ? 0 : 1024, loaded) << c.address;
        if (c.reason.empty())
            EXPECT_TRUE(failure.empty()) << failure;
        else
            EXPECT_NE(failure.find(c.reason), std::string::npos) << c.address << ": " << failure;
    }
}

TEST(PageLoading, ProgressRunsUpTo60AndNamesTheRedirect)
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Answer slow(200, Page(Refresh("0;url=/plain"), "slow"));
    slow.delayMs = 1100;
    server.Set("/slow", slow);
    server.Set("/plain", Page("", "plain"));
    wxString address = wxString::FromUTF8(server.Url("/slow").c_str());
    HtmlDocumentRef document;
    ProgressRecorder progress;
    EXPECT_EQ(0, CreateIHtmlDocument2(address, document, 2, &progress));
    const auto loading = progress.Values("Importing (creating portable copy..)loading");
    ASSERT_FALSE(loading.empty());
    for (size_t i = 1; i < loading.size(); ++i)
        EXPECT_LE(loading[i - 1], loading[i]);
    EXPECT_LE(loading.back(), 60);
    EXPECT_GE(loading.back(), 12); // about 1.1 of 2 seconds
    ASSERT_EQ(1u, progress.Values("Redirecting...").size());
}

TEST(PageLoading, WaitLetsGuiEventsRunAndCanBeCancelled)
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Answer never(200, Page("", "never"));
    never.delayMs = 20000;
    server.Set("/never", never);
    // A timer's events reach the GUI thread while the loader waits; the user's cancel stops the wait.
    int ticks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    timer.Start(20);
    CPageLoadOptions options;
    options.cancelled = [&] { return ticks >= 10; };
    wxString address = wxString::FromUTF8(server.Url("/never").c_str());
    HtmlDocumentRef document;
    EXPECT_EQ(1024, CreateIHtmlDocument2(address, document, 15, nullptr, options));
    timer.Stop();
    // Stopped by the cancel, long before the time limit (which would have let hundreds of ticks run).
    EXPECT_GE(ticks, 10);
    EXPECT_LT(ticks, 100);
}
