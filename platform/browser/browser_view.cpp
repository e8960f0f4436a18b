#include "browser_view.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include <gio/gio.h>
#include <glib-object.h>

#include <wx/webview.h>

#include "remote_content_rules.h"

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

// The content filter calls of WebKit, looked up like the settings calls.
struct WebKitFilterCalls
{
    using NewStore = void* (*)(const char* path);
    using Save = void (*)(void* store, const char* id, GBytes* source, GCancellable*, GAsyncReadyCallback,
                          gpointer data);
    using SaveFinish = void* (*)(void* store, GAsyncResult* result, GError** error);
    using GetManager = void* (*)(void* view);
    using ManagerFilter = void (*)(void* manager, void* filter);
    NewStore newStore = nullptr;
    Save save = nullptr;
    SaveFinish saveFinish = nullptr;
    GetManager getManager = nullptr;
    ManagerFilter addFilter = nullptr;
    ManagerFilter removeFilter = nullptr;

    bool Complete() const
    {
        return newStore && save && saveFinish && getManager && addFilter && removeFilter;
    }
};

const WebKitFilterCalls& FilterCalls()
{
    static const WebKitFilterCalls calls = []
    {
        WebKitFilterCalls found;
        found.newStore = reinterpret_cast<WebKitFilterCalls::NewStore>(
            dlsym(RTLD_DEFAULT, "webkit_user_content_filter_store_new"));
        found.save = reinterpret_cast<WebKitFilterCalls::Save>(
            dlsym(RTLD_DEFAULT, "webkit_user_content_filter_store_save"));
        found.saveFinish = reinterpret_cast<WebKitFilterCalls::SaveFinish>(
            dlsym(RTLD_DEFAULT, "webkit_user_content_filter_store_save_finish"));
        found.getManager = reinterpret_cast<WebKitFilterCalls::GetManager>(
            dlsym(RTLD_DEFAULT, "webkit_web_view_get_user_content_manager"));
        found.addFilter = reinterpret_cast<WebKitFilterCalls::ManagerFilter>(
            dlsym(RTLD_DEFAULT, "webkit_user_content_manager_add_filter"));
        found.removeFilter = reinterpret_cast<WebKitFilterCalls::ManagerFilter>(
            dlsym(RTLD_DEFAULT, "webkit_user_content_manager_remove_filter"));
        return found;
    }();
    return calls;
}

// How long the one compilation of the filter may take before the views go without it.
constexpr gint64 kFilterCompileLimitUs = 20 * G_USEC_PER_SEC;

struct FilterCompilation
{
    bool done = false;
    void* filter = nullptr;
};

void OnFilterSaved(GObject* store, GAsyncResult* result, gpointer data)
{
    auto* compilation = static_cast<FilterCompilation*>(data);
    GError* error = nullptr;
    compilation->filter = FilterCalls().saveFinish(store, result, &error);
    if (error)
        g_error_free(error);
    compilation->done = true;
}

// The filter that blocks remote loads, compiled once for the process; null when WebKit has none.
void* RemoteBlockFilter()
{
    static void* const filter = []() -> void*
    {
        const WebKitFilterCalls& calls = FilterCalls();
        if (!calls.Complete())
            return nullptr;
        // The compiled rules are kept in the user's cache; they are compiled again at every start, so an
        // older copy never stays in use.
        gchar* folder = g_build_filename(g_get_user_cache_dir(), "calvanet", "content-filters", nullptr);
        void* store = calls.newStore(folder);
        g_free(folder);
        if (!store)
            return nullptr;
        const std::string rules = RemoteBlockRules();
        GBytes* source = g_bytes_new(rules.data(), rules.size());
        // Left alive if the compilation outlives the wait: its callback may still come.
        auto* compilation = new FilterCompilation;
        calls.save(store, "remote-block", source, nullptr, &OnFilterSaved, compilation);
        g_bytes_unref(source);
        // Compiling a handful of rules is quick; the views wait for it, so that no page of theirs is shown
        // before the filter is in place.
        const gint64 end = g_get_monotonic_time() + kFilterCompileLimitUs;
        while (!compilation->done && g_get_monotonic_time() < end)
        {
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(1000);
        }
        if (!compilation->done)
            return nullptr;
        void* compiled = compilation->filter;
        delete compilation;
        g_object_unref(store);
        return compiled;
    }();
    return filter;
}

// Whether each view blocks remote loads (GUI thread only).
std::map<void*, bool>& BlockedViews()
{
    static std::map<void*, bool> blocked;
    return blocked;
}

// What a view of the program is made with, beyond the toolkit's defaults. WebKit gives each new view a web
// process of its own unless the view is made related to a live one, and each composited page holds its GL
// surfaces while it is parked: a few hundred MB for a handful of open items. The toolkit makes its views
// itself, so while CreateBrowser makes one, the view class's constructor fills in the related view (the
// web process and the context are shared; each view keeps its own settings and content rules, so that
// scripts and the remote-content block stay per view) and settings of the view's own that draw without
// compositing, as a viewer of stored documents and mail needs.
struct ViewConstruction
{
    bool active = false;
    GObject* relatedTo = nullptr;
};
ViewConstruction gConstruction; // GUI thread only

struct WebKitViewCalls
{
    using GetType = GType (*)();
    using NewSettings = void* (*)();
    using SetPolicy = void (*)(void* settings, int policy);
    using GetContext = void* (*)();
    using SetCacheModel = void (*)(void* context, int model);
    GetType viewType = nullptr;
    NewSettings newSettings = nullptr;
    SetPolicy setAccelerationPolicy = nullptr;
    GetContext defaultContext = nullptr;
    SetCacheModel setCacheModel = nullptr;

    bool Complete() const { return viewType && newSettings && setAccelerationPolicy; }
};

const WebKitViewCalls& ViewCalls()
{
    static const WebKitViewCalls calls = []
    {
        WebKitViewCalls found;
        found.viewType =
            reinterpret_cast<WebKitViewCalls::GetType>(dlsym(RTLD_DEFAULT, "webkit_web_view_get_type"));
        found.newSettings =
            reinterpret_cast<WebKitViewCalls::NewSettings>(dlsym(RTLD_DEFAULT, "webkit_settings_new"));
        found.setAccelerationPolicy = reinterpret_cast<WebKitViewCalls::SetPolicy>(
            dlsym(RTLD_DEFAULT, "webkit_settings_set_hardware_acceleration_policy"));
        found.defaultContext = reinterpret_cast<WebKitViewCalls::GetContext>(
            dlsym(RTLD_DEFAULT, "webkit_web_context_get_default"));
        found.setCacheModel = reinterpret_cast<WebKitViewCalls::SetCacheModel>(
            dlsym(RTLD_DEFAULT, "webkit_web_context_set_cache_model"));
        return found;
    }();
    return calls;
}

constexpr int kAccelerationNever = 2;   // WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
constexpr int kCacheDocumentViewer = 0; // WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER

using ObjectConstructor = GObject* (*)(GType, guint, GObjectConstructParam*);
ObjectConstructor gViewConstructor = nullptr;

GObject* ConstructView(GType type, guint count, GObjectConstructParam* params)
{
    for (guint i = 0; gConstruction.active && i < count; ++i)
    {
        const char* name = params[i].pspec->name;
        if (!G_VALUE_HOLDS_OBJECT(params[i].value) || g_value_get_object(params[i].value))
            continue;
        if (gConstruction.relatedTo && std::strcmp(name, "related-view") == 0)
            g_value_set_object(params[i].value, gConstruction.relatedTo);
        else if (std::strcmp(name, "settings") == 0)
        {
            // Given before the view's first page: switched later, a composited page does not load.
            void* settings = ViewCalls().newSettings();
            ViewCalls().setAccelerationPolicy(settings, kAccelerationNever);
            g_value_take_object(params[i].value, settings);
        }
    }
    return gViewConstructor(type, count, params);
}

// The native views alive now (GUI thread only), each removed when it is finalized.
std::set<void*>& LiveViews()
{
    static std::set<void*> views;
    return views;
}

void OnViewFinalized(gpointer, GObject* view)
{
    LiveViews().erase(view);
}

// A view being destroyed closes its page: no view is made related to it any more.
void OnViewDestroyed(GObject* view, gpointer)
{
    LiveViews().erase(view);
}

bool HookViewConstruction()
{
    static const bool hooked = []
    {
        const WebKitViewCalls& calls = ViewCalls();
        if (!calls.Complete())
            return false;
        // Kept referenced: the class must not go while its constructor is the one below.
        auto* viewClass = static_cast<GObjectClass*>(g_type_class_ref(calls.viewType()));
        if (!viewClass || !viewClass->constructor ||
            !g_object_class_find_property(viewClass, "related-view") ||
            !g_object_class_find_property(viewClass, "settings"))
            return false;
        gViewConstructor = viewClass->constructor;
        viewClass->constructor = &ConstructView;
        // The views show stored documents, not sites browsed on: the smallest caches.
        if (calls.defaultContext && calls.setCacheModel)
            calls.setCacheModel(calls.defaultContext(), kCacheDocumentViewer);
        return true;
    }();
    return hooked;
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
    gConstruction.active = HookViewConstruction();
    gConstruction.relatedTo = LiveViews().empty() ? nullptr : static_cast<GObject*>(*LiveViews().begin());
    wxWebView* view = wxWebView::New(parent, id, wxWebViewDefaultURLStr, wxDefaultPosition, wxDefaultSize,
                                     wxWebViewBackendWebKit);
    gConstruction = ViewConstruction();
    if (!view)
        return nullptr;
    if (auto* native = static_cast<GObject*>(view->GetNativeBackend());
        native && LiveViews().insert(native).second)
    {
        g_object_weak_ref(native, &OnViewFinalized, nullptr);
        g_signal_connect(native, "destroy", G_CALLBACK(&OnViewDestroyed), nullptr);
    }
    view->EnableContextMenu(false);
    SetPageScriptsEnabled(view, false);
    WatchNavigationDecisions();
    // A view made where a closed one was must not inherit its last cause or its filter state.
    LastCauses().erase(view->GetNativeBackend());
    BlockedViews().erase(view->GetNativeBackend());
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

bool SetRemoteContentBlocked(wxWebView* view, bool blocked)
{
    void* native = view ? view->GetNativeBackend() : nullptr;
    void* filter = native ? RemoteBlockFilter() : nullptr;
    void* manager = filter ? FilterCalls().getManager(native) : nullptr;
    if (!manager)
        return false;
    bool& state = BlockedViews()[native];
    if (state == blocked)
        return true;
    if (blocked)
        FilterCalls().addFilter(manager, filter);
    else
        FilterCalls().removeFilter(manager, filter);
    state = blocked;
    return true;
}

bool RemoteContentBlocked(wxWebView* view)
{
    void* native = view ? view->GetNativeBackend() : nullptr;
    const auto found = BlockedViews().find(native);
    return native && found != BlockedViews().end() && found->second;
}

} // namespace Korvel::Browser
