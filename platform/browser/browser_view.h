// The embedded browser: the toolkit's web view on WebKitGTK, made with the settings that every view of the
// program shares. Page scripts are a switch of their own: the program's own scripts (RunScript) run either
// way, the scripts that a page carries run only when it is on.
#pragma once

class wxWebView;
class wxWindow;

namespace Korvel::Browser
{

// A web view on WebKit in the parent, showing an empty page, its page scripts off. Every view shares the
// web process of the views alive when it is made (each keeps its own settings and content rules) and draws
// without compositing, so that the views parked with open items hold little beside the shown one. Null when
// the toolkit has no WebKit back end.
wxWebView* CreateBrowser(wxWindow* parent, int id = -1);

// Turns the scripts of the pages the view shows on or off; false when the native view has no such switch.
bool SetPageScriptsEnabled(wxWebView* view, bool enabled);

// Whether the view runs the scripts that pages carry.
bool PageScriptsEnabled(wxWebView* view);

// Stops or allows every load from the network for the pages that the view shows from now on: blocked, only
// local files and inline data (file:, data:, blob:, about:, cid:) load, whatever element, style or header
// of the page asks for more. Views are made with loads allowed. False when the browser has no content
// filter (nothing is blocked then). The first call of the program's run compiles the filter and waits for
// it in an event loop of its own: it belongs where the caller's window is complete.
bool SetRemoteContentBlocked(wxWebView* view, bool blocked);
bool RemoteContentBlocked(wxWebView* view);

// How the navigation that the view asks about was started.
enum class NavigationCause
{
    LinkClicked, // the user followed a link
    Other,       // the page itself: a refresh, a frame, a form, history
    Unknown,     // the browser said nothing (an event that did not come from it)
};
// The cause of the navigation the view's wxEVT_WEBVIEW_NAVIGATING event is about; asked once, inside the
// handler of that event.
NavigationCause TakeNavigationCause(wxWebView* view);

} // namespace Korvel::Browser
