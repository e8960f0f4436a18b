// "Undelete or purge deleted items": one item (or the root) and its children in the recycle bin, each
// previewed on a click; they are undeleted or purged (for good, without a question) selected or all. The
// dialog lists once and then follows the back end: whoever undeletes or purges a listed branch, its node
// leaves the list and its id the listed ids.
#pragma once

#include "i_db_backend.h"
#include "split_dialog_base.h"

class wxButton;

namespace Korvel
{

class CUndeleteDlg : public CSplitDialogBase, public ISubscriber
{
public:
    enum
    {
        ID_UNDELETE_SELECTED = 10021,
        ID_PURGE_SELECTED = 10022,
        ID_UNDELETE_ALL = 10023,
        ID_PURGE_ALL = 10024,
        ID_LIST = 10025,
    };

    CUndeleteDlg(wxWindow* parent, uint32_t itemId, const wxPoint& pos, const wxSize& size);
    ~CUndeleteDlg() override;

    void FillItems(uint32_t itemId);
    void UpdateUI() override;
    std::unique_ptr<wxMenu> CreateContextMenu() override;

    void OnTreeMenu_DoIt(wxCommandEvent& event);

    void DbEvent_OnUndeleteBranch(uint32_t rootId) override;
    void DbEvent_OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) override;

    wxButton* GetButton(int id) const;

private:
    void ForgetBranch(uint32_t rootId);

    wxButton* mUndeleteSelected = nullptr;
    wxButton* mPurgeSelected = nullptr;
    wxButton* mUndeleteAll = nullptr;
    wxButton* mPurgeAll = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
