// The menu command of a keystroke, for the windows that take keys before the menus can: the main window's
// tree and function keys, and fields that would swallow every key. The host and the modules both use it.
#pragma once

class wxKeyEvent;
class wxMenuBar;
class wxMenuItem;
class wxWindow;

namespace Korvel
{

// The key code as the menus' accelerators compare it: a letter in capitals, every other code as it is.
// Only letters fold: the toolkit's codes of the function, arrow and paging keys lie where Unicode keeps
// case pairs, and folding them would take F2 for F1 or Right for Up.
int AcceleratorKeyCode(int keyCode);

// The accelerator flags (wxACCEL_CTRL, wxACCEL_ALT, wxACCEL_SHIFT) of the key event's modifiers.
int AcceleratorFlags(const wxKeyEvent& event);

// The enabled entry of the menu bar, its submenus included, whose accelerator is the keystroke; null for
// none.
wxMenuItem* EnabledMenuEntryOfKeystroke(wxMenuBar* bar, int keyCode, int flags);

// Sends the menu command of the entry to the window as choosing the entry would; a check entry's command
// carries the state the entry takes.
void SendMenuCommand(wxWindow* window, const wxMenuItem& entry);

// Runs the command that the key event's keystroke has in the menus of the window's top-level frame;
// false when it has none there or that entry is disabled.
bool RunMenuCommandOfKey(wxWindow* window, const wxKeyEvent& event);

} // namespace Korvel
