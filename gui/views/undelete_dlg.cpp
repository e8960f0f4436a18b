/*
 * Shows the deleted children of one item in a tree and undeletes or purges them, either the
 * selected ones or all. FillItems reads them from gDb into the tree, and both the buttons and the
 * context menu send their commands to OnTreeMenu_DoIt. That handler changes the database but not
 * the tree: the database events reach ForgetBranch, which takes the branch out of the tree, the
 * listed ids and the preview. The dialog is therefore subscribed to gDb from its constructor to
 * its destructor.
 */
#include "undelete_dlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "error_boxes.h"
#include "item_tree.h"
#include "kv_app.h"
#include "item_previewer.h"
#include "logger.h"
#include "storix/db_backend.h"
#include "storix/records.h"

namespace Korvel
{

namespace
{
constexpr int32_t kReadForList = ItemRead::kProperties | ItemRead::kDataType;
// The parent id is read for the deleted children, while FillItems sets the parent of the dialog's
// own item itself.
constexpr int32_t kReadForListWithParent = ItemRead::kParentId | ItemRead::kProperties | ItemRead::kDataType;
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CUndeleteDlg, CSplitDialogBase)
    EVT_MENU_RANGE(CUndeleteDlg::ID_UNDELETE_SELECTED, CUndeleteDlg::ID_PURGE_ALL, CUndeleteDlg::OnTreeMenu_DoIt)
    EVT_BUTTON(CUndeleteDlg::ID_UNDELETE_SELECTED, CUndeleteDlg::OnTreeMenu_DoIt)
    EVT_BUTTON(CUndeleteDlg::ID_PURGE_SELECTED, CUndeleteDlg::OnTreeMenu_DoIt)
    EVT_BUTTON(CUndeleteDlg::ID_UNDELETE_ALL, CUndeleteDlg::OnTreeMenu_DoIt)
    EVT_BUTTON(CUndeleteDlg::ID_PURGE_ALL, CUndeleteDlg::OnTreeMenu_DoIt)
wxEND_EVENT_TABLE()
    // clang-format on

    CUndeleteDlg::CUndeleteDlg(wxWindow* parent, uint32_t itemId, const wxPoint& pos, const wxSize& size)
    : CSplitDialogBase(parent, itemId, _("Undelete or purge deleted items"), ID_LIST, pos, size)
{
    KV_ENTRY("Korvel::CUndeleteDlg::CUndeleteDlg");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    mUndeleteSelected = new wxButton(this, ID_UNDELETE_SELECTED, _("Undelete selected"));
    buttons->Add(mUndeleteSelected, 0, 0, 0);
    mPurgeSelected = new wxButton(this, ID_PURGE_SELECTED, _("Purge selected"));
    buttons->Add(mPurgeSelected, 0, wxLEFT, 2);
    mUndeleteAll = new wxButton(this, ID_UNDELETE_ALL, _("Undelete all"));
    buttons->Add(mUndeleteAll, 0, wxLEFT, 10);
    mPurgeAll = new wxButton(this, ID_PURGE_ALL, _("Purge all"));
    buttons->Add(mPurgeAll, 0, wxLEFT, 2);
    auto* close = new wxButton(this, wxID_OK, _("Close"));
    buttons->Add(close, 0, wxLEFT, 10);
    // Enter then closes the dialog instead of starting an undelete or a purge.
    close->SetDefault();
    mMainSizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    mHelpText->SetLabel(
        _("This dialog lets you undelete child items of the selected item. You can also purge "
          "(permanently delete) the deleted items to reduce database size. To preview a deleted "
          "item, click on it."));
    // Wrap breaks the label that is set at that moment, so it has to follow SetLabel.
    mHelpText->Wrap(540);
    mPicture->SetBitmap(wxArtProvider::GetBitmap(wxART_UNDO, wxART_MESSAGE_BOX, wxSize(43, 48)));
    // The list is filled before UpdateUI, which works out the button states from the listed ids.
    FillItems(itemId);
    gDb.AddSubscriber(this);
    SetIcon(wxArtProvider::GetIcon(wxART_UNDO, wxART_FRAME_ICON, wxSize(16, 16)));
    UpdateUI();
    FinishLayout();
}

CUndeleteDlg::~CUndeleteDlg()
{
    KV_ENTRY("Korvel::CUndeleteDlg::~CUndeleteDlg");
    // Pairs with AddSubscriber in the constructor, so that gDb is not left with a pointer to a
    // destroyed dialog.
    gDb.RemoveSubscriber(this);
}

// Empties the listed ids but not the tree, so it expects a tree without entries. A read error is
// shown and ends the filling at that point.
void CUndeleteDlg::FillItems(uint32_t itemId)
{
    KV_ENTRY("Korvel::CUndeleteDlg::FillItems");
    mListedIds.clear();
    std::set<uint32_t> deleted;
    Result r = gDb.GetChildren(itemId, deleted, IItem::DELETED);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    mList->AddKvRoot("Root item");
    // For id 0 no item is read, and the root node just added stands in its place.
    if (itemId != 0)
    {
        Item item;
        r = gDb.ReadItem(itemId, item, kReadForList);
        if (IsError(r))
        {
            ShowError2(this, r);
            return;
        }
        item.ItemId_() = itemId;
        // The item's real parent has no node in this tree. With item 12 under item 7, node 12 goes
        // directly below the root and its deleted children below 12.
        item.ParentId_() = 0;
        mList->InsertKvItem(item);
    }
    for (const uint32_t id : DeletedListingOrder(deleted))
    {
        Item child;
        r = gDb.ReadItem(id, child, kReadForListWithParent);
        if (IsError(r))
        {
            // What is listed stays, and only that is acted on.
            ShowError2(this, r);
            return;
        }
        InsertEntry(child, id, IItem::DELETED);
    }
    if (itemId != 0)
        mList->Expand(mList->GetNode(itemId));
}

// Gives null for an id that is not one of the four commands, so callers have to check.
wxButton* CUndeleteDlg::GetButton(int id) const
{
    switch (id)
    {
    case ID_UNDELETE_SELECTED:
        return mUndeleteSelected;
    case ID_PURGE_SELECTED:
        return mPurgeSelected;
    case ID_UNDELETE_ALL:
        return mUndeleteAll;
    case ID_PURGE_ALL:
        return mPurgeAll;
    default:
        return nullptr;
    }
}

void CUndeleteDlg::UpdateUI()
{
    WriteAutoTestSelection(mList);
    const SplitSelection selection = GetSplitSelection();
    if (selection.mRootOrItem)
        KV_LOG(LOG_DETAIL) << "root selected";
    // The states depend on how many ids are still listed, so this must run again after entries
    // have gone.
    const SplitButtonStates states = SplitDialogButtons(mListedIds.size(), selection);
    mUndeleteAll->Enable(states.mAll);
    mPurgeAll->Enable(states.mAll);
    mUndeleteSelected->Enable(states.mSelected);
    mPurgeSelected->Enable(states.mSelected);
    // Every valid selection previews again: what was shown may have been undeleted meanwhile.
    if (states.mSelected)
        mLastPreviewed.reset();
}

// A null result means that no menu is to be shown; otherwise the caller owns the menu.
std::unique_ptr<wxMenu> CUndeleteDlg::CreateContextMenu()
{
    const SplitSelection selection = GetSplitSelection();
    if (selection.mCount == 0)
    {
        KV_LOG(LOG_DETAIL) << "zero selection; return";
        return nullptr;
    }
    if (!ShowsSplitDialogMenu(selection))
    {
        KV_LOG(LOG_DETAIL) << "root selected; return";
        return nullptr;
    }
    auto menu = std::make_unique<wxMenu>();
    // The entries share the ids of the buttons. The event table catches them as a range from
    // ID_UNDELETE_SELECTED to ID_PURGE_ALL, so the other two ids must lie between these.
    menu->Append(ID_UNDELETE_SELECTED, _("Undelete selected"));
    menu->Append(ID_PURGE_SELECTED, _("Purge selected"));
    menu->AppendSeparator();
    menu->Append(ID_UNDELETE_ALL, _("Undelete all"));
    menu->Append(ID_PURGE_ALL, _("Purge all"));
    return menu;
}

void CUndeleteDlg::OnTreeMenu_DoIt(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CUndeleteDlg::OnTreeMenu_DoIt");
    const int id = event.GetId();
    // Two flags tell the four commands apart: ID_PURGE_ALL gives all true and undelete false, so
    // PurgeBranch runs on the listed ids. An unknown id would leave both false and act as purge
    // selected, so a new command in the menu range needs its own branch here.
    const bool all = id == ID_UNDELETE_ALL || id == ID_PURGE_ALL;
    const bool undelete = id == ID_UNDELETE_SELECTED || id == ID_UNDELETE_ALL;
    if (!all && !GetSplitSelection().OnEntries())
    {
        // The item is not in the recycle bin: purging it would remove a live branch.
        KV_LOG(LOG_DETAIL) << "root selected; return";
        return;
    }
    // A copy: the events of each call remove its id from the listed ones.
    const Result r = ActOnEach(IdsToActOn(all, mListedIds, SelectedIds()), [undelete](uint32_t itemId)
                               { return undelete ? gDb.UndeleteBranch(itemId) : gDb.PurgeBranch(itemId); });
    if (IsError(r))
        ShowError2(this, r);
    // Runs after an error too, since some entries may have left the list before it.
    UpdateUI();
}

void CUndeleteDlg::ForgetBranch(uint32_t rootId)
{
    // The dialog's own item is the parent node of the entries and not one of them, so its node
    // stays.
    if (rootId == mItemId)
        return;
    // Unselected first, so that the selection events of the removal name no node without an item.
    if (const wxTreeItemId node = mList->GetNode(rootId); node.IsOk() && mList->IsSelected(node))
        mList->UnselectItem(node);
    mList->DeleteKvBranch(rootId);
    // An event can name a branch that is not listed here; erasing an absent id changes nothing.
    mListedIds.erase(rootId);
    // An item undeleted or purged is no longer in the recycle bin: its preview goes with it.
    const uint32_t previewed = mPreviewer->GetPreviewedItem();
    // Asking the tree, after the removal, also catches a previewed item that lay deeper in the
    // branch than rootId.
    if (previewed != 0 && !mList->GetNode(previewed).IsOk())
    {
        mPreviewer->Clear();
        mLastPreviewed.reset();
    }
}

void CUndeleteDlg::DbEvent_OnUndeleteBranch(uint32_t rootId)
{
    KV_ENTRY("Korvel::CUndeleteDlg::DbEvent_OnUndeleteBranch");
    ForgetBranch(rootId);
}

// The root id is enough here, because the entry is removed from the tree as a whole branch.
void CUndeleteDlg::DbEvent_OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds)
{
    KV_ENTRY("Korvel::CUndeleteDlg::DbEvent_OnPurgeBranch");
    ForgetBranch(rootId);
}

} // namespace Korvel
