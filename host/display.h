// Opening the display: Allegro's system driver, which connects to the X server. Xlib waits on
// the server without a limit (to connect, for the answer to the connection setup), so the
// server is first looked at here with every wait bounded: a server that takes the connection
// and never answers (stopped, hung) is given up after about two seconds; a server that has no
// screen of the number DISPLAY names is given up at once. A server that is there but busy (its
// client limit reached, its connection queue full, in the middle of a reset, hanging up at
// once) refuses a connection for a moment; the connection is then tried again, for up to about
// two seconds in all on the host clock, before the program gives up. Without a display (no
// DISPLAY, no server there) it gives up at once.
#pragma once

#include <cstdint>

#include "host/clock.h"

enum class DisplayOpening {
    opened,     // Allegro is installed
    busy,       // refused for a moment only: worth another try
    missing,    // no display to be had
    silent,     // a server took the connection and did not answer in time
    no_screen,  // the server answered, but it has no screen of the number DISPLAY names
};

// How long a busy display is waited for, and at most all the waits on the display together.
inline constexpr int64_t kBusyDisplayPatience = 2 * kSecond;

// What a look at the X server where DISPLAY points found.
enum class DisplayAnswer {
    none,       // no DISPLAY, or nothing listens there
    full,       // its queue of new connections is full
    hung_up,    // it took the connection and closed it without an answer
    silent,     // it took the connection (or has not yet) and gave no answer before the deadline
    answered,   // it answered the connection setup (accepted it, or refused it with a reason)
    no_screen,  // it accepted the setup, but has no screen of the number DISPLAY names
};

// Looks at the X server where DISPLAY points as Xlib would reach it (the local socket, the
// abstract one first, or TCP), without waiting past `deadline` on the host clock or past a
// request to end the program: connects without blocking and sends the connection setup, with
// the authority file's cookie for the display as Xlib sends it, and reads the first part of
// the answer. Nothing written to a closed connection raises SIGPIPE. On `answered`,
// `connection` is left open (else it is -1): closing it only once the program's own connection
// is made keeps a server with no other client from resetting in between.
DisplayAnswer check_display(int64_t deadline, int &connection);

// One try: looks at the display (check_display, up to the end of open_display's patience but
// for a tenth of a second at least) and,
// unless it is busy, silent or without the screen, installs Allegro with its system driver
// (SYSTEM_AUTODETECT, errno, atexit). When that fails, which leaves no reason (errno is
// whatever a later call left), the display is looked at without waiting: a server that listens
// where DISPLAY points (its socket connects, or its queue is full) means busy; none, or no
// DISPLAY, missing.
DisplayOpening try_display();

// The try open_display makes; tests put one of their own here.
extern DisplayOpening (*host_try_display)();

// Opens the display, trying again while it is busy: after 50 ms, then twice as long each time,
// until kBusyDisplayPatience has passed since the first try. A request to end the program stops
// the tries. Returns what the last try found.
DisplayOpening open_display();

// One line saying that the display stayed busy.
void print_busy_display_error();

// One line saying why a display that is there could not be opened: busy, silent, or without
// the screen DISPLAY names.
void print_display_error(DisplayOpening opening);
