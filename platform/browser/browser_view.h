// The embedded browser: the toolkit's web view on WebKitGTK, made with the settings that every view of the
// program shares. Page scripts are a switch of their own: the program's own scripts (RunScript) run either
// way, the scripts that a page carries run only when it is on.
#pragma once

class wxWebView;
class wxWindow;

namespace Korvel::Browser
{

// A web view on WebKit in the parent, showing an empty page, its page scripts off. Null when the toolkit
// has no WebKit back end.
wxWebView* CreateBrowser(wxWindow* parent, int id = -1);

// Turns the scripts of the pages the view shows on or off; false when the native view has no such switch.
bool SetPageScriptsEnabled(wxWebView* view, bool enabled);

// Whether the view runs the scripts that pages carry.
bool PageScriptsEnabled(wxWebView* view);

} // namespace Korvel::Browser
