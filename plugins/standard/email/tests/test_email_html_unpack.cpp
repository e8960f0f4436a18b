// An HTML message unpacked for the browser: the page and the parts it refers to in the view's folder, cid:
// and Content-Location references pointing at the written files, names of our own for every file, the text
// read right whatever charset the page's own meta element claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "email_html_unpack.h"
#include "mime_message.h"
#include "temp_dir.h"

namespace Korvel
{
namespace
{

// One multipart/related message that drives the first test: an HTML page followed by a PNG, a
// style sheet and a GIF. The page is quoted-printable, so =3D stands for "=" and =E4 for the
// single byte E4. Its references vary on purpose: a percent-escaped cid, an upper-case scheme, a
// cid inside an inline style, a Content-Location address, and two addresses that no part answers
// to.
const std::string kRelated =
    "From: a@example.org\r\n"
    "Subject: pictures\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/related; boundary=\"r\"\r\n"
    "\r\n"
    "--r\r\n"
    "Content-Type: text/html; charset=iso-8859-1\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "<html><head><meta http-equiv=3D\"Content-Type\" content=3D\"text/html; charset=3Dwindows-1252\">"
    "<link rel=3D\"stylesheet\" href=3D\"http://example.org/site.css\"></head>"
    "<body><p>K=E4se</p><img src=3D\"cid:logo%40example.org\"><img src=3D\"CID:other@x\">"
    "<div style=3D\"background: url('cid:logo@example.org')\">d</div>"
    "<img src=3D\"cid:missing@x\"><a href=3D\"http://example.org/\">link</a></body></html>\r\n"
    "--r\r\n"
    "Content-Type: image/png\r\n"
    "Content-ID: <logo@example.org>\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "iVBORw0=\r\n"
    "--r\r\n"
    "Content-Type: text/css\r\n"
    "Content-Location: http://example.org/site.css\r\n"
    "\r\n"
    "p { color: red }\r\n"
    "--r\r\n"
    "Content-Type: image/gif\r\n"
    "Content-ID: <other@x>\r\n"
    "Content-Disposition: inline; filename=\"../../outside.gif\"\r\n"
    "\r\n"
    "GIF89a\r\n"
    "--r--\r\n";

// A file that cannot be opened yields an empty string, so it shows up as a failed comparison in
// the caller and not as an error here.
std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps the byte order mark and the carriage returns as they are on disk.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(EmailHtmlUnpack, ThePageAndItsPartsAreWrittenWithTheReferencesRewritten)
{
    Testing::TempDir dir;
    const auto message = Mime::CMimeMessage::Parse(kRelated);
    ASSERT_TRUE(message);
    const std::string page = UnpackHtmlMessage(*message, dir.Path());
    ASSERT_EQ(page, dir.Path() + "/index.html");

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(files.begin(), files.end());
    // The exact list pins the naming: a number in the order of the parts after the page, with an
    // extension fitting the part's type. Nothing of "../../outside.gif" survives in the third
    // name.
    EXPECT_EQ(files, (std::vector<std::string>{"index.html", "part1.png", "part2.css", "part3.gif"}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Path()).parent_path() / "outside.gif"));
    // The base64 text iVBORw0= decodes to five bytes, 89 50 4E 47 0D.
    EXPECT_EQ(ReadFile(std::filesystem::path(dir.Path()) / "part1.png"), std::string("\x89PNG\r", 5));
    // The line break before a boundary belongs to the boundary, so the file ends at "GIF89a".
    EXPECT_EQ(ReadFile(std::filesystem::path(dir.Path()) / "part3.gif"), "GIF89a");

    const std::string html = ReadFile(page);
    // Browsers let a UTF-8 byte order mark outrank a meta charset, so it has to be the very first
    // thing in the file.
    EXPECT_EQ(html.substr(0, 3), "\xEF\xBB\xBF");
    // Byte E4 is U+00E4 in the part's iso-8859-1, which becomes C3 A4 in UTF-8.
    EXPECT_NE(html.find("<p>K\xC3\xA4se</p>"), std::string::npos) << html;
    EXPECT_NE(html.find("src=\"part1.png\""), std::string::npos) << html;
    EXPECT_NE(html.find("src=\"part3.gif\""), std::string::npos) << html;
    EXPECT_NE(html.find("href=\"part2.css\""), std::string::npos) << html;
    // The same picture named from a style attribute gets the same file, and the quotes inside
    // url() stay.
    EXPECT_NE(html.find("url('part1.png')"), std::string::npos) << html;
    // What names no part stays as written.
    EXPECT_NE(html.find("src=\"cid:missing@x\""), std::string::npos) << html;
    EXPECT_NE(html.find("href=\"http://example.org/\""), std::string::npos) << html;
}

// A saved web archive: the page's relative references, and parts' own relative locations, start from the
// page's Content-Location, as they did on the page's server.
TEST(EmailHtmlUnpack, RelativeReferencesOfAnArchiveFindTheirPartsFromThePagesLocation)
{
    struct Case
    {
        const char* reference;
        const char* written; // the file the reference names afterwards, or the reference unchanged
    };
    const Case cases[] = {
        {"pics/a.png", "part1.png"},
        {"./pics/a.png", "part1.png"},
        {"/dir/pics/a.png", "part1.png"},
        {"../dir/x/../pics/a.png", "part1.png"},
        {"http://example.org/dir/pics/a.png", "part1.png"},
        {"b.png", "part2.png"},
        {"http://example.org/dir/b.png", "part2.png"},
        {"//cdn.example.org/c.png", "part3.png"},
        {"c.png", "c.png"},
        {"pics/other.png", "pics/other.png"},
        {"https://example.org/dir/pics/a.png", "https://example.org/dir/pics/a.png"},
    };
    std::string body = "<html><body>";
    // The numbered id ties each image to its case, since several cases expect the same file name.
    for (size_t i = 0; i < std::size(cases); ++i)
        body += "<img id=\"i" + std::to_string(i) + "\" src=\"" + cases[i].reference + "\">";
    body += "</body></html>";
    // The second picture's location is the relative "b.png", so it too must be resolved against
    // the page before the full address can find it.
    const std::string archive =
        "Subject: saved\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/html; charset=utf-8\r\n"
        "Content-Location: http://example.org/dir/page.html?view=1\r\n\r\n" +
        body +
        "\r\n"
        "--b\r\nContent-Type: image/png\r\nContent-Location: http://example.org/dir/pics/a.png\r\n\r\nA\r\n"
        "--b\r\nContent-Type: image/png\r\nContent-Location: b.png\r\n\r\nB\r\n"
        "--b\r\nContent-Type: image/png\r\nContent-Location: http://cdn.example.org/c.png\r\n\r\nC\r\n"
        "--b--\r\n";
    Testing::TempDir dir;
    const auto message = Mime::CMimeMessage::Parse(archive);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->HtmlBodyLocation(), "http://example.org/dir/page.html?view=1");
    const std::string page = UnpackHtmlMessage(*message, dir.Path());
    ASSERT_FALSE(page.empty());
    const std::string html = ReadFile(page);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].reference);
        // The quote that closes the id keeps i1 from matching i10.
        EXPECT_NE(html.find("id=\"i" + std::to_string(i) + "\" src=\"" + cases[i].written + "\""),
                  std::string::npos)
            << html;
    }
}

TEST(EmailHtmlUnpack, AMessageWithoutHtmlGivesNoPage)
{
    Testing::TempDir dir;
    const auto message = Mime::CMimeMessage::Parse("Subject: plain\r\n\r\njust text\r\n");
    ASSERT_TRUE(message);
    // An empty path is the answer for "no page", and the folder must be left untouched as well.
    EXPECT_EQ(UnpackHtmlMessage(*message, dir.Path()), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(EmailHtmlUnpack, AnHtmlOnlyMessageIsWrittenAsUtf8)
{
    Testing::TempDir dir;
    // Byte 80 is the euro sign in windows-1252 but a control character in iso-8859-1, so a wrong
    // charset would show. The space after \x80 also ends the escape, which would otherwise swallow
    // the 5.
    const auto message =
        Mime::CMimeMessage::Parse("Subject: h\r\nContent-Type: text/html; charset=windows-1252\r\n"
                                  "\r\n<p>\x80 5</p>\r\n");
    ASSERT_TRUE(message);
    const std::string page = UnpackHtmlMessage(*message, dir.Path());
    ASSERT_FALSE(page.empty());
    // The euro sign, U+20AC, takes three bytes in UTF-8: E2 82 AC.
    EXPECT_NE(ReadFile(page).find("<p>\xE2\x82\xAC 5</p>"), std::string::npos);
}

} // namespace
} // namespace Korvel
