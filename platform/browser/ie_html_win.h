// CIeHtmlWin: a plain child window that holds one browser and keeps it laid out a little larger than itself
// (see BrowserPlacement), placed by a one-shot timer after the last size event. The browser's own events
// travel up to the parent, which binds them by the browser's id.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

class wxWebView;

namespace Korvel
{

class CIeHtmlWin : public wxWindow
{
public:
    static constexpr int BrowserId = 12345;

    // The window with its browser, or null when no browser can be made (nothing is left behind then).
    static CIeHtmlWin* New(wxWindow* parent, const wxPoint& pos = wxDefaultPosition,
                           const wxSize& size = wxDefaultSize, const wxString& name = wxPanelNameStr);
    ~CIeHtmlWin() override;

    wxWebView* GetBrowser() const { return m_browser; }

private:
    CIeHtmlWin(wxWindow* parent, const wxPoint& pos, const wxSize& size, const wxString& name);

    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);

    wxWebView* m_browser = nullptr;
    wxTimer* m_layoutTimer = nullptr;
};

} // namespace Korvel
