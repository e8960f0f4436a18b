/*
 * Tests four things done with hyperlinks: building a field from shown text and an address, finding
 * the first address in raw RTF, removing link instructions from plain text, and the scan for a
 * single instruction. Built fields go through the document reader to show what a reader makes of
 * them. The finder and the stripper run over tables of cases, where each small input is also given
 * to a regular expression that must agree with the hand-written code. Huge inputs are compared
 * with the table alone.
 */
#include "rtf_document.h"
#include "rtf_links.h"

#include "utf.h"

#include <regex>

#include <gtest/gtest.h>

using namespace Korvel::RichEdit;

namespace
{

TEST(LinkField, ShownTextIsEscapedAndTheFieldReadsBackAsALink)
{
    const std::string rtf = MakeLinkFieldRtf(L"a {b}\\c\nd\u00E9", L"http://example.org/x");
    // The braces and the backslash gain a backslash, the line end becomes \par, and the accented
    // letter goes out as its two UTF-8 bytes, not as an RTF escape.
    EXPECT_EQ(
        rtf,
        "{\\rtf1\\ansi\\deff0\n{\\field{\\*\\fldinst HYPERLINK \"http://example.org/x\"}{\\fldrslt{a \\{b\\}"
        "\\\\c\\par\nd\xC3\xA9}}}};\n");
    RtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtfDocument(rtf, doc, error)) << error;
    // The \par lies inside the field's result, so one field spans two paragraphs and the run on
    // either side of it must carry the address.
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
    // Had the quote or a brace closed the field early, the rest of the address would have spilled
    // out as further runs or as formatting. The quote comes back as %22, since a bare one would
    // end the address, while braces and backslash return as themselves.
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    ASSERT_EQ(doc.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(doc.paragraphs[0].runs[0].url, L"x%22}{\\b}");
    EXPECT_FALSE(doc.paragraphs[0].runs[0].format.bold);
}

// The patterns the scanners stand for, run by the library's engine on inputs small enough for it: every
// case of the tables below must give what they give.
std::wstring FindByPattern(const std::string& rtf)
{
    // Group 1 is the address up to the next quote, group 2 the shown text up to the first closing
    // brace. The instruction must sit in a group of its own. The raw string needs its "re"
    // delimiter because the pattern itself contains a bracket followed by a quote.
    static const std::regex pattern(
        R"re(fldinst\s*\{\s*hyperlink\s*"([^"]*)"\s*\}\s*\}\s*\{\s*\\fldrslt\{([^}]*)\})re",
        std::regex::icase | std::regex::ECMAScript);
    std::smatch match;
    if (!std::regex_search(rtf, match, pattern))
        return std::wstring();
    const std::string escaped = match[1].str();
    std::string address;
    for (size_t i = 0; i < escaped.size(); ++i)
    {
        // Drops the backslash of an escaped backslash or brace and steps onto the character it
        // protects, so that one is copied without being taken for a new escape: a\\b\{c\} gives
        // a\b{c}. Other backslashes stay, and the length check lets a backslash at the very end
        // through.
        if (escaped[i] == '\\' && i + 1 < escaped.size() &&
            (escaped[i + 1] == '\\' || escaped[i + 1] == '{' || escaped[i + 1] == '}'))
            ++i;
        address += escaped[i];
    }
    return Korvel::Utf8ToWide(address);
}

std::wstring StripByPattern(const std::wstring& text)
{
    // Takes no account of escapes: the address is whatever lies between the first two quotes after
    // the word.
    static const std::wregex pattern(LR"re(HYPERLINK\s*"[^"]*")re",
                                     std::regex::icase | std::regex::ECMAScript);
    return std::regex_replace(text, pattern, L"");
}

// An address long enough to exhaust the stack of an engine that recurses per character.
const std::string& HugeAddress()
{
    // The prefix is 19 characters long, so the whole address has exactly 1000000.
    static const std::string address = "http://example.org/" + std::string(1000000 - 19, 'a');
    return address;
}

struct FindCase
{
    // Becomes part of the test's name, so it must be unique in its table and made of plain letters
    // and digits.
    const char* name;
    std::string rtf;
    // Empty both when no link is found and when the link's address is itself empty.
    std::wstring address;
    bool small = true; // small enough for the pattern engine
};

class FindRtfHyperlinkCases : public testing::TestWithParam<FindCase>
{
};

TEST_P(FindRtfHyperlinkCases, FirstAddressOrNothing)
{
    EXPECT_EQ(FindRtfHyperlink(GetParam().rtf), GetParam().address);
    if (GetParam().small)
    {
        // Compares the two implementations directly, so a change to what counts as a link has to
        // be made in the scanner, the pattern and the table together.
        EXPECT_EQ(FindRtfHyperlink(GetParam().rtf), FindByPattern(GetParam().rtf));
    }
}

// InstructionWithoutGroup has the shape MakeLinkFieldRtf writes: the document reader takes it for
// a link, but this finder expects a brace after fldinst and returns nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindRtfHyperlinkCases,
    testing::Values(
        FindCase{"Ordinary", "{\\field{\\*\\fldinst{HYPERLINK \"http://a/\"}}{\\fldrslt{x}}}", L"http://a/"},
        FindCase{"BlanksAndAnyCase",
                 "{\\field{\\*\\FldInst { hyperlink \t\n \"mailto:q@r\" } } \r\n{ \\FLDRSLT{x}}}",
                 L"mailto:q@r"},
        FindCase{
            "FirstOfTwo",
            "{\\*\\fldinst{HYPERLINK \"one\"}}{\\fldrslt{a}} {\\*\\fldinst{HYPERLINK \"two\"}}{\\fldrslt{b}}",
            L"one"},
        FindCase{"EscapedBracesAndBackslash", "{\\*\\fldinst{HYPERLINK \"c:/a\\\\b\\{c\\}\"}}{\\fldrslt{a}}",
                 L"c:/a\\b{c}"},
        FindCase{"EncodedQuoteStaysEncoded", "{\\*\\fldinst{HYPERLINK \"x%22}}{y\"}}{\\fldrslt{a}}",
                 L"x%22}}{y"},
        FindCase{"Utf8", "{\\*\\fldinst{HYPERLINK \"caf\xC3\xA9\"}}{\\fldrslt{a}}", L"caf\u00E9"},
        FindCase{"EmptyAddress", "{\\*\\fldinst{HYPERLINK \"\"}}{\\fldrslt{a}}", L""},
        // A quote inside the address ends it: what follows is no field result, and the next field counts.
        FindCase{
            "QuoteEndsTheAddress",
            "{\\*\\fldinst{HYPERLINK \"a\"b\"}}{\\fldrslt{x}} {\\*\\fldinst{HYPERLINK \"c\"}}{\\fldrslt{y}}",
            L"c"},
        // An instruction written inside another's address is found when the outer one is no field.
        FindCase{"InstructionInsideAnAddress",
                 "{\\*\\fldinst{HYPERLINK \"x fldinst{HYPERLINK \"y\"}}{\\fldrslt{a}}", L"y"},
        FindCase{"InstructionWithoutGroup", "{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt{a}}", L""},
        FindCase{"NoFieldResult", "{\\*\\fldinst{HYPERLINK \"x\"}}{\\fldrslt a}", L""},
        FindCase{"UnclosedShownText", "{\\*\\fldinst{HYPERLINK \"x\"}}{\\fldrslt{a", L""},
        FindCase{"UnclosedAddress", "{\\*\\fldinst{HYPERLINK \"x}}{\\fldrslt{a}}", L""},
        FindCase{"WordWithoutQuote", "{\\*\\fldinst{HYPERLINK x}}{\\fldrslt{a}}", L""},
        FindCase{"CutShort", "{\\*\\fldinst{HYPERLIN", L""}, FindCase{"NoLink", "no link", L""},
        FindCase{"Empty", "", L""},
        FindCase{"HugeAddress",
                 "{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"" + HugeAddress() + "\"}}{\\fldrslt{big}}}}",
                 Korvel::Utf8ToWide(HugeAddress()), false},
        FindCase{"HugeUnclosedAddress", "{\\*\\fldinst{HYPERLINK \"" + HugeAddress(), L"", false},
        // Many instructions that never close: each is given up on at once, so this stays linear.
        FindCase{"ManyOpenInstructions",
                 []
                 {
                     // Each address runs to the opening quote of the next copy, where another
                     // fldinst stands in place of the closing brace, so no copy matches. The last
                     // copy has no closing quote at all. Searching to the end again for each of
                     // the 100000 copies would take quadratic time.
                     std::string rtf;
                     for (int i = 0; i < 100000; ++i)
                         rtf += "fldinst{hyperlink \"";
                     return rtf;
                 }(),
                 L"", false}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

struct StripCase
{
    const char* name;
    std::wstring text;
    std::wstring stripped;
    bool small = true;
};

class StripHyperlinkCases : public testing::TestWithParam<StripCase>
{
};

TEST_P(StripHyperlinkCases, InstructionsAreRemovedAndTheRestKept)
{
    EXPECT_EQ(StripHyperlinkInstructions(GetParam().text), GetParam().stripped);
    if (GetParam().small)
    {
        EXPECT_EQ(StripHyperlinkInstructions(GetParam().text), StripByPattern(GetParam().text));
    }
}

// Matches are taken from the left and do not overlap. In AnInstructionAsAnAddress the second
// HYPERLINK is the first one's address and goes with it, which leaves x and a quote. Blanks around
// a removed instruction stay, hence the two in AnyCaseNoBlank.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripHyperlinkCases,
    testing::Values(StripCase{"Ordinary", L"HYPERLINK \"http://x\"shown", L"shown"},
                    StripCase{"AnyCaseNoBlank", L"a hyperlink\"y\" b", L"a  b"},
                    StripCase{"Several", L"HYPERLINK \"1\"one, Hyperlink \n\"2\"two", L"one, two"},
                    StripCase{"QuotesPairUp", L"HYPERLINK \"a\"b\"c\"", L"b\"c\""},
                    StripCase{"AnInstructionAsAnAddress", L"HYPERLINK \"HYPERLINK \"x\"", L"x\""},
                    StripCase{"UnclosedKeepsAll", L"see HYPERLINK \"x", L"see HYPERLINK \"x"},
                    StripCase{"WordAlone", L"hyperlink text", L"hyperlink text"},
                    StripCase{"Plain", L"plain", L"plain"}, StripCase{"Empty", L"", L""},
                    StripCase{"BeyondAscii", L"\u00E9HYPERLINK \"\u00FC\"\u4E2D", L"\u00E9\u4E2D"},
                    StripCase{"HugeAddress",
                              L"before HYPERLINK \"" + std::wstring(1000000, L'a') + L"\"after",
                              L"before after", false}),
    [](const testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

// The scanner finds each instruction with its address, also one that starts inside an address when the
// search goes on from just after the last one's word.
TEST(LinkInstructionScan, PositionsOfWordAndAddress)
{
    const std::string text = "x HYPERLINK  \"ab\" y hyperlink\"HYPERLINK \"c\"";
    LinkInstruction link;
    ASSERT_TRUE(FindLinkInstruction(text, 0, link));
    EXPECT_EQ(link.begin, 2u);
    EXPECT_EQ(text.substr(link.address, link.addressEnd - link.address), "ab");
    // addressEnd is the index of the closing quote, here 16, so adding one resumes behind it, and
    // the next word starts at 20.
    ASSERT_TRUE(FindLinkInstruction(text, link.addressEnd + 1, link));
    EXPECT_EQ(link.begin, 20u);
    EXPECT_EQ(text.substr(link.address, link.addressEnd - link.address), "HYPERLINK ");
    // Resuming at 21, inside the instruction just found, reaches the word at 30 that served as its
    // address; its own address is then the c.
    ASSERT_TRUE(FindLinkInstruction(text, link.begin + 1, link));
    EXPECT_EQ(text.substr(link.address, link.addressEnd - link.address), "c");
    // The last closing quote is the final character, so this search starts exactly at the end of
    // the text. The next one starts beyond it and must also just report nothing.
    EXPECT_FALSE(FindLinkInstruction(text, link.addressEnd + 1, link));
    EXPECT_FALSE(FindLinkInstruction(text, text.size() + 5, link));
}

} // namespace
