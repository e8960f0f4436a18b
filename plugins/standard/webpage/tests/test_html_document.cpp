// The web-page document on real temporary databases: a page stored in three steps, loaded into a
// private folder of its own and exported, new and empty items, damaged and foreign blobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>

#include <sys/stat.h>

#include "html_document.h"
#include "standard_test_db.h"
#include "standard_types.h"
#include "web_blob.h"
#include "zip_fixture.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// The names are sorted because readdir promises no order and the tests compare whole lists. A
// folder that cannot be opened gives an empty list, just like an empty one.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Encodes the header a test expects or puts in front of an archive by hand; the version is free so
// that unsupported ones can be made as well.
std::string Header(uint16_t version, const std::wstring& title, const std::wstring& address)
{
    HtmlHeader header;
    header.mVersion = version;
    header.mTitle = title;
    header.mOriginalUrl = address;
    return EncodeHtmlHeader(header);
}

class HtmlDocuments : public StandardDbTest
{
protected:
    void SetUp() override
    {
        StandardDbTest::SetUp();
        ::mkdir(mDir.File("tmp").c_str(), 0700);
        // Points temporary files at a folder of this test's own, replacing any inherited value, so
        // that TearDown can see whatever is left behind.
        setenv("TMPDIR", mDir.File("tmp").c_str(), 1);
    }
    // The local documents of a test body are destroyed before this runs, so their folders should
    // be gone by now.
    void TearDown() override
    {
        // Every folder a document unpacked into went with the document.
        EXPECT_TRUE(FolderEntries(mDir.File("tmp")).empty());
        unsetenv("TMPDIR");
        StandardDbTest::TearDown();
    }

    // Gives a new object for each call, so a later Load is checked against what the database holds
    // and not against fields left over from storing.
    std::unique_ptr<CHtmlDocument> Document(uint32_t itemId)
    {
        DocumentInitStruct init = Init(itemId);
        return std::make_unique<CHtmlDocument>(&init);
    }

    const std::string mArchive =
        MakeZip({{"index.html", "<p>page</p>"}, {"1_x.png", "PNG"}, {"2_index.css", "p{}"}});
};

} // namespace

TEST_F(HtmlDocuments, StoredPageLoadsIntoAPrivateFolderOfItsOwn)
{
    // The slash and the colon cannot both stay in a file name; the index file is expected below as
    // a_b_c.html, with each replaced by an underscore.
    const uint32_t itemId = AddItem(L"a/b:c", kTypeHtml);
    {
        auto document = Document(itemId);
        ASSERT_FALSE(IsError(document->Load()));
        EXPECT_TRUE(document->mIsNew);
        document->mTitle = L"Page title";
        document->mOriginalUrl = L"http://example.org/";
        document->mFulltext = L"page";
        ASSERT_FALSE(IsError(document->StorePage(mArchive)));
        EXPECT_TRUE(document->mFulltext.empty());
    }
    // The blob is the encoded header followed directly by the archive, byte for byte.
    EXPECT_EQ(Header(1, L"Page title", L"http://example.org/") + mArchive, Blob(itemId));
    EXPECT_EQ(L"page", Read(itemId).FullText_());

    // Both documents stay alive together, so each needs its own folder at the same moment.
    auto first = Document(itemId);
    auto second = Document(itemId);
    ASSERT_FALSE(IsError(first->Load()));
    ASSERT_FALSE(IsError(second->Load()));
    EXPECT_FALSE(first->mIsNew);
    EXPECT_EQ(L"Page title", first->mTitle);
    EXPECT_EQ(L"http://example.org/", first->mOriginalUrl);
    // Two views of one page loaded in the same second never share a folder.
    EXPECT_NE(first->mTempDir, second->mTempDir);
    struct stat st;
    ASSERT_EQ(0, ::stat(first->mTempDir.utf8_str(), &st));
    // The mask drops the file type bits and leaves the permissions: full access for the owner and
    // none for others.
    EXPECT_EQ(0700u, st.st_mode & 0777);
    EXPECT_EQ(L"a_b_c.html", first->mIndexFile);
    // Copied out because the path is still needed after first has been destroyed.
    const std::string folder = first->mTempDir.ToStdString();
    EXPECT_EQ((std::vector<std::string>{"1_x.png", "2_index.css", "a_b_c.html"}), FolderEntries(folder));
    EXPECT_EQ("<p>page</p>", ReadAll(folder + "/a_b_c.html"));
    first.reset();
    struct stat gone;
    EXPECT_NE(0, ::stat(folder.c_str(), &gone));
    // Destroying one view must leave the files of the other in place.
    EXPECT_FALSE(FolderEntries(second->mTempDir.ToStdString()).empty());
}

TEST_F(HtmlDocuments, NewItemTakesTheTitleOnceAndCutToWhatTheBackEndKeeps)
{
    const uint32_t itemId = AddItem(L"-", kTypeHtml);
    auto document = Document(itemId);
    ASSERT_FALSE(IsError(document->Load()));
    EXPECT_TRUE(document->mIsNew);
    EXPECT_TRUE(document->mTitleFromDocument);
    // 300 characters exceed two separate limits: the item's name is expected to keep 256 of them
    // and the blob's header 159.
    document->mTitle = std::wstring(300, L't');
    ASSERT_FALSE(IsError(document->StorePage(mArchive)));
    EXPECT_EQ(std::wstring(256, L't'), Read(itemId).KeyText_());
    EXPECT_FALSE(document->mTitleFromDocument);
    // Only the header part is compared, as the archive follows it in the blob.
    EXPECT_EQ(Header(1, std::wstring(159, L't'), L""), Blob(itemId).substr(0, SIZE_HTML_HEADER));
}

TEST_F(HtmlDocuments, EmptyShortAndForeignBlobs)
{
    const uint32_t itemId = AddItem(L"page", kTypeHtml);
    auto document = Document(itemId);
    ASSERT_FALSE(IsError(document->Load()));
    EXPECT_TRUE(document->mIsNew);
    EXPECT_TRUE(document->mTempDir.empty());

    // These 300 bytes are neither a header nor an archive; any error will do here, while the next
    // cases ask for a particular code.
    WriteBlob(itemId, std::string(300, 'x'));
    EXPECT_TRUE(IsError(Document(itemId)->Load()));

    WriteBlob(itemId, Header(3, L"t", L"u") + mArchive);
    EXPECT_EQ(ERR_ITEM_VERSION, Document(itemId)->Load().mResult);
    std::string damaged = Header(1, L"t", L"u");
    // Overwriting bytes 6 and 7 of an otherwise valid version 1 header must be refused with the
    // same code as version 3.
    damaged[6] = '\xFF';
    damaged[7] = '\xFF';
    WriteBlob(itemId, damaged + mArchive);
    EXPECT_EQ(ERR_ITEM_VERSION, Document(itemId)->Load().mResult);

    // An archive from elsewhere whose names climb out of the folder writes only inside it.
    TempDir out;
    // The export folder lies one level below out, so a file written through "../" would show up
    // beside it in the first listing.
    const std::string folder = out.File("export");
    ::mkdir(folder.c_str(), 0700);
    WriteBlob(itemId, Header(0, L"t", L"u") + MakeZip({{"../evil.html", "x"}, {"index.html", "page"}}));
    document = Document(itemId);
    ASSERT_FALSE(IsError(document->Export(wxString::FromUTF8(folder))));
    EXPECT_EQ((std::vector<std::string>{"export"}), FolderEntries(out.Path()));
    // The climbing entry is left out altogether, and index.html takes the item's name, page. The
    // version 0 header is accepted.
    EXPECT_EQ((std::vector<std::string>{"page.html"}), FolderEntries(folder));

    // A target folder that does not exist is an argument error.
    EXPECT_EQ(ERR_ARGUMENT, document->Export(wxString::FromUTF8(out.File("missing"))).mResult);

    // The reserved blob of an interrupted store: a version-0 header of zeros and no archive.
    WriteBlob(itemId, std::string(SIZE_HTML_HEADER + 50, '\0'));
    document = Document(itemId);
    ASSERT_FALSE(IsError(document->Load()));
    EXPECT_TRUE(FolderEntries(document->mTempDir.ToStdString()).empty());
}

TEST_F(HtmlDocuments, ReindexRebuildsTheTextAndKeepsItWhenThePageHasNone)
{
    const uint32_t itemId = AddItem(L"page", kTypeHtml);
    auto document = Document(itemId);
    ASSERT_FALSE(IsError(document->Load()));
    document->mTitle = L"t";
    // mFulltext is left unset, so the words searched for below come from the page itself.
    ASSERT_FALSE(IsError(document->StorePage(MakeZip({{"index.html", "<p>hello world</p>"}}))));
    document = Document(itemId);
    ASSERT_FALSE(IsError(document->Load()));
    ASSERT_FALSE(IsError(document->Reindex()));
    EXPECT_NE(std::wstring::npos, Read(itemId).FullText_().find(L"hello world"));

    // This page has markup but no words; Reindex must succeed and leave the text found earlier,
    // not replace it with nothing.
    WriteBlob(itemId, Header(1, L"t", L"") + MakeZip({{"index.html", "<p></p>"}}));
    document = Document(itemId);
    ASSERT_FALSE(IsError(document->Load()));
    ASSERT_FALSE(IsError(document->Reindex()));
    EXPECT_NE(std::wstring::npos, Read(itemId).FullText_().find(L"hello world"));
}

TEST_F(HtmlDocuments, SupportsFilenameByExtensionButNotFolders)
{
    // No such file is created, so the name alone decides, and the case of the extension does not
    // matter.
    EXPECT_EQ(224, CHtmlDocument::SupportsFilename("Page.HTM"));
    EXPECT_EQ(224, CHtmlDocument::SupportsFilename("saved.mht"));
    EXPECT_EQ(224, CHtmlDocument::SupportsFilename("a.shtml"));
    // The whole extension has to match: ending in "html" is not enough.
    EXPECT_EQ(0, CHtmlDocument::SupportsFilename("a.xhtml"));
    // A real folder with a supported extension must still be turned down.
    const std::string folder = mDir.File("site.html");
    ::mkdir(folder.c_str(), 0700);
    EXPECT_EQ(0, CHtmlDocument::SupportsFilename(wxString::FromUTF8(folder)));
}
