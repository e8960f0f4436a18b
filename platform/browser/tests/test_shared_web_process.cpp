// Many views open at once, shown and parked as the item view does (hidden and moved under another window,
// then moved back and shown): they share one web process however many there are, each parked view shows
// its own page again when it is shown, and each keeps its own switches (scripts, the remote-content block).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/webview.h>

#include "browser_test_page.h"
#include "browser_view.h"
#include "gui_pump.h"
#include "ie_html_win.h"
#include "loopback_server.h"
#include "temp_dir.h"
#include "web_processes.h"

namespace Korvel::Browser
{
namespace
{

using Testing::PumpUntil;

class SharedWebProcessTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { BrowserTesting::AllowWebKitAsRoot(); }

    void SetUp() override
    {
        mFrame = new wxFrame(nullptr, wxID_ANY, "views", wxDefaultPosition, wxSize(500, 400));
        mTab = new wxPanel(mFrame, wxID_ANY, wxPoint(0, 0), wxSize(500, 400));
        mParking = new wxPanel(mFrame, wxID_ANY, wxPoint(0, 0), wxSize(1, 1));
        mParking->Hide();
        mFrame->Show();
    }
    void TearDown() override
    {
        mFrame->Destroy();
        Testing::PumpEvents();
    }

    // A new view shown in the tab, the view shown there before parked.
    CIeHtmlWin* Open()
    {
        auto* window = CIeHtmlWin::New(mTab, wxPoint(0, 0), wxSize(500, 400));
        if (window)
            ShowInTab(window);
        return window;
    }
    void ShowInTab(CIeHtmlWin* window)
    {
        if (mShown == window)
            return;
        if (window->GetParent() != mTab)
            window->Reparent(mTab);
        window->SetSize(0, 0, 500, 400);
        window->Show();
        if (mShown)
        {
            mShown->Hide();
            mShown->Reparent(mParking);
        }
        mShown = window;
        Testing::PumpEvents();
    }

    static wxString Ready(wxWebView* view)
    {
        return BrowserTesting::Evaluate(
            view, "(function(){var e = document.getElementById('ready'); return e ? e.textContent : '';})()");
    }
    static bool WaitForReady(wxWebView* view, const wxString& text)
    {
        return PumpUntil([&] { return !view->IsBusy() && Ready(view) == text; },
                         std::chrono::milliseconds(20000));
    }

    static size_t CountWebProcesses()
    {
        // A process that is starting or ending may be seen for a moment: the count is taken once it holds.
        size_t count = BrowserTesting::WebProcesses().size();
        PumpUntil(
            [&]
            {
                const size_t now = BrowserTesting::WebProcesses().size();
                const bool steady = now == count;
                count = now;
                return steady;
            },
            std::chrono::milliseconds(500));
        return count;
    }

    Testing::TempDir mDir;
    Testing::LoopbackHttpServer mServer{true};
    wxFrame* mFrame = nullptr;
    wxPanel* mTab = nullptr;
    wxPanel* mParking = nullptr;
    CIeHtmlWin* mShown = nullptr;
};

TEST_F(SharedWebProcessTest, NineViewsShownAndParkedShareTheWebProcessesOfOneAndEachShowsItsPageAgain)
{
    // The pages come the ways the views show them: text with a blank base, text with a remote base (a
    // site of its own) and files.
    const auto show = [&](wxWebView* view, int i)
    {
        const wxString text = wxString::Format("page %d", i);
        const std::string html = "<html><body><p id='ready'>" + text.ToStdString() + "</p></body></html>";
        switch (i % 3)
        {
        case 0:
            view->SetPage(html, "about:blank");
            break;
        case 1:
            view->SetPage(html, mServer.Url("/item" + std::to_string(i) + "/"));
            break;
        default:
        {
            const std::string path = mDir.File("page" + std::to_string(i) + ".html");
            std::ofstream(path, std::ios::binary | std::ios::trunc) << html;
            view->LoadURL("file://" + wxString::FromUTF8(path));
        }
        }
        return WaitForReady(view, text);
    };

    std::vector<CIeHtmlWin*> views;
    views.push_back(Open());
    ASSERT_NE(views[0], nullptr);
    ASSERT_TRUE(show(views[0]->GetBrowser(), 0));
    const size_t ofOne = CountWebProcesses();
    ASSERT_GE(ofOne, 1u);

    for (int i = 1; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        views.push_back(Open());
        ASSERT_NE(views.back(), nullptr);
        ASSERT_TRUE(show(views.back()->GetBrowser(), i));
    }
    EXPECT_LE(CountWebProcesses(), ofOne);

    // Each parked view, shown again, shows its own page, without a new load.
    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        ShowInTab(views[i]);
        EXPECT_TRUE(views[i]->IsShown());
        EXPECT_EQ(Ready(views[i]->GetBrowser()), wxString::Format("page %d", i));
    }
    EXPECT_LE(CountWebProcesses(), ofOne);
}

TEST_F(SharedWebProcessTest, ViewsSharingTheProcessKeepTheirOwnSwitchesAndAParkedViewItsBlock)
{
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "not really a picture";
    mServer.Set("/blocked.png", png);
    mServer.Set("/allowed.png", png);
    const auto page = [&](const std::string& picture, const std::string& text)
    {
        return "<html><body><img src='" + mServer.Url(picture) + "'><p id='ready'>" + text +
               "</p></body></html>";
    };

    CIeHtmlWin* blocked = Open();
    ASSERT_NE(blocked, nullptr);
    ASSERT_TRUE(SetRemoteContentBlocked(blocked->GetBrowser(), true));
    blocked->GetBrowser()->SetPage(page("/blocked.png", "blocked"), "about:blank");
    ASSERT_TRUE(WaitForReady(blocked->GetBrowser(), "blocked"));

    // A second view, made while the first is parked, allows remote loads and runs the pages' scripts.
    CIeHtmlWin* allowed = Open();
    ASSERT_NE(allowed, nullptr);
    EXPECT_FALSE(RemoteContentBlocked(allowed->GetBrowser()));
    EXPECT_FALSE(PageScriptsEnabled(allowed->GetBrowser()));
    ASSERT_TRUE(SetPageScriptsEnabled(allowed->GetBrowser(), true));
    allowed->GetBrowser()->SetPage(page("/allowed.png", "allowed"), "about:blank");
    ASSERT_TRUE(WaitForReady(allowed->GetBrowser(), "allowed"));
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            const std::vector<std::string> targets = mServer.Targets();
            return std::find(targets.begin(), targets.end(), "/allowed.png") != targets.end();
        },
        std::chrono::milliseconds(10000)));

    // The parked view shown again: its page, its scripts still off and its block in force, also when the
    // page loads again.
    ShowInTab(blocked);
    EXPECT_EQ(Ready(blocked->GetBrowser()), "blocked");
    EXPECT_FALSE(PageScriptsEnabled(blocked->GetBrowser()));
    EXPECT_TRUE(RemoteContentBlocked(blocked->GetBrowser()));
    blocked->GetBrowser()->SetPage(page("/blocked.png", "again"), "about:blank");
    ASSERT_TRUE(WaitForReady(blocked->GetBrowser(), "again"));
    PumpUntil([] { return false; }, std::chrono::milliseconds(1000));
    for (const std::string& target : mServer.Targets())
        EXPECT_NE(target, "/blocked.png");
}

TEST_F(SharedWebProcessTest, ViewsMadeAfterOthersAreClosedShowTheirPagesOnTheProcessesLeft)
{
    std::vector<CIeHtmlWin*> views;
    for (int i = 0; i < 3; ++i)
    {
        views.push_back(Open());
        ASSERT_NE(views.back(), nullptr);
        views.back()->GetBrowser()->SetPage(
            wxString::Format("<html><body><p id='ready'>first %d</p></body></html>", i), "about:blank");
        ASSERT_TRUE(WaitForReady(views.back()->GetBrowser(), wxString::Format("first %d", i)));
    }
    const size_t ofThree = CountWebProcesses();
    // Every view but the shown one closed, some while the next is made at once.
    views[0]->Destroy();
    views[1]->Destroy();
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        CIeHtmlWin* view = Open();
        ASSERT_NE(view, nullptr);
        view->GetBrowser()->SetPage(
            wxString::Format("<html><body><p id='ready'>then %d</p></body></html>", i), "about:blank");
        ASSERT_TRUE(WaitForReady(view->GetBrowser(), wxString::Format("then %d", i)));
    }
    EXPECT_LE(CountWebProcesses(), ofThree);
    ShowInTab(views[2]);
    EXPECT_EQ(Ready(views[2]->GetBrowser()), "first 2");
}

} // namespace
} // namespace Korvel::Browser
