// The two-state picture button of the result pages.
#include "toggle_bitmap_button.h"

namespace Korvel
{

// clang-format off
wxBEGIN_EVENT_TABLE(CToggleBitmapButton, wxBitmapButton)
    EVT_BUTTON(wxID_ANY, CToggleBitmapButton::OnButton)
wxEND_EVENT_TABLE()
    // clang-format on

    CToggleBitmapButton::CToggleBitmapButton(wxWindow* parent, const wxBitmap& off, const wxBitmap& on,
                                             const wxPoint& pos, const wxSize& size,
                                             const wxValidator& validator, const wxString& name)
    : wxBitmapButton(parent, kId, off, pos, size, wxBORDER_NONE, validator, name), mBitmapOff(off),
      mBitmapOn(on)
{
}

CToggleBitmapButton::~CToggleBitmapButton() = default;

// Sets the state from code; unlike a click, it raises no button event here.
void CToggleBitmapButton::SetValue(bool value)
{
    mValue = value;
    DoUpdate();
}

void CToggleBitmapButton::SetToolTips(const wxString& off, const wxString& on)
{
    mToolTipOff = off;
    mToolTipOn = on;
    // Refreshes at once, so the tip of the current state shows without waiting for the next
    // change.
    DoUpdate();
}

void CToggleBitmapButton::DoUpdate()
{
    SetBitmap(mValue ? mBitmapOn : mBitmapOff, wxLEFT);
    SetToolTip(mValue ? mToolTipOn : mToolTipOff);
}

// The state flips before the event is passed on, so a parent's handler that calls GetValue() gets
// the new state: true after a click on a button that was off.
void CToggleBitmapButton::OnButton(wxCommandEvent& event)
{
    mValue = !mValue;
    DoUpdate();
    // Without this the click would end here and the parent windows would not get it.
    event.Skip();
}

} // namespace Korvel
