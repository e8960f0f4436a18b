// A borderless picture button with two states, each with its picture and tool tip; a click flips the
// state and goes on to the parent windows as an ordinary button click.
#pragma once

#include <wx/bmpbuttn.h>

namespace Korvel
{

class CToggleBitmapButton : public wxBitmapButton
{
public:
    static constexpr int kId = 10178;

    CToggleBitmapButton(wxWindow* parent, const wxBitmap& off, const wxBitmap& on,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        const wxValidator& validator = wxDefaultValidator,
                        const wxString& name = wxButtonNameStr);
    ~CToggleBitmapButton() override;

    bool GetValue() const { return mValue; }
    void SetValue(bool value);
    void SetToolTips(const wxString& off, const wxString& on);
    // Shows the picture and tool tip of the state.
    void DoUpdate();

protected:
    void OnButton(wxCommandEvent& event);

private:
    bool mValue = false;
    wxBitmap mBitmapOff;
    wxBitmap mBitmapOn;
    wxString mToolTipOff;
    wxString mToolTipOn;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
