// The e-mail view in a window on real databases, with korvel.kvp loaded by the host's plug-in manager: plain
// and HTML messages shown (the header block read back from the page), searched words marked, where each
// kind of link goes, remote pictures and styles held back until the strip's button is clicked (against a
// recording server on 127.0.0.1), the four commands through the recording launcher and the choosers, a new
// item's import or explanation, and the view's copies gone once the view is.
#include <gtest/gtest.h>

#include <set>

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include "browser_test_page.h"
#include "dialog_script.h"
#include "email_document.h"
#include "email_renderer.h"
#include "ie_html_win.h"
#include "import_export_test_env.h"
#include "loopback_server.h"
#include "msg_file_writer.h"
#include "recording_launcher.h"
#include "remote_content_strip.h"
#include "screenshot.h"
#include "script_text.h"

namespace Korvel::Testing
{

namespace
{

using BrowserTesting::Evaluate;

const std::string kPlain =
    "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nCc: Carl <carl@example.org>\r\n"
    "Subject: <b>Fish</b> & chips &lt;3\r\nDate: Tue, 01 Mar 2022 10:20:30 +0000\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n\r\n"
    "Zebra crossing: a < b && c > d\r\n<script>document.title='run'</script> zebra ZEBRA\r\n";

// An HTML message with a picture of its own, links of every kind and three attachments.
const std::string kHtml =
    "From: shop@example.org\r\nTo: c@example.org\r\nSubject: Offer\r\nMIME-Version: 1.0\r\n"
    "Date: Wed, 02 Mar 2022 08:00:00 +0000\r\n"
    "Content-Type: multipart/mixed; boundary=\"M\"\r\n\r\n"
    "--M\r\nContent-Type: multipart/related; boundary=\"R\"\r\n\r\n"
    "--R\r\nContent-Type: text/html; charset=iso-8859-1\r\n\r\n"
    "<html><body><p id=\"text\">Fr\xFChst\xFC"
    "ck: zebra Zebra ZEBRA</p>"
    "<a id=\"web\" href=\"http://example.org/page\">web</a> <a id=\"mail\" "
    "href=\"mailto:ann@example.org\">mail</a>"
    " <a id=\"file\" href=\"file:///etc/hostname\">file</a> <a id=\"script\" "
    "href=\"javascript:void(0)\">s</a>"
    "<img id=\"pic\" src=\"cid:pic1@example.org\"></body></html>\r\n"
    "--R\r\nContent-Type: image/png\r\nContent-ID: <pic1@example.org>\r\nContent-Transfer-Encoding: "
    "base64\r\n\r\n"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==\r\n"
    "--R--\r\n"
    "--M\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"a.txt\"\r\n\r\nfirst\r\n"
    "--M\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"b.txt\"\r\n\r\nsecond\r\n"
    "--M\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"c.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nAAECAwQ=\r\n--M--\r\n";

const wxString kCellsScript = "Array.prototype.map.call(document.querySelectorAll('table td'), function(td) {"
                              "return td.textContent.trim(); }).join('|')";
const wxString kMarksScript =
    wxString("document.getElementsByClassName('") + Browser::SearchHitClass + "').length";

std::string ReadFile(const wxString& path)
{
    std::ifstream in(WideToUtf8(path.ToStdWstring()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const wxString& path)
{
    return !path.empty() && std::filesystem::exists(std::filesystem::path(WideToUtf8(path.ToStdWstring())));
}

class EmailViewTest : public ImportExportTest
{
protected:
    static void SetUpTestSuite() { BrowserTesting::AllowWebKitAsRoot(); }

    void SetUp() override
    {
        ImportExportTest::SetUp();
        // The attachments stay in the stored message, where the view finds them.
        mApp.mSettings.mLongs[std::wstring(L"Plugins/") + kTypeEmail + L"/KeepAttachmentsInline"] = 1;
        mApp.mSettings.mLongs[std::wstring(L"Plugins/") + kTypeEmail + L"/AddAttachmentsAsChildren"] = 0;
    }

    uint32_t Import(const std::string& bytes)
    {
        const std::string path = mDir.File("in.eml");
        WriteFile(path, bytes);
        const uint32_t id = AddItem(L"-", kTypeEmail);
        DocumentInitStruct init;
        init.mApplication = &mApp;
        init.mItemId = id;
        CEmailDocument document(&init);
        EXPECT_EQ(document.Load().mResult, RESULT_OK);
        EXPECT_EQ(document.Import(wxString::FromUTF8(path)).mResult, RESULT_OK);
        return id;
    }

    CEmailRenderer* NewView(uint32_t id, bool readOnly = false)
    {
        RendererInitStruct init;
        init.mApplication = &mApp;
        init.mItemId = id;
        init.mParent = mFrame;
        init.mId = wxID_ANY;
        init.mSize = wxSize(780, 560);
        init.mReadOnly = readOnly;
        auto* view = new CEmailRenderer(&init);
        view->SetSize(0, 0, 780, 560);
        EXPECT_NE(view->GetBrowser(), nullptr);
        return view;
    }

    // The view of the item, loaded, once its page shows what the probe looks for.
    CEmailRenderer* Show(uint32_t id, const wxString& probe)
    {
        CEmailRenderer* view = NewView(id);
        EXPECT_EQ(view->Load().mResult, RESULT_OK);
        EXPECT_TRUE(WaitFor(view, probe, "true")) << probe;
        return view;
    }

    // The view's own changes of the page are waited out first: a script of the test runs in an event loop
    // of its own, and one of the view's that started in it would cross its answer.
    static bool WaitFor(CEmailRenderer* view, const wxString& script, const wxString& expected)
    {
        return PumpUntil(
            [&]
            {
                return !view->HasPendingActions() && !view->GetBrowser()->IsBusy() &&
                       Evaluate(view->GetBrowser(), script) == expected;
            },
            std::chrono::milliseconds(20000));
    }

    static void Click(CEmailRenderer* view, int id)
    {
        wxButton* button = view->GetButton(id);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    static void Picture(wxWindow& window, const char* name)
    {
        if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
            SaveScreenshot(window, ScreenshotPath(name));
    }
};

const wxString kPlainShown = "document.querySelector('pre') !== null";
const wxString kHeaderShown = "window.korvelEmailHeader === true && document.getElementById('pic') !== null";

TEST_F(EmailViewTest, APlainMessageIsShownUnderItsHeaderBlockWithEveryTextAsWritten)
{
    const uint32_t id = Import(kPlain);
    CEmailRenderer* view = Show(id, kPlainShown);
    Picture(*mFrame, "email_view_plain");
    const CEmailDocument& document = view->mDocument;
    const wxString cells = "<b>Fish</b> & chips &lt;3|From:|" +
                           document.GetFieldString(CEmailDocument::FIELD_FROM) + "|To:|bob@example.org|CC:|" +
                           document.GetFieldString(CEmailDocument::FIELD_CC) + "|Sent:|" +
                           document.GetFieldDate(CEmailDocument::FIELD_SENT_ON) + "|Received:|" +
                           document.GetFieldDate(CEmailDocument::FIELD_RECEIVED_TIME);
    EXPECT_EQ(Evaluate(view->GetBrowser(), kCellsScript), cells);
    EXPECT_TRUE(cells.Contains("Ann <ann@example.org>")) << cells;
    // The body's markup is text: no element of it reached the page, no script of it ran.
    wxString body = document.GetTextBody();
    body.Replace("\r\n", "\n");
    EXPECT_EQ(Evaluate(view->GetBrowser(), "document.querySelector('pre').textContent"), body);
    EXPECT_EQ(Evaluate(view->GetBrowser(), "document.querySelectorAll('b, script').length"), "0");
    EXPECT_EQ(Evaluate(view->GetBrowser(), "document.title"), "");
    // A built page is no file of the view's: nothing was unpacked.
    EXPECT_TRUE(view->GetShownFile().empty());
    EXPECT_FALSE(view->GetButton(CEmailRenderer::kAttachmentsId)->IsShown());
    // Without the attachments' button, View source follows Export message.
    wxButton* exportButton = view->GetButton(CEmailRenderer::kExportId);
    EXPECT_EQ(view->GetButton(CEmailRenderer::kViewSourceId)->GetPosition().x,
              exportButton->GetPosition().x + exportButton->GetSize().x + 20);
    EXPECT_EQ(view->GetBrowser()->GetParent()->GetPosition(), wxPoint(0, 40));
    EXPECT_EQ(view->Save(true).mResult, RESULT_OK);
    EXPECT_FALSE(view->IsDirty());
    view->Delete();
}

TEST_F(EmailViewTest, AnHtmlMessageIsUnpackedLoadedAndGetsItsHeaderBlockOnce)
{
    const uint32_t id = Import(kHtml);
    CEmailRenderer* view = Show(id, kHeaderShown);
    Picture(*mFrame, "email_view_html");
    wxWebView* browser = view->GetBrowser();
    EXPECT_EQ(Evaluate(browser, "document.body.firstElementChild.tagName"), "TABLE");
    EXPECT_EQ(Evaluate(browser, "document.querySelectorAll('table').length"), "1");
    const wxString cells = Evaluate(browser, kCellsScript);
    EXPECT_TRUE(cells.StartsWith("Offer|From:|shop@example.org|To:|c@example.org|Sent:|")) << cells;
    // The text in its own charset, and the picture from the view's folder, loaded.
    EXPECT_EQ(Evaluate(browser, "document.getElementById('text').textContent"),
              wxString::FromUTF8("Fr\xC3\xBChst\xC3\xBC"
                                 "ck: zebra Zebra ZEBRA"));
    EXPECT_TRUE(WaitFor(view, "document.getElementById('pic').naturalWidth", "1"));
    const wxString shown = view->GetShownFile();
    EXPECT_TRUE(shown.StartsWith(view->GetTempFolder() + "/")) << shown;
    EXPECT_TRUE(Exists(shown));
    // A second run of the block's script on the same page adds nothing.
    wxButton* attachments = view->GetButton(CEmailRenderer::kAttachmentsId);
    EXPECT_TRUE(attachments->IsShown());
    EXPECT_EQ(attachments->GetLabel(), "Export attachments (3)");
    ASSERT_NE(attachments->GetToolTip(), nullptr);
    EXPECT_EQ(attachments->GetToolTip()->GetTip(), "a.txt\nb.txt\nc.bin");
    EXPECT_EQ(view->GetButton(CEmailRenderer::kViewSourceId)->GetPosition().x,
              attachments->GetPosition().x + attachments->GetSize().x + 20);
    view->Delete();
}

// The words are marked in any letter case, in the header block as well; a search that arrives just as the
// page has come in (while the block waits) still leaves the block in the page.
TEST_F(EmailViewTest, SearchedWordsAreMarkedAndTheHeaderBlockStays)
{
    const uint32_t plainId = Import(kPlain);
    CEmailRenderer* plain = NewView(plainId);
    ASSERT_EQ(plain->Load().mResult, RESULT_OK);
    plain->HighlightSearch(wxArrayString(1, "zebra"));
    EXPECT_TRUE(WaitFor(plain, kMarksScript, "3"));
    EXPECT_EQ(Evaluate(plain->GetBrowser(), "document.querySelector('pre').textContent.indexOf('ZEBRA') > 0"),
              "true");
    plain->Delete();

    const uint32_t htmlId = Import(kHtml);
    CEmailRenderer* html = NewView(htmlId);
    int searches = 0;
    mFrame->Bind(
        wxEVT_WEBVIEW_LOADED,
        [&](wxWebViewEvent& event)
        {
            event.Skip();
            if (event.GetURL().StartsWith("file:") && searches++ == 0)
            {
                wxArrayString words;
                words.Add("zebra");
                words.Add("offer");
                html->HighlightSearch(words);
            }
        },
        CIeHtmlWin::BrowserId);
    ASSERT_EQ(html->Load().mResult, RESULT_OK);
    EXPECT_TRUE(WaitFor(html, kMarksScript, "4"));
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(Evaluate(html->GetBrowser(), "window.korvelEmailHeader === true"), "true");
    EXPECT_EQ(Evaluate(html->GetBrowser(), "document.querySelectorAll('table').length"), "1");
    html->Delete();
}

struct NavigationCase
{
    const char* url; // "<shown>" stands for the shown page's own address
    bool allowed;
};

class EmailViewNavigationTest : public EmailViewTest, public testing::WithParamInterface<NavigationCase>
{
};

// What stays inside the view; an event that did not come from the browser (no link was followed) hands
// nothing to the desktop.
TEST_P(EmailViewNavigationTest, OnlyTheMessagesOwnPageStaysInside)
{
    const NavigationCase& c = GetParam();
    CEmailRenderer* view = Show(Import(kHtml), kHeaderShown);
    RecordingLauncher launcher;
    const wxString shownUrl = Evaluate(view->GetBrowser(), "document.URL");
    ASSERT_TRUE(shownUrl.StartsWith("file:///")) << shownUrl;
    const wxString url = std::string(c.url) == "<shown>" ? shownUrl : wxString::FromUTF8(c.url);
    wxWebViewEvent event(wxEVT_WEBVIEW_NAVIGATING, CIeHtmlWin::BrowserId, url, wxString());
    view->ProcessWindowEvent(event);
    EXPECT_EQ(event.IsAllowed(), c.allowed) << url;
    EXPECT_TRUE(launcher.Records().empty());
    view->Delete();
}

INSTANTIATE_TEST_SUITE_P(Cases, EmailViewNavigationTest,
                         testing::Values(NavigationCase{"about:blank", true}, NavigationCase{"<shown>", true},
                                         NavigationCase{"http://example.org/page", false},
                                         NavigationCase{"mailto:ann@example.org", false},
                                         NavigationCase{"javascript:alert(1)", false},
                                         NavigationCase{"file:///etc/hostname", false},
                                         NavigationCase{"x-custom:run", false}));

struct ClickCase
{
    const char* href;
    const wchar_t* launched; // the address handed to the desktop, empty for none
};

class EmailViewClickTest : public EmailViewTest, public testing::WithParamInterface<ClickCase>
{
};

// A link clicked in the page: web and mail addresses go to the desktop's programs, nothing else leaves,
// and the message stays shown.
TEST_P(EmailViewClickTest, AClickedLinkGoesToTheDesktopOrNowhere)
{
    const ClickCase& c = GetParam();
    CEmailRenderer* view = Show(Import(kHtml), kHeaderShown);
    RecordingLauncher launcher;
    const wxString before = Evaluate(view->GetBrowser(), "document.URL");
    const wxString click =
        "(function(){var a = document.createElement('a'); a.href = " +
        wxString(Browser::ScriptStringLiteral(wxString::FromUTF8(c.href).ToStdWstring())) +
        "; a.textContent = 'link'; document.body.appendChild(a); a.click(); return 'clicked';})()";
    EXPECT_EQ(Evaluate(view->GetBrowser(), click), "clicked");
    if (*c.launched)
    {
        EXPECT_TRUE(PumpUntil([&] { return !launcher.Records().empty(); }, std::chrono::milliseconds(10000)));
        ASSERT_EQ(launcher.Records().size(), 1u);
        EXPECT_EQ(launcher.Records()[0].kind, LaunchRecord::Kind::Address);
        EXPECT_EQ(launcher.Records()[0].target, c.launched);
    }
    else
    {
        PumpUntil([] { return false; }, std::chrono::milliseconds(500));
        EXPECT_TRUE(launcher.Records().empty()) << WideToUtf8(launcher.Records()[0].target);
    }
    EXPECT_EQ(Evaluate(view->GetBrowser(), "document.URL"), before);
    view->Delete();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmailViewClickTest,
    testing::Values(ClickCase{"http://example.org/page", L"http://example.org/page"},
                    ClickCase{"https://example.org/?q=mailto:x", L"https://example.org/?q=mailto:x"},
                    ClickCase{"mailto:ann@example.org", L"mailto:ann@example.org"},
                    ClickCase{"file:///etc/hostname", L""}, ClickCase{"x-custom:run", L""},
                    ClickCase{"javascript:document.title='run'", L""}));

// A message's own refresh and frame never make the desktop open anything when it is shown.
TEST_F(EmailViewTest, APagesOwnNavigationsNeverReachTheDesktop)
{
    const std::string mail =
        "From: a@example.org\r\nSubject: Auto\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
        "<html><head><meta http-equiv=\"refresh\" content=\"0; url=http://example.org/refresh\"></head>"
        "<body><p id=\"pic\">x</p><iframe src=\"http://example.org/frame\"></iframe>"
        "<iframe src=\"mailto:a@example.org\"></iframe></body></html>\r\n";
    RecordingLauncher launcher;
    CEmailRenderer* view = Show(Import(mail), kHeaderShown);
    const wxString shown = Evaluate(view->GetBrowser(), "document.URL");
    PumpUntil([] { return false; }, std::chrono::milliseconds(1500));
    for (const LaunchRecord& record : launcher.Records())
        ADD_FAILURE() << "opened " << WideToUtf8(record.target);
    EXPECT_EQ(Evaluate(view->GetBrowser(), "document.URL"), shown);
    view->Delete();
}

// An HTML message with remote pictures and styles of every usual kind beside a picture of its own.
std::string RemoteMessage(const LoopbackHttpServer& server)
{
    const std::string at = server.Url("");
    return "From: shop@example.org\r\nTo: c@example.org\r\nSubject: Tracked\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/related; boundary=\"R\"\r\n\r\n"
           "--R\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
           "<html><head><link rel=\"stylesheet\" href=\"" +
           at +
           "/style.css\">"
           "<style>@import url(\"" +
           at +
           "/import.css\");</style></head><body>"
           "<p id=\"text\">Offer</p><img id=\"pic\" src=\"cid:own@example.org\">"
           "<img src=\"" +
           at +
           "/pixel.gif\" width=\"1\" height=\"1\">"
           "<div style=\"width:9px;height:9px;background-image:url('" +
           at +
           "/bg.png')\"></div>"
           "</body></html>\r\n"
           "--R\r\nContent-Type: image/png\r\nContent-ID: <own@example.org>\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n"
           "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="
           "\r\n"
           "--R--\r\n";
}

const std::set<std::string> kRemoteObjects = {"/style.css", "/import.css", "/pixel.gif", "/bg.png"};

// Showing a message asks no server for anything: the strip says that remote pictures and styles are
// not shown; its button, clicked, loads exactly the message's own remote objects, for this showing only.
TEST_F(EmailViewTest, RemoteObjectsWaitForTheStripsButtonAndOnlyForThisShowing)
{
    LoopbackHttpServer server(true);
    for (const std::string& path : kRemoteObjects)
        server.Set(path, "x");
    CEmailRenderer* view = Show(Import(RemoteMessage(server)), kHeaderShown);
    Browser::CRemoteContentStrip* strip = view->GetRemoteContentStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return strip->IsShown(); }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(strip->GetText()->GetLabel(), "Remote pictures and styles of this message are not shown.");
    // The page lies below the strip, which covers none of it.
    EXPECT_GT(view->GetBrowser()->GetParent()->GetScreenRect().GetTop(), strip->GetScreenRect().GetBottom());
    PumpUntil([] { return false; }, std::chrono::milliseconds(1500));
    for (const std::string& target : server.Targets())
        ADD_FAILURE() << "asked before the button: " << target;
    EXPECT_EQ(Evaluate(view->GetBrowser(), "document.getElementById('pic').naturalWidth"), "1");
    Picture(*mFrame, "email_remote_blocked");

    wxUIActionSimulator input;
    mFrame->Raise();
    input.MouseMove(strip->GetLoadButton()->GetScreenRect().GetPosition() + wxPoint(5, 5));
    PumpEvents();
    input.MouseClick();
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            const std::vector<std::string> targets = server.Targets();
            return std::set<std::string>(targets.begin(), targets.end()) == kRemoteObjects;
        },
        std::chrono::milliseconds(15000)));
    EXPECT_TRUE(WaitFor(view, kHeaderShown, "true"));
    PumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_FALSE(strip->IsShown());
    for (const std::string& target : server.Targets())
        EXPECT_TRUE(kRemoteObjects.count(target)) << "not the message's: " << target;

    // The next showing holds them back again.
    const size_t asked = server.Targets().size();
    ASSERT_EQ(view->Load().mResult, RESULT_OK);
    EXPECT_TRUE(WaitFor(view, kHeaderShown, "true"));
    EXPECT_TRUE(PumpUntil([&] { return strip->IsShown(); }, std::chrono::milliseconds(10000)));
    PumpUntil([] { return false; }, std::chrono::milliseconds(1000));
    EXPECT_EQ(server.Targets().size(), asked);
    view->Delete();
}

// A message whose pictures are all its own shows no strip.
TEST_F(EmailViewTest, AMessageWithOnlyItsOwnPicturesShowsNoStrip)
{
    CEmailRenderer* view = Show(Import(kHtml), kHeaderShown);
    PumpUntil([&] { return !view->HasPendingActions(); }, std::chrono::milliseconds(5000));
    PumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_FALSE(view->GetRemoteContentStrip()->IsShown());
    view->Delete();
}

TEST_F(EmailViewTest, SendReplyAndViewSourceHandCopiesToTheDesktopAndAFailedSendIsSaid)
{
    CEmailRenderer* view = Show(Import(kHtml), kHeaderShown);
    const std::string stored = view->mDocument.GetMessageBytes();
    RecordingLauncher launcher;
    Click(view, CEmailRenderer::kSendReplyId);
    Click(view, CEmailRenderer::kViewSourceId);
    ASSERT_EQ(launcher.Records().size(), 2u);
    for (const LaunchRecord& record : launcher.Records())
    {
        EXPECT_EQ(record.kind, LaunchRecord::Kind::Document);
        EXPECT_EQ(ReadFile(record.target), stored);
        EXPECT_TRUE(wxString(record.target).StartsWith(view->GetTempFolder() + "/"));
    }
    // The mail program gets a mail file, the text editor a text file.
    EXPECT_TRUE(wxString(launcher.Records()[0].target).EndsWith(".eml"));
    EXPECT_TRUE(wxString(launcher.Records()[1].target).EndsWith(".txt"));

    launcher.AnswerWith(false);
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    Click(view, CEmailRenderer::kSendReplyId);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].message.StartsWith("Could not find an email program"))
        << script.Shown()[0].message;
    // Each copy is a file of its own: the first stays as the mail program got it.
    EXPECT_EQ(launcher.Records().size(), 3u);
    EXPECT_NE(launcher.Records()[2].target, launcher.Records()[0].target);
    EXPECT_EQ(ReadFile(launcher.Records()[0].target), stored);
    view->Delete();
}

TEST_F(EmailViewTest, ExportMessageAndAttachmentsWriteWhereTheChoosersSay)
{
    CEmailRenderer* view = Show(Import(kHtml), kHeaderShown);
    const std::string target = mDir.File("out.eml");
    const std::string folder = Folder("attachments");
    WriteFile(folder + "/a.txt", "already here");
    {
        DialogScript script;
        script.Interact<wxFileDialog>([&](wxFileDialog& d) { AcceptChooser(d, wxString::FromUTF8(target)); });
        script.Interact<wxDirDialog>([&](wxDirDialog& d) { AcceptChooser(d, wxString::FromUTF8(folder)); });
        Click(view, CEmailRenderer::kExportId);
        Click(view, CEmailRenderer::kAttachmentsId);
    }
    EXPECT_EQ(ReadFile(wxString::FromUTF8(target)), view->mDocument.GetMessageBytes());
    EXPECT_EQ(ReadFile(wxString::FromUTF8(folder + "/a.txt")), "already here");
    EXPECT_EQ(ReadFile(wxString::FromUTF8(folder + "/a (2).txt")), "first");
    EXPECT_EQ(ReadFile(wxString::FromUTF8(folder + "/b.txt")), "second");
    EXPECT_EQ(ReadFile(wxString::FromUTF8(folder + "/c.bin")), std::string("\0\1\2\3\4", 5));
    view->Delete();
}

// A folder the attachments cannot be written to (not even by the super-user): the failure is said, not
// passed over.
TEST_F(EmailViewTest, AFailedAttachmentExportIsSaid)
{
    CEmailRenderer* view = Show(Import(kHtml), kHeaderShown);
    DialogScript script;
    script.Interact<wxDirDialog>([&](wxDirDialog& d) { AcceptChooser(d, "/proc"); });
    script.MessageBox(wxID_OK, "Error");
    Click(view, CEmailRenderer::kAttachmentsId);
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_TRUE(script.Shown()[1].message.StartsWith("Could not export. ")) << script.Shown()[1].message;
    view->Delete();
}

TEST_F(EmailViewTest, TheViewsCopiesAreGoneOnceTheViewIs)
{
    CEmailRenderer* view = Show(Import(kHtml), kHeaderShown);
    RecordingLauncher launcher;
    Click(view, CEmailRenderer::kSendReplyId);
    Click(view, CEmailRenderer::kSendReplyId);
    Click(view, CEmailRenderer::kViewSourceId);
    const wxString folder = view->GetTempFolder();
    const wxString shown = view->GetShownFile();
    ASSERT_TRUE(Exists(folder));
    ASSERT_TRUE(Exists(shown));
    ASSERT_EQ(launcher.Records().size(), 3u);
    // Only this user reads the decrypted message.
    struct stat st;
    ASSERT_EQ(stat(WideToUtf8(folder.ToStdWstring()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    view->Delete();
    EXPECT_FALSE(Exists(folder));
    EXPECT_FALSE(Exists(shown));
    for (const LaunchRecord& record : launcher.Records())
        EXPECT_FALSE(Exists(record.target)) << WideToUtf8(record.target);
}

TEST_F(EmailViewTest, ANewItemWhoseImportIsDeclinedExplainsItselfAndOffersNoCommand)
{
    const uint32_t id = AddItem(L"-", kTypeEmail);
    CEmailRenderer* view = NewView(id);
    {
        DialogScript script;
        script.Dialog<wxFileDialog>(wxID_CANCEL);
        EXPECT_EQ(view->Load().mResult, RESULT_OK);
    }
    EXPECT_TRUE(WaitFor(
        view, "document.body.textContent.indexOf('You have to import an existing email message') == 0",
        "true"));
    for (int button : {CEmailRenderer::kSendReplyId, CEmailRenderer::kViewSourceId, CEmailRenderer::kExportId,
                       CEmailRenderer::kAttachmentsId})
        EXPECT_FALSE(view->GetButton(button)->IsShown()) << button;
    EXPECT_TRUE(view->GetTempFolder().empty());
    EXPECT_FALSE(view->mDocument.IsLoaded());
    view->Delete();
}

// A preview shows the item read-only: it never asks for a file, let alone imports one.
TEST_F(EmailViewTest, AReadOnlyViewOfANewItemOnlyExplains)
{
    const uint32_t id = AddItem(L"-", kTypeEmail);
    CEmailRenderer* view = NewView(id, true);
    DialogScript script;
    EXPECT_EQ(view->Load().mResult, RESULT_OK);
    EXPECT_TRUE(script.Shown().empty());
    EXPECT_TRUE(WaitFor(view, "document.body.textContent.indexOf('You have to import') == 0", "true"));
    EXPECT_FALSE(view->mDocument.IsLoaded());
    EXPECT_EQ(Read(id).KeyText_(), L"-");
    view->Delete();
}

TEST_F(EmailViewTest, ANewItemImportsTheChosenFileAndShowsIt)
{
    const std::string path = mDir.File("chosen.eml");
    WriteFile(path, kPlain);
    const uint32_t id = AddItem(L"-", kTypeEmail);
    CEmailRenderer* view = NewView(id);
    {
        DialogScript script;
        script.Interact<wxFileDialog>([&](wxFileDialog& d) { AcceptChooser(d, wxString::FromUTF8(path)); });
        EXPECT_EQ(view->Load().mResult, RESULT_OK);
    }
    EXPECT_TRUE(WaitFor(view, kPlainShown, "true"));
    EXPECT_TRUE(Evaluate(view->GetBrowser(), kCellsScript).StartsWith("<b>Fish</b> & chips &lt;3|From:|"));
    EXPECT_EQ(Read(id).KeyText_(), L"<b>Fish</b> & chips &lt;3");
    EXPECT_TRUE(view->GetButton(CEmailRenderer::kSendReplyId)->IsShown());
    view->Delete();
}

// A mixed message of four inline parts, plain and HTML by turns: every part is on the page in its order
// under the header block, and the words of each are found.
TEST_F(EmailViewTest, EveryInlineTextPartIsShownInOrderAndFound)
{
    const std::string fourParts =
        "From: a@example.org\r\nTo: b@example.org\r\nSubject: Four parts\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"F\"\r\n\r\n"
        "--F\r\nContent-Type: text/plain\r\n\r\nalpha wombat & <tag>\r\n"
        "--F\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><head><style>#beta { color: green; }"
        "</style></head><body><p id=\"beta\">beta numbat</p></body></html>\r\n"
        "--F\r\nContent-Type: text/plain\r\n\r\ngamma quokka\r\n"
        "--F\r\nContent-Type: text/html\r\n\r\n<p>delta bilby</p>\r\n--F--\r\n";
    const uint32_t id = Import(fourParts);
    CEmailRenderer* view = Show(id, "window.korvelEmailHeader === true");
    Picture(*mFrame, "email_view_four_parts");
    wxWebView* browser = view->GetBrowser();
    EXPECT_EQ(Evaluate(browser, "document.body.firstElementChild.tagName"), "TABLE");
    const wxString order = Evaluate(
        browser,
        "(function() { var t = document.body.textContent; return ['Four parts', 'alpha wombat & <tag>', "
        "'beta numbat', 'gamma quokka', 'delta bilby'].map(function(w) { return t.indexOf(w); })"
        ".join(','); })()");
    long previous = -1;
    for (const wxString& at : wxSplit(order, ','))
    {
        long position = -1;
        ASSERT_TRUE(at.ToLong(&position)) << order;
        EXPECT_GT(position, previous) << order;
        previous = position;
    }
    // The HTML part keeps its style sheet; the plain parts are text, no markup of theirs reached the page.
    EXPECT_EQ(Evaluate(browser, "getComputedStyle(document.getElementById('beta')).color"), "rgb(0, 128, 0)");
    EXPECT_EQ(Evaluate(browser, "document.querySelectorAll('tag').length"), "0");
    view->Delete();
    for (const wchar_t* word : {L"wombat", L"numbat", L"quokka", L"bilby"})
    {
        std::vector<uint32_t> found;
        ASSERT_EQ(mDb.Search(word, found, FULL_TEXT, IItem::NORMAL, {}).mResult, RESULT_OK);
        EXPECT_EQ(found, std::vector<uint32_t>{id}) << WideToUtf8(word);
    }
}

// The chooser of a new item offers Outlook files beside ".eml" files, and the chosen one is shown with its
// sender, known by name alone, its body and its attachment.
TEST_F(EmailViewTest, ANewItemImportsAChosenOutlookFile)
{
    const std::string path = mDir.File("chosen.msg");
    ASSERT_TRUE(WriteMsgFile(path, MsgFile{"Budget review",
                                           "Numbers for the wombat project",
                                           "Ann Sender",
                                           "",
                                           {{"minutes.txt", "text/plain", "zebrafish agenda"}}}));
    const uint32_t id = AddItem(L"-", kTypeEmail);
    CEmailRenderer* view = NewView(id);
    wxString wildcard;
    {
        DialogScript script;
        script.Interact<wxFileDialog>(
            [&](wxFileDialog& d)
            {
                wildcard = d.GetWildcard();
                AcceptChooser(d, wxString::FromUTF8(path));
            });
        EXPECT_EQ(view->Load().mResult, RESULT_OK);
    }
    EXPECT_EQ(wildcard, "Email message(*.eml)|*.eml|Outlook messages (*.msg)|*.msg");
    EXPECT_TRUE(WaitFor(view, kPlainShown, "true"));
    const wxString cells = Evaluate(view->GetBrowser(), kCellsScript);
    EXPECT_TRUE(cells.StartsWith("Budget review|From:|Ann Sender|To:|")) << cells;
    EXPECT_EQ(Evaluate(view->GetBrowser(), "document.querySelector('pre').textContent.indexOf('wombat') > 0"),
              "true");
    EXPECT_EQ(view->GetButton(CEmailRenderer::kAttachmentsId)->GetLabel(), "Export attachments (1)");
    EXPECT_EQ(Read(id).KeyText_(), L"Budget review");
    std::vector<uint32_t> found;
    ASSERT_EQ(mDb.Search(L"wombat", found, FULL_TEXT, IItem::NORMAL, {}).mResult, RESULT_OK);
    EXPECT_EQ(found, std::vector<uint32_t>{id});
    view->Delete();
}

} // namespace

} // namespace Korvel::Testing
