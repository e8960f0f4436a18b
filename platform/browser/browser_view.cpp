#include "browser_view.h"

#include <dlfcn.h>

#include <wx/webview.h>

namespace Korvel::Browser
{
namespace
{

// The WebKit settings calls, looked up in the WebKit library that the toolkit's web view already loaded:
// its headers are not part of the toolkit's, and only these plain C calls are needed.
struct WebKitSettingsCalls
{
    using GetSettings = void* (*)(void* view);
    using SetFlag = void (*)(void* settings, int enabled);
    using GetFlag = int (*)(void* settings);
    GetSettings getSettings = nullptr;
    SetFlag setScriptMarkup = nullptr;
    GetFlag getScriptMarkup = nullptr;

    bool Complete() const { return getSettings && setScriptMarkup && getScriptMarkup; }
};

const WebKitSettingsCalls& SettingsCalls()
{
    static const WebKitSettingsCalls calls = []
    {
        WebKitSettingsCalls found;
        found.getSettings = reinterpret_cast<WebKitSettingsCalls::GetSettings>(
            dlsym(RTLD_DEFAULT, "webkit_web_view_get_settings"));
        // "Markup" scripts are those of the page; scripts the program runs in it stay possible.
        found.setScriptMarkup = reinterpret_cast<WebKitSettingsCalls::SetFlag>(
            dlsym(RTLD_DEFAULT, "webkit_settings_set_enable_javascript_markup"));
        found.getScriptMarkup = reinterpret_cast<WebKitSettingsCalls::GetFlag>(
            dlsym(RTLD_DEFAULT, "webkit_settings_get_enable_javascript_markup"));
        return found;
    }();
    return calls;
}

void* NativeSettings(wxWebView* view)
{
    const WebKitSettingsCalls& calls = SettingsCalls();
    if (!view || !calls.Complete())
        return nullptr;
    void* native = view->GetNativeBackend();
    return native ? calls.getSettings(native) : nullptr;
}

} // namespace

wxWebView* CreateBrowser(wxWindow* parent, int id)
{
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendWebKit))
        return nullptr;
    wxWebView* view = wxWebView::New(parent, id, wxWebViewDefaultURLStr, wxDefaultPosition, wxDefaultSize,
                                     wxWebViewBackendWebKit);
    if (!view)
        return nullptr;
    view->EnableContextMenu(false);
    SetPageScriptsEnabled(view, false);
    return view;
}

bool SetPageScriptsEnabled(wxWebView* view, bool enabled)
{
    void* settings = NativeSettings(view);
    if (!settings)
        return false;
    SettingsCalls().setScriptMarkup(settings, enabled ? 1 : 0);
    return true;
}

bool PageScriptsEnabled(wxWebView* view)
{
    void* settings = NativeSettings(view);
    return settings && SettingsCalls().getScriptMarkup(settings) != 0;
}

} // namespace Korvel::Browser
