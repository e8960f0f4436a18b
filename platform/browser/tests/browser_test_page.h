// What the browser tests share: WebKit allowed to run as root (CI's containers do; only tests turn its
// sandbox off), pages shown and waited for, scripts evaluated.
#pragma once

#include <chrono>
#include <cstdlib>
#include <unistd.h>

#include <wx/log.h>
#include <wx/webview.h>

#include "gui_pump.h"

namespace Korvel::BrowserTesting
{

inline void AllowWebKitAsRoot()
{
    if (geteuid() == 0)
        setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
}

// Shows the page and waits until it is loaded: the view's first, empty page may report its own load late,
// so the page is known by the text of its element "ready".
inline bool ShowPage(wxWebView* view, const wxString& html, const wxString& readyText)
{
    view->SetPage(html, "about:blank");
    const wxString probe = "(function(){var e = document.getElementById('ready');"
                           "return e ? e.textContent : '';})()";
    return Korvel::Testing::PumpUntil(
        [&]
        {
            wxString text;
            return !view->IsBusy() && view->RunScript(probe, &text) && text == readyText;
        },
        std::chrono::milliseconds(20000));
}

inline wxString Evaluate(wxWebView* view, const wxString& script)
{
    wxLogNull quiet;
    wxString result;
    if (!view->RunScript(script, &result))
        return "<script failed>";
    return result;
}

} // namespace Korvel::BrowserTesting
