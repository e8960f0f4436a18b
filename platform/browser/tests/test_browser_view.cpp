// The embedded browser in this process: views come and go many times, pages given as text are shown and read
// back through scripts the program runs, the scripts a page carries stay off, and the program ends cleanly
// afterwards (the test program's own exit is that check).
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "browser_view.h"
#include "browser_test_page.h"
#include "gui_pump.h"

namespace Korvel::Browser
{
namespace
{

class BrowserViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { BrowserTesting::AllowWebKitAsRoot(); }

    // A shown frame with a browser filling it.
    wxWebView* MakeView(wxFrame*& frame)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "browser", wxDefaultPosition, wxSize(400, 300));
        wxWebView* view = CreateBrowser(frame);
        if (view)
        {
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(view, 1, wxEXPAND);
            frame->SetSizer(sizer);
        }
        frame->Show();
        return view;
    }
};

TEST_F(BrowserViewTest, TwentyViewsAreCreatedShownAndDestroyed)
{
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        wxFrame* frame = nullptr;
        wxWebView* view = MakeView(frame);
        ASSERT_NE(view, nullptr);
        const wxString text = wxString::Format("page %d", i);
        ASSERT_TRUE(
            BrowserTesting::ShowPage(view, "<html><body><p id='ready'>" + text + "</p></body></html>", text));
        EXPECT_EQ(BrowserTesting::Evaluate(view, "document.body.textContent"), text);
        frame->Destroy();
        Testing::PumpEvents();
    }
}

TEST_F(BrowserViewTest, AViewDestroyedWhileItLoadsLeavesNothingRunning)
{
    for (int i = 0; i < 5; ++i)
    {
        wxFrame* frame = nullptr;
        wxWebView* view = MakeView(frame);
        ASSERT_NE(view, nullptr);
        view->SetPage("<html><body>" + wxString('x', 100000) + "</body></html>", "about:blank");
        frame->Destroy();
        Testing::PumpEvents();
    }
}

TEST_F(BrowserViewTest, ThePagesOwnScriptsStayOffWhileTheProgramsRun)
{
    wxFrame* frame = nullptr;
    wxWebView* view = MakeView(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(PageScriptsEnabled(view));
    // The same page twice, told apart by its text.
    const auto page = [](const wxString& text)
    {
        return "<html><head><title>before</title></head><body>"
               "<script>document.title = 'ran';</script><p id='ready'>" +
               text + "</p></body></html>";
    };
    ASSERT_TRUE(BrowserTesting::ShowPage(view, page("first"), "first"));
    EXPECT_EQ(BrowserTesting::Evaluate(view, "document.title"), "before");

    ASSERT_TRUE(SetPageScriptsEnabled(view, true));
    EXPECT_TRUE(PageScriptsEnabled(view));
    ASSERT_TRUE(BrowserTesting::ShowPage(view, page("second"), "second"));
    EXPECT_EQ(BrowserTesting::Evaluate(view, "document.title"), "ran");
}

} // namespace
} // namespace Korvel::Browser
