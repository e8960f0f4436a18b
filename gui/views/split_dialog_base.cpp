/*
 * Builds the picture, help text, list and preview once, then keeps the preview in step with the
 * list. A selection change first lets the subclass refresh its buttons through UpdateUI and then,
 * when one node passes the preview rule, hands its item id to the previewer. Subclasses fill the
 * list through InsertEntry and call FinishLayout after adding their own rows. Nodes are tested
 * with TestKvId before their id is used in these paths, because events can arrive while nodes are
 * going away.
 */
#include "split_dialog_base.h"

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "item_previewer.h"
#include "item_tree.h"
#include "kv_app.h"
#include "logger.h"
#include "storix/db_backend.h"
#include "storix/records.h"

namespace Korvel
{

// clang-format off
wxBEGIN_EVENT_TABLE(CSplitDialogBase, wxDialog)
    EVT_TREE_SEL_CHANGED(wxID_ANY, CSplitDialogBase::OnTreeSelChanged)
    EVT_TREE_ITEM_MENU(wxID_ANY, CSplitDialogBase::OnTreeMenuShow)
wxEND_EVENT_TABLE()
    // clang-format on

    CSplitDialogBase::CSplitDialogBase(wxWindow* parent, uint32_t itemId, const wxString& title,
                                       wxWindowID listId, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), mItemId(itemId)
{
    KV_ENTRY("Korvel::CSplitDialogBase::CSplitDialogBase");
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    mPicture = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap);
    top->Add(mPicture, 0, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    mHelpText = new wxStaticText(this, wxID_ANY, "Help text not initialized");
    top->Add(mHelpText, 0, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    mMainSizer = new wxBoxSizer(wxVERTICAL);
    mMainSizer->Add(top, 0, wxEXPAND, 0);
    mSplitter =
        new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxSize(700, 100), wxSP_3D, "splitter");
    mMainSizer->Add(mSplitter, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // Item id 0 means the dialog is about the root, the one case in which the root row is visible.
    const long style =
        wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_MULTIPLE | wxBORDER_NONE | (itemId != 0 ? wxTR_HIDE_ROOT : 0);
    mList = new CItemTree(&gDb, mSplitter, "SplitDialogBaseList", listId, wxDefaultPosition, wxDefaultSize,
                          style, "CItemTree");
    mList->SetColumnShown(mList->ColByIname("DateModified"), true);
    mPreviewer = new CItemPreviewer(mSplitter);
    mSplitter->SplitHorizontally(mList, mPreviewer, 150);
    // Has to come before SetSizerAndFit, which derives the dialog's size and minimum from the
    // sizer.
    mMainSizer->SetMinSize(700, 500);
    SetSizerAndFit(mMainSizer);
}

CSplitDialogBase::~CSplitDialogBase()
{
    // The list sends selection events while its nodes go; the subclass is gone by now.
    mDestroying = true;
}

void CSplitDialogBase::FinishLayout()
{
    // The fit in the constructor ran before the subclass's rows existed, so the minimum size is
    // computed again.
    mMainSizer->SetSizeHints(this);
    Layout();
}

SplitSelection CSplitDialogBase::GetSplitSelection() const
{
    wxArrayTreeItemIds nodes;
    SplitSelection selection;
    selection.mCount = mList->GetSelections(nodes);
    for (const wxTreeItemId node : nodes)
    {
        // A node that is going away (its pair already gone) counts as nothing to act on.
        if (node == mList->GetKvRoot() || !mList->CNodeMap::TestKvId(node) ||
            mList->GetNodeItemId(node) == mItemId)
            selection.mRootOrItem = true;
    }
    return selection;
}

std::vector<uint32_t> CSplitDialogBase::SelectedIds() const
{
    wxArrayTreeItemIds nodes;
    mList->GetSelections(nodes);
    std::vector<uint32_t> ids;
    for (const wxTreeItemId node : nodes)
    {
        if (mList->CNodeMap::TestKvId(node))
            ids.push_back(mList->GetNodeItemId(node));
    }
    return ids;
}

void CSplitDialogBase::InsertEntry(Item& entry, uint32_t id, int status)
{
    entry.ItemId_() = id;
    entry.Status_() = static_cast<IItem::Status>(status);
    // The id is kept only when a node was really made, so the set never gains an id without a row
    // here.
    if (mList->InsertKvItem(entry).IsOk())
        mListedIds.insert(id);
}

void CSplitDialogBase::OnTreeSelChanged(wxTreeEvent& event)
{
    event.Skip();
    if (mDestroying || !mList)
        return;
    // Runs for any number of selected nodes, none included, so that buttons also go off.
    UpdateUI();
    wxArrayTreeItemIds nodes;
    if (mList->GetSelections(nodes) != 1 || !mList->CNodeMap::TestKvId(nodes[0]))
        return;
    const uint32_t id = mList->GetNodeItemId(nodes[0]);
    if (!ShouldPreview(nodes.size(), nodes[0] == mList->GetKvRoot(), id, mLastPreviewed))
        return;
    // Kept across multiple selections: going from one entry to two and back to the first does not
    // load the preview again.
    mLastPreviewed = id;
    mPreviewer->PreviewItem(id);
}

void CSplitDialogBase::OnTreeMenuShow(wxTreeEvent&)
{
    if (mDestroying)
        return;
    // The menu lives until the end of this statement, which outlasts PopupMenu.
    if (std::unique_ptr<wxMenu> menu = CreateContextMenu())
        PopupMenu(menu.get());
}

} // namespace Korvel
