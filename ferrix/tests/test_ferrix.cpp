// ferrix as the module starts it: "ifilter" and a path; the text arrives on standard output as UTF-16LE,
// through pdftotext for a PDF made here, through catdoc for a Word file, through our own filters for
// the kinds they read; other kinds and a bad command line end with their codes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "run_captured.h"
#include "temp_dir.h"
#include "utf.h"

using namespace Korvel;
using Korvel::Testing::TempDir;

namespace
{

struct FerrixRun
{
    Shell::CapturedRun run;
    std::wstring text;
};

FerrixRun RunFerrix(const std::vector<std::wstring>& args)
{
    FerrixRun out;
    std::string bytes;
    out.run = Shell::RunProgramCaptured(Utf8ToWide(KV_FERRIX), args, std::chrono::seconds(60),
                                        [&](const char* b, size_t n) { bytes.append(b, n); });
    EXPECT_EQ(bytes.size() % 2, 0u);
    out.text = Utf16LeToWide(bytes.data(), bytes.size() / 2);
    return out;
}

// A one-page PDF that shows the text, with a correct cross-reference table.
std::string MinimalPdf(const std::string& text)
{
    const std::string stream = "BT /F1 24 Tf 72 720 Td (" + text + ") Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets)
    {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

struct FerrixCase
{
    const char* name;
    const char* fileName;
    std::string bytes;
    int exitCode;
    std::wstring contains; // empty: no text at all
};

class FerrixTable : public ::testing::TestWithParam<FerrixCase>
{
};

TEST_P(FerrixTable, WritesTheTextAsUtf16Le)
{
    const FerrixCase& c = GetParam();
    TempDir dir;
    std::ofstream(dir.File(c.fileName), std::ios::binary) << c.bytes;
    const FerrixRun got = RunFerrix({L"ifilter", dir.WFile(c.fileName)});
    ASSERT_TRUE(got.run.started);
    EXPECT_EQ(got.run.exitCode, c.exitCode) << got.run.errorText;
    if (c.contains.empty())
        EXPECT_EQ(got.text, L"");
    else
        EXPECT_NE(got.text.find(c.contains), std::wstring::npos) << WideToUtf8(got.text);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FerrixTable,
    ::testing::Values(FerrixCase{"PdfThroughPdftotext", "a.pdf", MinimalPdf("Hello from a PDF"), 0,
                                 L"Hello from a PDF"},
                      // catdoc reads a file without the binary container as the text it is.
                      FerrixCase{"WordThroughCatdoc", "a DOC with blanks.doc", "plain words in a doc", 0,
                                 L"plain words in a doc"},
                      FerrixCase{"OwnFilterInProcess", "a.html", "<p>caf\xC3\xA9</p>", 0, L"caf\u00E9"},
                      FerrixCase{"BrokenPdf", "b.pdf", "%PDF-1.4 nothing", 3, L""},
                      FerrixCase{"UnknownKind", "a.xyz", "bytes", 2, L""}),
    [](const ::testing::TestParamInfo<FerrixCase>& info) { return info.param.name; });

TEST(Ferrix, ABadCommandLineIsRefused)
{
    EXPECT_EQ(RunFerrix({}).run.exitCode, 1);
    EXPECT_EQ(RunFerrix({L"other", L"/x.pdf"}).run.exitCode, 1);
}

} // namespace
