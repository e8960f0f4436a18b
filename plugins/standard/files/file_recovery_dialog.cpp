/*
 * Shows the paths in mFiles as a tick list and copies the ticked ones into a chosen folder.
 * RecoverAbandonedFiles gets the paths from CRecoveryLock and runs the dialog modally, or does
 * nothing when there are none. The constructor builds the controls and then calls Populate, which
 * adds one row for each path. OnOk finds the path of a row by its index, so the rows must keep the
 * order of mFiles.
 */
#include "file_recovery_dialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "file_copy.h"
#include "file_recovery.h"
#include "logger.h"
#include "safe_leaf_name.h"

namespace Korvel
{

namespace
{

// Searches for the slash from the end: in "/tmp/a/3.plan.doc" it is at index 6, so the text from
// index 7, "3.plan.doc", is returned. A path without a slash comes back whole.
wxString LeafOf(const wxString& path)
{
    const int slash = path.Find('/', true);
    return slash == wxNOT_FOUND ? path : path.Mid(static_cast<size_t>(slash) + 1);
}

} // namespace

CRecoverFilesDlg::CRecoverFilesDlg(const wxArrayString& files)
    : wxDialog(nullptr, wxID_ANY, _("Recover files"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      mFiles(files)
{
    wxBoxSizer* main = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_OTHER, wxSize(48, 48))),
             0, wxALIGN_CENTER | wxLEFT, 10);
    wxStaticText* text = new wxStaticText(
        this, wxID_ANY,
        _("Calvanet was unexpectedly stopped last time you worked with it. This dialog allows you to recover file "
          "items that were opened in external programs. They will be saved as files to a folder that you "
          "specify.") +
            "\n\n" +
            _("Please select the files you would like to recover and press the 'Recover selected files' button. "
              "If you do not recover the files now, the changes in these files will be lost."));
    // Wrapped before the sizers measure it: SetSizeHints below fits the dialog to its contents,
    // and an unwrapped text would make it as wide as the longest paragraph.
    text->Wrap(400);
    top->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 12);
    main->Add(top, 0, wxEXPAND);
    mFileList = new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 120), 0, nullptr, wxBORDER_SUNKEN);
    main->Add(mFileList, 1, wxEXPAND | wxALL, 10);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    wxButton* ok = new wxButton(this, wxID_OK, _("Recover selected files"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0);
    main->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
    main->SetSizeHints(this);
    SetSizer(main);
    Bind(wxEVT_BUTTON, &CRecoverFilesDlg::OnOk, this, wxID_OK);
    Populate();
}

void CRecoverFilesDlg::Populate()
{
    // Append returns the index of the new row, so the tick lands on the row just added. A second
    // call would add the rows again.
    for (const wxString& file : mFiles)
        mFileList->Check(mFileList->Append(LeafOf(file)));
}

void CRecoverFilesDlg::OnOk(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CFileRenderer_Actions::CRecoverFilesDlg::OnOk");
    bool anyTicked = false;
    for (unsigned i = 0; i < mFileList->GetCount(); ++i)
        anyTicked = anyTicked || mFileList->IsChecked(i);
    if (!anyTicked)
    {
        KV_LOG(LOG_ENTRY) << "Nothing is checked";
        EndModal(wxCANCEL);
        return;
    }
    const wxString folder = wxDirSelector(_("Please specify the folder you would like to recover the files to."),
                                          wxString(), wxDD_DEFAULT_STYLE, wxDefaultPosition, this);
    if (folder.empty())
    {
        KV_LOG(LOG_ENTRY) << "User cancelled";
        return;
    }
    wxBusyCursor busy;
    // Row i stands for mFiles[i]; the second bound keeps the index inside the array should the
    // list ever hold more rows than paths.
    for (unsigned i = 0; i < mFileList->GetCount() && i < mFiles.size(); ++i)
    {
        if (!mFileList->IsChecked(i))
            continue;
        const wxString& source = mFiles[i];
        // The name comes from the settings store: only its leaf, made safe, is joined to the folder.
        const wxString target = folder + "/" + wxString(SafeLeafName(LeafOf(source).ToStdWstring()));
        KV_LOG(LOG_DETAIL) << "Copying " << source.ToStdWstring() << " to " << target.ToStdWstring();
        Shell::CopyOptions options;
        options.overwrite = false;
        // The first failure ends the loop, and the copies made before it stay in the folder. The
        // next press starts again at the first ticked row, and with overwrite off it needs a
        // folder that does not hold those names yet.
        if (!Shell::CopyFileTo(source.ToStdWstring(), target.ToStdWstring(), options).Ok())
        {
            KV_LOG(LOG_MINOR) << "Copying failed";
            wxMessageBox(wxString::Format(_("Could not copy %s to %s. Please select a different destination folder."),
                                          source, target),
                         _("Recover files"), wxOK | wxICON_ERROR, this);
            return;
        }
    }
    // Reached when each ticked row has been copied, since a failure returns from inside the loop.
    wxMessageBox(_("File recovery was successful."), _("Recover files"), wxOK, this);
    EndModal(wxOK);
}

void RecoverAbandonedFiles()
{
    KV_ENTRY("Korvel::CFileRenderer_Actions::RecoverFiles");
    const std::vector<std::wstring> files = CRecoveryLock::GetAbandonedFiles();
    if (files.empty())
        return;
    wxArrayString list;
    for (const std::wstring& file : files)
        list.Add(file);
    CRecoverFilesDlg dialog(list);
    dialog.ShowModal();
}

} // namespace Korvel
