// The tree-list control under every item list: columns found by internal name, shown and hidden from
// a menu on the header, and each column's shown flag and width remembered per kind of list (the tree
// name) in the settings. Preferences are read when a column is added and written once, for every
// column, when the list window is destroyed.
#pragma once

#include <wx/string.h>

#include "column_preferences.h"
#include "tree_list_ctrl.h"

class wxListEvent;
class wxCommandEvent;

namespace Korvel
{

class CCustomizableTree : public CTreeListCtrl
{
public:
    CCustomizableTree(wxWindow* parent, wxWindowID id, const wxString& treeName, const wxPoint& pos,
                      const wxSize& size, long style, const wxString& name);
    ~CCustomizableTree() override;

    const wxString& GetTreeName() const { return mTreeName; }

    // Appends a column; a stored preference overrides the width and the shown flag.
    void AddColumn(const wxString& title, const wxString& internalName, int defaultWidth, int alignment,
                   bool shownByDefault);
    // Inserts a centred column of width 100, shown, before `before`; a stored preference overrides both.
    void InsertColumn(int before, const wxString& title, const wxString& internalName);
    // Shows or hides a column as the list's default: a stored preference wins. Stores nothing.
    void SetColumnShown(int column, bool shown);

    ColumnPreference LoadColumnPreference(const wxString& internalName);
    void SaveColumnPreference(const wxString& internalName, const ColumnPreference& pref);

    // The column menu, as a right click on the header opens it.
    void ShowColumnsMenu();

    // After the user showed or hid a column from the menu.
    virtual void OnColumnShow(const wxString& internalName, bool shown) {}

protected:
    void OnHeaderRightClick(wxListEvent& event);
    void OnMenuClick(wxCommandEvent& event);

private:
    void StoreAllColumnPreferences();

    wxString mTreeName;
    CColumnPreferences mPrefs;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
