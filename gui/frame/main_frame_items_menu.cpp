// The Items commands of the main window: delete, shift, rename, title formatting, tags, the template
// flag, the entries of the recycle-bin and revisions dialogs, and the main tree's context menu.
#include "main_frame_items_menu.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "add_remove_tags_dlg.h"
#include "command_table.h"
#include "error_boxes.h"
#include "item_previewer.h"
#include "item_view_notebook.h"
#include "kv_app.h"
#include "label_formatting_dlg.h"
#include "logger.h"
#include "main_frame.h"
#include "main_tree.h"
#include "revisions_dlg.h"
#include "undelete_dlg.h"

namespace Korvel
{

// The result can be shorter than the selection: the root with items 5 and 9 gives {5, 9}, and the
// root alone gives an empty list. A command that needs exactly one node therefore checks the node
// count as well as the number of ids.
std::vector<uint32_t> SelectedItemIds(const CItemTree& list)
{
    wxArrayTreeItemIds nodes;
    list.GetSelections(nodes);
    std::vector<uint32_t> ids;
    for (wxTreeItemId node : nodes)
    {
        const uint32_t id = list.GetNodeItemId(node);
        if (id != 0)
            ids.push_back(id);
    }
    return ids;
}

// The copy is a snapshot taken recursively, so later changes to the source menu do not reach it.
// The caller owns the result, and through it every entry and submenu.
std::unique_ptr<wxMenu> CopyMenuEntries(const wxMenu& menu)
{
    auto copy = std::make_unique<wxMenu>();
    for (const wxMenuItem* item : menu.GetMenuItems())
    {
        if (item->IsSeparator())
        {
            copy->AppendSeparator();
            continue;
        }
        wxMenuItem* entry = nullptr;
        // The nested copy is released to the new entry, because a wxMenuItem owns its submenu and
        // deletes it.
        if (const wxMenu* sub = item->GetSubMenu())
            entry = new wxMenuItem(copy.get(), item->GetId(), item->GetItemLabel(), item->GetHelp(),
                                   wxITEM_NORMAL, CopyMenuEntries(*sub).release());
        else
            entry = new wxMenuItem(copy.get(), item->GetId(), item->GetItemLabel(), item->GetHelp(),
                                   item->GetKind());
        // The picture is set before the entry is appended, as wxWidgets expects. An entry without
        // one is left alone.
        if (item->GetBitmap().IsOk())
            entry->SetBitmap(item->GetBitmap());
        // The append hands the entry to the copy. The enabled state and the check mark follow it,
        // since some ports create the native entry only at this point.
        copy->Append(entry);
        entry->Enable(item->IsEnabled());
        // Only checkable entries may be given a check mark; wxWidgets asserts on others.
        if (item->IsCheckable())
            entry->Check(item->IsChecked());
    }
    return copy;
}

void CKvMainFrame::OnMenu_Items_DeleteItems(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_DeleteItems");
    // Both delete commands go through DeleteItems; only the second argument differs, false here
    // and true in OnMenu_Items_DeleteItemsPerm.
    DeleteItems(nullptr, false);
}

void CKvMainFrame::OnMenu_Items_DeleteItemsPerm(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_DeleteItemsPerm");
    DeleteItems(nullptr, true);
}

void CKvMainFrame::OnMenu_Items_ShiftUp(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_ShiftUp");
    // The argument is the direction: false moves up, true moves down.
    ShiftItem(false);
}

void CKvMainFrame::OnMenu_Items_ShiftDown(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_ShiftDown");
    ShiftItem(true);
}

void CKvMainFrame::OnMenu_Items_Rename(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_Rename");
    CMainTree* tree = GetMainTree();
    // A missing tree and a missing current item both give an invalid id, so one check covers them.
    // The command acts on the current item, not on the whole selection.
    const wxTreeItemId current = tree ? tree->GetCurrentItem() : wxTreeItemId();
    if (current.IsOk())
        tree->EditLabel(current);
}

void CKvMainFrame::OnMenu_Items_LabelFormatting(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_LabelFormatting");
    const std::vector<uint32_t> ids = SelectedItemIds(*GetMainTree());
    // With only the root selected the list is empty, and the command ends without opening the
    // dialog.
    if (ids.empty())
        return;
    CLabelFormattingDlg dialog(this, &gDb, ids, _("Title formatting"));
    dialog.ShowModal();
}

void CKvMainFrame::OnMenu_Items_AddRemoveTags(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_AddRemoveTags");
    const std::vector<uint32_t> ids = SelectedItemIds(*GetMainTree());
    CAddRemoveTagsDlg dialog(this, &gDb, ids);
    dialog.ShowModal();
}

void CKvMainFrame::OnMenu_Items_Template(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_Template");
    const std::vector<uint32_t> ids = SelectedItemIds(*GetMainTree());
    wxArrayTreeItemIds selected;
    // Both counts are needed. The root plus item 5 is two nodes but one id, and the root alone is
    // one node but no id; either case is refused.
    if (GetMainTree()->GetSelections(selected) != 1 || ids.size() != 1)
    {
        KV_LOG(5) << "selsize!=1";
        return;
    }
    Item item;
    Result r = gDb.ReadItem(ids[0], item, ItemRead::kIsTemplate);
    if (IsError(r))
    {
        // The flag is not known, so nothing is written; the command is off until the next update.
        KV_LOG(5) << "Could not read item template status";
        EnableCommand(mItemsMenu, ID_IS_TEMPLATE, false);
        return;
    }
    item.ItemId_() = ids[0];
    // The command is a toggle, which is why the stored flag is read first and its opposite
    // written.
    item.IsTemplate_() = !item.IsTemplate_();
    uint32_t revision = 0;
    // The mask names only the template flag, because the remaining fields of this item were not
    // asked for in the read.
    r = gDb.WriteItem(item, ItemWrite::kIsTemplate, true, revision);
    if (IsError(r))
        ShowError2(this, r);
}

void CKvMainFrame::OnMenu_Items_Undelete(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_Undelete");
    wxArrayTreeItemIds selected;
    if (!GetMainTree() || GetMainTree()->GetSelections(selected) != 1)
    {
        KV_LOG(3) << "selection wrong; return";
        return;
    }
    // The root stands for item 0: its recycle bin holds the deleted top-level items.
    const uint32_t itemId = GetMainTree()->GetNodeItemId(selected[0]);
    {
        // The inner block destroys the dialog before UpdateUI runs. The previewer is set up first
        // because ShowModal does not return until the dialog is closed.
        CUndeleteDlg dialog(this, itemId, wxDefaultPosition, wxSize(550, 550));
        SetUpPreviewer(*dialog.GetPreviewer());
        dialog.ShowModal();
    }
    UpdateUI();
}

void CKvMainFrame::OnMenu_Items_Revisions(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_Revisions");
    const std::vector<uint32_t> ids =
        GetMainTree() ? SelectedItemIds(*GetMainTree()) : std::vector<uint32_t>();
    wxArrayTreeItemIds selected;
    // The root has no revisions.
    if (!GetMainTree() || GetMainTree()->GetSelections(selected) != 1 || ids.size() != 1)
    {
        KV_LOG(3) << "selection wrong; return";
        return;
    }
    // Answering yes only lets the dialog open; nothing is saved or discarded at this point. An
    // item without unsaved changes goes straight on.
    if (CItemViewNotebook* view = GetItemView(); view && view->IsDirty(ids[0]))
    {
        if (wxMessageBox(
                _("This item is unsaved. If you choose to restore to a revision, your current changes "
                  "will be lost. Do you want to continue?"),
                _("Restore revision"), wxYES_NO | wxICON_QUESTION, this) != wxYES)
        {
            KV_LOG(LOG_DETAIL) << "User cancelled";
            return;
        }
    }
    {
        CRevisionsDlg dialog(this, ids[0], wxDefaultPosition, wxSize(550, 550));
        SetUpPreviewer(*dialog.GetPreviewer());
        dialog.ShowModal();
    }
    UpdateUI();
}

void CKvMainFrame::OnMenu_Items_Show(wxTreeEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_Show");
    if (!mItemsMenu)
        return;
    // The state must be brought up to date before the copy, which takes over the enabled states
    // and check marks as they are at that moment.
    UpdateItemsUI();
    // The original belongs to the menu bar, so the popup gets its own menu. The ids are the same,
    // so a chosen entry reaches the same handlers, and the copy is freed after PopupMenu returns.
    std::unique_ptr<wxMenu> menu = CopyMenuEntries(*mItemsMenu);
    PopupMenu(menu.get());
}

} // namespace Korvel
