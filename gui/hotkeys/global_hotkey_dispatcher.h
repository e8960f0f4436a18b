// The three global hot keys: their commands in the custom-keys registry, their keystrokes taken for the
// whole display, and a press turned back into its command. The keystrokes in force are taken every
// 950 ms, so that one held by another program (or another copy) is taken once it is free; they are given
// up while the keyboard-shortcuts dialog is open (UnregisterHotkeys) and taken once more after it
// (ReregisterHotkeys), without the timer.
//
// A press arrives from the display's connection as a key event of the type wxEVT_KV_HOTKEY, queued to the
// owner window; the owner passes it to OnGlobalHotkey.
#pragma once

#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

#include "custom_keys.h"
#include "global_hotkey_handler.h"

class wxWindow;

namespace Korvel
{

namespace Hotkeys
{
class CX11Hotkeys;
}

wxDECLARE_EVENT(wxEVT_KV_HOTKEY, wxKeyEvent);

class CGlobalHotkeyDispatcher : public wxTimer
{
public:
    static constexpr int kRetryMs = 950;

    struct HotkeyEntry
    {
        CCustomKeys::Command command;
        CCustomKeys::Keystroke defaultKeystroke;
        int hotkeyId;
        void (CGlobalHotkeyHandler::*handler)();
    };

    // Registers the category title and the three commands (in the custom-keys registry too) and starts the
    // timer; no key is taken before its first tick.
    explicit CGlobalHotkeyDispatcher(wxWindow* owner);
    // Gives every key up.
    ~CGlobalHotkeyDispatcher() override;

    void Notify() override;
    // Takes the keystroke in force of every entry; an entry whose keystroke has no key is given up, one
    // held elsewhere is left for the next tick.
    void TryRegisterHotkeys();
    // Stops the timer and gives every key up.
    void UnregisterHotkeys();
    // Gives every key up and takes the keystrokes now in force once; the timer stays stopped.
    void ReregisterHotkeys();
    // Runs the command whose keystroke in force is the event's key and modifiers.
    void OnGlobalHotkey(wxKeyEvent& event);

    bool IsRegistered(int hotkeyId) const;
    CGlobalHotkeyHandler& GetHandler() { return mHandler; }
    const std::vector<HotkeyEntry>& GetEntries() const { return mEntries; }

private:
    std::vector<HotkeyEntry> mEntries;
    wxWindow* mOwner;
    CGlobalHotkeyHandler mHandler;
    std::unique_ptr<Hotkeys::CX11Hotkeys> mHotkeys;
};

} // namespace Korvel
