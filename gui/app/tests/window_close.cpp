/*
 * Asks another process to close its windows by sending each the WM_DELETE_WINDOW message. It opens
 * its own display connection, walks the direct children of the root window, and picks the viewable
 * ones whose _NET_WM_PID property equals the given id. The result counts requests sent, not
 * windows closed, and is 0 when no display can be opened.
 */
#include "window_close.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace Korvel::Testing
{

int CloseWindowsOf(pid_t pid)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    int closed = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    {
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
            // Success is also returned for a window without the property, hence the checks on
            // value and items. Xlib hands over 32-bit properties as an array of long, even where
            // long has 64 bits, so the value is read as unsigned long.
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &items, &after, &value) == Success &&
                value && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid)
            {
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = children[i];
                event.xclient.message_type = protocols;
                event.xclient.format = 32;
                event.xclient.data.l[0] = static_cast<long>(deleteWindow);
                event.xclient.data.l[1] = CurrentTime;
                XSendEvent(display, children[i], False, NoEventMask, &event);
                ++closed;
            }
            if (value)
                XFree(value);
        }
        if (children)
            XFree(children);
    }
    // XSendEvent only queues the message; closing the connection flushes the queue.
    XCloseDisplay(display);
    return closed;
}

} // namespace Korvel::Testing
