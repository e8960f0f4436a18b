// The path dialog of the search pages.
#include "path_dlg.h"

#include <vector>

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "error_boxes.h"
#include "logger.h"
#include "search_results_list.h"
#include "storix/db_backend.h"

namespace Korvel
{

namespace
{

// Title and properties, status, data type.
constexpr int32_t kReadPathItem = ItemRead::kProperties | ItemRead::kStatus | ItemRead::kDataType;

} // namespace

// Builds the dialog around one list and fills it as the last step, since PopulateList needs the
// list to exist. The list has proportion 1 and takes the spare height when the dialog grows.
CPathDlg::CPathDlg(wxWindow* parent, const wxString& title, CDbBackend* db, uint32_t itemId,
                   const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      mDb(db), mItemId(itemId)
{
    KV_ENTRY_ARGS("Korvel::CPathDlg::CPathDlg", L"itemId=" + std::to_wstring(itemId));
    auto* text = new wxStaticText(this, wxID_ANY,
                                  _("This window shows the path from the root item to the selected invisible "
                                    "item.\nYou can continue working on the background without closing this "
                                    "window."));
    mList = new CSearchResultsList(mDb, this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_NO_LINES,
                                   "CSearchResultsList");
    // Hides the columns between the first one and the state column: with the state column at 4,
    // columns 1, 2 and 3 go, while 0 and 4 stay as they were.
    for (int column = 1; column < mList->GetStateColumn(); ++column)
        mList->SetColumnShown(column, false);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(text, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    box->Add(mList, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    box->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(box);
    PopulateList();
}

void CPathDlg::PopulateList()
{
    KV_ENTRY("Korvel::CPathDlg::PopulateList");
    std::vector<uint32_t> chain{mItemId};
    const Result r = mDb->GetParentChain(mItemId, chain);
    // Checked before the root is added, so a failed read of the chain adds no rows.
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    mList->AddKvRoot(_("Root"));
    // Walks the chain from its back, because a parent must be in the list before its child. Each
    // item gets the one inserted before it as parent: for a chain of 7, 3, 0 the zero is skipped,
    // 3 goes in under parent 0 and 7 under parent 3.
    uint32_t parent = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if (*it == 0)
            continue;
        Item item;
        const Result read = mDb->ReadItem(*it, item, kReadPathItem);
        if (IsError(read))
        {
            ShowError2(this, read);
            // One unreadable ancestor breaks the path, so the items inserted before it are removed
            // too.
            mList->ClearItems();
            return;
        }
        item.ItemId_() = *it;
        item.ParentId_() = parent;
        mList->InsertKvItem(item, wxTreeItemId(), INSERT_LAST_UNSORTED);
        parent = *it;
    }
    mList->ExpandAll(mList->GetKvRoot());
}

} // namespace Korvel
