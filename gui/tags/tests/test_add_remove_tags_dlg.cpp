// The tag dialog on a real database: the lists each page shows, "New tags...", and the add, assign,
// remove and clear-all flows, which close the dialog only when every item was written.
#include "add_remove_tags_dlg.h"

#include <gtest/gtest.h>

#include <memory>

#include <wx/button.h>
#include <wx/textdlg.h>

#include "dialog_script.h"
#include "tags_fixture.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::Labels;
using Testing::PressButton;
using Testing::SelectLabels;

// Fixture whose Run() drives one whole dialog session. A test adds its items, calls Run() with
// their ids and a lambda that plays the user, then checks the return code, the texts the back end
// published through Written(), and the tags read back with TagsOf(). The two texts differ: a write
// of "x, y, " reads back as "x, y".
class AddRemoveTagsDlgTest : public Testing::TagsDbTest
{
protected:
    void SetUp() override
    {
        TagsDbTest::SetUp();
        Open();
    }
    // Shows the dialog for the ids; the interaction runs in its modal loop and must end it.
    int Run(const std::vector<uint32_t>& ids, std::function<void(CAddRemoveTagsDlg&)> interaction)
    {
        // The interaction has to be registered before ShowModal(), which does not return until
        // that interaction has ended the dialog.
        mScript.Interact<CAddRemoveTagsDlg>(std::move(interaction));
        // Subscribes only now, after the test has added its items, so Written() covers this
        // session alone. The recorder outlives Run(), which lets the test look at the writes once
        // the dialog is gone.
        mWrites = std::make_unique<Testing::WriteRecorder>(mDb);
        CAddRemoveTagsDlg dialog(mFrame, &mDb, ids);
        return dialog.ShowModal();
    }
    // Needs a recorder, so it may be called from inside the interaction or after Run(), but not
    // before: until then mWrites is null.
    std::vector<std::wstring> Written() const { return mWrites->Texts(); }
    // Ends a dialog that an operation left open, as the user's Cancel.
    static void Cancel(CAddRemoveTagsDlg& d) { PressButton(d, wxID_CANCEL); }

    DialogScript mScript;
    // Its destructor unsubscribes from mDb. That works because members of this class are destroyed
    // before those of the base classes, where mDb lives.
    std::unique_ptr<Testing::WriteRecorder> mWrites;
};

TEST_F(AddRemoveTagsDlgTest, AddAppendsTheSelectionToEachItemsOldTextAndCloses)
{
    const uint32_t bare = AddTagged(0, L"bare", L"");
    const uint32_t tagged = AddTagged(0, L"tagged \u00e4", L"a, b, ");
    AddTagged(0, L"source", L"x, y, z");
    const int rc = Run({bare, tagged},
                       [&](CAddRemoveTagsDlg& d)
                       {
                           // The list offers the tags of the whole database, not just those of the
                           // two chosen items: x, y and z come from the item "source".
                           wxListCtrl* list = d.GetAddTagsWnd()->GetTagList();
                           EXPECT_EQ(Labels(list), (std::vector<std::wstring>{L"a", L"b", L"x", L"y", L"z"}));
                           // With nothing selected there is nothing to add, so the button starts
                           // disabled; the selection events sent by SelectLabels enable the page's
                           // buttons.
                           EXPECT_FALSE(d.FindWindow(CAddTagsWnd::ID_ADD)->IsEnabled());
                           SelectLabels(list, {L"x", L"y"});
                           EXPECT_TRUE(d.GetAddTagsWnd()->FindWindow(CAddTagsWnd::ID_ASSIGN)->IsEnabled());
                           PressButton(*d.GetAddTagsWnd(), CAddTagsWnd::ID_ADD);
                       });
    EXPECT_EQ(rc, wxID_OK);
    // The old text is what the back end reads back ("a, b"), then ", " and the selection.
    EXPECT_EQ(Written(), (std::vector<std::wstring>{L", x, y, ", L"a, b, x, y, "}));
    // Writes follow the order of the ids given to the dialog, so the first one belongs to bare.
    EXPECT_EQ(mWrites->mWrites.at(0).mItemId, bare);
    // The same mask that WriteTags passes when it writes nothing but an item's tags.
    EXPECT_EQ(mWrites->mWrites.at(0).mMask, 0x40);
    // The back end reads its own form of the tags back.
    EXPECT_EQ(TagsOf(bare), L"x, y");
    EXPECT_EQ(TagsOf(tagged), L"a, b, x, y");
}

TEST_F(AddRemoveTagsDlgTest, AssignReplacesTheTagsOfEveryItem)
{
    const uint32_t one = AddTagged(0, L"one", L"a, b, ");
    const uint32_t two = AddTagged(0, L"two", L"q");
    AddTagged(0, L"source", L"x, y");
    EXPECT_EQ(Run({one, two},
                  [&](CAddRemoveTagsDlg& d)
                  {
                      // The labels are given as y, x, but the text written below is "x, y, ": the
                      // order of the list counts, not the order of choosing.
                      SelectLabels(d.GetAddTagsWnd()->GetTagList(), {L"y", L"x"});
                      PressButton(*d.GetAddTagsWnd(), CAddTagsWnd::ID_ASSIGN);
                  }),
              wxID_OK);
    // Nothing of the old "a, b" or "q" is left, and both items get the same text.
    EXPECT_EQ(Written(), (std::vector<std::wstring>{L"x, y, ", L"x, y, "}));
    EXPECT_EQ(TagsOf(one), L"x, y");
    EXPECT_EQ(TagsOf(two), L"x, y");
}

TEST_F(AddRemoveTagsDlgTest, NewTagsJoinTheListOnceEachAndWriteNothing)
{
    const uint32_t item = AddTagged(0, L"item", L"");
    EXPECT_EQ(Run({item},
                  [&](CAddRemoveTagsDlg& d)
                  {
                      wxListCtrl* list = d.GetAddTagsWnd()->GetTagList();
                      // A database without tags shows the disabled placeholder.
                      EXPECT_EQ(Labels(list), std::vector<std::wstring>{L"No tags in database"});
                      EXPECT_FALSE(list->IsEnabled());
                      // The answer is scripted before the button is pressed, because the text
                      // dialog runs modally inside the button's handler.
                      mScript.Dialog<wxTextEntryDialog>(
                          [](wxTextEntryDialog& t)
                          {
                              // The space before the first tag is dropped while the one inside
                              // "new one" stays, so this gives two tags.
                              t.SetValue(" new one, other");
                              return wxID_OK;
                          },
                          "New tags");
                      PressButton(*d.GetAddTagsWnd(), CAddTagsWnd::ID_NEW_TAG);
                      EXPECT_TRUE(list->IsEnabled());
                      EXPECT_EQ(Labels(list), (std::vector<std::wstring>{L"new one", L"other"}));
                      EXPECT_EQ(list->GetSelectedItemCount(), 0);
                      // A tag already listed is not listed twice; an empty answer changes nothing.
                      mScript.Dialog<wxTextEntryDialog>(
                          [](wxTextEntryDialog& t)
                          {
                              t.SetValue("other, c");
                              return wxID_OK;
                          });
                      PressButton(*d.GetAddTagsWnd(), CAddTagsWnd::ID_NEW_TAG);
                      mScript.Dialog<wxTextEntryDialog>(wxID_OK);
                      PressButton(*d.GetAddTagsWnd(), CAddTagsWnd::ID_NEW_TAG);
                      // From "other, c" only c is new, and it is sorted in ahead of the earlier
                      // two.
                      EXPECT_EQ(Labels(list), (std::vector<std::wstring>{L"c", L"new one", L"other"}));
                      // New tags live only in the list until they are added or assigned to an
                      // item.
                      EXPECT_TRUE(Written().empty());
                      SelectLabels(list, {L"new one"});
                      PressButton(*d.GetAddTagsWnd(), CAddTagsWnd::ID_ASSIGN);
                  }),
              wxID_OK);
    EXPECT_EQ(Written(), std::vector<std::wstring>{L"new one, "});
    EXPECT_EQ(TagsOf(item), L"new one");
}

TEST_F(AddRemoveTagsDlgTest, RemoveListsOnlyCommonTagsAndRewritesTheRestNormalised)
{
    const uint32_t a = AddTagged(0, L"a", L"a, b, ");
    const uint32_t b = AddTagged(0, L"b", L"b, c");
    // Names b twice with uneven spaces. It still counts as carrying the common tag b, and removing
    // b leaves it with an empty text.
    const uint32_t c = AddTagged(0, L"c", L"  b ,b");
    EXPECT_EQ(Run({a, b, c},
                  [&](CAddRemoveTagsDlg& d)
                  {
                      wxListCtrl* list = d.GetRemoveTagsWnd()->GetTagList();
                      EXPECT_EQ(Labels(list), std::vector<std::wstring>{L"b"});
                      EXPECT_FALSE(d.GetRemoveTagsWnd()->FindWindow(CRemoveTagsWnd::ID_REMOVE)->IsEnabled());
                      SelectLabels(list, {L"b"});
                      PressButton(*d.GetRemoveTagsWnd(), CRemoveTagsWnd::ID_REMOVE);
                  }),
              wxID_OK);
    // Each remaining tag is written with ", " after it, hence "a, " and "c, "; with no tag left
    // the text is empty.
    EXPECT_EQ(Written(), (std::vector<std::wstring>{L"a, ", L"c, ", L""}));
    EXPECT_EQ(TagsOf(a), L"a");
    EXPECT_EQ(TagsOf(b), L"c");
    EXPECT_EQ(TagsOf(c), L"");
}

TEST_F(AddRemoveTagsDlgTest, ClearAllAsksFirstAndNoWritesNothing)
{
    const uint32_t a = AddTagged(0, L"a", L"a");
    const uint32_t b = AddTagged(0, L"b", L"b");
    EXPECT_EQ(Run({a, b},
                  [&](CAddRemoveTagsDlg& d)
                  {
                      wxListCtrl* list = d.GetRemoveTagsWnd()->GetTagList();
                      EXPECT_EQ(Labels(list), std::vector<std::wstring>{L"No common tags found"});
                      EXPECT_FALSE(list->IsEnabled());
                      mScript.MessageBox(wxID_NO, "Clear all tags");
                      // Clear all needs no selection, so it works even while the list shows only
                      // its disabled placeholder.
                      PressButton(*d.GetRemoveTagsWnd(), CRemoveTagsWnd::ID_CLEAR_ALL);
                      EXPECT_TRUE(Written().empty());
                      // Answering No returns to the running dialog, which is what allows the
                      // second press below.
                      EXPECT_TRUE(d.IsModal());
                      mScript.MessageBox(wxID_YES, "Clear all tags");
                      PressButton(*d.GetRemoveTagsWnd(), CRemoveTagsWnd::ID_CLEAR_ALL);
                  }),
              wxID_OK);
    EXPECT_EQ(Written(), (std::vector<std::wstring>{L"", L""}));
    EXPECT_EQ(TagsOf(a), L"");
    EXPECT_EQ(TagsOf(b), L"");
    EXPECT_EQ(mScript.Shown().at(1).message,
              "Warning: all tags will be removed from the selected items. Do you want to continue?");
}

// Every operation stops at the first failed write: the items before it keep their change, the rest are
// untouched, the error is shown and the dialog stays open.
class FailedWriteTest : public AddRemoveTagsDlgTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(FailedWriteTest, TheSecondOfThreeWritesFailingStopsThereAndKeepsTheDialogOpen)
{
    const uint32_t a = AddTagged(0, L"a", L"t, u");
    const uint32_t b = AddTagged(0, L"b", L"t, u");
    const uint32_t c = AddTagged(0, L"c", L"t, u");
    const int operation = GetParam();
    // Both tables are indexed by the operation. Adding t to "t, u" writes "t, u, t, ", which is
    // stored as "t, u" because the back end keeps a repeated tag once; assigning writes "t, ",
    // removing t writes "u, ", clearing writes an empty text.
    const std::vector<std::wstring> written{L"t, u, t, ", L"t, ", L"u, ", L""};
    const std::vector<std::wstring> stored{L"t, u", L"t", L"u", L""};
    EXPECT_EQ(Run({a, b, c},
                  [&](CAddRemoveTagsDlg& d)
                  {
                      // Starts counting after the items were added. The first write brings the
                      // count from 1 to 0 and switches the simulated error on, so the second write
                      // fails. Leaving the lambda switches it off again, so the error does not
                      // reach later tests.
                      Testing::FailWritesAfter fail(mDb, 1);
                      // Boxes are scripted in the order they appear: the question comes before any
                      // write, the error box after the failed one.
                      if (operation == 3)
                          mScript.MessageBox(wxID_YES, "Clear all tags");
                      // The error box.
                      mScript.MessageBox(wxID_OK);
                      if (operation < 2)
                      {
                          SelectLabels(d.GetAddTagsWnd()->GetTagList(), {L"t"});
                          PressButton(*d.GetAddTagsWnd(),
                                      operation == 0 ? CAddTagsWnd::ID_ADD : CAddTagsWnd::ID_ASSIGN);
                      }
                      else if (operation == 2)
                      {
                          SelectLabels(d.GetRemoveTagsWnd()->GetTagList(), {L"t"});
                          PressButton(*d.GetRemoveTagsWnd(), CRemoveTagsWnd::ID_REMOVE);
                      }
                      else
                      {
                          PressButton(*d.GetRemoveTagsWnd(), CRemoveTagsWnd::ID_CLEAR_ALL);
                      }
                      EXPECT_TRUE(d.IsModal());
                      // The failure left the dialog open, so the interaction has to end it itself
                      // or ShowModal() would not return.
                      Cancel(d);
                  }),
              wxID_CANCEL);
    // A failed write is not published, so only the first item's text is recorded.
    EXPECT_EQ(Written(), std::vector<std::wstring>{written[static_cast<size_t>(operation)]});
    // Cancelling afterwards does not undo the write that succeeded.
    EXPECT_EQ(TagsOf(a), stored[static_cast<size_t>(operation)]);
    EXPECT_EQ(TagsOf(b), L"t, u");
    EXPECT_EQ(TagsOf(c), L"t, u");
}

// Add, Assign, Remove selected, Clear ALL tags.
INSTANTIATE_TEST_SUITE_P(Operations, FailedWriteTest, ::testing::Values(0, 1, 2, 3));

TEST_F(AddRemoveTagsDlgTest, CancelWritesNothing)
{
    const uint32_t a = AddTagged(0, L"a", L"a, b");
    EXPECT_EQ(Run({a},
                  [&](CAddRemoveTagsDlg& d)
                  {
                      // Makes a selection first, so that Cancel is tested with a change ready to
                      // be applied.
                      SelectLabels(d.GetAddTagsWnd()->GetTagList(), {L"a"});
                      Cancel(d);
                  }),
              wxID_CANCEL);
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ(TagsOf(a), L"a, b");
}

} // namespace
} // namespace Korvel
