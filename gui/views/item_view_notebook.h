// The item view: the central pane of the main window, a tabbed notebook whose every page is an item-view
// tab (CKvItemViewFrame) showing one item through the renderer a module made for its data type.
// RenderItem replaces references by their targets, records the item in the history, selects a tab that
// shows it already, or takes the item's parked renderer or has the plug-in manager make one, and puts it
// into the current tab, the next unlocked tab to its right or a new tab.
//
// A renderer, once made, stays in the renderer store until CloseItem (a forced close, the deletion or
// purge of its branch) or CloseClean (parked and clean); a tab that switches away parks it with its
// unsaved edits. The notebook destroys its renderers when it is destroyed, parked ones included.
// It subscribes to the back end: writes refresh tab texts, pictures and renderers; deleted and purged
// branches lose their renderers without a question. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include <wx/aui/auibook.h>

#include "i_db_backend.h"
#include "item_history.h"
#include "renderer_storage.h"
#include "storix/records.h"

class wxMenu;

namespace Korvel
{

class CKvItemViewFrame;
class IApplication;
class IRenderer;
class IRendererInitStruct;

class CItemViewNotebook : public wxAuiNotebook, public ISubscriber
{
public:
    static constexpr int kWindowId = 10104;
    enum
    {
        ID_LOCK_TAB = 0,
        ID_SHOW_LOCATION = 1,
        ID_CLOSE_TAB = 2,
    };

    // Makes a renderer of a data type (default: the plug-in manager's).
    using RendererFactory = std::function<IRenderer*(const wxString& typeId, IRendererInitStruct* init)>;
    // The target of a reference item.
    using ReferenceSource = std::function<Result(uint32_t referenceId, uint32_t& targetId)>;
    // What a Ctrl+click on a tag of a tab's tag line does (the main window shows the tag in its tags pane).
    using JumpToTag = std::function<void(const wxString& tag)>;

    CItemViewNotebook(wxWindow* parent, IDbBackend* db, IApplication* application,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~CItemViewNotebook() override;

    void SetRendererFactory(RendererFactory factory) { mRendererFactory = std::move(factory); }
    void SetReferenceSource(ReferenceSource source) { mReferenceSource = std::move(source); }
    // For the tag lines of the open tabs and of every tab opened later.
    void SetJumpToTag(JumpToTag jump);

    void AddTab(const wxString& title, uint32_t iconId);
    CKvItemViewFrame* GetTab(unsigned index) const;
    CKvItemViewFrame* GetCurrentTab() const;
    void CloseCurrentTab();
    void SetFocusToRenderer();
    wxBitmap GetItemBitmap(uint32_t iconId);
    CRendererStorage& GetRenderers() { return mStorage; }
    CItemHistory& GetHistory() { return mHistory; }
    IApplication* GetApplication() const { return mApplication; }

    // newTab: the middle button or Alt was down.
    void RenderItem(uint32_t itemId, bool newTab);
    // The id to show for the item (references followed), 0 after a failure already reported.
    uint32_t Dereference(Item& item);
    IRenderer* CreateRenderer(Item& item);
    void Back();
    void Forward();

    // Unsaved changes are lost; nothing is asked.
    void CloseItem(uint32_t itemId);
    void CloseItem(CRendererStorage::iterator position);
    void CloseBranch(const std::set<uint32_t>& ids);
    void CloseClean(int reason);
    // False at the first renderer that refuses the closing of the database.
    bool SendClosingNotifications();

    bool IsDirty(uint32_t itemId);
    bool IsAnyDirty();
    // Offers to save those of the items that have unsaved changes; false: the operation is cancelled.
    bool SaveIfNeeded(const wxString& operation, const std::set<uint32_t>& items);

    // Lock toggling and the tab menu's other entries, on the current tab.
    void ToggleLockCurrentTab();
    void OnNotebookRightClick(wxAuiNotebookEvent& event);
    void OnLockTab(wxCommandEvent& event);
    void OnShowLocation(wxCommandEvent& event);
    void OnCloseTab(wxCommandEvent& event);

    void DbEvent_OnWriteItem(const Item& item, int writeMask) override;
    void DbEvent_OnDeleteBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) override;
    void DbEvent_OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) override;

    void Dump();
    wxMenu* GetTabMenu() const { return mTabMenu; }

private:
    // The page index of the tab showing the item; -1 when none does.
    int FindTabOf(uint32_t itemId) const;
    // The current tab shows nothing ("<no item>").
    void ClearCurrentTab();
    void SetPageTextKeepingLock(size_t page, const wxString& title);
    // Every page of the notebook's window tree, then every stored renderer.
    void DestroyViews();

    IDbBackend* mDb;
    IApplication* mApplication;
    CRendererStorage mStorage;
    CItemHistory mHistory;
    wxMenu* mTabMenu = nullptr;
    bool mRendering = false;
    Item mWorkItem;
    RendererFactory mRendererFactory;
    ReferenceSource mReferenceSource;
    JumpToTag mJumpToTag;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
