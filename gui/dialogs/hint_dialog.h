// A small hint that fades in near the bottom right of the screen, with a check box "Do not show this hint
// again." whose state is kept in the settings under a value name of the caller's, so the hint can stay
// away for good. States: transparent and waiting (fade counter below 0) -> fading in (0 to 255) ->
// opaque, timer stopped -> hidden by OK. It never closes by itself.
#pragma once

#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/timer.h>

class wxCheckBox;

namespace Korvel
{

class CHintDialog : public wxDialog
{
public:
    static constexpr int kHintTextId = 10126;
    static constexpr int kDoNotShowId = 10127;

    // A new hint, not shown yet (the caller shows it without a modal loop and keeps it), or null when the
    // value doNotShowRegKey of the application key that "KorvelRegKey" names is not 0.
    static CHintDialog* Create(const std::wstring& hint, wxWindow* parent,
                               const std::wstring& doNotShowRegKey);

    // Stores the check box's state (1 or 0) under the value name, then ends the dialog with 4.
    void OnOk(wxCommandEvent& event);
    // One step of the fade-in, every 10 ms.
    void OnTimer(wxTimerEvent& event);

    int GetFadeCounter() const { return mFadeCounter; }
    bool IsFading() const { return mFadeTimer->IsRunning(); }

private:
    CHintDialog(wxWindow* parent, const std::wstring& hint, const std::wstring& doNotShowRegKey);

    std::wstring mDoNotShowRegKey;
    wxCheckBox* mDoNotShow;
    int mFadeCounter;
    std::unique_ptr<wxTimer> mFadeTimer;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
