/*
 * Shows one item as a row with its revisions below it, and reverts to or purges what is selected.
 * The constructor builds the controls, lets FillItems read the rows and then UpdateUI set the
 * buttons from the selection and mListedIds. Buttons and context menu send the same command ids,
 * so one handler serves both and checks the selection again for itself. After a success the
 * handler refills the list; after a failure it shows the error and leaves the rows alone.
 */
#include "revisions_dlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "error_boxes.h"
#include "item_tree.h"
#include "kv_app.h"
#include "logger.h"
#include "storix/db_backend.h"
#include "storix/records.h"

namespace Korvel
{

namespace
{
// Rows need no content, so neither mask asks for it, and listing an item with many large revisions
// stays cheap. The ids are not part of the read either and are supplied by FillItems.
constexpr int32_t kReadForList = ItemRead::kProperties | ItemRead::kDataType;
constexpr int32_t kReadForListWithParent = ItemRead::kParentId | ItemRead::kProperties | ItemRead::kDataType;
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CRevisionsDlg, CSplitDialogBase)
    EVT_MENU(CRevisionsDlg::ID_REVERT, CRevisionsDlg::OnTreeMenu_Restore)
    EVT_BUTTON(CRevisionsDlg::ID_REVERT, CRevisionsDlg::OnTreeMenu_Restore)
    EVT_MENU(CRevisionsDlg::ID_PURGE_SELECTED, CRevisionsDlg::OnTreeMenu_Purge)
    EVT_BUTTON(CRevisionsDlg::ID_PURGE_SELECTED, CRevisionsDlg::OnTreeMenu_Purge)
    EVT_MENU(CRevisionsDlg::ID_PURGE_ALL, CRevisionsDlg::OnTreeMenu_Purge)
    EVT_BUTTON(CRevisionsDlg::ID_PURGE_ALL, CRevisionsDlg::OnTreeMenu_Purge)
wxEND_EVENT_TABLE()
    // clang-format on

    CRevisionsDlg::CRevisionsDlg(wxWindow* parent, uint32_t itemId, const wxPoint& pos, const wxSize& size)
    : CSplitDialogBase(parent, itemId, _("View or restore item revisions"), ID_LIST, pos, size)
{
    KV_ENTRY("Korvel::CRevisionsDlg::CRevisionsDlg");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    mRevert = new wxButton(this, ID_REVERT, _("Revert the item to this revision"));
    buttons->Add(mRevert, 0, 0, 0);
    mPurgeSelected = new wxButton(this, ID_PURGE_SELECTED, _("Purge selected revisions"));
    buttons->Add(mPurgeSelected, 0, wxLEFT, 10);
    mPurgeAll = new wxButton(this, ID_PURGE_ALL, _("Purge all revisions"));
    buttons->Add(mPurgeAll, 0, wxLEFT, 2);
    auto* close = new wxButton(this, wxID_OK, _("Close"));
    buttons->Add(close, 0, wxLEFT, 10);
    // Enter closes the dialog instead of reverting or purging, which matters because a purge asks
    // no question.
    close->SetDefault();
    mMainSizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    mHelpText->SetLabel(
        _("This dialog lets you preview and restore all the revisions of the item. (Revisions are previous "
          "versions of items that are automatically preserved before items are saved.) You can also purge "
          "(permanently delete) unnecessary revisions to minimize database size. Use the context menu to "
          "perform both actions. To preview a revision, click on it."));
    mHelpText->Wrap(540);
    mPicture->SetBitmap(wxArtProvider::GetBitmap(wxART_REDO, wxART_MESSAGE_BOX, wxSize(48, 48)));
    FillItems(itemId);
    SetIcon(wxArtProvider::GetIcon(wxART_REDO, wxART_FRAME_ICON, wxSize(16, 16)));
    UpdateUI();
    FinishLayout();
}

void CRevisionsDlg::FillItems(uint32_t itemId)
{
    KV_ENTRY("Korvel::CRevisionsDlg::FillItems");
    // Cleared before the first read that can fail: otherwise a failed refill would leave the ids
    // of the previous list for Purge all to act on.
    mListedIds.clear();
    std::set<uint32_t> revisions;
    Result r = gDb.GetChildren(itemId, revisions, IItem::REVISION);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    mList->AddKvRoot(_("Root item"));
    Item item;
    r = gDb.ReadItem(itemId, item, kReadForList);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    // The parent is set to 0 because the item's real parent has no row in this list; the item
    // hangs directly under the root added above.
    item.ItemId_() = itemId;
    item.ParentId_() = 0;
    mList->InsertKvItem(item);
    if (revisions.empty())
    {
        KV_LOG(LOG_DETAIL) << "Empty kids";
        mLastPreviewed.reset();
        return;
    }
    for (const uint32_t id : RevisionListingOrder(revisions))
    {
        Item revision;
        r = gDb.ReadItem(id, revision, kReadForListWithParent);
        if (IsError(r))
        {
            // What is listed stays, and only that is acted on.
            ShowError2(this, r);
            return;
        }
        InsertEntry(revision, id, IItem::REVISION);
    }
    // Done after the loop, because a tree node without children cannot be expanded.
    mList->Expand(mList->GetNode(itemId));
    mLastPreviewed.reset();
}

void CRevisionsDlg::UpdateUI()
{
    WriteAutoTestSelection(mList);
    const SplitSelection selection = GetSplitSelection();
    if (selection.mCount == 0)
        KV_LOG(LOG_DETAIL) << "selsize=0";
    else if (selection.mRootOrItem)
        KV_LOG(LOG_DETAIL) << "root selected";
    const SplitButtonStates states = SplitDialogButtons(mListedIds.size(), selection);
    mPurgeAll->Enable(states.mAll);
    mRevert->Enable(states.mRevert);
    mPurgeSelected->Enable(states.mSelected);
}

std::unique_ptr<wxMenu> CRevisionsDlg::CreateContextMenu()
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
    menu->Append(ID_REVERT, _("Revert the item to this revision"));
    // With two revisions selected the menu still appears, but reverting is greyed out, since the
    // item can take only one state; purging works on several.
    menu->Enable(ID_REVERT, selection.mCount == 1);
    menu->AppendSeparator();
    menu->Append(ID_PURGE_SELECTED, _("Purge selected revisions"));
    menu->Append(ID_PURGE_ALL, _("Purge all revisions"));
    return menu;
}

void CRevisionsDlg::OnTreeMenu_Restore(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CRevisionsDlg::OnTreeMenu_Restore");
    const SplitSelection selection = GetSplitSelection();
    // Only a revision can be reverted to: the item itself would only gain a copy of its own state.
    if (selection.mCount != 1 || selection.mRootOrItem)
    {
        KV_LOG(LOG_DETAIL) << "badselection; return";
        return;
    }
    const uint32_t revisionId = SelectedIds().front();
    Item item;
    Result r = gDb.ReadItem(revisionId, item, ItemRead::kEverything);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    // The revision just read becomes the item's new state: the write goes to the item's id, with
    // the normal status in place of the revision's, and the revision's own times are not carried
    // over.
    item.ItemId_() = mItemId;
    item.Status_() = IItem::NORMAL;
    item.TimeCreated_() = 0;
    item.TimeModified_() = 0;
    // A revision of an item saved before it had content holds no bytes at all, and the back end writes
    // content only from bytes: an empty array writes the same empty content.
    if (item.Data_().GetData() == nullptr && item.Data_().GetZeroBlobSize() == 0)
        item.Data_().AttachData(new unsigned char[1], 0);
    uint32_t newRevision = 0;
    // The true has the item's present state kept as a revision first, so an item with three
    // revisions is listed with four after the refill.
    r = gDb.WriteItem(item, ItemWrite::kEverything, true, newRevision);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    wxMessageBox(
        _("The item has been restored to the selected revision. \n\nAdditionally, another revision was "
          "created from the old item's contents."),
        _("Restore revision"), wxOK | wxICON_INFORMATION, this);
    // FillItems only adds rows, so the old tree has to go first, or a second root would be added.
    // UpdateUI comes last, as it reads the new list and selection.
    mList->ClearItems();
    FillItems(mItemId);
    UpdateUI();
}

void CRevisionsDlg::OnTreeMenu_Purge(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CRevisionsDlg::OnTreeMenu_Purge");
    // The command id alone tells the two purges apart. With five revisions listed and two
    // selected, Purge selected revisions takes the two and Purge all revisions the five, whatever
    // is selected, which is why the selection check applies only to the former.
    const bool all = event.GetId() == ID_PURGE_ALL;
    KV_LOG(LOG_DETAIL) << (all ? "Purge all" : "Purge selection");
    if (!all && !GetSplitSelection().OnEntries())
    {
        // The item is no revision: purging it would remove the item with its whole branch.
        KV_LOG(LOG_DETAIL) << "root selected; return";
        return;
    }
    const Result r = ActOnEach(IdsToActOn(all, mListedIds, SelectedIds()),
                               [](uint32_t id) { return gDb.PurgeBranch(id); });
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    mList->ClearItems();
    FillItems(mItemId);
    UpdateUI();
}

} // namespace Korvel
