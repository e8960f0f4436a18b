#include "rtf_document.h"
#include "rtf_links.h"
#include "rtf_tree.h"
#include "rtf_samples.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Korvel::RichEdit;

namespace
{

RtfDocument Read(const std::string& rtf)
{
    RtfDocument doc;
    std::string error;
    EXPECT_TRUE(ReadRtfDocument(rtf, doc, error)) << error;
    return doc;
}

const RtfRun* FindRun(const RtfDocument& doc, const std::wstring& text)
{
    for (const auto& para : doc.paragraphs)
        for (const auto& run : para.runs)
            if (run.kind == RtfRun::Kind::Text && run.text.find(text) != std::wstring::npos)
                return &run;
    return nullptr;
}

// Every group of the tree, as its RTF.
void Groups(const RtfNode& node, std::vector<RtfNode>& out)
{
    for (const RtfNode& child : node.children)
        if (child.IsGroup())
        {
            out.push_back(child);
            Groups(child, out);
        }
}

} // namespace

class RtfCorpus : public testing::TestWithParam<Samples::Sample>
{
};

// Reading what the writer wrote gives the same document, in both forms of the writer.
TEST_P(RtfCorpus, ReadWriteReadKeepsTheDocument)
{
    const RtfDocument first = Read(GetParam().rtf);
    for (bool utf8 : {false, true})
    {
        RtfWriteOptions options;
        options.utf8 = utf8;
        const std::string written = WriteRtfDocument(first, options);
        const RtfDocument second = Read(written);
        EXPECT_EQ(first, second) << written;
        EXPECT_EQ(RtfDocumentText(first), RtfDocumentText(second));
        EXPECT_EQ(WriteRtfDocument(second, options), written);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, RtfCorpus, testing::ValuesIn(Samples::Corpus()),
                         [](const testing::TestParamInfo<Samples::Sample>& info) { return info.param.name; });

namespace
{

// Inputs that once read back to a different document, found by the fuzzer or beside what it found (each
// is also a seed of the fuzz target's corpus).
std::vector<Samples::Sample> RoundTripFaults()
{
    return {
        // A blank after \pard, a \' without its digits, an unknown word and bytes of no code page in a
        // font name.
        {"BlankAfterParagraphFormatAndBrokenEscape",
         "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Arial Cyr;}"
         "{\\f1\\fnil\\fch8rset128 M\xac\xdf\xb8\x90\x8b\x97\x96\x9c;}"
         "{\\f2\\fnil\\fcharset238 Arial CE;}}\\pard\\0 \\'cf\\'f0\\'e8\\'\\f2\\'b9\\'e6\\par}"},
        // A \' whose digits follow after a line end, in a kept group: written back as it was read, it
        // became a hex byte (and so other RTF) on the next reading.
        {"BrokenEscapeBeforeHexDigitsInAKeptGroup",
         "{\\rtf1{\\*\\x \\'\nAb}\\pard a{\\*\\y \\'\r\nCd}\\par}"},
        // The last character of a text in the code page of a font with combining marks was lost, one more on
        // each reading.
        {"LastCharacterInACodePageWithCombiningMarks",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset163 Arial;}{\\f1\\fcharset177 David;}}\\pard\\f0 abc\\f1  "
         "de\\par}"},
        // A field kept because its instruction read as other characters under an EBCDIC code page, and so
        // a link once written under the writer's own.
        {"FieldUnderACodePageThatIsNotAscii",
         "{\\rtf1\\ansi\\ansicpg1146\\pard a{\\field{\\*\\fldinst{HYPERLINK "
         "\"http://x\"}}{\\fldrslt{t}}}\\par}"},
        // A \trowd with a number inside a row's definition kept its number, the first one did not.
        {"RowDefinitionStartedAgainWithANumber",
         "{\\rtf1\\trowd\\trgaph108\\trowd3200\\cellx100\\pard\\intbl a\\cell\\row}"},
        // A last paragraph without \\par whose text is beyond ASCII: written as Unicode escapes, it lost its
        // format (here its centring) on the next reading.
        {"LastParagraphWrittenAsUnicodeEscapes", "{\\rtf1\\pard\\qc \\'e9}"},
        // A font entry without a name but with a family: written without a font word, as the default
        // font is, it read back as the default font.
        {"NamelessFontWithAFamily",
         "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharsec;}{\\f2\\fnil\\fcharset238 Arial "
         "CE;}}\\pard\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\f1\\'a0 \\f2\\'e6\\par}"},
    };
}

} // namespace

INSTANTIATE_TEST_SUITE_P(RoundTripFaults, RtfCorpus, testing::ValuesIn(RoundTripFaults()),
                         [](const testing::TestParamInfo<Samples::Sample>& info) { return info.param.name; });

namespace
{

RtfDocument Sample(const char* name)
{
    for (const auto& s : Samples::Corpus())
        if (std::string(s.name) == name)
            return Read(s.rtf);
    ADD_FAILURE() << name;
    return {};
}

} // namespace

TEST(RtfReader, CharacterFormats)
{
    const RtfDocument doc = Sample("FontsColoursAndEffects");
    const RtfRun* plain = FindRun(doc, L"plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->format.font.name, L"Arial");
    EXPECT_EQ(plain->format.font.family, "swiss");
    EXPECT_EQ(plain->format.size, 20);
    EXPECT_TRUE(FindRun(doc, L"bold")->format.bold);
    EXPECT_FALSE(FindRun(doc, L"italic")->format.bold);
    EXPECT_TRUE(FindRun(doc, L"italic")->format.italic);
    EXPECT_TRUE(FindRun(doc, L"under")->format.underline);
    EXPECT_TRUE(FindRun(doc, L"struck")->format.strike);
    EXPECT_EQ(FindRun(doc, L"red")->format.colour, 0xFF0000);
    EXPECT_EQ(FindRun(doc, L"marked")->format.background, 0x0000FF);
    EXPECT_EQ(FindRun(doc, L"marked")->format.colour, kAutoColour);
    EXPECT_EQ(FindRun(doc, L"big")->format.font.name, L"Times New Roman");
    EXPECT_EQ(FindRun(doc, L"big")->format.size, 32);

    const RtfDocument specials = Sample("ScriptsAndSpecialCharacters");
    EXPECT_EQ(RtfDocumentText(specials), L"x2 H2O\ttab\vline {}\\ \u2014\u00A0end\n");
    EXPECT_EQ(specials.paragraphs[0].runs[1].format.script, RtfScript::Superscript);
    EXPECT_EQ(specials.paragraphs[0].runs[3].format.script, RtfScript::Subscript);
}

TEST(RtfReader, ParagraphFormatsAndNumbering)
{
    const RtfDocument doc = Sample("ParagraphFormats");
    ASSERT_EQ(doc.paragraphs.size(), 3u);
    EXPECT_EQ(doc.paragraphs[0].format.align, RtfAlign::Centre);
    const RtfParaFormat& right = doc.paragraphs[1].format;
    EXPECT_EQ(right.align, RtfAlign::Right);
    EXPECT_EQ(right.leftIndent, 720);
    EXPECT_EQ(right.rightIndent, 360);
    EXPECT_EQ(right.firstIndent, -360);
    EXPECT_EQ(right.spaceBefore, 120);
    EXPECT_EQ(right.spaceAfter, 240);
    EXPECT_EQ(right.lineSpacing, 360);
    EXPECT_TRUE(right.lineMultiple);
    EXPECT_EQ(doc.paragraphs[2].format.align, RtfAlign::Justify);

    const RtfDocument lists = Sample("BulletsAndNumbering");
    ASSERT_EQ(lists.paragraphs.size(), 4u);
    EXPECT_EQ(lists.paragraphs[0].format.numbering, RtfNumbering::Bullet);
    EXPECT_EQ(lists.paragraphs[1].format.numbering, RtfNumbering::Arabic);
    EXPECT_EQ(lists.paragraphs[1].format.numberingStart, 3);
    EXPECT_EQ(lists.paragraphs[1].format.numberingStyle, kNumberingPeriod);
    EXPECT_EQ(lists.paragraphs[1].format.numberingTab, 360);
    EXPECT_EQ(lists.paragraphs[2].format.numbering, RtfNumbering::UpperRoman);
    EXPECT_EQ(lists.paragraphs[2].format.numberingStyle, kNumberingParens);
    EXPECT_EQ(lists.paragraphs[3].format.listOverride, 1);
    // The numbers as text are made again on writing, not kept as text.
    EXPECT_EQ(RtfDocumentText(lists), L"first\nthird\nroman\nword list\n");
}

// Lists as word processors write them: items marked with their list and level only, the numbers as text
// beside them for readers that do not number. The items number as the list table's levels say; written and
// read again they still do, with the list tables kept.
TEST(RtfReader, ListItemsNumberAsTheirListTableSays)
{
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'"
        "01\\u8226 ?;}"
        "{\\levelnumbers;}\\f1\\fi-360\\li720}{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid100}"
        "{\\list\\listtemplateid2{\\listlevel\\levelnfc0\\levelstartat5{\\leveltext\\'02\\'00);}{"
        "\\levelnumbers\\'01;}"
        "\\fi-360\\li720}\\listid200}}"
        "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid200\\listoverridecount0\\ls2}}"
        "\\pard\\ls1\\ilvl0\\fi-360\\li720{\\listtext\\f1\\'b7\\tab}\\f0 dot\\par"
        "\\pard\\ls1\\ilvl1\\fi-360\\li1440{\\listtext a.\\tab}letter\\par"
        "\\pard\\ls2\\ilvl0\\fi-360\\li720{\\listtext 5)\\tab}five\\par"
        "\\pard\\ls2\\ilvl0\\fi-360\\li720{\\listtext 6)\\tab}six\\par"
        "\\pard\\ls9\\ilvl0 no such list\\par}";
    const RtfDocument doc = Read(rtf);
    ASSERT_EQ(doc.paragraphs.size(), 5u);
    EXPECT_EQ(RtfDocumentText(doc), L"dot\nletter\nfive\nsix\nno such list\n");
    EXPECT_EQ(doc.paragraphs[0].format.numbering, RtfNumbering::Bullet);
    EXPECT_EQ(doc.paragraphs[1].format.numbering, RtfNumbering::LowerLetter);
    EXPECT_EQ(doc.paragraphs[1].format.numberingStyle, kNumberingPeriod);
    EXPECT_EQ(doc.paragraphs[2].format.numbering, RtfNumbering::Arabic);
    EXPECT_EQ(doc.paragraphs[2].format.numberingStart, 5);
    EXPECT_EQ(doc.paragraphs[2].format.numberingStyle, kNumberingParen);
    EXPECT_EQ(doc.paragraphs[3].format.numbering, RtfNumbering::Arabic);
    EXPECT_EQ(doc.paragraphs[4].format.numbering, RtfNumbering::None);
    EXPECT_EQ(doc.paragraphs[4].format.listOverride, 9);

    const std::string written = WriteRtfDocument(doc);
    EXPECT_NE(written.find("\\listtable"), std::string::npos);
    EXPECT_NE(written.find("\\listoverridetable"), std::string::npos);
    EXPECT_NE(written.find("\\ls2\\ilvl0"), std::string::npos);
    EXPECT_EQ(Read(written), doc) << written;
}

TEST(RtfReader, TheLastParagraphWithoutAnEndKeepsItsFormat)
{
    RtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtfDocument("{\\rtf1\\ansi plain {\\b bold}\\par\\qc\\li720 centred}", doc, error))
        << error;
    ASSERT_EQ(doc.paragraphs.size(), 2u);
    EXPECT_EQ(doc.paragraphs[0].format.align, RtfAlign::Left);
    EXPECT_EQ(doc.paragraphs[1].format.align, RtfAlign::Centre);
    EXPECT_EQ(doc.paragraphs[1].format.leftIndent, 720);
    // And so through writing and reading again.
    RtfDocument again;
    ASSERT_TRUE(ReadRtfDocument(WriteRtfDocument(doc), again, error)) << error;
    ASSERT_EQ(again.paragraphs.size(), 2u);
    EXPECT_EQ(again.paragraphs[1].format.align, RtfAlign::Centre);
}

TEST(RtfReader, UnicodeSurrogatePairsAndCodePages)
{
    EXPECT_EQ(RtfDocumentText(Sample("UnicodeAndSurrogatePairs")), L"\u20AC \U0001F600 caf\u00E9 \u0416!\n");
    EXPECT_EQ(RtfDocumentText(Sample("CodePagesOfOlderFiles")),
              L"\u041F\u0440\u0438\u0432\u0435\u0442 \u3042 \u0105\u0107\n");
    // A lone surrogate is replaced, not passed on.
    EXPECT_EQ(RtfDocumentText(Read("{\\rtf1 a\\u-10179?b}")), L"a\uFFFDb");
    // Code pages with combining marks hold the last character back until the end of the text.
    EXPECT_EQ(RtfDocumentText(Read("{\\rtf1\\ansi\\ansicpg1258 abc}")), L"abc");
    EXPECT_EQ(RtfDocumentText(Read("{\\rtf1\\ansi\\ansicpg1258 a\\'ecb\\'ff}")), L"\u00E1b\u00FF");
    EXPECT_EQ(RtfDocumentText(Read("{\\rtf1\\ansi\\ansicpg1255 ab\\'e0}")), L"ab\u05D0");
    // RTF is ASCII: a code page that reads ASCII as other characters is read as an unknown one (Latin-1).
    const RtfDocument ebcdic =
        Read("{\\rtf1\\ansi\\ansicpg1146 {\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}"
             "{\\fldrslt{link}}} caf\\'e9}");
    EXPECT_EQ(RtfDocumentText(ebcdic), L"link caf\u00E9");
    ASSERT_TRUE(FindRun(ebcdic, L"link"));
    EXPECT_EQ(FindRun(ebcdic, L"link")->url, L"http://x");
}

TEST(RtfReader, TableRowsKeepTheirDefinitionAndCells)
{
    const RtfDocument doc = Sample("Table");
    ASSERT_EQ(doc.paragraphs.size(), 8u);
    for (int row = 0; row < 2; ++row)
    {
        for (int cell = 0; cell < 3; ++cell)
        {
            EXPECT_EQ(doc.paragraphs[row * 4 + cell].end, RtfParaEnd::Cell);
            EXPECT_TRUE(doc.paragraphs[row * 4 + cell].format.inTable);
        }
        const RtfParagraph& end = doc.paragraphs[row * 4 + 3];
        EXPECT_EQ(end.end, RtfParaEnd::Row);
        EXPECT_EQ(end.cellEdges, (std::vector<int32_t>{3200, 6400, 9600}));
        EXPECT_EQ(end.rowDefinition.rfind("\\trowd\\trgaph108\\trleft-108", 0), 0u);
    }
    // Text typed into a cell stays in it.
    RtfDocument typed = doc;
    RtfRun run;
    run.text = L"cell text";
    typed.paragraphs[4].runs.push_back(run);
    const RtfDocument again = Read(WriteRtfDocument(typed));
    EXPECT_EQ(again, typed);
    EXPECT_EQ(RtfDocumentText(again), L"\t\t\t\ncell text\t\t\t\n");
}

TEST(RtfReader, PicturesAreReadAndUnknownKindsKept)
{
    const RtfDocument doc = Sample("Pictures");
    const auto& runs = doc.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[1].kind, RtfRun::Kind::Picture);
    EXPECT_EQ(runs[1].picture.type, RtfPicture::Type::Png);
    EXPECT_EQ(runs[1].picture.data.substr(1, 3), "PNG");
    EXPECT_EQ(runs[1].picture.goalWidth, 15);
    EXPECT_EQ(runs[2].picture.type, RtfPicture::Type::Jpeg);
    EXPECT_EQ(runs[2].picture.data, std::string("\xff\xd8\xff\xe0\xff\xd9"));
    EXPECT_EQ(runs[3].kind, RtfRun::Kind::Kept);
    EXPECT_EQ(runs[3].kept, "{\\pict\\wmetafile8\\picw10\\pich10 0100090000}");
}

TEST(RtfReader, HyperlinkFieldsBecomeLinkedRunsAndOtherFieldsAreKept)
{
    const RtfDocument doc = Sample("Hyperlinks");
    const RtfRun* site = FindRun(doc, L"the site");
    ASSERT_TRUE(site);
    EXPECT_EQ(site->url, L"http://example.org/a?b=1");
    EXPECT_TRUE(site->format.underline);
    EXPECT_EQ(FindRun(doc, L"item")->url, L"kvd://%7B%22cmd%22%3A1%2C%22iid%22%3A42%7D");
    EXPECT_TRUE(FindRun(doc, L" and ")->url.empty());
    const auto& runs = doc.paragraphs[0].runs;
    EXPECT_EQ(runs.back().kind, RtfRun::Kind::Kept);
    EXPECT_EQ(runs.back().kept, "{\\field{\\*\\fldinst{ PAGE }}{\\fldrslt 3}}");
    // The writer's field is the form the link finder matches.
    EXPECT_EQ(FindRtfHyperlink(WriteRtfDocument(doc, {true})), L"http://example.org/a?b=1");
}

// An address cannot leave its field: its braces, backslashes and quotes come back as they were meant.
TEST(RtfWriter, AddressesAreEscapedInTheField)
{
    RtfDocument doc;
    doc.paragraphs.emplace_back();
    RtfRun run;
    run.text = L"link";
    run.url = L"http://x/\"}}{\\rtf1 \\par\u00E9";
    doc.paragraphs[0].runs.push_back(run);
    const std::string rtf = WriteRtfDocument(doc);
    const RtfDocument again = Read(rtf);
    ASSERT_EQ(again.paragraphs.size(), 1u);
    ASSERT_EQ(again.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(again.paragraphs[0].runs[0].text, L"link");
    EXPECT_EQ(again.paragraphs[0].runs[0].url, L"http://x/%22}}{\\rtf1 \\par\u00E9");
    EXPECT_EQ(FindRtfHyperlink(WriteRtfDocument(doc, {true})), L"http://x/%22}}{\\rtf1 \\par\u00E9");
}

// Every group the reader does not understand comes back out with the same tree.
// Text in no font of its own (typed text, a document without a font table) gets no font entry: a font
// without a name means nothing to any reader. It comes back in the default font, and named fonts keep
// their own.
TEST(RtfWriter, TextInTheDefaultFontNamesNoFont)
{
    RtfDocument doc = Read("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 named\\par}");
    RtfRun typed;
    typed.text = L"typed";
    doc.paragraphs[0].runs.push_back(typed);
    const std::string rtf = WriteRtfDocument(doc);
    EXPECT_EQ(rtf.find(" ;}"), std::string::npos) << rtf;
    const RtfDocument back = Read(rtf);
    EXPECT_EQ(back, doc) << rtf;
    ASSERT_NE(FindRun(back, L"typed"), nullptr);
    EXPECT_EQ(FindRun(back, L"typed")->format.font.name, L"");
    EXPECT_EQ(FindRun(back, L"named")->format.font.name, L"Arial");

    const RtfDocument bare = Read("{\\rtf1 no table\\par}");
    const std::string bareRtf = WriteRtfDocument(bare);
    EXPECT_EQ(bareRtf.find(" ;}"), std::string::npos) << bareRtf;
    EXPECT_EQ(Read(bareRtf), bare);
}

TEST(RtfReader, UnknownGroupsAreWrittenBackUnchanged)
{
    std::string source;
    for (const auto& s : Samples::Corpus())
        if (std::string(s.name) == "UnknownGroups")
            source = s.rtf;
    RtfNode original, written;
    std::string error;
    ASSERT_TRUE(ParseRtfTree(source, original, error));
    ASSERT_TRUE(ParseRtfTree(WriteRtfDocument(Read(source)), written, error)) << error;
    std::vector<RtfNode> before, after;
    Groups(original, before);
    Groups(written, after);
    for (const char* name :
         {"stylesheet", "info", "listtable", "bkmkstart", "bkmkend", "object", "nonshppict", "footnote"})
    {
        bool found = false;
        for (const RtfNode& group : before)
            if (group.Destination() == name)
            {
                found = true;
                EXPECT_NE(std::find(after.begin(), after.end(), group), after.end()) << name;
            }
        EXPECT_TRUE(found) << name;
    }
    const RtfDocument doc = Read(source);
    EXPECT_EQ(RtfDocumentText(doc), L"text marked  \nunicode \u20AC\n");
    // text, mark, text, mark, blank, object, blank, the shown picture of \shppict, its alternative, note
    ASSERT_EQ(doc.paragraphs[0].runs.size(), 10u);
    EXPECT_EQ(doc.paragraphs[0].runs[1].kept, "{\\*\\bkmkstart here}");
    EXPECT_EQ(doc.paragraphs[0].runs[7].kind, RtfRun::Kind::Picture);
    EXPECT_EQ(doc.kept.size(), 3u); // style sheet, information, list table
}

TEST(RtfReader, MalformedRtfFailsAndLeavesTheDocumentEmpty)
{
    RtfDocument doc;
    doc.paragraphs.emplace_back();
    std::string error;
    EXPECT_FALSE(ReadRtfDocument("{\\rtf1 {\\b unbalanced}", doc, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(doc.paragraphs.empty());
    EXPECT_FALSE(ReadRtfDocument("", doc, error));
}
