#include "x11_hotkeys.h"

#include <glib-unix.h>
#include <glib.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "logger.h"

namespace Korvel::Hotkeys
{

namespace
{

// The error handler is the process's one, shared with the toolkit's connection: ours is put in place only
// around our own grab requests, and passes every error of another connection on.
Display* gTrappedDisplay = nullptr;
int gTrappedError = 0;
XErrorHandler gPreviousHandler = nullptr;

int TrapError(Display* display, XErrorEvent* error)
{
    if (display == gTrappedDisplay)
    {
        if (gTrappedError == 0)
            gTrappedError = error->error_code;
        return 0;
    }
    return gPreviousHandler ? gPreviousHandler(display, error) : 0;
}

// The modifier bit that the keyboard's Num Lock key sets; 0 when it has none.
unsigned NumLockMask(Display* display)
{
    unsigned mask = 0;
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return 0;
    for (int modifier = 0; modifier < 8 && numLock != 0; ++modifier)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                mask = 1u << modifier;
    XFreeModifiermap(map);
    return mask;
}

gboolean OnReadable(gint, GIOCondition, gpointer self)
{
    static_cast<CX11Hotkeys*>(self)->ProcessPending();
    return G_SOURCE_CONTINUE;
}

} // namespace

CX11Hotkeys::CX11Hotkeys(Listener listener) : mListener(std::move(listener))
{
    mDisplay = XOpenDisplay(nullptr);
    if (!mDisplay)
    {
        KV_LOG(LOG_WARNING) << "Global hot keys: no X display";
        return;
    }
    mRoot = DefaultRootWindow(mDisplay);
    mNumLockMask = NumLockMask(mDisplay);
    // A key released after its press, rather than a stream of repeated presses while it is held.
    XkbSetDetectableAutoRepeat(mDisplay, True, nullptr);
    mWatch = g_unix_fd_add(ConnectionNumber(mDisplay), G_IO_IN, OnReadable, this);
}

CX11Hotkeys::~CX11Hotkeys()
{
    if (!mDisplay)
        return;
    while (!mGrabs.empty())
        Ungrab(mGrabs.begin()->first);
    if (mWatch)
        g_source_remove(mWatch);
    XCloseDisplay(mDisplay);
}

unsigned CX11Hotkeys::XModifiers(int modifiers) const
{
    unsigned mask = 0;
    if (modifiers & kAlt)
        mask |= Mod1Mask;
    if (modifiers & kCtrl)
        mask |= ControlMask;
    if (modifiers & kShift)
        mask |= ShiftMask;
    if (modifiers & kWin)
        mask |= Mod4Mask;
    return mask;
}

void CX11Hotkeys::UngrabVariants(unsigned keycode, unsigned mask)
{
    for (unsigned lock : {0u, unsigned(LockMask), mNumLockMask, LockMask | mNumLockMask})
        XUngrabKey(mDisplay, static_cast<int>(keycode), mask | lock, mRoot);
    XSync(mDisplay, False);
}

GrabResult CX11Hotkeys::Grab(int id, int modifiers, unsigned long keysym)
{
    if (!mDisplay)
        return GrabResult::NoDisplay;
    const auto held = mGrabs.find(id);
    if (held != mGrabs.end())
    {
        if (held->second.modifiers == modifiers && held->second.keysym == keysym)
            return GrabResult::Taken;
        Ungrab(id);
    }
    const KeyCode keycode = XKeysymToKeycode(mDisplay, static_cast<KeySym>(keysym));
    if (keycode == 0)
        return GrabResult::UnknownKey;
    const unsigned mask = XModifiers(modifiers);
    gTrappedDisplay = mDisplay;
    gTrappedError = 0;
    gPreviousHandler = XSetErrorHandler(TrapError);
    for (unsigned lock : {0u, unsigned(LockMask), mNumLockMask, LockMask | mNumLockMask})
        XGrabKey(mDisplay, keycode, mask | lock, mRoot, False, GrabModeAsync, GrabModeAsync);
    XSync(mDisplay, False);
    const int error = gTrappedError;
    XSetErrorHandler(gPreviousHandler);
    gTrappedDisplay = nullptr;
    if (error != 0)
    {
        // The variants that were granted go again: half a hot key would fire only with some locks on.
        UngrabVariants(keycode, mask);
        // The caller retries about once a second while the other client holds the key: only the first
        // refusal of this key under this id is worth a line.
        const Grabbed refused{modifiers, keysym, keycode};
        const auto known = mRefused.find(id);
        if (known == mRefused.end() || known->second.modifiers != modifiers || known->second.keysym != keysym)
            KV_LOG(LOG_DETAIL) << "Grab " << id << " refused (X error " << error << ")";
        mRefused[id] = refused;
        return GrabResult::HeldByOther;
    }
    mRefused.erase(id);
    mGrabs[id] = Grabbed{modifiers, keysym, keycode};
    ProcessPending();
    return GrabResult::Taken;
}

void CX11Hotkeys::Ungrab(int id)
{
    // Given up: a later refusal of the id is news again.
    mRefused.erase(id);
    const auto held = mGrabs.find(id);
    if (held == mGrabs.end() || !mDisplay)
        return;
    UngrabVariants(held->second.keycode, XModifiers(held->second.modifiers));
    mGrabs.erase(held);
}

void CX11Hotkeys::ProcessPending()
{
    if (!mDisplay)
        return;
    while (XPending(mDisplay) > 0)
    {
        XEvent event;
        XNextEvent(mDisplay, &event);
        if (event.type != KeyPress)
            continue;
        HotkeyPress press;
        press.keysym = XkbKeycodeToKeysym(mDisplay, static_cast<KeyCode>(event.xkey.keycode), 0, 0);
        const unsigned state = event.xkey.state;
        if (state & Mod1Mask)
            press.modifiers |= kAlt;
        if (state & ControlMask)
            press.modifiers |= kCtrl;
        if (state & ShiftMask)
            press.modifiers |= kShift;
        if (state & Mod4Mask)
            press.modifiers |= kWin;
        if (mListener)
            mListener(press);
    }
}

} // namespace Korvel::Hotkeys
