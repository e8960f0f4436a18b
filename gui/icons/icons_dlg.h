// The modal dialog "Database icons": every icon of the open database in a list labelled by icon id;
// "Add..." imports picture files as icons, "Remove" removes the selected icons (the back end takes them
// off every item that used them), and "Apply" gives the items the dialog was opened for the one selected
// icon. The item lists follow through the back end's events.
//
// Entry i of the list shows picture i of its image list; an icon whose bytes do not decode shows a
// placeholder picture, so that every later entry keeps its own picture.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

class wxButton;
class wxImage;
class wxImageList;
class wxListCtrl;
class wxListEvent;

namespace Korvel
{

class CDbBackend;

class CIconsDlg : public wxDialog
{
public:
    enum
    {
        ID_APPLY = 10014,
        ID_ADD = 10015,
        ID_REMOVE = 10016,
        ID_ICON_LIST = 10017,
    };

    // itemIds is the caller's and must outlive the dialog; it may be empty, and then "Apply" is hidden.
    // The caller shows the dialog modally and destroys it.
    CIconsDlg(wxWindow* parent, CDbBackend* db, const std::vector<uint32_t>& itemIds, const wxString& title,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(550, 250));

    // Fills the list from the database; with one item, selects that item's icon.
    void PopulateIcons();
    // Checks one picture file and stores it as an icon; false after the failure was shown.
    bool ImportIcon(const wxString& path);
    // Appends the ids of the selected entries, in list order.
    void GetSelectedIcons(std::vector<uint32_t>& iconIds) const;
    void UpdateUI();

    // The folder the file chooser of "Add..." starts in.
    static wxString IconsFolder();

    wxListCtrl* GetIconList() const { return mIconList; }
    wxImageList* GetImageList() const { return mImageList; }

protected:
    void OnAddBtn(wxCommandEvent& event);
    void OnApplyBtn(wxCommandEvent& event);
    void OnRemoveBtn(wxCommandEvent& event);
    void OnSelectionChanged(wxListEvent& event);
    void OnIconActivated(wxListEvent& event);

private:
    void ShowRefusal(const wxString& path, int refusal);

    const std::vector<uint32_t>& mItemIds;
    CDbBackend* mDb;
    wxListCtrl* mIconList;
    wxButton* mApplyButton;
    wxButton* mAddButton;
    wxButton* mRemoveButton;
    wxImageList* mImageList;

    wxDECLARE_EVENT_TABLE();
};

// A 16 x 16 picture for the list from an icon's stored bytes: the decoded picture (scaled when it has
// another size), or the placeholder when the bytes do not decode.
wxImage IconListPicture(const unsigned char* data, size_t size);

} // namespace Korvel
