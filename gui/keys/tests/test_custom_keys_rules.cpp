// The rules of the keyboard-shortcuts dialog as logic: which struck keys make which keystroke, the
// lists it shows, and assigning over a duplicate, removing and Cancel.
#include "custom_keys_rules.h"

#include <gtest/gtest.h>

namespace Korvel::Testing
{
namespace
{

using Keystroke = CCustomKeys::Keystroke;
using Command = CCustomKeys::Command;
using Outcome = CCustomKeysEditor::Outcome;

// One row of the key table. For a refused key the keystroke text is never compared, so those rows
// carry an empty one.
struct KeyCase
{
    const char* name;
    // The key code, then the flags in the order Ctrl, Alt, Shift: {'K', N, Y, N} is Alt K.
    StruckKey key;
    KeyRefusal refusal;
    const wchar_t* keystroke; // the accepted keystroke's text
};

class StruckKeyTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(StruckKeyTest, AcceptsOrRefusesAsTheRulesSay)
{
    const KeyCase& c = GetParam();
    const KeyCheck check = CheckStruckKey(c.key);
    EXPECT_EQ(check.refusal, c.refusal);
    // The keystroke of a refused key is left unchecked, since only the refusal counts there.
    if (c.refusal == KeyRefusal::None)
    {
        EXPECT_EQ(check.keystroke.ToString(), c.keystroke);
    }
}

constexpr bool Y = true;
constexpr bool N = false;

// The function keys run on from 340 for F1: F5 is 340 + 4 = 344, F12 is 351, and 352 is the first
// code refused. Shift is dropped from letters (Ctrl Shift K gives Ctrl-K) but kept for function
// and other named keys. Comma and full stop are expected under the texts Ctrl-< and Ctrl->.
INSTANTIATE_TEST_SUITE_P(Keys, StruckKeyTest,
                         ::testing::Values(
                             // Letters and digits need Ctrl; Shift is dropped with it.
                             KeyCase{"Ctrl K", {'K', Y, N, N}, KeyRefusal::None, L"Ctrl-K"},
                             KeyCase{"Ctrl Shift K", {'K', Y, N, Y}, KeyRefusal::None, L"Ctrl-K"},
                             KeyCase{"Ctrl Alt Shift K", {'K', Y, Y, Y}, KeyRefusal::None, L"Ctrl-Alt-K"},
                             KeyCase{"Ctrl lower-case k", {'k', Y, N, N}, KeyRefusal::None, L"Ctrl-K"},
                             KeyCase{"Ctrl 7", {'7', Y, N, N}, KeyRefusal::None, L"Ctrl-7"},
                             KeyCase{"K", {'K', N, N, N}, KeyRefusal::NeedsCtrl, L""},
                             KeyCase{"Alt K", {'K', N, Y, N}, KeyRefusal::NeedsCtrl, L""},
                             KeyCase{"Shift 7", {'7', N, N, Y}, KeyRefusal::NeedsCtrl, L""},
                             // Function keys alone.
                             KeyCase{"F1", {340, N, N, N}, KeyRefusal::None, L"F1"},
                             KeyCase{"F12", {351, N, N, N}, KeyRefusal::None, L"F12"},
                             KeyCase{
                                 "Ctrl Alt Shift F5", {344, Y, Y, Y}, KeyRefusal::None, L"Ctrl-Alt-Shift-F5"},
                             // The other named keys with any modifier.
                             KeyCase{"Home", {313, N, N, N}, KeyRefusal::NeedsModifier, L""},
                             KeyCase{"Shift Home", {313, N, N, Y}, KeyRefusal::None, L"Shift-Home"},
                             KeyCase{"Alt Del", {127, N, Y, N}, KeyRefusal::None, L"Alt-Del"},
                             KeyCase{"Ctrl comma", {44, Y, N, N}, KeyRefusal::None, L"Ctrl-<"},
                             KeyCase{"Ctrl full stop", {46, Y, N, N}, KeyRefusal::None, L"Ctrl->"},
                             KeyCase{"Ctrl Space", {32, Y, N, N}, KeyRefusal::None, L"Ctrl-Space"},
                             KeyCase{"Shift Insert", {322, N, N, Y}, KeyRefusal::None, L"Shift-Insert"},
                             KeyCase{"Ctrl Page Down", {367, Y, N, N}, KeyRefusal::None, L"Ctrl-PgDn"},
                             KeyCase{"Backspace", {8, N, N, N}, KeyRefusal::NeedsModifier, L""},
                             // Modifiers alone, and keys outside the table.
                             KeyCase{"Shift", {306, N, N, Y}, KeyRefusal::ModifierAlone, L""},
                             KeyCase{"Alt", {307, N, Y, N}, KeyRefusal::ModifierAlone, L""},
                             KeyCase{"Ctrl", {308, Y, N, N}, KeyRefusal::ModifierAlone, L""},
                             KeyCase{"Ctrl Enter", {13, Y, N, N}, KeyRefusal::NotAllowed, L""},
                             KeyCase{"Escape", {27, N, N, N}, KeyRefusal::NotAllowed, L""},
                             KeyCase{"Ctrl Tab", {9, Y, N, N}, KeyRefusal::NotAllowed, L""},
                             KeyCase{"Ctrl keypad 1", {325, Y, N, N}, KeyRefusal::NotAllowed, L""},
                             KeyCase{"F13", {352, N, N, N}, KeyRefusal::NotAllowed, L""}));

// A modifier struck alone has an empty message, so that refusal has nothing to tell the user.
TEST(RefusalMessageTest, EachRefusalSaysWhy)
{
    EXPECT_STREQ(RefusalMessage(KeyRefusal::NeedsCtrl), L"Not allowed without CTRL");
    EXPECT_STREQ(RefusalMessage(KeyRefusal::NotAllowed), L"Not allowed");
    EXPECT_STREQ(RefusalMessage(KeyRefusal::NeedsModifier), L"Not allowed without CTRL, SHIFT or ALT");
    EXPECT_STREQ(RefusalMessage(KeyRefusal::ModifierAlone), L"");
}

// Two categories with titles, one without, one title without commands.
class EditorTest : public ::testing::Test
{
protected:
    // The editor works on mKeys itself, so what is registered in this body, after the editor was
    // built, still shows up in its lists.
    EditorTest() : mKeys(nullptr), mEditor(mKeys)
    {
        mKeys.RegisterCategoryTitle(L"ITEMS_MENU", L"Items menu");
        mKeys.RegisterCategoryTitle(L"FILE_MENU", L"File menu");
        // No command is registered under this title, so the category must stay out of the category
        // list.
        mKeys.RegisterCategoryTitle(L"TOOLS_MENU", L"Tools menu");
        // GetKeystroke registers a command with its default keystroke. Paste comes before Copy
        // here so that the tests can see the rows being sorted by name: Copy is row 0, Paste row
        // 1, Rename row 2.
        mKeys.GetKeystroke(Command{L"ITEMS_MENU", L"Paste", L"PASTE"}, Ctrl(L"V"));
        mKeys.GetKeystroke(Command{L"ITEMS_MENU", L"Copy", L"COPY"}, Ctrl(L"C"));
        // Rename starts without a keystroke, which makes it the target of the assignment tests.
        mKeys.GetKeystroke(Command{L"ITEMS_MENU", L"Rename", L"RENAME"}, Keystroke());
        mKeys.GetKeystroke(Command{L"FILE_MENU", L"New database...", L"NEW_DATABASE"}, Ctrl(L"N"));
        // This category has no registered title and is therefore listed by its id.
        mKeys.GetKeystroke(Command{L"GLOBAL_HOTKEYS", L"Bring up", L"BRING_UP_KORVEL"}, Ctrl(L"K"));
    }

    static Keystroke Ctrl(const wchar_t* key)
    {
        Keystroke keystroke(key);
        keystroke.ctrl = true;
        return keystroke;
    }

    // Reads the current keystroke through the registering call: for a known command the stored
    // keystroke wins over the default passed here. The empty default means that a command without
    // a keystroke reads as empty text.
    std::wstring KeyOf(const wchar_t* category, const wchar_t* id)
    {
        return mKeys.GetKeystroke(Command{category, L"", id}, Keystroke()).ToString();
    }

    // Answers every question with the answer and records what was asked.
    CCustomKeysEditor::OverrideQuestion Answer(bool answer)
    {
        // The callable keeps a pointer to the fixture, so it must not be used after the test ends.
        // One question is recorded as, for example, "Ctrl-K | Bring up".
        return [this, answer](const std::wstring& keystroke, const std::wstring& label)
        {
            mAsked.push_back(keystroke + L" | " + label);
            return answer;
        };
    }

    // Must stay declared before mEditor: members are built in this order, and the editor is
    // constructed from it.
    CCustomKeys mKeys;
    CCustomKeysEditor mEditor;
    std::vector<std::wstring> mAsked;
};

TEST_F(EditorTest, CategoriesWithCommandsAreListedInIdOrderByTitleElseId)
{
    // The ids sort as FILE_MENU, GLOBAL_HOTKEYS, ITEMS_MENU; each is then shown by its title if it
    // has one.
    EXPECT_EQ(mEditor.CategoryRows(),
              (std::vector<std::wstring>{L"File menu", L"GLOBAL_HOTKEYS", L"Items menu"}));
}

TEST_F(EditorTest, CommandsAreListedByNameWithTheirKeystrokes)
{
    const std::vector<std::wstring> expected = {L"Copy (Ctrl-C)", L"Paste (Ctrl-V)", L"Rename"};
    EXPECT_EQ(mEditor.SelectCategory(L"Items menu"), expected);
    // The id names the category as well as its title does.
    EXPECT_EQ(mEditor.SelectCategory(L"ITEMS_MENU"), expected);
    EXPECT_EQ(mEditor.SelectCategory(L"GLOBAL_HOTKEYS"), std::vector<std::wstring>{L"Bring up (Ctrl-K)"});
    // A title without commands is no error and gives an empty list.
    EXPECT_TRUE(mEditor.SelectCategory(L"Tools menu").empty());
}

TEST_F(EditorTest, AStruckKeyWithoutACommandChangesNothing)
{
    mEditor.SelectCategory(L"Items menu");
    // The rows are 0 to 2, so -1 stands before the first and 3 just past the last. Ctrl-J is
    // acceptable and free, so only the row can be the reason for ignoring it.
    for (int row : {-1, 3})
        EXPECT_EQ(mEditor.StrikeKey(row, {'J', true, false, false}, Answer(true)).outcome, Outcome::Ignored);
    EXPECT_EQ(KeyOf(L"ITEMS_MENU", L"RENAME"), L"");
    EXPECT_TRUE(mAsked.empty());
}

TEST_F(EditorTest, ARefusedKeyLeavesTheAssignment)
{
    mEditor.SelectCategory(L"Items menu");
    // 313 is Home, which needs a modifier. The answer would be yes, which shows that consent does
    // not get a refused key through.
    const auto strike = mEditor.StrikeKey(1, {313, false, false, false}, Answer(true));
    EXPECT_EQ(strike.outcome, Outcome::Refused);
    EXPECT_EQ(strike.refusal, KeyRefusal::NeedsModifier);
    EXPECT_EQ(KeyOf(L"ITEMS_MENU", L"PASTE"), L"Ctrl-V");
}

TEST_F(EditorTest, AFreeKeystrokeIsAssignedAndListed)
{
    mEditor.SelectCategory(L"Items menu");
    // Row 2 is Rename. Ctrl Shift R becomes Ctrl-R, and because the prepared answer is no, the
    // assignment can only succeed if nothing is asked.
    const auto strike = mEditor.StrikeKey(2, {'R', true, false, true}, Answer(false));
    EXPECT_EQ(strike.outcome, Outcome::Assigned);
    EXPECT_EQ(strike.keystroke.ToString(), L"Ctrl-R");
    EXPECT_TRUE(mAsked.empty());
    // The rows show the new keystroke without the category being selected again.
    EXPECT_EQ(mEditor.CommandRows()[2], L"Rename (Ctrl-R)");
}

TEST_F(EditorTest, TheCommandsOwnKeystrokeChangesNothingAndAsksNothing)
{
    mEditor.SelectCategory(L"Items menu");
    // Row 1 is Paste, which already holds Ctrl-V, so the command must not be treated as a
    // duplicate of itself.
    EXPECT_EQ(mEditor.StrikeKey(1, {'V', true, false, false}, Answer(true)).outcome, Outcome::Unchanged);
    EXPECT_TRUE(mAsked.empty());
    EXPECT_EQ(KeyOf(L"ITEMS_MENU", L"PASTE"), L"Ctrl-V");
}

// One answer to the override question, with the keystrokes both commands must hold afterwards.
struct DuplicateCase
{
    const char* name;
    bool answer;
    Outcome outcome;
    const wchar_t* renameKey;
    const wchar_t* bringUpKey;
};

// Takes the parameter through WithParamInterface because EditorTest already derives from Test;
// TestWithParam would bring in a second Test base.
class DuplicateTest : public EditorTest, public ::testing::WithParamInterface<DuplicateCase>
{
};

// The holder may sit in another category: keystrokes are one space across all of them.
TEST_P(DuplicateTest, AKeystrokeHeldElsewhereIsTakenOnlyWhenTheUserSaysYes)
{
    const DuplicateCase& c = GetParam();
    mEditor.SelectCategory(L"Items menu");

    // Row 2 is Rename, while Ctrl-K belongs to Bring up in a category that is not selected.
    EXPECT_EQ(mEditor.StrikeKey(2, {'K', true, false, false}, Answer(c.answer)).outcome, c.outcome);

    // Exactly one question is asked, and it names the command that would lose the keystroke, not
    // the one gaining it.
    EXPECT_EQ(mAsked, std::vector<std::wstring>{L"Ctrl-K | Bring up"});
    EXPECT_EQ(KeyOf(L"ITEMS_MENU", L"RENAME"), c.renameKey);
    EXPECT_EQ(KeyOf(L"GLOBAL_HOTKEYS", L"BRING_UP_KORVEL"), c.bringUpKey);
}

// Yes moves Ctrl-K from Bring up to Rename and leaves Bring up with none; no leaves both as they
// were.
INSTANTIATE_TEST_SUITE_P(Answers, DuplicateTest,
                         ::testing::Values(DuplicateCase{"yes", true, Outcome::Assigned, L"Ctrl-K", L""},
                                           DuplicateCase{"no", false, Outcome::Declined, L"", L"Ctrl-K"}));

TEST_F(EditorTest, AnOverrideAndARemovalAreUndoneByReturningToTheCheckpoint)
{
    // The checkpoint has to be taken before the first change, since reverting returns to the state
    // held at this moment.
    mKeys.CreateCheckpoint();
    mEditor.SelectCategory(L"Items menu");
    // Row 0 is Copy, so it takes Ctrl-V from Paste. Two commands change in one step, and both must
    // come back.
    ASSERT_EQ(mEditor.StrikeKey(0, {'V', true, false, false}, Answer(true)).outcome, Outcome::Assigned);
    EXPECT_EQ(KeyOf(L"ITEMS_MENU", L"PASTE"), L"");
    // Rename has no keystroke at this point, yet Remove succeeds because the row exists; row 3
    // lies past the end and fails.
    ASSERT_TRUE(mEditor.Remove(2));
    EXPECT_FALSE(mEditor.Remove(3));

    mKeys.RevertToCheckpoint();

    EXPECT_EQ(KeyOf(L"ITEMS_MENU", L"COPY"), L"Ctrl-C");
    EXPECT_EQ(KeyOf(L"ITEMS_MENU", L"PASTE"), L"Ctrl-V");
    // The editor's rows follow the revert without a new selection.
    EXPECT_EQ(mEditor.CommandRows(),
              (std::vector<std::wstring>{L"Copy (Ctrl-C)", L"Paste (Ctrl-V)", L"Rename"}));
}

} // namespace
} // namespace Korvel::Testing
