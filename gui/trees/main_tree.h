// The outline of the open database: one node per item of normal status under a root that stands for
// the file. The children of a node are read only when it is first expanded (a node never expanded
// keeps just its expander); afterwards every change the back end publishes keeps them current. It
// sorts a branch on request, renames in place and follows the display settings "TreePadding",
// "MarkReferences" and "TreeFont".
//
// States: empty (no root) while no database is open -> populated at the open event (the root and its
// first level) -> empty again at the close event, which also forgets every node's sort mode.
#pragma once

#include <cstdint>

#include "i_settings.h"
#include "item_tree.h"
#include "main_tree_drag.h"
#include "storix/db_backend.h"

class wxStatusBar;
class wxKeyEvent;
class wxTreeEvent;
class wxListEvent;

namespace Korvel
{

class CMainTree : public CItemTree, public ISubscriber, public ISettingListener
{
public:
    CMainTree(CDbBackend* db, wxWindow* parent, wxWindowID id, wxStatusBar* statusBar, const wxPoint& pos,
              const wxSize& size, long style);
    ~CMainTree() override;

    // The root and its first level, for the open database.
    void Populate();
    // Reads the children of a node that have no node yet and adds them in the node's order.
    void FillChildren(const wxTreeItemId& node);
    // Loads the ancestors of an item as far as needed and scrolls its node into view; neither selects
    // nor expands the item itself. Needs an open database.
    void KvEnsureVisible(uint32_t itemId);
    // Sets, stores (unless the database is read-only) and applies the sort mode of the selected node's
    // children. Needs a selected node.
    void SortBranch(int sortMode);
    // Shows an item that appeared in the database under its parent, as far as lazy loading allows.
    void InsertVirtualItem(const Item& item);
    void DbEvent_OnAddOrCopyItem(const IItem& item);
    // The root row's size text from the file on disk.
    void UpdateSizeInfo();

    void ApplySettings();
    void SetLinePadding();
    void SetFont();
    using CItemTree::SetFont;

    static int GetNaturalWidth() { return 450; }
    wxStatusBar* GetStatusBar() const { return mStatusBar; }
    // Dragging nodes onto other nodes.
    CMainTree_Drag& GetDrag() { return mDrag; }

    // ISubscriber
    void DbEvent_OnOpenDatabase(const std::wstring& path) override;
    void DbEvent_OnCloseDatabase() override;
    void DbEvent_OnAddItem(const IItem& item) override;
    void DbEvent_OnWriteItem(const Item& item, int writeMask) override;
    void DbEvent_OnDeleteBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) override;
    void DbEvent_OnUndeleteBranch(uint32_t rootId) override;
    void DbEvent_OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) override;
    void DbEvent_OnMoveBranch(uint32_t itemId, uint32_t newParentId) override;
    void DbEvent_OnCopyBranch(const Item& newRoot) override;
    void DbEvent_OnShiftBranch(uint32_t itemId, ShiftMode mode) override;
    void DbEvent_OnAddIcon(uint32_t iconId) override;
    void DbEvent_OnRemoveIcon(uint32_t iconId) override;
    void DbEvent_OnVacuum() override;

    // ISettingListener
    void OnSettingChanged_Long(const std::wstring& key, long value) override;
    void OnSettingChanged_String(const std::wstring& key, const std::wstring& value) override;

protected:
    // Whether the node's item has children of normal status, for a row whose children were not read.
    bool NodeHasChildrenInDb(const wxTreeItemId& node);
    void OnKeyUpDown(wxKeyEvent& event);
    void OnItemExpanding(wxTreeEvent& event);
    void OnLabelEditing(wxTreeEvent& event);
    void OnLabelEdited(wxTreeEvent& event);
    void OnHeaderClicked(wxListEvent& event);
    void OnBeginDrag(wxTreeEvent& event) { mDrag.OnBeginDrag(event); }
    void OnEndDrag(wxTreeEvent& event) { mDrag.OnEndDrag(event); }
    void OnMouseMove(wxMouseEvent& event) { mDrag.OnMouseMove(event); }
    void OnRowPress(wxMouseEvent& event);

private:
    // addedLast: the item was just added (AddItem), so it is the last of its siblings, without children.
    void InsertVirtualItem(const Item& item, bool addedLast);
    void DbEvent_OnAddOrCopyItem(const IItem& item, bool addedLast);
    // Reads an item and its expander flag and inserts it at a place; the new node, or invalid.
    wxTreeItemId ReadAndInsert(uint32_t itemId, const wxTreeItemId& previous, InsertMode mode);

    wxStatusBar* mStatusBar;
    CMainTree_Drag mDrag{this};
    // While arrow keys are held: the node selected alone when the first went down, else invalid.
    bool mArrowWalking = false;
    wxTreeItemId mArrowWalkStart;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
