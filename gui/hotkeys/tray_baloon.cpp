/*
 * Keeps one desktop notice up at a time and takes it away when a one-shot timer ticks. The balloon
 * cuts the texts and hands them to the current sink, which by default wraps a
 * wxNotificationMessage and can be swapped by a scoped override. Closing goes to the sink in use
 * at that moment, so hide a balloon before changing sinks.
 */
#include "tray_baloon.h"

#include <wx/icon.h>
#include <wx/notifmsg.h>

#include "hotkey_rules.h"
#include "logger.h"

namespace Korvel
{

namespace
{

int IconStyle(int kind)
{
    switch (kind)
    {
    case BALOON_WARNING:
        return wxICON_WARNING;
    case BALOON_ERROR:
        return wxICON_ERROR;
    default:
        return wxICON_INFORMATION;
    }
}

class CNotificationSink : public IBaloonSink
{
public:
    bool Show(const wxString& title, const wxString& message, int kind, wxWindow* owner) override
    {
        Close();
        mMessage = std::make_unique<wxNotificationMessage>(title, message, owner, IconStyle(kind));
        // The balloon's own timer takes it away; the desktop is asked to keep it that long at least.
        return mMessage->Show(CTrayBaloon::kShowMs / 1000);
    }

    void Close() override
    {
        if (mMessage)
            mMessage->Close();
        mMessage.reset();
    }

private:
    std::unique_ptr<wxNotificationMessage> mMessage;
};

IBaloonSink*& SinkInUse()
{
    static CNotificationSink desktop;
    static IBaloonSink* sink = &desktop;
    return sink;
}

} // namespace

IBaloonSink& GetBaloonSink()
{
    return *SinkInUse();
}

// Overrides must end in the reverse order of their making, since each puts back the pointer it
// found.
CBaloonSinkOverride::CBaloonSinkOverride(IBaloonSink& sink) : mPrevious(SinkInUse())
{
    SinkInUse() = &sink;
}

CBaloonSinkOverride::~CBaloonSinkOverride()
{
    SinkInUse() = mPrevious;
}

CTrayBaloon* CTrayBaloon::Instance()
{
    static CTrayBaloon* instance = new CTrayBaloon();
    return instance;
}

CTrayBaloon::~CTrayBaloon()
{
    Stop();
    Hide();
}

void CTrayBaloon::Show(const wxString& title, const wxString& message, wxWindow* owner, int kind)
{
    KV_ENTRY("Korvel::CTrayBaloon::Show");
    mOwner = owner;
    // Hide leaves the timer running, so it may still run with nothing up; the Hide below then
    // returns at once.
    if (IsRunning())
    {
        Stop();
        Hide();
    }
    const wxString shownTitle = CutToCharacters(title.ToStdWstring(), kMaxTitle);
    const wxString shownMessage = CutToCharacters(message.ToStdWstring(), kMaxMessage);
    KV_LOG(LOG_DETAIL) << "Balloon: " << shownTitle.ToStdWstring() << ": " << shownMessage.ToStdWstring();
    if (!GetBaloonSink().Show(shownTitle, shownMessage, kind, owner))
        KV_LOG(LOG_DETAIL) << "The desktop did not show the balloon";
    // Set even when the sink refused, so that the tick still closes the sink and frees its message
    // object.
    mShowing = true;
    StartOnce(kShowMs);
}

void CTrayBaloon::Hide()
{
    if (!mShowing)
        return;
    mShowing = false;
    GetBaloonSink().Close();
}

void CTrayBaloon::Notify()
{
    Hide();
}

} // namespace Korvel
