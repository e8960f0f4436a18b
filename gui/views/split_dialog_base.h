// The frame of the revisions and recycle-bin dialogs: a picture and a help text at the top and, below
// them, a splitter with the item list above and a read-only preview of the selected entry below. The
// list shows the dialog's item (hidden root above it) or, for the root, the root itself, with the entries
// (revisions, deleted children) under it; the ids listed are kept, in step with the list, for the
// commands that act on all of them. Modal; the caller creates, shows and destroys it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <wx/dialog.h>

#include "split_dialog_rules.h"

class wxMenu;
class wxSplitterWindow;
class wxStaticBitmap;
class wxStaticText;
class wxTreeEvent;

namespace Korvel
{

class CItemPreviewer;
class CItemTree;
class Item;

class CSplitDialogBase : public wxDialog
{
public:
    CSplitDialogBase(wxWindow* parent, uint32_t itemId, const wxString& title, wxWindowID listId,
                     const wxPoint& pos, const wxSize& size);
    ~CSplitDialogBase() override;

    // Enables the buttons for the list's selection; called on every selection change.
    virtual void UpdateUI() {}

    CItemTree* GetList() const { return mList; }
    CItemPreviewer* GetPreviewer() const { return mPreviewer; }
    uint32_t GetItemId() const { return mItemId; }
    const std::set<uint32_t>& GetListedIds() const { return mListedIds; }
    // The context menu the list's menu event would pop up; null where none opens.
    virtual std::unique_ptr<wxMenu> CreateContextMenu() { return nullptr; }

    void OnTreeSelChanged(wxTreeEvent& event);
    void OnTreeMenuShow(wxTreeEvent& event);

protected:
    // The list's selection as the rules see it, and the item ids of the selected nodes.
    SplitSelection GetSplitSelection() const;
    std::vector<uint32_t> SelectedIds() const;
    // Adds the entry (read with its parent id) under its parent with the status given, and keeps its id.
    void InsertEntry(Item& entry, uint32_t id, int status);
    // Lays the dialog out again after the subclass added its rows.
    void FinishLayout();

    uint32_t mItemId;
    CItemTree* mList = nullptr;
    CItemPreviewer* mPreviewer = nullptr;
    wxSplitterWindow* mSplitter = nullptr;
    wxStaticText* mHelpText = nullptr;
    wxStaticBitmap* mPicture = nullptr;
    wxSizer* mMainSizer = nullptr;
    // The entries listed below the item; each id has a node in the list.
    std::set<uint32_t> mListedIds;
    std::optional<uint32_t> mLastPreviewed;
    bool mDestroying = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
