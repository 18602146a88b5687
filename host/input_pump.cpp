#include "host/input_pump.h"

#include <allegro.h>
#include <xalleg.h>  // _xwin, XLOCK, _xwin_handle_input, _unix_bg_man

#include <cstdint>
#include <cstdlib>

#include "host/clock.h"
#include "host/ending.h"

namespace {

bool pumping = false;
bool stop_registered = false;
int64_t pumped_at = 0;  // the host clock's time of the last read

bool is_our_window(Window id)
{
    return id != None && (id == _xwin.window || id == _xwin.wm_window || id == _xwin.fs_window);
}

// Asks for the windows' own structure events on top of what Allegro selected, so that their
// destruction by another client arrives as an event (one round trip, once).
void watch_structure(Window w)
{
    if (w == None)
        return;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(_xwin.display, w, &attributes))
        XSelectInput(_xwin.display, w, attributes.your_event_mask | StructureNotifyMask);
}

}  // namespace

void input_pump_start()
{
    if (pumping || !_xwin.display || _xwin.window == None || !_unix_bg_man || !_unix_bg_man->multi_threaded)
        return;
    // A sound device may be fed from Allegro's thread: it keeps running then.
    if (digi_driver && digi_driver->id != DIGI_NONE)
        return;
    XLOCK();
    watch_structure(_xwin.window);
    if (_xwin.wm_window != _xwin.window)
        watch_structure(_xwin.wm_window);
    XUNLOCK();
    _unix_bg_man->disable_interrupts();
    pumping = true;
    // An exit that shuts Allegro down joins its thread, which must be running by then.
    if (!stop_registered)
        stop_registered = atexit(input_pump_stop) == 0;
}

void input_pump_stop()
{
    if (!pumping)
        return;
    pumping = false;
    _unix_bg_man->enable_interrupts();
}

bool input_pump_on()
{
    return pumping;
}

void pump_input()
{
    if (!pumping)
        return;
    pumped_at = clock_now();
    XEvent event;
    bool destroyed = false;
    XLOCK();
    // Sends the frame's drawing, and reads what the server sent without waiting for more. A
    // broken connection ends here, in the X I/O error handler.
    const int waiting = XEventsQueued(_xwin.display, QueuedAfterFlush);
    while (waiting > 0 && !destroyed && XCheckTypedEvent(_xwin.display, DestroyNotify, &event))
        destroyed = is_our_window(event.xdestroywindow.window);
    XUNLOCK();
    if (destroyed)
        end_for_destroyed_window();
    if (waiting <= 0)
        return;
    _xwin_handle_input();
    // What the handler asked of the server in return (a pointer warped back for the mouse's
    // next motion) goes now, not a frame later.
    XLOCK();
    XFlush(_xwin.display);
    XUNLOCK();
}

void pump_input_due()
{
    if (pumping && clock_now() - pumped_at >= kSecond / 60)
        pump_input();
}
