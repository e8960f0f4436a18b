/*
 * Collects build times and plug-in details into plain facts, has them turned into text lines and
 * shows those in a fixed dialog with a licence link and an OK button. The constructor does all of
 * this once, so a module loaded later does not appear in an open box. After that only a click on
 * the link runs code of this class; closing is left to wxDialog.
 */
#include "about_dlg.h"

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "about_lines.h"
#include "about_picture.h"
#include "kv_app.h"
#include "launcher.h"
#include "logger.h"
#include "picture.h"
#include "plugin_manager.h"
#include "product_name.h"
#include "storix/db_backend.h"

namespace Korvel
{

namespace
{

constexpr int kNamePoints = 16;
constexpr int kVersionPoints = 12;
constexpr int kListMinHeight = 140;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CAboutDlg, wxDialog)
    EVT_HYPERLINK(wxID_ANY, CAboutDlg::OnHyperlink)
wxEND_EVENT_TABLE()
    // clang-format on

    AboutFacts GatherAboutFacts()
{
    AboutFacts facts;
    facts.backendBuildTime = CDbBackend::GetBuildTime();
    facts.programBuildTime = GetBuildTimeString();
    for (const auto& [library, entry] : CPluginManager::Instance()->GetModules())
    {
        AboutModule module;
        module.fileName = entry.mFileName.ToStdWstring();
        module.buildTime = entry.mBuildTime.ToStdWstring();
        module.author = entry.mAuthor.ToStdWstring();
        // The flavour travels as a bare int, so the text builder needs no plug-in headers. Its
        // numbers must therefore stay in step with the cases in FlavorText; renumbering the enum
        // alone would mislabel plug-ins.
        for (const PluginInfo& plugin : entry.mPlugins)
            module.plugins.emplace_back(static_cast<int>(plugin.mFlavor), plugin.mDisplayName.ToStdWstring());
        facts.modules.push_back(module);
    }
    return facts;
}

// Children are created with this dialog as parent, and wxWidgets destroys them with it, so neither
// the local pointers nor mLines may be deleted here.
CAboutDlg::CAboutDlg(wxWindow* parent, const wxString& title, const wxPoint& position, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    KV_ENTRY("Korvel::CAboutDlg::CAboutDlg");
    // The page of the box is the theme's window colour, under the theme's own text colour.
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    const wxFont nameFont(kNamePoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    const wxFont versionFont(kVersionPoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);

    auto* name = new wxStaticText(this, wxID_ANY, kProductName);
    name->SetFont(nameFont);
    auto* version = new wxStaticText(this, wxID_ANY, _("Version ") + "2.9.4");
    version->SetFont(versionFont);

    wxArrayString lines;
    for (const std::wstring& line : AboutLines(GatherAboutFacts(), [](const wchar_t* text)
                                               { return wxGetTranslation(text).ToStdWstring(); }))
        lines.push_back(line);
    mLines = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, lines, wxBORDER_NONE);
    mLines->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    // The width of 1 overrides the best width a list box takes from its longest line, so a long
    // module path cannot widen the dialog. The list gets its real width from its share of the row.
    mLines->SetMinSize(wxSize(1, kListMinHeight));

    auto* link = new wxHyperlinkCtrl(this, wxID_ANY, _("License agreement"), wxEmptyString, wxDefaultPosition,
                                     wxDefaultSize, wxHL_ALIGN_CENTRE | wxBORDER_NONE);
    // The Cancel id lets wxDialog close the box by itself, for the button and for Escape, without
    // an entry in the event table.
    auto* ok = new wxButton(this, wxID_CANCEL, "OK");

    // The sizeof gives the byte count only while the picture is declared as an array of bytes;
    // with a pointer it would give the pointer's size.
    auto* picture = new wxStaticBitmap(
        this, wxID_ANY, PictureFromPng(Pictures::kAboutLandscapePng, sizeof(Pictures::kAboutLandscapePng)));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(name, 0, wxTOP | wxLEFT | wxRIGHT | wxEXPAND, 10);
    top->Add(version, 0, wxALL | wxEXPAND, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(mLines, 1, wxALL | wxEXPAND, 10);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(link, 0, wxALL | wxEXPAND, 10);
    column->Add(ok, 0, wxALL | wxEXPAND, 10);
    row->Add(column, 0, wxALIGN_BOTTOM);
    top->Add(row, 1, wxEXPAND);
    top->Add(picture, 0, wxEXPAND);
    // Fitting has to follow the last Add, since it measures what the sizer holds. It also replaces
    // the size handed to the base class.
    SetSizerAndFit(top);
    // Escape and Enter both close the box; no line of the list starts out chosen.
    ok->SetDefault();
    ok->SetFocus();
    mLines->SetSelection(wxNOT_FOUND);
}

// The event is not skipped, which keeps wxHyperlinkCtrl from its default of launching a browser
// with the link's empty address.
void CAboutDlg::OnHyperlink(wxHyperlinkEvent&)
{
    KV_ENTRY("USR: Korvel::CAboutDlg::OnHyperlink");
    // The working directory is the program's folder.
    const wxFileName document(wxGetCwd(), "license_agreement.rtf");
    if (!Shell::GetLauncher().OpenDocument(document.GetFullPath().ToStdWstring()))
        KV_LOG(LOG_MINOR) << "Could not open " << document.GetFullPath().ToStdWstring();
}

} // namespace Korvel
