// The window that shows where a hit that the main tree does not show (in the recycle bin, or a
// revision) sits in the outline: the chain from the root down to the item, expanded. Modeless; it lives
// at most as long as its parent.
#pragma once

#include <cstdint>

#include <wx/dialog.h>

namespace Korvel
{

class CDbBackend;
class CSearchResultsList;

class CPathDlg : public wxDialog
{
public:
    CPathDlg(wxWindow* parent, const wxString& title, CDbBackend* db, uint32_t itemId,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    void PopulateList();
    CSearchResultsList* GetList() const { return mList; }

private:
    CDbBackend* mDb;
    uint32_t mItemId;
    CSearchResultsList* mList = nullptr;
};

} // namespace Korvel
