// The host's monotonic clock: the time now and sleeping until a time, in nanoseconds. What
// paces itself or limits its rate asks host_clock, so tests put a clock of their own there.
#pragma once

#include <cstdint>

#include "machine/front_end.h"  // kMillisecond, kSecond

struct HostClock {
    int64_t (*now)();                   // monotonic time
    void (*sleep_until)(int64_t when);  // returns at `when` or later; sleeps, never spins
};

extern HostClock host_clock;  // the system's monotonic clock unless a test replaces it

inline int64_t clock_now()
{
    return host_clock.now();
}

inline void clock_sleep_until(int64_t when)
{
    host_clock.sleep_until(when);
}

inline void clock_sleep_for(int64_t duration)
{
    host_clock.sleep_until(host_clock.now() + duration);
}
