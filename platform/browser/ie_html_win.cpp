/*
 * Wraps one web view in a borderless window and decides when it is resized. New builds the window
 * and gives it up again if the constructor got no browser. After that each size event restarts a
 * timer, and only its expiry moves the browser.
 */
#include "ie_html_win.h"

#include <wx/webview.h>

#include "browser_layout_rules.h"
#include "browser_view.h"

namespace Korvel
{

CIeHtmlWin* CIeHtmlWin::New(wxWindow* parent, const wxPoint& pos, const wxSize& size, const wxString& name)
{
    auto* window = new CIeHtmlWin(parent, pos, size, name);
    if (window->m_browser)
        return window;
    window->Destroy();
    return nullptr;
}

CIeHtmlWin::CIeHtmlWin(wxWindow* parent, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxWindow(parent, wxID_ANY, pos, size, wxBORDER_NONE, name)
{
    m_browser = Browser::CreateBrowser(this, BrowserId);
    if (m_browser)
    {
        m_browser->SetName(name);
        m_browser->SetSize(pos.x, pos.y, size.x, size.y);
    }
    m_layoutTimer = new wxTimer(this, wxID_ANY);
    // Bound after the timer exists, since OnSize uses it unchecked.
    Bind(wxEVT_SIZE, &CIeHtmlWin::OnSize, this);
    // Nothing is erased: the browser covers the whole window.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_TIMER, &CIeHtmlWin::OnTimer, this);
}

CIeHtmlWin::~CIeHtmlWin()
{
    m_layoutTimer->Stop();
    // The timer is no child window, so the parent's cleanup would not delete it.
    delete m_layoutTimer;
}

void CIeHtmlWin::OnSize(wxSizeEvent&)
{
    // Consumed: only the timer places the browser.
    m_layoutTimer->Stop();
    // Size events at 0, 30 and 60 ms give a single placement, at about 110 ms.
    m_layoutTimer->StartOnce(Browser::LayoutDelayMs);
}

void CIeHtmlWin::OnTimer(wxTimerEvent&)
{
    if (!m_browser)
        return;
    const wxSize client = GetClientSize();
    const Browser::Placement place = Browser::BrowserPlacement(client.x, client.y);
    // A client area of 200 x 100 gives -2, -2, 204, 104.
    m_browser->SetSize(place.x, place.y, place.width, place.height);
}

} // namespace Korvel
