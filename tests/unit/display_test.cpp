// Opening the display: a busy one is tried again for a while, a missing one given up at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_clock.h"
#include "host/display.h"
#include "host/ending.h"

namespace {

// Answers each try from a script, and notes when on the clock each try came.
struct Opener {
    static inline std::vector<DisplayOpening> answers;
    static inline std::vector<int64_t> tries;
    static inline int64_t start = 0;
    static DisplayOpening answer()
    {
        tries.push_back(clock_now() - start);
        const size_t n = tries.size() - 1;
        return n < answers.size() ? answers[n] : answers.back();
    }
};

constexpr auto busy = DisplayOpening::busy;
constexpr auto opened = DisplayOpening::opened;
constexpr auto missing = DisplayOpening::missing;

TEST(OpenDisplay, ABusyDisplayIsTriedAgainForTwoSecondsAMissingOneNot)
{
    struct Case {
        const char *what;
        std::vector<DisplayOpening> answers;  // the last one repeats
        DisplayOpening result;
        std::vector<int64_t> tries_ms;  // on the clock, from the first try
    };
    const Case cases[] = {
        {"opened at once", {opened}, opened, {0}},
        {"no display", {missing}, missing, {0}},
        {"busy three times", {busy, busy, busy, opened}, opened, {0, 50, 150, 350}},
        {"busy, then gone", {busy, busy, missing}, missing, {0, 50, 150}},
        {"busy for good", {busy}, busy, {0, 50, 150, 350, 750, 1550, 2000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock(FakeClock::fresh_start());
        DisplayOpening (*const before)() = host_try_display;
        Opener::answers = c.answers;
        Opener::tries.clear();
        Opener::start = clock.now;
        host_try_display = Opener::answer;
        EXPECT_EQ(open_display(), c.result);
        host_try_display = before;
        std::vector<int64_t> tries_ms;
        for (int64_t t : Opener::tries)
            tries_ms.push_back(t / kMillisecond);
        EXPECT_EQ(tries_ms, c.tries_ms);
        // Every wait slept; none spun.
        EXPECT_EQ(clock.sleeps.size(), c.tries_ms.size() - 1);
    }
}

TEST(OpenDisplay, ARequestToEndStopsTheTries)
{
    FakeClock clock(FakeClock::fresh_start());
    clock.on_sleep = [](int sleeps) {
        if (sleeps == 2)
            request_ending(130);
    };
    DisplayOpening (*const before)() = host_try_display;
    Opener::answers = {busy};
    Opener::tries.clear();
    host_try_display = Opener::answer;
    EXPECT_EQ(open_display(), busy);
    host_try_display = before;
    forget_ending_request_for_tests();
    EXPECT_EQ(Opener::tries.size(), 3u);
}

TEST(OpenDisplay, TheBusyDisplaysLine)
{
    ::testing::internal::CaptureStdout();
    print_busy_display_error();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Unable to open the game window: the X display is busy (it turned the connection away for 2 "
              "seconds).\r\n");
}

}  // namespace
