// A host clock for the tests: time stands still unless the test moves it or something sleeps,
// and every sleep is recorded. Installed in host_clock for the object's lifetime.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/clock.h"

class FakeClock {
public:
    explicit FakeClock(int64_t start = 1'000 * kSecond) : saved_(host_clock)
    {
        current = this;
        now = start;
        host_clock = {[] { return current->now; },
                      [](int64_t when) {
                          current->sleeps.push_back(when);
                          if (when > current->now)
                              current->now = when;
                          if (current->on_sleep)
                              current->on_sleep(static_cast<int>(current->sleeps.size()));
                      }};
    }
    ~FakeClock()
    {
        host_clock = saved_;
        current = nullptr;
    }
    FakeClock(const FakeClock &) = delete;

    // A start later than any time an earlier test saw, the system's monotonic clock included,
    // so that nothing a module noted then (a line shown, a directory looked through) is recent.
    static int64_t fresh_start()
    {
        static int64_t start = 1'000'000'000 * kSecond;
        return start += 10'000 * kSecond;
    }
    FakeClock &operator=(const FakeClock &) = delete;

    int64_t now;
    std::vector<int64_t> sleeps;           // the times slept until, in order
    std::function<void(int)> on_sleep;     // called after each sleep with the count so far

private:
    static inline FakeClock *current = nullptr;
    HostClock saved_;
};
