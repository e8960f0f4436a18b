// The strip that a view of stored material shows above its page when the page asked for remote pictures or
// styles that the browser did not load: a line that says so and a button that loads them for this showing.
// The button's click travels up to the view (a command event with the button's id).
#pragma once

#include <wx/panel.h>

class wxButton;
class wxStaticText;

namespace Korvel::Browser
{

class CRemoteContentStrip : public wxPanel
{
public:
    static constexpr int kLoadButtonId = 10140;

    // Hidden until the view shows it; the text is the view's own (it names a message or a page).
    CRemoteContentStrip(wxWindow* parent, const wxString& text);

    wxButton* GetLoadButton() const { return mLoad; }
    const wxStaticText* GetText() const { return mText; }

private:
    wxStaticText* mText = nullptr;
    wxButton* mLoad = nullptr;
};

} // namespace Korvel::Browser
