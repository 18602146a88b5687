#include "host/clock.h"

#include <cerrno>
#include <ctime>

namespace {

int64_t monotonic_now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kSecond + ts.tv_nsec;
}

void monotonic_sleep_until(int64_t when)
{
    timespec ts{static_cast<time_t>(when / kSecond), static_cast<long>(when % kSecond)};
    // A signal cuts the sleep short; the rest of it is slept after the handler has run.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace

HostClock host_clock = {monotonic_now, monotonic_sleep_until};
