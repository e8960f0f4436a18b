// Web pages imported from disk into items of a real temporary database, exported again and parsed:
// every object reference names a file of the archive; pages from folders that climb with "../", names
// with escapes, @import chains, inline styles and a base element; the failed objects; web archives
// stored as they are. Also the rewriter's names and its @font-face filter as logic.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "html_document.h"
#include "html_import_checks.h"
#include "html_import_rules.h"
#include "html_rewriter.h"
#include "standard_test_db.h"
#include "standard_types.h"
#include "web_archive.h"
#include "web_blob.h"
#include "webpage_test_env.h"
#include "zip_fixture.h"

#include <unzip.h>

#include "zip_memory.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

std::vector<std::string> ArchiveNames(const std::string& blob)
{
    std::vector<std::string> names;
    ZipMemoryFile file{blob.data() + SIZE_HTML_HEADER, blob.size() - SIZE_HTML_HEADER, 0};
    unzFile zip = OpenZipInMemory(file);
    if (!zip)
        return names;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip))
    {
        char name[512];
        unz_file_info info;
        unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        names.emplace_back(name);
    }
    unzClose(zip);
    std::sort(names.begin(), names.end());
    return names;
}

class HtmlImports : public StandardDbTest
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
        // Nothing of an import, nor of a loaded page, stays in the temporary folder.
        EXPECT_TRUE(FilesIn(mDir.File("tmp")).empty());
        unsetenv("TMPDIR");
        StandardDbTest::TearDown();
    }

    std::unique_ptr<CHtmlDocument> Document(uint32_t itemId)
    {
        DocumentInitStruct init = Init(itemId);
        return std::make_unique<CHtmlDocument>(&init);
    }

    // Imports the source into a new item titled "-"; its id. With copyOutside the box that lets a page
    // bring files from outside its folder is ticked.
    uint32_t ImportInto(const std::string& source, Result& result, std::vector<wxString>* failed = nullptr,
                        bool copyOutside = false, std::map<wxString, wxString>* notices = nullptr)
    {
        const uint32_t itemId = AddItem(L"-", kTypeHtml);
        auto document = Document(itemId);
        EXPECT_FALSE(IsError(document->Load()));
        document->mCopyOutsideFolder = copyOutside;
        result = document->Import(wxString::FromUTF8(source));
        if (failed)
            *failed = document->mFailedObjects;
        if (notices)
            *notices = document->mFailedNotices;
        return itemId;
    }

    // Exports the stored page into a new folder; the folder and the page file's name.
    std::pair<std::string, std::string> Exported(uint32_t itemId, const std::string& name)
    {
        const std::string folder = mDir.File(name);
        ::mkdir(folder.c_str(), 0700);
        auto document = Document(itemId);
        EXPECT_FALSE(IsError(document->Export(wxString::FromUTF8(folder))));
        return {folder, std::string(document->mIndexFile.utf8_str())};
    }

    void MakeFolders(const std::vector<std::string>& folders)
    {
        for (const std::string& folder : folders)
            ::mkdir(mDir.File(folder).c_str(), 0700);
    }
};

} // namespace

// A page in a folder of its own that takes its pictures, scripts and sheets from neighbouring folders,
// imported with the box that lets it bring files from outside its folder.
TEST_F(HtmlImports, LocalPageFolderComesAlongWholeAndEveryReferenceNamesAFileOfTheArchive)
{
    MakeFolders({"site", "site/pages", "site/images", "site/css", "site/css/parts", "site/js"});
    for (const char* picture :
         {"a b.png", "bg.png", "dot.png", "p.png", "inline.png", "block.png", "100% sure.png", "icon.svg"})
        WriteFileBytes(mDir.File(std::string("site/images/") + picture), std::string("PNG ") + picture);
    WriteFileBytes(mDir.File("site/js/app.js"), "var x = 1;");
    WriteFileBytes(mDir.File("site/css/main.css"),
                   "@import \"parts/more.css\";\nbody{background:url(../images/bg.png)}\n"
                   "@font-face { font-family: x; src: url(f.woff) }\nh1{color:red}");
    // An import that comes back to the sheet that imported it ends there.
    WriteFileBytes(mDir.File("site/css/parts/more.css"),
                   "@import url(../main.css);li{list-style-image:url('../../images/dot.png')}");
    WriteFileBytes(mDir.File("site/css/block.css"), "b{background-image:url(../images/block.png)}");
    WriteFileBytes(
        mDir.File("site/pages/page.html"),
        "<html><head><title>Local page</title><base href=\"http://example.invalid/\">"
        "<link rel=\"stylesheet\" href=\"../css/main.css\">"
        "<style>@import url(../css/block.css); p{background-image:url(\"../images/p.png\")}</style>"
        "<script src=\"../js/app.js\"></script></head><body>"
        "<h1>Heading words</h1><p>First paragraph</p>"
        "<img src=\"../images/a%20b.png\"><img src=\"../images/a b.png\">"
        "<img src=\"./../images/../images/a%20b.png\">"
        "<img src=\"missing.png\"><img src=\"data:image/png;base64,AAAA\">"
        // An escaped "%" and a fragment: the saved names must still be found.
        "<img src=\"../images/100%25%20sure.png\"><img src=\"../images/icon.svg#i\">"
        "<div style=\"background: url(../images/inline.png) no-repeat\">x</div>"
        "</body></html>");
    const std::string source = mDir.File("site/pages/page.html");
    Result result;
    std::vector<wxString> failed;
    const uint32_t itemId = ImportInto(source, result, &failed, true);
    ASSERT_FALSE(IsError(result)) << result.mResult;
    EXPECT_EQ(std::vector<wxString>{"missing.png"}, failed);
    EXPECT_EQ(L"Local page", Read(itemId).KeyText_());
    const std::wstring text = Read(itemId).FullText_();
    // The back end keeps the words of the text.
    for (const wchar_t* word : {L"heading", L"words", L"first", L"paragraph"})
        EXPECT_NE(std::wstring::npos, text.find(word)) << word;

    auto document = Document(itemId);
    ASSERT_FALSE(IsError(document->LoadHeader()));
    EXPECT_EQ(wxString::FromUTF8(source), document->mOriginalUrl);

    const auto [folder, pageFile] = Exported(itemId, "out");
    EXPECT_EQ("Local page.html", pageFile);
    // The one picture named three ways was saved once: the page, the script, three sheets, eight pictures.
    EXPECT_EQ(13u, FilesIn(folder).size()) << testing::PrintToString(FilesIn(folder));
    EXPECT_EQ((std::vector<std::string>{"missing.png", "data:image/png;base64,AAAA"}),
              ReferencesWithoutFile(folder, pageFile));
    const std::string page = ReadFileBytes(folder + "/" + pageFile);
    EXPECT_EQ(std::string::npos, page.find("<base"));
    EXPECT_EQ(std::string::npos, page.find("../"));
    bool sawFontFace = false;
    for (const std::string& name : FilesIn(folder))
    {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".css") == 0)
            sawFontFace =
                sawFontFace || ReadFileBytes(folder + "/" + name).find("font-face") != std::string::npos;
    }
    EXPECT_FALSE(sawFontFace);
}

// Where each reference of a local page leads, and whether its file may come along by default.
struct LocalReference
{
    const char* name;
    std::string reference; // as written in the page; "@" stands for the test's folder
    std::string content;   // of the file it leads to
    bool inside;           // inside the page's folder once links are resolved
};

// The page lives in "site"; its neighbours in the test's folder are outside it.
const std::vector<LocalReference>& LocalReferences()
{
    static const std::vector<LocalReference> table = {
        {"inside", "img/in.png", "IN picture", true},
        {"inside through a link that stays inside", "img/alias.png", "ALIAS picture", true},
        {"inside as a file address", "file://@/site/img/f.png", "FILEIN picture", true},
        {"up one folder", "../up.png", "UP secret", false},
        {"up many folders", "../../../../../../../../@/deep.png", "DEEP secret", false},
        {"absolute path", "@/abs.png", "ABS secret", false},
        {"file address", "file://@/file-url.png", "FILEURL secret", false},
        {"file address of the local host", "file://localhost@/host.png", "HOST secret", false},
        {"through a symbolic link", "img/link.png", "LINK secret", false},
        {"through a linked folder", "linked/x.png", "LINKEDDIR secret", false},
    };
    return table;
}

std::string Placed(const std::string& reference, const std::string& folder)
{
    std::string out = reference;
    const size_t at = out.find('@');
    if (at != std::string::npos)
        out.replace(at, 1, folder);
    return out;
}

// By default a local page brings only what lies inside its folder; every other reference (climbing out
// with "../", absolute, a file address, a link that leads out) is listed as not copied and left as
// written, and nothing of those files reaches the item. The box brings them all.
TEST_F(HtmlImports, LocalPageCopiesOnlyFromInsideItsFolderUnlessAskedTo)
{
    MakeFolders({"site", "site/img", "elsewhere"});
    const std::string root = mDir.Path();
    WriteFileBytes(mDir.File("site/img/in.png"), "IN picture");
    WriteFileBytes(mDir.File("site/img/real.png"), "ALIAS picture");
    ASSERT_EQ(symlink("real.png", mDir.File("site/img/alias.png").c_str()), 0);
    WriteFileBytes(mDir.File("site/img/f.png"), "FILEIN picture");
    WriteFileBytes(mDir.File("up.png"), "UP secret");
    WriteFileBytes(mDir.File("deep.png"), "DEEP secret");
    WriteFileBytes(mDir.File("abs.png"), "ABS secret");
    WriteFileBytes(mDir.File("file-url.png"), "FILEURL secret");
    WriteFileBytes(mDir.File("host.png"), "HOST secret");
    WriteFileBytes(mDir.File("elsewhere/link-target.png"), "LINK secret");
    ASSERT_EQ(symlink(mDir.File("elsewhere/link-target.png").c_str(), mDir.File("site/img/link.png").c_str()),
              0);
    WriteFileBytes(mDir.File("elsewhere/x.png"), "LINKEDDIR secret");
    ASSERT_EQ(symlink(mDir.File("elsewhere").c_str(), mDir.File("site/linked").c_str()), 0);
    WriteFileBytes(mDir.File("outside.css"), "b{color:red} /* SHEET secret */");
    WriteFileBytes(mDir.File("bg.png"), "BG secret");

    std::string page = "<html><head><title>Scoped</title><link rel=stylesheet href=\"../outside.css\">"
                       "<style>p{background:url(../bg.png)}</style></head><body><p>words</p>";
    for (const LocalReference& row : LocalReferences())
        page += "<img src=\"" + Placed(row.reference, root) + "\">";
    page += "</body></html>";
    WriteFileBytes(mDir.File("site/page.html"), page);

    for (const bool copyOutside : {false, true})
    {
        SCOPED_TRACE(copyOutside ? "box ticked" : "by default");
        Result result;
        std::vector<wxString> failed;
        std::map<wxString, wxString> notices;
        const uint32_t itemId =
            ImportInto(mDir.File("site/page.html"), result, &failed, copyOutside, &notices);
        ASSERT_FALSE(IsError(result)) << result.mResult;
        const auto [folder, pageFile] = Exported(itemId, copyOutside ? "ticked" : "default");
        std::string stored;
        for (const std::string& name : FilesIn(folder))
            stored += ReadFileBytes(folder + "/" + name) + "\n";
        std::vector<wxString> expectedFailed;
        for (const LocalReference& row : LocalReferences())
        {
            EXPECT_EQ(copyOutside || row.inside, stored.find(row.content) != std::string::npos) << row.name;
            if (!copyOutside && !row.inside)
                expectedFailed.push_back(wxString::FromUTF8(Placed(row.reference, root)));
        }
        // The pictures come first, then the sheets.
        if (!copyOutside)
            expectedFailed.insert(expectedFailed.end(), {"../outside.css", "../bg.png"});
        EXPECT_EQ(copyOutside, stored.find("SHEET secret") != std::string::npos);
        EXPECT_EQ(copyOutside, stored.find("BG secret") != std::string::npos);
        EXPECT_EQ(expectedFailed, failed);
        for (const wxString& object : failed)
            EXPECT_EQ(wxString("not copied: outside the page's folder"), notices[object]) << object;
        if (!copyOutside)
        {
            // What was not copied is left as the page wrote it.
            const std::vector<std::string> unresolved = ReferencesWithoutFile(folder, pageFile);
            for (const LocalReference& row : LocalReferences())
                EXPECT_EQ(!row.inside, std::find(unresolved.begin(), unresolved.end(),
                                                 Placed(row.reference, root)) != unresolved.end())
                    << row.name;
        }
    }
}

// A local page whose meta refresh leads to a file outside its folder is imported as the file that was
// chosen, titled after it; the refresh is listed. A refresh inside the folder is followed. (A refresh to
// the web is tested against a server of the test's own.)
TEST_F(HtmlImports, LocalMetaRefreshNeverTakesTheImportElsewhere)
{
    MakeFolders({"site"});
    WriteFileBytes(mDir.File("outside.html"), "<title>Outside</title><p>outside words</p>");
    WriteFileBytes(mDir.File("site/next.html"), "<title>Next</title><p>next words</p>");
    struct Case
    {
        std::string target;   // the refresh's address
        const wchar_t* title; // of the stored item
        bool listed;          // the refresh is in the report
    };
    const std::vector<Case> cases = {
        {"../outside.html", L"Chosen", true},
        {"file://" + mDir.File("outside.html"), L"Chosen", true},
        {"next.html", L"Next", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        WriteFileBytes(mDir.File("site/chosen.html"),
                       "<html><head><title>Chosen</title><meta http-equiv=\"refresh\" content=\"0; url=" +
                           c.target + "\"></head><body><p>chosen words</p></body></html>");
        Result result;
        std::vector<wxString> failed;
        std::map<wxString, wxString> notices;
        const uint32_t itemId = ImportInto(mDir.File("site/chosen.html"), result, &failed, false, &notices);
        ASSERT_FALSE(IsError(result));
        EXPECT_EQ(c.title, Read(itemId).KeyText_());
        auto document = Document(itemId);
        ASSERT_FALSE(IsError(document->LoadHeader()));
        if (c.listed)
        {
            EXPECT_EQ(wxString::FromUTF8(mDir.File("site/chosen.html")), document->mOriginalUrl);
            EXPECT_NE(std::wstring::npos, Read(itemId).FullText_().find(L"chosen"));
            ASSERT_EQ(1u, failed.size());
            EXPECT_TRUE(failed[0].EndsWith("elsewhere.html") || failed[0].EndsWith("outside.html"))
                << failed[0];
            EXPECT_EQ(wxString("meta refresh not followed: the chosen file was imported"),
                      notices[failed[0]]);
        }
        else
        {
            EXPECT_EQ(wxString::FromUTF8(mDir.File("site/next.html")), document->mOriginalUrl);
            EXPECT_TRUE(failed.empty());
        }
    }
}

// A folder whose name holds "http" is still a folder: its page's objects are copied, not fetched.
TEST_F(HtmlImports, PageUnderAFolderNamedHttpdocsIsLocal)
{
    MakeFolders({"httpdocs"});
    WriteFileBytes(mDir.File("httpdocs/x.png"), "PNG");
    WriteFileBytes(mDir.File("httpdocs/s.css"), "p{background:url(x.png)}");
    WriteFileBytes(mDir.File("httpdocs/index.htm"),
                   "<link rel=stylesheet href=s.css><img src=\"x.png\"><p>words</p>");
    Result result;
    std::vector<wxString> failed;
    const uint32_t itemId = ImportInto(mDir.File("httpdocs/index.htm"), result, &failed);
    ASSERT_FALSE(IsError(result));
    EXPECT_TRUE(failed.empty()) << testing::PrintToString(failed);
    const auto [folder, pageFile] = Exported(itemId, "out");
    EXPECT_EQ(3u, FilesIn(folder).size());
    EXPECT_TRUE(ReferencesWithoutFile(folder, pageFile).empty());
}

// A page's references are file addresses: no variables and no "~" pull other files of the user in.
TEST_F(HtmlImports, ReferencesExpandNoVariablesAndNoHome)
{
    MakeFolders({"home", "page"});
    WriteFileBytes(mDir.File("home/secret.png"), "private");
    const char* previous = std::getenv("HOME");
    const std::string saved = previous ? previous : "";
    setenv("HOME", mDir.File("home").c_str(), 1);
    WriteFileBytes(mDir.File("page/p.html"), "<img src=\"~/secret.png\"><img src=\"$HOME/secret.png\">"
                                             "<img src=\"${HOME}/secret.png\">");
    Result result;
    std::vector<wxString> failed;
    const uint32_t itemId = ImportInto(mDir.File("page/p.html"), result, &failed);
    if (previous)
        setenv("HOME", saved.c_str(), 1);
    ASSERT_FALSE(IsError(result));
    EXPECT_EQ((std::vector<wxString>{"~/secret.png", "$HOME/secret.png", "${HOME}/secret.png"}), failed);
    const auto [folder, pageFile] = Exported(itemId, "out");
    EXPECT_EQ(std::vector<std::string>{pageFile}, FilesIn(folder));
}

// Two pictures whose hash and name meet get a file each; neither overwrites or loses the other.
TEST_F(HtmlImports, TwoObjectsWhoseHashAndNameMeetKeepFilesOfTheirOwn)
{
    MakeFolders({"site"});
    // Folders whose picture paths hash alike.
    std::map<int, std::string> seen;
    std::string first, second;
    for (int n = 0; n < 100000 && second.empty(); ++n)
    {
        const std::string path = mDir.File("site/d" + std::to_string(n)) + "/x.png";
        const int hash = HashString(wxString::FromUTF8(path));
        const auto [at, inserted] = seen.emplace(hash, path);
        if (!inserted)
        {
            first = at->second;
            second = path;
        }
    }
    ASSERT_FALSE(second.empty());
    for (const std::string& path : {first, second})
    {
        ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
        WriteFileBytes(path, "picture " + path);
    }
    const std::string folderOf1 = first.substr(mDir.File("site/").size());
    const std::string folderOf2 = second.substr(mDir.File("site/").size());
    WriteFileBytes(mDir.File("site/page.html"),
                   "<img id=a src=\"" + folderOf1 + "\"><img id=b src=\"" + folderOf2 + "\">");
    Result result;
    const uint32_t itemId = ImportInto(mDir.File("site/page.html"), result);
    ASSERT_FALSE(IsError(result));
    const auto [folder, pageFile] = Exported(itemId, "out");
    const std::string page = ReadFileBytes(folder + "/" + pageFile);
    const auto document = HtmlDom::Document::Parse(page.data(), page.size());
    std::vector<std::string> sources;
    for (const HtmlDom::Element& image : document->ElementsByTagName("img"))
    {
        std::string src;
        image.GetAttribute("src", src);
        sources.push_back(src);
    }
    ASSERT_EQ(2u, sources.size());
    EXPECT_NE(sources[0], sources[1]);
    EXPECT_EQ("picture " + first, ReadFileBytes(folder + "/" + sources[0]));
    EXPECT_EQ("picture " + second, ReadFileBytes(folder + "/" + sources[1]));
}

TEST_F(HtmlImports, PageThatCannotBeReadStoresNothing)
{
    Result result;
    const uint32_t itemId = ImportInto(mDir.File("none.html"), result);
    EXPECT_EQ(ERR_INTERNAL, result.mResult);
    EXPECT_EQ(L"The web browser can not handle this web page.", result.mText);
    EXPECT_TRUE(Blob(itemId).empty());
    EXPECT_EQ(L"-", Read(itemId).KeyText_());
}

// A saved web archive is stored as it stands, as "index.mht", with version 2 and its text indexed.
TEST_F(HtmlImports, WebArchiveIsStoredAsItStandsWithVersion2)
{
    const std::string archive = "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n"
                                "--b\r\nContent-Type: text/html; charset=utf-8\r\n"
                                "Content-Location: http://example.invalid/\r\n\r\n"
                                "<html><body><p>archived words</p></body></html>\r\n--b--\r\n";
    WriteFileBytes(mDir.File("Report 2011.MHT"), archive);
    Result result;
    std::vector<wxString> failed;
    const uint32_t itemId = ImportInto(mDir.File("Report 2011.MHT"), result, &failed);
    ASSERT_FALSE(IsError(result));
    EXPECT_TRUE(failed.empty());
    const std::string blob = Blob(itemId);
    HtmlHeader header;
    ASSERT_EQ(HtmlHeaderRead::Ok,
              DecodeHtmlHeader(reinterpret_cast<const unsigned char*>(blob.data()), blob.size(), header));
    EXPECT_EQ(2, header.mVersion);
    EXPECT_EQ(L"Report 2011", header.mTitle);
    EXPECT_EQ(L"", header.mOriginalUrl);
    EXPECT_EQ(std::vector<std::string>{"index.mht"}, ArchiveNames(blob));
    EXPECT_EQ(L"Report 2011", Read(itemId).KeyText_());
    EXPECT_NE(std::wstring::npos, Read(itemId).FullText_().find(L"archived"));
    // A new item without a picture took the type's.
    EXPECT_NE(0u, Read(itemId).IconId_());
    const auto [folder, pageFile] = Exported(itemId, "out");
    EXPECT_EQ(archive, ReadFileBytes(folder + "/" + pageFile));

    // Re-indexing reads the archive as a message again, not its MIME source as a page.
    auto reindexed = Document(itemId);
    ASSERT_FALSE(IsError(reindexed->Load()));
    ASSERT_FALSE(IsError(reindexed->Reindex()));
    const std::wstring text = Read(itemId).FullText_();
    EXPECT_NE(std::wstring::npos, text.find(L"archived"));
    EXPECT_EQ(std::wstring::npos, text.find(L"boundary"));
    EXPECT_EQ(std::wstring::npos, text.find(L"multipart"));
}

// An address whose last component ends in ".mht" is taken for an archive file, which cannot be copied.
TEST_F(HtmlImports, AddressEndingInMhtIsNoFileToCopy)
{
    Result result;
    const uint32_t itemId = ImportInto("http://127.0.0.1:1/saved.mht", result);
    EXPECT_EQ(ERR_FILE_READ, result.mResult);
    EXPECT_TRUE(Blob(itemId).empty());
}

// Only the files at the top of the folder go into the archive; the blob is the header and the archive.
// A page whose archive could not be unpacked again is refused before anything is stored, and the message
// says which limit it passed: more objects than an archive may hold, or more bytes.
TEST_F(HtmlImports, ImportFolderRefusesAPageThatCouldNotBeOpenedAgainAndSaysWhy)
{
    MakeFolders({"many", "large"});
    WriteFileBytes(mDir.File("many/index.html"), "<p>x</p>");
    for (size_t i = 0; i < kMaxPageEntries; ++i)
    {
        const int fd =
            ::open(mDir.File("many/" + std::to_string(i) + "_o.png").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    WriteFileBytes(mDir.File("large/index.html"), "<p>x</p>");
    // A sparse file: the size counts, the disk holds nothing.
    const int fd = ::open(mDir.File("large/1_big.bin").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::ftruncate(fd, static_cast<off_t>(kMaxUnpackedPageBytes)));
    ::close(fd);
    struct Case
    {
        const char* folder;
        std::wstring message;
    };
    for (const Case& c :
         {Case{"many",
               L"The page names 100000 objects; a stored page can hold at most 99999 besides the page "
               L"itself, so it was not imported."},
          Case{"large",
               L"The page and its objects take 1025 MB; a stored page can hold at most 1024 MB, so it "
               L"was not imported."}})
    {
        const uint32_t itemId = AddItem(L"t", kTypeHtml);
        auto document = Document(itemId);
        ASSERT_FALSE(IsError(document->Load()));
        const Result result = document->ImportFolder(wxString::FromUTF8(mDir.File(c.folder)));
        EXPECT_EQ(ERR_TEXT, result.mResult) << c.folder;
        EXPECT_EQ(c.message, result.mText);
        EXPECT_TRUE(Blob(itemId).empty()) << c.folder;
    }
}

// A local object larger than the object limit is not stored and is listed with the limit; the page and
// the other objects are stored.
TEST_F(HtmlImports, LocalObjectAboveTheLimitIsListedAndNotStored)
{
    MakeFolders({"site"});
    WriteFileBytes(mDir.File("site/big.png"), std::string((1u << 20) + 1, 'b'));
    WriteFileBytes(mDir.File("site/fits.png"), std::string(1u << 20, 'f'));
    WriteFileBytes(mDir.File("site/big.css"), "/*" + std::string(1u << 20, 'c') + "*/");
    WriteFileBytes(
        mDir.File("site/page.html"),
        "<title>Sized</title><link rel=stylesheet href=big.css><img src=\"big.png\"><img src=\"fits.png\">");
    MemorySettings settings;
    settings.SetPageSetting(L"DownloadMaxMegabytes", 1);
    const uint32_t itemId = AddItem(L"-", kTypeHtml);
    auto document = Document(itemId);
    ASSERT_FALSE(IsError(document->Load()));
    document->mSettings = &settings;
    ASSERT_FALSE(IsError(document->Import(wxString::FromUTF8(mDir.File("site/page.html")))));
    // A style sheet above the limit is not read either; it is listed like any object.
    const std::vector<wxString> big = {wxString::FromUTF8(mDir.File("site/big.css")),
                                       wxString::FromUTF8(mDir.File("site/big.png"))};
    EXPECT_EQ(big, document->mFailedObjects);
    for (const wxString& object : big)
        EXPECT_EQ(wxString("not stored: larger than the limit of 1 MB"), document->mFailedNotices[object])
            << object;
    const auto [folder, pageFile] = Exported(itemId, "out");
    std::vector<std::string> sizes;
    for (const std::string& name : FilesIn(folder))
        if (name != pageFile)
            sizes.push_back(std::to_string(ReadFileBytes(folder + "/" + name).size()));
    EXPECT_EQ(std::vector<std::string>{std::to_string(1u << 20)}, sizes);
}

TEST_F(HtmlImports, ImportFolderPacksTheTopOfTheFolder)
{
    MakeFolders({"page", "page/sub"});
    WriteFileBytes(mDir.File("page/index.html"), "<p>x</p>");
    WriteFileBytes(mDir.File("page/1_a.png"), std::string(200000, 'a'));
    WriteFileBytes(mDir.File("page/sub/deep.png"), "deep");
    const uint32_t itemId = AddItem(L"t", kTypeHtml);
    auto document = Document(itemId);
    ASSERT_FALSE(IsError(document->Load()));
    document->mTitle = L"t";
    ASSERT_FALSE(IsError(document->ImportFolder(wxString::FromUTF8(mDir.File("page")))));
    const std::string blob = Blob(itemId);
    EXPECT_EQ((std::vector<std::string>{"1_a.png", "index.html"}), ArchiveNames(blob));
    const auto [folder, pageFile] = Exported(itemId, "out");
    EXPECT_EQ(std::string(200000, 'a'), ReadFileBytes(folder + "/1_a.png"));
    EXPECT_EQ(ERR_INTERNAL, document->ImportFolder(wxString::FromUTF8(mDir.File("nowhere"))).mResult);
}

// A page that cannot be written fails the rewrite: it is never stored without its page file.
TEST(HtmlRewriter, PageThatCannotBeWrittenFails)
{
    TempDir dir;
    WriteFileBytes(dir.File("p.html"), "<p>x</p>");
    wxString text;
    CHtmlRewriter rewriter(nullptr, wxString::FromUTF8(dir.File("p.html")),
                           wxString::FromUTF8(dir.File("missing-folder")), nullptr, &text);
    EXPECT_EQ(ERR_FILE_WRITE, rewriter.Go().mResult);
}

struct NameCase
{
    const char* reference;
    const char* name; // after "<hash>_"
};

class RewriterNames : public testing::TestWithParam<NameCase>
{
};

TEST_P(RewriterNames, LocalCopyIsNamedAfterTheLastSegment)
{
    CHtmlRewriter rewriter(nullptr, "http://h/", "/dest", nullptr, nullptr);
    const wxString reference = wxString::FromUTF8(GetParam().reference);
    const wxString expected =
        wxString::Format("/dest/%d_%s", HashString(reference), wxString::FromUTF8(GetParam().name));
    EXPECT_EQ(expected, rewriter.AbsDestLocation(reference));
}

INSTANTIATE_TEST_SUITE_P(Table, RewriterNames,
                         testing::Values(NameCase{"http://h/a%20b.png?x=1", "a_b.png_x=1"},
                                         NameCase{"c:\\pages\\y.gif", "y.gif"},
                                         NameCase{"http://h/%C3%A9t%C3%A9.png", "_t_.png"},
                                         NameCase{"x<y>|\"*:&z", "x_y______z"}, NameCase{"a!b#c", "a_b#c"}));

TEST(HtmlRewriter, ReferenceWithoutNameIsNamedByItsHash)
{
    CHtmlRewriter rewriter(nullptr, "http://h/", "/dest", nullptr, nullptr);
    const int hash = HashString("http://h/dir/");
    EXPECT_EQ(wxString::Format("/dest/%d_%d", hash, hash), rewriter.AbsDestLocation("http://h/dir/"));
}

struct FontFaceCase
{
    const char* css;
    const char* kept;
};

class FontFaces : public testing::TestWithParam<FontFaceCase>
{
};

TEST_P(FontFaces, BlocksAreRemovedAndTheRestStays)
{
    EXPECT_EQ(GetParam().kept, CHtmlRewriter::RemoveFontFaces(GetParam().css));
}

INSTANTIATE_TEST_SUITE_P(Table, FontFaces,
                         testing::Values(FontFaceCase{"a{}@font-face {src:url(x)}b{}", "a{}b{}"},
                                         FontFaceCase{"@FONT-FACE{src:url(x)}@font-face\n{ }", ""},
                                         FontFaceCase{"p{}@font-face", "p{}@font-face"},
                                         FontFaceCase{"@font-face-x;p{}", "@font-face-x;p{}"},
                                         FontFaceCase{"no rules", "no rules"}));

TEST(HtmlRewriter, RemoteExactlyForWebAddresses)
{
    EXPECT_TRUE(CHtmlRewriter::IsRemoteSource("HTTPS://example.invalid/"));
    EXPECT_TRUE(CHtmlRewriter::IsRemoteSource("http://example.invalid/"));
    EXPECT_FALSE(CHtmlRewriter::IsRemoteSource("/srv/httpdocs/index.html"));
    EXPECT_FALSE(CHtmlRewriter::IsRemoteSource("file:///srv/http/index.html"));
}

TEST(HtmlImportRules, FailedObjectNotices)
{
    EXPECT_STREQ("Object not local.", FailedObjectNotice(L"http://h/x.png"));
    EXPECT_STREQ("Object not local.", FailedObjectNotice(L"ftp://h/x.png"));
    EXPECT_STREQ("Object could not be found.", FailedObjectNotice(L"/home/u/x.png"));
    EXPECT_STREQ("Object could not be found.", FailedObjectNotice(L"missing.png"));
    EXPECT_FALSE(ImportSourceChosen(L""));
    EXPECT_TRUE(ImportSourceChosen(L"http://"));
    EXPECT_TRUE(ImportSourceChosen(L" "));
}
