// The PDF reader: pages, sizes, text and drawn pixels of files the test writes, and clear refusals of
// files that are no PDF.
#include "pdf_document.h"

#include <fstream>

#include <gtest/gtest.h>

#include "pdf_test_writer.h"
#include "temp_dir.h"

namespace Korvel
{
namespace
{

using Pdf::CPdfDocument;
using Testing::TempDir;

TEST(PdfDocumentTest, APagesTextSizeAndPixelsAreRead)
{
    TempDir dir;
    // The space, the "#" and the non-ASCII letter are part of the check: the name must reach the
    // file system unchanged for Open to succeed.
    const std::string path = dir.File("three pages #1 ü.pdf");
    ASSERT_TRUE(PdfTest::WritePdf(path, 3));
    CPdfDocument document;
    std::string error;
    ASSERT_TRUE(document.Open(path, error)) << error;
    ASSERT_EQ(3, document.PageCount());
    for (int page = 0; page < 3; ++page)
    {
        EXPECT_NE(std::string::npos, document.TextOfPage(page).find(PdfTest::DefaultPageText(page)))
            << document.TextOfPage(page);
        EXPECT_DOUBLE_EQ(595.0, document.SizeOfPage(page).width);
        EXPECT_DOUBLE_EQ(842.0, document.SizeOfPage(page).height);
    }

    // Draw takes a page and a width in pixels; the height follows from the page's shape.
    const Pdf::PagePixels pixels = document.Draw(0, 300);
    ASSERT_EQ(300, pixels.width);
    EXPECT_EQ(425, pixels.height);  // 842 / 595 * 300, rounded
    // Asserted, not just expected, because the lines below index into this buffer.
    ASSERT_EQ(static_cast<size_t>(300 * 425), pixels.pixels.size());
    // The corner is the white of the sheet; the band drawn at 160..200 points is dark.
    EXPECT_EQ(0xFFFFFFFFu, pixels.pixels[0]);
    // Points become rows by the factor 300 / 595: 180 points, the middle of the band, gives row
    // 90. Column 150 lies at 297.5 points, inside the band's 60 to 535, so index 90 * 300 + 150
    // must be dark.
    const int bandRow = static_cast<int>(180 * 300 / 595.0);
    EXPECT_EQ(0xFF000000u, pixels.pixels[static_cast<size_t>(bandRow) * 300 + 150]);
}

TEST(PdfDocumentTest, PagesThatDoNotExistGiveNothing)
{
    TempDir dir;
    const std::string path = dir.File("one.pdf");
    ASSERT_TRUE(PdfTest::WritePdf(path, 1));
    CPdfDocument document;
    std::string error;
    ASSERT_TRUE(document.Open(path, error));
    // The file has page 0 alone, so 1 is the first number past the end and -1 the last one before
    // the start.
    for (int page : {-1, 1, 1000})
    {
        EXPECT_EQ(0.0, document.SizeOfPage(page).width);
        EXPECT_TRUE(document.Draw(page, 100).pixels.empty());
        EXPECT_EQ("", document.TextOfPage(page));
    }
    EXPECT_TRUE(document.Draw(0, 0).pixels.empty());
    EXPECT_TRUE(document.Draw(0, 100000).pixels.empty());  // past the largest side drawn
}

TEST(PdfDocumentTest, FilesThatAreNoPdfAreRefusedWithAReason)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Three ways to fail: no bytes at all, bytes without a PDF header, and a proper header whose
    // body breaks off.
    const Case cases[] = {
        {"empty.pdf", ""},
        {"text.pdf", "this is not a PDF file\n"},
        {"cut.pdf", "%PDF-1.5\n1 0 obj\n<< /Type /Catalog"},
    };
    for (const Case& c : cases)
    {
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before Open reads them.
        std::ofstream(dir.File(c.name), std::ios::binary) << c.bytes;
        CPdfDocument document;
        // Declared anew for each case, so a reason left by an earlier case cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(document.Open(dir.File(c.name), error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_FALSE(document.IsOpen());
        EXPECT_EQ(0, document.PageCount());
    }
    CPdfDocument missing;
    std::string error;
    EXPECT_FALSE(missing.Open(dir.File("none.pdf"), error));
    EXPECT_FALSE(error.empty());
}

// The two files differ in both page count and text, so a leftover of the first would show in
// either check.
TEST(PdfDocumentTest, OpeningAnotherFileReplacesTheFirst)
{
    TempDir dir;
    ASSERT_TRUE(PdfTest::WritePdf(dir.File("a.pdf"), 2, [](int) { return std::string("alpha"); }));
    ASSERT_TRUE(PdfTest::WritePdf(dir.File("b.pdf"), 1, [](int) { return std::string("beta"); }));
    CPdfDocument document;
    std::string error;
    ASSERT_TRUE(document.Open(dir.File("a.pdf"), error));
    ASSERT_TRUE(document.Open(dir.File("b.pdf"), error));
    EXPECT_EQ(1, document.PageCount());
    EXPECT_NE(std::string::npos, document.TextOfPage(0).find("beta"));
    EXPECT_FALSE(document.Open(dir.File("none.pdf"), error));
    EXPECT_EQ(0, document.PageCount());  // a failed open closes what was open
}

} // namespace
} // namespace Korvel
