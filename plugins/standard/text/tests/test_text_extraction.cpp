// The full text of files: in process through the filters, through ferrix for the kinds they lack, with
// the codes of each failure; a helper that cannot be started, hangs or says nothing leaves no text.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "file_bytes.h"
#include "i_plugin_object.h"
#include "temp_dir.h"
#include "text_extraction.h"
#include "utf.h"

using namespace Korvel;
using Korvel::Testing::TempDir;
using Korvel::Testing::WriteBytes;

namespace
{

class RecordedProgress : public IProgressSubscriber
{
public:
    void OnProgress(const wxString& text, int value) override { mSteps.emplace_back(text, value); }
    std::vector<std::pair<wxString, int>> mSteps;
};

TEST(TextExtraction, InProcessTextHasABlankAfterEachPiece)
{
    TempDir dir;
    WriteBytes(dir.File("a.txt"), "two words");
    std::wstring text = L"stale";
    RecordedProgress progress;
    EXPECT_EQ(RetrieveFileFulltext(dir.WFile("a.txt"), text, &progress), 0);
    EXPECT_EQ(text, L"two words ");
    ASSERT_FALSE(progress.mSteps.empty());
    EXPECT_EQ(progress.mSteps.front().first, "Loading filter...");
    EXPECT_EQ(progress.mSteps.front().second, 0);

    WriteBytes(dir.File("empty.txt"), "");
    EXPECT_EQ(RetrieveFileFulltext(dir.WFile("empty.txt"), text, nullptr), 0);
    EXPECT_EQ(text, L"");
}

TEST(TextExtraction, CodesOfTheInProcessRoad)
{
    TempDir dir;
    std::wstring text;
    // A text file that holds RTF source is not taken as text.
    WriteBytes(dir.File("source.txt"), "{\\rtf1 x}");
    EXPECT_EQ(RetrieveFileFulltext_Local(dir.WFile("source.txt"), text, nullptr), 1);
    EXPECT_EQ(text, L"");
    EXPECT_EQ(RetrieveFileFulltext_Local(dir.WFile("missing.txt"), text, nullptr), 2);
    WriteBytes(dir.File("not.docx"), "no zip");
    EXPECT_EQ(RetrieveFileFulltext_Local(dir.WFile("not.docx"), text, nullptr), 2);
    WriteBytes(dir.File("a.pdf"), "%PDF");
    EXPECT_EQ(RetrieveFileFulltext_Local(dir.WFile("a.pdf"), text, nullptr), 1);
}

// Progress is chunks x 100 / 750: even percentages only, each once, the first (2) after 15 chunks. A text
// of more than 750 chunks (about 77 MB) stays at 100, the most the gauge takes.
TEST(TextExtraction, ProgressIsReportedAtEvenPercentagesUpTo100)
{
    RecordedProgress progress;
    CTextExtractor extractor(&progress);
    extractor.OnStart();
    std::vector<int> firstChunkOf;
    for (int chunk = 1; chunk <= 900; ++chunk)
    {
        const size_t before = progress.mSteps.size();
        extractor.OnTextChunk(L"x ");
        if (progress.mSteps.size() != before)
            firstChunkOf.push_back(chunk);
    }
    std::vector<int> values;
    for (const auto& step : progress.mSteps)
    {
        EXPECT_EQ(step.first, "Extracting text...");
        values.push_back(step.second);
    }
    std::vector<int> expected;
    for (int percent = 2; percent <= 100; percent += 2)
        expected.push_back(percent);
    EXPECT_EQ(values, expected);
    ASSERT_EQ(firstChunkOf.size(), expected.size());
    EXPECT_EQ(firstChunkOf.front(), 15);
    EXPECT_EQ(firstChunkOf.back(), 750);
    EXPECT_EQ(extractor.Text().size(), 1800u);
}

TEST(TextExtraction, AMissingHelperGivesCode4)
{
    TempDir dir;
    WriteBytes(dir.File("a.pdf"), "%PDF");
    std::wstring text = L"stale";
    EXPECT_EQ(RetrieveFileFulltext_Remote(dir.WFile("a.pdf"), text, nullptr, dir.WFile("no-ferrix"),
                                          std::chrono::seconds(5)),
              4);
    EXPECT_EQ(text, L"");
    // The test program's folder holds no ferrix: the default road fails the same way.
    EXPECT_EQ(RetrieveFileFulltext(dir.WFile("a.pdf"), text, nullptr), 4);
}

TEST(TextExtraction, TheHelperReadsAPdf)
{
    TempDir dir;
    const std::string stream = "BT /F1 24 Tf 72 720 Td (Helper text) Tj ET";
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
        "R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (size_t i = 0; i < objects.size(); ++i)
    {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    for (size_t offset : offsets)
    {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    WriteBytes(dir.File("a.pdf"), pdf);
    std::wstring text;
    RecordedProgress progress;
    EXPECT_EQ(RetrieveFileFulltext_Remote(dir.WFile("a.pdf"), text, &progress, Utf8ToWide(KV_FERRIX),
                                          std::chrono::seconds(60)),
              0);
    EXPECT_NE(text.find(L"Helper text"), std::wstring::npos);
    ASSERT_FALSE(progress.mSteps.empty());
    EXPECT_EQ(progress.mSteps.front().second, 0);
}

// Stand-ins for the helper: one that writes half a text and hangs, one that writes an odd byte count,
// one that writes nothing.
class FakeHelper : public ::testing::Test
{
protected:
    std::wstring Helper(const std::string& name, const std::string& body)
    {
        const std::string path = mDir.File(name);
        WriteBytes(path, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0700);
        return Utf8ToWide(path);
    }
    TempDir mDir;
};

TEST_F(FakeHelper, AHangingHelperIsEndedAndLeavesNoText)
{
    const std::wstring helper = Helper("hang", "printf 'p\\000a\\000'; exec sleep 60");
    std::wstring text;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RetrieveFileFulltext_Remote(mDir.WFile("x.pdf"), text, nullptr, helper,
                                          std::chrono::milliseconds(500)),
              2);
    EXPECT_EQ(text, L"");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// A helper's output counts in reads of 32 KB, 1,000 of them to 100: a longer text stays at 100.
TEST_F(FakeHelper, ProgressOfALongTextStaysWithin100)
{
    const std::wstring talkative = Helper("talkative", "head -c 48000000 /dev/zero");
    std::wstring text;
    RecordedProgress progress;
    EXPECT_EQ(RetrieveFileFulltext_Remote(mDir.WFile("x.doc"), text, &progress, talkative,
                                          std::chrono::seconds(60)),
              0);
    EXPECT_EQ(text.size(), 24000000u);
    ASSERT_GT(progress.mSteps.size(), 1000u);
    for (const auto& step : progress.mSteps)
    {
        ASSERT_GE(step.second, 0);
        ASSERT_LE(step.second, 100) << "at report " << (&step - progress.mSteps.data());
    }
    EXPECT_EQ(progress.mSteps.back().second, 100);
}

TEST_F(FakeHelper, CodeUnitsCutBetweenReadsAndSilentHelpers)
{
    // "ok" in UTF-16LE with its first unit split across two writes, and much on standard error.
    const std::wstring split =
        Helper("split", "printf 'o'; sleep 0.1; printf '\\000k\\000'; head -c 300000 /dev/zero >&2");
    std::wstring text;
    EXPECT_EQ(
        RetrieveFileFulltext_Remote(mDir.WFile("x.doc"), text, nullptr, split, std::chrono::seconds(30)), 0);
    EXPECT_EQ(text, L"ok");
    const std::wstring silent = Helper("silent", "exit 0");
    EXPECT_EQ(
        RetrieveFileFulltext_Remote(mDir.WFile("x.doc"), text, nullptr, silent, std::chrono::seconds(30)), 2);
    EXPECT_EQ(text, L"");
}

} // namespace
