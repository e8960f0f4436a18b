// The tags pane in the main window on a small real tree (A with A1 and A2, B, C under the root; A tagged
// x and y, A1 z, B y): both Tags commands dock one pane listing the database's tags and show it again
// once hidden, an item chosen in the pane is selected in the main tree, a jump to a tag shows the pane with
// that tag alone, and closing the database removes the pane, which the next database makes anew.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include "command_table.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "gui_pump.h"
#include "item_tree.h"
#include "kv_app.h"
#include "main_tree.h"
#include "plugin_manager.h"
#include "screenshot.h"
#include "tags_frame.h"
#include "temp_dir.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;

class FrameTagsTest : public Testing::FrameOnDiskTest
{
protected:
    void SetUp() override
    {
        FrameOnDiskTest::SetUp();
        mPath = mDir.WFile("tagged \u00e4.kvd");
        {
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(mPath, L"").mResult, RESULT_OK);
            mA = Add(db, 0, L"A", L"x, y");
            mA1 = Add(db, mA, L"A1", L"z");
            Add(db, mA, L"A2", L"");
            mB = Add(db, 0, L"B", L"y");
            mC = Add(db, 0, L"C", L"");
        }
        ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
        Settle();
    }

    // The command, and what it shows.
    void Command(int id)
    {
        FrameOnDiskTest::Command(id);
        Testing::PumpEvents();
    }
    CTagsFrame* Pane() { return mFrame->GetAuiWindow<CTagsFrame>(); }
    int PaneCount()
    {
        int count = 0;
        wxAuiPaneInfoArray& panes = mFrame->GetAuiManager().GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i)
            count += dynamic_cast<CTagsFrame*>(panes[i].window) != nullptr;
        return count;
    }
    static std::vector<std::wstring> Tags(const wxListCtrl* list, bool selectedOnly)
    {
        std::vector<std::wstring> labels;
        for (long i = 0; i < list->GetItemCount(); ++i)
            if (!selectedOnly || list->GetItemState(i, wxLIST_STATE_SELECTED))
                labels.push_back(list->GetItemText(i).ToStdWstring());
        return labels;
    }
    static std::vector<uint32_t> Rows(CItemTree* list)
    {
        std::vector<uint32_t> ids;
        if (!list->GetKvRoot().IsOk())
            return ids;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId n = list->GetFirstChild(list->GetKvRoot(), cookie); n.IsOk();
             n = list->GetNextChild(list->GetKvRoot(), cookie))
            ids.push_back(list->GetNodeItemId(n));
        return ids;
    }
    std::vector<uint32_t> MainTreeSelection()
    {
        CMainTree* tree = mFrame->GetMainTree();
        wxArrayTreeItemIds nodes;
        tree->GetSelections(nodes);
        std::vector<uint32_t> ids;
        for (wxTreeItemId n : nodes)
            ids.push_back(tree->GetNodeItemId(n));
        return ids;
    }

    std::wstring mPath;
    uint32_t mA = 0, mA1 = 0, mB = 0, mC = 0;
};

// "Tags..." of the File menu and "Show tags" of the View menu.
class FrameTagsCommandTest : public FrameTagsTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(FrameTagsCommandTest, DocksOnePaneListingTheDatabasesTagsAndShowsItAgainOnceHidden)
{
    const int id = GetParam();
    EXPECT_TRUE(Enabled(id));
    ASSERT_EQ(Pane(), nullptr) << "made on demand";

    Command(id);
    CTagsFrame* pane = Pane();
    ASSERT_NE(pane, nullptr);
    const wxAuiPaneInfo& info = mFrame->GetAuiManager().GetPane(pane);
    EXPECT_EQ(info.name, "Tags");
    EXPECT_EQ(info.caption, "Tags");
    EXPECT_TRUE(info.IsShown());
    EXPECT_EQ(info.dock_direction, wxAUI_DOCK_BOTTOM);
    EXPECT_EQ(info.dock_layer, 0);
    EXPECT_EQ(info.best_size, wxSize(554, 250));
    EXPECT_EQ(pane->GetParent(), mFrame);
    EXPECT_EQ(Tags(pane->GetTagList(), false), (std::vector<std::wstring>{L"x", L"y", L"z"}));

    mFrame->GetAuiManager().GetPane(pane).Hide();
    mFrame->GetAuiManager().Update();
    Command(id);
    EXPECT_EQ(Pane(), pane) << "the hidden pane is shown again, not made twice";
    EXPECT_EQ(PaneCount(), 1);
    EXPECT_TRUE(mFrame->GetAuiManager().GetPane(pane).IsShown());
}

INSTANTIATE_TEST_SUITE_P(BothCommands, FrameTagsCommandTest, ::testing::Values(ID_TAGS, ID_SHOW_TAGS));

TEST_F(FrameTagsTest, AnItemChosenInThePaneIsSelectedInTheMainTree)
{
    Command(ID_TAGS);
    CTagsFrame* pane = Pane();
    ASSERT_NE(pane, nullptr);
    pane->JumpToTag("z");
    Testing::PumpEvents();
    CItemTree* list = pane->GetItemList();
    ASSERT_EQ(Rows(list), std::vector<uint32_t>{mA1});

    // A1 lies under A, which the main tree has not loaded yet: the jump opens the path to it.
    ASSERT_FALSE(mFrame->GetMainTree()->GetNode(mA1).IsOk());
    list->SelectItem(list->GetNode(mA1), wxTreeItemId(), true);
    Testing::PumpEvents();
    EXPECT_EQ(MainTreeSelection(), std::vector<uint32_t>{mA1});
    EXPECT_EQ(Pane(), pane) << "the pane stays";
}

// The window's Delete command on an item the pane lists: once the window is idle the pane lists it no
// more, and a tag only it carried is gone.
TEST_F(FrameTagsTest, AnItemDeletedInTheWindowLeavesThePane)
{
    Command(ID_TAGS);
    CTagsFrame* pane = Pane();
    ASSERT_NE(pane, nullptr);
    pane->JumpToTag("y");
    Testing::PumpEvents();
    const std::vector<uint32_t> before = Rows(pane->GetItemList());
    ASSERT_EQ(std::set<uint32_t>(before.begin(), before.end()), (std::set<uint32_t>{mA, mB}));
    Select({mA1});
    {
        DialogScript script;
        script.MessageBox(wxID_YES, "Delete");
        Command(ID_DELETE_ITEM);
    }
    Select({mB});
    {
        DialogScript script;
        script.MessageBox(wxID_YES, "Delete");
        Command(ID_DELETE_ITEM);
    }
    Settle();
    EXPECT_EQ(Rows(pane->GetItemList()), std::vector<uint32_t>{mA});
    EXPECT_EQ(Tags(pane->GetTagList(), false), (std::vector<std::wstring>{L"x", L"y"})) << "z was A1's alone";
    EXPECT_EQ(Tags(pane->GetTagList(), true), std::vector<std::wstring>{L"y"});
    if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
        Testing::SaveScreenshot(*mFrame, Testing::ScreenshotPath("tags_after_delete"));
}

TEST_F(FrameTagsTest, AJumpToATagShowsThePaneWithThatTagAlone)
{
    // With no pane yet, the jump makes one; the tag matches without regard to case.
    mFrame->JumpToTag("Y");
    Testing::PumpEvents();
    CTagsFrame* pane = Pane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(Tags(pane->GetTagList(), true), std::vector<std::wstring>{L"y"});
    const std::vector<uint32_t> rows = Rows(pane->GetItemList());
    EXPECT_EQ(std::set<uint32_t>(rows.begin(), rows.end()), (std::set<uint32_t>{mA, mB}));

    mFrame->GetAuiManager().GetPane(pane).Hide();
    mFrame->GetAuiManager().Update();
    mFrame->JumpToTag("x");
    Testing::PumpEvents();
    EXPECT_EQ(Pane(), pane);
    EXPECT_TRUE(mFrame->GetAuiManager().GetPane(pane).IsShown());
    EXPECT_EQ(Tags(pane->GetTagList(), true), std::vector<std::wstring>{L"x"});
    EXPECT_EQ(Rows(pane->GetItemList()), std::vector<uint32_t>{mA});

    // A tag no item carries shows the pane and changes nothing in it.
    mFrame->JumpToTag("none");
    Testing::PumpEvents();
    EXPECT_EQ(Tags(pane->GetTagList(), true), std::vector<std::wstring>{L"x"});
}

TEST_F(FrameTagsTest, ClosingTheDatabaseRemovesThePaneAndTheNextDatabaseGetsAFreshOne)
{
    Command(ID_TAGS);
    ASSERT_NE(Pane(), nullptr);
    ASSERT_TRUE(mFrame->CloseDatabase());
    Testing::PumpEvents();
    EXPECT_EQ(Pane(), nullptr);
    EXPECT_FALSE(mFrame->GetAuiManager().GetPane("Tags").IsOk());
    EXPECT_TRUE(mFrame->GetAuiManager().GetPane("Item tree").IsOk());
    EXPECT_TRUE(mFrame->GetAuiManager().GetPane("Toolbar").IsOk());
    Settle();
    EXPECT_FALSE(Enabled(ID_TAGS));
    EXPECT_FALSE(Enabled(ID_SHOW_TAGS));
    // Sent all the same, the command makes no pane without a database.
    Command(ID_TAGS);
    EXPECT_EQ(Pane(), nullptr);

    // Changed while closed: the new pane reads the tags afresh.
    {
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(mPath, L"").mResult, RESULT_OK);
        Add(db, mC, L"C1", L"w");
    }
    ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
    Settle();
    // The workspace saved at the close brings the pane back; showing it again makes no second one.
    EXPECT_NE(Pane(), nullptr) << "the workspace restores the shown pane";
    Command(ID_SHOW_TAGS);
    ASSERT_NE(Pane(), nullptr);
    EXPECT_EQ(PaneCount(), 1);
    EXPECT_EQ(Tags(Pane()->GetTagList(), false), (std::vector<std::wstring>{L"w", L"x", L"y", L"z"}));
}

} // namespace
} // namespace Korvel
