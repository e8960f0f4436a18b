/*
 * Finds the menu entry that belongs to a keystroke and sends its command. RunMenuCommandOfKey goes
 * from the window to its top-level frame, normalizes the key and modifiers, searches the frame's
 * menu bar depth first and posts the entry's event to the frame. Key codes are folded on both
 * sides of the comparison, so a letter's case does not matter.
 */
#include "menu_keystroke.h"

#include <memory>

#include <wx/accel.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

namespace Korvel
{

namespace
{

wxMenuItem* EnabledEntryIn(wxMenu* menu, int keyCode, int flags)
{
    if (!menu)
        return nullptr;
    for (size_t n = 0; n < menu->GetMenuItemCount(); ++n)
    {
        wxMenuItem* item = menu->FindItemByPosition(n);
        if (!item)
            continue;
        if (item->IsSubMenu())
        {
            if (wxMenuItem* found = EnabledEntryIn(item->GetSubMenu(), keyCode, flags))
                return found;
            continue;
        }
        // GetAccel returns a new object that the caller must delete, or null for an entry without
        // an accelerator.
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        // The flags must be equal, so Ctrl+Shift+S does not run a Ctrl+S entry. A disabled match
        // does not end the search; a later enabled entry with the same keystroke can still be
        // found.
        if (accel && accel->GetFlags() == flags && AcceleratorKeyCode(accel->GetKeyCode()) == keyCode &&
            item->IsEnabled())
            return item;
    }
    return nullptr;
}

} // namespace

int AcceleratorKeyCode(int keyCode)
{
    // For example 's' (115) becomes 115 - 97 + 65 = 83, 'S'.
    return keyCode >= 'a' && keyCode <= 'z' ? keyCode - 'a' + 'A' : keyCode;
}

int AcceleratorFlags(const wxKeyEvent& event)
{
    int flags = wxACCEL_NORMAL;
    // RawControlDown means the physical Ctrl key, where ControlDown would mean Command on macOS.
    if (event.RawControlDown())
        flags |= wxACCEL_CTRL;
    if (event.AltDown())
        flags |= wxACCEL_ALT;
    if (event.ShiftDown())
        flags |= wxACCEL_SHIFT;
    return flags;
}

wxMenuItem* EnabledMenuEntryOfKeystroke(wxMenuBar* bar, int keyCode, int flags)
{
    keyCode = AcceleratorKeyCode(keyCode);
    for (size_t n = 0; bar && n < bar->GetMenuCount(); ++n)
        if (wxMenuItem* entry = EnabledEntryIn(bar->GetMenu(n), keyCode, flags))
            return entry;
    return nullptr;
}

void SendMenuCommand(wxWindow* window, const wxMenuItem& entry)
{
    wxCommandEvent command(wxEVT_MENU, entry.GetId());
    command.SetEventObject(window);
    // The entry is not toggled here; the event carries the opposite of its present state, 0 for a
    // checked entry.
    if (entry.IsCheckable())
        command.SetInt(entry.IsChecked() ? 0 : 1);
    window->ProcessWindowEvent(command);
}

bool RunMenuCommandOfKey(wxWindow* window, const wxKeyEvent& event)
{
    // A null window, or one whose top-level parent is a dialog and not a frame, ends in false.
    auto* frame = wxDynamicCast(window ? wxGetTopLevelParent(window) : nullptr, wxFrame);
    if (!frame)
        return false;
    wxMenuItem* entry =
        EnabledMenuEntryOfKeystroke(frame->GetMenuBar(), event.GetKeyCode(), AcceleratorFlags(event));
    if (!entry)
        return false;
    // The answer is true once the command is sent, whether or not a handler took it.
    SendMenuCommand(frame, *entry);
    return true;
}

} // namespace Korvel
