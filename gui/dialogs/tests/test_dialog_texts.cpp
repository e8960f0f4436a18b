// The rules of the small dialogs: line breaks of notes, choices, which results the error boxes show as
// messages, and the hint's fade.
#include <gtest/gtest.h>

#include <string>

#include "dialog_texts.h"
#include "error_boxes.h"
#include "storix/result_info.h"

namespace Korvel
{
namespace
{

// The expected texts rely on the default length of 90; compiled with another KV_NOTE_LINE_LENGTH
// these checks would not hold.
TEST(InsertNewlinesEachTest, BreaksAfterTheFirstBlankOnceALineIsLongEnough)
{
    const std::wstring long89(89, L'a');
    const std::wstring long90(90, L'a');
    // 89 characters before the blank: the line is not long enough yet.
    EXPECT_EQ(InsertNewlinesEach(long89 + L" b"), long89 + L" b");
    // The extra x makes 90 characters before the blank, the shortest first line that breaks.
    EXPECT_EQ(InsertNewlinesEach(long89 + L"x y"), long89 + L"x \ny");
    // Only one break: the blank between "next" and "words" comes far too early in the second line.
    EXPECT_EQ(InsertNewlinesEach(long90 + L" next words"), long90 + L" \nnext words");
    // No blank: never broken, however long.
    EXPECT_EQ(InsertNewlinesEach(std::wstring(300, L'z')), std::wstring(300, L'z'));
    // The loop never runs for an empty text, and no stray line break is added.
    EXPECT_EQ(InsertNewlinesEach(L""), L"");
    // Every line counts again from its start; the blank stays at the end of its line.
    const std::wstring twoLines = InsertNewlinesEach(long90 + L" " + long90 + L" end");
    // The second run of 90 letters earns its own break, which shows that the count restarts and
    // does not stop after one line.
    EXPECT_EQ(twoLines, long90 + L" \n" + long90 + L" \nend");
}

// Covers a choice with one bar, with two bars and with none.
TEST(SplitChoiceTest, LabelBeforeTheFirstBarAndTheRestAsNote)
{
    EXPECT_EQ(SplitChoice(L"Open|Opens the file").mLabel, L"Open");
    EXPECT_EQ(SplitChoice(L"Open|Opens the file").mNote, L"Opens the file");
    // Splitting at the last bar would give "b" here and "Open|a" as the label.
    EXPECT_EQ(SplitChoice(L"Open|a|b").mNote, L"a|b");
    EXPECT_EQ(SplitChoice(L"Only a label").mLabel, L"Only a label");
    EXPECT_EQ(SplitChoice(L"Only a label").mNote, L"");
    // The blank follows 95 letters, so the note does get a break. Its expected text comes from
    // InsertNewlinesEach with the same default length, which checks that SplitChoice applies the
    // breaking, not where it falls.
    const std::wstring longNote = std::wstring(95, L'n') + L" more";
    EXPECT_EQ(SplitChoice(L"L|" + longNote).mNote, InsertNewlinesEach(longNote));
}

// One row of the table below: a result and the kind that ShowError2Kind must give it. The kind for
// ShowErrorKind is not stored, since the test derives it from the result code.
struct KindCase
{
    Result result;
    ErrorBoxKind showError2;
};

// Adds nothing to the base class; it carries the parameter type and the name that TEST_P and the
// instantiation must share.
class ErrorBoxKindTest : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(ErrorBoxKindTest, UsersFailuresAreMessagesTheRestInternalErrors)
{
    EXPECT_EQ(ShowError2Kind(GetParam().result), GetParam().showError2);
    // ShowErrorKind singles out the cancelled result alone, so ERR_INTERNAL is a plain message
    // there although ShowError2Kind calls it unexpected.
    const ErrorBoxKind plain =
        GetParam().result.mResult == ERR_CANCELLED ? ErrorBoxKind::NONE : ErrorBoxKind::MESSAGE;
    EXPECT_EQ(ShowErrorKind(GetParam().result), plain);
}

// The three ERR_ENGINE rows show that the engine code decides: 8 and 13 are messages, 5 is not.
// The codes listed in ShowError2Kind's switch each have a row, so a code added there needs one
// here too. The last four rows, the free text among them, reach the default branch.
INSTANTIATE_TEST_SUITE_P(Codes, ErrorBoxKindTest,
                         ::testing::Values(KindCase{Result(ERR_ENGINE, 8), ErrorBoxKind::MESSAGE},
                                           KindCase{Result(ERR_ENGINE, 13), ErrorBoxKind::MESSAGE},
                                           KindCase{Result(ERR_ENGINE, 5), ErrorBoxKind::UNEXPECTED},
                                           KindCase{Result(ERR_ALREADY_OPEN), ErrorBoxKind::MESSAGE},
                                           KindCase{Result(ERR_LOCKED_BY_OTHER), ErrorBoxKind::MESSAGE},
                                           KindCase{Result(ERR_NOT_OPEN), ErrorBoxKind::MESSAGE},
                                           KindCase{Result(ERR_ROOT), ErrorBoxKind::MESSAGE},
                                           KindCase{Result(ERR_SOURCE_IS_DESTINATION), ErrorBoxKind::MESSAGE},
                                           KindCase{Result(ERR_MOVE_INTO_OWN_BRANCH), ErrorBoxKind::MESSAGE},
                                           KindCase{Result(ERR_STRING_TOO_LONG), ErrorBoxKind::MESSAGE},
                                           KindCase{Result(ERR_ICON_TOO_LARGE), ErrorBoxKind::MESSAGE},
                                           KindCase{Result(ERR_CANCELLED), ErrorBoxKind::NONE},
                                           KindCase{Result(ERR_FILE_READ), ErrorBoxKind::MESSAGE},
                                           KindCase{Result(ERR_FILE_WRITE), ErrorBoxKind::MESSAGE},
                                           KindCase{Result(ERR_FOLDER_READ), ErrorBoxKind::MESSAGE},
                                           KindCase{Result(ERR_FOLDER_CREATE), ErrorBoxKind::MESSAGE},
                                           KindCase{Result(ERR_INTERNAL), ErrorBoxKind::UNEXPECTED},
                                           KindCase{Result(ERR_NOT_FOUND), ErrorBoxKind::UNEXPECTED},
                                           KindCase{Result(ERR_TEMP_FILE), ErrorBoxKind::UNEXPECTED},
                                           KindCase{Result(L"free text"), ErrorBoxKind::UNEXPECTED}));

TEST(ShowErrorDescriptionTest, ReadOnlyEngineFailureHasItsOwnSentence)
{
    EXPECT_EQ(ShowErrorDescription(Result(ERR_ENGINE, 8)),
              L"This operation is not possible on read-only databases.");
    // Compared with CResultInfo's answer and not with a literal, so rewording that description
    // does not break the test.
    EXPECT_EQ(ShowErrorDescription(Result(ERR_LOCKED_BY_OTHER)),
              CResultInfo().GetDescription(Result(ERR_LOCKED_BY_OTHER)));
}

TEST(FadeTest, WaitsThenRisesToOpaqueAndStops)
{
    // The counter is passed by reference and carries the fade from one call to the next, as the
    // dialog's member does.
    int counter = kFadeStart;
    int ticks = 0;
    int lastAlpha = -1;
    FadeStep step;
    // The limit of 1000 ticks turns a fade that never ends into a failed check on mDone instead of
    // an endless loop.
    while (!step.mDone && ticks < 1000)
    {
        step = NextFadeStep(counter);
        ++ticks;
        // After 31 ticks the counter is -96 + 93 = -3, still negative, so no opacity may be given
        // yet.
        if (ticks <= 31)
        {
            EXPECT_EQ(step.mAlpha, -1) << "tick " << ticks;
        }
        if (step.mAlpha >= 0)
        {
            // Equality must be allowed: tick 117 gives 255 and the closing tick 118 gives 255
            // again. Starting from -1 lets the first opacity, 0, pass.
            EXPECT_GE(step.mAlpha, lastAlpha);
            lastAlpha = step.mAlpha;
        }
    }
    EXPECT_TRUE(step.mDone);
    EXPECT_EQ(lastAlpha, 255);
    // From -96 by threes: 0 at tick 32, 255 at tick 117, then the first value above it.
    EXPECT_EQ(ticks, 118);
}

} // namespace
} // namespace Korvel
