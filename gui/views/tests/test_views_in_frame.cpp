// The item view inside the main window on a real database: a selection in the main tree shows the
// item, and the save question on close is the save-all dialog, where a failed save keeps the database
// open and a successful one lets it close with every view and renderer gone.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_table.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "gui_pump.h"
#include "item_view_frame.h"
#include "item_view_notebook.h"
#include "kv_app.h"
#include "main_frame.h"
#include "main_tree.h"
#include "plugin_manager.h"
#include "save_all_dlg.h"
#include "tags_frame.h"
#include "tags_text_ctrl.h"
#include "storix/db_backend.h"
#include "storix/records.h"
#include "temp_dir.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

class CCountedView : public IRenderer
{
public:
    explicit CCountedView(IRendererInitStruct* init) : IRenderer(init) { ++sLive; }
    ~CCountedView() override { --sLive; }
    Result Load() override { return Result(); }
    Result Save(bool) override
    {
        if (sFail)
            return Result(ERR_INTERNAL);
        mDirty = false;
        return Result();
    }
    bool IsDirty() override { return mDirty; }
    void Delete() override { Destroy(); }
    static int sLive;
    static bool sFail;
    bool mDirty = false;
};
int CCountedView::sLive = 0;
bool CCountedView::sFail = false;

class ViewsInFrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { UsePrivateFrameSettings(); }

    void SetUp() override
    {
        CKvMainFrame::SetViewRendererFactory([](const wxString&, IRendererInitStruct* init) -> IRenderer*
                                             { return new CCountedView(init); });
        mFrame = OpenTestFrame();
        const std::wstring path = mDir.WFile("views.kvd");
        {
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
            mA = Add(db, L"A");
            mB = Add(db, L"B");
        }
        ASSERT_TRUE(mFrame->OpenDatabase(path, false));
        PumpEvents();
    }
    void TearDown() override
    {
        CCountedView::sFail = false;
        if (mFrame)
            mFrame->Close(true);
        PumpEvents();
        CKvMainFrame::SetViewRendererFactory([](const wxString&, IRendererInitStruct* init) -> IRenderer*
                                             { return new CEmptyTestView(init); });
    }
    static uint32_t Add(CDbBackend& db, const std::wstring& title)
    {
        Item item;
        item.KeyText_() = title;
        item.DataType_() = L"Test|1";
        EXPECT_EQ(db.AddItem(item).mResult, RESULT_OK);
        return item.ItemId_();
    }
    void Select(uint32_t id) { SelectInMainTree(mFrame, id); }
    CCountedView* ViewOf(uint32_t id) { return dynamic_cast<CCountedView*>(ItemViewOf(mFrame, id)); }

    TempDir mDir;
    CKvMainFrame* mFrame = nullptr;
    uint32_t mA = 0;
    uint32_t mB = 0;
};

TEST_F(ViewsInFrameTest, AFailedSaveKeepsTheDatabaseOpenAndASuccessfulOneLetsItCloseWithItsViews)
{
    Select(mA);
    ASSERT_NE(mFrame->GetItemView(), nullptr);
    EXPECT_EQ(mFrame->GetItemView()->GetCurrentTab()->GetItemId(), mA);
    Select(mB);
    EXPECT_EQ(mFrame->GetItemView()->GetCurrentTab()->GetItemId(), mB);
    ASSERT_NE(ViewOf(mA), nullptr);
    EXPECT_EQ(ViewOf(mA)->GetParent(), mFrame->GetItemView()); // parked
    ViewOf(mA)->mDirty = true;
    EXPECT_EQ(CCountedView::sLive, 2);

    CCountedView::sFail = true;
    {
        DialogScript script;
        script.Interact<CSaveAllDlg>(
            [](CSaveAllDlg& dialog)
            {
                PressButton(dialog, CSaveAllDlg::ID_SAVE);
                EXPECT_TRUE(dialog.IsModal());
                PressButton(dialog, wxID_CANCEL);
            });
        script.MessageBox(wxID_OK);
        EXPECT_FALSE(mFrame->CloseDatabase());
    }
    EXPECT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_TRUE(ViewOf(mA)->IsDirty());

    CCountedView::sFail = false;
    {
        DialogScript script;
        script.Interact<CSaveAllDlg>([](CSaveAllDlg& dialog) { PressButton(dialog, CSaveAllDlg::ID_SAVE); });
        EXPECT_TRUE(mFrame->CloseDatabase());
    }
    EXPECT_FALSE(gDb.IsDatabaseOpened());
    EXPECT_EQ(mFrame->GetItemView(), nullptr);
    EXPECT_EQ(CCountedView::sLive, 0);
}

TEST_F(ViewsInFrameTest, BackAndForwardGoThroughTheShownItems)
{
    Select(mA);
    Select(mB);
    wxCommandEvent back(wxEVT_MENU, ID_ITEM_BACK);
    mFrame->ProcessWindowEvent(back);
    EXPECT_EQ(mFrame->GetItemView()->GetCurrentTab()->GetItemId(), mA);
    wxCommandEvent forward(wxEVT_MENU, ID_ITEM_FORWARD);
    mFrame->ProcessWindowEvent(forward);
    EXPECT_EQ(mFrame->GetItemView()->GetCurrentTab()->GetItemId(), mB);
    EXPECT_EQ(mFrame->GetItemView()->GetPageCount(), 1u);
}

} // namespace

namespace
{

TEST_F(ViewsInFrameTest, SaveAsksOverTheModifiedViewsAndThenReleasesTheCleanParkedOnes)
{
    Select(mA);
    Select(mB);
    Select(mA);
    ViewOf(mA)->mDirty = true;
    ASSERT_EQ(mFrame->GetItemView()->GetRenderers().size(), 2u);
    {
        DialogScript script;
        script.Interact<CSaveAllDlg>([](CSaveAllDlg& dialog) { PressButton(dialog, CSaveAllDlg::ID_SAVE); });
        wxCommandEvent save(wxEVT_MENU, ID_SAVE_DATABASE);
        mFrame->ProcessWindowEvent(save);
    }
    EXPECT_FALSE(ViewOf(mA)->IsDirty());
    // B was parked and clean; A is shown, so it stays although it is clean now.
    EXPECT_EQ(ViewOf(mB), nullptr);
    EXPECT_EQ(mFrame->GetItemView()->GetRenderers().size(), 1u);
    EXPECT_EQ(CCountedView::sLive, 1);
}

} // namespace

// The tag line of a shown item jumps, with Ctrl+click, to the tag in the main window's tags pane.
TEST_F(ViewsInFrameTest, CtrlClickOnATagOfTheTagLineShowsItInTheTagsPane)
{
    Item item;
    item.ItemId_() = mA;
    item.Tags_() = L"alpha";
    uint32_t revision = 0;
    const int32_t writeTags = 0x40;
    ASSERT_EQ(gDb.WriteItem(item, writeTags, false, revision).mResult, RESULT_OK);
    Select(mA);
    CTagsTextCtrl* line = mFrame->GetItemView()->GetCurrentTab()->GetInfoPanel()->GetTagsLine();
    ASSERT_EQ(line->GetValue(), "alpha");

    // A point over the tag's second letter, found with the control's own hit test.
    wxPoint at(-1, line->GetClientSize().y / 2);
    for (int x = 0; x < line->GetClientSize().x && at.x < 0; ++x)
    {
        long hit = -1;
        if (line->HitTest(wxPoint(x, at.y), &hit) == wxTE_HT_ON_TEXT && hit == 1)
            at.x = x;
    }
    ASSERT_GE(at.x, 0);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(at);
    down.SetControlDown(true);
    down.SetEventObject(line);
    line->GetEventHandler()->ProcessEvent(down);
    PumpEvents();

    const wxAuiPaneInfo& pane = mFrame->GetAuiManager().GetPane("Tags");
    ASSERT_TRUE(pane.IsOk());
    EXPECT_TRUE(pane.IsShown());
    auto* tags = dynamic_cast<CTagsFrame*>(pane.window);
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->GetCurrentTag(), "alpha");
}
