// The item list of the search pages and path dialogs: an item tree with a "State" column that marks
// items in the recycle bin and revisions (hidden until the user shows it), and a context menu that tags,
// cuts, copies and deletes the selected hits through the main window.
#pragma once

#include "item_tree.h"

class wxTreeEvent;

namespace Korvel
{

class CSearchResultsList : public CItemTree
{
public:
    enum MenuId
    {
        ID_ADD_REMOVE_TAGS = 100,
        ID_CUT = 101,
        ID_COPY = 102,
        ID_DELETE = 103,
        ID_DELETE_PERM = 104,
    };

    CSearchResultsList(CDbBackend* db, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                       const wxSize& size, long style, const wxString& name);

    void SetItemAttributes(const Item& item, int changeMask) override;
    int GetStateColumn() const { return mStateColumn; }
    // The item ids of the selected nodes in selection order, without nodes that show no item.
    std::vector<uint32_t> SelectedItemIds() const;

    void OnTreeMenuShow(wxTreeEvent& event);
    void OnAddRemoveTags(wxCommandEvent& event);
    void OnCut(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnDeletePerm(wxCommandEvent& event);

private:
    // The warning before cut and delete; true on Yes.
    bool Confirm(const wxString& title, const wxString& text);

    int mStateColumn = -1;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
