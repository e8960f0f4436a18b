/*
 * Builds the import report window and, while filling it, works out whether it needs to open at
 * all. The constructor lays out an empty list above a bottom row; Init then adds a row for each
 * file, turns the names of the unindexed files into prompt modes and asks the stored preferences
 * about them. Those modes are the shared state: they pick the advice panel and its links, and name
 * the preferences that the checkbox writes. Init therefore has to run before the dialog is shown,
 * and its result tells the caller whether to show it.
 */
#include "report_dialog.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/hyperlink.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "helper_base.h"
#include "launcher.h"
#include "logger.h"
#include "module_pictures.h"
#include "pictures/import_export_pictures.h"
#include "registry_store.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// The pages that offer the outside text extractors the module's filters run for PDF and Office files.
constexpr const wchar_t* kPdfComponentAddress = L"https://poppler.freedesktop.org/";
constexpr const wchar_t* kOfficeComponentAddress = L"https://www.wagner.pp.ru/~vitus/software/catdoc/";

wxString Tr(const char* text)
{
    return wxGetTranslation(text);
}

// The application key the host named for its modules; empty when it named none.
std::wstring ApplicationKey()
{
    // getenv gives null for an unset variable, from which no std::string may be built; that case
    // becomes the empty key that both preference methods test for.
    const char* key = std::getenv("KorvelRegKey");
    return key ? Utf8ToWide(std::string(key)) : std::wstring();
}

wxBitmap Picture(const unsigned char* data, size_t size)
{
    return wxBitmap(ImageFromPng(data, size));
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CReportDialog, wxDialog)
    EVT_CHECKBOX(CReportDialog::kDoNotShowId, CReportDialog::OnCheckbox)
wxEND_EVENT_TABLE()
    // clang-format on

    CReportDialog::CReportDialog(wxWindow* parent, const wxString& title, CHelperBase* helper,
                                 const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), mHelper(helper)
{
    KV_ENTRY("Korvel::CReportDialog::CReportDialog");
    mColumn = new wxBoxSizer(wxVERTICAL);
    mList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(600, 150), wxLC_REPORT);
    mList->InsertColumn(0, Tr("Filename"), wxLIST_FORMAT_LEFT, 200);
    mList->InsertColumn(1, Tr("Notice"), wxLIST_FORMAT_LEFT, 395);
    wxImageList* pictures = new wxImageList(16, 16, true, 2);
    // The order of these two calls sets the picture indices: the first gets 0
    // (kNotIndexedPicture), the second 1 (kNotImportedPicture).
    pictures->Add(
        Picture(ImportExportPictures::kNotIndexed16Png, sizeof ImportExportPictures::kNotIndexed16Png));
    pictures->Add(
        Picture(ImportExportPictures::kNotImported16Png, sizeof ImportExportPictures::kNotImported16Png));
    // AssignImageList hands the image list over to the control, which deletes it; with
    // SetImageList the dialog would have to.
    mList->AssignImageList(pictures, wxIMAGE_LIST_SMALL);
    mColumn->Add(mList, 1, wxEXPAND | wxALL, 10);

    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    mDoNotShow = new wxCheckBox(this, kDoNotShowId, Tr("Do not show this dialog again."));
    row->Add(mDoNotShow, 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer();
    row->Add(new wxButton(this, wxID_OK, Tr("OK")));
    // This row must stay the last item of the column: AddAdvice and AddLink insert at the item
    // count minus one, directly above it.
    mColumn->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(mColumn);
}

// Call it once per dialog: rows and advice are appended and nothing is cleared first. Failed files
// are listed before the unindexed ones.
bool CReportDialog::Init(const std::vector<ReportEntry>& notIndexed, const std::vector<ReportEntry>& failed)
{
    KV_ENTRY("Korvel::CReportDialog::Init");
    for (const ReportEntry& entry : failed)
    {
        const long row = mList->InsertItem(mList->GetItemCount(), entry.mFileName, kNotImportedPicture);
        mList->SetItem(row, 1, wxString(mHelper ? mHelper->GetDescription(entry.mResult) : std::wstring()));
    }
    std::vector<std::wstring> names;
    for (const ReportEntry& entry : notIndexed)
    {
        const long row = mList->InsertItem(mList->GetItemCount(), entry.mFileName, kNotIndexedPicture);
        mList->SetItem(row, 1, Tr("File was imported successfully, but could not be indexed for searching."));
        names.push_back(entry.mFileName.ToStdWstring());
    }
    mPromptModes = CollectPromptModes(names);

    // With one failed file and "a.pdf" unindexed, the report opens even if the PDF advice is
    // turned off; "a.pdf" alone would then keep it closed. Two empty lists give no modes and also
    // false.
    const bool show = ShouldShowReport(!failed.empty(), mPromptModes,
                                       [](int mode)
                                       {
                                           KV_LOG(LOG_DETAIL) << "Prompt: " << mode;
                                           return GetPreference_DoNotShowDialog(mode);
                                       });
    if (!show)
    {
        KV_LOG(LOG_DETAIL) << "Skipping dialog";
        return false;
    }

    // The panel follows the modes alone; the preferences only settled whether the report opens. A
    // report of failed files only has no modes and takes neither branch.
    mAdvice = ChooseAdvicePanel(mPromptModes);
    if (mAdvice == AdvicePanel::Generic)
    {
        KV_LOG(LOG_DETAIL) << "Show PROMPT_INDEX_GENERIC";
        AddAdvice(
            Tr("The file import was successful, but some files could not be indexed for searching, which "
               "means you will not be able to search for them using keywords. (However, you will still "
               "find them by filenames or tags.) Possible reasons:\n\n- These files are not text files - "
               "they are images, archives etc.\n- A program associated with this file type is either not "
               "installed or does not provide text extraction services."),
            ImportExportPictures::kGenericAdvice48Png, sizeof ImportExportPictures::kGenericAdvice48Png);
    }
    else if (mAdvice == AdvicePanel::Downloads)
    {
        KV_LOG(LOG_DETAIL) << "Showing PROMPT_INDEX_PDF/PROMPT_INDEX_OFFICE";
        AddAdvice(
            Tr("The file import was successful, but some files could not be indexed for searching, which "
               "means you will not be able to search for them using keywords. (However, you will still "
               "find them by filenames or tags.) \n\nYou may fix this problem by downloading and "
               "installing additional components (free of charge) using the links below.\n\nAfter "
               "installation, please restart Calvanet, then reopen your database and select the \"File - "
               "Rebuild search index\" menu."),
            ImportExportPictures::kDownloadAdvice48Png, sizeof ImportExportPictures::kDownloadAdvice48Png);
        if (HasMode(mPromptModes, PROMPT_INDEX_PDF))
        {
            KV_LOG(LOG_DETAIL) << "Showing PROMPT_INDEX_PDF";
            AddLink(Tr("Get indexing component for Adobe PDF files"), kPdfComponentAddress);
        }
        if (HasMode(mPromptModes, PROMPT_INDEX_OFFICE))
        {
            KV_LOG(LOG_DETAIL) << "Showing PROMPT_INDEX_OFFICE";
            AddLink(Tr("Get indexing component for Microsoft Office files and Open Document Format files"),
                    kOfficeComponentAddress);
        }
        // A gap 10 pixels high below the links. Each insertion lands just above the bottom row, so
        // the items keep the order of the calls.
        mColumn->Insert(mColumn->GetItemCount() - 1, 0, 10);
    }
    // Comes after the advice so that the window is sized to its final content; Fit replaces the
    // size given to the constructor.
    Layout();
    Fit();
    return true;
}

// The byte count travels with the picture because the array arrives here as a pointer, whose
// sizeof would not be the length of the data.
void CReportDialog::AddAdvice(const wxString& text, const unsigned char* picture, size_t size)
{
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, Picture(picture, size)), 0, wxALL, 10);
    wxStaticText* label = new wxStaticText(this, wxID_ANY, text);
    // Without a wrap width each paragraph would stay on one line, and Fit would stretch the window
    // to match.
    label->Wrap(500);
    row->Add(label, 1, wxEXPAND | wxALL, 10);
    // Between the list and the bottom row.
    mColumn->Insert(mColumn->GetItemCount() - 1, row, 0, wxEXPAND);
}

void CReportDialog::AddLink(const wxString& label, const wxString& address)
{
    // The handler below holds its own copy of the address, since it runs after this call has
    // returned. It does not skip the event, so the control does not open the address a second time
    // by itself.
    wxHyperlinkCtrl* link = new wxHyperlinkCtrl(this, wxID_ANY, label, address, wxDefaultPosition,
                                                wxDefaultSize, wxHL_DEFAULT_STYLE);
    // Addresses open through the program's one launcher, which tests record instead.
    link->Bind(wxEVT_HYPERLINK,
               [address](wxHyperlinkEvent&)
               {
                   KV_USRENTRY("Korvel::CReportDialog::OnLink");
                   Shell::GetLauncher().OpenAddress(address.ToStdWstring());
               });
    // The indent of 68 equals a 48-pixel picture with its borders in AddAdvice: 10 + 48 + 10.
    mColumn->Insert(mColumn->GetItemCount() - 1, link, 0, wxLEFT, 68);
}

// Runs at each click and stores the state at once, without waiting for OK; clearing the box again
// writes 0. With no modes on screen nothing is written.
void CReportDialog::OnCheckbox(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CReportDialog::OnCheckbox");
    for (int mode : mPromptModes)
        SetPreference_DoNotShowDialog(mode, mDoNotShow->GetValue());
}

void CReportDialog::SetPreference_DoNotShowDialog(int mode, bool value)
{
    KV_ENTRY("Korvel::CReportDialog::SetPreference_DoNotShowDialog");
    const std::wstring key = ApplicationKey();
    if (key.empty())
    {
        KV_LOG(LOG_WARNING) << "KorvelRegKey env variable not set";
        return;
    }
    if (CRegistryStore* store = CRegistryStore::Open(key))
        store->WriteInteger(PromptModeKey(mode), value ? 1 : 0);
}

// A missing store, a missing value and a stored 0 all give false, so advice is shown until it is
// turned off. Any other number counts as turned off.
bool CReportDialog::GetPreference_DoNotShowDialog(int mode)
{
    KV_ENTRY("Korvel::CReportDialog::GetPreference_DoNotShowDialog");
    const std::wstring key = ApplicationKey();
    if (key.empty())
    {
        KV_LOG(LOG_WARNING) << "KorvelRegKey env variable not read";
        return false;
    }
    CRegistryStore* store = CRegistryStore::Open(key);
    int32_t value = 0;
    if (store && store->ReadInteger(PromptModeKey(mode), value) == REG_FOUND && value != 0)
    {
        KV_LOG(LOG_DETAIL) << "Do not show dialog";
        return true;
    }
    return false;
}

} // namespace Korvel
