// The scroller of tall pages: its arithmetic as a table, and a real window scrolled by its events.
#include "window_scroller.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stattext.h>

#include "gui_pump.h"
#include "toolkit_asserts.h"
#include "window_scroller_rules.h"

using namespace Korvel;
using namespace Korvel::Testing;

// One row of the table; expected is the distance left after the cut, not the offset reached.
struct ClampCase
{
    const char* name;
    int32_t offset;
    int32_t distance;
    int32_t expected;
};

class ScrollerClamp : public testing::TestWithParam<ClampCase>
{
};

// A window 300 high over content 1000 high: the offset stays between -700 and 0.
TEST_P(ScrollerClamp, StopsAtTopAndBottom)
{
    EXPECT_EQ(ClampScrollDistance(GetParam().offset, GetParam().distance, 300, 1000), GetParam().expected)
        << GetParam().name;
}

// Two rows traced: -10 + 20 would pass 0, so 10 is left; -600 - 200 = -800 lies below 300 - 1000 =
// -700, so -100 is left.
INSTANTIATE_TEST_SUITE_P(Distances, ScrollerClamp,
                         testing::Values(ClampCase{"page up at the top", 0, 200, 0},
                                         ClampCase{"line up near the top", -10, 20, 10},
                                         ClampCase{"page down from the top", 0, -200, -200},
                                         ClampCase{"page down near the bottom", -600, -200, -100},
                                         ClampCase{"line down at the bottom", -700, -20, 0},
                                         ClampCase{"thumb to the middle", -100, -250, -250}));

TEST(ScrollerEvents, DistancesOfEachEvent)
{
    // Shared by the calls below: each must return true before its value is read, or the check
    // would see the previous call's distance.
    int32_t distance = 0;
    ASSERT_TRUE(ScrollerEventDistance(ScrollerEvent::LINE_UP, 0, 0, distance));
    EXPECT_EQ(distance, 20);
    ASSERT_TRUE(ScrollerEventDistance(ScrollerEvent::LINE_DOWN, 0, 0, distance));
    EXPECT_EQ(distance, -20);
    ASSERT_TRUE(ScrollerEventDistance(ScrollerEvent::PAGE_UP, 0, 0, distance));
    EXPECT_EQ(distance, 200);
    ASSERT_TRUE(ScrollerEventDistance(ScrollerEvent::PAGE_DOWN, 0, 0, distance));
    EXPECT_EQ(distance, -200);
    // The thumb at 350 with the content at -100 moves it to -350.
    ASSERT_TRUE(ScrollerEventDistance(ScrollerEvent::THUMB, 350, -100, distance));
    EXPECT_EQ(distance, -250);
    EXPECT_FALSE(ScrollerEventDistance(ScrollerEvent::OTHER, 0, -100, distance));
    // Scrolling back needs both a window taller than the content and an offset other than 0; the
    // two lines after this one break one condition each.
    EXPECT_TRUE(ScrollBackOnResize(1200, 1000, -50));
    EXPECT_FALSE(ScrollBackOnResize(1200, 1000, 0));
    EXPECT_FALSE(ScrollBackOnResize(900, 1000, -50));
}

// A real page whose lowest control ends at 980 + 20 = 1000, the virtual height set by hand. Events
// go straight into the scroller's methods, so no handler has to be bound.
class WindowScrollerWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        mFrame = new wxFrame(nullptr, wxID_ANY, "Scroller", wxDefaultPosition, wxSize(400, 400));
        mPage = new wxWindow(mFrame, wxID_ANY, wxPoint(0, 0), wxSize(380, 300), wxVSCROLL);
        mLowest = new wxStaticText(mPage, wxID_ANY, "lowest", wxPoint(10, 980), wxSize(100, 20));
        mFrame->Show();
        PumpEvents();
        mScroller = std::make_unique<CWindowScroller>(mPage);
        mScroller->mVirtualHeight = 1000;
    }
    // The frame takes its child windows with it. The scroller outlives them for a moment, holding
    // a plain pointer that its destruction does not touch.
    void TearDown() override { mFrame->Destroy(); }

    void Scroll(wxEventType type, int position = 0)
    {
        wxScrollWinEvent event(type, position, wxVERTICAL);
        mScroller->OnScroll(event);
    }

    wxFrame* mFrame = nullptr;
    wxWindow* mPage = nullptr;
    wxStaticText* mLowest = nullptr;
    std::unique_ptr<CWindowScroller> mScroller;
};

TEST_F(WindowScrollerWindow, PagesDownToTheLastRowAndBackToTheTop)
{
    // Read back from the window, since a frame stretches its only child over its client area: the
    // height need not be the 300 asked for.
    const int height = mPage->GetSize().GetHeight();
    Scroll(wxEVT_SCROLLWIN_PAGEUP);
    EXPECT_EQ(mScroller->mOffset, 0);
    // Ten pages ask for 2000 pixels over content of 1000, so the bottom is reached at whatever
    // height the window has.
    for (int i = 0; i < 10; ++i)
        Scroll(wxEVT_SCROLLWIN_PAGEDOWN);
    EXPECT_EQ(mScroller->mOffset, height - 1000);
    EXPECT_EQ(mPage->GetScrollPos(wxVERTICAL), 1000 - height);
    // The lowest control's last row is the window's last row.
    EXPECT_EQ(mLowest->GetPosition().y + 20, height);
    Scroll(wxEVT_SCROLLWIN_THUMBRELEASE, 100);
    EXPECT_EQ(mScroller->mOffset, -100);
    EXPECT_EQ(mLowest->GetPosition().y, 880);
    // Classified as OTHER, so the offset stays.
    Scroll(wxEVT_SCROLLWIN_TOP);
    EXPECT_EQ(mScroller->mOffset, -100);

    // Taller than the content: back to the top.
    wxSizeEvent grown(wxSize(380, 1100));
    // The height is taken from the event; the window itself keeps its size.
    mScroller->OnSize(grown);
    EXPECT_EQ(mScroller->mOffset, 0);
    EXPECT_EQ(mLowest->GetPosition().y, 980);
}

TEST_F(WindowScrollerWindow, NoLayoutYetIgnoresScrolling)
{
    mScroller->mVirtualHeight = 0;
    Scroll(wxEVT_SCROLLWIN_PAGEDOWN);
    EXPECT_EQ(mScroller->mOffset, 0);
    EXPECT_EQ(mLowest->GetPosition().y, 980);
}
