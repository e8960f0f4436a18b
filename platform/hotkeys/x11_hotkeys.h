// Global hot keys on X11: a key with modifiers grabbed on the root window, so that the server sends its
// presses to us whichever window has the focus. The grabs live on a connection of their own (never the
// toolkit's), whose socket the GLib main loop of the GUI thread watches; each press is handed to the
// listener there, in the GUI thread.
//
// A grab is asked for four times, with and without Caps Lock and Num Lock, since the server matches the
// modifier state exactly and those locks are part of it. A key that another client holds is refused by
// the server (BadAccess): the grab is then reported as held, none of its variants stays, and the caller
// may try again later. X11 only; under Wayland there is no such grab.
#pragma once

#include <functional>
#include <map>

struct _XDisplay;

namespace Korvel::Hotkeys
{

// Modifier flags of a hot key.
constexpr int kAlt = 1;
constexpr int kCtrl = 2;
constexpr int kShift = 4;
constexpr int kWin = 8;

enum class GrabResult
{
    Taken,       // the key is ours (also when it already was)
    HeldByOther, // another client grabbed it first
    UnknownKey,  // the keyboard has no key for the symbol
    NoDisplay,   // no X server could be reached
};

struct HotkeyPress
{
    // The key's symbol without modifiers (lower case for letters), and the modifier flags held.
    unsigned long keysym = 0;
    int modifiers = 0;
};

class CX11Hotkeys
{
public:
    using Listener = std::function<void(const HotkeyPress&)>;

    // Opens the connection named by $DISPLAY (none: every grab answers NoDisplay).
    explicit CX11Hotkeys(Listener listener);
    // Releases every grab and closes the connection.
    ~CX11Hotkeys();
    CX11Hotkeys(const CX11Hotkeys&) = delete;
    CX11Hotkeys& operator=(const CX11Hotkeys&) = delete;

    bool IsConnected() const { return mDisplay != nullptr; }
    // Grabs the key under the id, replacing what the id held before. A refusal is logged only when it is
    // the first of that key under the id since the id last held a key or was given up.
    GrabResult Grab(int id, int modifiers, unsigned long keysym);
    // Releases what the id holds; nothing for an id that holds nothing.
    void Ungrab(int id);
    bool IsGrabbed(int id) const { return mGrabs.count(id) != 0; }
    // Hands every press that has arrived to the listener (the main loop calls it when the socket is
    // readable).
    void ProcessPending();

private:
    struct Grabbed
    {
        int modifiers;
        unsigned long keysym;
        unsigned keycode;
    };

    unsigned XModifiers(int modifiers) const;
    void UngrabVariants(unsigned keycode, unsigned mask);

    Listener mListener;
    ::_XDisplay* mDisplay = nullptr;
    unsigned long mRoot = 0;
    unsigned mNumLockMask = 0;
    unsigned mWatch = 0;
    std::map<int, Grabbed> mGrabs;
    // The keys refused under each id since it last held a key or was given up (logged once each).
    std::map<int, Grabbed> mRefused;
};

} // namespace Korvel::Hotkeys
