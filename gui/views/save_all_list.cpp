/*
 * Stores the two ticks of a row as its column images, so a tick is read by comparing an image and
 * flipped by swapping it. A click arrives as a selection change whose integer carries the column;
 * it and the toggle of a whole column both set the image first and then apply KeepRule. Callers
 * read the result back per item id.
 */
#include "save_all_list.h"

#include "logger.h"

namespace Korvel
{

// clang-format off
wxBEGIN_EVENT_TABLE(CSaveAllList, CItemTree)
    EVT_TREE_SEL_CHANGED(wxID_ANY, CSaveAllList::OnTreeSelChanged)
wxEND_EVENT_TABLE()
    // clang-format on

    CSaveAllList::CSaveAllList(CDbBackend* db, wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : CItemTree(db, parent, "SaveAllList", kWindowId, pos, size,
                wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_HAS_BUTTONS, "CItemTree")
{
    KV_ENTRY("Korvel::CSaveAllList::CSaveAllList");
    InsertColumn(kSaveColumn, _("Save?"), "Save");
    InsertColumn(kRevisionColumn, _("Make rev?"), "MakeRev");
    SetColumnHidable(kSaveColumn, false);
    SetColumnHidable(kRevisionColumn, false);
    SetColumnShown(ColByIname("DateModified"), false);
    SetColumnShown(ColByIname("Type"), false);
}

void CSaveAllList::SetItemAttributes(const Item& item, int changeMask)
{
    CItemTree::SetItemAttributes(item, changeMask);
    const wxTreeItemId node = GetNode(item.ItemId_());
    if (!node.IsOk())
        return;
    SetItemImage(node, ColByIname("Save"), kTicked);
    SetItemImage(node, ColByIname("MakeRev"), kNotTicked);
}

bool CSaveAllList::GetItemCheck(uint32_t itemId, int column) const
{
    const wxTreeItemId node = GetNode(itemId);
    if (!node.IsOk() || itemId == 0)
        return false;
    return GetItemImage(node, column) == kTicked;
}

// Must run after each change to a tick, of either column, because it looks only at the images as
// they now stand.
void CSaveAllList::KeepRule(const wxTreeItemId& node)
{
    if (GetItemImage(node, kSaveColumn) == kNotTicked)
        SetItemImage(node, kRevisionColumn, kNotTicked);
}

void CSaveAllList::ToggleCell(const wxTreeItemId& node, int column)
{
    // Clicks on other columns, such as the title, only select the row.
    if (!node.IsOk() || (column != kSaveColumn && column != kRevisionColumn) || node == GetKvRoot())
        return;
    KV_LOG(LOG_DETAIL) << "Toggling column " << column;
    SetItemImage(node, column, RevertImage(GetItemImage(node, column)));
    // On a row with "Save?" off, a click on "Make rev?" turns 4 into 5 and this call puts it back
    // to 4.
    KeepRule(node);
}

void CSaveAllList::OnTreeSelChanged(wxTreeEvent& event)
{
    ToggleCell(event.GetItem(), event.GetInt());
    event.Skip();
}

std::vector<wxTreeItemId> CSaveAllList::Rows() const
{
    std::vector<wxTreeItemId> rows;
    const wxTreeItemId root = GetKvRoot();
    if (!root.IsOk())
        return rows;
    // Starting at the node after the root keeps the hidden root out of the rows.
    for (wxTreeItemId node = GetNext(root); node.IsOk(); node = GetNext(node))
        rows.push_back(node);
    return rows;
}

void CSaveAllList::ToggleAll(int column, bool value)
{
    for (const wxTreeItemId& node : Rows())
    {
        SetItemImage(node, column, value ? kTicked : kNotTicked);
        KeepRule(node);
    }
}

bool CSaveAllList::IsAnyChecked() const
{
    for (const wxTreeItemId& node : Rows())
    {
        if (GetItemImage(node, kSaveColumn) == kTicked)
            return true;
    }
    return false;
}

} // namespace Korvel
