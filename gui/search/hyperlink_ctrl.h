// A label that looks and acts like a link: underlined, navy, a hand cursor; releasing the left button
// over it sends a hyperlink event with its fixed id and an empty address, which climbs to the parent.
#pragma once

#include <wx/stattext.h>

namespace Korvel
{

class CHyperlinkCtrl : public wxStaticText
{
public:
    static constexpr int kId = 10154;

    CHyperlinkCtrl(wxWindow* parent, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, const wxString& name = wxStaticTextNameStr);

    void OnClick(wxMouseEvent& event);
};

} // namespace Korvel
