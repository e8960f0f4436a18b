// The progress dialog of long operations that run on the GUI thread (re-indexing here, imports and
// document operations in the modules, which link the same library). Its user sets the overall labels and
// gauge directly, the running document reports the current step through OnProgress, and the operation
// polls IsCancelled between its steps: Cancel only sets that flag. Every other window of the program is
// disabled for exactly the dialog's life.
#pragma once

#include <memory>

#include <wx/dialog.h>

#include "i_plugin_object.h"

class wxGauge;
class wxStaticText;
class wxWindowDisabler;

namespace Korvel
{

class CProgressDialog_Imp : public wxDialog, public IProgressSubscriber
{
public:
    // The Cancel button's window id (not the stock Cancel id: it only raises the flag).
    static constexpr int kCancelId = 1000;

    CProgressDialog_Imp(wxWindow* parent, const wxString& title, const wxString& explanation,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~CProgressDialog_Imp() override;

    // Sets the step's text when it differs from the one shown, then the step's gauge to the value, kept
    // within the gauge's range. Does not yield.
    void OnProgress(const wxString& text, int value) override;
    void OnCancel(wxCommandEvent& event);

    bool IsCancelled() const { return mCancelled; }

    // The overall position ("Importing file 1 of 1"), the current element, the overall gauge (range 100),
    // the current step and its gauge.
    wxStaticText* mOverallLabel;
    wxStaticText* mElementLabel;
    wxGauge* mOverallGauge;
    wxStaticText* mStepLabel;
    wxGauge* mStepGauge;

private:
    std::unique_ptr<wxWindowDisabler> mDisabler;
    bool mCancelled = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
