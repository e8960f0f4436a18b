// The settings of the main window's test program: a private folder for the whole run, set once before
// any settings object binds its store, so the run is a fresh user's first run; and the window the tests
// open, with the fixture of those that work on databases of their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/menu.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "i_plugin_windows.h"
#include "item_view_notebook.h"
#include "kv_app.h"
#include "main_frame.h"
#include "main_tree.h"
#include "plugin_manager.h"
#include "storix/db_backend.h"
#include "storix/records.h"
#include "temp_dir.h"
#include "test_process.h"

namespace Korvel::Testing
{

// The view of every item in these tests: the modules beside the program do not render every data type
// of the help database yet, and these tests are about the window, not the views.
class CEmptyTestView : public IRenderer
{
public:
    explicit CEmptyTestView(IRendererInitStruct* init) : IRenderer(init) {}
    Result Load() override { return Result(); }
    Result Save(bool) override { return Result(); }
    bool IsDirty() override { return false; }
    void Delete() override { Destroy(); }
};

inline void UsePrivateFrameSettings()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CKvMainFrame::SetViewRendererFactory(
        [](const wxString&, IRendererInitStruct* init) -> IRenderer* { return new CEmptyTestView(init); });
    const std::string& dir = ProgramScratchFolder();
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("KORVEL_SYSTEM_CONFIG_DIR", (dir + "/system").c_str(), 1);
    unsetenv("KorvelRegKey");
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
}

// A main window of the test size with no database open, its events handled.
inline CKvMainFrame* OpenTestFrame()
{
    DialogScript script;
    // Until a data-type module is built beside the program, the window says that items cannot be shown.
    if (CPluginManager::Instance()->GetPluginsByFlavor(FLAVOR_DATATYPE).empty())
        script.MessageBox(wxID_OK, "Error");
    CKvMainFrame* frame = new CKvMainFrame(L"Calvanet Max", wxDefaultPosition, wxSize(1024, 768));
    PumpEvents();
    return frame;
}

// Selects the one item in the main tree as a click would, and handles what that sends.
inline void SelectInMainTree(CKvMainFrame* frame, uint32_t id)
{
    CMainTree* tree = frame->GetMainTree();
    tree->KvEnsureVisible(id);
    ASSERT_TRUE(tree->GetNode(id).IsOk());
    tree->SelectItem(tree->GetNode(id));
    PumpEvents();
}

// The view the window's item view holds for the item; null when it holds none.
inline IRenderer* ItemViewOf(CKvMainFrame* frame, uint32_t id)
{
    auto& store = frame->GetItemView()->GetRenderers();
    const auto i = store.Find(id);
    return i == store.NotFound() ? nullptr : i->second.renderer;
}

// Writes a new title of the item through the back end alone, as another window or program would.
inline Result WriteTitle(CDbBackend& db, uint32_t id, const std::wstring& title)
{
    Item renamed;
    renamed.ItemId_() = id;
    renamed.KeyText_() = title;
    uint32_t revision = 0;
    return db.WriteItem(renamed, 0x1, false, revision);
}

// A test of the main window on databases of its own in a temporary folder: the window opens with none and
// must have closed the last one when it closes.
class FrameOnDiskTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { UsePrivateFrameSettings(); }

    void SetUp() override { mFrame = OpenTestFrame(); }

    void TearDown() override
    {
        if (mFrame)
            mFrame->Close(true);
        PumpEvents();
        ASSERT_FALSE(gDb.IsDatabaseOpened());
    }

    static uint32_t Add(CDbBackend& db, uint32_t parent, const std::wstring& title,
                        const std::wstring& tags = L"")
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = title;
        item.Tags_() = tags;
        EXPECT_EQ(db.AddItem(item).mResult, RESULT_OK);
        return item.ItemId_();
    }

    // Lets the command states follow what changed.
    void Settle()
    {
        mFrame->UpdateUI();
        ASSERT_TRUE(PumpUntil([this] { return !mFrame->IsUpdateUIPending(); }));
    }

    // The command as its menu entry would send it.
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(mFrame);
        mFrame->ProcessWindowEvent(event);
    }

    CMainTree* Tree() { return mFrame->GetMainTree(); }

    // Selects the items (0: the root) as the user would, and lets the command state follow.
    void Select(const std::vector<uint32_t>& ids)
    {
        Tree()->UnselectAll();
        for (uint32_t id : ids)
        {
            Tree()->KvEnsureVisible(id);
            ASSERT_TRUE(Tree()->GetNode(id).IsOk()) << id;
            Tree()->SelectItem(Tree()->GetNode(id), wxTreeItemId(), false);
        }
        Settle();
    }

    bool Enabled(int id)
    {
        wxMenuItem* item = mFrame->GetMenuBar()->FindItem(id);
        EXPECT_NE(item, nullptr) << id;
        return item && item->IsEnabled();
    }

    TempDir mDir;
    CKvMainFrame* mFrame = nullptr;
};

} // namespace Korvel::Testing
