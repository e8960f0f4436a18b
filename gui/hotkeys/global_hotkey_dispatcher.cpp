/*
 * Keeps a table of commands, grabs their keystrokes through the X11 object and runs the matching
 * handler method when a press comes back. Grabbing and matching both ask the registry for the
 * keystroke in force, so a changed shortcut needs no notice to this class. UnregisterHotkeys ends
 * both the grabs and the timer, and TryRegisterHotkeys alone does not restart the timer.
 */
#include "global_hotkey_dispatcher.h"

#include <wx/intl.h>
#include <wx/window.h>

#include "hotkey_rules.h"
#include "kv_app.h"
#include "logger.h"
#include "x11_hotkeys.h"

namespace Korvel
{

wxDEFINE_EVENT(wxEVT_KV_HOTKEY, wxKeyEvent);

CGlobalHotkeyDispatcher::CGlobalHotkeyDispatcher(wxWindow* owner) : mOwner(owner), mHandler(owner)
{
    KV_ENTRY("Korvel::CGlobalHotkeyDispatcher::CGlobalHotkeyDispatcher");
    CCustomKeys::Instance()->RegisterCategoryTitle(kHotkeyCategory, _("Global hot keys").ToStdWstring());
    // A new command also needs its id in HotkeyCommandName and DefaultHotkeyKeystroke, which
    // answer an unknown id with an empty name and no keystroke.
    const struct
    {
        int id;
        wxString label;
        void (CGlobalHotkeyHandler::*handler)();
    } commands[] = {
        {HOTKEY_PASTE_NEW, _("Capture from clipboard to new item"), &CGlobalHotkeyHandler::OnPasteNew},
        {HOTKEY_PASTE_CURRENT, _("Capture from clipboard to current item"),
         &CGlobalHotkeyHandler::OnPasteCurrent},
        {HOTKEY_BRING_UP, _("Bring up") + " Calvanet Max", &CGlobalHotkeyHandler::OnBringUp},
    };
    for (const auto& command : commands)
    {
        HotkeyEntry entry;
        entry.command = CCustomKeys::Command{kHotkeyCategory, command.label.ToStdWstring(),
                                             HotkeyCommandName(command.id)};
        entry.defaultKeystroke = DefaultHotkeyKeystroke(command.id, gTestMode);
        entry.hotkeyId = command.id;
        entry.handler = command.handler;
        // Known to the registry from now on, so that the keyboard-shortcuts dialog lists the hot keys even
        // before the first tick.
        CCustomKeys::Instance()->GetKeystroke(entry.command, entry.defaultKeystroke);
        mEntries.push_back(entry);
    }
    // The presses come in on the GUI thread's loop; they are queued, so that a command never runs inside
    // the connection's own reading.
    mHotkeys = std::make_unique<Hotkeys::CX11Hotkeys>(
        [this](const Hotkeys::HotkeyPress& press)
        {
            wxKeyEvent event(wxEVT_KV_HOTKEY);
            // The symbol goes back to the form that key names convert to: 'v', 118, becomes 86,
            // the code KeyCodeOfKeyName gives for "V".
            event.m_keyCode = KeyCodeOfKeysym(press.keysym);
            event.SetAltDown((press.modifiers & Hotkeys::kAlt) != 0);
            event.SetControlDown((press.modifiers & Hotkeys::kCtrl) != 0);
            event.SetShiftDown((press.modifiers & Hotkeys::kShift) != 0);
            event.SetMetaDown((press.modifiers & Hotkeys::kWin) != 0);
            event.SetEventObject(mOwner);
            // QueueEvent takes ownership and deletes the event after handling, so it gets a heap
            // copy of the local one. With no owner the press is dropped.
            if (mOwner)
                mOwner->GetEventHandler()->QueueEvent(event.Clone());
        });
    Start(kRetryMs);
}

CGlobalHotkeyDispatcher::~CGlobalHotkeyDispatcher()
{
    UnregisterHotkeys();
}

void CGlobalHotkeyDispatcher::Notify()
{
    TryRegisterHotkeys();
}

void CGlobalHotkeyDispatcher::TryRegisterHotkeys()
{
    for (const HotkeyEntry& entry : mEntries)
    {
        const CCustomKeys::Keystroke keystroke =
            CCustomKeys::Instance()->GetKeystroke(entry.command, entry.defaultKeystroke);
        if (keystroke.key.empty())
        {
            // A shortcut the user has cleared gives up its key here, at the next tick.
            mHotkeys->Ungrab(entry.hotkeyId);
            continue;
        }
        // A name that does not parse gives key code 0, which has no symbol either, so one test
        // covers both steps.
        const unsigned long keysym = KeysymOfKeyCode(KeyCodeOfKeyName(keystroke.key));
        if (keysym == 0)
        {
            KV_LOG(LOG_WARNING) << "Could not parse command: "
                                << CCustomKeys::Instance()->GetCustomizedMenuTitle(entry.command,
                                                                                   entry.defaultKeystroke);
            continue;
        }
        // Read before Grab, so that a success is logged when the key is first taken and not again
        // at each tick.
        const bool before = mHotkeys->IsGrabbed(entry.hotkeyId);
        const Hotkeys::GrabResult result = mHotkeys->Grab(entry.hotkeyId, HotkeyModifiers(keystroke), keysym);
        if (!before && result == Hotkeys::GrabResult::Taken)
            KV_LOG(LOG_DETAIL) << "Hot key " << entry.hotkeyId << " registered: " << keystroke.ToString();
    }
}

void CGlobalHotkeyDispatcher::UnregisterHotkeys()
{
    // The timer stops first; a later tick would take the keys again.
    Stop();
    for (const HotkeyEntry& entry : mEntries)
    {
        const bool held = mHotkeys->IsGrabbed(entry.hotkeyId);
        mHotkeys->Ungrab(entry.hotkeyId);
        KV_LOG(LOG_DETAIL) << "UnregisterHotkeys(" << entry.hotkeyId << "): " << held;
    }
}

void CGlobalHotkeyDispatcher::ReregisterHotkeys()
{
    // The old keys are let go before the first new one is taken, so two commands that swapped
    // keystrokes do not meet each other's old grabs.
    UnregisterHotkeys();
    TryRegisterHotkeys();
}

void CGlobalHotkeyDispatcher::OnGlobalHotkey(wxKeyEvent& event)
{
    KV_ENTRY("Korvel::CGlobalHotkeyDispatcher::OnGlobalHotkey");
    for (const HotkeyEntry& entry : mEntries)
    {
        const CCustomKeys::Keystroke keystroke =
            CCustomKeys::Instance()->GetKeystroke(entry.command, entry.defaultKeystroke);
        const int keyCode = KeyCodeOfKeyName(keystroke.key);
        // A press with an unknown symbol also carries key code 0; skipping such entries keeps it
        // from matching one without a key.
        if (keyCode == 0)
        {
            if (!keystroke.key.empty())
                KV_LOG(LOG_WARNING) << "Could not parse command: "
                                    << CCustomKeys::Instance()->GetCustomizedMenuTitle(
                                           entry.command, entry.defaultKeystroke);
            continue;
        }
        // The toolkit's modifier bits are the hot key's: Alt 1, Ctrl 2, Shift 4, Win 8.
        if (keyCode == event.GetKeyCode() && HotkeyModifiers(keystroke) == event.GetModifiers())
        {
            (mHandler.*entry.handler)();
            // The first match wins, in the order of the table. Modifiers must be equal, not just
            // included: Ctrl+Alt is 3, so the same key with Shift, 7, does not match.
            return;
        }
    }
    KV_LOG(LOG_WARNING) << "Could not match keystroke to command";
}

bool CGlobalHotkeyDispatcher::IsRegistered(int hotkeyId) const
{
    return mHotkeys->IsGrabbed(hotkeyId);
}

} // namespace Korvel
