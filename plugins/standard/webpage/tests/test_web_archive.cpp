// The archive of a stored page unpacked into a folder: the page named after the item, the objects
// under their own names, entry names that would leave the folder refused, and the unpacked size capped.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "page_loading.h"
#include "temp_dir.h"
#include "web_archive.h"
#include "zip_fixture.h"

using namespace Korvel;
using Korvel::Testing::MakeZip;
using Korvel::Testing::TempDir;

namespace
{

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

WebArchiveExport Export(const std::string& zip, const std::string& folder,
                        const std::string& title = "My page", const ExportProgress& progress = nullptr,
                        uint64_t maxBytes = kMaxUnpackedPageBytes)
{
    return ExportWebArchive(zip.data(), zip.size(), folder, title, progress, maxBytes);
}

// Sets the uncompressed size that the central directory states for every entry.
std::string WithStatedSize(std::string zip, uint32_t size)
{
    for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4))
        for (int i = 0; i < 4; ++i)
            zip[at + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return zip;
}

} // namespace

TEST(WebArchive, PageTakesTheItemTitleAndObjectsKeepTheirNames)
{
    EXPECT_EQ(L"a_b_c", PageFileTitle(L"a/b:c"));
    EXPECT_EQ(std::wstring(35, L'x'), PageFileTitle(std::wstring(50, L'x')));

    TempDir dir;
    const std::string zip = MakeZip(
        {{"index.html", "<p>page</p>"}, {"1_x.png", "PNG"}, {"2_index.css", "p{}"}, {"3_index.js", "x=1"}});
    const WebArchiveExport result = Export(zip, dir.Path(), "a_b_c");
    ASSERT_FALSE(IsError(result.mResult));
    EXPECT_EQ("a_b_c.html", result.mIndexFile);
    EXPECT_EQ("<p>page</p>", ReadAll(dir.File("a_b_c.html")));
    // An object whose name holds "index." keeps it: the page links it under that name.
    EXPECT_EQ("p{}", ReadAll(dir.File("2_index.css")));
    EXPECT_EQ("x=1", ReadAll(dir.File("3_index.js")));
    EXPECT_EQ("PNG", ReadAll(dir.File("1_x.png")));
    EXPECT_EQ(4u, result.mFiles.size());
}

struct PageNameCase
{
    const char* entry;
    const char* title;
    const char* written;
};

std::ostream& operator<<(std::ostream& out, const PageNameCase& c)
{
    return out << c.entry << " titled " << c.title;
}

class WebArchivePageName : public ::testing::TestWithParam<PageNameCase>
{
};

// A title that already carries the page's extension keeps it once, in its own case; any other title,
// one that is only the extension included, gets the extension added.
TEST_P(WebArchivePageName, TitleKeepsItsOwnExtensionOnce)
{
    TempDir dir;
    const PageNameCase& c = GetParam();
    const WebArchiveExport result = Export(MakeZip({{c.entry, "page"}}), dir.Path(), c.title);
    ASSERT_FALSE(IsError(result.mResult));
    EXPECT_EQ(c.written, result.mIndexFile);
    EXPECT_EQ("page", ReadAll(dir.File(c.written)));
    EXPECT_EQ(1u, result.mFiles.size());
}

INSTANTIATE_TEST_SUITE_P(Titles, WebArchivePageName,
                         ::testing::Values(PageNameCase{"index.html", "f.html", "f.html"},
                                           PageNameCase{"index.html", "Report.HTML", "Report.HTML"},
                                           PageNameCase{"index.mht", "saved.mht", "saved.mht"},
                                           PageNameCase{"index.html", "f.htm", "f.htm.html"},
                                           PageNameCase{"index.mht", "f.html", "f.html.mht"},
                                           PageNameCase{"index.html", "notes.html.txt",
                                                        "notes.html.txt.html"},
                                           PageNameCase{"index.html", ".html", ".html.html"},
                                           PageNameCase{"index.html", "Zürich.html", "Zürich.html"}));

TEST(WebArchive, EntryNamesThatLeaveTheFolderAreRefused)
{
    for (const char* bad : {"../evil", "/tmp/evil", "a/../../evil", "./x", "a//b", "dir/", ""})
        EXPECT_FALSE(IsSafeEntryName(bad)) << bad;
    for (const char* good : {"index.html", "1_x.png", "sub/a.png", "..hidden", "a..b"})
        EXPECT_TRUE(IsSafeEntryName(good)) << good;

    TempDir outer;
    const std::string folder = outer.File("export");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const std::string zip = MakeZip({{"../evil.txt", "x"},
                                     {"sub/../../evil2.txt", "x"},
                                     {"index.html", "page"},
                                     {"sub/a.png", "png"},
                                     {"deep/er/b.png", "png"}});
    const WebArchiveExport result = Export(zip, folder);
    EXPECT_FALSE(Exists(outer.File("evil.txt")));
    EXPECT_FALSE(Exists(outer.File("evil2.txt")));
    EXPECT_EQ(2u, result.mSkipped.size());
    EXPECT_EQ("page", ReadAll(folder + "/My page.html"));
    EXPECT_EQ("png", ReadAll(folder + "/sub/a.png"));
    // One folder level per entry: "deep" does not exist, so "deep/er" cannot be made.
    EXPECT_EQ(ERR_FILE_WRITE, result.mResult.mResult);
    EXPECT_EQ(folder + "/deep/er", result.mFailedFolder);
}

TEST(WebArchive, ExistingSymlinkIsNotFollowed)
{
    TempDir dir;
    const std::string victim = dir.File("victim.txt");
    std::ofstream(victim) << "keep";
    const std::string folder = dir.File("export");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    ASSERT_EQ(0, ::symlink(victim.c_str(), (folder + "/1_x.png").c_str()));
    const WebArchiveExport result = Export(MakeZip({{"1_x.png", "overwritten"}}), folder);
    EXPECT_EQ("keep", ReadAll(victim));
    EXPECT_EQ(1u, result.mSkipped.size());
}

TEST(WebArchive, UnpackedSizeIsCapped)
{
    TempDir dir;
    const std::string zip =
        MakeZip({{"index.html", std::string(1000, 'a')}, {"1_x.png", std::string(1000, 'b')}});
    WebArchiveExport result = Export(zip, dir.Path(), "p", nullptr, 1999);
    EXPECT_EQ(ERR_COMPRESSION, result.mResult.mResult);
    EXPECT_FALSE(Exists(dir.File("p.html")));
    EXPECT_TRUE(Export(zip, dir.Path(), "p", nullptr, 2000).mFiles.size() == 2);

    // A central directory that understates the sizes: the entries end at the stated size, fail their
    // check and leave no partial file behind.
    TempDir other;
    result = Export(WithStatedSize(zip, 10), other.Path(), "p");
    EXPECT_TRUE(result.mFiles.empty());
    EXPECT_FALSE(Exists(other.File("p.html")));
    EXPECT_FALSE(Exists(other.File("1_x.png")));

    // A stated size far beyond the cap writes nothing at all.
    result = Export(WithStatedSize(zip, 0xFFFFFFFFu), other.Path(), "p");
    EXPECT_EQ(ERR_COMPRESSION, result.mResult.mResult);
}

TEST(WebArchive, BytesThatAreNoArchiveWriteNothingAndSucceed)
{
    TempDir dir;
    for (const std::string& bytes : {std::string(), std::string(100, '\0'), std::string("PK\x03\x04 broken")})
    {
        const WebArchiveExport result = Export(bytes, dir.Path());
        EXPECT_FALSE(IsError(result.mResult));
        EXPECT_TRUE(result.mFiles.empty());
    }
}

TEST(WebArchive, ProgressEveryTenEntries)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 25; ++i)
        entries.emplace_back(std::to_string(i) + "_o.png", "x");
    TempDir dir;
    std::vector<std::tuple<size_t, size_t, int>> seen;
    Export(MakeZip(entries), dir.Path(), "p",
           [&seen](size_t entry, size_t total, int percent) { seen.emplace_back(entry, total, percent); });
    const std::vector<std::tuple<size_t, size_t, int>> expected{{1, 25, 0}, {11, 25, 40}, {21, 25, 80}};
    EXPECT_EQ(expected, seen);
}
