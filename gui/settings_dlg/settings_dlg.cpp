/*
 * Builds the settings dialog, a tree book of pages above OK and Cancel, and runs the pages when OK
 * is pressed. The constructor creates the four built-in pages as children of the book and lays out
 * the window, then adds the pages, with those of the plugins between the item operations and the
 * diagnostics page. Pages are handled through IConfigPage, which gives the title and is asked in
 * book order to accept OK; the first refusal keeps the dialog open. Cancel has no handler here and
 * is left to wxDialog.
 */
#include "settings_dlg.h"

#include <vector>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/treebook.h>
#include <wx/utils.h>

#include "i_init_structs.h"
#include "logger.h"
#include "picture.h"
#include "plugin_manager.h"
#include "settings_pages.h"
#include "settings_picture.h"

namespace Korvel
{

namespace
{

// Book titles get three blanks after the page's own title.
const wxString kTitleSpacing = "   ";

// The book is the parent because wxWidgets expects the pages of a book to be its child windows; it
// must exist before this is called.
ConfigPageInitStruct PageInit(IApplication* application, wxWindow* book)
{
    ConfigPageInitStruct init;
    init.GetApplication() = application;
    init.GetParent() = book;
    init.GetId() = wxID_ANY;
    return init;
}

} // namespace

wxBEGIN_EVENT_TABLE(CSettingsDlg, wxDialog)
    EVT_BUTTON(wxID_OK, CSettingsDlg::OnOk)
wxEND_EVENT_TABLE()

CSettingsDlg::CSettingsDlg(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size,
                           IApplication* application)
    : wxDialog(parent, wxID_ANY, title, pos, size), mApplication(application)
{
    KV_ENTRY("Korvel::CSettingsDlg::CSettingsDlg");
    // Shows the busy cursor until the constructor returns, plugin pages included.
    wxBusyCursor busy;
    mBook = new wxTreebook(this, wxID_ANY);
    ConfigPageInitStruct init = PageInit(mApplication, mBook);
    mGeneral = new CGeneralSettingsPage(&init);
    mDisplay = new CDisplaySettingsPage(&init);
    mItemOperations = new CItemOperationsPage(&init);
    mLogs = new CDiagnosticsPage(&init);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY, PictureFromPng(Pictures::kSettingsPng, sizeof(Pictures::kSettingsPng))),
             0, wxALL, 10);
    auto* intro = new wxStaticText(this, wxID_ANY, _("This dialog allows you to configure the program's settings."));
    intro->Wrap(344);
    top->Add(intro, 0, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    sizer->Add(top, 0);
    sizer->Add(mBook, 1, wxALL | wxEXPAND, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // An empty text that takes all the spare width and so pushes the two buttons to the right.
    buttons->Add(new wxStaticText(this, wxID_ANY, wxEmptyString), 1);
    auto* ok = new wxButton(this, wxID_OK, _("OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 2);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxALL, 2);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);

    // Only this page is added as selected, so the dialog opens on it.
    AddPage(mGeneral, static_cast<IConfigPage*>(mGeneral)->GetTitle(), true);
    AddPage(mDisplay, static_cast<IConfigPage*>(mDisplay)->GetTitle(), false);
    AddPage(mItemOperations, static_cast<IConfigPage*>(mItemOperations)->GetTitle(), false);
    AddPages();
    AddPage(mLogs, static_cast<IConfigPage*>(mLogs)->GetTitle(), false);

    mBook->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // Has to follow the last AddPage, so that the size allows for the pages; it replaces the size
    // passed in. Centring comes after it because it depends on the final size.
    Fit();
    Centre(wxBOTH);
}

void CSettingsDlg::AddPage(wxWindow* page, const wxString& title, bool select)
{
    mBook->AddPage(page, title + kTitleSpacing, select);
}

void CSettingsDlg::AddPages()
{
    KV_ENTRY("Korvel::CSettingsDlg::AddPages");
    ConfigPageInitStruct init = PageInit(mApplication, mBook);
    std::vector<IConfigPage*> pages;
    CPluginManager::Instance()->QueryConfigPages(&init, &pages);
    for (IConfigPage* page : pages)
    {
        // Null entries in the list are passed over.
        if (page)
            AddPage(page, page->GetTitle(), false);
    }
}

// The event is not skipped, so wxDialog's own handling of OK does not run and the dialog closes
// only through the end of this method.
void CSettingsDlg::OnOk(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSettingsDlg::OnOk");
    for (size_t i = 0; i < mBook->GetPageCount(); ++i)
    {
        // The book returns plain windows. One that is no IConfigPage is logged and left out, and
        // does not stop OK.
        auto* page = dynamic_cast<IConfigPage*>(mBook->GetPage(i));
        if (!page)
        {
            KV_LOG(LOG_WARNING) << "Weird page type!";
            continue;
        }
        // A refusal ends the loop with the dialog still open. If page 2 refuses, pages 0 and 1
        // have already had their OnOk called and the later ones have not.
        if (!page->OnOk())
            return;
    }
    // Also when the dialog is not shown modally (a test, a caller that only wants the pages written).
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}

} // namespace Korvel
