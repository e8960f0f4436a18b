// The filters read the text a reader sees out of small files of each kind made here, and nothing of what
// only formats it; broken input gives a result code, never a crash or a runaway.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "temp_dir.h"
#include "text_filter.h"
#include "zip_fixture.h"

using namespace Korvel::TextFilter;
using Korvel::Testing::MakeZip;
using Korvel::Testing::TempDir;

namespace
{

// What one extraction gave. The chunks are kept apart so that tests can check each of them as well
// as the joined text.
struct Extracted
{
    FilterResult result;
    std::vector<std::wstring> chunks;
    std::wstring Text() const
    {
        std::wstring all;
        for (const std::wstring& chunk : chunks)
            all += chunk;
        return all;
    }
};

// Runs the extraction the way a caller would, by path, so the choice of a filter from the file
// name is tested along with the filter itself.
Extracted FromFile(const std::wstring& path)
{
    Extracted out;
    // The sink copies each chunk into out while ExtractFile is still running; the result is stored
    // once it returns.
    out.result = ExtractFile(path, [&](const std::wstring& chunk) { out.chunks.push_back(chunk); });
    return out;
}

// Binary mode and a counted string let zero bytes and CR LF pairs reach the file unchanged, which
// the UTF-16, UTF-32 and web archive cases need.
void WriteFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// One row of the table: a file to write, and the result and joined text to expect from it.
struct FilterCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // The extension selects the filter. Mixed case, as in a.TXT and page.MHT, is part of what is
    // tested.
    const char* fileName;
    // A std::string and not a char pointer, since some cases contain zero bytes. Those are built
    // with an explicit length, such as 10 for the little-endian UTF-16 case, as a bare literal
    // would end at the first zero.
    std::string bytes;
    FilterResult result;
    std::wstring text;
};

// Wraps a body in the least markup of a text document. The body is inserted as it stands, so it
// must be well-formed and may use only the prefixes office and text, which are declared here.
std::string OdfContent(const std::string& body)
{
    return "<?xml version=\"1.0\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
           body + "</office:text></office:body></office:document-content>";
}

// The spreadsheet counterpart of OdfContent. It also declares the table prefix and supplies the
// one table element, so callers pass only rows.
std::string OdfTable(const std::string& rows)
{
    return "<?xml version=\"1.0\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
           "<table:table>" +
           rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
}

// Only the prefix w is declared, so a body needing another must bring its own declaration.
std::string WordDocument(const std::string& body)
{
    return "<?xml version=\"1.0\"?><w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body + "</w:body></w:document>";
}

// Builds the table that FilterTable runs through. A new case needs only a row here: its bytes, or
// a zip made in place by MakeZip, and what is to come out. Rows that expect no filter or a failed
// start expect empty text too.
std::vector<FilterCase> Cases()
{
    // Some rows depend on small details. A literal is split after \x1A because the b that follows
    // would be read as another hex digit. In RtfNestedTable the \nestrow stands in a group marked
    // with \*, so the line end after in2 comes from \par in the next group. In WorkbookCells the
    // index 7 lies past the two shared strings, and that cell adds neither text nor tab. Slides
    // and sheets are zipped out of order, and slide 2 must still come before slide 10.
    return {
        {"Utf8", "a.txt", "caf\xC3\xA9 \xE2\x82\xAC", FILTER_OK, L"caf\u00E9 \u20AC"},
        {"Utf8WithMark", "a.TXT", "\xEF\xBB\xBFmark", FILTER_OK, L"mark"},
        {"Utf16LeWithMark", "a.txt", std::string("\xFF\xFEh\0i\0=\xD8\x00\xDE", 10), FILTER_OK,
         L"hi\U0001F600"},
        {"Utf16BeWithMark", "a.csv", std::string("\xFE\xFF\0h\0i", 6), FILTER_OK, L"hi"},
        {"Utf32LeWithMark", "a.log", std::string("\xFF\xFE\0\0x\0\0\0", 8), FILTER_OK, L"x"},
        {"AnsiFallback", "a.ini", "caf\xE9 \x80", FILTER_OK, L"caf\u00E9 \u20AC"},
        {"SubByteDoesNotEndText", "a.txt",
         "a\x1A"
         "b",
         FILTER_OK,
         L"a\x1A"
         L"b"},
        {"EmptyText", "a.txt", "", FILTER_OK, L""},
        {"Rtf", "a.rtf",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}{\\*\\generator x;}"
         "\\f0 Caf\\'e9 \\b bold\\b0\\par{\\field{\\*\\fldinst HYPERLINK \"kvd://x\"}{\\fldrslt link}}"
         "\\tab\\u8364?\\uc2\\u8364xy!{\\pict\\pngblip 0011}\\{\\}\\\\}",
         FILTER_OK, L"Caf\u00E9 bold\nlink\t\u20AC\u20AC!{}\\"},
        {"RtfBinarySkipped", "a.rtf", "{\\rtf1 a\\bin3 \x01}{b}", FILTER_OK, L"ab"},
        {"NotRtf", "a.rtf", "plain words", FILTER_INIT_FAILED, L""},
        {"Html", "a.html",
         "<html><head><title>T</title><style>p{}</style><script>var x;</script></head>"
         "<body><p>one &amp; two</p><table><tr><td>c1</td><td>c2</td></tr></table>\xC3\xA9</body></html>",
         FILTER_OK, L"T\none & two\nc1\tc2\t\n\u00E9"},
        // Every block-level element keeps its words apart from the next one's.
        {"HtmlBlocksApart", "a.htm", "<body><form>a</form><center>b</center><ol><li>c</li></ol>d<hr>e</body>",
         FILTER_OK, L"a\nb\nc\nd\ne"},
        {"OpenDocument", "a.odt",
         MakeZip(
             {{"mimetype", "application/vnd.oasis.opendocument.text"},
              {"content.xml", OdfContent("<text:h>Title</text:h><text:p>x<text:s/>y<text:tab/>z</text:p>")}}),
         FILTER_OK, L"Title\nx y\tz\n"},
        {"OpenDocumentWithoutContent", "a.ods", MakeZip({{"mimetype", "x"}}), FILTER_INIT_FAILED, L""},
        {"WordDocument", "a.docx",
         MakeZip({{"word/document.xml",
                   WordDocument("<w:p><w:r><w:t>Hello</w:t></w:r><w:r><w:tab/><w:t>world</w:t></w:r></w:p>"
                                "<w:p><w:del><w:r><w:delText>gone</w:delText></w:r></w:del><w:r><w:t>2</w:t>"
                                "</w:r></w:p>")}}),
         FILTER_OK, L"Hello\tworld\n2\n"},
        {"Workbook", "a.xlsx",
         MakeZip({{"xl/sharedStrings.xml", "<sst><si><t>cell one</t></si><si><t>two</t></si></sst>"}}),
         FILTER_OK, L"cell one\ntwo\n"},
        {"SlidesInNumberOrder", "a.pptx",
         MakeZip({{"ppt/slides/slide10.xml", "<sld><a:p xmlns:a=\"a\"><a:t>ten</a:t></a:p></sld>"},
                  {"ppt/slides/slide2.xml", "<sld><a:p xmlns:a=\"a\"><a:t>two</a:t></a:p></sld>"}}),
         FILTER_OK, L"two\nten\n"},
        {"EntityNotExpanded", "a.docx",
         MakeZip({{"word/document.xml",
                   "<!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><d><p>&e;x</p></d>"}}),
         FILTER_OK, L"x\n"},
        // Tables: every cell's text ends with a tab and every row with a line end, so that the words of
        // neighbouring cells stay apart.
        {"RtfTable", "a.rtf",
         "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl coffee\\cell 120\\cell 95\\cell\\row "
         "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl tea\\cell 80\\cell\\cell\\row after}",
         FILTER_OK, L"coffee\t120\t95\t\ntea\t80\t\t\nafter"},
        {"RtfNestedTable", "a.rtf",
         "{\\rtf1 \\pard\\intbl\\itap2 in1\\nestcell in2\\nestcell{\\*\\nesttableprops\\trowd\\cellx500"
         "\\cellx900\\nestrow}{\\nonesttables\\par}\\itap1 outer\\cell\\row}",
         FILTER_OK, L"in1\tin2\t\nouter\t\n"},
        {"OpenDocumentTable", "a.odt",
         MakeZip({{"content.xml",
                   OdfTable("<table:table-row><table:table-cell><text:p>coffee</text:p></table:table-cell>"
                            "<table:table-cell office:value=\"120\"><text:p>120</text:p></table:table-cell>"
                            "<table:covered-table-cell><text:p>95</text:p></table:covered-table-cell>"
                            "</table:table-row><table:table-row><table:table-cell><text:p>tea</text:p>"
                            "</table:table-cell></table:table-row>")}}),
         FILTER_OK, L"coffee\n120\n95\ntea\n"},
        {"WordTable", "a.docx",
         MakeZip({{"word/document.xml",
                   WordDocument("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>coffee</w:t></w:r></w:p></w:tc><w:tc><w:p>"
                                "<w:r><w:t>120</w:t></w:r></w:p></w:tc></w:tr><w:tr><w:tc><w:p><w:r><w:t>tea"
                                "</w:t></w:r></w:p></w:tc></w:tr></w:tbl>")}}),
         FILTER_OK, L"coffee\n120\ntea\n"},
        // A workbook's cells in their sheets' order, the shared texts in their cells and numbers too;
        // formulas are no part of the text.
        {"WorkbookCells", "a.xlsx",
         MakeZip(
             {{"xl/sharedStrings.xml",
               "<sst><si><t>coffee</t></si><si><r><t>green </t></r><r><t>tea</t></r><rPh><t>x</t></rPh>"
               "</si></sst>"},
              {"xl/worksheets/sheet2.xml",
               "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>second</t></is></c></row></sheetData>"
               "</worksheet>"},
              {"xl/worksheets/sheet1.xml",
               "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>120</v>"
               "</c><c r=\"C1\"><f>B1-25</f><v>95</v></c></row><row r=\"2\"><c t=\"s\"><v>1</v></c>"
               "<c t=\"s\"><v>7</v></c></row></sheetData></worksheet>"}}),
         FILTER_OK, L"coffee\t120\t95\t\ngreen tea\t\nsecond\t\n"},
        {"SlideTable", "a.pptx",
         MakeZip({{"ppt/slides/slide1.xml",
                   "<sld xmlns:a=\"a\"><a:tbl><a:tr><a:tc><a:txBody><a:p><a:r><a:t>coffee</a:t></a:r></a:p>"
                   "</a:txBody></a:tc><a:tc><a:txBody><a:p><a:r><a:t>120</a:t></a:r></a:p></a:txBody>"
                   "</a:tc></a:tr></a:tbl></sld>"}}),
         FILTER_OK, L"coffee\n120\n"},
        {"NotAZip", "a.docx", "PK but not really", FILTER_INIT_FAILED, L""},
        // A saved web archive: the page's HTML part decoded from its transfer encoding and charset.
        {"WebArchive", "page.MHT",
         "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"; type=\"text/html\"\r\n\r\n"
         "--b\r\nContent-Type: text/html; charset=\"iso-8859-1\"\r\nContent-Transfer-Encoding: "
         "quoted-printable\r\n\r\n<html><body><p>Caf=E9 ol=\r\ne</p></body></html>\r\n"
         "--b\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
         "Content-Location: http://example.org/x.png\r\n\r\niVBORw0KGgo=\r\n--b--\r\n",
         FILTER_OK, L"Caf\u00E9 ole\n"},
        {"NoFilterForPdf", "a.pdf", "%PDF-1.4", FILTER_NONE, L""},
        {"NoExtension", "README", "words", FILTER_NONE, L""},
    };
}

// An empty fixture: each test takes its whole input from GetParam and shares nothing with the
// others.
class FilterTable : public ::testing::TestWithParam<FilterCase>
{
};

// The checks are EXPECT and not ASSERT, so a failing case reports a wrong result code and wrong
// text together.
TEST_P(FilterTable, ExtractsTheTextOfItsKind)
{
    const FilterCase& c = GetParam();
    TempDir dir;
    // The narrow path is for writing and the wide one for reading; both are made from the same
    // file name.
    WriteFile(dir.File(c.fileName), c.bytes);
    const Extracted got = FromFile(dir.WFile(c.fileName));
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.Text(), c.text);
    // A sink must not be called with nothing to say. Where no text is expected, as for EmptyText,
    // this means no chunk at all.
    for (const std::wstring& chunk : got.chunks)
        EXPECT_FALSE(chunk.empty());
}

// Without the name function the cases would be numbered, and inserting a row would rename those
// after it.
INSTANTIATE_TEST_SUITE_P(Kinds, FilterTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// With a known extension, a missing file is a failure to start. With an extension that has no
// filter the answer stays FILTER_NONE, so the lack of a filter outranks the lack of a file.
TEST(TextFilter, AMissingFileCannotBeRead)
{
    TempDir dir;
    EXPECT_EQ(FromFile(dir.WFile("gone.txt")).result, FILTER_INIT_FAILED);
    EXPECT_EQ(FromFile(dir.WFile("gone.pdf")).result, FILTER_NONE);
}

// Calls ExtractRtf directly on a string, with no file between. A reader that called itself for
// each group would run out of call stack at this depth.
TEST(TextFilter, DeeplyNestedRtfNeedsNoDeepStack)
{
    std::string rtf = "{\\rtf1 ";
    // With the base state and the outer group, the reader's vector reaches 2,000,002 entries
    // before the text. The same number of closing braces then unwinds it, and the last one closes
    // the outer group.
    rtf += std::string(2000000, '{') + "deep" + std::string(2000000, '}') + "}";
    std::wstring text;
    EXPECT_EQ(ExtractRtf(rtf.data(), rtf.size(), [&](const std::wstring& c) { text += c; }), FILTER_OK);
    EXPECT_EQ(text, L"deep");
}

// Uses the decoder without ExtractPlainText, to place the border between two blocks inside the
// three bytes of the euro sign.
TEST(TextFilter, ASequenceCutBetweenBlocksDecodesWhole)
{
    PlainTextDecoder decoder;
    std::wstring out;
    // Three bytes are too few to settle the encoding, so this call only stores them and out stays
    // empty.
    decoder.Feed("a\xE2\x82", 3, out);
    // The fourth byte settles on UTF-8, and both characters come out in this call. Finish then has
    // nothing left to add.
    decoder.Feed("\xAC", 1, out);
    decoder.Finish(out);
    EXPECT_EQ(out, L"a\u20AC");
}

// The highest resident size the process has reached so far, which Linux gives in kilobytes. It
// never falls, so only the difference between two calls says something about the work between
// them, and memory freed in between still counts.
long PeakKilobytes()
{
    // Zeroed first, so a failed call would read as 0 and not as a random number.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// 50 MB of text arrives in full chunks while the file is read a block at a time: the peak memory grows
// by the text collected (four bytes a character) and little more, never by copies of the whole.
TEST(TextFilter, A50MegabyteTextFileIsReadInBlocks)
{
    TempDir dir;
    const std::string path = dir.File("big.txt");
    {
        // The inner block closes the stream, so the whole file is on hand before it is extracted.
        std::ofstream file(path, std::ios::binary);
        const std::string line = "The quick brown fox jumps over the lazy dog \xC3\xA9.\n"; // 48 bytes
        // The last line may pass the limit: 1,092,267 lines are written, 16 bytes more than 50 MB.
        for (size_t written = 0; written < 50u << 20; written += line.size())
            file << line;
    }
    // Taken after the file is written, so the memory used for writing it is not counted as growth.
    const long before = PeakKilobytes();
    size_t characters = 0;
    size_t chunks = 0;
    std::wstring collected;
    const FilterResult result = ExtractFile(dir.WFile("big.txt"),
                                            [&](const std::wstring& chunk)
                                            {
                                                ++chunks;
                                                // The upper limit of a chunk is checked on every
                                                // call, as the joined text alone could not show it.
                                                EXPECT_LE(chunk.size(), kChunkUnits);
                                                characters += chunk.size();
                                                collected += chunk;
                                            });
    EXPECT_EQ(result, FILTER_OK);
    // A line has 48 bytes but 47 characters, since its accented letter takes two bytes. The whole
    // lines in 50 MB give 1,092,266 * 47, and the line that passes the limit adds 47 more:
    // 51,336,549 in all.
    const size_t expectedCharacters = (50u << 20) / 48 * 47 + 47;
    EXPECT_NEAR(static_cast<double>(characters), static_cast<double>(expectedCharacters), 100.0);
    // Follows from the limit on each chunk, and fails if the text arrives in fewer, larger pieces.
    EXPECT_GE(chunks, characters / kChunkUnits);
    const long grownKb = PeakKilobytes() - before;
    // Capacity and not size, because the string's spare room is allocated as well. With four-byte
    // characters the text itself is about 200,500 KB.
    const long textKb = static_cast<long>(collected.capacity() * sizeof(wchar_t) / 1024);
    // The collected text may pass through one reallocation (two copies at once); four is the bound.
    EXPECT_LT(grownKb, 4 * textKb) << "grown " << grownKb << " KB for " << textKb << " KB of text";
}

} // namespace
