// The main window's side of the custom keys and the about box: its command entries as customisable menu
// entries, the key categories of its menus, the keystrokes shown again after the keyboard-shortcuts
// dialog, and the handlers of "Customize keyboard shortcuts..." (Tools) and "About" (Help).
#pragma once

#include <wx/bitmap.h>
#include <wx/menuitem.h>

class wxMenu;

namespace Korvel
{

class CKvMainFrame;
struct MenuLine;

// Registers the categories of the command table with their translated titles; before the first entry.
void RegisterMenuKeyCategories();
// The menu entry of a command line: its keystroke is the one the custom-keys registry holds, else the
// line's default.
wxMenuItem* MakeCommandMenuItem(wxMenu* menu, const MenuLine& line, const wxString& label,
                                const wxString& help, wxItemKind kind, const wxBitmap& picture);
// Every customisable entry of the File, Items, View and Tools menus, those of their submenus included,
// shows the keystroke the registry holds now.
void RefreshMenuKeystrokes(CKvMainFrame& frame);
// Binds the keyboard-shortcuts and about commands to the window.
void BindKeysAndAboutCommands(CKvMainFrame& frame);

} // namespace Korvel
