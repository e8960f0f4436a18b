/*
 * Lists the items whose renderers hold unsaved changes and saves those that are checked. The list
 * is filled once, in the constructor; afterwards rows only leave it, when an item is saved beside
 * a failed one or is closed by force. OnSave walks the notebook's renderer store, not the list,
 * and asks the list for each item's two checks. The dialog's result tells the caller whether to go
 * on: wxID_OK after Don't save or a save without failures, wxID_CANCEL after Cancel or a jump to
 * an item.
 */
#include "save_all_dlg.h"

#include <vector>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "error_boxes.h"
#include "i_application.h"
#include "i_plugin_windows.h"
#include "item_view_notebook.h"
#include "kv_app.h"
#include "storix/db_backend.h"
#include "logger.h"
#include "save_all_list.h"

namespace Korvel
{

namespace
{
constexpr int32_t kReadForList = ItemRead::kProperties | ItemRead::kDataType;
}

// clang-format off
wxBEGIN_EVENT_TABLE(CSaveAllDlg, wxDialog)
    EVT_CHECKBOX(CSaveAllDlg::ID_SELECT_ALL_SAVE, CSaveAllDlg::OnCheckSelectAllSave)
    EVT_CHECKBOX(CSaveAllDlg::ID_SELECT_ALL_REV, CSaveAllDlg::OnCheckSelectAllRev)
    EVT_TREE_SEL_CHANGED(wxID_ANY, CSaveAllDlg::OnListSelChanged)
    EVT_BUTTON(CSaveAllDlg::ID_DONT_SAVE, CSaveAllDlg::OnDontSave)
    EVT_BUTTON(CSaveAllDlg::ID_SAVE, CSaveAllDlg::OnSave)
    EVT_TREE_ITEM_MENU(wxID_ANY, CSaveAllDlg::OnMenuShow)
    EVT_MENU(CSaveAllDlg::ID_FORCE_CLOSE, CSaveAllDlg::OnForceClose)
    EVT_MENU(CSaveAllDlg::ID_GO_TO_ITEM, CSaveAllDlg::OnGoToItem)
wxEND_EVENT_TABLE()
    // clang-format on

    CSaveAllDlg::CSaveAllDlg(wxWindow* parent, CItemViewNotebook& notebook, const std::set<uint32_t>* items)
    : wxDialog(parent, wxID_ANY, _("Save modified items..."), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      mNotebook(notebook)
{
    KV_ENTRY("Korvel::CSaveAllDlg::CSaveAllDlg");
    wxBusyCursor busy;
    SetIcon(wxArtProvider::GetIcon(wxART_FILE_SAVE, wxART_FRAME_ICON, wxSize(16, 15)));
    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY,
                                wxArtProvider::GetBitmap(wxART_FILE_SAVE, wxART_MESSAGE_BOX, wxSize(48, 48))),
             0, wxALIGN_CENTER | wxLEFT, 10);
    auto* help = new wxStaticText(
        this, wxID_ANY,
        _("This list contains database items that you have changed since the last save. \n\nPlease select "
          "which items you want to save now. If you want the old items' contents to be preserved, you should "
          "choose to save their revisions."));
    help->Wrap(500);
    top->Add(help, 0, wxALL, 10);
    main->Add(top, 0, wxEXPAND, 0);
    mList = new CSaveAllList(&gDb, this, wxDefaultPosition, wxSize(454, 100));
    main->Add(mList, 1, wxEXPAND | wxALL, 2);
    // The check boxes have a row of their own above the buttons: in one row with them, the themed
    // controls came out wider than they were measured, and the row ran past the dialog's edges.
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    mSelectAllSave = new wxCheckBox(this, ID_SELECT_ALL_SAVE, _("Select all (save)"));
    mSelectAllSave->SetValue(true);
    mSelectAllRev = new wxCheckBox(this, ID_SELECT_ALL_REV, _("Select all (make revisions)"));
    boxes->Add(mSelectAllSave, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    boxes->Add(mSelectAllRev, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    main->Add(boxes, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
    bottom->AddStretchSpacer(1);
    mSave = new wxButton(this, ID_SAVE, _("Save"));
    bottom->Add(mSave, 0, wxALL, 2);
    bottom->Add(new wxButton(this, ID_DONT_SAVE, _("Don't save")), 0, wxALL, 2);
    bottom->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxALL, 2);
    main->Add(bottom, 0, wxEXPAND | wxRIGHT | wxBOTTOM, 6);
    // Set before SetSizerAndFit, which takes the dialog's smallest size from the sizer. When the
    // dialog grows, the list gets the extra height, being the one entry here with a proportion of
    // 1.
    main->SetMinSize(574, 300);
    SetSizerAndFit(main);
    mSave->SetDefault();
    mSave->SetFocus();
    FillItems(items);
}

// A null set means every dirty renderer; a set narrows the list to its ids, and an empty one
// leaves no rows. With items 4, 7 and 9 dirty and a set of 7 and 12, only 7 is listed: 4 and 9 are
// not in the set, and 12 has no dirty renderer.
void CSaveAllDlg::FillItems(const std::set<uint32_t>* items)
{
    KV_ENTRY("Korvel::CSaveAllDlg::FillItems");
    mList->AddKvRoot(_("Root item"));
    for (auto& [iid, entry] : mNotebook.GetRenderers())
    {
        if (!entry.renderer->IsDirty())
            continue;
        if (items && items->count(iid) == 0)
            continue;
        Item item;
        const Result r = gDb.ReadItem(iid, item, kReadForList);
        if (IsError(r))
        {
            ShowError2(this, r);
            return;
        }
        // The read did not ask for the ids. A parent of 0 puts each item directly under the root,
        // since its real parent need not be listed.
        item.ItemId_() = iid;
        item.ParentId_() = 0;
        mList->InsertKvItem(item);
    }
}

void CSaveAllDlg::UpdateSaveButton()
{
    mSave->Enable(mList->IsAnyChecked());
}

void CSaveAllDlg::OnCheckSelectAllSave(wxCommandEvent&)
{
    mList->ToggleAll(CSaveAllList::kSaveColumn, mSelectAllSave->GetValue());
    // The whole column now has the same check, so the box's own value tells the state of the
    // button.
    mSave->Enable(mSelectAllSave->GetValue());
}

void CSaveAllDlg::OnCheckSelectAllRev(wxCommandEvent&)
{
    // The Save button stays as it is: OnSave tests the save column first, so a revision check
    // alone saves nothing.
    mList->ToggleAll(CSaveAllList::kRevisionColumn, mSelectAllRev->GetValue());
}

void CSaveAllDlg::OnListSelChanged(wxTreeEvent& event)
{
    UpdateSaveButton();
    event.Skip();
}

void CSaveAllDlg::OnDontSave(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSaveAllDlg::OnDontSave");
    // The renderers keep their edits; wxID_OK only lets the caller's operation go on, as after a
    // save.
    EndModal(wxID_OK);
}

void CSaveAllDlg::OnSave(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSaveAllDlg::OnSave");
    wxBusyCursor busy;
    std::vector<uint32_t> saved;
    bool anyFailed = false;
    // The ids first: a save notifies the views, which must not change the walk under it.
    std::vector<std::pair<uint32_t, IRenderer*>> renderers;
    for (auto& [iid, entry] : mNotebook.GetRenderers())
        renderers.emplace_back(iid, entry.renderer);
    for (const auto& [iid, renderer] : renderers)
    {
        // An earlier save in this loop may have closed a renderer, and the copied pointer would
        // then dangle; so the store is asked first, and IsDirty is reached only for an entry that
        // is still there.
        if (mNotebook.GetRenderers().Find(iid) == mNotebook.GetRenderers().NotFound() || !renderer->IsDirty())
            continue;
        KV_LOG(LOG_DETAIL) << "Renderer for item " << iid << " is dirty";
        if (!mList->GetItemCheck(iid, CSaveAllList::kSaveColumn))
            continue;
        KV_LOG(LOG_DETAIL) << "Renderer for item " << iid << " is marked for save. Saving.";
        const Result r = renderer->Save(mList->GetItemCheck(iid, CSaveAllList::kRevisionColumn));
        if (IsError(r))
        {
            ShowError2(this, r);
            anyFailed = true;
            continue;
        }
        saved.push_back(iid);
    }
    // A failure does not stop the loop above. With three items checked and one save failing, the
    // two saved rows go and the dialog stays open with the third.
    if (!anyFailed)
    {
        EndModal(wxID_OK);
        return;
    }
    // The edits that could not be saved stay listed, and the operation waiting for the dialog does not go
    // on over them.
    for (const uint32_t iid : saved)
        mList->DeleteKvBranch(iid);
    UpdateSaveButton();
}

void CSaveAllDlg::OnMenuShow(wxTreeEvent&)
{
    if (!mList->GetSelection().IsOk())
        return;
    // PopupMenu returns only when the menu is dismissed, so a local menu lives long enough.
    wxMenu menu;
    menu.Append(ID_FORCE_CLOSE, _("Discard changes and close this item"));
    menu.Append(ID_GO_TO_ITEM, _("Go to this item"));
    PopupMenu(&menu);
}

void CSaveAllDlg::OnForceClose(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSaveAllDlg::OnForceClose");
    const wxTreeItemId node = mList->GetSelection();
    if (!node.IsOk())
        return;
    // Read before the row is deleted, as the node is of no use afterwards. The row goes even when
    // the store has no renderer for the item any more.
    const uint32_t iid = mList->GetNodeItemId(node);
    if (mNotebook.GetRenderers().Find(iid) != mNotebook.GetRenderers().NotFound())
        mNotebook.CloseItem(iid);
    mList->DeleteKvBranch(iid);
    UpdateSaveButton();
}

void CSaveAllDlg::OnGoToItem(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSaveAllDlg::OnGoToItem");
    const wxTreeItemId node = mList->GetSelection();
    if (!node.IsOk())
        return;
    // Without an application the jump is skipped, but the dialog still closes.
    if (IApplication* application = mNotebook.GetApplication())
        application->JumpToItem(mList->GetNodeItemId(node));
    // Cancel: the user went to look at the item, so the pending operation must not discard its edits.
    EndModal(wxID_CANCEL);
}

} // namespace Korvel
