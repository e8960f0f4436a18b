// The windows of the web-page import: the choice of the source (an address or a saved page on disk),
// the module's own progress window (no parent, no caption, no Cancel: an import runs to its end) and the
// report of the page's objects that did not come along. Their rules live in html_import_rules.h.
#pragma once

#include <map>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "i_plugin_object.h"

class wxButton;
class wxCheckBox;
class wxGauge;
class wxListCtrl;
class wxStaticText;
class wxTextCtrl;

namespace Korvel
{

class CHtmlImportOptionsDialog : public wxDialog
{
public:
    static constexpr int kAddressId = 10093;
    static constexpr int kFileId = 10094;
    static constexpr int kImportAddressId = 10095;
    static constexpr int kImportFileId = 10096;
    static constexpr int kBrowseId = 1000;
    static constexpr int kCopyOutsideId = 10097;

    explicit CHtmlImportOptionsDialog(wxWindow* parent);

    // The chosen source, after ShowModal returned wxID_OK.
    wxString GetLocation() const { return mLocation; }
    // Whether a page from disk may bring files that lie outside its folder (off unless the box is ticked).
    bool GetCopyOutsideFolder() const;

    void OnAddressChanged(wxCommandEvent& event);
    void OnFileChanged(wxCommandEvent& event);
    void OnImportAddress(wxCommandEvent& event);
    void OnImportFile(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);

    wxTextCtrl* mAddress;
    wxTextCtrl* mFile;
    wxButton* mImportAddress;
    wxButton* mImportFile;
    wxCheckBox* mCopyOutside;

private:
    wxString mLocation;

    wxDECLARE_EVENT_TABLE();
};

// Modeless; its creator shows it, attaches it to the document and destroys it afterwards.
class CProgressDialog : public wxDialog, public IProgressSubscriber
{
public:
    explicit CProgressDialog(const wxString& title);

    // Does not process events.
    void OnProgress(const wxString& text, int value) override;

    wxStaticText* mLabel;
    wxGauge* mGauge;
};

class CReportDialogHtml : public wxDialog
{
public:
    CReportDialogHtml(wxWindow* parent, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize);

    // One row for each address, in order, with its notice: the one notices gives it (translated), else
    // the notice of its kind.
    void Init(const std::vector<wxString>& failedObjects, const std::map<wxString, wxString>& notices = {});

    wxListCtrl* GetList() const { return mList; }

private:
    wxListCtrl* mList;
};

} // namespace Korvel
