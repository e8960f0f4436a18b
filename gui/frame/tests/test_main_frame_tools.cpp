// The main window's host interface on a small real tree (A with A1 and A2, B under the root, D deleted
// to the recycle bin, and a revision of A): the jump answers and selections, the search-hit jump with
// its highlight, the save question before copies and the forced close of a view.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/treebase.h>

#include "choice_dialog.h"
#include "command_table.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "gui_pump.h"
#include "item_view_frame.h"
#include "item_view_notebook.h"
#include "main_tree.h"
#include "settings.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;

// A view that remembers the words it was asked to highlight and can be made dirty.
class CHighlightingView : public IRenderer
{
public:
    explicit CHighlightingView(IRendererInitStruct* init) : IRenderer(init) {}
    Result Load() override { return Result(); }
    Result Save(bool) override
    {
        mDirty = false;
        return Result();
    }
    bool IsDirty() override { return mDirty; }
    void Delete() override { Destroy(); }
    void HighlightSearch(const wxArrayString& words) override { mHighlighted = words; }

    bool mDirty = false;
    wxArrayString mHighlighted;
};

class HostInterfaceTest : public Testing::FrameOnDiskTest
{
protected:
    void SetUp() override
    {
        FrameOnDiskTest::SetUp();
        mPath = mDir.WFile("host \u00e4.kvd");
        {
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(mPath, L"").mResult, RESULT_OK);
            mA = Add(db, 0, L"A");
            mA1 = Add(db, mA, L"A1");
            mA2 = Add(db, mA1, L"A2");
            mB = Add(db, 0, L"B");
            mD = Add(db, 0, L"D");
            ASSERT_EQ(db.DeleteBranch(mD).mResult, RESULT_OK);
            Item a;
            a.ItemId_() = mA;
            const std::string bytes = "edited";
            a.Data_().SetData(reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<int32_t>(bytes.size()));
            constexpr int32_t kWriteBlob = 0x10;
            ASSERT_EQ(db.WriteItem(a, kWriteBlob, true, mRevision).mResult, RESULT_OK);
            ASSERT_NE(mRevision, 0u);
        }
        ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
        Settle();
    }

    CMainTree* Tree() { return mFrame->GetMainTree(); }
    std::vector<uint32_t> SelectedIds()
    {
        wxArrayTreeItemIds nodes;
        Tree()->GetSelections(nodes);
        std::vector<uint32_t> ids;
        for (const wxTreeItemId& node : nodes)
            ids.push_back(node == Tree()->GetRootItem() ? 0u : Tree()->GetNodeItemId(node));
        return ids;
    }

    std::wstring mPath;
    uint32_t mA = 0, mA1 = 0, mA2 = 0, mB = 0, mD = 0, mRevision = 0;
};

// How each kind of id answers a jump through the interface the modules see, and where the selection is
// afterwards: a refused jump leaves it where it was.
struct JumpCase
{
    const char* name;
    int target; // 0 root, 1 the deepest item (its parents not loaded yet), 2 deleted, 3 a revision, 4 none
    int32_t code;
};

class JumpToItemTest : public HostInterfaceTest, public ::testing::WithParamInterface<JumpCase>
{
};

TEST_P(JumpToItemTest, AnswersItsCodeAndSelectsOnlyOnSuccess)
{
    const JumpCase& c = GetParam();
    ASSERT_TRUE(mFrame->JumpToItem(mB).mResult == RESULT_OK);
    Testing::PumpEvents();
    ASSERT_EQ(SelectedIds(), std::vector<uint32_t>{mB});

    const uint32_t ids[] = {0u, mA2, mD, mRevision, 99999u};
    IApplication* application = mFrame;
    EXPECT_EQ(application->JumpToItem(ids[c.target]).mResult, c.code);
    Testing::PumpEvents();
    const std::vector<uint32_t> expected{c.code == RESULT_OK ? ids[c.target] : mB};
    EXPECT_EQ(SelectedIds(), expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, JumpToItemTest,
                         ::testing::Values(JumpCase{"Root", 0, RESULT_OK}, JumpCase{"DeepItem", 1, RESULT_OK},
                                           JumpCase{"Deleted", 2, ERR_STATUS},
                                           JumpCase{"Revision", 3, ERR_STATUS},
                                           JumpCase{"Missing", 4, ERR_NOT_FOUND}),
                         [](const auto& info) { return std::string(info.param.name); });

class HostViewTest : public HostInterfaceTest
{
protected:
    static void SetUpTestSuite()
    {
        HostInterfaceTest::SetUpTestSuite();
        CKvMainFrame::SetViewRendererFactory([](const wxString&, IRendererInitStruct* init) -> IRenderer*
                                             { return sMakeNone ? nullptr : new CHighlightingView(init); });
    }
    static void TearDownTestSuite()
    {
        CKvMainFrame::SetViewRendererFactory([](const wxString&, IRendererInitStruct* init) -> IRenderer*
                                             { return new Testing::CEmptyTestView(init); });
    }
    void TearDown() override
    {
        sMakeNone = false;
        WriteSettingLong(L"HighlightSearch", 1);
        HostInterfaceTest::TearDown();
    }

    CHighlightingView* CurrentView()
    {
        return dynamic_cast<CHighlightingView*>(mFrame->GetCurrentRenderer());
    }

    static inline bool sMakeNone = false;
};

TEST_F(HostViewTest, SearchHitIsShownAndHighlightedWhileTheSettingIsOn)
{
    wxArrayString words;
    words.Add("alpha");
    words.Add("\u00fcber");
    ASSERT_EQ(mFrame->JumpToItem_SearchResult(words, mA1).mResult, RESULT_OK);
    Testing::PumpEvents();
    EXPECT_EQ(SelectedIds(), std::vector<uint32_t>{mA1});
    ASSERT_NE(CurrentView(), nullptr);
    EXPECT_EQ(CurrentView()->mHighlighted, words);

    WriteSettingLong(L"HighlightSearch", 0);
    ASSERT_EQ(mFrame->JumpToItem_SearchResult(words, mB).mResult, RESULT_OK);
    Testing::PumpEvents();
    ASSERT_NE(CurrentView(), nullptr);
    EXPECT_TRUE(CurrentView()->mHighlighted.IsEmpty());
}

TEST_F(HostViewTest, SearchHitJumpPassesFailuresOnAndSurvivesATabWithoutRenderer)
{
    wxArrayString words;
    words.Add("alpha");
    EXPECT_EQ(mFrame->JumpToItem_SearchResult(words, mD).mResult, ERR_STATUS);
    EXPECT_EQ(mFrame->JumpToItem_SearchResult(words, 99999u).mResult, ERR_NOT_FOUND);

    // A tab that could get no renderer: the highlight is skipped, not crashed on.
    sMakeNone = true;
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    EXPECT_EQ(mFrame->JumpToItem_SearchResult(words, mA).mResult, RESULT_OK);
    Testing::PumpEvents();
    EXPECT_EQ(SelectedIds(), std::vector<uint32_t>{mA});
    EXPECT_EQ(mFrame->GetCurrentRenderer(), nullptr);
}

TEST_F(HostViewTest, SaveIfNeededGoesOnWithoutViewsAndAsksOnlyAboutUnsavedOnes)
{
    const wxString text = "Some of the items that you are about to copy were changed but not saved.";
    if (!mFrame->GetItemView())
        EXPECT_TRUE(mFrame->SaveIfNeeded(text, {mA, mB}));

    ASSERT_EQ(mFrame->JumpToItem(mA).mResult, RESULT_OK);
    Testing::PumpEvents();
    ASSERT_NE(CurrentView(), nullptr);
    EXPECT_TRUE(mFrame->SaveIfNeeded(text, {mA}));

    CurrentView()->mDirty = true;
    EXPECT_TRUE(mFrame->SaveIfNeeded(text, {mB}));
    // The question's choices: 1 goes on without saving, 2 cancels the copy; neither saves.
    for (const int choice : {1, 2})
    {
        DialogScript script;
        script.Dialog<CChoiceDialog>(
            [choice](CChoiceDialog& dialog)
            {
                wxCommandEvent pick(wxEVT_BUTTON, CChoiceDialog::kFirstChoiceId + choice);
                dialog.OnButton(pick);
                return wxID_OK;
            });
        EXPECT_EQ(mFrame->SaveIfNeeded(text, {mA, mB}), choice == 1) << choice;
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_TRUE(script.Shown()[0].title.Contains("Save unsaved items"));
        EXPECT_TRUE(CurrentView()->mDirty);
    }
    CurrentView()->mDirty = false;
}

TEST_F(HostViewTest, ForceItemCloseDropsTheViewWithoutAsking)
{
    ASSERT_EQ(mFrame->JumpToItem(mA).mResult, RESULT_OK);
    Testing::PumpEvents();
    ASSERT_NE(CurrentView(), nullptr);
    CurrentView()->mDirty = true;
    mFrame->ForceItemClose(mA);
    Testing::PumpEvents();
    EXPECT_EQ(mFrame->GetCurrentRenderer(), nullptr);
    EXPECT_EQ(mFrame->GetItemView()->GetRenderers().Find(mA), mFrame->GetItemView()->GetRenderers().NotFound());
    // An item without a view, and one that does not exist.
    mFrame->ForceItemClose(mB);
    mFrame->ForceItemClose(99999u);
}

} // namespace
} // namespace Korvel
