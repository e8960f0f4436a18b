/*
 * Each tool offered to the bar is recorded first, and goes on the bar only when its stored or
 * default visibility says so. A right click opens a check list filled from those records, where
 * row i stands for record i, so the order of the records links the two classes. On OK the dialog
 * writes a setting per row, then has the bar drop its records and ask the host to add the tools
 * again, which reads the new settings back. The bar also remembers the size it was last laid out
 * at, to swallow size events that change nothing.
 */
#include "customizable_toolbar.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "logger.h"
#include "picture.h"
#include "pictures/pictures.h"
#include "settings.h"
#include "theme_colours.h"

namespace Korvel
{

// clang-format off
wxBEGIN_EVENT_TABLE(CCustomizableToolbar, wxAuiToolBar)
    EVT_AUITOOLBAR_RIGHT_CLICK(wxID_ANY, CCustomizableToolbar::OnRightClick)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(CCustomToolbarDlg, wxDialog)
    EVT_BUTTON(wxID_OK, CCustomToolbarDlg::OnOk)
wxEND_EVENT_TABLE()
    // clang-format on

    CCustomizableToolbar::CCustomizableToolbar(wxWindow* parent, ICustomizableToolbarHost* host,
                                               const wxString& name)
    : wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_NO_AUTORESIZE), mName(name),
      mHost(host)
{
    SetName(name);
    // The toolkit's bar lays itself out and paints itself at once on every size event. The window's
    // layout gives it one after every pane shown or hidden, mostly at the size it has, and that paint
    // stood between a search and its rows on screen; an unchanged size leaves the bar as it is.
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& event)
         {
             // Returning without Skip ends the event here, so the base class's own size handler
             // does not run; Skip passes it on. Before the first event mLaidOutSize is (-1, -1),
             // which no real client size equals, so that event gets through.
             const wxSize size = GetClientSize();
             if (size == mLaidOutSize)
                 return;
             mLaidOutSize = size;
             event.Skip();
         });
}

bool CCustomizableToolbar::Realize()
{
    // After tools were added or removed, the bar needs a fresh layout even at an unchanged size.
    // The reset comes before the base call, so a size event raised while that runs is already let
    // through.
    mLaidOutSize = wxDefaultSize;
    return wxAuiToolBar::Realize();
}

wxString CCustomizableToolbar::VisibilityKey(const wxString& toolbarName, const wxString& commandName)
{
    // Both AddTool, which reads the setting, and the dialog, which writes it, build the key here;
    // a toolbar "Main" and a command "Copy" give "CustomToolbar/Main/Copy". Changing the format
    // loses the choices users have stored.
    return wxString::Format("CustomToolbar/%s/%s", toolbarName, commandName);
}

wxAuiToolBarItem* CCustomizableToolbar::AddTool(int id, const wxString& commandName,
                                                const wxString& dialogText, bool shownByDefault,
                                                const wxBitmap& bitmap, wxItemKind kind,
                                                const wxString& label, const wxString& tooltip)
{
    ToolInfo info;
    info.mCommandName = commandName;
    info.mDialogText = dialogText;
    info.mId = id;
    info.mLabel = label;
    info.mTooltip = tooltip;
    info.mBitmap = bitmap;
    info.mKind = kind;
    // Recorded before the visibility is known, so a hidden tool still gets its row in the dialog
    // and can be switched on again.
    mTools.push_back(info);

    // Holds the default going into the read, so a missing setting leaves the default in force.
    long shown = shownByDefault ? 1 : 0;
    CSettingsRaw::Instance()->ReadLong(VisibilityKey(mName, commandName).ToStdWstring(), shown, false);
    if (shown == 0)
        return nullptr;
    // A hidden tool has returned by now and leaves the flag alone: separator, hidden tool,
    // separator puts one separator on the bar, not two.
    mSeparatorLast = false;
    wxAuiToolBarItem* item = wxAuiToolBar::AddTool(id, label, bitmap, tooltip, kind);
    // Made here rather than by the toolbar, whose own fades toward white and looks enabled on dark themes.
    if (item && bitmap.IsOk())
        item->SetDisabledBitmap(Theme::Disabled(bitmap));
    mTools.back().mShown = true;
    return item;
}

void CCustomizableToolbar::AddSeparator()
{
    if (mSeparatorLast)
        return;
    wxAuiToolBar::AddSeparator();
    mSeparatorLast = true;
}

void CCustomizableToolbar::ClearTools()
{
    Clear();
    mTools.clear();
    // An emptied bar has no last separator; a flag left set would swallow the first separator of
    // the rebuild.
    mSeparatorLast = false;
}

void CCustomizableToolbar::OnRightClick(wxAuiToolBarEvent&)
{
    KV_ENTRY("USR: Korvel::CCustomizableToolbar::OnRightClick");
    CCustomToolbarDlg dialog(this);
    dialog.ShowModal();
}

void CCustomizableToolbar::Reload()
{
    // Only the records go here. The tools on the bar itself stay until the host calls ClearTools
    // as part of its rebuild.
    mTools.clear();
    if (mHost)
        mHost->ReloadToolbar(this);
}

CCustomToolbarDlg::CCustomToolbarDlg(CCustomizableToolbar* toolbar)
    : wxDialog(toolbar, wxID_ANY, _("Customize toolbar"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      mToolbar(toolbar)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* picture = new wxStaticBitmap(
        this, wxID_ANY, PictureFromPng(Pictures::kLightBulbPng, sizeof(Pictures::kLightBulbPng)),
        wxDefaultPosition, wxSize(48, 48));
    top->Add(picture, 0, wxALIGN_CENTER | wxLEFT, 10);
    auto* text =
        new wxStaticText(this, wxID_ANY,
                         _("This dialog allows you to specify which buttons to show on the tool bar. "
                           "Please check the buttons you would like to appear."));
    text->Wrap(300);
    top->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 12);
    sizer->Add(top, 0, wxEXPAND | wxALL, 10);
    mList =
        new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 200), 0, nullptr, wxBORDER_SUNKEN);
    sizer->Add(mList, 1, wxEXPAND | wxALL, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    // Filled after the fit, so the rows' texts have no say in the dialog's width.
    Populate();
}

void CCustomToolbarDlg::Populate()
{
    for (const CCustomizableToolbar::ToolInfo& tool : mToolbar->GetTools())
    {
        const int row = mList->Append(tool.mDialogText);
        mList->Check(row, tool.mShown);
    }
}

void CCustomToolbarDlg::OnOk(wxCommandEvent&)
{
    KV_ENTRY("USR: Korvel::CCustomToolbarDlg::OnOk");
    // Every row is written, so the stored choice no longer depends on the defaults.
    const auto& tools = mToolbar->GetTools();
    const unsigned rows = mList->GetCount();
    // The reference is to the toolbar's own vector, which Reload empties, so the loop must be
    // finished before that call.
    for (unsigned i = 0; i < rows && i < tools.size(); ++i)
    {
        const wxString key = CCustomizableToolbar::VisibilityKey(mToolbar->GetName(), tools[i].mCommandName);
        CSettingsRaw::Instance()->WriteLong(key.ToStdWstring(), mList->IsChecked(i) ? 1 : 0, true);
    }
    // The settings must be stored by now, as the rebuild reads them. The host has to refill this
    // same bar rather than replace it: the dialog is its child and is still open.
    mToolbar->Reload();
    EndModal(wxID_OK);
}

} // namespace Korvel
