// Searched words are marked in the page shown: every occurrence of every term, in any letter case and inside
// longer words, the first one scrolled to the top; terms that look like markup or script stay text.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "browser_test_page.h"
#include "browser_view.h"
#include "gui_pump.h"
#include "search_highlight.h"

namespace Korvel
{
namespace
{

// Each test gets a frame and a browser of its own, loads a page with Show, runs the highlighter
// and then reads the changed page back through scripts.
class SearchHighlightTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { BrowserTesting::AllowWebKitAsRoot(); }

    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "highlight", wxDefaultPosition, wxSize(500, 300));
        m_view = Browser::CreateBrowser(m_frame);
        ASSERT_NE(m_view, nullptr);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_view, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_frame->Show();
        Testing::PumpEvents();
    }

    void TearDown() override { m_frame->Destroy(); }

    void Show(const wxString& body)
    {
        // The closing paragraph tells ShowPage that this page has loaded. Its word "end" is body
        // text too, so a term that occurs in it would add to the counts.
        ASSERT_TRUE(BrowserTesting::ShowPage(m_view,
                                             "<html><head><title>t</title></head><body>" + body +
                                                 "<p id='ready'>end</p></body></html>",
                                             "end"));
    }

    // The class name is written out here and must change together with SearchHitClass.
    wxString Marks() { return Evaluate("document.querySelectorAll('span.korvel-search-hit').length"); }
    wxString Evaluate(const wxString& script) { return BrowserTesting::Evaluate(m_view, script); }

    wxFrame* m_frame = nullptr;
    wxWebView* m_view = nullptr;
};

TEST_F(SearchHighlightTest, EveryOccurrenceInAnyCaseIsMarkedYellow)
{
    Show("<p>Apple and apple, pineAPPLE.</p><p><b>apple</b> <script>var apple;</script></p>");
    wxArrayString terms;
    terms.Add("apple");
    // The four are "Apple", "apple", the end of "pineAPPLE" and the bold word; the "apple" inside
    // the script element is skipped.
    EXPECT_EQ(HighlightSearchHtml(m_view, terms), 4);
    EXPECT_EQ(Marks(), "4");
    EXPECT_EQ(Evaluate("document.querySelector('span.korvel-search-hit').style.backgroundColor"),
              "rgb(255, 255, 0)");
    EXPECT_EQ(Evaluate("document.querySelector('span.korvel-search-hit').textContent"), "Apple");
    // The page reads as before.
    EXPECT_EQ(Evaluate("document.body.firstChild.textContent"), "Apple and apple, pineAPPLE.");
}

TEST_F(SearchHighlightTest, ATermInsideAnotherIsMarkedWhereverItOccurs)
{
    Show("<p>cat catalog concat</p>");
    wxArrayString terms;
    terms.Add("catalog");
    terms.Add("cat");
    // "catalog" gives one mark. "cat" then gives three: the single word, the start of the already
    // marked "catalog", where the new span lies inside the old one, and the end of "concat" is not
    // among them by itself but as its last three letters.
    EXPECT_EQ(HighlightSearchHtml(m_view, terms), 1 + 3);
    EXPECT_EQ(Marks(), "4");
}

TEST_F(SearchHighlightTest, TheFirstHitOfTheFirstTermThatOccursIsScrolledToTheTop)
{
    wxString filler;
    for (int i = 0; i < 200; ++i)
        filler += "<p>line</p>";
    // "zebra" stands higher in the page but later in the list, so scrolling to it would show that
    // page order had won over term order. The filler after "yak" leaves enough page below for it
    // to reach the top.
    Show(filler + "<p id='second'>zebra</p>" + filler + "<p id='first'>yak</p>" + filler);
    wxArrayString terms;
    terms.Add("missing");
    terms.Add("yak");
    terms.Add("zebra");
    EXPECT_EQ(HighlightSearchHtml(m_view, terms), 2);
    // The position is asked for repeatedly while events are pumped, so a scroll that takes effect
    // late still counts; less than two pixels off is accepted.
    EXPECT_TRUE(Testing::PumpUntil(
        [&]
        {
            return Evaluate("String(Math.abs(document.getElementById('first').getBoundingClientRect().top) < "
                            "2)") == "true";
        }));
}

TEST_F(SearchHighlightTest, AnEmptyListLeavesThePageAlone)
{
    Show("<p>words</p>");
    // An empty list returns before any script is run.
    EXPECT_EQ(HighlightSearchHtml(m_view, wxArrayString()), 0);
    EXPECT_EQ(Marks(), "0");
}

TEST_F(SearchHighlightTest, TermsThatLookLikeScriptOrMarkupAreOnlyText)
{
    Show("<p>a &lt;/script&gt; b; it's \"x\" (1+1) [a] \\ end.</p>");
    wxArrayString terms;
    terms.Add("</script>");
    terms.Add("it's \"x\"");
    terms.Add("(1+1) [a] \\");
    terms.Add("'); document.title='hacked'; ('");
    // The first three terms occur once each. The third ends in a backslash, which would make an
    // invalid pattern if it were not escaped. The fourth is not in the page and would change the
    // title if it got out of its string.
    EXPECT_EQ(HighlightSearchHtml(m_view, terms), 3);
    EXPECT_EQ(Evaluate("document.title"), "t");
}

} // namespace
} // namespace Korvel
