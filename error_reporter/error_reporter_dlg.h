// The error reporter's one dialog: the user describes the problem, gives an address and may leave the log
// out; OK packs the report and sends it. A failed upload keeps the dialog open for another try.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxCheckBox;
class wxTextCtrl;
class wxWindow;

class CErrorReporterDlg : public wxDialog
{
public:
    CErrorReporterDlg(const wxString& title, const wxString& logPath, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize);

    void OnOK(wxCommandEvent& event);

    // Where the archive is written; empty until the first OK.
    const std::string& ArchivePath() const { return mArchivePath; }
    wxTextCtrl* DescriptionBox() const { return mDescription; }
    wxTextCtrl* EmailBox() const { return mEmail; }
    wxCheckBox* NoLogBox() const { return mNoLog; }

private:
    wxTextCtrl* mDescription;
    wxTextCtrl* mEmail;
    wxCheckBox* mNoLog;
    wxString mLogPath;
    std::string mArchivePath;

    wxDECLARE_EVENT_TABLE();
};

// Uploads the archive to the configured report server; every failure is told in a message box over the
// parent. True when the server took the whole file.
bool UploadReport(const wxString& archivePath, wxWindow* parent);
