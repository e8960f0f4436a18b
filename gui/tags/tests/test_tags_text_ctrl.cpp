// The tag entry on a real database with the tags work, workshop and home: inline completion, the
// suggestion list and its keys, the keys that never complete, Enter saving, Ctrl+click and the focus.
#include "tags_text_ctrl.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>

#include "dialog_script.h"
#include "tags_fixture.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PumpEvents;

// Drives a CTagsTextCtrl with synthetic key, mouse and focus events and checks its text,
// selection, suggestion list, database writes and jumps. SetUp stores one item whose three tags
// feed the completions, then puts the entry on mFrame. Key sends a press, the character the
// control would insert, and a release; the completion runs on the release, so a test that only
// needs a lookup sends a key without a character. Suggestions and Selection read the result back,
// and PumpEvents runs what the entry leaves for idle time.
class TagsTextCtrlTest : public Testing::TagsDbTest
{
protected:
    void SetUp() override
    {
        // The fixture's own set-up comes first, and the database is opened before the item is
        // added to it.
        TagsDbTest::SetUp();
        Open();
        // The tags are stored before the entry exists, so they are there whenever it reads its tag
        // list. "h" then fits one tag and "w" fits two, the two cases the tests tell apart.
        mItem = AddTagged(0, L"item", L"work, workshop, home");
        wxTheApp->SetTopWindow(mFrame);
        mOther = new wxButton(mFrame, wxID_ANY, "other", wxPoint(10, 10));
        mEntry = new CTagsTextCtrl(mFrame, &mDb, wxEmptyString, wxPoint(10, 200), wxSize(300, -1));
        mEntry->SetTags(wxEmptyString, mItem);
        mEntry->SetJumpToTag([this](const wxString& tag) { mJumps.push_back(tag.ToStdWstring()); });
        PumpEvents();
    }
    void TearDown() override
    {
        // Clears the application's top window first, so it does not keep pointing at mFrame while
        // the fixture is taken down.
        wxTheApp->SetTopWindow(nullptr);
        TagsDbTest::TearDown();
    }

    // A key as the user presses and releases it: the key-down handler may consume it; if not, a
    // character replaces the selection at the caret, as the control itself would; then the release.
    void Key(int code, wxChar typed = 0)
    {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        down.SetEventObject(mEntry);
        // ProcessEvent returns true only if a handler took the event without skipping it. A
        // synthetic event does not make the native control insert text, so the character is put in
        // by hand below.
        const bool consumed = mEntry->GetEventHandler()->ProcessEvent(down);
        if (!consumed && typed)
        {
            // With "home" and 1..4 selected, typing "o" replaces "ome" and leaves "ho". With
            // nothing selected, from equals to and the character is just inserted.
            long from = 0, to = 0;
            mEntry->GetSelection(&from, &to);
            mEntry->Replace(from, to, wxString(typed));
        }
        // Sent even when the press was consumed, as a real keyboard would do; this is why the list
        // can come back after Enter has closed it.
        wxKeyEvent up(wxEVT_KEY_UP);
        up.m_keyCode = code;
        up.SetEventObject(mEntry);
        mEntry->GetEventHandler()->ProcessEvent(up);
    }
    void Type(const wxString& text)
    {
        // wx key codes for letters are the upper-case ones, while the inserted character keeps its
        // case.
        for (wxChar c : text)
            Key(static_cast<int>(wxToupper(c)), c);
    }
    std::vector<std::wstring> Suggestions() const
    {
        std::vector<std::wstring> items;
        // No list and an empty list both give an empty vector; tests that must tell them apart
        // check GetSuggestionList() for null.
        if (CListBox* list = mEntry->GetSuggestionList())
        {
            for (unsigned i = 0; i < list->GetCount(); ++i)
                items.push_back(list->GetString(i).ToStdWstring());
        }
        return items;
    }
    std::pair<long, long> Selection() const
    {
        long from = 0, to = 0;
        mEntry->GetSelection(&from, &to);
        return {from, to};
    }
    // A point over the character at the index, found with the control's own hit test.
    wxPoint PointOver(long index) const
    {
        // Scans the middle line of the entry pixel by pixel from the left, so the result does not
        // depend on the font's character widths.
        const int y = mEntry->GetClientSize().y / 2;
        for (int x = 0; x < mEntry->GetClientSize().x; ++x)
        {
            long hit = -1;
            if (mEntry->HitTest(wxPoint(x, y), &hit) == wxTE_HT_ON_TEXT && hit == index)
                return wxPoint(x, y);
        }
        // Reports a failure that does not stop the test, with a sample hit-test result to show
        // what the control answered; the returned point is only a fallback.
        long hit = -1;
        const int r = mEntry->HitTest(wxPoint(5, y), &hit);
        ADD_FAILURE() << "no point over character " << index << " (" << r << ", " << hit << ")";
        return wxPoint(0, y);
    }
    void Click(const wxPoint& at, bool ctrl)
    {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(at);
        down.SetControlDown(ctrl);
        down.SetEventObject(mEntry);
        mEntry->GetEventHandler()->ProcessEvent(down);
    }

    uint32_t mItem = 0;
    // The entry and this button are children of mFrame, which destroys them, so the fixture never
    // deletes them. The button only serves as another window for the focus to go to.
    wxButton* mOther = nullptr;
    CTagsTextCtrl* mEntry = nullptr;
    std::vector<std::wstring> mJumps;
};

TEST_F(TagsTextCtrlTest, OneFittingTagCompletesInlineWithTheRestSelected)
{
    Type("h");
    EXPECT_EQ(mEntry->GetValue(), "home");
    // "h" was typed and "ome" added, so the selection runs from the caret at 1 to the end at 4.
    EXPECT_EQ(Selection(), std::make_pair(1L, 4L));
    EXPECT_EQ(mEntry->GetSuggestionList(), nullptr);
    // The next character replaces the completion, and the completion runs again.
    Type("o");
    EXPECT_EQ(mEntry->GetValue(), "home");
    EXPECT_EQ(Selection(), std::make_pair(2L, 4L));
}

TEST_F(TagsTextCtrlTest, SeveralFittingTagsShowTheListJustAboveTheEntry)
{
    Type("w");
    EXPECT_EQ(mEntry->GetValue(), "w");
    EXPECT_EQ(Suggestions(), (std::vector<std::wstring>{L"work", L"workshop"}));
    CListBox* list = mEntry->GetSuggestionList();
    EXPECT_EQ(list->GetParent(), mFrame);
    // The list is a child of the frame, so the entry's screen position is converted to frame
    // coordinates. Starting 92 pixels above the entry with a height of 90, it ends 2 pixels above
    // it; 2 pixels more on each side give the width + 4.
    EXPECT_EQ(list->GetPosition(), mFrame->ScreenToClient(mEntry->GetScreenPosition()) + wxPoint(-2, -92));
    EXPECT_EQ(list->GetSize(), wxSize(mEntry->GetClientSize().x + 4, 90));
    // Typing on to one fitting tag closes the list and completes.
    Type("orks");
    // "wo", "wor" and "work" still fit both tags; only "works" leaves workshop alone, and "hop" is
    // then selected from 5 to 8.
    EXPECT_EQ(mEntry->GetSuggestionList(), nullptr);
    EXPECT_EQ(mEntry->GetValue(), "workshop");
    EXPECT_EQ(Selection(), std::make_pair(5L, 8L));
}

TEST_F(TagsTextCtrlTest, ArrowsMoveTheListSelectionAndEnterChoosesIt)
{
    Type("w");
    Key(WXK_DOWN);
    Key(WXK_DOWN);
    EXPECT_EQ(mEntry->GetSuggestionList()->GetStringSelection(), "workshop");
    Key(WXK_UP);
    EXPECT_EQ(mEntry->GetSuggestionList()->GetStringSelection(), "work");
    Key(WXK_DOWN);
    // Moving through the list leaves the caret behind the "w", the current tag that Enter is about
    // to replace.
    EXPECT_EQ(mEntry->GetInsertionPoint(), 1);
    Key(WXK_RETURN);
    EXPECT_EQ(mEntry->GetValue(), "workshop");
    EXPECT_EQ(mEntry->GetInsertionPoint(), 8);
    // The release of Enter looks again, but workshop is the only tag beginning with "workshop", so
    // no list appears.
    EXPECT_EQ(mEntry->GetSuggestionList(), nullptr);
}

TEST_F(TagsTextCtrlTest, ChoosingWorkShowsTheListAgainOnTheReleaseOfEnter)
{
    Type("w");
    Key(WXK_DOWN);
    Key(WXK_RETURN);
    EXPECT_EQ(mEntry->GetValue(), "work");
    // "work" is itself a tag and also the beginning of workshop, so two tags fit the chosen text.
    EXPECT_EQ(Suggestions(), (std::vector<std::wstring>{L"work", L"workshop"}));
}

TEST_F(TagsTextCtrlTest, EnterWithNothingChosenOrEscapeOnlyCloseTheList)
{
    Type("w");
    // The release of Enter shows it again at once: "w" still fits both.
    Key(WXK_RETURN);
    EXPECT_EQ(mEntry->GetValue(), "w");
    ASSERT_NE(mEntry->GetSuggestionList(), nullptr);
    // Unlike Enter, the release of Escape starts no completion, so the list stays closed.
    Key(WXK_ESCAPE);
    EXPECT_EQ(mEntry->GetValue(), "w");
    EXPECT_EQ(mEntry->GetSuggestionList(), nullptr);
}

TEST_F(TagsTextCtrlTest, TheCurrentTagFollowsTheLastComma)
{
    // ChangeValue sends no text event, so only the key below can start a lookup.
    mEntry->ChangeValue("home, wo");
    mEntry->SetInsertionPointEnd();
    // No character is passed, so the text stays "home, wo" and the release looks up "wo", the part
    // from 6 to the caret at 8.
    Key('O');
    EXPECT_EQ(Suggestions(), (std::vector<std::wstring>{L"work", L"workshop"}));
    Key(WXK_ESCAPE);
    // Only spaces between comma and caret: nothing to complete.
    mEntry->ChangeValue("home,  ");
    mEntry->SetInsertionPointEnd();
    Key(WXK_SPACE);
    EXPECT_EQ(mEntry->GetSuggestionList(), nullptr);
    EXPECT_EQ(mEntry->GetValue(), "home,  ");
}

class NoCompletionKeyTest : public TagsTextCtrlTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(NoCompletionKeyTest, TheKeyNeverStartsACompletion)
{
    mEntry->ChangeValue("h");
    mEntry->SetInsertionPointEnd();
    // "h" fits only home, so another key's release would complete it; unchanged text shows that
    // this key was left out.
    Key(GetParam());
    EXPECT_EQ(mEntry->GetValue(), "h");
    EXPECT_EQ(mEntry->GetSuggestionList(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Keys, NoCompletionKeyTest,
                         ::testing::Values(WXK_BACK, WXK_ESCAPE, WXK_DELETE, WXK_SHIFT, WXK_CONTROL, WXK_LEFT,
                                           WXK_UP, WXK_RIGHT, WXK_DOWN));

TEST_F(TagsTextCtrlTest, TypingWithTextSelectedDoesNotComplete)
{
    mEntry->ChangeValue("hx");
    mEntry->SetSelection(1, 2);
    // The "x" stays selected because no character replaces it. Without the selection, the "h"
    // before position 1 would complete to home.
    Key('Q');
    EXPECT_EQ(mEntry->GetValue(), "hx");
}

TEST_F(TagsTextCtrlTest, EnterWithoutAListSavesTheWholeTextAndTheTagsReloadAtIdle)
{
    // Must exist before Enter is pressed, as the save happens within that key.
    Testing::WriteRecorder writes(mDb);
    mEntry->ChangeValue("home,  brand new ,");
    Key(WXK_RETURN);
    ASSERT_EQ(writes.mWrites.size(), 1u);
    EXPECT_EQ(writes.mWrites[0].mItemId, mItem);
    // The text is written as typed, blanks and trailing comma included; the trimmed, sorted form
    // appears only when the tags are read back.
    EXPECT_EQ(writes.mWrites[0].mTags, L"home,  brand new ,");
    EXPECT_EQ(writes.mWrites[0].mMask, 0x40);
    EXPECT_EQ(TagsOf(mItem), L"brand new, home");
    // The entry still holds its old tag set here; the reload waits for idle time, which PumpEvents
    // provides.
    EXPECT_EQ(mEntry->GetAllTags().count(L"brand new"), 0u);
    PumpEvents();
    // Work and workshop are gone as well: the only item that carried them has been overwritten.
    EXPECT_EQ(mEntry->GetAllTags(), (TagSet{L"brand new", L"home"}));
}

TEST_F(TagsTextCtrlTest, AFailedSaveIsShownAndTheTextStays)
{
    // No item shown: the back end refuses to write the root.
    mEntry->SetTags("a", 0);
    // The answer is prepared before the key, because the message box comes up while Key is still
    // running.
    DialogScript script;
    script.MessageBox(wxID_OK);
    Key(WXK_RETURN);
    EXPECT_EQ(mEntry->GetValue(), "a");
}

TEST_F(TagsTextCtrlTest, CtrlClickOnATagJumpsToIt)
{
    mEntry->ChangeValue("home,  workshop ,x");
    mEntry->SetInsertionPoint(0);
    // The entry lays its new text out when the toolkit gets to it.
    Testing::PumpUntil(
        [&]
        {
            // A point an eighth of the way in lies over text once the new value is laid out;
            // before that, PointOver could not find its characters.
            long hit = -1;
            return mEntry->HitTest(wxPoint(mEntry->GetClientSize().x / 8, mEntry->GetClientSize().y / 2),
                                   &hit) == wxTE_HT_ON_TEXT;
        });
    // Index 9 is the "r" of workshop, which spans 7 to 14; the jump gets the tag without the
    // blanks around it.
    Click(PointOver(9), true);
    EXPECT_EQ(mJumps, std::vector<std::wstring>{L"workshop"});
    Click(PointOver(9), false);
    Click(PointOver(4), true);                                                          // the comma
    Click(wxPoint(mEntry->GetClientSize().x - 2, mEntry->GetClientSize().y / 2), true); // behind the text
    // One count covers all three clicks above: without Ctrl, on the comma and behind the text,
    // none adds a jump.
    EXPECT_EQ(mJumps.size(), 1u);
}

TEST_F(TagsTextCtrlTest, TheFocusMovingToTheListKeepsItAndElsewhereClosesIt)
{
    Type("w");
    wxFocusEvent toList(wxEVT_KILL_FOCUS, mEntry->GetId());
    // In a kill-focus event the window is the one receiving the focus, which is how the entry can
    // tell its own list from other windows.
    toList.SetWindow(mEntry->GetSuggestionList());
    mEntry->GetEventHandler()->ProcessEvent(toList);
    ASSERT_NE(mEntry->GetSuggestionList(), nullptr);
    wxFocusEvent away(wxEVT_KILL_FOCUS, mEntry->GetId());
    away.SetWindow(mOther);
    mEntry->GetEventHandler()->ProcessEvent(away);
    EXPECT_EQ(mEntry->GetSuggestionList(), nullptr);
}

TEST_F(TagsTextCtrlTest, AClickInTheListChoosesAndGivesTheFocusBack)
{
    Type("w");
    // Selecting by code sends no event, so the choice is made by the mouse release below; index 1
    // is workshop.
    mEntry->GetSuggestionList()->SetSelection(1);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(mEntry->GetSuggestionList());
    mEntry->GetSuggestionList()->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(mEntry->GetValue(), "workshop");
    EXPECT_EQ(mEntry->GetSuggestionList(), nullptr);
    // Runs whatever the click left queued while the entry and its frame still exist.
    PumpEvents();
}

} // namespace
} // namespace Korvel
