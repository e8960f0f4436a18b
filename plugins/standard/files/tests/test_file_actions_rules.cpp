// The actions page's rules as logic: what each state does to the page, when the page may close, the
// texts of the stored file's sizes, how a changed copy is seen and what a take-back ends in.
#include <gtest/gtest.h>

#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

#include "file_actions_rules.h"
#include "temp_dir.h"

using namespace Korvel;
using namespace Korvel::FileActions;
using Korvel::Testing::TempDir;

namespace
{

// One row: the state and the read-only flag go into WidgetsFor, the other fields are what must
// come out. Keep means that the widget stays as the previous state left it, which is different
// from Off.
struct WidgetCase
{
    int state;
    bool readOnly;
    Change importShown, openEnabled, exportEnabled, finishedShown;
    Status status;
    bool facts;
};

class StateWidgetsTest : public ::testing::TestWithParam<WidgetCase>
{
};

} // namespace

TEST_P(StateWidgetsTest, EachStateChangesOnlyItsWidgets)
{
    const WidgetCase& c = GetParam();
    const StateWidgets w = WidgetsFor(c.state, c.readOnly);
    EXPECT_EQ(w.importShown, c.importShown);
    EXPECT_EQ(w.openEnabled, c.openEnabled);
    EXPECT_EQ(w.exportEnabled, c.exportEnabled);
    EXPECT_EQ(w.finishedShown, c.finishedShown);
    EXPECT_EQ(w.status, c.status);
    EXPECT_EQ(w.showFileFacts, c.facts);
}

// Short names that keep the rows below readable as a table, in the order import, open, export,
// finished.
constexpr Change K = Change::Keep, On = Change::On, Off = Change::Off;
// BIRTH and NEW change nothing. Only NORMAL shows the file's facts, and only EMPTY shows the
// import button. OPEN turns the open button off and brings up "Finished" but keeps export as it
// was, so a page that had export disabled does not gain it by opening a copy.
INSTANTIATE_TEST_SUITE_P(
    States, StateWidgetsTest,
    ::testing::Values(WidgetCase{STATE_BIRTH, false, K, K, K, K, Status::Keep, false},
                      WidgetCase{STATE_NEW, false, K, K, K, K, Status::Keep, false},
                      WidgetCase{STATE_EMPTY, false, On, Off, Off, K, Status::RequestFile, false},
                      WidgetCase{STATE_NORMAL, false, Off, On, On, Off, Status::Clear, true},
                      // A read-only page never gets its open and export buttons back.
                      WidgetCase{STATE_NORMAL, true, Off, K, K, Off, Status::Clear, true},
                      WidgetCase{STATE_OPEN, false, K, Off, K, On, Status::Editing, false},
                      WidgetCase{STATE_OPEN_INLINE, false, K, K, K, Off, Status::Preview, false}));

// The flag is tried both ways for Preview only, where it picks between two texts. EXPECT_STREQ
// compares the characters, not the pointers.
TEST(FileActionsTexts, StatusMessagesFollowTheStatusAndThePreviewPreference)
{
    EXPECT_STREQ(StatusMessage(Status::RequestFile, false), L"You must select a file to store as an item.");
    EXPECT_STREQ(StatusMessage(Status::Clear, false), L"");
    EXPECT_STREQ(StatusMessage(Status::Editing, false), kStatusEditing);
    EXPECT_STREQ(StatusMessage(Status::Preview, false), L"You're now previewing the file in the Preview tab.");
    EXPECT_STREQ(StatusMessage(Status::Preview, true), kStatusPreviewEdit);
}

// The stored size comes first and the file's size second, so (600, 0) must not divide by zero.
// Percentages are cut, not rounded: 2 of 3 gives 66. The sizes around 3000000000 exceed a signed
// 32-bit number, and multiplied by 100 they exceed an unsigned one as well, so the calculation has
// to be wider.
TEST(FileActionsTexts, SizesAreUnsignedAndAnEmptyFileHasNoMeaninglessPercentage)
{
    EXPECT_EQ(SizeNumber(3000000000u), L"3000000000");
    EXPECT_EQ(SizeNumber(0xFFFFFFFFu), L"4294967295");
    EXPECT_EQ(CompressedPercent(0, 0), 0u);
    EXPECT_EQ(CompressedPercent(600, 0), 0u);
    EXPECT_EQ(CompressedPercent(1, 3), 33u);
    EXPECT_EQ(CompressedPercent(2, 3), 66u);
    EXPECT_EQ(CompressedPercent(3000000000u, 3000000000u), 100u);
    // A file that compresses badly is stored larger than it is.
    EXPECT_EQ(CompressedPercent(3000000000u, 1000000000u), 300u);
}

namespace
{

struct ClosingCase
{
    int why;
    int state;
    bool warnOpen;
    Closing expected;
};

class ClosingTest : public ::testing::TestWithParam<ClosingCase>
{
};

} // namespace

TEST_P(ClosingTest, OnlyAnOpenCopyHoldsThePageBack)
{
    const ClosingCase& c = GetParam();
    EXPECT_EQ(DecideClosing(c.why, c.state, c.warnOpen), c.expected);
}

// With a copy open, reasons 0 and 1 refuse even when warnOpen is off. Reason 2 asks when warnOpen
// is on and agrees without a question when it is off; 7 shows that a higher number also asks.
// States other than OPEN agree, the inline preview included.
INSTANTIATE_TEST_SUITE_P(
    Reasons, ClosingTest,
    ::testing::Values(ClosingCase{0, STATE_OPEN, true, Closing::Refuse}, ClosingCase{0, STATE_OPEN, false, Closing::Refuse},
                      ClosingCase{1, STATE_OPEN, false, Closing::Refuse},
                      ClosingCase{0, STATE_NORMAL, true, Closing::Agree},
                      ClosingCase{1, STATE_OPEN_INLINE, true, Closing::Agree},
                      ClosingCase{1, STATE_EMPTY, true, Closing::Agree},
                      ClosingCase{2, STATE_OPEN, true, Closing::Ask}, ClosingCase{2, STATE_OPEN, false, Closing::Agree},
                      ClosingCase{2, STATE_NORMAL, true, Closing::Agree},
                      ClosingCase{2, STATE_OPEN_INLINE, true, Closing::Agree},
                      ClosingCase{7, STATE_OPEN, true, Closing::Ask}));

namespace
{

// The state, whether the user finished and whether the take-back succeeded go in; the last three
// fields are the expected TakeBackEnd.
struct TakeBackCase
{
    int state;
    bool finish;
    bool succeeded;
    bool removeCopy;
    bool rememberTime;
    int next;
};

class TakeBackTest : public ::testing::TestWithParam<TakeBackCase>
{
};

} // namespace

TEST_P(TakeBackTest, TheCopyGoesOnlyWhenFinishedWithNothingDeclinedOrFailed)
{
    const TakeBackCase& c = GetParam();
    const TakeBackEnd end = EndTakeBack(c.state, c.finish, c.succeeded);
    EXPECT_EQ(end.removeCopy, c.removeCopy);
    EXPECT_EQ(end.rememberTime, c.rememberTime);
    EXPECT_EQ(end.state, c.next);
}

// Finishing leads OPEN to NORMAL even after a failure, but then the copy stays on disk, so the
// user's changes are not lost with it. Without finishing, the time is remembered after a failure
// too, so the same change is not reported again. An inline preview keeps its copy and its state
// even when finish is set.
INSTANTIATE_TEST_SUITE_P(Ends, TakeBackTest,
                         ::testing::Values(TakeBackCase{STATE_OPEN, true, true, true, false, STATE_NORMAL},
                                           TakeBackCase{STATE_OPEN, true, false, false, false, STATE_NORMAL},
                                           TakeBackCase{STATE_OPEN, false, true, false, true, STATE_OPEN},
                                           TakeBackCase{STATE_OPEN, false, false, false, true, STATE_OPEN},
                                           TakeBackCase{STATE_OPEN_INLINE, true, true, false, true, STATE_OPEN_INLINE},
                                           TakeBackCase{STATE_OPEN_INLINE, false, false, false, true,
                                                        STATE_OPEN_INLINE}));

TEST(FileActionsCopy, AChangeWithinTheSameSecondIsSeenAndAnUnreadableTimeIsNoChange)
{
    TempDir dir;
    const std::string path = dir.File("0.report.pdf");
    std::ofstream(path) << "x";
    // The pair holds the access time and then the modification time, each as seconds and
    // nanoseconds. Setting them by hand makes the result independent of the clock.
    const timespec first[2] = {{1700000000, 100}, {1700000000, 100}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), first, 0), 0);
    const std::wstring wide = dir.WFile("0.report.pdf");
    const int64_t remembered = ModificationTime(wide);
    EXPECT_EQ(remembered, 1700000000LL * 1000000000 + 100);
    EXPECT_FALSE(CopyChanged(remembered, remembered));
    EXPECT_FALSE(CopyLooksDirty(remembered, remembered));

    // Only 800 nanoseconds later within the same second: a time compared in whole seconds would
    // miss this edit.
    const timespec later[2] = {{1700000000, 900}, {1700000000, 900}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_TRUE(CopyChanged(ModificationTime(wide), remembered));
    EXPECT_TRUE(CopyLooksDirty(ModificationTime(wide), remembered));

    // A copy that went away: nothing to take back, but the page shows it is not as it was.
    EXPECT_EQ(ModificationTime(dir.WFile("missing.pdf")), -1);
    // -1 differs from the remembered time, yet CopyChanged must answer false because there is no
    // file to import. CopyLooksDirty answers true on the same values, which is why the two
    // questions are separate functions.
    EXPECT_FALSE(CopyChanged(-1, remembered));
    EXPECT_TRUE(CopyLooksDirty(-1, remembered));
}
