// The main tree: lazy loading, database events, sorting, renaming and display settings.
#include "main_tree.h"

#include <wx/filename.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/treebase.h>
#include <wx/utils.h>

#include "error_boxes.h"
#include "logger.h"
#include "main_tree_rules.h"
#include "product_name.h"
#include "settings.h"
#include "storix/result_info.h"

namespace Korvel
{

namespace
{

// InsertVirtualItem and ReadAndInsert find the node to insert under from the item's own parent id,
// so each read that feeds them has to ask for it.
constexpr int32_t kReadPlaced = ItemRead::kParentId | ItemRead::kProperties | ItemRead::kDataType;
constexpr int32_t kReadRestored = kReadPlaced | ItemRead::kSeqNumber;

void InfoBox(wxWindow* parent, const wxString& text)
{
    wxMessageBox(text, kProductName, wxOK | wxICON_INFORMATION, parent);
}

} // namespace

// Key down and key up share one handler, which tells them apart by the event type: a walk with the
// arrow keys begins at the one and ends at the other.
wxBEGIN_EVENT_TABLE(CMainTree, CItemTree)
    EVT_KEY_DOWN(CMainTree::OnKeyUpDown)
    EVT_KEY_UP(CMainTree::OnKeyUpDown)
    EVT_TREE_ITEM_EXPANDING(wxID_ANY, CMainTree::OnItemExpanding)
    EVT_TREE_BEGIN_LABEL_EDIT(wxID_ANY, CMainTree::OnLabelEditing)
    EVT_TREE_END_LABEL_EDIT(wxID_ANY, CMainTree::OnLabelEdited)
    EVT_LIST_COL_CLICK(wxID_ANY, CMainTree::OnHeaderClicked)
    EVT_TREE_BEGIN_DRAG(wxID_ANY, CMainTree::OnBeginDrag)
    EVT_TREE_END_DRAG(wxID_ANY, CMainTree::OnEndDrag)
    EVT_MOTION(CMainTree::OnMouseMove)
    EVT_LEFT_DOWN(CMainTree::OnRowPress)
    EVT_MIDDLE_DOWN(CMainTree::OnRowPress)
wxEND_EVENT_TABLE()

CMainTree::CMainTree(CDbBackend* db, wxWindow* parent, wxWindowID id, wxStatusBar* statusBar,
                     const wxPoint& pos, const wxSize& size, long style)
    : CItemTree(db, parent, "MainTree", id, pos, size, style, "CItemTree"), mStatusBar(statusBar)
{
    KV_ENTRY("Korvel::CMainTree::CMainTree");
    // The settings are applied once by hand here, because the listener registered below hears only
    // of later changes.
    ApplySettings();
    // A folder's children come without knowing whether each has children of its own; a row asks when
    // it is first seen (drawn, expanded, asked for).
    SetHasChildrenAsker([this](const wxTreeItemId& node) { return NodeHasChildrenInDb(node); });
    mDb->AddSubscriber(this);
    CSettings::Instance()->RegisterListener(this);
}

CMainTree::~CMainTree()
{
    KV_ENTRY("Korvel::CMainTree::~CMainTree");
    // The asker captures this object, and the CItemTree part is destroyed after this class's part.
    // Cleared here, it cannot be called on an object that is half gone.
    SetHasChildrenAsker(nullptr);
    mDb->RemoveSubscriber(this);
    CSettings::Instance()->UnregisterListener(this);
}

void CMainTree::Populate()
{
    KV_ENTRY("Korvel::CMainTree::Populate");
    LoadDbIcons();
    AddKvRoot(wxFileName(mDb->GetDbPath()).GetFullName());
    SetItemBold(mRoot, true);
    // Has to come after AddKvRoot, since it returns without a root.
    UpdateSizeInfo();
}

// May run any number of times on one node: children that have a row are skipped, so a repeated
// call adds only the missing ones. Expansion, KvEnsureVisible and SortBranch all rely on this. It
// does not expand the node itself.
void CMainTree::FillChildren(const wxTreeItemId& node)
{
    KV_ENTRY("Korvel::CMainTree::FillChildren");
    wxBusyCursor busy;
    if (!mDb->IsDatabaseOpened())
        return;
    const uint32_t itemId = GetNodeItemId(node);
    std::vector<Item> children;
    const Result r = mDb->PreviewChildren(itemId, children, IItem::NORMAL, false);
    if (IsError(r))
        ShowError2(this, r);

    // A reference, so that the mode settled below is stored with the item. InsertVirtualItem reads
    // it there later and so places new rows by the same mode in which these were ordered.
    ItemProperties& props = GetItemProperties(itemId);
    const bool isRoot = node == mRoot;
    std::optional<uint32_t> readMode;
    if (NeedsSortModeRead(isRoot, props.mSortMode))
    {
        Item item;
        const Result rs = mDb->ReadItem(itemId, item, ItemRead::kSortingOrder);
        // A failed read is only logged. readMode then stays empty, and SortModeAtFill settles the
        // mode without it, so the children are shown all the same.
        if (IsError(rs))
            KV_LOG(3) << "Failed to read sorting order: " << CResultInfo().GetDescription(rs);
        else
            readMode = item.SortingOrder_();
    }
    props.mSortMode = SortModeAtFill(isRoot, props.mSortMode, readMode);
    OrderChildren(children, props.mSortMode);
    // Asks room for the worst case, in which every child is new: with 1000 pairs held and 200
    // children read, for 1200, so that the map need not grow step by step in the loop.
    CNodeMap::Reserve(CNodeMap::PairCount() + children.size());
    // Children in manual order are never placed by their sort keys, and sorting them fills the folder
    // anew; a key that is needed after all is read when a sorted placement reaches it.
    const bool sorted = IsSortedMode(props.mSortMode);
    if (sorted)
        mSortKeys.reserve(mSortKeys.size() + children.size());
    // The flag is shared with insertions elsewhere, so its old value is put back after the loop.
    // There is no return in between; one added there would leave the flag changed.
    const bool remembered = mRememberSortKeys;
    mRememberSortKeys = sorted;
    // The rows go after the children the node has, in one pass: the columns are looked up once and the
    // parent's marks are set once for all of them.
    const RowColumns columns = FindRowColumns();
    bool added = false;
    for (Item& child : children)
    {
        // A child shown already keeps its row; without children of its own, it is asked again.
        const wxTreeItemId shown = GetNode(child.ItemId_());
        if (shown.IsOk())
        {
            if (GetChildrenCount(shown, false) == 0)
                SetItemHasChildrenUnknown(shown);
            continue;
        }
        const wxTreeItemId row = AppendNewRow(node, child, columns);
        if (!row.IsOk())
            continue;
        // Marking the row as unknown costs no query here. The asker set in the constructor calls
        // NodeHasChildrenInDb once the row is seen, so a folder of 500 children does not start
        // with 500 questions to the database.
        SetItemHasChildrenUnknown(row);
        added = true;
    }
    // A fill that finds every child shown already leaves the node's marks as they are.
    if (added)
    {
        ForgetSortedChildren(node);
        SetItemHasChildren(node, true);
    }
    mRememberSortKeys = remembered;
}

bool CMainTree::NodeHasChildrenInDb(const wxTreeItemId& node)
{
    // The map is tested before GetNodeItemId is called, so a row that stands for no item is
    // answered with "no children" instead of being looked up. A closed database gives the same
    // answer.
    if (!mDb->IsDatabaseOpened() || !CNodeMap::TestKvId(node))
        return false;
    bool has = false;
    // Only children of normal status count, because no others get rows: a folder whose children
    // are all deleted shows no expander.
    const Result r = mDb->HasChildren(GetNodeItemId(node), IItem::NORMAL, has);
    if (!IsError(r))
        return has;
    // Asked while a row is drawn, where no box may open: the expander stays, and expanding reads the
    // children and tells what failed.
    KV_LOG(LOG_WARNING) << "Whether the item has children is not known: " << CResultInfo().GetDescription(r);
    return true;
}

// Works upwards, then downwards: it climbs the item's ancestors to the first one that has a node,
// then fills from there towards the item, each fill creating the node that the next one needs.
void CMainTree::KvEnsureVisible(uint32_t itemId)
{
    KV_ENTRY("Korvel::CMainTree::KvEnsureVisible");
    if (!GetNode(itemId).IsOk())
    {
        std::vector<uint32_t> chain;
        const Result r = mDb->GetParentChain(itemId, chain);
        if (IsError(r))
        {
            ShowError2(this, r);
            return;
        }
        size_t loaded = 0;
        while (loaded < chain.size() && !GetNode(chain[loaded]).IsOk())
            ++loaded;
        // Not even the topmost ancestor has a node, as in an empty tree, so there is nowhere to
        // start filling.
        if (loaded == chain.size())
            return;
        // Counts down from the loaded ancestor to index 0. With the chain 7, 5, 0 and a node for 5
        // but none for 7, loaded is 1: the first pass fills 5, which creates 7, and the second
        // fills 7, which creates the item. The test decrements after comparing, so the unsigned
        // index ends the loop at 0 without wrapping round inside it.
        for (size_t i = loaded + 1; i-- > 0;)
        {
            const wxTreeItemId ancestor = GetNode(chain[i]);
            if (!ancestor.IsOk())
                return; // the chain left the normal items (a deleted ancestor): nothing to show
            FillChildren(ancestor);
        }
    }
    // Looked up again, because the fills above may just have created the node.
    const wxTreeItemId node = GetNode(itemId);
    if (node.IsOk())
        EnsureVisible(node);
}

void CMainTree::SortBranch(int sortMode)
{
    KV_ENTRY("Korvel::CMainTree::SortBranch");
    const wxTreeItemId node = GetSelection();
    if (!ItemHasChildren(node))
    {
        KV_LOG(4) << "The selected node has no children";
        InfoBox(this,
                _("The currently selected item has no children, so there is no branch to sort. \n\nTo sort "
                  "items in a branch, select the parent item of a branch, and then try again."));
        return;
    }
    const uint32_t itemId = GetNodeItemId(node);
    // Set before the refill, since FillChildren takes the mode from these properties. The branch
    // can therefore be sorted even when the write below is skipped or fails; the mode is then held
    // in memory only.
    GetItemProperties(itemId).mSortMode = sortMode;
    if (!mDb->IsDatabaseReadOnly())
    {
        Item item;
        item.ItemId_() = itemId;
        item.SortingOrder_() = static_cast<uint32_t>(sortMode);
        uint32_t revision = 0;
        const Result r = mDb->WriteItem(item, ItemWrite::kSortingOrder, true, revision);
        if (IsError(r))
            KV_LOG(3) << "Failed to save sorting order: " << CResultInfo().GetDescription(r);
    }
    // FillChildren skips children that have a row, so without this deletion the old rows would
    // stay in their old order. Rows deeper in the branch go too and are read again when their
    // parents are expanded.
    DeleteChildren(node);
    FillChildren(node);
    if (!IsExpanded(node))
        InfoBox(
            this,
            _("You sorted a collapsed branch. The items of the branch will be sorted when you expand it."));
}

void CMainTree::InsertVirtualItem(const Item& item)
{
    InsertVirtualItem(item, false);
}

// Decides first whether the item gets a row at all, then where. The database is asked for the
// neighbour and for children only when the caller cannot vouch that the item is new and last.
void CMainTree::InsertVirtualItem(const Item& item, bool addedLast)
{
    KV_DETAIL_ENTRY("Korvel::CMainTree::InsertVirtualItem");
    const wxTreeItemId parent = GetNode(item.ParentId_());
    // Each question to the tree is guarded by parent.IsOk(), so an invalid node is never passed to
    // it. Without a parent node all four facts are false.
    const AppearedItemAction action = ActionForAppearedItem(
        parent.IsOk(), parent.IsOk() && parent == mRoot, parent.IsOk() && ItemHasChildren(parent),
        parent.IsOk() && GetChildrenCount(parent, false) > 0);
    switch (action)
    {
    case AppearedItemAction::PARENT_NOT_LOADED:
        KV_LOG(LOG_DEBUG) << "the undeleted item's parent has not been added to the tree yet";
        return;
    // The item gets no row yet: the expander is enough, because FillChildren reads the item with
    // its siblings on expansion. When the call comes from DbEvent_OnAddOrCopyItem, that expansion
    // follows at once.
    case AppearedItemAction::GIVE_PARENT_EXPANDER:
        SetItemHasChildren(parent, true);
        Collapse(parent);
        return;
    // Expanding the parent will read its children from the database, this item among them.
    case AppearedItemAction::LEAVE_FOR_EXPANSION:
        return;
    case AppearedItemAction::INSERT_NODE:
        break;
    }
    wxTreeItemId node;
    if (IsSortedMode(GetItemProperties(item.ParentId_()).mSortMode))
    {
        // A sorted parent places the item by its sort order, whatever its neighbour in sequence.
        node = InsertKvItem(item, wxTreeItemId(), INSERT_LAST);
    }
    else if (addedLast)
    {
        // A new item is its parent's last child and has no children; the loaded children of a parent in
        // sequence order end with its last sibling, so the item follows them without asking the database.
        node = InsertKvItem(item, wxTreeItemId(), INSERT_LAST);
    }
    else
    {
        // Under a parent in sequence order the row goes below its nearest normal sibling. With A,
        // B, C in sequence and B restored, the neighbour is A and B goes after it; for A itself
        // there is no neighbour, and it goes first.
        uint32_t upper = 0;
        const Result r = mDb->GetUpperNeighbour(item.ItemId_(), upper, IItem::NORMAL);
        if (IsError(r))
        {
            ShowError2(this, r);
            return;
        }
        node = r.mResult == RESULT_NO_NEIGHBOUR ? InsertKvItem(item, wxTreeItemId(), INSERT_FIRST)
                                                : InsertKvItem(item, GetNode(upper), INSERT_AFTER);
    }
    // An item just added has no children, so the question below is spared.
    if (!node.IsOk() || addedLast)
        return;
    // A restored, moved or copied item may bring children along. They are not read now; the row
    // only gets or loses its expander, and if the question fails the row stays as it was inserted.
    bool has = false;
    const Result rc = mDb->HasChildren(item.ItemId_(), IItem::NORMAL, has);
    if (IsError(rc))
        ShowError2(this, rc);
    else
        SetItemHasChildren(node, has);
}

// Passes false because a copy may have children and its place among its siblings is not known
// here, so InsertVirtualItem has to ask the database.
void CMainTree::DbEvent_OnAddOrCopyItem(const IItem& item)
{
    DbEvent_OnAddOrCopyItem(item, false);
}

void CMainTree::DbEvent_OnAddOrCopyItem(const IItem& item, bool addedLast)
{
    KV_DETAIL_ENTRY("Korvel::CMainTree::DbEvent_OnAddOrCopyItem");
    // The tree has rows only for items of normal status.
    if (item.Status_() != IItem::NORMAL)
    {
        KV_LOG(LOG_DEBUG) << "Item invisible";
        return;
    }
    Item copy;
    copy = item;
    InsertVirtualItem(copy, addedLast);
    // Looked up after the insertion. Expanding the parent fires OnItemExpanding and so
    // FillChildren, which adds the row where InsertVirtualItem left it to the expansion.
    const wxTreeItemId parent = GetNode(copy.ParentId_());
    // An expanded parent has its children already; expanding it again would read them all once more.
    if (parent.IsOk() && !IsExpanded(parent))
        Expand(parent);
    // Covers the case in which the parent had no node: the ancestors are loaded down to the item,
    // which creates its row and scrolls it into view.
    KvEnsureVisible(copy.ItemId_());
    UpdateSizeInfo();
}

void CMainTree::UpdateSizeInfo()
{
    // Database events may call this while the tree is empty, before Populate or after ClearAll.
    if (!mRoot.IsOk())
        return;
    const wxULongLong size = wxFileName::GetSize(mDb->GetDbPath());
    // GetSize reports a file it cannot measure as wxInvalidSize, a huge number; the row shows 0
    // instead.
    const uint64_t bytes = size == wxInvalidSize ? 0 : size.GetValue();
    SetItemText(mRoot, 1, RootSizeText(bytes, _("bytes").ToStdWstring()));
}

wxTreeItemId CMainTree::ReadAndInsert(uint32_t itemId, const wxTreeItemId& previous, InsertMode mode)
{
    Item item;
    const Result r = mDb->ReadItem(itemId, item, kReadPlaced);
    if (IsError(r))
    {
        ShowError2(this, r);
        return wxTreeItemId();
    }
    // An item whose parent was never loaded gets no row, and the caller receives an invalid node.
    // This is no error: the parent's expansion will read the item.
    if (!GetNode(item.ParentId_()).IsOk())
        return wxTreeItemId();
    const wxTreeItemId node = InsertKvItem(item, previous, mode);
    if (!node.IsOk())
        return node;
    bool has = false;
    const Result rc = mDb->HasChildren(itemId, IItem::NORMAL, has);
    if (IsError(rc))
        ShowError2(this, rc);
    else
        SetItemHasChildren(node, has);
    return node;
}

void CMainTree::DbEvent_OnOpenDatabase(const std::wstring& path)
{
    KV_ENTRY("Korvel::CMainTree::DbEvent_OnOpenDatabase");
    Populate();
}

void CMainTree::DbEvent_OnCloseDatabase()
{
    KV_ENTRY("Korvel::CMainTree::DbEvent_OnCloseDatabase");
    ClearAll();
}

void CMainTree::DbEvent_OnAddItem(const IItem& item)
{
    DbEvent_OnAddOrCopyItem(item, true);
}

// Only the copy's topmost item gets a row here. The items beneath it are read when that row is
// expanded, and the question to the database in InsertVirtualItem gives it the expander.
void CMainTree::DbEvent_OnCopyBranch(const Item& newRoot)
{
    DbEvent_OnAddOrCopyItem(newRoot);
    UpdateSizeInfo();
}

void CMainTree::DbEvent_OnWriteItem(const Item& item, int writeMask)
{
    KV_ENTRY("Korvel::CMainTree::DbEvent_OnWriteItem");
    SetItemAttributes(item, writeMask);
    UpdateSizeInfo();
    if (writeMask & ItemWrite::kKeyText)
        WriteAutoTestSelection(this);
}

void CMainTree::DbEvent_OnDeleteBranch(uint32_t rootId, const std::set<uint32_t>& itemIds)
{
    KV_ENTRY("Korvel::CMainTree::DbEvent_OnDeleteBranch");
    // The selection is emptied before the rows go, so that it does not hold a row that is being
    // deleted.
    UnselectAll();
    DeleteKvBranch(rootId);
}

void CMainTree::DbEvent_OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds)
{
    DbEvent_OnDeleteBranch(rootId, itemIds);
    UpdateSizeInfo();
}

void CMainTree::DbEvent_OnUndeleteBranch(uint32_t rootId)
{
    KV_ENTRY("Korvel::CMainTree::DbEvent_OnUndeleteBranch");
    Item item;
    // The event carries just an id, so the item has to be read before InsertVirtualItem can find
    // its parent and decide whether to show it now or on expansion.
    const Result r = mDb->ReadItem(rootId, item, kReadRestored);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    InsertVirtualItem(item);
}

void CMainTree::DbEvent_OnMoveBranch(uint32_t itemId, uint32_t newParentId)
{
    KV_ENTRY("Korvel::CMainTree::DbEvent_OnMoveBranch");
    UnselectAll();
    // An item is looked up by its id as one node, so the old row has to go before a new one is
    // inserted. The branch comes back as a single row whose children are read again on expansion.
    DeleteKvBranch(itemId);
    Item item;
    const Result r = mDb->ReadItem(itemId, item, kReadPlaced);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    InsertVirtualItem(item);
    const wxTreeItemId parent = GetNode(newParentId);
    if (parent.IsOk() && !IsExpanded(parent))
        Expand(parent);
}

// Moves the row by deleting it and inserting it anew beside a sibling. With A, B, C, D, moving C
// up by one puts it after A, its second previous sibling, and moving it down by one puts it after
// D. The siblings must be found before the deletion, as the node is gone afterwards.
void CMainTree::DbEvent_OnShiftBranch(uint32_t itemId, ShiftMode mode)
{
    KV_ENTRY("Korvel::CMainTree::DbEvent_OnShiftBranch");
    const wxTreeItemId node = GetNode(itemId);
    if (!node.IsOk())
        return;
    const wxTreeItemId next = GetNextSibling(node);
    const wxTreeItemId previous = GetPrevSibling(node);
    const wxTreeItemId secondPrevious = previous.IsOk() ? GetPrevSibling(previous) : wxTreeItemId();
    const ShiftTarget target = ShiftTargetFor(mode, next.IsOk(), secondPrevious.IsOk());
    const wxTreeItemId anchor = target.mAnchorOffset > 0 ? next : secondPrevious;
    // The anchor is kept as an item id across the deletion and turned back into a node for the
    // insertion. INSERT_AFTER must come only with an anchor that exists; for the other modes the 0
    // is not used.
    const uint32_t anchorId = target.mMode == INSERT_AFTER ? GetNodeItemId(anchor) : 0;
    DeleteKvBranch(itemId);
    const wxTreeItemId placed = ReadAndInsert(
        itemId, target.mMode == INSERT_AFTER ? GetNode(anchorId) : wxTreeItemId(), target.mMode);
    // The inserted row is a new node and does not inherit the selection of the deleted one.
    if (placed.IsOk())
        SelectItem(placed, wxTreeItemId(), true);
}

void CMainTree::DbEvent_OnAddIcon(uint32_t iconId)
{
    KV_ENTRY("Korvel::CMainTree::DbEvent_OnAddIcon");
    const Result r = LoadDbIcon(iconId);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    UpdateSizeInfo();
}

void CMainTree::DbEvent_OnRemoveIcon(uint32_t iconId)
{
    KV_ENTRY("Korvel::CMainTree::DbEvent_OnRemoveIcon");
    if (CIconMap::TestWxId(iconId))
    {
        const int index = CIconMap::GetWxId(iconId);
        // Rows let go of the image before the icon is removed, so that none keeps an index whose
        // image is gone. Only loaded rows can be reached here.
        for (wxTreeItemId node = mRoot; node.IsOk(); node = GetNext(node))
        {
            if (GetItemImage(node) == index)
                SetItemImage(node, IMAGE_NO_ICON);
        }
        RemoveKvIcon(iconId);
    }
    UpdateSizeInfo();
}

void CMainTree::DbEvent_OnVacuum()
{
    UpdateSizeInfo();
}

void CMainTree::ApplySettings()
{
    SetLinePadding();
    SetFont();
}

void CMainTree::SetLinePadding()
{
    SetLineSpacing(static_cast<unsigned>(ReadSettingLong(L"TreePadding")));
}

void CMainTree::SetFont()
{
    const std::wstring description = ReadSettingString(L"TreeFont");
    // No stored font means the system's default one, so clearing the setting also resets a tree
    // that is already shown.
    if (description.empty())
    {
        CItemTree::SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        return;
    }
    wxFont font;
    // A description that wxWidgets cannot parse leaves the current font in place.
    if (font.SetNativeFontInfo(description) && font.IsOk())
        CItemTree::SetFont(font);
}

void CMainTree::OnSettingChanged_Long(const std::wstring& key, long value)
{
    // SetLinePadding reads the value from the settings again instead of taking the one passed in,
    // so the settings must hold the new value before listeners are told.
    if (key == L"TreePadding")
        SetLinePadding();
    else if (key == L"MarkReferences")
        ShouldDrawReferenceIcons(value != 0);
}

void CMainTree::OnSettingChanged_String(const std::wstring& key, const std::wstring& value)
{
    if (key == L"TreeFont")
        SetFont();
}

namespace
{

bool IsArrowKey(int key)
{
    return key == WXK_UP || key == WXK_DOWN || key == WXK_LEFT || key == WXK_RIGHT;
}

bool AnyArrowKeyHeld()
{
    // Asks the keyboard's present state, not the events: with Left and Down held together, letting
    // go of one does not end the walk.
    return wxGetKeyState(WXK_UP) || wxGetKeyState(WXK_DOWN) || wxGetKeyState(WXK_LEFT) ||
           wxGetKeyState(WXK_RIGHT);
}

} // namespace

void CMainTree::OnKeyUpDown(wxKeyEvent& event)
{
    // During a drag the keys change its mode and go no further.
    if (mDrag.IsDragging())
    {
        mDrag.OnKeyUpDown(event);
        return;
    }
    // The window shows nothing while an arrow key is held, so that walking the tree opens no item on the
    // way; the item reached is shown once the last arrow key is let go.
    if (IsArrowKey(event.GetKeyCode()))
    {
        wxArrayTreeItemIds selections;
        const bool single = GetSelections(selections) == 1;
        // A held key repeats its key-down event, and the flag keeps the repeats from overwriting
        // the start. The handler runs before the tree acts on the key, so the selection read is
        // still the one from before the walk.
        if (event.GetEventType() == wxEVT_KEY_DOWN && !mArrowWalking)
        {
            mArrowWalking = true;
            mArrowWalkStart = single ? selections[0] : wxTreeItemId();
        }
        else if (event.GetEventType() == wxEVT_KEY_UP && mArrowWalking && !AnyArrowKeyHeld())
        {
            mArrowWalking = false;
            // Going down and back up ends on the starting row, and nothing is shown again. If
            // several rows were selected at the start, mArrowWalkStart is invalid, so whichever
            // single row is reached counts as a change.
            if (single && selections[0] != mArrowWalkStart)
            {
                SelectItem(selections[0], wxTreeItemId(), true);
                // Showing an item gives its view the focus; the walk goes on from the tree.
                GetMainWindow()->SetFocus();
            }
        }
    }
    const bool enter = event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER;
    if (enter && event.GetEventType() == wxEVT_KEY_DOWN)
    {
        const wxTreeItemId selected = GetSelection();
        if (selected.IsOk())
        {
            SelectItem(selected, wxTreeItemId(), true);
            // Returning without Skip uses the key up here; with nothing selected, Enter is passed
            // on like other keys.
            return;
        }
    }
    event.Skip();
}

void CMainTree::OnRowPress(wxMouseEvent& event)
{
    event.Skip();
    // A click selects the row, and the item's view, shown for it, takes the focus; the keys that follow
    // are the tree's all the same, as after a walk with the arrow keys. The focus comes back once the
    // press is handled, unless it went to another window than this one's (a dialog).
    CallAfter(
        [this]
        {
            wxWindow* focus = wxWindow::FindFocus();
            if (!focus || wxGetTopLevelParent(focus) != wxGetTopLevelParent(this))
                return;
            // Climbs from the focused window through its parents. If the tree or a window inside
            // it has the focus already, it is left there.
            for (wxWindow* window = focus; window; window = window->GetParent())
                if (window == this)
                    return;
            GetMainWindow()->SetFocus();
        });
}

void CMainTree::OnItemExpanding(wxTreeEvent& event)
{
    // The event comes before the rows open, so they exist by the time they are drawn. Later
    // expansions arrive here too and add only what is missing.
    FillChildren(event.GetItem());
}

void CMainTree::OnLabelEditing(wxTreeEvent& event)
{
    KV_USRENTRY("Korvel::CMainTree::OnLabelEditing");
    // The root shows the database's file name, set in Populate, and is not an item whose text
    // could be written.
    if (event.GetItem() == mRoot)
        event.Veto();
    event.Skip();
}

void CMainTree::OnLabelEdited(wxTreeEvent& event)
{
    KV_USRENTRY("Korvel::CMainTree::OnLabelEdited");
    if (event.IsEditCancelled())
    {
        KV_LOG(0) << "User cancelled renaming";
        return;
    }
    const wxString label = event.GetLabel();
    // Vetoing keeps the old text in the row; an empty name is never written.
    if (label.empty())
    {
        event.Veto();
        return;
    }
    Item item;
    item.ItemId_() = GetNodeItemId(event.GetItem());
    item.KeyText_() = label.ToStdWstring();
    uint32_t revision = 0;
    // The item holds only its id and the new text, so the mask must name that one field; the
    // others are unset here.
    const Result r = mDb->WriteItem(item, ItemWrite::kKeyText, false, revision);
    if (IsError(r))
        ShowError2(this, r);
}

void CMainTree::OnHeaderClicked(wxListEvent& event)
{
    KV_USRENTRY("Korvel::CMainTree::OnHeaderClicked");
    if (!mDb->IsDatabaseOpened())
        return;
    const int column = event.GetColumn();
    if (!KV_CHECK(column >= 0 && column < GetColumnCount(), "column < GetColumnCount()"))
        return;
    // Columns are recognised by their internal name, not by position, so the answer does not
    // depend on their order. Without a sort mode for the column there is only the bell.
    const std::optional<int> mode = HeaderSortMode(GetColumn(column).GetInternalName().ToStdWstring());
    if (!mode)
    {
        wxBell();
        return;
    }
    wxArrayTreeItemIds selection;
    // SortBranch works on the one node that GetSelection returns, so exactly one row must be
    // selected before it is called.
    if (GetSelections(selection) != 1)
    {
        wxBell();
        KV_LOG(3) << "bad selection";
        return;
    }
    SortBranch(*mode);
}

} // namespace Korvel
