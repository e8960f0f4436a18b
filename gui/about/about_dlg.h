// The about box of the Help menu: the product's name and version, the credits, the build times of the
// back end and the program, every loaded plug-in module with its plug-ins, and a link that opens the
// licence agreement beside the program. Everything is built in the constructor; its caller shows it
// modally, and OK (which carries the Cancel id) or Escape closes it.
#pragma once

#include <wx/dialog.h>

class wxHyperlinkEvent;
class wxListBox;

namespace Korvel
{

struct AboutFacts;

class CAboutDlg : public wxDialog
{
public:
    CAboutDlg(wxWindow* parent, const wxString& title, const wxPoint& position = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

    wxListBox* GetLinesList() const { return mLines; }

private:
    // Opens "license_agreement.rtf" of the program's folder with the desktop's program for it; a missing
    // file is not reported.
    void OnHyperlink(wxHyperlinkEvent& event);

    wxListBox* mLines = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// What the about box lists, read from the back end, the program and the plug-in manager.
AboutFacts GatherAboutFacts();

} // namespace Korvel
