// The editor's document through the toolkit's rich-text buffer and back: what the buffer has no attribute
// for comes back from the properties the conversion keeps.
#include "rtf_buffer.h"
#include "rtf_samples.h"

#include <gtest/gtest.h>

#include <wx/richtext/richtextbuffer.h>

using namespace Korvel::RichEdit;

namespace
{

// What the buffer cannot hold: the font pitch, and whether the last paragraph had its own mark.
RtfDocument Normalised(RtfDocument doc)
{
    for (auto& para : doc.paragraphs)
        for (auto& run : para.runs)
            run.format.font.pitch = 0;
    if (!doc.paragraphs.empty() && doc.paragraphs.back().end == RtfParaEnd::None)
        doc.paragraphs.back().end = RtfParaEnd::Par;
    return doc;
}

} // namespace

class BufferCorpus : public testing::TestWithParam<Samples::Sample>
{
};

TEST_P(BufferCorpus, DocumentComesBackFromTheBuffer)
{
    RtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtfDocument(GetParam().rtf, doc, error)) << error;
    wxRichTextBuffer buffer;
    DocumentToBuffer(doc, buffer);
    // A picture that cannot be shown is kept as its RTF, which reads back as the same picture.
    RtfDocument back;
    ASSERT_TRUE(ReadRtfDocument(WriteRtfDocument(BufferToDocument(buffer)), back, error)) << error;
    EXPECT_EQ(Normalised(back), Normalised(doc));
}

namespace
{

std::string BufferRtf(const wxRichTextBuffer& buffer)
{
    return WriteRtfDocument(BufferToDocument(buffer));
}

} // namespace

// A document handed over to the buffer, which gives its paragraphs back as they go in, fills the buffer
// exactly as a document that is kept does, and is left empty.
TEST_P(BufferCorpus, AHandedOverDocumentFillsTheBufferAsAKeptOneDoes)
{
    RtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtfDocument(GetParam().rtf, doc, error)) << error;
    RtfDocument handed = doc;
    wxRichTextBuffer kept, filled;
    DocumentToBuffer(doc, kept);
    DocumentToBuffer(std::move(handed), filled);
    EXPECT_TRUE(handed.paragraphs.empty());
    EXPECT_TRUE(handed.kept.empty());
    EXPECT_EQ(BufferRtf(filled), BufferRtf(kept));
}

INSTANTIATE_TEST_SUITE_P(Samples, BufferCorpus, testing::ValuesIn(Samples::Corpus()),
                         [](const testing::TestParamInfo<Samples::Sample>& info) { return info.param.name; });

TEST(Buffer, RangeOfTheBufferGivesThePartOfTheDocument)
{
    RtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtfDocument("{\\rtf1 one {\\b two}\\par three\\par}", doc, error));
    wxRichTextBuffer buffer;
    DocumentToBuffer(doc, buffer);
    const wxRichTextRange range(4, 5); // "tw"
    const RtfDocument part = BufferToDocument(buffer, &range);
    ASSERT_EQ(part.paragraphs.size(), 1u);
    EXPECT_EQ(part.paragraphs[0].end, RtfParaEnd::None);
    ASSERT_EQ(part.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(part.paragraphs[0].runs[0].text, L"tw");
    EXPECT_TRUE(part.paragraphs[0].runs[0].format.bold);
    const wxRichTextRange across(4, 9); // "two\nth"
    EXPECT_EQ(RtfDocumentText(BufferToDocument(buffer, &across)), L"two\nth");
}

// An indent the buffer rounds to its own units still comes back in exact twips, until it is changed.
TEST(Buffer, ExactTwipsSurviveUntilTheIndentChanges)
{
    RtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtfDocument("{\\rtf1\\pard\\li1001\\fi-7\\sa13 x\\par}", doc, error));
    wxRichTextBuffer buffer;
    DocumentToBuffer(doc, buffer);
    RtfDocument back = BufferToDocument(buffer);
    EXPECT_EQ(back.paragraphs[0].format.leftIndent, 1001);
    EXPECT_EQ(back.paragraphs[0].format.firstIndent, -7);
    EXPECT_EQ(back.paragraphs[0].format.spaceAfter, 13);
    auto* para = wxDynamicCast(buffer.GetChild(0), wxRichTextParagraph);
    ASSERT_TRUE(para);
    para->GetAttributes().SetLeftIndent(200, 0);
    back = BufferToDocument(buffer);
    EXPECT_EQ(back.paragraphs[0].format.leftIndent, 1134);
    EXPECT_EQ(back.paragraphs[0].format.firstIndent, 0);
}

// The table of the insert-table command shows as the toolkit's table: two rows of three cells.
TEST(Buffer, TableRowsBecomeTheToolkitsTable)
{
    RtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtfDocument("{\\rtf1 before\\par" + Samples::TableRtf().substr(18), doc, error)) << error;
    wxRichTextBuffer buffer;
    DocumentToBuffer(doc, buffer);
    ASSERT_EQ(buffer.GetChildCount(), 2u);
    auto* holder = wxDynamicCast(buffer.GetChild(1), wxRichTextParagraph);
    ASSERT_TRUE(holder);
    auto* table = wxDynamicCast(holder->GetChild(0), wxRichTextTable);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetRowCount(), 2);
    EXPECT_EQ(table->GetColumnCount(), 3);
    EXPECT_EQ(BufferToDocument(buffer), doc);
}

// Every kind of paragraph one after the other, tables between text, numbered lists that go on across them:
// each part given back as it goes in must not reach the parts still to come.
TEST(Buffer, AHandedOverMixedDocumentFillsTheBufferAsAKeptOneDoes)
{
    RtfDocument mixed;
    for (int round = 0; round < 3; ++round)
        for (const Samples::Sample& sample : Samples::Corpus())
        {
            RtfDocument doc;
            std::string error;
            ASSERT_TRUE(ReadRtfDocument(sample.rtf, doc, error)) << sample.name << ": " << error;
            if (!doc.paragraphs.empty() && doc.paragraphs.back().end == RtfParaEnd::None)
                doc.paragraphs.back().end = RtfParaEnd::Par;
            mixed.paragraphs.insert(mixed.paragraphs.end(), doc.paragraphs.begin(), doc.paragraphs.end());
            if (mixed.kept.empty())
                mixed.kept = doc.kept;
        }
    RtfDocument handed = mixed;
    wxRichTextBuffer kept, filled;
    DocumentToBuffer(mixed, kept);
    DocumentToBuffer(std::move(handed), filled);
    EXPECT_TRUE(handed.paragraphs.empty());
    const std::string rtf = BufferRtf(filled);
    EXPECT_EQ(rtf, BufferRtf(kept));
    // And what was written reads back to the document it came from.
    RtfDocument back;
    std::string error;
    ASSERT_TRUE(ReadRtfDocument(rtf, back, error)) << error;
    EXPECT_EQ(Normalised(back), Normalised(mixed));
}
