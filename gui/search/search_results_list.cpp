// The hit list of the search pages and the path dialog.
#include "search_results_list.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "add_remove_tags_dlg.h"
#include "kv_app.h"
#include "logger.h"
#include "search_host.h"
#include "storix/db_backend.h"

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

void CSearchResultsList::ShowHits(const std::vector<Item>& hits)
{
    KV_ENTRY_ARGS("Korvel::CSearchResultsList::ShowHits", L"hits=" + std::to_wstring(hits.size()));
    // A shown Size column has every hit's size read in a few statements rather than one per row.
    mHitSizes.clear();
    mHitSizesRead = false;
    if (IsColumnShown(ColByIname(L"Size")))
    {
        std::vector<uint32_t> ids;
        ids.reserve(hits.size());
        for (const Item& hit : hits)
            ids.push_back(hit.ItemId_());
        mHitSizesRead = !IsError(GetDb()->GetBlobSizes(ids, mHitSizes));
    }
    if (!ShowsInOrder(hits))
    {
        ClearItems();
        CNodeMap::Reserve(hits.size() + 1);
        AddKvRoot("Invisible root");
        for (const Item& hit : hits)
            InsertKvItem(hit, wxTreeItemId(), INSERT_LAST_UNSORTED);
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
            // an emptied cell keeps its room for the text that comes back.
            for (int column = 0; column < columns; ++column)
            {
                if (column != mainColumn)
                    SetItemText(node, column, none);
            }
            SetItemHasChildren(node, hit->HasChildren_());
            SetItemReference(node, hit->DataType_() == kReferenceDataType);
            SetItemAttributes(*hit, -1);
        }
    }
    mHitSizes.clear();
    mHitSizesRead = false;
}

uint32_t CSearchResultsList::ContentSize(uint32_t itemId)
{
    if (!mHitSizesRead)
        return CItemTree::ContentSize(itemId);
    // An item without a content row has no entry and shows 0, as a read of its own gives.
    const auto known = mHitSizes.find(itemId);
    return known != mHitSizes.end() ? known->second : 0;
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
