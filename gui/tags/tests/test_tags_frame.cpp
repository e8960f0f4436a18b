// The tags pane on a real database: the filter on the cache, Union and Intersection against expected
// item ids, JumpToTag, the refresh at idle that keeps both selections, the jump to a chosen item, the
// context menu's dialog and the "No tags" notice.
#include "tags_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "add_remove_tags_dlg.h"
#include "dialog_script.h"
#include "item_tree.h"
#include "tags_fixture.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::Labels;
using Testing::PumpEvents;
using Testing::SelectLabels;

class TagsFrameTest : public Testing::TagsDbTest
{
protected:
    void SetUp() override
    {
        TagsDbTest::SetUp();
        Open();
        mX = AddTagged(0, L"X", L"a, b");
        mY = AddTagged(0, L"Y", L"b");
        mZ = AddTagged(0, L"Z", L"color, work");
        // Nested in the outline, flat in the pane.
        mNested = AddTagged(mZ, L"nested \u00e4", L"a, OR");
        const uint32_t deleted = AddTagged(0, L"deleted", L"a, b");
        ASSERT_EQ(mDb.DeleteBranch(deleted).mResult, RESULT_OK);
    }
    CTagsFrame* MakePane()
    {
        mPane = new CTagsFrame(mFrame, &mDb);
        mPane->SetSize(mFrame->GetClientSize());
        mPane->SetJumpToItem([this](uint32_t id) { mJumps.push_back(id); });
        return mPane;
    }
    // The item ids the item list shows, in order; every row sits under the root.
    std::vector<uint32_t> Rows() const
    {
        std::vector<uint32_t> ids;
        CItemTree* list = mPane->GetItemList();
        if (!list->GetKvRoot().IsOk())
            return ids;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId n = list->GetFirstChild(list->GetKvRoot(), cookie); n.IsOk();
             n = list->GetNextChild(list->GetKvRoot(), cookie))
        {
            ids.push_back(list->GetNodeItemId(n));
            EXPECT_EQ(list->GetChildrenCount(n), 0u);
        }
        return ids;
    }
    std::vector<uint32_t> SelectedRows() const
    {
        wxArrayTreeItemIds nodes;
        mPane->GetItemList()->GetSelections(nodes);
        std::vector<uint32_t> ids;
        for (wxTreeItemId n : nodes)
            ids.push_back(mPane->GetItemList()->GetNodeItemId(n));
        return ids;
    }
    std::vector<std::wstring> SelectedTags() const
    {
        std::vector<std::wstring> tags;
        wxListCtrl* list = mPane->GetTagList();
        for (long i = 0; i < list->GetItemCount(); ++i)
        {
            if (list->GetItemState(i, wxLIST_STATE_SELECTED))
                tags.push_back(list->GetItemText(i).ToStdWstring());
        }
        return tags;
    }
    void ChooseIntersection(bool intersection)
    {
        wxRadioButton* button = intersection ? mPane->GetIntersectionButton() : mPane->GetUnionButton();
        button->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }
    // Chooses the tags as the user would; the item list follows once the events are handled.
    void SelectTags(const std::vector<std::wstring>& labels)
    {
        SelectLabels(mPane->GetTagList(), labels);
        PumpEvents();
    }
    static std::set<uint32_t> AsSet(const std::vector<uint32_t>& ids) { return {ids.begin(), ids.end()}; }

    DialogScript mScript;
    CTagsFrame* mPane = nullptr;
    std::vector<uint32_t> mJumps;
    uint32_t mX = 0, mY = 0, mZ = 0, mNested = 0;
};

TEST_F(TagsFrameTest, ListsEveryTagOfNormalItemsInOrder)
{
    MakePane();
    // The back end keeps tags in lower case; a deleted item's tags still count while another carries them.
    EXPECT_EQ(Labels(mPane->GetTagList()), (std::vector<std::wstring>{L"a", L"b", L"color", L"or", L"work"}));
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(mPane->GetCurrentTag().empty());
}

// Each tag's picture is drawn beside its name, on one line: a row lower than the picture and a line of
// text one above the other.
TEST_F(TagsFrameTest, EachTagsPictureIsBesideItsName)
{
    MakePane();
    wxListCtrl* list = mPane->GetTagList();
    ASSERT_GT(list->GetItemCount(), 0);
    int width = 0, height = 0;
    ASSERT_TRUE(list->GetImageList(wxIMAGE_LIST_SMALL)->GetSize(0, width, height));
    for (long i = 0; i < list->GetItemCount(); ++i)
    {
        wxRect row;
        ASSERT_TRUE(list->GetItemRect(i, row));
        EXPECT_LT(row.GetHeight(), height + list->GetCharHeight()) << list->GetItemText(i);
        EXPECT_GE(row.GetWidth(), width + list->GetTextExtent(list->GetItemText(i)).GetWidth())
            << list->GetItemText(i);
    }
}

TEST_F(TagsFrameTest, UnionListsEachItemOnceAndIntersectionOnlyThoseWithAllTags)
{
    MakePane();
    SelectTags({L"a", L"b"});
    std::vector<uint32_t> rows = Rows();
    // X carries both tags and is listed once; the deleted item never appears.
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(AsSet(rows), (std::set<uint32_t>{mX, mY, mNested}));
    // The items of the first tag come first.
    EXPECT_EQ(AsSet({rows[0], rows[1]}), (std::set<uint32_t>{mX, mNested}));

    ChooseIntersection(true);
    EXPECT_EQ(Rows(), std::vector<uint32_t>{mX});
    ChooseIntersection(false);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(mPane->GetCurrentTag(), "a");
}

TEST_F(TagsFrameTest, ManyEntriesChosenAtOnceRebuildTheItemListOnceAfterwards)
{
    MakePane();
    // Three selection events, as a range chosen with Shift sends them.
    SelectLabels(mPane->GetTagList(), {L"a", L"b", L"work"});
    EXPECT_TRUE(Rows().empty());
    PumpEvents();
    EXPECT_EQ(AsSet(Rows()), (std::set<uint32_t>{mX, mY, mZ, mNested}));
}

TEST_F(TagsFrameTest, WithNoTagSelectedBothModesShowNothing)
{
    MakePane();
    SelectTags({L"b"});
    EXPECT_EQ(AsSet(Rows()), (std::set<uint32_t>{mX, mY}));
    SelectTags({});
    EXPECT_TRUE(Rows().empty());
    ChooseIntersection(true);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(TagsFrameTest, TheFilterWorksOnTheCacheAndSelectsNoTag)
{
    MakePane();
    SelectTags({L"work"});
    // A new tag is only in the database until the pane refreshes at idle.
    AddTagged(0, L"new", L"zork");
    mPane->GetFilter()->SetValue("or");
    EXPECT_EQ(Labels(mPane->GetTagList()), (std::vector<std::wstring>{L"color", L"or", L"work"}));
    EXPECT_TRUE(SelectedTags().empty());
    // The same tags shown after the next keystroke: still none selected, and the item list is left as it is.
    SelectTags({L"work"});
    mPane->GetFilter()->SetValue("o");
    EXPECT_EQ(Labels(mPane->GetTagList()), (std::vector<std::wstring>{L"color", L"or", L"work"}));
    EXPECT_TRUE(SelectedTags().empty());
    EXPECT_EQ(Rows(), std::vector<uint32_t>{mZ});
    mPane->GetFilter()->SetValue("");
    EXPECT_EQ(Labels(mPane->GetTagList()).size(), 5u);
    mPane->GetFilter()->SetValue("ol");
    EXPECT_EQ(Labels(mPane->GetTagList()), std::vector<std::wstring>{L"color"});
}

TEST_F(TagsFrameTest, JumpToTagSelectsTheEntryWithoutRegardToCaseUnlessTheFilterHidesIt)
{
    MakePane();
    SelectTags({L"a", L"b"});
    mPane->JumpToTag("WORK");
    EXPECT_EQ(SelectedTags(), std::vector<std::wstring>{L"work"});
    EXPECT_EQ(Rows(), std::vector<uint32_t>{mZ});
    mPane->GetFilter()->SetValue("c");
    mPane->JumpToTag("a");
    EXPECT_TRUE(SelectedTags().empty());
    mPane->JumpToTag("color");
    EXPECT_EQ(SelectedTags(), std::vector<std::wstring>{L"color"});
    EXPECT_EQ(mPane->GetCurrentTag(), "color");
}

TEST_F(TagsFrameTest, ATitleOrTagsWriteRefreshesAtIdleKeepingTheSelections)
{
    MakePane();
    SelectTags({L"b", L"work"});
    CItemTree* list = mPane->GetItemList();
    list->SelectItem(list->GetNode(mY), wxTreeItemId(), true);
    list->SelectItem(list->GetNode(mZ), wxTreeItemId(), false);
    mJumps.clear();

    // Y loses its tag b; a new item tagged b and a new tag appear.
    WriteTags(mY, L"b, new");
    WriteTags(mZ, L"work");
    const uint32_t added = AddTagged(0, L"added", L"b");
    EXPECT_TRUE(mPane->IsRefreshPending());
    PumpEvents();
    EXPECT_FALSE(mPane->IsRefreshPending());
    EXPECT_EQ(Labels(mPane->GetTagList()), (std::vector<std::wstring>{L"a", L"b", L"new", L"or", L"work"}));
    EXPECT_EQ(SelectedTags(), (std::vector<std::wstring>{L"b", L"work"}));
    EXPECT_EQ(AsSet(Rows()), (std::set<uint32_t>{mX, mY, mZ, added}));
    EXPECT_EQ(AsSet(SelectedRows()), (std::set<uint32_t>{mY, mZ}));
    // Reselecting the rows is the pane's own doing: no jump.
    EXPECT_TRUE(mJumps.empty());
}

// A branch that leaves the outline leaves the pane at the next idle time, with a tag only it carried;
// one that comes back from the recycle bin is listed again.
TEST_F(TagsFrameTest, DeletingPurgingOrUndeletingABranchRefreshesAtIdle)
{
    const uint32_t only = AddTagged(mY, L"only", L"solo");
    MakePane();
    SelectTags({L"b", L"solo"});
    ASSERT_EQ(AsSet(Rows()), (std::set<uint32_t>{mX, mY, only}));

    ASSERT_EQ(mDb.DeleteBranch(mY).mResult, RESULT_OK);
    EXPECT_TRUE(mPane->IsRefreshPending()) << "the rebuild waits for idle time";
    PumpEvents();
    EXPECT_FALSE(mPane->IsRefreshPending());
    EXPECT_EQ(AsSet(Rows()), (std::set<uint32_t>{mX}));
    EXPECT_EQ(Labels(mPane->GetTagList()), (std::vector<std::wstring>{L"a", L"b", L"color", L"or", L"work"}));

    ASSERT_EQ(mDb.UndeleteBranch(mY).mResult, RESULT_OK);
    PumpEvents();
    EXPECT_EQ(AsSet(Rows()), (std::set<uint32_t>{mX, mY})) << "the tag solo was not selected any more";
    SelectTags({L"b", L"solo"});
    EXPECT_EQ(AsSet(Rows()), (std::set<uint32_t>{mX, mY, only}));

    ASSERT_EQ(mDb.PurgeBranch(mX).mResult, RESULT_OK);
    EXPECT_TRUE(mPane->IsRefreshPending());
    PumpEvents();
    EXPECT_EQ(AsSet(Rows()), (std::set<uint32_t>{mY, only}));
    EXPECT_EQ(SelectedTags(), (std::vector<std::wstring>{L"b", L"solo"}));
}

TEST_F(TagsFrameTest, ChoosingARowShowsItsItem)
{
    MakePane();
    SelectTags({L"a"});
    CItemTree* list = mPane->GetItemList();
    list->SelectItem(list->GetNode(mNested), wxTreeItemId(), true);
    EXPECT_EQ(mJumps, std::vector<uint32_t>{mNested});
}

TEST_F(TagsFrameTest, TheContextMenuCommandOpensTheDialogForTheSelectedRows)
{
    MakePane();
    SelectTags({L"b"});
    CItemTree* list = mPane->GetItemList();
    list->SelectItem(list->GetNode(mX), wxTreeItemId(), true);
    list->SelectItem(list->GetNode(mY), wxTreeItemId(), false);
    std::vector<std::wstring> common;
    mScript.Dialog<CAddRemoveTagsDlg>(
        [&](CAddRemoveTagsDlg& d)
        {
            common = Labels(d.GetRemoveTagsWnd()->GetTagList());
            return wxID_CANCEL;
        },
        "Add or remove item tags");
    wxCommandEvent menu(wxEVT_MENU, CTagsFrame::ID_ADD_REMOVE_TAGS_MENU);
    mPane->ProcessWindowEvent(menu);
    EXPECT_EQ(common, std::vector<std::wstring>{L"b"});
}

TEST_F(TagsFrameTest, ADatabaseWithoutTagsShowsTheNoticeOnceAtConstruction)
{
    mDb.CloseDatabase();
    Open("empty.kvd");
    mScript.MessageBox(wxID_OK, "No tags");
    MakePane();
    EXPECT_TRUE(Labels(mPane->GetTagList()).empty());
    mPane->GetFilter()->SetValue("x");
    mPane->Refresh();
    EXPECT_EQ(mScript.Shown().size(), 1u);
    EXPECT_EQ(mScript.Shown().at(0).message, "No tags have been defined in this database. You can add tags "
                                             "by assigning them to information items.");
}

TEST_F(TagsFrameTest, AFailedReadOfTheTagsIsShownAndTriedAgainAtTheNextRebuild)
{
    mDb.CloseDatabase();
    mScript.MessageBox(wxID_OK);
    MakePane();
    EXPECT_TRUE(Labels(mPane->GetTagList()).empty());
    Open();
    mPane->GetFilter()->SetValue("o");
    EXPECT_EQ(Labels(mPane->GetTagList()), (std::vector<std::wstring>{L"color", L"or", L"work"}));
}

} // namespace
} // namespace Korvel
