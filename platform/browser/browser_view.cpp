#include "browser_view.h"

#include <dlfcn.h>

#include <map>

#include <glib-object.h>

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

// The navigation calls of WebKit, looked up like the settings calls.
struct WebKitNavigationCalls
{
    using GetType = GType (*)();
    using GetAction = void* (*)(void* decision);
    using GetNavigationType = int (*)(void* action);
    GetType viewType = nullptr;
    GetAction getAction = nullptr;
    GetNavigationType getNavigationType = nullptr;

    bool Complete() const { return viewType && getAction && getNavigationType; }
};

// WebKit's decision types and navigation types that matter here.
constexpr int kNavigationActionDecision = 0;
constexpr int kLinkClicked = 0;

// The cause of the last navigation decision each view was asked for (GUI thread only).
std::map<void*, NavigationCause>& LastCauses()
{
    static std::map<void*, NavigationCause> causes;
    return causes;
}

// Runs before every handler of WebKit's "decide-policy" signal, the toolkit's own included, which sends
// the navigating event: the cause is known by the time the event is handled.
gboolean OnDecidePolicy(GSignalInvocationHint*, guint count, const GValue* values, gpointer data)
{
    const auto* calls = static_cast<const WebKitNavigationCalls*>(data);
    if (count < 3 || g_value_get_enum(&values[2]) != kNavigationActionDecision)
        return TRUE;
    void* view = g_value_get_object(&values[0]);
    void* action = calls->getAction(g_value_get_object(&values[1]));
    LastCauses()[view] = action && calls->getNavigationType(action) == kLinkClicked
                             ? NavigationCause::LinkClicked
                             : NavigationCause::Other;
    return TRUE;
}

void WatchNavigationDecisions()
{
    static const bool watching = []
    {
        static WebKitNavigationCalls calls;
        calls.viewType =
            reinterpret_cast<WebKitNavigationCalls::GetType>(dlsym(RTLD_DEFAULT, "webkit_web_view_get_type"));
        calls.getAction = reinterpret_cast<WebKitNavigationCalls::GetAction>(
            dlsym(RTLD_DEFAULT, "webkit_navigation_policy_decision_get_navigation_action"));
        calls.getNavigationType = reinterpret_cast<WebKitNavigationCalls::GetNavigationType>(
            dlsym(RTLD_DEFAULT, "webkit_navigation_action_get_navigation_type"));
        if (!calls.Complete())
            return false;
        const guint signal = g_signal_lookup("decide-policy", calls.viewType());
        return signal != 0 && g_signal_add_emission_hook(signal, 0, &OnDecidePolicy, &calls, nullptr) != 0;
    }();
    (void)watching;
}

} // namespace

NavigationCause TakeNavigationCause(wxWebView* view)
{
    void* native = view ? view->GetNativeBackend() : nullptr;
    const auto found = LastCauses().find(native);
    if (!native || found == LastCauses().end())
        return NavigationCause::Unknown;
    const NavigationCause cause = found->second;
    LastCauses().erase(found);
    return cause;
}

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
    WatchNavigationDecisions();
    // A view made where a closed one was must not inherit its last cause.
    LastCauses().erase(view->GetNativeBackend());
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
