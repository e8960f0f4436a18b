// Remote loads of a shown page, against a server on 127.0.0.1 that records every request: with the block
// on, no kind of reference reaches the server and the page's references are still counted; with it off
// again, a new load asks for the page's own objects and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <string>

#include <sys/stat.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "browser_test_page.h"
#include "browser_view.h"
#include "gui_pump.h"
#include "loopback_server.h"
#include "remote_content_rules.h"
#include "temp_dir.h"
#include "test_process.h"

namespace Korvel::Browser
{
namespace
{

using Testing::LoopbackHttpServer;
using Testing::PumpUntil;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "not really a picture";

struct ReferenceCase
{
    const char* kind;
    // The page's markup in its head and in its body; "$" stands for the server's address.
    const char* head;
    const char* body;
    // The one path the page's own load asks for once remote loads are allowed; empty where the browser may
    // or may not ask (media and hints depend on the machine's media support and on idle time).
    const char* asked;
};

class RemoteContentTest : public ::testing::TestWithParam<ReferenceCase>
{
protected:
    static void SetUpTestSuite()
    {
        BrowserTesting::AllowWebKitAsRoot();
        // Media elements start the sound system's client in the browser's process, which without a
        // runtime folder of the session makes one in the temporary folder: it gets one in the program's
        // scratch folder instead.
        if (!std::getenv("XDG_RUNTIME_DIR"))
        {
            const std::string runtime = Testing::ProgramScratchFolder() + "/runtime";
            ::mkdir(runtime.c_str(), 0700);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
    }

    void SetUp() override
    {
        mFrame = new wxFrame(nullptr, wxID_ANY, "remote", wxDefaultPosition, wxSize(500, 400));
        mView = CreateBrowser(mFrame);
        ASSERT_NE(mView, nullptr);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(mView, 1, wxEXPAND);
        mFrame->SetSizer(sizer);
        mFrame->Show();
        for (const char* path :
             {"/pic.png", "/set.png", "/bg.png", "/sheetbg.png", "/poster.png", "/obj.png", "/icon.png"})
            mServer.Set(path, kPng);
        mServer.Set("/style.css", "p { color: red; }");
        mServer.Set("/import.css", "p { color: blue; }");
        mServer.Set("/font.woff", "wOFF");
    }
    void TearDown() override
    {
        mFrame->Destroy();
        Testing::PumpEvents();
    }

    // The page written into the test's folder and loaded from there, once its element "ready" is there.
    bool Show(const ReferenceCase& c)
    {
        // A sheet of the page's own, which only some pages link.
        std::ofstream(mDir.File("local.css"), std::ios::binary | std::ios::trunc)
            << Addressed(".sheet { background: url('$/sheetbg.png'); }");
        const std::string path = mDir.File("page.html");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << "<html><head><meta charset='utf-8'>" << Addressed(c.head) << "</head><body>"
            << Addressed(c.body)
            << "<p style='font-family: Remote'>text</p><p id='ready'>ready</p></body></html>";
        mView->LoadURL("file://" + wxString::FromUTF8(path));
        return PumpUntil(
            [&]
            {
                return !mView->IsBusy() &&
                       BrowserTesting::Evaluate(mView, "document.getElementById('ready') ? 'y' : ''") == "y";
            },
            std::chrono::milliseconds(20000));
    }

    std::string Addressed(std::string markup) const
    {
        const std::string server = mServer.Url("");
        for (size_t at = markup.find('$'); at != std::string::npos; at = markup.find('$', at + server.size()))
            markup.replace(at, 1, server);
        return markup;
    }

    // The browser is given time to ask for what it would ask for; nothing here waits for a request.
    static void Linger()
    {
        PumpUntil([] { return false; }, std::chrono::milliseconds(1500));
    }

    Testing::TempDir mDir;
    LoopbackHttpServer mServer{true};
    wxFrame* mFrame = nullptr;
    wxWebView* mView = nullptr;
};

TEST_P(RemoteContentTest, NothingIsAskedWhileBlockedAndOnlyThePagesOwnObjectsOnceAllowed)
{
    const ReferenceCase& c = GetParam();
    ASSERT_TRUE(SetRemoteContentBlocked(mView, true));
    EXPECT_TRUE(RemoteContentBlocked(mView));
    ASSERT_TRUE(Show(c));
    Linger();
    for (const std::string& target : mServer.Targets())
        ADD_FAILURE() << "asked while blocked: " << target;
    EXPECT_NE(BrowserTesting::Evaluate(mView, RemoteReferenceCountScript()), "0");

    ASSERT_TRUE(SetRemoteContentBlocked(mView, false));
    EXPECT_FALSE(RemoteContentBlocked(mView));
    ASSERT_TRUE(Show(c));
    if (*c.asked)
    {
        EXPECT_TRUE(PumpUntil(
            [&]
            {
                const std::vector<std::string> targets = mServer.Targets();
                return std::find(targets.begin(), targets.end(), c.asked) != targets.end();
            },
            std::chrono::milliseconds(10000)))
            << c.asked;
    }
    Linger();
    const std::set<std::string> own = {"/pic.png",    "/set.png",    "/bg.png",    "/sheetbg.png",
                                       "/poster.png", "/obj.png",    "/icon.png",  "/style.css",
                                       "/import.css", "/font.woff",  "/clip.webm", "/sound.ogg",
                                       "/next.html",  "/favicon.ico"};
    for (const std::string& target : mServer.Targets())
        EXPECT_TRUE(own.count(target)) << "not the page's: " << target;
}

// What loads from the page's own folder or from the page itself, and links, which load nothing until
// followed, are no remote references.
TEST_F(RemoteContentTest, LocalObjectsInlineDataAndLinksAreNotCountedAsRemote)
{
    std::ofstream(mDir.File("own.png"), std::ios::binary) << kPng;
    ASSERT_TRUE(SetRemoteContentBlocked(mView, true));
    const ReferenceCase page{
        "local", "<link rel='stylesheet' href='local.css'><link rel='alternate' href='$/feed.xml'>",
        "<img src='own.png' srcset='own.png 2x'><img src='data:image/png;base64,AAAA'>"
        "<div style=\"background:url('own.png')\"></div><a href='$/more.html'>more</a>"
        "<img src='cid:part@x'><a href='mailto:a@example.org'>mail</a>",
        ""};
    // The sheet of the page's own is linked but not used: its remote picture is never asked for.
    ASSERT_TRUE(Show(page));
    EXPECT_EQ(BrowserTesting::Evaluate(mView, RemoteReferenceCountScript()), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RemoteContentTest,
    testing::Values(
        ReferenceCase{"picture", "", "<img src='$/pic.png'>", "/pic.png"},
        ReferenceCase{"source set", "", "<img srcset='$/set.png 1x'>", "/set.png"},
        ReferenceCase{"style sheet", "<link rel='stylesheet' href='$/style.css'>", "", "/style.css"},
        ReferenceCase{"import", "<style>@import url('$/import.css'); p { margin: 0 }</style>", "",
                      "/import.css"},
        ReferenceCase{"url() in a style", "",
                      "<div style=\"width:20px;height:20px;background:url('$/bg.png')\"></div>", "/bg.png"},
        ReferenceCase{"url() in a sheet of the page", "<link rel='stylesheet' href='local.css'>",
                      "<div class='sheet' style='width:20px;height:20px'></div>", "/sheetbg.png"},
        ReferenceCase{"font", "<style>@font-face { font-family: Remote; src: url('$/font.woff'); }</style>",
                      "", "/font.woff"},
        ReferenceCase{"video poster", "", "<video width='20' height='20' poster='$/poster.png'></video>",
                      "/poster.png"},
        ReferenceCase{"video source", "",
                      "<video preload='auto'><source src='$/clip.webm' type='video/webm'></video>", ""},
        ReferenceCase{"audio", "", "<audio preload='auto' src='$/sound.ogg'></audio>", ""},
        ReferenceCase{"object", "",
                      "<object type='image/png' data='$/obj.png' width='20' height='20'></object>",
                      "/obj.png"},
        ReferenceCase{"icon", "<link rel='icon' href='$/icon.png'>", "", ""},
        ReferenceCase{"prefetch", "<link rel='prefetch' href='$/next.html'>", "", ""}));

} // namespace
} // namespace Korvel::Browser
