// The item view inside the main window on a real database: a selection in the main tree shows the
// item, and the save question on close is the save-all dialog, where a failed save keeps the database
// open and a successful one lets it close with every view and renderer gone; the keyboard focus command,
// Ctrl+F4, the extra mouse buttons and the status bar's count of open renderers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "command_table.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "gui_pump.h"
#include "item_view_frame.h"
#include "item_view_notebook.h"
#include "kv_app.h"
#include "main_frame.h"
#include "main_tree.h"
#include "main_window_start.h"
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
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(mFrame);
        mFrame->ProcessWindowEvent(event);
    }
    // Lets the idle update of the command state and the status bar run.
    void Settle()
    {
        mFrame->UpdateUI();
        ASSERT_TRUE(PumpUntil([this] { return !mFrame->IsUpdateUIPending(); }));
    }
    wxString RendererInfo() { return mFrame->GetStatusBar()->GetStatusText(1); }
    uint32_t CurrentItem() { return mFrame->GetItemView()->GetCurrentTab()->GetItemId(); }
    // The keyboard focus is on the window or one of its children.
    static bool FocusIsIn(const wxWindow* window)
    {
        for (const wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent())
        {
            if (focus == window)
                return true;
        }
        return false;
    }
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

namespace
{

// The keys as the user strikes them: F7 from the main tree puts the keyboard into the shown renderer,
// Ctrl+F4 then closes its tab.
TEST_F(ViewsInFrameTest, F7FocusesTheShownRendererAndCtrlF4ClosesItsTab)
{
    Command(ID_FOCUS_ITEM_VIEW); // no item view yet: nothing happens
    wxUIActionSimulator input;
    // Without a window manager the keyboard follows the pointer.
    mFrame->Raise();
    input.MouseMove(mFrame->GetMainTree()->GetScreenRect().GetLeftTop() + wxPoint(20, 20));
    ASSERT_TRUE(PumpUntil([this] { return mFrame->IsActive(); }));
    Select(mA);
    mFrame->GetItemView()->RenderItem(mB, true);
    ASSERT_EQ(mFrame->GetItemView()->GetPageCount(), 2u);
    mFrame->GetMainTree()->SetFocus();
    ASSERT_TRUE(PumpUntil([this] { return FocusIsIn(mFrame->GetMainTree()); }));
    input.Char(WXK_F7);
    EXPECT_TRUE(PumpUntil([this] { return FocusIsIn(ViewOf(mB)); }));
    input.Char(WXK_F4, wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([this] { return mFrame->GetItemView()->GetPageCount() == 1; }));
    EXPECT_EQ(CurrentItem(), mA);
}

// Ctrl+F4 closes the current tab; a renderer with unsaved edits stays with them until the save question,
// so nothing typed is lost.
TEST_F(ViewsInFrameTest, CtrlF4ClosesTheCurrentTabAndKeepsItsUnsavedEditsForTheSaveQuestion)
{
    Command(ID_CLOSE_TAB); // no item view yet: nothing happens
    Select(mA);
    mFrame->GetItemView()->RenderItem(mB, true);
    CItemViewNotebook* view = mFrame->GetItemView();
    ASSERT_EQ(view->GetPageCount(), 2u);
    ASSERT_EQ(CurrentItem(), mB);
    ViewOf(mB)->mDirty = true;

    wxKeyEvent ctrlF4(wxEVT_KEY_DOWN);
    ctrlF4.m_keyCode = WXK_F4;
    ctrlF4.m_controlDown = true;
    const int command = mFrame->GetAcceleratorTable()->GetCommand(ctrlF4);
    ASSERT_EQ(command, ID_CLOSE_TAB);
    Command(command);
    ASSERT_EQ(view->GetPageCount(), 1u);
    EXPECT_EQ(CurrentItem(), mA);
    ASSERT_NE(ViewOf(mB), nullptr);
    EXPECT_EQ(ViewOf(mB)->GetParent(), view); // parked
    EXPECT_TRUE(ViewOf(mB)->IsDirty());
    EXPECT_TRUE(view->IsAnyDirty());

    // Shown again, it is the same renderer with its edits.
    Select(mB);
    EXPECT_TRUE(ViewOf(mB)->IsDirty());
    Command(ID_CLOSE_TAB);
    EXPECT_EQ(view->GetPageCount(), 0u);
    Command(ID_CLOSE_TAB); // no tab: nothing happens

    {
        DialogScript script;
        script.Interact<CSaveAllDlg>([](CSaveAllDlg& dialog) { PressButton(dialog, CSaveAllDlg::ID_SAVE); });
        EXPECT_TRUE(mFrame->CloseDatabase());
        EXPECT_EQ(script.Shown().size(), 1u);
    }
    EXPECT_EQ(CCountedView::sLive, 0);
}

struct ExtraButtonCase
{
    wxEventType mBack;
    wxEventType mForward;
};

class ExtraMouseButtons : public ViewsInFrameTest, public ::testing::WithParamInterface<ExtraButtonCase>
{
};

TEST_P(ExtraMouseButtons, MoveBackAndForwardThroughTheShownItems)
{
    Select(mA);
    Select(mB);
    wxMouseEvent back(GetParam().mBack);
    wxMouseEvent forward(GetParam().mForward);
    EXPECT_EQ(MainWindowFilterEvent(mFrame, back), 1);
    EXPECT_EQ(CurrentItem(), mA);
    Settle();
    EXPECT_TRUE(mFrame->GetMenuBar()->FindItem(ID_ITEM_FORWARD)->IsEnabled());
    EXPECT_EQ(MainWindowFilterEvent(mFrame, back), 1); // at the start: only the bell
    EXPECT_EQ(CurrentItem(), mA);
    EXPECT_EQ(MainWindowFilterEvent(mFrame, forward), 1);
    EXPECT_EQ(CurrentItem(), mB);
    EXPECT_EQ(mFrame->GetItemView()->GetPageCount(), 1u);
    // A disabled item view (behind a modal window) does not move.
    mFrame->GetItemView()->Disable();
    EXPECT_EQ(MainWindowFilterEvent(mFrame, back), 1);
    EXPECT_EQ(CurrentItem(), mB);
    mFrame->GetItemView()->Enable();
}

INSTANTIATE_TEST_SUITE_P(Buttons, ExtraMouseButtons,
                         ::testing::Values(ExtraButtonCase{wxEVT_AUX1_DOWN, wxEVT_AUX2_DOWN},
                                           ExtraButtonCase{wxEVT_AUX1_DCLICK, wxEVT_AUX2_DCLICK}));

TEST_F(ViewsInFrameTest, TheStatusBarCountsTheOpenRenderersShownOrParked)
{
    Settle();
    EXPECT_EQ(RendererInfo(), "");
    Select(mA);
    Settle();
    EXPECT_EQ(RendererInfo(), "Opened renderers: 1");
    mFrame->GetItemView()->RenderItem(mB, true);
    Settle();
    EXPECT_EQ(RendererInfo(), "Opened renderers: 2");
    // A closed tab parks its renderer: it is still open.
    Command(ID_CLOSE_TAB);
    Settle();
    EXPECT_EQ(RendererInfo(), "Opened renderers: 2");
    // Closing the unchanged items releases the parked one.
    Command(ID_CLOSE_CLEAN);
    EXPECT_EQ(RendererInfo(), "Opened renderers: 1");
    ASSERT_TRUE(mFrame->CloseDatabase());
    Settle();
    EXPECT_EQ(RendererInfo(), "");
}

} // namespace
