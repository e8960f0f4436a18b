// The "Recover files" dialog: the copies that a run which ended abnormally left open in outside programs,
// offered once at the next start (the module shows it while the host loads it, before any window exists),
// each ticked; the ticked ones are copied into a folder the user chooses, never over a file there. The
// copies are never written back into items: no database is open at that moment.
#pragma once

#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxCheckListBox;

namespace Korvel
{

class CRecoverFilesDlg : public wxDialog
{
public:
    explicit CRecoverFilesDlg(const wxArrayString& files);

    // Every entry's file name, ticked.
    void Populate();
    // Nothing ticked: ends with wxCANCEL, copying nothing. Otherwise asks for a folder (a cancelled choice
    // keeps the dialog open) and copies each ticked entry there; a copy that fails (a file of that name is
    // there already, among other reasons) is reported and keeps the dialog open for another folder.
    void OnOk(wxCommandEvent& event);

    wxArrayString mFiles;
    wxCheckListBox* mFileList = nullptr;
};

// The abandoned copies' marks are taken off the list; when any copy can still be read, the dialog offers
// them, modally.
void RecoverAbandonedFiles();

} // namespace Korvel
