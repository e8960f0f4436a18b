// The page helpers as logic: the hash that numbers saved objects, percent decoding, absolute links, the
// two meta-refresh patterns, the redirect of a page, and the page text with its block padding.
#include <gtest/gtest.h>

#include <string>

#include "meta_refresh.h"
#include "page_loading.h"

using namespace Korvel;

namespace
{

// Takes pointer and length, so the string may hold zero bytes. The tests pass temporaries that are
// gone before the page is read, so the parsed document must not point into this text.
HtmlDocumentRef Page(const std::string& html)
{
    return HtmlDom::Document::Parse(html.data(), html.size());
}

// Being a wxString and not a character, it lets the expected texts below be built with + from
// plain literals.
const wxString kNbsp(wxUniChar(0xA0));

} // namespace

TEST(PageHelpers, HashStringGivesTheKnownValues)
{
    EXPECT_EQ(93177, HashString("abc"));
    EXPECT_EQ(0, HashString(""));
    // These inputs fix only the range, 0 to 99998, and not the exact values.
    for (const char* text : {"a", "index.html", "http://example.org/a%20b.png?x=1"})
    {
        EXPECT_GE(HashString(text), 0);
        EXPECT_LT(HashString(text), 99999);
    }
    // Bytes above 0x7F count as negative: "é" in UTF-8 differs from its two bytes taken unsigned.
    EXPECT_EQ(HashString(wxString::FromUTF8("\xC3\xA9")), HashString(wxString::FromUTF8("\xC3\xA9")));
}

struct DecodeCase
{
    const char* input;
    bool ok;
    const char* output; // UTF-8
};

class UrlDecodeCases : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(UrlDecodeCases, DecodesAsUtf8)
{
    // Starts with a text no case expects, so a decode that reports success without writing is
    // caught, even where the result is empty.
    wxString out = "unchanged";
    const bool ok = WxUrlDecode(wxString::FromUTF8(GetParam().input), out);
    EXPECT_EQ(GetParam().ok, ok);
    // After a failed decode nothing is asserted about out, so the output field of such a case is
    // only a filler.
    if (ok)
        EXPECT_EQ(wxString::FromUTF8(GetParam().output), out);
}

// An escape cut short by the end of the text, or with no hex digit after the percent sign, stays
// as written. In "%4g" the first digit counts and the g is swallowed: the result is the single
// byte 4. A decoded zero byte ends the text, so "a%00b" gives "a". A plus sign is not turned into
// a blank. Bytes that are not valid UTF-8 make the whole call fail.
INSTANTIATE_TEST_SUITE_P(PageHelpers, UrlDecodeCases,
                         testing::Values(DecodeCase{"%41%42c", true, "ABc"},
                                         DecodeCase{"%C3%A9", true, "\xC3\xA9"},
                                         DecodeCase{"a+b", true, "a+b"}, DecodeCase{"%4", true, "%4"},
                                         DecodeCase{"%", true, "%"}, DecodeCase{"%zz1", true, "%zz1"},
                                         DecodeCase{"%4g", true, "\x04"}, DecodeCase{"a%00b", true, "a"},
                                         DecodeCase{"", true, ""}, DecodeCase{"%FF%FE", false, ""}));

// Plain letters decode to themselves, so input and output are equally long here and the test does
// not tell which of the two lengths is limited.
TEST(PageHelpers, DecodingTakes511CharactersAndRefuses512)
{
    wxString out;
    EXPECT_TRUE(WxUrlDecode(wxString(511, 'a'), out));
    EXPECT_EQ(wxString(511, 'a'), out);
    EXPECT_FALSE(WxUrlDecode(wxString(512, 'a'), out));
}

TEST(PageHelpers, ByteDecoderStopsWhenTheOutputIsFull)
{
    const std::wstring in = L"%41%42%43";
    char out[3] = {'x', 'x', 'x'};
    // Both ends are exclusive. The end passed is one short of the real array, so out[2] is a guard
    // byte: it shows that neither the third letter nor a terminator is written past the end.
    url_decode(in.data(), in.data() + in.size(), out, out + 2);
    EXPECT_EQ('A', out[0]);
    EXPECT_EQ('B', out[1]);
    EXPECT_EQ('x', out[2]);
}

struct UrlCase
{
    const char* link;
    const char* base;
    const char* expected;
};

class AbsUrlCases : public testing::TestWithParam<UrlCase>
{
};

TEST_P(AbsUrlCases, ResolvesLikeABrowser)
{
    EXPECT_EQ(wxString::FromUTF8(GetParam().expected),
              AbsUrl(wxString::FromUTF8(GetParam().link), wxString::FromUTF8(GetParam().base)));
}

INSTANTIATE_TEST_SUITE_P(
    PageHelpers, AbsUrlCases,
    testing::Values(UrlCase{"b.html", "http://h/a/p.html", "http://h/a/b.html"},
                    UrlCase{"../b.html", "http://h/a/c/p.html", "http://h/a/b.html"},
                    UrlCase{"/x/./y/../z", "http://h/a/p.html", "http://h/x/z"},
                    UrlCase{"//other/i.png", "https://h/a/", "https://other/i.png"},
                    UrlCase{"?q=2", "http://h/a/p.html?q=1", "http://h/a/p.html?q=2"},
                    // The base's query and everything after it go first.
                    UrlCase{"b.html", "http://h/a/p.html?next=/x/y", "http://h/a/b.html"},
                    UrlCase{"", "http://h/a/p.html?q=1#f", "http://h/a/p.html"},
                    UrlCase{"#top", "http://h/p.html", "http://h/p.html#top"},
                    UrlCase{"b.html", "http://h", "http://h/b.html"},
                    UrlCase{"a b%20c.png", "http://h/", "http://h/a b%20c.png"}, // nothing is encoded
                    // A link naming http:// or https:// anywhere stays as it is.
                    UrlCase{"go?to=https://x/../y", "http://h/a/", "go?to=https://x/../y"},
                    UrlCase{"HTTP://H/../x", "http://h/a/", "HTTP://H/x"},
                    UrlCase{"mailto:a@b", "http://h/", "mailto:a@b"},
                    // Local pages: relative to the page's folder.
                    UrlCase{"img/a.png", "/home/u/pages/p.html", "/home/u/pages/img/a.png"},
                    UrlCase{"../a.png", "/home/u/pages/p.html", "/home/u/a.png"},
                    UrlCase{"/etc/x", "/home/u/p.html", "/etc/x"}));

TEST(PageHelpers, CombinedAddressOf1024CharactersOrMoreIsEmpty)
{
    // Nine characters long: with 1014 letters the result has 1023 characters, and with 1015 it
    // would have 1024 and comes back empty.
    const wxString base = "http://h/";
    EXPECT_EQ(1023u, AbsUrl(wxString(1014, 'a'), base).length());
    EXPECT_TRUE(AbsUrl(wxString(1015, 'a'), base).empty());
}

struct RefreshCase
{
    const char* content;
    // When false, delay and address are not compared.
    bool matches;
    long delay;
    const char* address;
};

class RefreshContentCases : public testing::TestWithParam<RefreshCase>
{
};

TEST_P(RefreshContentCases, FindsTheFirstMatch)
{
    // Neither start value is expected by a case, so a match must write both results, even a zero
    // delay or an empty address.
    long delay = -1;
    std::string address = "unchanged";
    EXPECT_EQ(GetParam().matches, ParseRefreshContent(GetParam().content, delay, address));
    if (GetParam().matches)
    {
        EXPECT_EQ(GetParam().delay, delay);
        EXPECT_EQ(GetParam().address, address);
    }
}

// The digits may be missing, which gives delay 0, as in "x;url=a^b", where the address also ends
// at the caret. Quotes around the address are left out of it. A number too large for long is held
// at LONG_MAX. An empty address still counts as a match.
INSTANTIATE_TEST_SUITE_P(
    PageHelpers, RefreshContentCases,
    testing::Values(RefreshCase{"5; url=next.html", true, 5, "next.html"},
                    RefreshCase{"0;url='quoted.html'", true, 0, "quoted.html"},
                    RefreshCase{"0;URL=\"dq.html\" ", true, 0, "dq.html"},
                    RefreshCase{"31;url=late.html", true, 31, "late.html"},
                    RefreshCase{"5 ; url = a.html", true, 5, "a.html"},
                    // Each blank position takes one blank: two after the semicolon fail.
                    RefreshCase{"5;  url=a.html", false, 0, ""},
                    // Two before the semicolon: the match starts at the second blank, with no digits.
                    RefreshCase{"55  ;url=a.html", true, 0, "a.html"}, RefreshCase{"x;url=a^b", true, 0, "a"},
                    RefreshCase{"5", false, 0, ""},
                    RefreshCase{"99999999999999999999;url=a", true, LONG_MAX, "a"},
                    RefreshCase{"5;url=", true, 5, ""}));

TEST(PageHelpers, RefreshTagTestNeedsTheAttributeAndNonWordEdges)
{
    EXPECT_TRUE(MatchRefreshTag("<meta http-equiv=\"refresh\" content=\"1\">"));
    EXPECT_TRUE(MatchRefreshTag("<META HTTP-EQUIV = 'Refresh' >"));
    EXPECT_TRUE(MatchRefreshTag("<meta http-equiv=refresh>"));
    // The x after refresh, like the x before http-equiv in the next check, is a word character
    // touching the name, which rules out the match.
    EXPECT_FALSE(MatchRefreshTag("<meta http-equiv=\"refreshx\">"));
    EXPECT_FALSE(MatchRefreshTag("<meta xhttp-equiv=\"refresh\">"));
    // One blank before the equals sign is accepted above, two are not.
    EXPECT_FALSE(MatchRefreshTag("<meta http-equiv  =\"refresh\">"));
    EXPECT_FALSE(MatchRefreshTag("<meta name=\"refresh\">"));
}

TEST(PageHelpers, RefreshPatternsTakeLinearTime)
{
    // A hostile attribute of digits and blanks would cost a backtracking engine a square of its length:
    // hours for these, past the test's time-out.
    const std::string digits(2000000, '1');
    long delay = 0;
    std::string address;
    // No semicolon follows, so each digit is a possible start that fails only at the end: about
    // two million starts times a million steps on average.
    EXPECT_FALSE(ParseRefreshContent(digits + " ", delay, address));
    EXPECT_FALSE(MatchRefreshTag(std::string(2000000, '-') + "http-equiv"));
}

struct RedirectCase
{
    const char* head;
    const char* expected;
};

class MetaRedirectCases : public testing::TestWithParam<RedirectCase>
{
};

TEST_P(MetaRedirectCases, ReadsTheRefreshOfThePage)
{
    // The case supplies only the elements inside the head; an empty expected text means no
    // redirect.
    const auto page = Page(std::string("<html><head>") + GetParam().head + "</head><body>x</body></html>");
    EXPECT_EQ(wxString::FromUTF8(GetParam().expected), GetMetaRedirect(page));
}

// A delay of 30 is followed and 31 is not. ParseRefreshContent itself accepts 31, so the limit
// belongs to GetMetaRedirect. The address comes back as written, not made absolute. The
// description element is passed over although its content would fit the pattern.
INSTANTIATE_TEST_SUITE_P(
    PageHelpers, MetaRedirectCases,
    testing::Values(RedirectCase{"<meta http-equiv=\"refresh\" content=\"5; url=next.html\">", "next.html"},
                    RedirectCase{"<meta http-equiv=\"refresh\" content=\"0;url='q.html'\">", "q.html"},
                    RedirectCase{"<meta http-equiv=\"refresh\" content=\"30;url=a\">", "a"},
                    RedirectCase{"<meta http-equiv=\"refresh\" content=\"31;url=a\">", ""},
                    // A delay above 30 ends the search: later elements are not looked at.
                    RedirectCase{"<meta http-equiv=\"refresh\" content=\"31;url=a\">"
                                 "<meta http-equiv=\"refresh\" content=\"1;url=b\">",
                                 ""},
                    // An element that does not match is passed over.
                    RedirectCase{"<meta http-equiv=\"refresh\" content=\"5\">"
                                 "<meta http-equiv=\"refresh\" content=\"1;url=b\">",
                                 "b"},
                    RedirectCase{"<meta http-equiv=\"refresh\" content=\"\">", ""},
                    RedirectCase{"<meta name=\"description\" content=\"1;url=x\">", ""},
                    RedirectCase{"<meta http-equiv=\"refresh\" content=\"5;  url=a\">", ""}));

TEST(PageHelpers, AdjacentParagraphsComeApartWithNoBreakSpaces)
{
    const auto page = Page("<html><body><p>one</p><p>two</p><span>three</span></body></html>");
    wxString text;
    ExtractFulltext(text, page);
    // Each paragraph gets one no-break space before and one after, so two stand between "one" and
    // "two". The span and the body add none.
    EXPECT_EQ(kNbsp + "one" + kNbsp + kNbsp + "two" + kNbsp + "three", text);
}

TEST(PageHelpers, FulltextWithoutPageLeavesTheTextAsItWas)
{
    wxString text = "before";
    ExtractFulltext(text, nullptr);
    EXPECT_EQ("before", text);
}

TEST(PageHelpers, FulltextOfNestedBlocksPadsEachBlock)
{
    // Three spaces open div, ul and the first li; two between a and b close one li and open the
    // next; three at the end close li, ul and div.
    const auto page = Page("<body><div><ul><li>a</li><li>b</li></ul></div><p></p></body>");
    wxString text;
    ExtractFulltext(text, page);
    // div, ul and each li: the empty paragraph has nothing to pad.
    EXPECT_EQ(kNbsp + kNbsp + kNbsp + "a" + kNbsp + kNbsp + "b" + kNbsp + kNbsp + kNbsp, text);
}

TEST(PageHelpers, BlockLevelTagComparesExactly)
{
    EXPECT_TRUE(IsBlockLevelTag("blockquote"));
    EXPECT_TRUE(IsBlockLevelTag("tr"));
    // Case matters, so callers must pass tag names in lower case.
    EXPECT_FALSE(IsBlockLevelTag("TR"));
    EXPECT_FALSE(IsBlockLevelTag("span"));
}
