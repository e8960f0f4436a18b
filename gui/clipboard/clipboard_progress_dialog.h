// The progress of a clipboard copy, cut or paste. From its construction to its destruction every other
// window of the program is disabled; it shows itself only once the operation has run for a second, so
// that short copies do not flash a window, and touches its gauge at most every 100 ms. Each report lets
// pending events through, timers excepted, so painting and Cancel work while no timer fires. Cancel is
// answered at the next report: the operation stops there.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <wx/dialog.h>
#include <wx/stopwatch.h>

#include "i_db_progress_subscriber.h"

class wxGauge;
class wxStaticText;
class wxWindowDisabler;

namespace Korvel
{

class CClipboardProgressDialog : public wxDialog, public IDbProgressSubscriber
{
public:
    static constexpr int kCancelId = 5101;

    CClipboardProgressDialog(wxWindow* parent, const wxString& hint);
    ~CClipboardProgressDialog() override;

    // False once Cancel was pressed.
    bool OnDbProgress(const std::wstring& hint, int percent) override;
    void OnCancel(wxCommandEvent& event);
    void SetHint(const wxString& hint);

    bool IsCancelled() const { return mCancelled; }
    // The percentage the gauge shows; none before the first update.
    std::optional<int> GetShownPercent() const { return mLastPercent; }

private:
    void LetEventsThrough();

    wxGauge* mGauge = nullptr;
    wxStaticText* mHint = nullptr;
    wxStaticText* mSpacer = nullptr;
    std::unique_ptr<wxWindowDisabler> mDisabler;
    bool mCancelled = false;
    std::optional<int> mLastPercent;
    wxStopWatch mShowTimer;
    wxStopWatch mGaugeTimer;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
