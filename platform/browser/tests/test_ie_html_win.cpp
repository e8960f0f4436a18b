// The window that holds the browser places it two pixels beyond its client area, once, after the size
// events have stopped for a moment; the browser's events reach the window's parent.
#include <gtest/gtest.h>

#include <chrono>

#include <wx/frame.h>
#include <wx/webview.h>

#include "browser_test_page.h"
#include "gui_pump.h"
#include "ie_html_win.h"

namespace Korvel
{
namespace
{

class IeHtmlWinTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { BrowserTesting::AllowWebKitAsRoot(); }

    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "html", wxDefaultPosition, wxSize(500, 400));
        m_window = CIeHtmlWin::New(m_frame, wxPoint(0, 0), wxSize(100, 80));
        ASSERT_NE(m_window, nullptr);
        ASSERT_NE(m_window->GetBrowser(), nullptr);
        m_frame->Show();
        Testing::PumpEvents();
    }

    void TearDown() override { m_frame->Destroy(); }

    // Waits out the layout delay with some room.
    static void WaitForLayout()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        Testing::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; },
                           std::chrono::milliseconds(1000));
    }

    wxFrame* m_frame = nullptr;
    CIeHtmlWin* m_window = nullptr;
};

TEST_F(IeHtmlWinTest, TheBrowserIsPlacedBeyondTheClientAreaAfterTheLastOfSeveralSizeEvents)
{
    WaitForLayout();
    wxWebView* browser = m_window->GetBrowser();
    EXPECT_EQ(browser->GetId(), CIeHtmlWin::BrowserId);
    // The frame's single child fills it; three quick resizes of the window itself.
    m_window->SetSize(0, 0, 200, 150);
    m_window->SetSize(0, 0, 220, 160);
    m_window->SetSize(0, 0, 240, 170);
    WaitForLayout();
    const wxSize client = m_window->GetClientSize();
    EXPECT_EQ(browser->GetPosition(), wxPoint(-2, -2));
    EXPECT_EQ(browser->GetSize(), wxSize(client.x + 4, client.y + 4));
}

TEST_F(IeHtmlWinTest, TheBrowsersEventsReachTheParentByItsId)
{
    bool loaded = false;
    m_frame->Bind(
        wxEVT_WEBVIEW_LOADED, [&loaded](wxWebViewEvent&) { loaded = true; }, CIeHtmlWin::BrowserId);
    m_window->GetBrowser()->SetPage("<html><body><p id='ready'>x</p></body></html>", "about:blank");
    EXPECT_TRUE(Testing::PumpUntil([&] { return loaded; }, std::chrono::milliseconds(20000)));
}

} // namespace
} // namespace Korvel
