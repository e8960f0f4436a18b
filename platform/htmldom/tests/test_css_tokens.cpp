// The references of style sheets: url() values and @import targets found past comments and strings,
// and the sheet written again with only those values changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css_tokens.h"

using namespace Korvel::HtmlDom;

namespace
{

struct CssCase
{
    const char* name;
    const char* css;
    // Each value is followed by one blank, the last one too, so a sheet without references expects
    // an empty string.
    const char* found;     // "U:value I:value ..." in order
    const char* rewritten; // every value replaced by "#"
};

class CssCases : public testing::TestWithParam<CssCase>
{
};

} // namespace

// One scan feeds two rewrites of the same sheet, so the references have to stay usable after the
// first. ReplaceCssReferences pairs values with references by position.
TEST_P(CssCases, FindsAndReplacesOnlyTheReferences)
{
    const std::string css = GetParam().css;
    const auto references = FindCssReferences(css);
    std::string found;
    for (const CssReference& r : references)
        found += std::string(r.kind == CssReference::Url ? "U:" : "I:") + r.value + " ";
    EXPECT_EQ(GetParam().found, found);
    // The value list must be as long as the reference list, and both are empty for a sheet that
    // has no references.
    EXPECT_EQ(GetParam().rewritten,
              ReplaceCssReferences(css, references, std::vector<std::string>(references.size(), "#")));
    // Writing the values back as they were gives the sheet byte for byte.
    std::vector<std::string> same;
    for (const CssReference& r : references)
        same.push_back(r.value);
    EXPECT_EQ(css, ReplaceCssReferences(css, references, same));
}

INSTANTIATE_TEST_SUITE_P(
    Css, CssCases,
    testing::Values(
        CssCase{"Plain", "p{background:url(a.png) no-repeat}", "U:a.png ", "p{background:url(#) no-repeat}"},
        CssCase{"Quoted", "p{background-image:URL( \"b c.png\" )}", "U:b c.png ",
                "p{background-image:URL( \"#\" )}"},
        CssCase{"SingleQuotedWithParen", "li{list-style:url('x).png')}", "U:x).png ",
                "li{list-style:url('#')}"},
        CssCase{"BlanksAround", "a{b:url(  c.png  )}", "U:c.png ", "a{b:url(  #  )}"},
        CssCase{"ImportString", "@import \"s.css\";p{}", "I:s.css ", "@import \"#\";p{}"},
        CssCase{"ImportUrl", "@IMPORT url(t.css) screen;", "I:t.css ", "@IMPORT url(#) screen;"},
        CssCase{"CommentHides", "/* url(no.png) @import 'no.css'; */p{b:url(yes.png)}", "U:yes.png ",
                "/* url(no.png) @import 'no.css'; */p{b:url(#)}"},
        CssCase{"StringHides", "p:after{content:\"url(no.png)\"}", "", "p:after{content:\"url(no.png)\"}"},
        CssCase{"PartOfAName", "p{x:myurl(no.png)}", "", "p{x:myurl(no.png)}"},
        CssCase{"NotImport", "@importer 'x';", "", "@importer 'x';"},
        CssCase{"Unterminated", "p{b:url(a.png", "", "p{b:url(a.png"},
        CssCase{"EscapedParen", "p{b:url(a\\).png)}", "U:a\\).png ", "p{b:url(#)}"},
        CssCase{"Several", "@import 'a.css';p{b:url(1.png)}q{c:url(2.png)}", "I:a.css U:1.png U:2.png ",
                "@import '#';p{b:url(#)}q{c:url(#)}"},
        CssCase{"Empty", "", "", ""}),
    [](const testing::TestParamInfo<CssCase>& info) { return std::string(info.param.name); });
