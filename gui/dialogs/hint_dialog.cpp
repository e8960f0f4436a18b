/*
 * Shows a hint that the user can turn off for good. Create consults the stored flag and builds the
 * window only if the flag does not forbid it; the constructor lays it out and starts a timer,
 * whose ticks drive the opacity through NextFadeStep. OnOk writes the flag that the next Create
 * reads, so both must use the same application key and value name.
 */
#include "hint_dialog.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "dialog_texts.h"
#include "logger.h"
#include "picture.h"
#include "pictures/pictures.h"
#include "registry_store.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// The application key the host named for its modules; empty when it named none.
std::wstring ApplicationKey()
{
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    const char* key = std::getenv("KorvelRegKey");
    return key ? Utf8ToWide(std::string(key)) : std::wstring();
}

} // namespace

CHintDialog* CHintDialog::Create(const std::wstring& hint, wxWindow* parent,
                                 const std::wstring& doNotShowRegKey)
{
    KV_ENTRY_ARGS("Korvel::CHintDialog::Create",
                  L"hint.c_str()=" + hint + L", doNotShowRegKey.c_str()=" + doNotShowRegKey);
    const std::wstring key = ApplicationKey();
    // Suppressing needs a positive answer: without a key, a store or a stored value, or with a
    // stored 0, the hint is shown.
    if (!key.empty())
    {
        int32_t doNotShow = 0;
        CRegistryStore* store = CRegistryStore::Open(key);
        // The order matters: the store is tested before it is used, and the number counts only
        // when the read reports REG_FOUND.
        if (store && store->ReadInteger(doNotShowRegKey, doNotShow) == REG_FOUND && doNotShow != 0)
        {
            KV_LOG(LOG_DETAIL) << "Not showing";
            return nullptr;
        }
    }
    return new CHintDialog(parent, hint, doNotShowRegKey);
}

CHintDialog::CHintDialog(wxWindow* parent, const std::wstring& hint, const std::wstring& doNotShowRegKey)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxBORDER_RAISED | wxSTAY_ON_TOP),
      mDoNotShowRegKey(doNotShowRegKey), mFadeCounter(kFadeStart)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);

    wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY,
                                PictureFromPng(Pictures::kLightBulbPng, sizeof Pictures::kLightBulbPng)),
             0, wxALIGN_CENTER_VERTICAL);
    wxStaticText* text = new wxStaticText(this, kHintTextId, hint);
    // Wrapping comes before SetSizerAndFit, so the window's height allows for the extra lines of a
    // long hint.
    text->Wrap(390);
    top->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    column->Add(top, 0, wxEXPAND | wxALL, 10);

    // The check box stretches, which keeps OK at the right.
    wxBoxSizer* bottom = new wxBoxSizer(wxHORIZONTAL);
    mDoNotShow = new wxCheckBox(this, kDoNotShowId, _("Do not show this hint again."));
    // Ticked from the start: a plain OK puts the hint away for good, and the user must clear the
    // box to see it again.
    mDoNotShow->SetValue(true);
    bottom->Add(mDoNotShow, 1, wxALIGN_CENTER_VERTICAL);
    bottom->Add(new wxButton(this, wxID_OK, _("OK")), 0);
    column->Add(bottom, 0, wxEXPAND | wxALL, 10);

    SetSizerAndFit(column);
    Layout();
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const wxSize size = GetSize();
    // Uses the fitted size: on a 1920 by 1080 screen a window of 400 by 150 goes to 1480, 840.
    Move(screen.GetWidth() - size.GetWidth() - 40, screen.GetHeight() - size.GetHeight() - 90);

    // Without a compositor the window cannot be transparent: it is then shown opaque at once, and the
    // fade only runs its course.
    if (CanSetTransparent())
        SetTransparent(0);
    // The dialog owns the timer and receives its events in OnTimer; destroying the dialog destroys
    // the timer, which stops it.
    mFadeTimer = std::make_unique<wxTimer>(this);
    // 118 ticks of 10 ms make a fade of about 1.2 seconds, the first 31 of them still transparent.
    mFadeTimer->Start(10, wxTIMER_CONTINUOUS);
}

void CHintDialog::OnTimer(wxTimerEvent& event)
{
    const FadeStep step = NextFadeStep(mFadeCounter);
    // The test for -1 is essential: cast to a byte it would become 255 and show the waiting window
    // opaque.
    if (step.mAlpha >= 0 && CanSetTransparent())
        SetTransparent(static_cast<wxByte>(step.mAlpha));
    if (step.mDone)
        mFadeTimer->Stop();
}

void CHintDialog::OnOk(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CHintDialog::OnOk");
    const std::wstring key = ApplicationKey();
    if (!key.empty())
    {
        // An unticked box is written as 0, replacing an earlier 1. If the store cannot be opened
        // the choice is lost, but the dialog still closes.
        if (CRegistryStore* store = CRegistryStore::Open(key))
            store->WriteInteger(mDoNotShowRegKey, mDoNotShow->IsChecked() ? 1 : 0);
    }
    // For a window shown without a modal loop EndDialog only hides it; the object lives on until
    // its owner destroys it.
    EndDialog(4);
}

// clang-format off
wxBEGIN_EVENT_TABLE(CHintDialog, wxDialog)
    EVT_BUTTON(wxID_OK, CHintDialog::OnOk)
    EVT_TIMER(wxID_ANY, CHintDialog::OnTimer)
wxEND_EVENT_TABLE()
// clang-format on

} // namespace Korvel
