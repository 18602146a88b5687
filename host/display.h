// Opening the display: Allegro's system driver, which connects to the X server. A server that
// is there but busy (its client limit reached, its connection queue full, in the middle of a
// reset) refuses a connection for a moment; the connection is then tried again, for up to
// about two seconds on the host clock, before the program gives up. Without a display (no
// DISPLAY, no server there) it gives up at once.
#pragma once

#include <cstdint>

#include "host/clock.h"

enum class DisplayOpening {
    opened,   // Allegro is installed
    busy,     // refused for a moment only: worth another try
    missing,  // no display to be had
};

// How long a busy display is waited for.
inline constexpr int64_t kBusyDisplayPatience = 2 * kSecond;

// One try: installs Allegro with its system driver (SYSTEM_AUTODETECT, errno, atexit). When that
// fails, which leaves no reason (errno is whatever a later call left), the display is looked
// at without waiting: a server that listens where DISPLAY points (its socket connects, or its
// queue is full) means busy; none, or no DISPLAY, missing.
DisplayOpening try_display();

// The try open_display makes; tests put one of their own here.
extern DisplayOpening (*host_try_display)();

// Opens the display, trying again while it is busy: after 50 ms, then twice as long each time,
// until kBusyDisplayPatience has passed. A request to end the program stops the tries. Returns
// what the last try found.
DisplayOpening open_display();

// One line saying that the display stayed busy.
void print_busy_display_error();
