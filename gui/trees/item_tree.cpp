// The item list: nodes, id maps, attributes, icons and sorted insertion.
#include "item_tree.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include <algorithm>
#include <ctime>
#include <unordered_set>

#include "storix/db_backend.h"
#include "storix/item_set_normalizer.h"
#include "kv_app.h"
#include "error_boxes.h"
#include "label_formatting.h"
#include "logger.h"
#include "plugin_manager.h"
#include "settings.h"
#include "storix/result_info.h"
#include "theme_colours.h"

namespace Korvel
{

namespace
{

// The back end's read and write masks that the lists use.

// The display name that a loaded data-type plug-in gives its type id. The program creates the plug-in
// manager at start-up, before any list exists; without one there is no name to find.
std::optional<std::wstring> DataTypeDisplayName(const std::wstring& typeId)
{
    CPluginManager* manager = CPluginManager::Existing();
    if (!manager)
        return std::nullopt;
    for (const auto& entry : manager->GetPlugins())
    {
        // Both parts of the key are compared, because a plug-in of another flavor may carry the
        // same type id; the first match ends the search.
        if (entry.first.mFlavor == FLAVOR_DATATYPE && entry.first.mTypeId == typeId)
            return entry.first.mDisplayName.ToStdWstring();
    }
    return std::nullopt;
}

wxColour ToWx(const CLabelColour& c)
{
    // A colour not marked valid becomes a default wxColour, whose IsOk() is false, rather than
    // black.
    return c.mValid ? wxColour(c.mRed, c.mGreen, c.mBlue) : wxColour();
}

// The six built-in pictures, drawn so that no artwork files are needed.
wxBitmap DrawBuiltInImage(int index)
{
    // White is the transparent colour here: the background is cleared to white and the mask made
    // at the end takes out each pure white pixel. A new picture that needs visible white has to
    // use a near shade.
    wxBitmap bmp(16, 16);
    wxMemoryDC dc(bmp);
    // Whole pixels only: smoothed edges would blend with the masked white and show as a fringe.
    if (wxGraphicsContext* gc = dc.GetGraphicsContext())
        gc->SetAntialiasMode(wxANTIALIAS_NONE);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxColour grey(110, 110, 110);
    switch (index)
    {
    case IMAGE_ROOT: // a small house
    {
        dc.SetPen(wxPen(grey));
        dc.SetBrush(wxBrush(wxColour(200, 80, 60)));
        const wxPoint roof[] = {{1, 8}, {8, 1}, {15, 8}};
        dc.DrawPolygon(3, roof);
        dc.SetBrush(wxBrush(wxColour(240, 220, 170)));
        dc.DrawRectangle(3, 8, 10, 7);
        dc.SetBrush(wxBrush(wxColour(120, 80, 40)));
        dc.DrawRectangle(7, 10, 3, 5);
        break;
    }
    case IMAGE_NO_ICON:  // a blank page
    case IMAGE_REVISION: // a page with a clock
        dc.SetPen(wxPen(grey));
        // 254 is one step short of pure white, so the page looks white but does not match the mask
        // colour and stays opaque.
        dc.SetBrush(wxBrush(wxColour(254, 254, 254)));
        dc.DrawRectangle(3, 1, 10, 14);
        if (index == IMAGE_REVISION)
        {
            // The clock is drawn over the finished page, with its centre at (9, 10) and a radius
            // of 5, so it covers the lower part of the page and sticks out a little to the right.
            dc.SetBrush(wxBrush(wxColour(250, 230, 120)));
            dc.DrawCircle(9, 10, 5);
            dc.SetPen(*wxBLACK_PEN);
            dc.DrawLine(9, 10, 9, 7);
            dc.DrawLine(9, 10, 11, 10);
        }
        break;
    case IMAGE_DELETED: // a black cross
        dc.SetPen(wxPen(*wxBLACK, 3));
        dc.DrawLine(3, 3, 13, 13);
        dc.DrawLine(13, 3, 3, 13);
        break;
    case IMAGE_UNCHECKED:
    case IMAGE_CHECKED:
        dc.SetPen(wxPen(grey));
        dc.SetBrush(wxBrush(wxColour(254, 254, 254)));
        dc.DrawRectangle(2, 2, 12, 12);
        if (index == IMAGE_CHECKED)
        {
            dc.SetPen(wxPen(*wxBLACK, 2));
            dc.DrawLine(4, 8, 7, 11);
            dc.DrawLine(7, 11, 12, 4);
        }
        break;
    }
    // The bitmap has to leave the device context before a mask is made from it, since a bitmap
    // still selected for drawing must not be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    bmp.SetMask(new wxMask(bmp, *wxWHITE));
    // The black cross would vanish on a dark list.
    return Theme::Themed(bmp);
}

// The picture of a database icon; an icon that does not decode gives an image that is not ok.
wxImage DecodeIcon(const Icon& icon)
{
    const CBlob& bytes = icon.GetImage();
    // The stream reads straight from the icon's bytes without copying them, so the icon has to
    // outlive the decoding, as it does within this call.
    wxMemoryInputStream in(bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
    wxImage image;
    wxLogNull quiet; // an icon that does not decode is shown as the house
    image.LoadFile(in, wxBITMAP_TYPE_ANY);
    return image;
}

// The data-type plug-ins' property that holds their picture.
constexpr int kDataTypeIconProperty = 1;

wxString UntitledText()
{
    return _("[untitled]");
}

} // namespace

CItemTree::CItemTree(CDbBackend* db, wxWindow* parent, const wxString& treeName, wxWindowID id,
                     const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : CCustomizableTree(parent, id, treeName, pos, size, style, name), mDb(db)
{
    KV_ENTRY("Korvel::CItemTree::CItemTree");
    mImageList = new wxImageList(16, 16, true, 1);
    // The control gets the same list object that mImageList points to, so images added later
    // through mImageList can be shown by their index at once. Nothing in this class deletes the
    // list.
    AssignImageList(mImageList);
    LoadDbIcons();

    struct Column
    {
        const char* iname;
        wxString title;
        int width;
        int align;
        bool shown;
        bool editable;
    };
    // The internal names are the keys that FindRowColumns, OnColumnShow and WriteAutoTestSelection
    // look columns up by, so a renamed one has to change there too. The titles are translated and
    // serve for display alone.
    const Column columns[] = {
        {"Label", _("Title"), 280, wxALIGN_LEFT, true, true},
        {"DateCreated", _("Date created"), 130, wxALIGN_LEFT, false, false},
        {"DateModified", _("Date modified"), 130, wxALIGN_LEFT, false, false},
        {"Type", _("Type"), 80, wxALIGN_LEFT, true, false},
        {"Author", _("Author"), 100, wxALIGN_LEFT, false, false},
        {"Size", _("Size"), 65, wxALIGN_RIGHT, false, false},
    };
    for (const Column& c : columns)
    {
        AddColumn(c.title, c.iname, c.width, c.align, c.shown);
        // AddColumn appends, so the column just added is the last one; the two setters below need
        // its index.
        const int index = GetColumnCount() - 1;
        SetColumnEditable(index, c.editable);
        SetColumnAlignment(index, c.align);
    }
    SetLineSpacing(0);
    ShouldDrawReferenceIcons(ReadSettingLong(L"MarkReferences") != 0);
}

CItemTree::~CItemTree()
{
    KV_ENTRY("Korvel::CItemTree::~CItemTree");
}

void CItemTree::AddKvRoot(const wxString& text)
{
    KV_ENTRY("Korvel::CItemTree::AddKvRoot");
    mRoot = AddRoot(text, IMAGE_ROOT, -1);
    // The root is paired with id 0 before it is expanded, so items whose parent id is 0 find it
    // through GetNode as soon as anything inserts them.
    AddItemToMaps(0, mRoot);
    SetItemHasChildren(mRoot, true);
    Expand(mRoot);
}

std::vector<wxTreeItemId> CItemTree::ChildNodes(const wxTreeItemId& node) const
{
    // The result is a separate list, so a caller can change the maps or go down into a child
    // without disturbing the cookie of a running enumeration.
    std::vector<wxTreeItemId> children;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = GetFirstChild(node, cookie); c.IsOk(); c = GetNextChild(node, cookie))
        children.push_back(c);
    return children;
}

wxTreeItemId CItemTree::InsertKvItem(const Item& item, const wxTreeItemId& previous, InsertMode mode)
{
    const wxTreeItemId existing = GetNode(item.ItemId_());
    if (existing.IsOk())
        return existing;
    // Parents have to be inserted before their children. An item whose parent has no node is
    // refused with an invalid node, and neither the maps nor the control change.
    const wxTreeItemId parent = GetNode(item.ParentId_());
    if (!KV_CHECK(parent.IsOk(), "parent.IsOk()"))
        return wxTreeItemId();
    wxString text = item.KeyText_();
    if (text.empty())
    {
        KV_LOG(LOG_DEBUG) << "No label"; // row detail: a list of untitled items writes none
        text = UntitledText();
    }
    wxTreeItemId node;
    // INSERT_LAST_UNSORTED wins over the parent's sort mode. Otherwise a sorted parent decides the
    // place itself and ignores both the requested mode and `previous`. Under an unsorted parent,
    // INSERT_AFTER with an invalid `previous` ends as an append.
    if (mode == INSERT_LAST_UNSORTED)
        node = AppendItem(parent, text, -1, -1);
    else if (IsSortedMode(GetItemProperties(item.ParentId_()).mSortMode))
    {
        node = InsertKvItem_Sorted(item, parent);
        if (!node.IsOk())
            return node;
    }
    else if (mode == INSERT_FIRST)
        node = PrependItem(parent, text, -1, -1);
    else if (mode == INSERT_AFTER && previous.IsOk())
        node = InsertItem(parent, previous, text, -1, -1);
    else
        node = AppendItem(parent, text, -1, -1);

    // These placements did not go through the sorted insertion, so a kept record of the parent's
    // children would lack the new node. The sorted branch updates its own record and must not lose
    // it here.
    if (mode == INSERT_LAST_UNSORTED || !IsSortedMode(GetItemProperties(item.ParentId_()).mSortMode))
        ForgetSortedChildren(parent);
    SetItemHasChildren(parent, true);
    SetItemHasChildren(node, item.HasChildren_());
    if (item.DataType_() == kReferenceDataType)
        SetItemReference(node, true);
    // The pair has to exist before SetItemAttributes runs, because that call finds the node by the
    // item id and does nothing when there is none.
    AddItemToMaps(item.ItemId_(), node);
    SetItemAttributes(item, -1);
    return node;
}

std::optional<NodeSortKey> CItemTree::SortKeyOf(const wxTreeItemId& node, int sortMode)
{
    // The subscript adds an empty key for a node not met before. Such a key is not known for the
    // mode, so the read below follows; after a failed read it stays unknown and the next request
    // tries again.
    NodeSortKey& key = mSortKeys[node.GetID()];
    if (key.KnownFor(sortMode))
        return key;
    Item read;
    const Result r = mDb->ReadItem(GetNodeItemId(node), read, ItemRead::kProperties);
    if (IsError(r))
    {
        ShowError2(this, r);
        return std::nullopt;
    }
    // One read fills in both the title and the time, whichever the mode asked for. The title may
    // differ from the one known before, so an order of the siblings built on it can no longer be
    // relied on.
    key = {true, read.KeyText_(), true, read.TimeModified_()};
    ForgetSortedChildren(GetItemParent(node));
    return key;
}

void CItemTree::ForgetSortedChildren(const wxTreeItemId& parent)
{
    if (parent.IsOk())
        mSortedChildren.erase(parent.GetID());
}

CItemTree::SortedChildren* CItemTree::SortedChildrenOf(const wxTreeItemId& parent, int sortMode)
{
    // A parent has at most one record, made for one sort mode. A request with another mode
    // discards it, since the same children are ordered differently by title and by time.
    auto found = mSortedChildren.find(parent.GetID());
    if (found != mSortedChildren.end() && found->second.mMode == sortMode)
        return &found->second;
    if (found != mSortedChildren.end())
        mSortedChildren.erase(found);
    SortedChildren built{sortMode, {}, {}};
    built.mNodes.reserve(GetChildrenCount(parent, false));
    built.mKeys.reserve(GetChildrenCount(parent, false));
    // Each key is compared with its left neighbour only, which is enough to prove the whole order.
    // Equal neighbours pass: the titles A, B, B give a record, while A, C, B give a null pointer
    // because the last key is less than the one before it.
    const NodeSortKey* previous = nullptr;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = GetFirstChild(parent, cookie); c.IsOk(); c = GetNextChild(parent, cookie))
    {
        auto key = mSortKeys.find(c.GetID());
        // An unknown key would need a read, a decrease breaks the halving: the walk decides then.
        if (key == mSortKeys.end() || !key->second.KnownFor(sortMode) ||
            (previous && SortKeyLess(key->second, *previous, sortMode)))
            return nullptr;
        previous = &key->second;
        built.mNodes.push_back(c.GetID());
        built.mKeys.push_back(&key->second);
    }
    // The address stays good while other parents get records, because an unordered_map does not
    // move its elements when it grows. It ends when this parent's record is erased.
    return &(mSortedChildren[parent.GetID()] = std::move(built));
}

wxTreeItemId CItemTree::PlaceAt(const wxTreeItemId& parent, size_t index, const wxTreeItemId& previous,
                                const wxString& text)
{
    // The end is tested first because a walk past all siblings leaves `previous` one short. With
    // three children and index 3 the walk last fetched child 2, so `previous` is child 1; the last
    // child is the right neighbour. In an empty parent both index and count are 0 and the row is
    // prepended.
    const size_t count = GetChildrenCount(parent, false);
    if (index == count && count > 0)
        return InsertItem(parent, GetLastChild(parent), text, -1, -1);
    if (index == 0)
        return PrependItem(parent, text, -1, -1);
    return InsertItem(parent, previous, text, -1, -1);
}

wxTreeItemId CItemTree::InsertKvItem_Sorted(const Item& item, const wxTreeItemId& parent)
{
    const int sortMode = GetItemProperties(item.ParentId_()).mSortMode;
    KV_CHECK(IsSortedMode(sortMode),
             "sortMode!=ItemProperties::SORT_UNKNOWN && sortMode!=ItemProperties::SORT_MANUAL");
    const wxString text = item.KeyText_();
    const NodeSortKey newKey = SortKeyOfItem(item);

    // There are two ways to the same place: with a record of known, ordered keys the index is
    // found without touching the database; without one, the siblings are visited in turn and
    // missing keys are read.
    if (SortedChildren* sorted = SortedChildrenOf(parent, sortMode))
    {
        // The index counts the siblings that stay in front of the new row. With at = 2 the row
        // goes after mNodes[1], and its node and key then enter both vectors at position 2, so the
        // record matches the control without being built again. At 0 there is no left neighbour to
        // pass.
        const size_t at = SortedInsertIndexInOrder(item, sortMode, sorted->mKeys);
        const wxTreeItemId node =
            PlaceAt(parent, at, at > 0 ? wxTreeItemId(sorted->mNodes[at - 1]) : wxTreeItemId(), text);
        // The key is stored in the map first and the record points to that entry, not to the local
        // newKey, which ends with this call. Entries of an unordered_map keep their address when
        // others are added.
        NodeSortKey& stored = mSortKeys[node.GetID()];
        stored = newKey;
        if (newKey.KnownFor(sortMode))
        {
            sorted->mNodes.insert(sorted->mNodes.begin() + static_cast<long>(at), node.GetID());
            sorted->mKeys.insert(sorted->mKeys.begin() + static_cast<long>(at), &stored);
        }
        else
            ForgetSortedChildren(parent);
        return node;
    }

    // The walk asks for the siblings in order, so a cursor over the children serves it without a list.
    wxTreeItemIdValue cookie;
    wxTreeItemId previous;
    wxTreeItemId current;
    size_t reached = 0;
    const std::optional<size_t> at = SortedInsertIndex(item, sortMode, GetChildrenCount(parent, false),
                                                       [&](size_t i) -> std::optional<NodeSortKey>
                                                       {
                                                           // The cursor only moves forward, so the indexes must
                                                           // not go back. `reached` counts the children fetched
                                                           // so far: a request for i = 0 takes the first child
                                                           // and leaves `previous` invalid, and one for i = 2
                                                           // ends with child 2 in `current` and child 1 in
                                                           // `previous`. Asking for the same index again
                                                           // fetches nothing.
                                                           for (; reached <= i; ++reached)
                                                           {
                                                               previous = current;
                                                               current = reached == 0
                                                                             ? GetFirstChild(parent, cookie)
                                                                             : GetNextChild(parent, cookie);
                                                           }
                                                           return SortKeyOf(current, sortMode);
                                                       });
    // A sibling's key could not be read, and SortKeyOf has already reported it. No node has been
    // made at this point, so the list is unchanged.
    if (!at)
        return wxTreeItemId();
    // The walk stopped at sibling `at` (current), right after `previous`.
    const wxTreeItemId node = PlaceAt(parent, *at, previous, text);
    // Without this, the next sorted insertion under the parent would have to read the new row from
    // the database.
    mSortKeys[node.GetID()] = newKey;
    return node;
}

void CItemTree::RememberSortKey(const Item& item, const wxTreeItemId& node, int changeMask, bool forgetSorted)
{
    // Changed where it is stored, with one look-up: every row of a filled folder comes here.
    const auto [found, added] = mSortKeys.try_emplace(node.GetID());
    NodeSortKey& key = found->second;
    // The parent's record is dropped only on a real change. After a sorted insertion has stored
    // this same key, the attributes of the new row change nothing here, so the record just
    // extended survives for the next insertion.
    bool changed = added;
    if (changeMask & ItemWrite::kKeyText)
    {
        // An empty title counts as not known, so a sort by title reads it from the database when
        // it needs it.
        const bool known = !item.KeyText_().empty();
        if (key.mTitleKnown != known || key.mTitle != item.KeyText_())
        {
            key.mTitleKnown = known;
            key.mTitle = item.KeyText_();
            changed = true;
        }
    }
    // A time of 0 means that the writer passed none. A title change alone therefore leaves a known
    // time as it is, while a content write without a time makes it unknown: a stored 500 is no
    // longer used, and the next sort by time reads the new value.
    if (item.TimeModified_() != 0)
    {
        if (!key.mTimeKnown || key.mTimeModified != item.TimeModified_())
        {
            key.mTimeKnown = true;
            key.mTimeModified = item.TimeModified_();
            changed = true;
        }
    }
    else if ((changeMask & ItemWrite::kBlob) && key.mTimeKnown)
    {
        key.mTimeKnown = false; // the back end has set a new time that the writer did not pass
        changed = true;
    }
    if (changed && forgetSorted)
        ForgetSortedChildren(GetItemParent(node));
}

CItemTree::RowColumns CItemTree::FindRowColumns() const
{
    RowColumns columns;
    columns.mCreated = ColByIname(L"DateCreated");
    columns.mModified = ColByIname(L"DateModified");
    columns.mAuthor = ColByIname(L"Author");
    columns.mSize = ColByIname(L"Size");
    columns.mType = ColByIname(L"Type");
    // The index is tested first because ColByIname's result is negative for a list that lacks the
    // column, and such a column counts as hidden.
    columns.mCreatedShown = columns.mCreated >= 0 && IsColumnShown(columns.mCreated);
    columns.mModifiedShown = columns.mModified >= 0 && IsColumnShown(columns.mModified);
    return columns;
}

void CItemTree::SetItemAttributes(const Item& item, int changeMask)
{
    const wxTreeItemId node = GetNode(item.ItemId_());
    if (node.IsOk())
        ShowAttributes(node, item, changeMask, FindRowColumns(), false);
}

wxTreeItemId CItemTree::AppendNewRow(const wxTreeItemId& parent, Item& item, const RowColumns& columns)
{
    if (!KV_CHECK(!GetNode(item.ItemId_()).IsOk(), "!GetNode(item.ItemId_()).IsOk()"))
        return wxTreeItemId();
    // The limit keeps the cleaning cheap. With 1000 pairs in the map it runs once there are more
    // than 3024 entries and leaves at most one per item with a row, so at least 2024 further rows
    // have to be added before it runs again at that size.
    if (mWaitingTimes.size() > 2 * CNodeMap::PairCount() + 1024)
        DropSettledWaitingTimes();
    // The row takes the title over unless the sort key needs it below.
    std::wstring title;
    // The item's title may be moved out here because a new row's title is not set again by
    // ShowAttributes. When sort keys are remembered it is copied instead, since RememberSortKey
    // still reads it from the item.
    if (item.KeyText_().empty())
        title = UntitledText().ToStdWstring();
    else if (mRememberSortKeys)
        title = item.KeyText_();
    else
        title = std::move(item.KeyText_());
    const wxTreeItemId node = AppendItemTakingText(parent, std::move(title));
    if (item.HasChildren_())
        SetItemHasChildren(node, true);
    if (item.DataType_() == kReferenceDataType)
        SetItemReference(node, true);
    AddItemToMaps(item.ItemId_(), node);
    ShowAttributes(node, item, -1, columns, true);
    return node;
}

void CItemTree::ShowAttributes(const wxTreeItemId& node, const Item& item, int changeMask,
                               const RowColumns& columns, bool newRow)
{
    // For a new row the parent's record is left alone here; the caller forgets it once after the
    // whole batch instead of once per row.
    if (mRememberSortKeys)
        RememberSortKey(item, node, changeMask, !newRow);

    // 0: no text for the modification time.
    const int64_t modified = item.TimeModified_() != 0              ? item.TimeModified_()
                             : (changeMask & ItemWrite::kBlob) != 0 ? std::time(nullptr)
                                                                    : 0;
    const int64_t created = item.TimeCreated_() != 0 ? item.TimeCreated_() : std::time(nullptr);
    // A local time's text costs more than the rest of a row: a new row keeps the times of a hidden date
    // column until the column is shown.
    const bool waitCreated = newRow && !columns.mCreatedShown;
    const bool waitModified = newRow && !columns.mModifiedShown;
    // One entry holds both times even if only one column is hidden. The cell of the shown column
    // gets its text below and is passed over later, when the entry is used for the other one.
    if (waitCreated || waitModified)
        mWaitingTimes.push_back({item.ItemId_(), created, modified});
    if (modified != 0 && !waitModified)
        SetItemText(node, columns.mModified, mModifiedText.Format(modified));
    if (!waitCreated)
        SetItemText(node, columns.mCreated, mCreatedText.Format(created));

    // A partial record leaves the fields it does not carry empty, so an empty author, and likewise
    // an empty data type below, keeps the text the cell already has.
    if (!item.Author_().empty())
        SetItemText(node, columns.mAuthor, item.Author_());

    const CBlob& data = item.Data_();
    // Content that came with the item gives its size for free. Otherwise the size costs a query
    // per row, which is made only while the column is visible; a hidden column's cells stay empty
    // and OnColumnShow fills them.
    if (data.GetData() != nullptr && data.GetLength() != 0)
        SetItemText(node, columns.mSize, FormatBlobSize(data.GetLength()));
    else if (IsColumnShown(columns.mSize))
        SetItemText(node, columns.mSize, FormatBlobSize(static_cast<int>(ContentSize(item.ItemId_()))));

    if (!item.DataType_().empty())
        SetItemText(node, columns.mType, TypeText(item.DataType_()));

    if (changeMask & ItemWrite::kIconId)
    {
        // The data type's picture is looked for only when the item names no icon of its own. An
        // icon that is named but cannot be shown gives no index, and MainImageIndex makes the
        // final choice from the status and both results.
        const std::optional<int> index = IconImage(item.IconId_());
        const std::optional<int> typeImage =
            item.IconId_() == 0 ? DataTypeImage(item, changeMask != -1) : std::nullopt;
        SetItemImage(node, MainImageIndex(item.Status_(), item.IconId_(), index, typeImage));
    }
    // A new row has its title from the append, and no bold or colours to take back.
    if ((changeMask & ItemWrite::kKeyText) && !newRow)
        SetItemText(node, item.KeyText_().empty() ? UntitledText() : wxString(item.KeyText_()));
    if ((changeMask & ItemWrite::kFormatting) && !(newRow && item.Formatting_().empty()))
    {
        // The system colours are looked up only for a node that needs them back.
        auto defaultText = [] { return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT); };
        auto defaultBack = [] { return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW); };
        if (!item.Formatting_().empty())
        {
            CLabelFormatting f;
            // Formatting that does not parse leaves the node's bold state and colours as they
            // were.
            if (f.FromString(item.Formatting_()))
            {
                const uint32_t mask = f.GetMask();
                SetItemBold(node, (mask & CLabelFormatting::MASK_BOLD) != 0);
                // A colour missing from the mask has to be taken back if an earlier formatting set
                // one. IsOk() on the node's colour tells whether it has one of its own, so
                // untouched nodes skip the system colour look-up. The background below follows the
                // same rule.
                if (mask & CLabelFormatting::MASK_FORECOLOR)
                    SetItemTextColour(node, ToWx(f.GetForeColor()));
                else if (GetItemTextColour(node).IsOk())
                    SetItemTextColour(node, defaultText());
                if (mask & CLabelFormatting::MASK_BACKCOLOR)
                    SetItemBackgroundColour(node, ToWx(f.GetBackColor()));
                else if (GetItemBackgroundColour(node).IsOk())
                    SetItemBackgroundColour(node, defaultBack());
            }
        }
        else
        {
            if (IsBold(node))
                SetItemBold(node, false);
            if (GetItemTextColour(node).IsOk())
                SetItemTextColour(node, defaultText());
            if (GetItemBackgroundColour(node).IsOk())
                SetItemBackgroundColour(node, defaultBack());
        }
    }
}

uint32_t CItemTree::ContentSize(uint32_t itemId)
{
    uint32_t size = 0;
    mDb->GetBlobSize(itemId, size);
    return size;
}

ItemProperties& CItemTree::GetItemProperties(uint32_t itemId)
{
    // Made at the first ask: most rows of a filled folder never have their sort mode set or read.
    return mItemProps[itemId];
}

void CItemTree::DeleteKvBranch(uint32_t itemId)
{
    KV_ENTRY("Korvel::CItemTree::DeleteKvBranch");
    const wxTreeItemId node = GetNode(itemId);
    if (!node.IsOk())
    {
        KV_LOG(1) << "Ignored; item does not exist in the tree";
        return;
    }
    // The order matters: the pairs of the descendants are found by walking the nodes, and the
    // parent is asked of the node, so both have to happen before Delete destroys it.
    DeleteChildrenFromMap(node, node);
    DeleteItemFromMaps(node);
    const wxTreeItemId parent = GetItemParent(node);
    ForgetSortedChildren(parent);
    Delete(node);
    // When the last child goes, the parent loses its expander too. With siblings 4 and 5, deleting
    // 4 leaves it and deleting 5 removes it.
    if (parent.IsOk() && GetChildrenCount(parent, false) == 0)
        SetItemHasChildren(parent, false);
}

void CItemTree::DeleteChildren(const wxTreeItemId& node)
{
    if (!KV_CHECK(node.IsOk(), "wxId.IsOk()"))
        return;
    DeleteChildrenFromMap(node, node);
    // The record of this parent points to the children's sort keys, which the step before has just
    // erased, so it has to go as well.
    ForgetSortedChildren(node);
    // The qualified name is needed: this class's method hides the base one, and a plain call would
    // call itself without end.
    CTreeListCtrl::DeleteChildren(node);
}

void CItemTree::ClearItems()
{
    KV_ENTRY("Korvel::CItemTree::ClearItems");
    if (!mRoot.IsOk())
        return;
    UnselectAll();
    // Every pair goes: the maps are emptied at once rather than pair by pair along the tree, and the
    // nodes go with the root in one walk.
    DeleteRoot();
    // The four containers go together with the nodes. Keys and records are stored by node address,
    // and a later node may get the same address and would inherit a stranger's data; the sorted
    // records also point into mSortKeys.
    CNodeMap::Clear();
    mSortKeys.clear();
    mSortedChildren.clear();
    mWaitingTimes.clear();
    // An invalid root marks the list as empty: a second ClearItems returns early, and AddKvRoot
    // can start the list again.
    mRoot = wxTreeItemId();
}

void CItemTree::ClearAll()
{
    // The nodes are removed before the images, so no row is left holding an index into the old
    // image list.
    ClearItems();
    ResetIcons();
    mItemProps.clear();
}

void CItemTree::ResetIcons()
{
    CIconMap::Clear();
    mIconsRead.clear();
    mDataTypeImages.clear();
    mTypeTexts.clear();
    // Both shortcuts point at elements of the maps cleared just above and would dangle if they
    // were kept.
    mLastTypeImage = nullptr;
    mLastTypeText = nullptr;
    mImageList->RemoveAll();
    // The loop has to start with an empty list and run in order, because the IMAGE_ constants are
    // used directly as image indexes. Images added afterwards follow from BUILT_IN_IMAGE_COUNT on.
    for (int i = 0; i < BUILT_IN_IMAGE_COUNT; ++i)
        mImageList->Add(DrawBuiltInImage(i));
}

void CItemTree::LoadDbIcons()
{
    KV_ENTRY("Korvel::CItemTree::LoadDbIcons");
    // Without an open database the images already in the list are left untouched.
    if (!mDb->IsDatabaseOpened())
        return;
    ResetIcons();
    std::vector<Icon> icons;
    const Result r = mDb->GetAllIcons(icons);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    // A picture that does not decode is ignored by AddKvIcon, so its id gets no image and the
    // remaining icons are still added.
    for (const Icon& icon : icons)
        AddKvIcon(DecodeIcon(icon), icon.GetIconId());
}

Result CItemTree::LoadDbIcon(uint32_t iconId)
{
    KV_ENTRY("Korvel::CItemTree::LoadDbIcon");
    // The id is noted before the read, so a failed read or an undecodable picture also counts as
    // tried. IconImage relies on this to ask only once.
    mIconsRead.insert(iconId);
    Icon icon;
    const Result r = mDb->GetIcon(iconId, icon);
    if (!IsError(r))
        AddKvIcon(DecodeIcon(icon), iconId);
    return r;
}

std::optional<int> CItemTree::IconImage(uint32_t iconId)
{
    if (iconId == 0)
        return std::nullopt;
    // If icon 7 cannot be decoded and a thousand rows use it, the first row reads it and the other
    // rows find it in mIconsRead and go on without an image. ResetIcons empties that set and so
    // allows a new attempt.
    if (!CIconMap::TestWxId(iconId) && mIconsRead.count(iconId) == 0 && mDb->IsDatabaseOpened())
    {
        // Shown as the house when it cannot be had; the list goes on without a box per row.
        const Result r = LoadDbIcon(iconId);
        if (IsError(r))
            KV_LOG(LOG_WARNING) << "Icon " << iconId << " not read: " << CResultInfo().GetDescription(r);
    }
    return CIconMap::TestWxId(iconId) ? std::optional<int>(CIconMap::GetWxId(iconId)) : std::nullopt;
}

const wxString& CItemTree::TypeText(const std::wstring& dataType)
{
    // Siblings mostly share their data type: the last one found answers without a search of the map.
    if (mLastTypeText && mLastTypeText->first == dataType)
        return mLastTypeText->second;
    auto known = mTypeTexts.find(dataType);
    // The text is kept even when no plug-in gives a name, so a plug-in loaded later changes it
    // only after ResetIcons has cleared the map.
    if (known == mTypeTexts.end())
        known = mTypeTexts.emplace(dataType, TypeColumnText(dataType, DataTypeDisplayName)).first;
    // A std::map does not move its elements on insertion, so the pointer stays good until the map
    // is cleared.
    mLastTypeText = &*known;
    return known->second;
}

const wxString& CItemTree::TimeText::Format(int64_t secondsSince1970)
{
    // mKnown is needed because mSeconds starts at 0, which would otherwise match a first request
    // for time 0 and return an empty text. The returned reference is overwritten by the next
    // different time, so callers use it at once.
    if (!mKnown || mSeconds != secondsSince1970)
    {
        mText = FormatItemTime(secondsSince1970);
        mSeconds = secondsSince1970;
        mKnown = true;
    }
    return mText;
}

std::optional<int> CItemTree::DataTypeImage(const Item& item, bool partial)
{
    const std::wstring* dataType = &item.DataType_();
    // A write of the icon alone names no data type; a whole record without one has none.
    std::wstring readType;
    if (dataType->empty() && partial && item.ItemId_() != 0 && mDb->IsDatabaseOpened())
    {
        Item read;
        // A failed read leaves readType empty, and the item then simply has no data type picture.
        if (!IsError(mDb->ReadItem(item.ItemId_(), read, ItemRead::kDataType)))
            readType = std::move(read.DataType_());
        dataType = &readType;
    }
    if (dataType->empty())
        return std::nullopt;
    if (mLastTypeImage && mLastTypeImage->first == *dataType)
        return mLastTypeImage->second;
    const auto known = mDataTypeImages.find(*dataType);
    // A data type without a picture is stored too, as an empty optional, so its plug-in is not
    // asked again for each row.
    if (known != mDataTypeImages.end())
    {
        mLastTypeImage = &*known;
        return known->second;
    }
    std::optional<int> index;
    CPluginManager* manager = CPluginManager::Existing();
    void* value = nullptr;
    if (manager && manager->GetPluginProperty(*dataType, FLAVOR_DATATYPE, kDataTypeIconProperty, &value) &&
        value)
    {
        // The picture is copied before the plug-in's object is handed back to the manager. wxImage
        // counts references to its pixels, so the copy stays usable after that, and the scaling
        // works on the copy.
        wxImage image = *static_cast<wxImage*>(value);
        manager->Delete(*dataType, value);
        if (image.IsOk())
        {
            if (image.GetWidth() != 16 || image.GetHeight() != 16)
                image.Rescale(16, 16, wxIMAGE_QUALITY_HIGH);
            const wxBitmap bmp(image);
            // A mask or alpha channel in the picture is kept as it is; a picture with neither gets
            // white as its transparent colour.
            index =
                image.HasMask() || image.HasAlpha() ? mImageList->Add(bmp) : mImageList->Add(bmp, *wxWHITE);
        }
    }
    mLastTypeImage = &*mDataTypeImages.emplace(*dataType, index).first;
    return index;
}

void CItemTree::AddKvIcon(const wxImage& image, uint32_t iconId)
{
    // The first image for an id wins. To show a changed picture under the same id, the old pair
    // has to be removed with RemoveKvIcon first.
    if (CIconMap::TestWxId(iconId) || !image.IsOk())
        return;
    const wxBitmap bmp(image);
    const int index =
        image.HasMask() || image.HasAlpha() ? mImageList->Add(bmp) : mImageList->Add(bmp, *wxWHITE);
    CIconMap::AddKvWxPair(iconId, index);
}

void CItemTree::RemoveKvIcon(uint32_t iconId)
{
    CIconMap::DeleteKvWxPair(iconId);
}

Result CItemTree::NormalizerFromSelection(CItemSetNormalizer& normalizer)
{
    wxArrayTreeItemIds selection;
    GetSelections(selection);
    for (const wxTreeItemId node : selection)
    {
        // The first error stops the loop; the items added before it stay in the normalizer.
        const Result r = normalizer.AddItem(GetNodeItemId(node));
        if (IsError(r))
            return r;
    }
    return Result(RESULT_OK);
}

Result CItemTree::SelectedBranchRoots(std::vector<uint32_t>& roots)
{
    CItemSetNormalizer normalizer(gDb);
    const Result r = NormalizerFromSelection(normalizer);
    if (IsError(r))
        return r;
    normalizer.GetResult(roots);
    return r;
}

void CItemTree::SelectItemById(uint32_t itemId)
{
    const wxTreeItemId node = GetNode(itemId);
    if (!KV_CHECK(node.IsOk(), "node.IsOk()"))
        return;
    SelectItem(node, wxTreeItemId(), true, true);
}

void CItemTree::AddItemToMaps(uint32_t itemId, const wxTreeItemId& node)
{
    CNodeMap::AddKvWxPair(itemId, node);
}

void CItemTree::DeleteItemFromMaps(const wxTreeItemId& node)
{
    if (!KV_CHECK(node.IsOk(), "wxid.IsOk()"))
        return;
    // The entries keyed by this node's address must not outlive it. The record of its parent still
    // points to the erased key, so a caller that keeps the parent has to forget that record, as
    // DeleteKvBranch and DeleteChildren do.
    mSortKeys.erase(node.GetID());
    mSortedChildren.erase(node.GetID());
    CNodeMap::DeleteWxKvPair(node);
}

void CItemTree::DeleteChildrenFromMap(const wxTreeItemId& node, const wxTreeItemId& top)
{
    // Descendants go before their parent and `top` itself stays. For top 5 with child 7, which has
    // child 9, the pair of 9 is dropped, then that of 7. Only the maps change here; the nodes
    // remain until the caller deletes them.
    for (const wxTreeItemId& child : ChildNodes(node))
        DeleteChildrenFromMap(child, top);
    if (node != top)
        DeleteItemFromMaps(node);
}

void CItemTree::SetColumnShown(int column, bool shown)
{
    // The base call comes first, because ShowWaitingTimes asks which columns are shown and would
    // otherwise still find this one hidden.
    CCustomizableTree::SetColumnShown(column, shown);
    if (shown)
        ShowWaitingTimes();
}

void CItemTree::ShowWaitingTimes()
{
    if (mWaitingTimes.empty())
        return;
    const RowColumns columns = FindRowColumns();
    if (!columns.mCreatedShown && !columns.mModifiedShown)
        return;
    // Only an item's latest entry counts: a row filled again later has its times of then.
    std::unordered_set<uint32_t> seen;
    // Going backwards meets the latest entry of an item first, and `seen` then skips the older
    // ones. If item 12 was added, removed and added again, its second pair of times is used.
    for (auto entry = mWaitingTimes.rbegin(); entry != mWaitingTimes.rend(); ++entry)
    {
        if (!seen.insert(entry->mItemId).second)
            continue;
        const wxTreeItemId node = GetNode(entry->mItemId);
        if (!node.IsOk())
            continue;
        // A cell with a text was given a later time by a write since.
        if (columns.mCreatedShown && GetItemText(node, columns.mCreated).empty())
            SetItemText(node, columns.mCreated, mCreatedText.Format(entry->mCreated));
        if (columns.mModifiedShown && entry->mModified != 0 && GetItemText(node, columns.mModified).empty())
            SetItemText(node, columns.mModified, mModifiedText.Format(entry->mModified));
    }
    // While one date column is still hidden the entries are kept for it. A repeated pass does no
    // harm, as filled cells are skipped.
    if (columns.mCreatedShown && columns.mModifiedShown)
        mWaitingTimes.clear();
}

void CItemTree::DropSettledWaitingTimes()
{
    // Keeps the latest entry of each item that still has a row, in their order.
    std::unordered_set<uint32_t> seen;
    std::vector<WaitingTimes> kept;
    for (auto entry = mWaitingTimes.rbegin(); entry != mWaitingTimes.rend(); ++entry)
    {
        if (seen.insert(entry->mItemId).second && GetNode(entry->mItemId).IsOk())
            kept.push_back(*entry);
    }
    // The walk collected the entries from newest to oldest. Turning them round restores the order
    // in which ShowWaitingTimes takes the last entry of an item as its latest.
    std::reverse(kept.begin(), kept.end());
    mWaitingTimes = std::move(kept);
}

void CItemTree::OnColumnShow(const wxString& internalName, bool shown)
{
    if (shown && (internalName == "DateCreated" || internalName == "DateModified"))
        ShowWaitingTimes();
    if (internalName != "Size" || !shown || !mDb->IsDatabaseOpened())
        return;
    if (!mRoot.IsOk())
    {
        KV_LOG(0) << "Empty";
        return;
    }
    const int col = ColByIname("Size");
    // The walk starts after the root, so the root gets no size, and it covers the nodes of every
    // level.
    for (wxTreeItemId node = GetNext(mRoot); node.IsOk(); node = GetNext(node))
    {
        // A size already shown came from the item's own content or an earlier query, so it is not
        // asked for again.
        if (!GetItemText(node, col).empty())
            continue;
        uint32_t size = 0;
        mDb->GetBlobSize(GetNodeItemId(node), size);
        SetItemText(node, col, FormatBlobSize(static_cast<int>(size)));
    }
}

void WriteAutoTestSelection(CTreeListCtrl* list)
{
    if (!gTestMode)
        return;
    gAutoTestConnFile_Selection.Clear();
    wxArrayTreeItemIds selection;
    list->GetSelections(selection);
    std::string text = std::to_string(selection.size()) + "\n";
    const int typeColumn = list->ColByIname("Type");
    for (const wxTreeItemId node : selection)
    {
        text += std::to_string(list->GetItemLevel(node)) + "\t" +
                LogUtf8(list->GetItemText(node).ToStdWstring()) + "\t";
        // A list without a Type column still writes the tab after the title, so each line keeps
        // three fields.
        if (typeColumn >= 0)
            text += std::string(list->GetItemText(node, typeColumn).mb_str(wxConvLibc));
        text += "\n";
    }
    gAutoTestConnFile_Selection << text;
}

} // namespace Korvel
