/*
 * Builds a bar in the system's info colours, with a text and a button to load remote content; it
 * starts hidden, so the owner has to show it.
 */
#include "remote_content_strip.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace Korvel::Browser
{

CRemoteContentStrip::CRemoteContentStrip(wxWindow* parent, const wxString& text)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE)
{
    Hide();
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    mText = new wxStaticText(this, wxID_ANY, text);
    mText->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    // No handler is bound here: the click travels up to the parent under this id.
    mLoad = new wxButton(this, kLoadButtonId, _("Show remote content"));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 1 gives the text all spare width.
    sizer->Add(mText, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    sizer->Add(mLoad, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    SetSizerAndFit(sizer);
}

} // namespace Korvel::Browser
