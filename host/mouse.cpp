#include "host/mouse.h"

#include <allegro.h>

namespace {

int allegro_mouse_motion(MouseAxis axis)
{
    static const bool installed = install_mouse() >= 0;
    if (!installed)
        return 0;
    // Allegro gives the motion of both axes at once; each axis keeps its own until asked.
    static int unread[2];
    if (mouse_needs_poll())
        poll_mouse();
    int x = 0, y = 0;
    get_mouse_mickeys(&x, &y);
    unread[0] += x;
    unread[1] += y;
    int &motion = unread[axis == MouseAxis::X ? 0 : 1];
    const int v = motion;
    motion = 0;
    return v;
}

}  // namespace

int (*mouse_motion)(MouseAxis axis) = allegro_mouse_motion;
