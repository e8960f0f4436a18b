// A web page from a server on 127.0.0.1 imported into an item with the GUI thread's event loop running
// (its objects fetched by the parallel downloader), exported again and parsed: every reference names a
// file of the archive, what could not be fetched is listed. Also the import windows: the source dialog's
// buttons, the progress window and the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "html_document.h"
#include "html_import_checks.h"
#include "html_import_dialogs.h"
#include "loopback_server.h"
#include "page_loading.h"
#include "screenshot.h"
#include "standard_test_db.h"
#include "standard_types.h"
#include "utf.h"
#include "web_blob.h"
#include "webpage_test_env.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

class RemoteImports : public StandardDbTest
{
protected:
    void SetUp() override
    {
        StandardDbTest::SetUp();
        ::mkdir(mDir.File("tmp").c_str(), 0700);
        setenv("TMPDIR", mDir.File("tmp").c_str(), 1);
    }
    void TearDown() override
    {
        EXPECT_TRUE(FilesIn(mDir.File("tmp")).empty());
        unsetenv("TMPDIR");
        StandardDbTest::TearDown();
    }

    LoopbackHttpServer mServer{true};
};

} // namespace

TEST_F(RemoteImports, PageFromTheServerComesAlongAndWhatCannotBeFetchedIsListed)
{
    const std::string gone = "http://127.0.0.1:1/gone.png";
    mServer.Set("/site/page.html",
                "<html><head><title>Remote page</title><base href=\"/site/sub/\">"
                "<link rel=\"stylesheet\" href=\"../css/s.css\"><script src=\"/js/a.js\"></script>"
                "<link rel=\"stylesheet\" href=\"/gone.css\">"
                "<style>p{background-image:url(block.png)}</style></head>"
                "<body style=\"background:url(bg.png)\"><p>remote words</p>"
                "<img src=\"pic.png\" srcset=\"pic2x.png 2x\"><img src=\"" +
                    gone + "\"><img src=\"pic.png\"></body></html>");
    mServer.Set("/site/css/s.css", "@import \"more.css\";\np{background:url(../img/p%20q.png)}\n"
                                   "@font-face { src: url(f.woff) }");
    mServer.Set("/site/css/more.css", "li{list-style-image:url('dot.png')}");
    for (const char* path : {"/site/sub/pic.png", "/site/sub/bg.png", "/site/sub/block.png",
                             "/site/img/p%20q.png", "/site/css/dot.png", "/js/a.js"})
        mServer.Set(path, std::string("bytes of ") + path);

    const uint32_t itemId = AddItem(L"-", kTypeHtml);
    DocumentInitStruct init = Init(itemId);
    auto document = std::make_unique<CHtmlDocument>(&init);
    ProgressRecorder progress;
    document->SetProgressSubscriber(&progress);
    ASSERT_FALSE(IsError(document->Load()));
    const std::string address = mServer.Url("/site/page.html");
    ASSERT_FALSE(IsError(document->Import(wxString::FromUTF8(address))));
    // A sheet whose server answers with an error page is missing, as is the picture that never came.
    EXPECT_EQ((std::vector<wxString>{wxString::FromUTF8(mServer.Url("/gone.css")), wxString::FromUTF8(gone)}),
              document->mFailedObjects);
    EXPECT_EQ(wxString::FromUTF8(address), document->mOriginalUrl);
    EXPECT_EQ(L"Remote page", Read(itemId).KeyText_());
    EXPECT_NE(std::wstring::npos, Read(itemId).FullText_().find(L"remote"));
    // The rewrite reports 60 to 70, the downloads up to 100.
    const std::vector<int> rewriting = progress.Values("Rewriting web page...");
    ASSERT_FALSE(rewriting.empty());
    EXPECT_EQ(70, rewriting.back());

    // Every object was asked for once, however often the page names it.
    std::vector<std::string> targets = mServer.Targets();
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ((std::vector<std::string>{"/gone.css", "/js/a.js", "/site/css/dot.png", "/site/css/more.css",
                                        "/site/css/s.css", "/site/img/p%20q.png", "/site/page.html",
                                        "/site/sub/bg.png", "/site/sub/block.png", "/site/sub/pic.png"}),
              targets);

    const std::string folder = mDir.File("out");
    ::mkdir(folder.c_str(), 0700);
    auto exported = std::make_unique<CHtmlDocument>(&init);
    ASSERT_FALSE(IsError(exported->Export(wxString::FromUTF8(folder))));
    const std::string pageFile(exported->mIndexFile.utf8_str());
    const std::vector<std::string> missing = ReferencesWithoutFile(folder, pageFile);
    ASSERT_EQ(2u, missing.size()) << testing::PrintToString(missing);
    EXPECT_EQ("/gone.css", missing[0]);
    EXPECT_NE(std::string::npos, missing[1].find("gone.png"));
    const std::string page = ReadFileBytes(folder + "/" + pageFile);
    EXPECT_EQ(std::string::npos, page.find("<base"));
    EXPECT_EQ(std::string::npos, page.find("srcset"));
    for (const std::string& name : FilesIn(folder))
    {
        if (name.find(".css") != std::string::npos)
            EXPECT_EQ(std::string::npos, ReadFileBytes(folder + "/" + name).find("font-face")) << name;
    }
    document.reset();
}

// A page chosen from the disk whose meta refresh leads to the web is imported as the chosen file, titled
// after it; nothing is asked of the server, and the refresh is listed in the report.
TEST_F(RemoteImports, LocalPageThatRefreshesToTheWebIsImportedAsTheChosenFile)
{
    mServer.Set("/elsewhere.html", "<title>Elsewhere</title><p>web words</p>");
    const std::string target = mServer.Url("/elsewhere.html");
    ::mkdir(mDir.File("site").c_str(), 0700);
    WriteFileBytes(mDir.File("site/chosen.html"),
                   "<html><head><title>Chosen</title><meta http-equiv=\"refresh\" content=\"0; url=" +
                       target + "\"></head><body><p>chosen words</p></body></html>");
    const uint32_t itemId = AddItem(L"-", kTypeHtml);
    DocumentInitStruct init = Init(itemId);
    CHtmlDocument document(&init);
    ASSERT_FALSE(IsError(document.Load()));
    ASSERT_FALSE(IsError(document.Import(wxString::FromUTF8(mDir.File("site/chosen.html")))));
    EXPECT_TRUE(mServer.Targets().empty()) << testing::PrintToString(mServer.Targets());
    EXPECT_EQ(L"Chosen", Read(itemId).KeyText_());
    EXPECT_NE(std::wstring::npos, Read(itemId).FullText_().find(L"chosen"));
    EXPECT_EQ(std::wstring::npos, Read(itemId).FullText_().find(L"web"));
    EXPECT_EQ(wxString::FromUTF8(mDir.File("site/chosen.html")), document.mOriginalUrl);
    const wxString listed = wxString::FromUTF8(target);
    EXPECT_EQ(std::vector<wxString>{listed}, document.mFailedObjects);
    EXPECT_EQ(wxString("meta refresh not followed: the chosen file was imported"),
              document.mFailedNotices[listed]);
}

// An object larger than the object limit is not stored, whether its answer announces its size or the
// size only shows while it streams in; the report names the limit. The page and the other objects come.
TEST_F(RemoteImports, ObjectsAboveTheLimitAreListedAndNotStored)
{
    const std::string large((1u << 20) + 4096, 'L');
    mServer.Set("/p.html", "<title>Sized</title><img src=\"announced.png\"><img src=\"streamed.png\">"
                           "<img src=\"small.png\"><p>sized words</p>");
    mServer.Set("/announced.png", large);
    mServer.Set("/streamed.png", LoopbackHttpServer::Answer(200, large, -1, true));
    mServer.Set("/small.png", "small picture");
    MemorySettings settings;
    settings.SetPageSetting(L"DownloadMaxMegabytes", 1);
    const uint32_t itemId = AddItem(L"-", kTypeHtml);
    DocumentInitStruct init = Init(itemId);
    CHtmlDocument document(&init);
    ASSERT_FALSE(IsError(document.Load()));
    document.mSettings = &settings;
    ASSERT_FALSE(IsError(document.Import(wxString::FromUTF8(mServer.Url("/p.html")))));
    std::vector<wxString> failed = document.mFailedObjects;
    std::sort(failed.begin(), failed.end());
    EXPECT_EQ((std::vector<wxString>{wxString::FromUTF8(mServer.Url("/announced.png")),
                                     wxString::FromUTF8(mServer.Url("/streamed.png"))}),
              failed);
    for (const wxString& object : failed)
        EXPECT_EQ(wxString("not stored: larger than the limit of 1 MB"), document.mFailedNotices[object])
            << object;
    const std::string folder = mDir.File("out");
    ::mkdir(folder.c_str(), 0700);
    CHtmlDocument exported(&init);
    ASSERT_FALSE(IsError(exported.Export(wxString::FromUTF8(folder))));
    std::string stored;
    for (const std::string& name : FilesIn(folder))
        stored += ReadFileBytes(folder + "/" + name);
    EXPECT_NE(std::string::npos, stored.find("small picture"));
    EXPECT_EQ(std::string::npos, stored.find("LLLL"));
}

// The page's address is the one a meta refresh led to, and its objects resolve against that page.
TEST_F(RemoteImports, AddressIsWhereTheRefreshLed)
{
    mServer.Set("/start", "<meta http-equiv=\"refresh\" content=\"0; url=/moved/page.html\"><p>old</p>");
    mServer.Set("/moved/page.html", "<title>Moved</title><img src=\"pic.png\"><p>new words</p>");
    mServer.Set("/moved/pic.png", "PNG");
    const uint32_t itemId = AddItem(L"-", kTypeHtml);
    DocumentInitStruct init = Init(itemId);
    CHtmlDocument document(&init);
    ASSERT_FALSE(IsError(document.Load()));
    ASSERT_FALSE(IsError(document.Import(wxString::FromUTF8(mServer.Url("/start")))));
    EXPECT_EQ(wxString::FromUTF8(mServer.Url("/moved/page.html")), document.mOriginalUrl);
    EXPECT_TRUE(document.mFailedObjects.empty());
    EXPECT_EQ(L"Moved", Read(itemId).KeyText_());
    std::vector<std::string> targets = mServer.Targets();
    EXPECT_NE(targets.end(), std::find(targets.begin(), targets.end(), "/moved/pic.png"));
}

namespace
{

// The engine's count of the write transactions committed to the database file: its header's change
// counter, read from the file.
int CommittedTransactions(const std::string& database)
{
    const std::string header = ReadFileBytes(database).substr(0, 28);
    if (header.size() < 28)
        return -1;
    const auto byte = [&header](size_t i) { return static_cast<int>(static_cast<unsigned char>(header[i])); };
    return byte(24) << 24 | byte(25) << 16 | byte(26) << 8 | byte(27);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// 64-bit FNV-1a: a digest that stays the same from build to build.
std::string Digest(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace

// A page with style sheets (one imported by another, both naming pictures with url()), pictures and a
// script is stored in one commit of the item (the picture its first Load gives it in another), and its
// archive unpacks to the same files, byte for byte, as the import has always stored (the server's
// changing port written as a placeholder).
TEST_F(RemoteImports, SavedPageIsOneCommitAndUnpacksToTheFilesItAlwaysDid)
{
    mServer.Set("/doc/page.html",
                "<html><head><title>Fixed page</title><link rel=\"stylesheet\" href=\"../css/a.css\">"
                "<script src=\"/js/s.js\"></script><style>h1{background:url(../img/h.png)}</style></head>"
                "<body><h1>Fixed</h1><p>fixed words <a href=\"other.html\">other</a></p>"
                "<img src=\"../img/one.png\"><img src=\"../img/two.png\" alt=\"two\">"
                "<div style=\"background:url(../img/one.png)\">x</div></body></html>");
    mServer.Set("/css/a.css", "@import url(\"b.css\");\nbody{background:url(../img/bg.png)}\n");
    mServer.Set("/css/b.css", "li{list-style-image:url('dot.png')}\np{color:#123}\n");
    for (const char* path : {"/img/h.png", "/img/one.png", "/img/two.png", "/img/bg.png", "/css/dot.png",
                             "/js/s.js"})
        mServer.Set(path, std::string("bytes of ") + path);

    const uint32_t itemId = AddItem(L"-", kTypeHtml);
    DocumentInitStruct init = Init(itemId);
    CHtmlDocument document(&init);
    const std::string database = mDir.File("test.kvd");
    const int added = CommittedTransactions(database);
    ASSERT_GT(added, 0);
    // The first Load of a new item gives it the type's picture: the picture and the item in one commit.
    ASSERT_FALSE(IsError(document.Load()));
    const int before = CommittedTransactions(database);
    EXPECT_EQ(added + 1, before);
    EXPECT_NE(0u, Read(itemId).IconId_());
    const std::string address = mServer.Url("/doc/page.html");
    ASSERT_FALSE(IsError(document.Import(wxString::FromUTF8(address))));
    EXPECT_EQ(before + 1, CommittedTransactions(database));
    EXPECT_TRUE(document.mFailedObjects.empty()) << testing::PrintToString(document.mFailedObjects);
    EXPECT_EQ(L"Fixed page", Read(itemId).KeyText_());
    EXPECT_NE(std::wstring::npos, Read(itemId).FullText_().find(L"fixed"));

    const std::string blob = Blob(itemId);
    ASSERT_GT(blob.size(), SIZE_HTML_HEADER);
    HtmlHeader header;
    ASSERT_EQ(HtmlHeaderRead::Ok, DecodeHtmlHeader(reinterpret_cast<const unsigned char*>(blob.data()),
                                                   SIZE_HTML_HEADER, header));
    EXPECT_EQ(L"Fixed page", header.mTitle);
    EXPECT_EQ(Utf8ToWide(address), header.mOriginalUrl);

    const std::string folder = mDir.File("out");
    ::mkdir(folder.c_str(), 0700);
    CHtmlDocument exported(&init);
    ASSERT_FALSE(IsError(exported.Export(wxString::FromUTF8(folder))));
    // Objects named by their whole address are numbered after it, the server's port included.
    std::vector<std::pair<std::string, std::string>> placeholders{{mServer.HostPort(), "HOST"}};
    for (const char* path : {"/img/one.png", "/img/two.png", "/js/s.js"})
        placeholders.emplace_back(std::to_string(HashString(wxString::FromUTF8(mServer.Url(path)))) + "_",
                                  "NUMBER_");
    const auto normal = [&placeholders](std::string text)
    {
        for (const auto& [from, to] : placeholders)
            text = Replaced(text, from, to);
        return text;
    };
    std::vector<std::string> files;
    for (const std::string& name : FilesIn(folder))
    {
        const std::string bytes = normal(ReadFileBytes(folder + "/" + name));
        files.push_back(normal(name) + " " + std::to_string(bytes.size()) + " " + Digest(bytes));
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ((std::vector<std::string>{"35190_h.png 19 27e64545e23b0e55", "66950_a.css 63 e1346b29aacd6c2f",
                                        "75418_bg.png 20 350d48b464fe7e8a", "88928_dot.png 21 eeb13043668e36be",
                                        "92818_b.css 56 c21a2e2190d8d02e", "Fixed page.html 471 0093f1cf9911445b",
                                        "NUMBER_one.png 21 dd8e2725d7508cd9", "NUMBER_s.js 17 c90898f6c2cc5b8a",
                                        "NUMBER_two.png 21 232c2647db7fd293"}),
              files);
}

TEST_F(RemoteImports, PageThatDoesNotArriveFailsAndStoresNothing)
{
    const uint32_t itemId = AddItem(L"-", kTypeHtml);
    DocumentInitStruct init = Init(itemId);
    CHtmlDocument document(&init);
    ASSERT_FALSE(IsError(document.Load()));
    EXPECT_EQ(ERR_INTERNAL, document.Import("http://127.0.0.1:1/page.html").mResult);
    EXPECT_TRUE(Blob(itemId).empty());
}

TEST(HtmlImportWindows, ImportButtonsFollowTheirFields)
{
    CHtmlImportOptionsDialog dialog(nullptr);
    EXPECT_EQ("http://", dialog.mAddress->GetValue());
    // The preset alone does not enable the address's button; an edit does, emptying disables again.
    EXPECT_FALSE(dialog.mImportAddress->IsEnabled());
    EXPECT_FALSE(dialog.mImportFile->IsEnabled());
    dialog.mAddress->SetValue("http://example.invalid/");
    EXPECT_TRUE(dialog.mImportAddress->IsEnabled());
    dialog.mAddress->SetValue("");
    EXPECT_FALSE(dialog.mImportAddress->IsEnabled());
    dialog.mFile->SetValue("/home/u/page.html");
    EXPECT_TRUE(dialog.mImportFile->IsEnabled());
    if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
    {
        dialog.Show();
        PumpEvents();
        SaveScreenshot(dialog, ScreenshotPath("html_import_options"));
    }
}

// The box that lets a page from disk bring files from outside its folder is off until the user ticks it
// with the mouse; the dialog then reports it with the chosen file.
TEST(HtmlImportWindows, CopyOutsideBoxIsOffUntilClicked)
{
    for (const bool click : {false, true})
    {
        SCOPED_TRACE(click ? "clicked" : "left alone");
        bool shownOff = false;
        DialogScript script;
        script.Interact<CHtmlImportOptionsDialog>(
            [click, &shownOff](CHtmlImportOptionsDialog& d)
            {
                shownOff = !d.mCopyOutside->GetValue();
                if (click)
                {
                    ASSERT_TRUE(PumpUntil([&d] { return d.mCopyOutside->IsShownOnScreen(); }));
                    d.Raise();
                    PumpEvents();
                    wxUIActionSimulator sim;
                    const wxRect box = d.mCopyOutside->GetScreenRect();
                    sim.MouseMove(box.GetLeftTop() + wxPoint(8, box.GetHeight() / 2));
                    PumpEvents();
                    sim.MouseClick();
                    EXPECT_TRUE(PumpUntil([&d] { return d.mCopyOutside->GetValue(); }));
                }
                d.mFile->SetValue("/srv/page.htm");
                PressButton(d, CHtmlImportOptionsDialog::kImportFileId);
            });
        CHtmlImportOptionsDialog dialog(nullptr);
        EXPECT_EQ(wxID_OK, dialog.ShowModal());
        EXPECT_TRUE(shownOff);
        EXPECT_EQ("/srv/page.htm", dialog.GetLocation());
        EXPECT_EQ(click, dialog.GetCopyOutsideFolder());
    }
}

TEST(HtmlImportWindows, ChosenSourceEndsTheDialogAndAnEmptyFieldDoesNothing)
{
    {
        DialogScript script;
        script.Interact<CHtmlImportOptionsDialog>(
            [](CHtmlImportOptionsDialog& d)
            {
                d.mAddress->SetValue("");
                d.mImportAddress->Enable(true);
                PressButton(d, CHtmlImportOptionsDialog::kImportAddressId); // empty: nothing happens
                d.mFile->SetValue("/srv/page.htm");
                PressButton(d, CHtmlImportOptionsDialog::kImportFileId);
            });
        CHtmlImportOptionsDialog dialog(nullptr);
        EXPECT_EQ(wxID_OK, dialog.ShowModal());
        EXPECT_EQ("/srv/page.htm", dialog.GetLocation());
    }
    {
        DialogScript script;
        script.Interact<CHtmlImportOptionsDialog>(
            [](CHtmlImportOptionsDialog& d)
            {
                d.mAddress->SetValue("http://");
                PressButton(d, CHtmlImportOptionsDialog::kImportAddressId);
            });
        CHtmlImportOptionsDialog dialog(nullptr);
        EXPECT_EQ(wxID_OK, dialog.ShowModal());
        EXPECT_EQ("http://", dialog.GetLocation());
    }
}

TEST(HtmlImportWindows, ProgressWindowShowsTextAndValue)
{
    CProgressDialog* progress = new CProgressDialog("Import");
    IProgressSubscriber* subscriber = progress;
    subscriber->OnProgress("Importing...", 40);
    EXPECT_EQ("Importing...", progress->mLabel->GetLabel());
    EXPECT_EQ(40, progress->mGauge->GetValue());
    subscriber->OnProgress("Importing...", 140);
    EXPECT_EQ(100, progress->mGauge->GetValue());
    EXPECT_EQ(nullptr, progress->GetParent());
    progress->Destroy();
}

TEST(HtmlImportWindows, ReportListsEveryObjectWithItsNotice)
{
    CReportDialogHtml report(nullptr, "HTML import report");
    report.Init({"http://h/a.png", "/home/u/b.png", "ftp://h/c.css"});
    wxListCtrl* list = report.GetList();
    ASSERT_EQ(3, list->GetItemCount());
    EXPECT_EQ("http://h/a.png", list->GetItemText(0, 0));
    EXPECT_EQ("Object not local.", list->GetItemText(0, 1));
    EXPECT_EQ("Object could not be found.", list->GetItemText(1, 1));
    EXPECT_EQ("Object not local.", list->GetItemText(2, 1));
    if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
    {
        report.Show();
        report.Raise();
        PumpUntil([&] { return report.IsShownOnScreen(); });
        PumpEvents();
        SaveScreenshot(report, ScreenshotPath("html_import_report"));
    }
}
