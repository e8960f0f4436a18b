// Column preferences and the column menu of the item lists.
#include "customizable_tree.h"

#include <wx/listctrl.h>
#include <wx/menu.h>

#include "logger.h"

namespace Korvel
{

// Puts stored preferences between the callers and the base tree list. AddColumn, InsertColumn and
// SetColumnShown ask mPrefs first, so a stored value beats the caller's. The header menu bypasses
// that check, because there the user is making a new choice. Nothing is stored at that moment: the
// destructor reads the final state of all columns and saves it.
wxBEGIN_EVENT_TABLE(CCustomizableTree, CTreeListCtrl)
    EVT_LIST_COL_RIGHT_CLICK(wxID_ANY, CCustomizableTree::OnHeaderRightClick)
    EVT_MENU(wxID_ANY, CCustomizableTree::OnMenuClick)
wxEND_EVENT_TABLE()

CCustomizableTree::CCustomizableTree(wxWindow* parent, wxWindowID id, const wxString& treeName,
                                     const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : CTreeListCtrl(parent, id, pos, size, style, wxDefaultValidator, name), mTreeName(treeName),
      mPrefs(treeName.ToStdWstring())
{
}

CCustomizableTree::~CCustomizableTree()
{
    // The base class and mPrefs are still alive while this body runs, so the columns can still be
    // read here.
    StoreAllColumnPreferences();
}

void CCustomizableTree::AddColumn(const wxString& title, const wxString& internalName, int defaultWidth,
                                  int alignment, bool shownByDefault)
{
    const ColumnLook look = mPrefs.ColumnLookFor(internalName.ToStdWstring(), defaultWidth, shownByDefault);
    CTreeListCtrl::AddColumn(title, internalName, look.mWidth, alignment, -1, look.mShown, false);
}

void CCustomizableTree::InsertColumn(int before, const wxString& title, const wxString& internalName)
{
    const ColumnLook look = mPrefs.ColumnLookFor(internalName.ToStdWstring(), 100, true);
    CTreeListCtrl::InsertColumn(before, title, internalName, look.mWidth, wxALIGN_CENTER, -1, look.mShown,
                                false);
}

void CCustomizableTree::SetColumnShown(int column, bool shown)
{
    // Preferences are keyed by internal name, so a column keeps its setting when its index
    // changes.
    const wxString iname = GetColumn(column).GetInternalName();
    CTreeListCtrl::SetColumnShown(column, mPrefs.ShownFor(iname.ToStdWstring(), shown));
}

ColumnPreference CCustomizableTree::LoadColumnPreference(const wxString& internalName)
{
    return mPrefs.LoadColumnPreference(internalName.ToStdWstring());
}

void CCustomizableTree::SaveColumnPreference(const wxString& internalName, const ColumnPreference& pref)
{
    mPrefs.SaveColumnPreference(internalName.ToStdWstring(), pref);
}

void CCustomizableTree::StoreAllColumnPreferences()
{
    KV_ENTRY("Korvel::CCustomizableTree::~CCustomizableTree");
    // One write of the settings file for all columns: each write replaces and syncs the whole file.
    std::vector<std::pair<std::wstring, ColumnPreference>> prefs;
    for (int i = 0; i < GetColumnCount(); ++i)
    {
        ColumnPreference pref;
        // Every column is saved as valid, even one the user never touched. From then on its
        // current width and shown flag override the defaults passed to AddColumn.
        pref.mValid = true;
        pref.mOn = IsColumnShown(i);
        pref.mWidth = static_cast<int32_t>(GetColumnWidth(i));
        prefs.emplace_back(GetColumn(i).GetInternalName().ToStdWstring(), pref);
    }
    mPrefs.SaveColumnPreferences(prefs);
}

void CCustomizableTree::ShowColumnsMenu()
{
    // The handler reads nothing from the event, so an empty one will do.
    wxListEvent empty;
    OnHeaderRightClick(empty);
}

void CCustomizableTree::OnHeaderRightClick(wxListEvent& event)
{
    KV_USRENTRY("Korvel::CCustomizableTree::OnHeaderRightClick");
    wxMenu menu;
    for (int i = 0; i < GetColumnCount(); ++i)
    {
        const ColumnMenuEntry entry = ColumnMenuEntryFor(i, IsColumnShown(i), IsColumnHidable(i));
        wxMenuItem* item = menu.AppendCheckItem(entry.mId, GetColumnText(i), wxEmptyString);
        item->Check(entry.mChecked);
        item->Enable(entry.mEnabled);
    }
    // PopupMenu returns only once the menu is closed, so the menu can live on the stack.
    PopupMenu(&menu);
}

void CCustomizableTree::OnMenuClick(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CCustomizableTree::OnMenuClick");
    // The event table routes menu commands of any id here, so ids that belong to no column are
    // turned away.
    const std::optional<int> column = ColumnFromMenuId(event.GetId(), GetColumnCount());
    if (!column)
    {
        KV_LOG(3) << "Wtf, colcount=" << GetColumnCount();
        return;
    }
    const bool shown = event.IsChecked();
    // Calls the base version on purpose: this class's own SetColumnShown would let the stored
    // preference undo the user's click.
    CTreeListCtrl::SetColumnShown(*column, shown);
    RedistributeColumns();
    // Called last, so an override finds the column already switched and the widths redistributed.
    OnColumnShow(GetColumn(*column).GetInternalName(), shown);
}

} // namespace Korvel
