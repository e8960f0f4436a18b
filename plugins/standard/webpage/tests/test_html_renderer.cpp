// The web-page view in a window on real temporary databases: a stored page shown in the browser with its
// own objects, the address strip (yellow while empty, dirty against the stored text, saved into the header),
// revisions refused with the box, where navigations may go, the search marks, and the import flow of an
// empty item (cancelled, failed with the message that fits the source, never in a read-only view).
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <set>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/bmpbuttn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include "browser_test_page.h"
#include "dialog_script.h"
#include "gui_pump.h"
#include "html_document.h"
#include "html_import_dialogs.h"
#include "html_renderer.h"
#include "loopback_server.h"
#include "mime_message.h"
#include "recording_launcher.h"
#include "remote_content_strip.h"
#include "script_text.h"
#include "screenshot.h"
#include "standard_test_db.h"
#include "standard_types.h"
#include "web_blob.h"
#include "webpage_test_env.h"
#include "zip_fixture.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

void Picture(wxWindow& window, const char* name)
{
    if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
        SaveScreenshot(window, ScreenshotPath(name));
}

// The test application with a settings store in memory.
class CSettingsApplication : public CTestApplication
{
public:
    using CTestApplication::CTestApplication;
    ISettings* GetSettings() override { return &mSettings; }
    MemorySettings mSettings;
};

// The path as the browser writes it in a file address: every byte but the unreserved ones and "/" escaped.
std::string Escaped(const wxString& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char c : std::string(path.utf8_str()))
    {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/')
            escaped += static_cast<char>(c);
        else
            escaped += {'%', kHex[c >> 4], kHex[c & 0xF]};
    }
    return escaped;
}

HtmlHeader StoredHeader(const std::string& blob)
{
    HtmlHeader header;
    EXPECT_GE(blob.size(), SIZE_HTML_HEADER);
    if (blob.size() >= SIZE_HTML_HEADER)
        EXPECT_EQ(
            DecodeHtmlHeader(reinterpret_cast<const unsigned char*>(blob.data()), SIZE_HTML_HEADER, header),
            HtmlHeaderRead::Ok);
    return header;
}

const char* const kPage = "<html><head><title>Stored</title><link rel='stylesheet' href='1_style.css'></head>"
                          "<body><p id='text'>Stored page with apples and an Apple tree</p>"
                          "<a id='web' href='https://example.org/more'>more</a>"
                          "<p id='ready'>end</p></body></html>";

class HtmlViewTest : public StandardDbTest
{
protected:
    static constexpr const char* kTemp = "tmp #1 %41 \xc3\xa4?";

    static void SetUpTestSuite() { BrowserTesting::AllowWebKitAsRoot(); }

    void SetUp() override
    {
        StandardDbTest::SetUp();
        // A folder name that a file address must escape: the page is still found and shown.
        ::mkdir(mDir.File(kTemp).c_str(), 0700);
        setenv("TMPDIR", mDir.File(kTemp).c_str(), 1);
        mFrame = new wxFrame(nullptr, wxID_ANY, "Web page view", wxDefaultPosition, wxSize(800, 600));
        mFrame->Show();
    }
    void TearDown() override
    {
        mFrame->Destroy();
        PumpEvents();
        // The decrypted pages went with their views.
        EXPECT_TRUE(std::filesystem::is_empty(mDir.File(kTemp)));
        unsetenv("TMPDIR");
        StandardDbTest::TearDown();
    }

    // An item holding the page (and its style sheet), stored in the three steps of the document.
    uint32_t StoredPage(const std::wstring& address, const std::wstring& title = L"Stored")
    {
        const uint32_t id = AddItem(title, kTypeHtml);
        DocumentInitStruct init = Init(id);
        CHtmlDocument document(&init);
        EXPECT_FALSE(IsError(document.Load()));
        document.mTitle = title;
        document.mOriginalUrl = address;
        EXPECT_FALSE(IsError(document.StorePage(
            MakeZip({{"index.html", kPage}, {"1_style.css", "#text { color: rgb(0, 128, 0); }"}}))));
        return id;
    }

    CHtmlRenderer* View(uint32_t itemId, bool readOnly = false)
    {
        RendererInitStruct init = ViewInit(itemId, mFrame, wxSize(780, 580), readOnly);
        init.mApplication = &mApplication;
        CHtmlRenderer* view = new CHtmlRenderer(&init);
        view->SetSize(780, 580);
        return view;
    }

    // The view with its stored page loaded and shown.
    CHtmlRenderer* Shown(uint32_t itemId, bool readOnly = false)
    {
        CHtmlRenderer* view = View(itemId, readOnly);
        EXPECT_EQ(view->Load().mResult, RESULT_OK);
        EXPECT_TRUE(view->WaitDocumentComplete(20000));
        // The view's own script goes first: a script of the test started while it waits would cross its
        // answer.
        EXPECT_TRUE(PumpUntil(
            [&] {
                return !view->HasPendingCheck() &&
                       Evaluate(view, "document.getElementById('ready') ? 1 : 0") == "1";
            },
            std::chrono::milliseconds(20000)));
        return view;
    }

    static wxString Evaluate(CHtmlRenderer* view, const wxString& script)
    {
        return BrowserTesting::Evaluate(view->mBrowser, script);
    }

    CSettingsApplication mApplication{&mDb};
    wxFrame* mFrame = nullptr;
};

} // namespace

TEST_F(HtmlViewTest, AStoredPageIsShownWithItsOwnObjectsAndItsAddress)
{
    const uint32_t id = StoredPage(L"https://example.org/page");
    CHtmlRenderer* view = Shown(id);
    PumpEvents();
    Picture(*mFrame, "web_page_view");
    EXPECT_EQ(Evaluate(view, "document.getElementById('text').textContent"),
              "Stored page with apples and an Apple tree");
    // The style sheet beside the page in its folder was loaded too.
    EXPECT_EQ(Evaluate(view, "getComputedStyle(document.getElementById('text')).color"), "rgb(0, 128, 0)");
    EXPECT_TRUE(view->GetShownFile().StartsWith(view->mDocument.mTempDir + "/"));
    EXPECT_EQ(view->mAddress->GetValue(), "https://example.org/page");
    EXPECT_TRUE(view->mAddress->IsEnabled());
    EXPECT_FALSE(view->IsDirty());
    // Only an import made in this view fills the report.
    EXPECT_FALSE(view->mReportButton->IsEnabled());
    EXPECT_FALSE(view->PageScriptsOn());
    // The progress window of Load is gone, and the document no longer reports to it.
    EXPECT_EQ(view->mDocument.mProgress, nullptr);
    // The strip over the whole width, the browser below it.
    const int strip = view->StripHeight();
    EXPECT_GE(strip, CHtmlRenderer::kStripHeight);
    EXPECT_EQ(view->mStrip->GetRect(), wxRect(0, 0, 780, strip));
    EXPECT_EQ(view->mBrowser->GetRect(), wxRect(0, strip, 780, 580 - strip));
    // Nothing of the strip is cut off.
    EXPECT_LE(view->mAddress->GetRect().GetBottom(), strip - 1);
    EXPECT_LE(view->mReportButton->GetRect().GetBottom(), strip - 1);
    EXPECT_EQ(view->mReportButton->GetRect().GetRight(), 780 - 3);
}

TEST_F(HtmlViewTest, PageScriptsStayOffWhateverTheSettingSays)
{
    mApplication.mSettings.SetPageSetting(L"EnableJavaScript", 1);
    mApplication.mSettings.SetPageSetting(L"EnableFrames", 1);
    const uint32_t id = AddItem(L"Scripted", kTypeHtml);
    {
        DocumentInitStruct init = Init(id);
        CHtmlDocument document(&init);
        ASSERT_FALSE(IsError(document.Load()));
        document.mTitle = L"Scripted";
        ASSERT_FALSE(IsError(document.StorePage(MakeZip(
            {{"index.html", "<body><p id='ready'>end</p><p id='s'>static</p>"
                            "<script>document.getElementById('s').textContent='ran';</script></body>"}}))));
    }
    CHtmlRenderer* view = Shown(id);
    EXPECT_TRUE(view->FramesSetting());
    EXPECT_FALSE(view->PageScriptsOn());
    EXPECT_EQ(Evaluate(view, "document.getElementById('s').textContent"), "static");
}

TEST_F(HtmlViewTest, TheAddressFieldIsYellowWhileEmptyAndDirtyAgainstTheStoredText)
{
    const uint32_t id = StoredPage(L"");
    CHtmlRenderer* view = Shown(id);
    EXPECT_EQ(view->mAddress->GetBackgroundColour(), wxColour(255, 255, 0));
    EXPECT_FALSE(view->IsDirty());
    view->mAddress->WriteText("h");
    EXPECT_NE(view->mAddress->GetBackgroundColour(), wxColour(255, 255, 0));
    EXPECT_TRUE(view->IsDirty());
    view->mAddress->SetValue(wxString());
    EXPECT_FALSE(view->IsDirty());

    const uint32_t other = StoredPage(L"http://Example.org/");
    CHtmlRenderer* second = Shown(other);
    EXPECT_NE(second->mAddress->GetBackgroundColour(), wxColour(255, 255, 0));
    second->mAddress->SetValue("http://example.org/");
    EXPECT_TRUE(second->IsDirty());
    second->mAddress->SetValue("http://Example.org/");
    EXPECT_FALSE(second->IsDirty());
    // At most the header's room for the address is typed.
    second->mAddress->SetValue(wxString());
    second->mAddress->WriteText(wxString('a', CHtmlRenderer::kAddressLimit));
    second->mAddress->WriteText("b");
    EXPECT_EQ(second->mAddress->GetValue().length(), static_cast<size_t>(CHtmlRenderer::kAddressLimit));
}

TEST_F(HtmlViewTest, SaveWritesTheEditedAddressIntoTheHeaderAndKeepsThePage)
{
    const uint32_t id = StoredPage(L"http://old.example/", L"Keeps its title");
    const std::string before = Blob(id);
    CHtmlRenderer* view = Shown(id);
    view->mAddress->SetValue(L"https://new.example/ä?q=1");
    ASSERT_TRUE(view->IsDirty());
    {
        DialogScript script; // no box for a save without a revision
        ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    }
    EXPECT_FALSE(view->IsDirty());
    const std::string after = Blob(id);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(SIZE_HTML_HEADER), before.substr(SIZE_HTML_HEADER));
    const HtmlHeader header = StoredHeader(after);
    EXPECT_EQ(header.mOriginalUrl, L"https://new.example/ä?q=1");
    EXPECT_EQ(header.mTitle, L"Keeps its title");
    EXPECT_EQ(Read(id).KeyText_(), L"Keeps its title");

    // Shown again, the view has the new address.
    CHtmlRenderer* again = Shown(id);
    EXPECT_EQ(again->mAddress->GetValue(), L"https://new.example/ä?q=1");
}

TEST_F(HtmlViewTest, ARevisionIsRefusedWithTheBoxAndTheAddressStillSaved)
{
    const uint32_t id = StoredPage(L"http://old.example/", L"Page title");
    CHtmlRenderer* view = Shown(id);
    view->mAddress->SetValue("http://new.example/");
    DialogScript script;
    script.MessageBox(wxID_OK, "Page title");
    ASSERT_EQ(view->Save(true).mResult, RESULT_OK);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].message.Contains("does not support revisions"));
    EXPECT_EQ(StoredHeader(Blob(id)).mOriginalUrl, L"http://new.example/");
}

namespace
{

enum class Expect
{
    Inside,  // shown in the view, nothing launched
    Browser, // cancelled, handed to the desktop as an address
    Refused, // cancelled, nothing launched
};

struct NavigationCase
{
    const char* name;
    // "@" stands for the page's own folder.
    const char* url;
    Expect expect;
};

} // namespace

TEST_F(HtmlViewTest, NavigationsStayInsideOnlyForThePagesOwnFolder)
{
    const uint32_t id = StoredPage(L"https://example.org/page");
    CHtmlRenderer* view = Shown(id);
    const wxString folder = view->mDocument.mTempDir;
    const wxString page = view->GetShownFile();
    ASSERT_FALSE(folder.empty());

    const NavigationCase cases[] = {
        {"the page itself", "file://@/PAGE", Expect::Inside},
        {"an anchor of the page", "file://@/PAGE#part", Expect::Inside},
        {"another file of the folder", "file://@/1_style.css", Expect::Inside},
        {"a file in a sub-folder", "file://@/sub/frame.html", Expect::Inside},
        {"an empty page", "about:blank", Expect::Inside},
        {"up and out of the folder", "file://@/../secret.html", Expect::Refused},
        {"a sibling folder sharing the name's start", "file://@x/page.html", Expect::Refused},
        {"a file elsewhere", "file:///etc/passwd", Expect::Refused},
        {"a file on another host", "file://server/share/page.html", Expect::Refused},
        {"a script", "javascript:alert(1)", Expect::Refused},
        {"inline data", "data:text/html,<p>x</p>", Expect::Refused},
        {"a program's own scheme", "ssh://example.org/", Expect::Refused},
        {"a web address", "http://example.org/a", Expect::Browser},
        {"a secure address in capitals", "HTTPS://example.org/b", Expect::Browser},
        {"a file-transfer address", "ftp://example.org/c", Expect::Browser},
        {"a web address that mentions mail", "http://example.org/?to=mailto:x@y", Expect::Browser},
        {"a mail address", "mailto:someone@example.org", Expect::Browser},
    };
    for (const NavigationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        wxString url = wxString::FromUTF8(c.url);
        url.Replace("PAGE", wxFileName(page).GetFullName());
        url.Replace("@", wxString::FromUTF8(Escaped(folder)));
        RecordingLauncher launcher;
        wxWebViewEvent event(wxEVT_WEBVIEW_NAVIGATING, CHtmlRenderer::kBrowserId, url, wxString());
        event.SetEventObject(view->mBrowser);
        view->mBrowser->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(event.IsAllowed(), c.expect == Expect::Inside) << url;
        // An event that did not come from a followed link hands nothing to the desktop.
        EXPECT_TRUE(launcher.Records().empty()) << url;
        if (c.expect != Expect::Browser)
            continue;
        // The same address as a link that the user follows goes to the desktop's program, and the page
        // stays.
        const wxString click = "(function(){var a = document.createElement('a'); a.href = " +
                               wxString(Browser::ScriptStringLiteral(url.ToStdWstring())) +
                               "; a.textContent = 'link'; document.body.appendChild(a); a.click(); "
                               "return 'clicked';})()";
        EXPECT_EQ(Evaluate(view, click), "clicked");
        ASSERT_TRUE(PumpUntil([&] { return !launcher.Records().empty(); }, std::chrono::milliseconds(10000)));
        ASSERT_EQ(launcher.Records().size(), 1u);
        EXPECT_EQ(launcher.Records()[0].kind, LaunchRecord::Kind::Address);
        EXPECT_EQ(wxString(launcher.Records()[0].target).Lower(), url.Lower());
        EXPECT_EQ(Evaluate(view, "document.getElementById('text') ? 'kept' : 'gone'"), "kept");
    }
}

TEST_F(HtmlViewTest, AClickedWebLinkOpensInTheDesktopsBrowserAndThePageStays)
{
    const uint32_t id = StoredPage(L"https://example.org/page");
    CHtmlRenderer* view = Shown(id);
    RecordingLauncher launcher;
    Evaluate(view, "document.getElementById('web').click(); 1");
    ASSERT_TRUE(PumpUntil([&] { return !launcher.Records().empty(); }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(launcher.Records()[0].target, L"https://example.org/more");
    PumpEvents();
    EXPECT_EQ(Evaluate(view, "document.getElementById('text') ? 'kept' : 'gone'"), "kept");
}

// Frames load with the page, before the user did anything: a frame from the web never opens the desktop's
// browser, and frames of the page's own folder are shown only when the settings allow frames.
TEST_F(HtmlViewTest, FramesFollowTheSettingAndNeverLaunchAnything)
{
    for (const bool framesOn : {false, true})
    {
        SCOPED_TRACE(framesOn ? "frames on" : "frames off");
        mApplication.mSettings.SetPageSetting(L"EnableFrames", framesOn ? 1 : 0);
        const uint32_t id = AddItem(L"Framed", kTypeHtml);
        {
            DocumentInitStruct init = Init(id);
            CHtmlDocument document(&init);
            ASSERT_FALSE(IsError(document.Load()));
            document.mTitle = L"Framed";
            ASSERT_FALSE(IsError(document.StorePage(MakeZip(
                {{"index.html", "<body><iframe src='1_side.html'></iframe>"
                                "<iframe src='https://example.org/advert'></iframe>"
                                "<iframe src='file:///etc/hostname'></iframe><p id='ready'>end</p></body>"},
                 {"1_side.html", "<p>side</p>"}}))));
        }
        LogCapture log;
        RecordingLauncher launcher;
        CHtmlRenderer* view = Shown(id);
        PumpEvents();
        EXPECT_TRUE(launcher.Records().empty());
        EXPECT_EQ(log.Has("Frame not shown: file://" + Escaped(view->mDocument.mTempDir) + "/1_side.html"),
                  !framesOn);
        EXPECT_TRUE(log.Has("Frame not shown: https://example.org/advert"));
        EXPECT_TRUE(log.Has("Frame not shown: file:///etc/hostname"));
        view->Destroy();
    }
}

// A stored page's own refresh, late enough to come after the page has loaded, neither opens the desktop's
// browser nor asks the server for anything.
TEST_F(HtmlViewTest, ALateRefreshOfThePageStartsNoProgram)
{
    LoopbackHttpServer server(true);
    server.Set("/next", "<p>next</p>");
    const uint32_t id = AddItem(L"Refreshing", kTypeHtml);
    {
        DocumentInitStruct init = Init(id);
        CHtmlDocument document(&init);
        ASSERT_FALSE(IsError(document.Load()));
        document.mTitle = L"Refreshing";
        ASSERT_FALSE(IsError(document.StorePage(MakeZip(
            {{"index.html", "<html><head><meta http-equiv='refresh' content='1; url=" + server.Url("/next") +
                                "'></head><body><p id='ready'>end</p></body></html>"}}))));
    }
    LogCapture log;
    RecordingLauncher launcher;
    CHtmlRenderer* view = Shown(id);
    const wxString shown = Evaluate(view, "document.URL");
    PumpUntil([&] { return log.Has("Not opened, the page itself asked for it: " + server.Url("/next")); },
              std::chrono::milliseconds(5000));
    PumpUntil([] { return false; }, std::chrono::milliseconds(500));
    for (const LaunchRecord& record : launcher.Records())
        ADD_FAILURE() << "opened " << WideToUtf8(record.target);
    for (const std::string& target : server.Targets())
        ADD_FAILURE() << "asked " << target;
    EXPECT_TRUE(log.Has("Not opened, the page itself asked for it: " + server.Url("/next")));
    EXPECT_EQ(Evaluate(view, "document.URL"), shown);
}

// A stored page shows what it stores: the references it could not keep ask no server until the strip's
// button is clicked, which loads exactly them, for this showing only.
TEST_F(HtmlViewTest, RemoteObjectsOfAStoredPageWaitForTheStripsButton)
{
    LoopbackHttpServer server(true);
    const std::set<std::string> remote = {"/pic.png", "/style.css", "/sheet.png"};
    for (const std::string& path : remote)
        server.Set(path, "x");
    const uint32_t id = AddItem(L"Remote", kTypeHtml);
    {
        DocumentInitStruct init = Init(id);
        CHtmlDocument document(&init);
        ASSERT_FALSE(IsError(document.Load()));
        document.mTitle = L"Remote";
        ASSERT_FALSE(IsError(document.StorePage(
            MakeZip({{"index.html", "<html><head><link rel='stylesheet' href='" + server.Url("/style.css") +
                                        "'><link rel='stylesheet' href='1_own.css'></head><body>"
                                        "<img src='" +
                                        server.Url("/pic.png") +
                                        "'><div class='back'>x</div>"
                                        "<p id='ready'>end</p></body></html>"},
                     {"1_own.css", ".back { background: url('" + server.Url("/sheet.png") + "'); }"}}))));
    }
    CHtmlRenderer* view = Shown(id);
    Browser::CRemoteContentStrip* strip = view->GetRemoteContentStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return strip->IsShown(); }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(strip->GetText()->GetLabel(), "Remote pictures and styles of this page are not shown.");
    // Between the address strip and the page, covering neither.
    EXPECT_EQ(strip->GetRect().GetTop(), view->StripHeight());
    EXPECT_EQ(view->mBrowser->GetRect().GetTop(), strip->GetRect().GetBottom() + 1);
    PumpUntil([] { return false; }, std::chrono::milliseconds(1500));
    for (const std::string& target : server.Targets())
        ADD_FAILURE() << "asked before the button: " << target;
    Picture(*mFrame, "web_page_remote_blocked");

    wxUIActionSimulator input;
    mFrame->Raise();
    input.MouseMove(strip->GetLoadButton()->GetScreenRect().GetPosition() + wxPoint(5, 5));
    PumpEvents();
    input.MouseClick();
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            const std::vector<std::string> targets = server.Targets();
            return std::set<std::string>(targets.begin(), targets.end()) == remote;
        },
        std::chrono::milliseconds(15000)));
    PumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_FALSE(strip->IsShown());
    EXPECT_EQ(view->mBrowser->GetRect().GetTop(), view->StripHeight());
    for (const std::string& target : server.Targets())
        EXPECT_TRUE(remote.count(target)) << "not the page's: " << target;

    // Shown again, the page holds them back again.
    const size_t asked = server.Targets().size();
    ASSERT_EQ(view->Load().mResult, RESULT_OK);
    EXPECT_TRUE(view->WaitDocumentComplete(20000));
    EXPECT_TRUE(PumpUntil([&] { return strip->IsShown(); }, std::chrono::milliseconds(10000)));
    PumpUntil([] { return false; }, std::chrono::milliseconds(1000));
    EXPECT_EQ(server.Targets().size(), asked);
}

// A page stored from a web archive is shown from its unpacked root page, with the pictures it names by
// Content-Location and by cid:; saving the item keeps the stored archive as it is.
TEST_F(HtmlViewTest, APageStoredFromAWebArchiveIsShownWithItsPictures)
{
    const std::string png = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAYAAAC56t6BAAAAEklEQVR42mP8z8DAwMDAxAAFAAkAAQ2n"
                            "DawAAAAASUVORK5CYII=";
    const std::string archive = "From: <Saved by a browser>\r\nSubject: Archived\r\nMIME-Version: 1.0\r\n"
                                "Content-Type: multipart/related; boundary=\"B\"; type=\"text/html\"\r\n\r\n"
                                "--B\r\nContent-Type: text/html; charset=\"utf-8\"\r\n"
                                "Content-Location: http://example.org/page.html\r\n\r\n"
                                "<html><body><p id='text'>Archived apples</p>"
                                "<img id='byLocation' src='http://example.org/pics/one.png'>"
                                "<img id='byId' src='cid:two@archive'><p id='ready'>end</p></body></html>\r\n"
                                "--B\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
                                "Content-Location: http://example.org/pics/one.png\r\n\r\n" +
                                png +
                                "\r\n"
                                "--B\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
                                "Content-ID: <two@archive>\r\n\r\n" +
                                png + "\r\n--B--\r\n";
    const uint32_t id = AddItem(L"Archived", kTypeHtml);
    {
        DocumentInitStruct init = Init(id);
        CHtmlDocument document(&init);
        ASSERT_FALSE(IsError(document.Load()));
        document.mTitle = L"Archived";
        ASSERT_FALSE(IsError(document.StorePage(MakeZip({{"index.mht", archive}}))));
    }
    const std::string before = Blob(id);
    CHtmlRenderer* view = Shown(id);
    EXPECT_EQ(Evaluate(view, "document.getElementById('text').textContent"), "Archived apples");
    for (const char* picture : {"byLocation", "byId"})
    {
        SCOPED_TRACE(picture);
        const wxString size =
            wxString("(function(){var i = document.getElementById('") + picture +
            "'); return i.complete ? i.naturalWidth + 'x' + i.naturalHeight : 'loading';})()";
        EXPECT_TRUE(
            PumpUntil([&] { return Evaluate(view, size) != "loading"; }, std::chrono::milliseconds(10000)));
        EXPECT_EQ(Evaluate(view, size), "2x3");
    }
    // Shown from the view's own folder, not from the document's.
    ASSERT_FALSE(view->GetViewFolder().empty());
    EXPECT_TRUE(view->GetShownFile().StartsWith(view->GetViewFolder() + "/"));
    EXPECT_FALSE(view->GetRemoteContentStrip()->IsShown());
    wxArrayString terms;
    terms.Add("apples");
    view->HighlightSearch(terms);
    EXPECT_EQ(Evaluate(view, "document.querySelectorAll('span.korvel-search-hit').length"), "1");

    view->mAddress->SetValue("http://example.org/page.html");
    {
        DialogScript script;
        ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    }
    const std::string after = Blob(id);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(SIZE_HTML_HEADER), before.substr(SIZE_HTML_HEADER));
    const wxString folder = view->GetViewFolder();
    view->Destroy();
    PumpEvents();
    EXPECT_FALSE(wxFileName::DirExists(folder));
}

TEST_F(HtmlViewTest, SearchedWordsAreMarkedInThePage)
{
    const uint32_t id = StoredPage(L"");
    CHtmlRenderer* view = View(id);
    ASSERT_EQ(view->Load().mResult, RESULT_OK);
    // Right after Load: the view waits for the page itself.
    wxArrayString terms;
    terms.Add("apple");
    terms.Add("tree");
    view->HighlightSearch(terms);
    EXPECT_EQ(Evaluate(view, "document.querySelectorAll('span.korvel-search-hit').length"), "3");

    // No words: nothing is marked and nothing else changes.
    CHtmlRenderer* other = Shown(StoredPage(L""));
    other->HighlightSearch(wxArrayString());
    EXPECT_EQ(Evaluate(other, "document.querySelectorAll('span.korvel-search-hit').length"), "0");
}

TEST_F(HtmlViewTest, TheReportButtonOpensTheReportOnlyWhenObjectsAreMissing)
{
    CHtmlRenderer* view = Shown(StoredPage(L"http://example.org/"));
    const auto click = [&]
    {
        wxCommandEvent event(wxEVT_BUTTON, CHtmlRenderer::kReportButtonId);
        event.SetEventObject(view->mReportButton);
        view->mReportButton->GetEventHandler()->ProcessEvent(event);
    };
    {
        DialogScript script; // nothing to report, no dialog
        click();
    }
    view->mDocument.mFailedObjects = {"http://example.org/a.png", "/home/pages/b.css"};
    DialogScript script;
    int rows = 0;
    script.Dialog<CReportDialogHtml>(
        [&](CReportDialogHtml& report)
        {
            rows = report.GetList()->GetItemCount();
            return wxID_OK;
        },
        "HTML import report");
    click();
    EXPECT_EQ(rows, 2);
}

TEST_F(HtmlViewTest, AnEmptyItemAsksForItsPageEveryTimeUntilOneIsImported)
{
    const uint32_t id = AddItem(L"-", kTypeHtml);
    for (int time = 0; time < 2; ++time)
    {
        SCOPED_TRACE(time);
        CHtmlRenderer* view = View(id);
        DialogScript script;
        script.Dialog<CHtmlImportOptionsDialog>(wxID_CANCEL);
        EXPECT_EQ(view->Load().mResult, RESULT_OK);
        EXPECT_TRUE(view->GetShownFile().empty());
        // Without a stored page there is no header to keep an address in: nothing to type, nothing to save.
        EXPECT_FALSE(view->mAddress->IsEnabled());
        EXPECT_FALSE(view->IsDirty());
        EXPECT_FALSE(view->mReportButton->IsEnabled());
        view->Destroy();
    }
    EXPECT_TRUE(Blob(id).empty());
    EXPECT_EQ(Read(id).KeyText_(), L"-");
}

// The whole flow on a page saved on disk with one of its pictures missing. It needs the document's import,
// which may be missing from a build.
TEST_F(HtmlViewTest, AnEmptyItemImportsAPageFromDiskAndShowsIt)
{
    {
        const uint32_t probe = AddItem(L"probe", kTypeHtml);
        DocumentInitStruct init = Init(probe);
        CHtmlDocument document(&init);
        if (document.Import(wxString::FromUTF8(mDir.File("nothing.html"))).mResult == ERR_NOT_IMPLEMENTED)
            GTEST_SKIP() << "the web-page document cannot import in this build";
    }
    const std::string saved = mDir.File("saved page #1");
    ::mkdir(saved.c_str(), 0700);
    {
        std::ofstream(saved + "/page.html")
            << "<html><head><title>Imported title</title></head><body><p id='text'>kiwi orchard</p>"
               "<img src='there.png'><img src='missing.png'><p id='ready'>end</p></body></html>";
        std::ofstream(saved + "/there.png") << "not really a picture";
    }
    const uint32_t id = AddItem(L"-", kTypeHtml);
    CHtmlRenderer* view = View(id);
    {
        DialogScript script;
        script.Interact<CHtmlImportOptionsDialog>(
            [&](CHtmlImportOptionsDialog& options)
            {
                options.mFile->SetValue(wxString::FromUTF8(saved + "/page.html"));
                PressButton(options, CHtmlImportOptionsDialog::kImportFileId);
            });
        ASSERT_EQ(view->Load().mResult, RESULT_OK);
    }
    ASSERT_FALSE(view->GetShownFile().empty());
    ASSERT_TRUE(view->WaitDocumentComplete(20000));
    EXPECT_EQ(Evaluate(view, "document.getElementById('text').textContent"), "kiwi orchard");
    EXPECT_EQ(Read(id).KeyText_(), L"Imported title");
    EXPECT_EQ(view->mAddress->GetValue(), wxString::FromUTF8(saved + "/page.html"));
    EXPECT_TRUE(view->mReportButton->IsEnabled());
    ASSERT_EQ(view->mDocument.mFailedObjects.size(), 1u);
    EXPECT_TRUE(view->mDocument.mFailedObjects[0].EndsWith("missing.png"));

    // Shown again, the stored page comes without a question and without a report.
    CHtmlRenderer* again = Shown(id);
    EXPECT_FALSE(again->GetShownFile().empty());
    EXPECT_FALSE(again->mReportButton->IsEnabled());
}

// The view imports a page from disk with the box of the import options as the user left it: unticked, a
// picture beside the page's folder stays out and the report names it with its notice; ticked, it comes.
TEST_F(HtmlViewTest, ThePageFromDiskBringsFilesOutsideItsFolderOnlyWhenTheBoxIsTicked)
{
    const std::string site = mDir.File("scoped site");
    ::mkdir(site.c_str(), 0700);
    ::mkdir((site + "/page").c_str(), 0700);
    std::ofstream(site + "/beside.png") << "beside picture";
    std::ofstream(site + "/page/page.html") << "<html><head><title>Scoped</title></head><body><img "
                                               "src='../beside.png'><p>words</p></body></html>";
    for (const bool ticked : {false, true})
    {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        const uint32_t id = AddItem(L"-", kTypeHtml);
        CHtmlRenderer* view = View(id);
        {
            DialogScript script;
            script.Interact<CHtmlImportOptionsDialog>(
                [&](CHtmlImportOptionsDialog& options)
                {
                    options.mCopyOutside->SetValue(ticked);
                    options.mFile->SetValue(wxString::FromUTF8(site + "/page/page.html"));
                    PressButton(options, CHtmlImportOptionsDialog::kImportFileId);
                });
            ASSERT_EQ(view->Load().mResult, RESULT_OK);
        }
        EXPECT_EQ(view->mReportButton->IsEnabled(), !ticked);
        if (!ticked)
        {
            std::vector<std::pair<wxString, wxString>> rows;
            DialogScript script;
            script.Dialog<CReportDialogHtml>(
                [&](CReportDialogHtml& report)
                {
                    for (long row = 0; row < report.GetList()->GetItemCount(); ++row)
                        rows.emplace_back(report.GetList()->GetItemText(row, 0),
                                          report.GetList()->GetItemText(row, 1));
                    return wxID_OK;
                },
                "HTML import report");
            wxCommandEvent event(wxEVT_BUTTON, CHtmlRenderer::kReportButtonId);
            event.SetEventObject(view->mReportButton);
            view->mReportButton->GetEventHandler()->ProcessEvent(event);
            EXPECT_EQ(rows, (std::vector<std::pair<wxString, wxString>>{
                                {"../beside.png", "not copied: outside the page's folder"}}));
        }
        const std::string folder = mDir.File(ticked ? "exported ticked" : "exported unticked");
        ::mkdir(folder.c_str(), 0700);
        DocumentInitStruct init = Init(id);
        CHtmlDocument stored(&init);
        ASSERT_EQ(stored.Export(wxString::FromUTF8(folder)).mResult, RESULT_OK);
        bool found = false;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            std::ifstream in(entry.path());
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            found = found || bytes == "beside picture";
        }
        EXPECT_EQ(found, ticked);
        view->Destroy();
    }
}

TEST_F(HtmlViewTest, AReadOnlyViewNeverImportsAndNeverBecomesDirty)
{
    const uint32_t empty = AddItem(L"-", kTypeHtml);
    CHtmlRenderer* view = View(empty, true);
    {
        DialogScript script; // no import dialog
        EXPECT_EQ(view->Load().mResult, RESULT_OK);
    }
    EXPECT_TRUE(view->GetShownFile().empty());
    EXPECT_FALSE(view->mAddress->IsEnabled());

    CHtmlRenderer* stored = Shown(StoredPage(L"http://example.org/"), true);
    EXPECT_FALSE(stored->mAddress->IsEnabled());
    EXPECT_EQ(stored->mAddress->GetValue(), "http://example.org/");
    EXPECT_FALSE(stored->IsDirty());
}

namespace
{

struct FailedImportCase
{
    const char* name;
    const char* source;
    bool fromFile; // typed into the file field, else into the address field
    const char* message;
};

} // namespace

// Both sources fail: nothing listens on port 1, and the file is not there.
TEST_F(HtmlViewTest, AFailedImportTellsWhichKindOfSourceFailed)
{
    const FailedImportCase cases[] = {
        {"a web address written in capitals", "HTTPS://127.0.0.1:1/page.html", false,
         "Could not import the web page."},
        {"a file on disk", "/nonexistent/folder/page.html", true, "Could not import HTML file."},
        {"a file whose folder is named after the web", "/nonexistent/httpdocs/page.html", true,
         "Could not import HTML file."},
    };
    for (const FailedImportCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t id = AddItem(L"-", kTypeHtml);
        CHtmlRenderer* view = View(id);
        DialogScript script;
        script.Interact<CHtmlImportOptionsDialog>(
            [&](CHtmlImportOptionsDialog& options)
            {
                wxTextCtrl* field = c.fromFile ? options.mFile : options.mAddress;
                field->SetValue(wxString::FromUTF8(c.source));
                PressButton(options, c.fromFile ? CHtmlImportOptionsDialog::kImportFileId
                                                : CHtmlImportOptionsDialog::kImportAddressId);
            });
        script.MessageBox(wxID_OK, "Error");
        EXPECT_TRUE(IsError(view->Load()));
        ASSERT_EQ(script.Shown().size(), 2u);
        EXPECT_TRUE(script.Shown()[1].message.StartsWith(c.message)) << script.Shown()[1].message;
        EXPECT_TRUE(view->GetShownFile().empty());
        EXPECT_FALSE(view->mAddress->IsEnabled());
        EXPECT_FALSE(view->mImporting);
        view->Destroy();
    }
}

TEST(HtmlImportOptionsDialogTest, EachImportButtonFollowsItsField)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "options");
    auto* options = new CHtmlImportOptionsDialog(frame);
    // The preset address alone does not enable its button.
    EXPECT_EQ(options->mAddress->GetValue(), "http://");
    EXPECT_FALSE(options->mImportAddress->IsEnabled());
    EXPECT_FALSE(options->mImportFile->IsEnabled());
    options->mAddress->SetValue("http://example.org/");
    EXPECT_TRUE(options->mImportAddress->IsEnabled());
    options->mAddress->SetValue(wxString());
    EXPECT_FALSE(options->mImportAddress->IsEnabled());
    options->mFile->SetValue("/home/page.html");
    EXPECT_TRUE(options->mImportFile->IsEnabled());
    options->mFile->SetValue(wxString());
    EXPECT_FALSE(options->mImportFile->IsEnabled());
    frame->Destroy();
}

TEST(HtmlReportDialogTest, EachFailedObjectGetsTheNoticeOfItsKind)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "report");
    auto* report = new CReportDialogHtml(frame, "HTML import report");
    report->Init({"http://example.org/a.png", "ftp://example.org/b.css", "/home/pages/c.png"});
    ASSERT_EQ(report->GetList()->GetItemCount(), 3);
    const char* notices[] = {"Object not local.", "Object not local.", "Object could not be found."};
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(report->GetList()->GetItemText(row, 1), notices[row]) << row;
    EXPECT_EQ(report->GetList()->GetItemText(2, 0), "/home/pages/c.png");
    frame->Destroy();
}
