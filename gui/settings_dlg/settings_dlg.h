// The settings dialog: a book of pages with their titles in a tree at its left; the host's General,
// Display and Item operations pages, then the option pages of every module, then the host's Logs page.
// Each page shows its settings when it is made; OK asks every page in book order to write its own,
// and a page that refuses keeps the dialog open (the pages before it have written theirs already).
// Cancel writes nothing. GUI thread only; the pages are children of the book and go with the dialog.
#pragma once

#include <wx/dialog.h>

class wxTreebook;

namespace Korvel
{

class IApplication;

class CSettingsDlg : public wxDialog
{
public:
    // application: handed to every page (the main window; null when there is none).
    CSettingsDlg(wxWindow* parent, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, IApplication* application = nullptr);

    // Appends the modules' pages to the book, unselected, in the order the plug-in manager gives them.
    void AddPages();
    void OnOk(wxCommandEvent& event);

    wxTreebook* GetBook() const { return mBook; }

private:
    void AddPage(wxWindow* page, const wxString& title, bool select);

    wxWindow* mGeneral = nullptr;
    wxWindow* mDisplay = nullptr;
    wxWindow* mItemOperations = nullptr;
    wxWindow* mLogs = nullptr;
    wxTreebook* mBook = nullptr;
    IApplication* mApplication;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
