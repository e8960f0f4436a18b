// The progress dialog of clipboard operations: the other windows are disabled exactly while it exists, a
// short operation never shows it, Cancel stops the operation at its next report, and no timer fires while
// it lets events through.
#include "clipboard_progress_dialog.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "gui_pump.h"

namespace Korvel
{
namespace
{

class ProgressDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFrame = new wxFrame(nullptr, wxID_ANY, "Owner");
        mFrame->Show();
        Testing::PumpEvents();
    }
    void TearDown() override
    {
        mFrame->Destroy();
        Testing::PumpEvents();
    }
    wxFrame* mFrame = nullptr;
};

TEST_F(ProgressDialogTest, DisablesTheOtherWindowsWhileItExistsAndStaysHiddenForAShortOperation)
{
    {
        CClipboardProgressDialog dialog(mFrame, "Please wait");
        EXPECT_FALSE(mFrame->IsEnabled());
        for (int percent = 0; percent <= 100; percent += 10)
            EXPECT_TRUE(dialog.OnDbProgress(L"", percent));
        EXPECT_FALSE(dialog.IsShown());
        EXPECT_EQ(dialog.GetTitle(), "Copying...");
    }
    EXPECT_TRUE(mFrame->IsEnabled());
}

TEST_F(ProgressDialogTest, ALongOperationShowsItAndCancelStopsAtTheNextReport)
{
    CClipboardProgressDialog dialog(mFrame, "Please wait");
    wxMilliSleep(1100);
    EXPECT_TRUE(dialog.OnDbProgress(L"", 40));
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(dialog.GetShownPercent(), 40);
    wxCommandEvent click(wxEVT_BUTTON, CClipboardProgressDialog::kCancelId);
    click.SetEventObject(&dialog);
    dialog.ProcessWindowEvent(click);
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_FALSE(dialog.OnDbProgress(L"", 50));
    EXPECT_FALSE(dialog.OnDbProgress(L"", 60));
}

TEST_F(ProgressDialogTest, NoTimerFiresDuringTheReports)
{
    int fired = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&fired](wxTimerEvent&) { ++fired; });
    timer.Start(1);
    {
        CClipboardProgressDialog dialog(mFrame, "Please wait");
        for (int i = 0; i < 50; ++i)
        {
            wxMilliSleep(2);
            dialog.OnDbProgress(L"", i * 2);
        }
        EXPECT_EQ(fired, 0);
    }
    // Afterwards the timer runs again.
    EXPECT_TRUE(Testing::PumpUntil([&fired] { return fired > 0; }));
    timer.Stop();
}

} // namespace
} // namespace Korvel
