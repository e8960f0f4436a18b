// The tray balloon over a recording sink: a notice replaces the one still up at once, each goes after its
// own 10 seconds (the one-shot timer's tick is sent, not waited for), titles and texts are cut to whole
// characters, and hiding while idle asks nothing of the desktop. Without a notification service a notice is
// silently absent.
#include "tray_baloon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "capture_test_env.h"
#include "dialog_script.h"
#include "gui_pump.h"

namespace Korvel
{
namespace
{

using Testing::BaloonRecord;

class TrayBaloonTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        CTrayBaloon::Instance()->Stop();
        CTrayBaloon::Instance()->Hide();
    }

    BaloonRecord mRecord;
    CTrayBaloon& mBaloon = *CTrayBaloon::Instance();
};

TEST_F(TrayBaloonTest, ASecondNoticeReplacesTheFirstAtOnceAndStaysItsOwnTime)
{
    EXPECT_EQ(CTrayBaloon::Instance(), &mBaloon);
    mBaloon.Show("Calvanet Max: a.kvd", "first", nullptr, BALOON_INFORMATION);
    EXPECT_TRUE(mBaloon.IsRunning());
    EXPECT_TRUE(mBaloon.IsOneShot());
    EXPECT_EQ(mBaloon.GetInterval(), 10000);

    mBaloon.Show("Calvanet Max: a.kvd", "second", nullptr, BALOON_ERROR);
    ASSERT_EQ(mRecord.mShown.size(), 2u);
    EXPECT_EQ(mRecord.mClosed, 1);
    EXPECT_EQ(mRecord.mShown[1].message, L"second");
    EXPECT_EQ(mRecord.mShown[1].kind, BALOON_ERROR);
    EXPECT_TRUE(mRecord.mUp);
    EXPECT_TRUE(mBaloon.IsRunning());

    // The tick after 10 seconds takes the second away.
    mBaloon.Notify();
    EXPECT_FALSE(mRecord.mUp);
    EXPECT_EQ(mRecord.mClosed, 2);
}

TEST_F(TrayBaloonTest, HidingWhileIdleAsksNothing)
{
    mBaloon.Hide();
    EXPECT_EQ(mRecord.mClosed, 0);
    mBaloon.Show("t", "m", nullptr, BALOON_WARNING);
    mBaloon.Hide();
    mBaloon.Hide();
    EXPECT_EQ(mRecord.mClosed, 1);
    EXPECT_EQ(mRecord.mShown[0].kind, BALOON_WARNING);
}

struct CutCase
{
    size_t titleLength;
    size_t messageLength;
    size_t shownTitle;
    size_t shownMessage;
};

class TrayBaloonCutTest : public TrayBaloonTest, public ::testing::WithParamInterface<CutCase>
{
};

TEST_P(TrayBaloonCutTest, TitleAndMessageAreCutToWholeCharacters)
{
    // Characters beyond 16 bits (a musical clef), so that a cut in the middle of one would show.
    const CutCase& c = GetParam();
    std::wstring title, message;
    for (size_t i = 0; i < c.titleLength; ++i)
        title += L'\U0001D11E';
    for (size_t i = 0; i < c.messageLength; ++i)
        message += (i % 2) ? L'\u00fc' : L'\U0001D11E';
    mBaloon.Show(title, message, nullptr, BALOON_INFORMATION);
    ASSERT_EQ(mRecord.mShown.size(), 1u);
    EXPECT_EQ(mRecord.mShown[0].title, title.substr(0, c.shownTitle));
    EXPECT_EQ(mRecord.mShown[0].message, message.substr(0, c.shownMessage));
}

INSTANTIATE_TEST_SUITE_P(Lengths, TrayBaloonCutTest,
                         ::testing::Values(CutCase{80, 300, 63, 255}, CutCase{63, 255, 63, 255},
                                           CutCase{64, 256, 63, 255}, CutCase{0, 0, 0, 0},
                                           CutCase{5, 7, 5, 7}));

// Kept last: it is the only test of the program that meets the desktop's notifications for real.
TEST(TrayBaloonDesktopAbsentTest, WithoutANotificationServiceNothingIsShownAndNothingIsSaid)
{
    // No session bus at all: the desktop cannot be reached, and that is no error to show.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    Testing::DialogScript script;
    CTrayBaloon::Instance()->Show("Calvanet Max", "Information captured to new item.", nullptr,
                                  BALOON_INFORMATION);
    Testing::PumpEvents();
    EXPECT_TRUE(CTrayBaloon::Instance()->IsRunning());
    CTrayBaloon::Instance()->Notify();
    Testing::PumpEvents();
    EXPECT_TRUE(script.Shown().empty());
}

} // namespace
} // namespace Korvel
