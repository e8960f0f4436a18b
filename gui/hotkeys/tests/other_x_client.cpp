/*
 * Opens its own connection to the X server, so its key grabs and selection compete with those of
 * the program under test. Requests are only queued, so the methods sync before they return.
 * Closing the connection releases whatever it still holds.
 */
#include "other_x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace Korvel::Testing
{

namespace
{

int gErrors = 0;

int CountError(Display*, XErrorEvent*)
{
    ++gErrors;
    return 0;
}

} // namespace

COtherXClient::COtherXClient() : mDisplay(XOpenDisplay(nullptr)) {}

COtherXClient::~COtherXClient()
{
    if (mDisplay)
        XCloseDisplay(static_cast<Display*>(mDisplay));
}

bool COtherXClient::GrabCtrlAlt(unsigned long keysym)
{
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return false;
    gErrors = 0;
    // Error handlers are process-wide, and Xlib's default one exits on a refused grab.
    XErrorHandler previous = XSetErrorHandler(CountError);
    XGrabKey(display, XKeysymToKeycode(display, keysym), ControlMask | Mod1Mask, DefaultRootWindow(display),
             False, GrabModeAsync, GrabModeAsync);
    // Brings in a refusal while CountError is still installed; otherwise gErrors could read 0 too
    // early.
    XSync(display, False);
    XSetErrorHandler(previous);
    return gErrors == 0;
}

void COtherXClient::UngrabCtrlAlt(unsigned long keysym)
{
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return;
    XUngrabKey(display, XKeysymToKeycode(display, keysym), ControlMask | Mod1Mask,
               DefaultRootWindow(display));
    XSync(display, False);
}

bool COtherXClient::OwnPrimaryWithoutAnswering()
{
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return false;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // No events are read from this connection, so requests for the selection stay unanswered.
    XSetSelectionOwner(display, XA_PRIMARY, window, CurrentTime);
    XSync(display, False);
    return XGetSelectionOwner(display, XA_PRIMARY) == window;
}

} // namespace Korvel::Testing
