/*
 * Tests the two lower layers of RTF reading: the tokenizer that cuts the input into words,
 * symbols, text and group marks, and the parser that nests these into a tree of nodes. Token tests
 * look at the flat list, where groups need not balance. Tree tests check that writing and parsing
 * again loses nothing, that malformed input is refused with a message, and where the nesting limit
 * lies.
 */
#include "rtf_tree.h"

#include <gtest/gtest.h>

using namespace Korvel::RichEdit;

namespace
{

std::vector<RtfToken> Tokens(const std::string& rtf)
{
    RtfTokenizer tokenizer(rtf);
    std::vector<RtfToken> tokens;
    RtfToken token;
    std::string error;
    // An error and the end of input both stop the loop, so a failure shows only as a shorter list;
    // hence the callers check the count first.
    while (tokenizer.Next(token, error) && token.kind != RtfToken::Kind::End)
        tokens.push_back(token);
    return tokens;
}

} // namespace

TEST(RtfTokenizer, SplitsWordsWithParametersDelimitersSymbolsHexAndBinary)
{
    const auto t = Tokens("{\\b0 x\\li-720\\'e9\\~\\bin3 {}\\}\r\ny");
    using K = RtfToken::Kind;
    ASSERT_EQ(t.size(), 9u);
    EXPECT_EQ(t[0].kind, K::GroupOpen);
    EXPECT_EQ(t[1].kind, K::Word);
    EXPECT_EQ(t[1].text, "b");
    EXPECT_TRUE(t[1].hasParam);
    EXPECT_EQ(t[1].param, 0);
    EXPECT_EQ(t[2].text, "x"); // the space after \b0 is its delimiter
    EXPECT_EQ(t[3].param, -720);
    EXPECT_EQ(t[4].kind, K::Hex);
    EXPECT_EQ(t[4].param, 0xe9);
    EXPECT_EQ(t[5].kind, K::Symbol);
    EXPECT_EQ(t[6].kind, K::Binary);
    // The count of 3 covers both braces and the backslash, so the brace after them is the one that
    // closes the group.
    EXPECT_EQ(t[6].text, "{}\\"); // binary bytes are not RTF
    EXPECT_EQ(t[7].kind, K::GroupClose);
    EXPECT_EQ(t[8].kind, K::Text); // line ends are dropped
    EXPECT_EQ(t[8].text, "y");
}

TEST(RtfTokenizer, NulByteEndsTheInput)
{
    // The length is given because a string built from the bare literal would already stop at the
    // NUL.
    const auto t = Tokens(std::string("{ab\0cd}", 7));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].text, "ab");
}

// A \' without two hex digits is dropped, so that writing the tree back cannot join it to the digits of
// what follows (a line end between them is dropped too).
TEST(RtfTokenizer, HexEscapeWithoutItsDigitsIsDropped)
{
    // Three broken escapes: digits only after a line end, a single digit, and none before the
    // input ends. The lone 4 survives as text.
    const auto t = Tokens("\\'\nAb\\'4}\\'");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].kind, RtfToken::Kind::Text);
    EXPECT_EQ(t[0].text, "Ab");
    EXPECT_EQ(t[1].text, "4");
    EXPECT_EQ(t[2].kind, RtfToken::Kind::GroupClose);
}

TEST(RtfTree, WrittenTreeParsesToAnEqualTree)
{
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\unknown a {\\b b}\\'e9 c\\bin2 xy}\\par end}";
    RtfNode root, again;
    std::string error;
    ASSERT_TRUE(ParseRtfTree(rtf, root, error)) << error;
    std::string out;
    // The root only holds the document group as its child, so writing its children gives the whole
    // document.
    WriteRtfChildren(root, out);
    ASSERT_TRUE(ParseRtfTree(out, again, error)) << error;
    EXPECT_EQ(root, again);
    bool optional = false;
    // Child 3 follows \rtf1, \ansi and the font table. The name is the word after \*, and the flag
    // reports that \* was there.
    EXPECT_EQ(root.children[0].children[3].Destination(&optional), "unknown");
    EXPECT_TRUE(optional);
}

struct BadRtf
{
    std::string rtf;
    // Only a part of the expected message.
    const char* error;
};

class RtfTreeRefuses : public testing::TestWithParam<BadRtf>
{
};

TEST_P(RtfTreeRefuses, MalformedInputWithAMessage)
{
    RtfNode root;
    std::string error;
    EXPECT_FALSE(ParseRtfTree(GetParam().rtf, root, error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    EXPECT_TRUE(root.children.empty());
}

// In the last case the braces balance, so depth alone is the reason to refuse it. \bin99 asks for
// 99 bytes where 3 are left.
INSTANTIATE_TEST_SUITE_P(Cases, RtfTreeRefuses,
                         testing::Values(BadRtf{"plain text", "RTF header"},
                                         BadRtf{"{\\rtf1 {\\b open", "ends inside a group"},
                                         BadRtf{"}{\\rtf1}", "RTF header"},
                                         BadRtf{"{\\rtf1 \\bin99 ab}", "binary data"},
                                         BadRtf{"{\\rtf1" + std::string(kMaxRtfDepth + 1, '{') +
                                                    std::string(kMaxRtfDepth + 2, '}'),
                                                "nested deeper"}));

TEST(RtfTree, NestingUpToTheLimitIsRead)
{
    // The document's own group counts as a level: with kMaxRtfDepth - 1 more inside it, the depth
    // is exactly the limit.
    const std::string rtf =
        "{\\rtf1" + std::string(kMaxRtfDepth - 1, '{') + "x" + std::string(kMaxRtfDepth, '}');
    RtfNode root;
    std::string error;
    EXPECT_TRUE(ParseRtfTree(rtf, root, error)) << error;
}

TEST(RtfTree, TextAfterTheDocumentIsIgnored)
{
    RtfNode root;
    std::string error;
    ASSERT_TRUE(ParseRtfTree("{\\rtf1 a}};\n", root, error)) << error;
    EXPECT_EQ(root.children.size(), 1u);
}
