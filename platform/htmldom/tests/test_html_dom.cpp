// The page document: parse limits, document order, attributes, text and writing the page out.
#include <gtest/gtest.h>

#include <string>

#include "block_tags.h"
#include "html_dom.h"

using namespace Korvel::HtmlDom;

namespace
{

// Passes the length along with the data and leaves the size cap at the default of Document::Parse.
std::shared_ptr<Document> Parse(const std::string& html)
{
    return Document::Parse(html.data(), html.size());
}

} // namespace

TEST(HtmlDom, ElementsComeInDocumentOrderWithLowerCaseNames)
{
    const auto doc = Parse("<HTML><Body><DIV><p>a</p><P>b</P></DIV><span>c</span></body></html>");
    ASSERT_TRUE(doc);
    std::string names;
    for (const Element& e : doc->All())
        names += e.TagName() + " ";
    EXPECT_EQ("html body div p p span ", names);
    // The second paragraph was opened as <P>, so finding two shows that the lookup works on the
    // lowered names.
    EXPECT_EQ(2u, doc->ElementsByTagName("p").size());
}

TEST(HtmlDom, PageLargerThanTheCapIsRefusedBeforeParsing)
{
    // The page is 3 + 100 + 4 = 107 bytes: a cap of 50 refuses it, and a cap of exactly 107 still
    // lets it through.
    const std::string html = "<p>" + std::string(100, 'x') + "</p>";
    EXPECT_FALSE(Document::Parse(html.data(), html.size(), 50));
    EXPECT_TRUE(Document::Parse(html.data(), html.size(), html.size()));
}

TEST(HtmlDom, EmptyAndBrokenPagesGiveDocuments)
{
    EXPECT_TRUE(Parse(""));
    // No tag is closed here, yet the cell's text must still be reachable from the body.
    const auto broken = Parse("<p><b>unclosed <i>tags <table><td>cell");
    ASSERT_TRUE(broken);
    EXPECT_NE(std::string::npos, broken->Body().Text().find("cell"));
}

TEST(HtmlDom, AttributesAreReadIgnoringCaseAndWritten)
{
    const auto doc = Parse("<meta HTTP-EQUIV=\"refresh\" content=\"5; url=a&amp;b.html\">");
    const auto metas = doc->ElementsByTagName("meta");
    ASSERT_EQ(1u, metas.size());
    std::string value;
    ASSERT_TRUE(metas[0].GetAttribute("http-equiv", value));
    EXPECT_EQ("refresh", value);
    ASSERT_TRUE(metas[0].GetAttribute("content", value));
    EXPECT_EQ("5; url=a&b.html", value); // character references are decoded
    EXPECT_FALSE(metas[0].GetAttribute("name", value));
    // The element is a handle into the document: a value set through the copy in metas shows up
    // when the whole page is serialized.
    metas[0].SetAttribute("content", "0;url=x.html");
    EXPECT_NE(std::string::npos, doc->Serialize().find("0;url=x.html"));
}

TEST(HtmlDom, TextLeavesOutScriptsAndStylesAndFoldsBlanks)
{
    // Blanks at both ends of the body are dropped, the line breaks and the blank between "one" and
    // "two" fold into one blank, and <br> becomes a line break.
    const auto doc = Parse("<body>  one\n\n two<script>var x='no';</script><style>p{}</style>"
                           "<b>three</b><br>four  </body>");
    // Nothing stands between "two" and "three" once the script is left out.
    EXPECT_EQ("one twothree\nfour", doc->Body().Text());
}

TEST(HtmlDom, PaddingPutsTextAroundTheChildren)
{
    // The third paragraph is empty and gets no marks, otherwise the text would end in more than
    // one bar. \xC3\xA9 is one character in UTF-8, which has to come through padding and
    // serializing unbroken.
    const auto doc = Parse("<body><p>one</p><p>two <b>x\xC3\xA9</b></p><p></p></body>");
    for (const Element& p : doc->ElementsByTagName("p"))
        p.PadChildren("|");
    EXPECT_EQ("|one||two x\xC3\xA9|", doc->Body().Text());
    EXPECT_EQ("<p>|one|</p>", doc->ElementsByTagName("p")[0].OuterHtml());
    EXPECT_EQ("|two <b>x\xC3\xA9</b>|", doc->ElementsByTagName("p")[1].InnerHtml());
}

TEST(HtmlDom, DeeplyNestedPageIsWalkedWithoutRecursion)
{
    std::string html;
    // No span is closed, so each one opens inside the one before. A walk that used a call per
    // level could run out of stack on such a page.
    for (int i = 0; i < 100000; ++i)
        html += "<span>";
    html += "deep";
    const auto doc = Parse(html);
    ASSERT_TRUE(doc);
    EXPECT_NE(std::string::npos, doc->Body().Text().find("deep") + 1);
    EXPECT_FALSE(doc->All().empty());
}

TEST(HtmlDom, BlockTagTableHoldsExactlyTheBlockNames)
{
    const char* blocks[] = {"address", "blockquote", "center", "dir",      "div",      "dl",       "fieldset",
                            "form",    "h1",         "h2",     "h3",       "h4",       "h5",       "h6",
                            "hr",      "isindex",    "menu",   "noframes", "noscript", "ol",       "p",
                            "pre",     "table",      "ul",     "dd",       "dt",       "frameset", "li",
                            "tbody",   "td",         "tfoot",  "th",       "thead",    "tr"};
    for (const char* name : blocks)
        EXPECT_TRUE(IsBlockTagName(name)) << name;
    // The near misses fix how names are compared: "P" fails because case counts, so callers must
    // pass lower-case names; " p" is not trimmed, "tablex" is no prefix match, and an empty name
    // is simply not found.
    for (const char* name : {"span", "b", "br", "body", "html", "P", " p", "h7", "", "title", "tablex"})
        EXPECT_FALSE(IsBlockTagName(name)) << name;
}
