// The link-styled label of the search dialog.
#include "hyperlink_ctrl.h"

#include <wx/hyperlink.h>

#include "theme_colours.h"

namespace Korvel
{

CHyperlinkCtrl::CHyperlinkCtrl(wxWindow* parent, const wxString& label, const wxPoint& pos,
                               const wxSize& size, const wxString& name)
    : wxStaticText(parent, kId, label, pos, size, 0, name)
{
    SetFont(GetFont().Underlined());
    // The theme's link colour, which reads on dark themes as on light ones.
    SetForegroundColour(Theme::LinkColour(parent ? parent->GetBackgroundColour() : GetBackgroundColour()));
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_LEFT_UP, &CHyperlinkCtrl::OnClick, this);
}

void CHyperlinkCtrl::OnClick(wxMouseEvent&)
{
    wxHyperlinkEvent event(this, kId, wxString());
    GetEventHandler()->ProcessEvent(event);
}

} // namespace Korvel
