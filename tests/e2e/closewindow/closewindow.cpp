// Presses the close button of windows the way a window manager does: each window that takes
// part in the WM_DELETE_WINDOW protocol gets the WM_PROTOCOLS client message naming it.
//
//   closewindow WINDOW-ID...     (window ids in decimal, as xdotool prints them)
//
// Status 0 when every message was sent; 1 for an argument that is no window id or names no
// window, 2 without a display, 3 for a window that does not take part in the protocol (a
// window manager would kill its program instead).
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool x_error = false;

int note_error(Display *, XErrorEvent *)
{
    x_error = true;
    return 0;
}

bool takes_delete_window(Display *d, Window w, Atom delete_window)
{
    Atom *protocols = nullptr;
    int count = 0;
    bool found = false;
    if (XGetWMProtocols(d, w, &protocols, &count)) {
        for (int i = 0; i < count; i++)
            found = found || protocols[i] == delete_window;
        XFree(protocols);
    }
    return found;
}

}  // namespace

int main(int argc, char **argv)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        fprintf(stderr, "closewindow: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(note_error);
    const Atom wm_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);

    int status = 0;
    for (int i = 1; i < argc; i++) {
        char *end = nullptr;
        const Window w = strtoul(argv[i], &end, 10);
        if (*argv[i] == '\0' || *end != '\0') {
            fprintf(stderr, "closewindow: not a window id: %s\n", argv[i]);
            status = 1;
            continue;
        }
        x_error = false;
        const bool takes = takes_delete_window(d, w, delete_window);
        if (x_error) {
            fprintf(stderr, "closewindow: no window %lu\n", w);
            status = 1;
            continue;
        }
        if (!takes) {
            fprintf(stderr, "closewindow: window %lu does not take WM_DELETE_WINDOW\n", w);
            status = 3;
            continue;
        }
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = wm_protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(delete_window);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
    }
    XCloseDisplay(d);  // sends what is still queued
    return status;
}
