// The item list of the host: a tree-list control whose nodes show database items. It keeps a two-way
// map between item ids and nodes (so every caller addresses a node by item id, in logarithmic time),
// shows each item's title with its formatting, picture, reference mark, dates, author, size and type,
// inserts in append, prepend, after-sibling or sorted order, removes whole branches, keeps the images
// of the database's icons and hands its selection to the back end's normalizer.
//
// Invariants: every node has exactly one pair in the node map, the root with item id 0; an item is
// shown at most once per list; mItemProps keeps the record of every item id asked for since the last
// ClearAll (an id not asked for has the default one); the first six images are the built-in ones, the
// database's icons and the pictures of the data types of items without an icon follow.
//
// Sorted insertion compares the new item with the siblings by the keys their nodes already know (the
// title and modification time they were shown with, kept current by SetItemAttributes); a sibling
// whose key is not known is read once from the database, as the walk reaches it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/image.h>
#include <wx/treebase.h>

#include "customizable_tree.h"
#include "item_tree_rules.h"
#include "kv_wx_map.h"
#include "storix/records.h"
#include "results.h"

class wxImageList;

namespace Korvel
{

class CDbBackend;
class CItemSetNormalizer;

// Nodes hashed by the value of their pointer.
struct wxTreeItemId_hash
{
    size_t operator()(const wxTreeItemId& node) const { return std::hash<void*>()(node.GetID()); }
};

using CNodeMap = CKvWxMap<uint32_t, wxTreeItemId, wxTreeItemId_hash>;
using CIconMap = CKvWxMap<uint32_t, int>;

class CItemTree : public CCustomizableTree, public CNodeMap, public CIconMap
{
public:
    CItemTree(CDbBackend* db, wxWindow* parent, const wxString& treeName, wxWindowID id, const wxPoint& pos,
              const wxSize& size, long style, const wxString& name);
    ~CItemTree() override;

    // The root node (item id 0), image 0, marked as having children and expanded. Once per empty list.
    void AddKvRoot(const wxString& text);
    // The node of an item; an item that has one already gets that node back, unchanged. The parent
    // must be in the list. An invalid node when a sorted placement could not read a sibling.
    wxTreeItemId InsertKvItem(const Item& item, const wxTreeItemId& previous = wxTreeItemId(),
                              InsertMode mode = INSERT_LAST);
    wxTreeItemId InsertKvItem_Sorted(const Item& item, const wxTreeItemId& parent);
    // Shows the item's attributes on its node; mask bits of the write mask, -1 for everything.
    virtual void SetItemAttributes(const Item& item, int changeMask);

    ItemProperties& GetItemProperties(uint32_t itemId);
    void DeleteKvBranch(uint32_t itemId);
    // Removes every child node of a valid node with their pairs; the node and its expander stay.
    void DeleteChildren(const wxTreeItemId& node);
    // Nodes and the node map; icons and sort modes stay.
    void ClearItems();
    // Nodes, icons and sort modes.
    void ClearAll();
    void ResetIcons();
    void LoadDbIcons();
    // Reads one icon of the database and adds its image (for an icon added after LoadDbIcons); the
    // back end's result of the read.
    Result LoadDbIcon(uint32_t iconId);
    void AddKvIcon(const wxImage& image, uint32_t iconId);
    // The image stays in the list, so the other icons keep their indexes.
    void RemoveKvIcon(uint32_t iconId);

    Result NormalizerFromSelection(CItemSetNormalizer& normalizer);
    // The roots of the selected branches, each once: a selected item under another selected one is in
    // its branch.
    Result SelectedBranchRoots(std::vector<uint32_t>& roots);
    void SelectItemById(uint32_t itemId);

    void AddItemToMaps(uint32_t itemId, const wxTreeItemId& node);
    void DeleteItemFromMaps(const wxTreeItemId& node);
    void DeleteChildrenFromMap(const wxTreeItemId& node, const wxTreeItemId& top);

    void OnColumnShow(const wxString& internalName, bool shown) override;
    // As CCustomizableTree's; a date column shown gets the texts of the rows that wait for it.
    void SetColumnShown(int column, bool shown);

    // The node of an item id (invalid when none) and the item id of a node (0 after a logged
    // assertion when it has none): the node map's two lookups without naming the map.
    wxTreeItemId GetNode(uint32_t itemId) const { return CNodeMap::GetWxId(itemId); }
    uint32_t GetNodeItemId(const wxTreeItemId& node) const { return CNodeMap::GetKvId(node); }
    wxTreeItemId GetKvRoot() const { return mRoot; }
    CDbBackend* GetDb() const { return mDb; }

protected:
    // The children of a node, in order.
    std::vector<wxTreeItemId> ChildNodes(const wxTreeItemId& node) const;
    // The sort key of a node, read from the database when the node does not know it.
    std::optional<NodeSortKey> SortKeyOf(const wxTreeItemId& node, int sortMode);
    // forgetSorted false leaves the parent's sorted children to the caller, who adds many rows at once.
    void RememberSortKey(const Item& item, const wxTreeItemId& node, int changeMask,
                         bool forgetSorted = true);
    // The columns that a row's attributes are shown in, looked up once for all the rows of a folder.
    struct RowColumns
    {
        int mCreated = -1;
        int mModified = -1;
        int mAuthor = -1;
        int mSize = -1;
        int mType = -1;
        bool mCreatedShown = false;
        bool mModifiedShown = false;
    };
    RowColumns FindRowColumns() const;
    // Shows the item's attributes (mask bits as SetItemAttributes) on its node. A new row (newRow) has its
    // title and no formatting yet; the sorted-children record of its parent is the caller's to forget.
    void ShowAttributes(const wxTreeItemId& node, const Item& item, int changeMask, const RowColumns& columns,
                        bool newRow);
    // A new last child of the parent for an item that has no node yet, as InsertKvItem appends one, with the
    // attributes of this class (SetItemAttributes is not called) and without the parent's bookkeeping,
    // which the caller does once for all the rows it appends: marking the parent as having children and
    // forgetting its sorted children. The item must have no node yet (an invalid node after a logged
    // assertion when it has). Unless sort keys are remembered, the row takes the item's title over and
    // leaves its KeyText_ empty.
    wxTreeItemId AppendNewRow(const wxTreeItemId& parent, Item& item, const RowColumns& columns);
    // The size of an item's content for the Size column (0 when it has none), asked of the database; a
    // list that knows the sizes of its rows already answers from them.
    virtual uint32_t ContentSize(uint32_t itemId);
    wxTreeItemId PlaceAt(const wxTreeItemId& parent, size_t index, const wxTreeItemId& previous,
                         const wxString& text);

    CDbBackend* mDb;
    wxTreeItemId mRoot;
    wxImageList* mImageList;
    std::map<uint32_t, ItemProperties> mItemProps;
    // By node: the keys the nodes were shown with.
    std::unordered_map<void*, NodeSortKey> mSortKeys;
    // Off while a folder in manual order is filled (its rows' keys are read only if ever needed), and
    // always in a list that only appends its rows in the order given (the search hits): nothing reads them.
    bool mRememberSortKeys = true;

    // The children of a sorted parent in their order, kept while their keys are known and do not
    // decrease, so that a sorted insertion finds its place by halving; any other change to the children
    // or to one of their keys drops it, and the next sorted insertion builds it again or walks.
    struct SortedChildren
    {
        int mMode;
        std::vector<void*> mNodes;
        // The nodes' entries in mSortKeys, which stay where they are while the nodes exist.
        std::vector<const NodeSortKey*> mKeys;
    };
    SortedChildren* SortedChildrenOf(const wxTreeItemId& parent, int sortMode);
    // The image of an icon id in this list; an icon the list has not met yet (added to the database after
    // its icons were loaded, as a file item's is) is read once.
    std::optional<int> IconImage(uint32_t iconId);
    // The picture of an item without an icon of its own: its data type's, from the data type's module,
    // added to the image list once per data type; none when the module gives none. A partial record (the
    // fields of a write) without its data type has it read.
    std::optional<int> DataTypeImage(const Item& item, bool partial);
    std::set<uint32_t> mIconsRead;
    std::map<std::wstring, std::optional<int>> mDataTypeImages;
    // The Type column's text of a data type, found among the plug-ins once per data type like its picture.
    const wxString& TypeText(const std::wstring& dataType);
    std::map<std::wstring, wxString> mTypeTexts;
    // The entries last found in the two maps above; cleared with them.
    const std::pair<const std::wstring, std::optional<int>>* mLastTypeImage = nullptr;
    const std::pair<const std::wstring, wxString>* mLastTypeText = nullptr;
    // The last time a date column was given and its text: the siblings of a folder filled at once were
    // often made or changed in the same second, and a local time's text is a large share of a row's cost.
    class TimeText
    {
    public:
        const wxString& Format(int64_t secondsSince1970);

    private:
        bool mKnown = false;
        int64_t mSeconds = 0;
        wxString mText;
    };
    TimeText mCreatedText;
    TimeText mModifiedText;
    // The times of the rows a fill made while a date column was hidden (ShowAttributes with newRow), in
    // the order they came: their texts are made when the column is shown, through SetColumnShown or
    // OnColumnShow. An entry whose cell has a text by then (a write gave it) is passed over.
    struct WaitingTimes
    {
        uint32_t mItemId;
        int64_t mCreated;
        int64_t mModified; // 0: no text
    };
    std::vector<WaitingTimes> mWaitingTimes;
    void ShowWaitingTimes();
    // Drops the entries that no row waits for any more, once they far outnumber the rows.
    void DropSettledWaitingTimes();
    void ForgetSortedChildren(const wxTreeItemId& parent);
    std::unordered_map<void*, SortedChildren> mSortedChildren;
};

// In test mode, the selection of a list for outside test drivers: the count, then per selected node its
// level, title and type, tab-separated, one line each. Nothing outside test mode.
void WriteAutoTestSelection(CTreeListCtrl* list);

} // namespace Korvel
