/*
 * Shows the progress of a clipboard operation that runs on the same thread as the windows. The
 * operation calls OnDbProgress again and again; each call updates the dialog if enough time has
 * passed, then yields so that painting and the Cancel button are served. Cancel only sets a flag,
 * which the same or the next report hands back as false.
 */
#include "clipboard_progress_dialog.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "logger.h"
#include "picture.h"
#include "pictures/pictures.h"

namespace Korvel
{

namespace
{

constexpr long kShowAfterMs = 1000;
constexpr long kGaugeEveryMs = 100;
constexpr int kMargin = 15;
constexpr int kHintWrap = 400;

// The toolkit's selective yield still runs timers here: while it lets events through, the events of
// repeating timers (the monitored folder, the hot-key registration, the reminders' check) are dropped;
// they come again at their next interval. A one-shot timer (a deferred rebuild) is let through, since
// dropping it would lose its work.
class CRepeatingTimerFilter : public wxEventFilter
{
public:
    // The filter works just for the object's lifetime, so a local one covers exactly one yield.
    CRepeatingTimerFilter() { wxEvtHandler::AddFilter(this); }
    ~CRepeatingTimerFilter() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_TIMER)
            return Event_Skip;
        const auto& timerEvent = static_cast<wxTimerEvent&>(event);
        return timerEvent.GetTimer().IsOneShot() ? Event_Skip : Event_Ignore;
    }
};

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CClipboardProgressDialog, wxDialog)
    EVT_BUTTON(CClipboardProgressDialog::kCancelId, CClipboardProgressDialog::OnCancel)
wxEND_EVENT_TABLE()
    // clang-format on

    CClipboardProgressDialog::CClipboardProgressDialog(wxWindow* parent, const wxString& hint)
    : wxDialog(parent, wxID_ANY, _("Copying..."), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU)
{
    // Disables the program's other windows but spares this dialog, whose Cancel button must stay
    // usable.
    mDisabler = std::make_unique<wxWindowDisabler>(this);
    SetCursor(*wxHOURGLASS_CURSOR);

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY,
                                PictureFromPng(Pictures::kDriveIntoTreePng, sizeof Pictures::kDriveIntoTreePng)),
             0, wxLEFT | wxTOP, kMargin);
    mHint = new wxStaticText(this, wxID_ANY, hint);
    mHint->Wrap(kHintWrap);
    top->Add(mHint, 1, wxLEFT | wxRIGHT | wxTOP, kMargin);
    column->Add(top);
    mGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(-1, 20), wxGA_HORIZONTAL);
    mGauge->SetValue(0);
    column->Add(mGauge, 0, wxEXPAND | wxALL, kMargin);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    mSpacer = new wxStaticText(this, wxID_ANY, wxString());
    bottom->Add(mSpacer, 1, wxEXPAND);
    bottom->Add(new wxButton(this, kCancelId, _("Cancel")), 0, wxLEFT, 5);
    column->Add(bottom, 0, wxEXPAND | wxALL, kMargin);
    SetSizer(column);
    column->SetSizeHints(this);

    mShowTimer.Start();
    mGaugeTimer.Start();
    LetEventsThrough();
}

CClipboardProgressDialog::~CClipboardProgressDialog()
{
    // Enables the other windows while this one still exists; if they were still disabled when it
    // closed, the system could activate another program's window instead.
    mDisabler.reset();
}

void CClipboardProgressDialog::LetEventsThrough()
{
    if (!wxTheApp)
        return;
    // Must be alive during the yield below, because the mask there does not hold timers back by
    // itself.
    CRepeatingTimerFilter noTimers;
    wxTheApp->SafeYieldFor(this, wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_TIMER);
}

bool CClipboardProgressDialog::OnDbProgress(const std::wstring&, int percent)
{
    if (mCancelled)
        return false;
    if (mShowTimer.Time() > kShowAfterMs)
    {
        if (!IsShown())
            Show();
        SetCursor(*wxSTANDARD_CURSOR);
    }
    // Reports at 40, 90 and 130 ms after the last restart touch the gauge once, at 130. The
    // stopwatch restarts even if the percentage is unchanged.
    if (mGaugeTimer.Time() > kGaugeEveryMs)
    {
        if (!mLastPercent || *mLastPercent != percent)
        {
            mGauge->SetValue(std::max(0, std::min(100, percent)));
            mLastPercent = percent;
        }
        mGaugeTimer.Start();
    }
    LetEventsThrough();
    // Read again because OnCancel may have run inside the yield just above.
    return !mCancelled;
}

void CClipboardProgressDialog::OnCancel(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CClipboardProgressDialog::OnCancel");
    mCancelled = true;
}

void CClipboardProgressDialog::SetHint(const wxString& hint)
{
    mHint->SetLabel(hint);
    // The new label replaces the text together with the line breaks put in by the earlier wrap, so
    // it is wrapped anew.
    mHint->Wrap(kHintWrap);
}

} // namespace Korvel
