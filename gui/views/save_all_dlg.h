// "Save modified items...": the modal dialog between the user and every operation that would lose or
// bypass unsaved edits in open item views. It lists the items whose renderers report unsaved changes
// (all of them, or those of a given set), lets the user choose per item whether to save it and whether to
// keep a revision, and then saves, discards or cancels.
//
// Results: wxID_OK when everything marked was saved or "Don't save" was pressed; wxID_CANCEL for Cancel,
// the close box and "Go to this item" (so that the item gone to keeps its edits). When a save fails the
// dialog stays open with the rows that failed (the saved ones leave the list), so the pending operation
// does not go on over unsaved edits.
#pragma once

#include <cstdint>
#include <set>

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxTreeEvent;

namespace Korvel
{

class CItemViewNotebook;
class CSaveAllList;

class CSaveAllDlg : public wxDialog
{
public:
    enum
    {
        ID_DONT_SAVE = 2,
        ID_SAVE = 3,
        ID_FORCE_CLOSE = 4,
        ID_GO_TO_ITEM = 5,
        ID_SELECT_ALL_SAVE = 10097,
        ID_SELECT_ALL_REV = 10098,
    };

    // items: only these ids are listed (null: every renderer of the notebook).
    CSaveAllDlg(wxWindow* parent, CItemViewNotebook& notebook, const std::set<uint32_t>* items);

    void FillItems(const std::set<uint32_t>* items);
    CSaveAllList* GetList() const { return mList; }
    wxButton* GetSaveButton() const { return mSave; }
    wxCheckBox* GetSelectAllSave() const { return mSelectAllSave; }
    wxCheckBox* GetSelectAllRev() const { return mSelectAllRev; }

    void OnCheckSelectAllSave(wxCommandEvent& event);
    void OnCheckSelectAllRev(wxCommandEvent& event);
    void OnListSelChanged(wxTreeEvent& event);
    void OnDontSave(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnMenuShow(wxTreeEvent& event);
    // On the selected row.
    void OnForceClose(wxCommandEvent& event);
    void OnGoToItem(wxCommandEvent& event);

private:
    void UpdateSaveButton();

    CItemViewNotebook& mNotebook;
    CSaveAllList* mList = nullptr;
    wxButton* mSave = nullptr;
    wxCheckBox* mSelectAllSave = nullptr;
    wxCheckBox* mSelectAllRev = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
