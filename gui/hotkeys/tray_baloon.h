// Short notices of captures and hot keys on the desktop's notifications, seen also while the main window
// is hidden or another program is in front. One balloon per process; a new notice replaces the one still
// shown at once, and each goes after 10 seconds.
//
// States: idle (nothing shown, timer stopped) -> showing (Show: one notification up, one-shot timer
// running) -> idle (the timer's tick or Hide). Hide while idle changes nothing. A desktop without a
// notification service shows nothing; that is not reported.
#pragma once

#include <memory>

#include <wx/string.h>
#include <wx/timer.h>

class wxWindow;

namespace Korvel
{

// Icon kinds of a balloon.
enum BaloonKind
{
    BALOON_INFORMATION = 1,
    BALOON_WARNING = 2,
    BALOON_ERROR = 3,
};

// Where balloons go: the desktop's notifications, or a test's record.
class IBaloonSink
{
public:
    virtual ~IBaloonSink() = default;
    // False when the desktop did not take the notice.
    virtual bool Show(const wxString& title, const wxString& message, int kind, wxWindow* owner) = 0;
    // Takes the notice shown last away; nothing when none is shown.
    virtual void Close() = 0;
};

class CTrayBaloon : public wxTimer
{
public:
    static constexpr size_t kMaxTitle = 63;
    static constexpr size_t kMaxMessage = 255;
    static constexpr int kShowMs = 10000;

    // The process's one balloon, made on the first call and kept until the process ends.
    static CTrayBaloon* Instance();

    ~CTrayBaloon() override;
    // Shows the title (its first 63 characters) and the message (its first 255) with the icon kind (1, 2 or
    // 3) for the owner window, replacing a balloon still shown.
    void Show(const wxString& title, const wxString& message, wxWindow* owner, int kind);
    void Hide();
    void Notify() override;

private:
    CTrayBaloon() = default;

    wxWindow* mOwner = nullptr;
    bool mShowing = false;
};

// The sink in use: the desktop's notifications unless one was put in their place.
IBaloonSink& GetBaloonSink();

// Puts another sink in place of the desktop's notifications while it lives (not owning it).
class CBaloonSinkOverride
{
public:
    explicit CBaloonSinkOverride(IBaloonSink& sink);
    ~CBaloonSinkOverride();
    CBaloonSinkOverride(const CBaloonSinkOverride&) = delete;
    CBaloonSinkOverride& operator=(const CBaloonSinkOverride&) = delete;

private:
    IBaloonSink* mPrevious;
};

} // namespace Korvel
