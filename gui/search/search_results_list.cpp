// The hit list of the search pages and the path dialog.
#include "search_results_list.h"

#include <algorithm>
#include <ctime>

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "add_remove_tags_dlg.h"
#include "item_tree_rules.h"
#include "kv_app.h"
#include "logger.h"
#include "search_host.h"
#include "storix/db_backend.h"
#include "storix/result_info.h"

namespace Korvel
{

// clang-format off
wxBEGIN_EVENT_TABLE(CSearchResultsList, CItemTree)
    EVT_TREE_ITEM_MENU(wxID_ANY, CSearchResultsList::OnTreeMenuShow)
    EVT_MENU(ID_ADD_REMOVE_TAGS, CSearchResultsList::OnAddRemoveTags)
    EVT_MENU(ID_CUT, CSearchResultsList::OnCut)
    EVT_MENU(ID_COPY, CSearchResultsList::OnCopy)
    EVT_MENU(ID_DELETE, CSearchResultsList::OnDelete)
    EVT_MENU(ID_DELETE_PERM, CSearchResultsList::OnDeletePerm)
wxEND_EVENT_TABLE()
// clang-format on

CSearchResultsList::CSearchResultsList(CDbBackend* db, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                       const wxSize& size, long style, const wxString& name)
    : CItemTree(db, parent, "SearchResultsList", id, pos, size, style, name)
{
    // The hits are appended in the order found and never placed by sort keys.
    mRememberSortKeys = false;
    const int before = GetColumnCount();
    AddColumn(_("State"), "ItemState", 50, wxALIGN_LEFT, false);
    mStateColumn = before;
    SetColumnEditable(mStateColumn, false);
    SetColumnAlignment(mStateColumn, wxALIGN_LEFT);
    SetCellMakers();
}

void CSearchResultsList::SetItemAttributes(const Item& item, int changeMask)
{
    CItemTree::SetItemAttributes(item, changeMask);
    // Most hits are normal items: only the others look for their node again.
    if (item.Status_() != Item::DELETED && item.Status_() != Item::REVISION)
        return;
    const wxTreeItemId node = GetNode(item.ItemId_());
    if (!node.IsOk())
        return;
    if (item.Status_() == Item::DELETED)
        SetItemText(node, mStateColumn, _("Deleted"));
    else if (item.Status_() == Item::REVISION)
        SetItemText(node, mStateColumn, _("Revision"));
}

bool CSearchResultsList::ShowsInOrder(const std::vector<Item>& hits) const
{
    const wxTreeItemId root = GetKvRoot();
    if (!root.IsOk() || GetChildrenCount(root, false) != hits.size())
        return false;
    wxTreeItemIdValue cookie;
    auto hit = hits.begin();
    for (wxTreeItemId node = GetFirstChild(root, cookie); node.IsOk();
         node = GetNextChild(root, cookie), ++hit)
    {
        if (GetNodeItemId(node) != hit->ItemId_() || GetChildrenCount(node, false) != 0)
            return false;
    }
    return true;
}

bool CSearchResultsList::IsPlainHit(const Item& hit)
{
    const CBlob& data = hit.Data_();
    return hit.Status_() == Item::NORMAL && hit.Formatting_().empty() && !hit.KeyText_().empty() &&
           (data.GetData() == nullptr || data.GetLength() == 0);
}

int CSearchResultsList::HitImage(const Item& hit)
{
    const std::optional<int> icon = IconImage(hit.IconId_());
    const std::optional<int> typeImage = hit.IconId_() == 0 ? DataTypeImage(hit, false) : std::nullopt;
    return MainImageIndex(hit.Status_(), hit.IconId_(), icon, typeImage);
}

void CSearchResultsList::ShowPlainHit(const wxTreeItemId& node, const Item& hit)
{
    SetItemTextView(node, GetMainColumn(), hit.KeyText_());
    SetItemImage(node, HitImage(hit));
    SetItemHasChildren(node, hit.HasChildren_());
    SetItemReference(node, hit.DataType_() == kReferenceDataType);
}

void CSearchResultsList::ShowHits(std::vector<Item>& hits)
{
    KV_ENTRY_ARGS("Korvel::CSearchResultsList::ShowHits", L"hits=" + std::to_wstring(hits.size()));
    // The hits are known by id before their rows are made: a row shown as any item is asks its size.
    mHitCells.clear();
    mHitIndex.clear();
    mHitCells.resize(hits.size());
    mHitIndex.reserve(hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
    {
        mHitCells[i].itemId = hits[i].ItemId_();
        mHitIndex.emplace_back(hits[i].ItemId_(), i);
    }
    // The hits mostly come in id order already.
    if (!std::is_sorted(mHitIndex.begin(), mHitIndex.end()))
        std::sort(mHitIndex.begin(), mHitIndex.end());
    // Read again when they are drawn, for this run's rows.
    mHitSizes.clear();
    mSizeChunksRead.assign((hits.size() + kSizeChunk - 1) / kSizeChunk, false);
    const int64_t now = std::time(nullptr);
    // A hit's values become its lazily made cells; the rows that need more than their title, picture and
    // marks (formatting, a state, content given with the hit, no title) are shown as any item is.
    size_t index = 0;
    const auto keep = [&](Item& hit)
    {
        HitCells& cells = mHitCells[index++];
        // As a row shown anew gives them: an item without its times shows the time it was listed.
        cells.created = hit.TimeCreated_() != 0 ? hit.TimeCreated_() : now;
        cells.modified = hit.TimeModified_() != 0 ? hit.TimeModified_() : now;
        cells.author = std::move(hit.Author_());
        cells.dataType = std::move(hit.DataType_());
    };
    if (!ShowsInOrder(hits))
    {
        ClearItems();
        CNodeMap::Reserve(hits.size() + 1);
        AddKvRoot("Invisible root");
        const wxTreeItemId root = GetKvRoot();
        for (Item& hit : hits)
        {
            if (!IsPlainHit(hit))
                InsertKvItem(hit, wxTreeItemId(), INSERT_LAST_UNSORTED);
            else if (!GetNode(hit.ItemId_()).IsOk())
            {
                // Appended under the root, which is unsorted and has its children mark already.
                // The title is not needed again: it moves into the row.
                const int image = HitImage(hit);
                const wxTreeItemId node = AppendItemTakingText(root, std::move(hit.KeyText_()), image);
                AddItemToMaps(hit.ItemId_(), node);
                if (hit.HasChildren_())
                    SetItemHasChildren(node, true);
                if (hit.DataType_() == kReferenceDataType)
                    SetItemReference(node, true);
            }
            keep(hit);
        }
    }
    else
    {
        KV_LOG(LOG_DETAIL) << "The rows are kept\n";
        UnselectAll();
        const wxTreeItemId root = GetKvRoot();
        const int columns = GetColumnCount();
        const int mainColumn = GetMainColumn();
        const wxString none;
        wxTreeItemIdValue cookie;
        auto hit = hits.begin();
        for (wxTreeItemId node = GetFirstChild(root, cookie); node.IsOk();
             node = GetNextChild(root, cookie), ++hit)
        {
            // Emptied as in a new row, since a hit's attributes fill only the cells they have a value for;
            // an emptied cell keeps its room for the text that comes back, and a lazy one shows the new
            // hit's value.
            for (int column = 0; column < columns; ++column)
            {
                if (column != mainColumn)
                    SetItemText(node, column, none);
            }
            // A row that shows formatting has it taken away as any item's.
            if (IsPlainHit(*hit) && !IsBold(node) && !GetItemTextColour(node).IsOk() &&
                !GetItemBackgroundColour(node).IsOk())
                ShowPlainHit(node, *hit);
            else
            {
                SetItemHasChildren(node, hit->HasChildren_());
                SetItemReference(node, hit->DataType_() == kReferenceDataType);
                SetItemAttributes(*hit, -1);
            }
            keep(*hit);
        }
    }
}

std::optional<size_t> CSearchResultsList::HitIndexOf(uint32_t itemId) const
{
    const auto found =
        std::lower_bound(mHitIndex.begin(), mHitIndex.end(), std::make_pair(itemId, size_t{0}));
    if (found == mHitIndex.end() || found->first != itemId)
        return std::nullopt;
    return found->second;
}

const CSearchResultsList::HitCells* CSearchResultsList::HitCellsOf(const wxTreeItemId& node) const
{
    if (mHitIndex.empty() || !CNodeMap::TestKvId(node))
        return nullptr;
    const std::optional<size_t> index = HitIndexOf(GetNodeItemId(node));
    return index ? &mHitCells[*index] : nullptr;
}

uint32_t CSearchResultsList::HitSize(size_t index)
{
    const size_t chunk = index / kSizeChunk;
    if (!mSizeChunksRead[chunk])
    {
        // The hits around it in list order, which are drawn with it.
        mSizeChunksRead[chunk] = true;
        std::vector<uint32_t> ids;
        const size_t end = std::min(mHitCells.size(), (chunk + 1) * kSizeChunk);
        ids.reserve(end - chunk * kSizeChunk);
        for (size_t i = chunk * kSizeChunk; i < end; ++i)
            ids.push_back(mHitCells[i].itemId);
        // Not asked again at every paint: the rows show 0, as a failed read of its own gives.
        const Result r = GetDb()->GetBlobSizes(ids, mHitSizes);
        if (IsError(r))
            KV_LOG(LOG_WARNING) << "Sizes not read: " << CResultInfo().GetDescription(r);
    }
    // An item without a content row has no entry and shows 0, as a read of its own gives.
    const auto known = mHitSizes.find(mHitCells[index].itemId);
    return known != mHitSizes.end() ? known->second : 0;
}

void CSearchResultsList::SetCellMakers()
{
    const auto maker = [this](wxString (*text)(CSearchResultsList&, const HitCells&))
    {
        return [this, text](const wxTreeItemId& node)
        {
            const HitCells* cells = HitCellsOf(node);
            return cells ? text(*this, *cells) : wxString();
        };
    };
    SetColumnTextMaker(ColByIname(L"DateCreated"),
                       maker([](CSearchResultsList& list, const HitCells& cells)
                             { return list.mCreatedText.Format(cells.created); }));
    SetColumnTextMaker(ColByIname(L"DateModified"),
                       maker([](CSearchResultsList& list, const HitCells& cells)
                             { return list.mModifiedText.Format(cells.modified); }));
    SetColumnTextMaker(ColByIname(L"Author"), maker([](CSearchResultsList&, const HitCells& cells)
                                                    { return wxString(cells.author); }));
    SetColumnTextMaker(
        ColByIname(L"Type"),
        maker([](CSearchResultsList& list, const HitCells& cells)
              { return cells.dataType.empty() ? wxString() : list.TypeText(cells.dataType); }));
    // Only the rows of a hit, while the column is shown: the others (a path's rows) have theirs read as
    // any item list's.
    const int sizeColumn = ColByIname(L"Size");
    SetColumnTextMaker(sizeColumn,
                       [this, sizeColumn](const wxTreeItemId& node)
                       {
                           const HitCells* cells = HitCellsOf(node);
                           if (!cells || !IsColumnShown(sizeColumn) || !GetDb()->IsDatabaseOpened())
                               return wxString();
                           const size_t index = static_cast<size_t>(cells - mHitCells.data());
                           return wxString(FormatBlobSize(static_cast<int>(HitSize(index))));
                       });
}

void CSearchResultsList::OnColumnShow(const wxString& internalName, bool shown)
{
    if (internalName != "Size" || !shown || mHitIndex.empty() || !GetDb()->IsDatabaseOpened())
    {
        CItemTree::OnColumnShow(internalName, shown);
        return;
    }
    KV_ENTRY_ARGS("Korvel::CSearchResultsList::OnColumnShow", L"hits=" + std::to_wstring(mHitIndex.size()));
    // What the items hold now, read as their rows are drawn.
    mHitSizes.clear();
    mSizeChunksRead.assign(mSizeChunksRead.size(), false);
    Refresh();
}

uint32_t CSearchResultsList::ContentSize(uint32_t itemId)
{
    const std::optional<size_t> index = HitIndexOf(itemId);
    return index ? HitSize(*index) : CItemTree::ContentSize(itemId);
}

std::vector<uint32_t> CSearchResultsList::SelectedItemIds() const
{
    wxArrayTreeItemIds selections;
    GetSelections(selections);
    std::vector<uint32_t> ids;
    for (const wxTreeItemId& node : selections)
    {
        const uint32_t id = CNodeMap::TestKvId(node) ? GetNodeItemId(node) : 0;
        if (id != 0)
            ids.push_back(id);
    }
    return ids;
}

void CSearchResultsList::OnTreeMenuShow(wxTreeEvent&)
{
    KV_ENTRY("Korvel::CSearchResultsList::OnTreeMenuShow");
    wxArrayTreeItemIds selections;
    if (GetSelections(selections) == 0)
    {
        KV_LOG(LOG_DETAIL) << "zero selection; return\n";
        return;
    }
    for (const wxTreeItemId& node : selections)
        KV_LOG(LOG_DETAIL) << "Selected: " << std::to_wstring(GetNodeItemId(node));
    wxMenu menu;
    menu.Append(ID_ADD_REMOVE_TAGS, _("Add or remove tags..."));
    menu.AppendSeparator();
    menu.Append(ID_CUT, _("Cut"));
    menu.Append(ID_COPY, _("Copy"));
    menu.Append(ID_DELETE, _("Delete"));
    menu.Append(ID_DELETE_PERM, _("Delete permanently"));
    PopupMenu(&menu, ScreenToClient(wxGetMousePosition()));
}

void CSearchResultsList::OnAddRemoveTags(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSearchResultsList::OnAddRemoveTags");
    const std::vector<uint32_t> ids = SelectedItemIds();
    CAddRemoveTagsDlg dialog(this, GetDb(), ids);
    dialog.ShowModal();
}

bool CSearchResultsList::Confirm(const wxString& title, const wxString& text)
{
    wxMessageDialog box(this, text, title, wxYES_NO | wxICON_ERROR);
    return box.ShowModal() == wxID_YES;
}

void CSearchResultsList::OnCut(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSearchResultsList::OnCut");
    if (!Confirm(_("Cut"), _("Warning: if the selected items have children, they will be cut as well. Do you "
                             "want to continue?")))
        return;
    if (ISearchHost* host = GetSearchHost())
        host->CopyOrCut(this, true);
}

void CSearchResultsList::OnCopy(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSearchResultsList::OnCopy");
    if (ISearchHost* host = GetSearchHost())
        host->CopyOrCut(this, false);
}

void CSearchResultsList::OnDelete(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSearchResultsList::OnDelete");
    if (!Confirm(_("Delete"), _("Warning: if the selected items have children, they will be deleted as well. "
                                "Do you want to continue?")))
        return;
    if (ISearchHost* host = GetSearchHost())
        host->DeleteItems(this, false);
}

void CSearchResultsList::OnDeletePerm(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSearchResultsList::OnDeletePerm");
    if (!Confirm(_("Delete"), _("Warning: if the selected items have children, they will be deleted as well. "
                                "Do you want to continue?")))
        return;
    if (ISearchHost* host = GetSearchHost())
        host->DeleteItems(this, true);
}

} // namespace Korvel
