#include "rtf_document.h"
#include "rtf_links.h"

#include <gtest/gtest.h>

using namespace Korvel::RichEdit;

TEST(LinkField, ShownTextIsEscapedAndTheFieldReadsBackAsALink)
{
    const std::string rtf = MakeLinkFieldRtf(L"a {b}\\c\nd\u00E9", L"http://example.org/x");
    EXPECT_EQ(
        rtf,
        "{\\rtf1\\ansi\\deff0\n{\\field{\\*\\fldinst HYPERLINK \"http://example.org/x\"}{\\fldrslt{a \\{b\\}"
        "\\\\c\\par\nd\xC3\xA9}}}};\n");
    RtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtfDocument(rtf, doc, error)) << error;
    ASSERT_EQ(doc.paragraphs.size(), 2u);
    EXPECT_EQ(doc.paragraphs[0].runs[0].text, L"a {b}\\c");
    EXPECT_EQ(doc.paragraphs[0].runs[0].url, L"http://example.org/x");
    EXPECT_EQ(doc.paragraphs[1].runs[0].url, L"http://example.org/x");
}

TEST(LinkField, AddressCannotEndTheField)
{
    const std::string rtf = MakeLinkFieldRtf(L"t", L"x\"}{\\b}");
    RtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtfDocument(rtf, doc, error)) << error;
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    ASSERT_EQ(doc.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(doc.paragraphs[0].runs[0].url, L"x%22}{\\b}");
    EXPECT_FALSE(doc.paragraphs[0].runs[0].format.bold);
}

struct FindCase
{
    const char* rtf;
    const wchar_t* address;
};

class FindRtfHyperlinkCases : public testing::TestWithParam<FindCase>
{
};

TEST_P(FindRtfHyperlinkCases, FirstAddressOrNothing)
{
    EXPECT_EQ(FindRtfHyperlink(GetParam().rtf), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindRtfHyperlinkCases,
    testing::Values(
        FindCase{"{\\field{\\*\\fldinst{HYPERLINK \"http://a/\"}}{\\fldrslt{x}}}", L"http://a/"},
        FindCase{"{\\field{\\*\\fldinst { hyperlink  \"mailto:q@r\" } } {\\fldrslt{x}}}", L"mailto:q@r"},
        FindCase{
            "{\\*\\fldinst{HYPERLINK \"one\"}}{\\fldrslt{a}} {\\*\\fldinst{HYPERLINK \"two\"}}{\\fldrslt{b}}",
            L"one"},
        FindCase{"{\\*\\fldinst{HYPERLINK \"c:/a\\\\b\\{c\\}\"}}{\\fldrslt{a}}", L"c:/a\\b{c}"},
        FindCase{"{\\*\\fldinst{HYPERLINK \"caf\xC3\xA9\"}}{\\fldrslt{a}}", L"caf\u00E9"},
        FindCase{"{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt{a}}", L""}, FindCase{"no link", L""}));

TEST(LinkText, HyperlinkInstructionsAreStripped)
{
    EXPECT_EQ(StripHyperlinkInstructions(L"HYPERLINK \"http://x\"shown"), L"shown");
    EXPECT_EQ(StripHyperlinkInstructions(L"a hyperlink\"y\" b"), L"a  b");
    EXPECT_EQ(StripHyperlinkInstructions(L"plain"), L"plain");
}
