// The item list of the search pages and path dialogs: an item tree with a "State" column that marks
// items in the recycle bin and revisions (hidden until the user shows it), and a context menu that tags,
// cuts, copies and deletes the selected hits through the main window.
#pragma once

#include <map>
#include <vector>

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
    // Lists the hits flat under the root in their order, as new rows show them. A list that shows the
    // same items in the same order already (a page run again) keeps its rows and gives each its hit's
    // values, so that a search repeated after every change does not make them all anew. The selection
    // goes either way.
    void ShowHits(const std::vector<Item>& hits);
    int GetStateColumn() const { return mStateColumn; }
    // The item ids of the selected nodes in selection order, without nodes that show no item.
    std::vector<uint32_t> SelectedItemIds() const;

    void OnTreeMenuShow(wxTreeEvent& event);
    void OnAddRemoveTags(wxCommandEvent& event);
    void OnCut(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnDeletePerm(wxCommandEvent& event);

protected:
    uint32_t ContentSize(uint32_t itemId) override;

private:
    // True when the root's children are the hits' items in their order, none with children of its own.
    bool ShowsInOrder(const std::vector<Item>& hits) const;
    // The warning before cut and delete; true on Yes.
    bool Confirm(const wxString& title, const wxString& text);

    int mStateColumn = -1;
    // While ShowHits fills the Size column: the hits' sizes, read at once.
    std::map<uint32_t, uint32_t> mHitSizes;
    bool mHitSizesRead = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
