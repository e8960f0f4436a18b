// "View or restore item revisions": one item and its revisions, newest first, each previewed on a
// click. Reverting writes the chosen revision's content and attributes as the item, the back end first
// keeping the item's present state as one more revision; revisions are purged (for good, without a
// question) selected or all. After every successful revert or purge the list is read again.
#pragma once

#include "split_dialog_base.h"

class wxButton;

namespace Korvel
{

class CRevisionsDlg : public CSplitDialogBase
{
public:
    enum
    {
        ID_LIST = 10099,
        ID_REVERT = 10100,
        ID_PURGE_SELECTED = 10101,
        ID_PURGE_ALL = 10102,
    };

    CRevisionsDlg(wxWindow* parent, uint32_t itemId, const wxPoint& pos, const wxSize& size);

    void FillItems(uint32_t itemId);
    void UpdateUI() override;
    std::unique_ptr<wxMenu> CreateContextMenu() override;

    void OnTreeMenu_Restore(wxCommandEvent& event);
    void OnTreeMenu_Purge(wxCommandEvent& event);

    wxButton* GetRevertButton() const { return mRevert; }
    wxButton* GetPurgeSelectedButton() const { return mPurgeSelected; }
    wxButton* GetPurgeAllButton() const { return mPurgeAll; }

private:
    wxButton* mRevert = nullptr;
    wxButton* mPurgeSelected = nullptr;
    wxButton* mPurgeAll = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
