/*
 * Puts up three windows around a web page import: one asks for an address or a file, one shows
 * progress, and one lists the objects that could not be imported. The first ends with wxID_OK
 * after leaving the chosen text in mLocation, and its checkbox is asked for separately through
 * GetCopyOutsideFolder. The progress window is driven from outside through OnProgress. The report
 * window is built empty and gets its rows from Init, which therefore has to run before it is
 * shown.
 */
#include "html_import_dialogs.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "html_import_rules.h"
#include "logger.h"
#include "module_pictures.h"
#include "pictures/webpage_pictures.h"

namespace Korvel
{

namespace
{

wxString Tr(const char* text)
{
    return wxGetTranslation(text);
}

} // namespace

// ---- CHtmlImportOptionsDialog ----

// clang-format off
wxBEGIN_EVENT_TABLE(CHtmlImportOptionsDialog, wxDialog)
    EVT_TEXT(CHtmlImportOptionsDialog::kAddressId, CHtmlImportOptionsDialog::OnAddressChanged)
    EVT_TEXT(CHtmlImportOptionsDialog::kFileId, CHtmlImportOptionsDialog::OnFileChanged)
    EVT_BUTTON(CHtmlImportOptionsDialog::kImportAddressId, CHtmlImportOptionsDialog::OnImportAddress)
    EVT_BUTTON(CHtmlImportOptionsDialog::kImportFileId, CHtmlImportOptionsDialog::OnImportFile)
    EVT_BUTTON(CHtmlImportOptionsDialog::kBrowseId, CHtmlImportOptionsDialog::OnBrowse)
wxEND_EVENT_TABLE()
    // clang-format on

    CHtmlImportOptionsDialog::CHtmlImportOptionsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Tr("Import a web page"))
{
    KV_ENTRY("Korvel::CHtmlImportOptionsDialog::CHtmlImportOptionsDialog");
    // The controls are children of the dialog and the nested sizers belong to the one handed to
    // SetSizerAndFit, so wxWidgets frees them and the raw pointers need no delete.
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY,
                                wxBitmap(ImageFromPng(WebpagePictures::kWebpage48Png,
                                                      sizeof WebpagePictures::kWebpage48Png))),
             0, wxRIGHT, 10);
    top->Add(new wxStaticText(this, wxID_ANY,
                              Tr("This dialog allows you to import a web page into the database. \nPlease "
                                 "choose where you would like to import from.")),
             1, wxALIGN_CENTER_VERTICAL);
    column->Add(top, 0, wxEXPAND | wxALL, 10);
    column->Add(new wxStaticText(this, wxID_ANY, Tr("Import a web page directly from the Internet.")), 0,
                wxLEFT | wxRIGHT | wxTOP, 10);
    column->Add(new wxStaticText(this, wxID_ANY, Tr("Web page URL:")), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    // Made empty and then preset, so that the preset alone does not enable its button.
    mAddress = new wxTextCtrl(this, kAddressId, wxEmptyString, wxDefaultPosition, wxSize(300, -1));
    // ChangeValue, unlike SetValue, sends no text event. OnAddressChanged would otherwise run here
    // and use mImportAddress, which is created only further down.
    mAddress->ChangeValue("http://");
    column->Add(mAddress, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    mImportAddress = new wxButton(this, kImportAddressId, Tr("Import from the Internet"));
    column->Add(mImportAddress, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxTOP, 10);
    column->Add(new wxStaticText(this, wxID_ANY, Tr("Or import a saved web page from disk.")), 0,
                wxLEFT | wxRIGHT | wxTOP, 10);
    column->Add(new wxStaticText(this, wxID_ANY, Tr("File location:")), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    mFile = new wxTextCtrl(this, kFileId, wxEmptyString, wxDefaultPosition, wxSize(400, -1));
    column->Add(mFile, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    wxBoxSizer* fileButtons = new wxBoxSizer(wxHORIZONTAL);
    fileButtons->Add(new wxButton(this, kBrowseId, Tr("Browse...")), 0, wxRIGHT, 10);
    mImportFile = new wxButton(this, kImportFileId, Tr("Import from a disk file"));
    fileButtons->Add(mImportFile);
    column->Add(fileButtons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxTOP, 10);
    // Off unless asked for: a page from elsewhere may name any file of the disk.
    mCopyOutside =
        new wxCheckBox(this, kCopyOutsideId, Tr("Also copy files that the page names outside its folder"));
    mCopyOutside->SetValue(false);
    column->Add(mCopyOutside, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    column->AddSpacer(10);
    column->Add(new wxButton(this, wxID_CANCEL, Tr("Cancel")), 0, wxALIGN_RIGHT | wxALL, 10);
    // Both buttons start disabled; the text events of the two fields switch them on when
    // ImportSourceChosen accepts the text.
    mImportAddress->Enable(false);
    mImportFile->Enable(false);
    SetSizerAndFit(column);
}

// Reads the live checkbox, so it must be called before the dialog is destroyed.
bool CHtmlImportOptionsDialog::GetCopyOutsideFolder() const
{
    return mCopyOutside->GetValue();
}

void CHtmlImportOptionsDialog::OnAddressChanged(wxCommandEvent&)
{
    mImportAddress->Enable(ImportSourceChosen(mAddress->GetValue().ToStdWstring()));
}

void CHtmlImportOptionsDialog::OnFileChanged(wxCommandEvent&)
{
    mImportFile->Enable(ImportSourceChosen(mFile->GetValue().ToStdWstring()));
}

void CHtmlImportOptionsDialog::OnImportAddress(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CHtmlImportOptionsDialog::OnImportAddress");
    // The test that enables the button is made again, so that mLocation does not take a text the
    // rule rejects. On refusal the dialog simply stays open.
    if (!ImportSourceChosen(mAddress->GetValue().ToStdWstring()))
        return;
    mLocation = mAddress->GetValue();
    EndModal(wxID_OK);
}

void CHtmlImportOptionsDialog::OnImportFile(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CHtmlImportOptionsDialog::OnImportFile");
    if (!ImportSourceChosen(mFile->GetValue().ToStdWstring()))
        return;
    mLocation = mFile->GetValue();
    EndModal(wxID_OK);
}

void CHtmlImportOptionsDialog::OnBrowse(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CHtmlImportOptionsDialog::OnBrowse");
    // The filter string alternates description and pattern, separated by |. Only the descriptions
    // are translated; the first pair is the one selected at the start.
    const wxString wildcard = wxString::Format("%s (*.htm;*.html)|*.htm;*.html|%s (*.mht)|*.mht|%s (*.*)|*.*",
                                               Tr("Web page"), Tr("Web page archive"), Tr("Any file"));
    wxFileDialog dialog(this, Tr("Import file"), wxEmptyString, wxEmptyString, wildcard,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // SetValue sends a text event, so OnFileChanged runs and updates the import button. Cancelling
    // leaves the field as it was.
    if (dialog.ShowModal() == wxID_OK)
        mFile->SetValue(dialog.GetPath());
}

// ---- CProgressDialog ----

CProgressDialog::CProgressDialog(const wxString& title)
    : wxDialog(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxRAISED_BORDER)
{
    // The window has no parent, and its style asks for neither a caption nor a close box.
    KV_ENTRY("Korvel::CProgressDialog::CProgressDialog");
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    mLabel = new wxStaticText(this, wxID_ANY, wxEmptyString);
    column->Add(mLabel, 0, wxEXPAND | wxALL, 10);
    mGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    mGauge->SetMinSize(wxSize(250, -1));
    column->Add(mGauge, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(column);
}

void CProgressDialog::OnProgress(const wxString& text, int value)
{
    if (ProgressLabelChanges(mLabel->GetLabel().ToStdWstring(), text.ToStdWstring()))
        mLabel->SetLabel(text);
    // Clamped to the gauge's range of 0 to 100, outside which wxGauge accepts no value: 130 is
    // shown as 100 and -5 as 0.
    mGauge->SetValue(std::max(0, std::min(value, mGauge->GetRange())));
}

// ---- CReportDialogHtml ----

CReportDialogHtml::CReportDialogHtml(wxWindow* parent, const wxString& title, const wxPoint& pos,
                                     const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    KV_ENTRY("Korvel::CReportDialogHtml::CReportDialogHtml");
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    wxStaticText* text = new wxStaticText(
        this, wxID_ANY,
        Tr("Webpage import was successful. The following objects (images or style sheets) could "
           "not be imported. The webpage may look different."));
    // Wrapped at 500 pixels, the width the list below asks for, so the text does not widen the
    // dialog.
    text->Wrap(500);
    column->Add(text, 0, wxALL, 10);
    mList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(500, 200), wxLC_REPORT);
    // The two columns take 300 + 195 = 495 of the list's 500 pixels, which leaves a little room
    // for its border.
    mList->InsertColumn(0, Tr("Linked object URL"), wxLIST_FORMAT_LEFT, 300);
    mList->InsertColumn(1, Tr("Notice"), wxLIST_FORMAT_LEFT, 195);
    wxImageList* pictures = new wxImageList(16, 16, true, 1);
    pictures->Add(
        wxBitmap(ImageFromPng(WebpagePictures::kMissing16Png, sizeof WebpagePictures::kMissing16Png)));
    // AssignImageList hands the image list over to the control, which deletes it; SetImageList
    // would leave that to this class. The picture added first has index 0, the one Init gives its
    // rows.
    mList->AssignImageList(pictures, wxIMAGE_LIST_SMALL);
    column->Add(mList, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, wxEmptyString), 1, wxALIGN_CENTER_VERTICAL);
    row->Add(new wxButton(this, wxID_OK, Tr("OK")));
    column->Add(row, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
}

// A notice is looked up by the exact object text; an object without one gets its notice from
// FailedObjectNotice. Calling this again adds rows and does not replace the earlier ones.
void CReportDialogHtml::Init(const std::vector<wxString>& failedObjects,
                             const std::map<wxString, wxString>& notices)
{
    if (!failedObjects.empty())
        KV_LOG(LOG_DETAIL) << "failed not empty";
    for (const wxString& object : failedObjects)
    {
        const long row = mList->InsertItem(mList->GetItemCount(), object, 0);
        const auto notice = notices.find(object);
        // The notices in the map are already translated, so Tr is applied to the fallback alone.
        mList->SetItem(
            row, 1, notice != notices.end() ? notice->second : Tr(FailedObjectNotice(object.ToStdWstring())));
    }
}

} // namespace Korvel
