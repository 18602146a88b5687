// Ending the program from outside the game: the request a signal or the close button leaves,
// how an emulated game and the paddle games act on it, and the lost display.
//
// Ending an emulated game ends the process, so those cases run as death tests; their child
// sends standard output to standard error, where the test sees the closing banner.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <allegro.h>
#include <xalleg.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/driver.h"
#include "games/paddle.h"
#include "host/clock.h"
#include "host/ending.h"
#include "host/msdos.h"
#include "host/options.h"
#include "paddle_support.h"
#include "support.h"

namespace {

const std::string kBanner =
    "Kavrel v0.20 Win32\r\n"
    "  Grown from an earlier arcade emulator and the work of its author.\r\n"
    "  Z80 core written by the Kavrel developers\r\n"
    "  6502 core written by the Kavrel developers\r\n"
    "\r\n";

// Exactly this on standard error.
::testing::Matcher<const std::string &> exactly(const std::string &text)
{
    return ::testing::Matcher<const std::string &>(text);
}

// In a death test's child: what it prints on standard output reaches the test on standard
// error, and a child that hangs is ended by SIGALRM (the test then fails instead of waiting).
void child_prints_to_stderr()
{
    dup2(STDERR_FILENO, STDOUT_FILENO);
    alarm(10);
}

class Ending : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_allegro_state();
        forget_ending_request_for_tests();
        fflush(stdout);  // nothing of ours is printed twice by a child
    }
    void TearDown() override { forget_ending_request_for_tests(); }
};

TEST_F(Ending, SignalsAskToEndWithTheirConventionalStatusAndSigpipeIsIgnored)
{
    struct Case {
        int signal_number;
        int status;  // the child's exit status: the request, or 77 when there is none
    };
    const Case cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGPIPE, 77}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signal_number);
        EXPECT_EXIT(
            {
                install_ending_handlers();
                raise(c.signal_number);
                _exit(ending_requested() ? requested_ending() : 77);
            },
            ::testing::ExitedWithCode(c.status), exactly(""));
    }
}

// Already while the display is being opened: an X server that hangs up then makes a write fail,
// and does not end the program.
TEST_F(Ending, SigpipeIsIgnoredFromBeforeTheDisplayIsOpened)
{
    EXPECT_EXIT(
        {
            catch_ending_signals();
            raise(SIGPIPE);
            _exit(77);
        },
        ::testing::ExitedWithCode(77), exactly(""));
}

TEST_F(Ending, TheFirstRequestStands)
{
    EXPECT_FALSE(ending_requested());
    EXPECT_EQ(requested_ending(), kNoEnding);
    request_ending(0);
    request_ending(143);
    EXPECT_TRUE(ending_requested());
    EXPECT_EQ(requested_ending(), 0);
}

// Xlib calls the handler when the connection breaks: one line, status 99 at once, and none of
// exit()'s clean-up (which would shut Allegro down through the dead connection).
TEST_F(Ending, LostDisplayEndsAtOnceWithOneLineAndNoCleanUp)
{
    EXPECT_EXIT(
        {
            install_ending_handlers();
            atexit([] { fputs("clean-up ran\n", stderr); });
            XIOErrorHandler installed = XSetIOErrorHandler(nullptr);
            installed(nullptr);
        },
        ::testing::ExitedWithCode(99), exactly("Kavrel: the display was lost; ending.\n"));
}

// Xlib calls the error handler for an error reply. One about our window, which the server no
// longer knows, means another client destroyed it: one line, status 99 at once, no clean-up.
// Any other error is reported once for its kind (error code and request) and ignored.
TEST_F(Ending, XErrorsAboutOurWindowEndAtOnceAndOthersAreReportedOnce)
{
    constexpr XID kWindow = 0x400003, kManagedWindow = 0x400001, kOther = 0x600001;
    struct Error {
        unsigned char code, request;
        XID resource;
    };
    // Called in a death test's child, with the window ids of an open window.
    static const auto send = [](std::initializer_list<Error> errors) {
        _xwin.window = kWindow;
        _xwin.wm_window = kManagedWindow;
        install_ending_handlers();
        atexit([] { fputs("clean-up ran\n", stderr); });
        XErrorHandler handler = XSetErrorHandler(nullptr);
        for (const Error &e : errors) {
            XErrorEvent event{};
            event.error_code = e.code;
            event.request_code = e.request;
            event.resourceid = e.resource;
            handler(nullptr, &event);
        }
        _exit(7);  // the program went on
    };
    const std::string destroyed = "Kavrel: the window was destroyed; ending.\n";
    EXPECT_EXIT(send({{BadDrawable, 130, kWindow}}), ::testing::ExitedWithCode(99), exactly(destroyed));
    EXPECT_EXIT(send({{BadWindow, 18, kManagedWindow}}), ::testing::ExitedWithCode(99), exactly(destroyed));
    EXPECT_EXIT(send({{BadMatch, 42, kWindow},
                      {BadMatch, 42, kWindow},
                      {BadWindow, 3, kOther},
                      {BadMatch, 12, kWindow},
                      {200, 140, kWindow},
                      {BadWindow, 3, kOther}}),
                ::testing::ExitedWithCode(7),
                exactly("Kavrel: ignoring an X error: BadMatch (request 42.0).\n"
                        "Kavrel: ignoring an X error: BadWindow (request 3.0).\n"
                        "Kavrel: ignoring an X error: BadMatch (request 12.0).\n"
                        "Kavrel: ignoring an X error: error 200 (request 140.0).\n"));
    // After ignored errors, one about the window still ends the program.
    EXPECT_EXIT(send({{BadMatch, 42, kWindow}, {BadDrawable, 72, kWindow}}), ::testing::ExitedWithCode(99),
                exactly("Kavrel: ignoring an X error: BadMatch (request 42.0).\n" + destroyed));
}

// ---- An emulated game ------------------------------------------------------------------------

class EndingAnEmulatedGame : public Ending {
protected:
    void SetUp() override
    {
        Ending::SetUp();
        driver = static_cast<Driver *>(calloc(1, sizeof(Driver)));
        driver->save = [] { fputs("saved\n", stderr); };
        driver->load = [] { fputs("loaded\n", stderr); };
    }
    void TearDown() override
    {
        free(driver);
        driver = nullptr;
        host_options = HostOptions{};
        Ending::TearDown();
    }
};

// The request comes before every system key, and ends the game as Escape does.
TEST_F(EndingAnEmulatedGame, PollEndsWithTheRequestedStatusAndTheBannerBeforeAnyKey)
{
    struct Case {
        int status;
        std::vector<int> held;
    };
    const Case cases[] = {
        {0, {}}, {130, {KEY_P}}, {143, {KEY_ESC}}, {129, {KEY_F12}}, {0, {KEY_F5}}, {130, {KEY_F6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        for (int k : c.held)
            key[k] = 1;
        EXPECT_EXIT(
            {
                child_prints_to_stderr();
                request_ending(c.status);
                sys_interrupt();
            },
            ::testing::ExitedWithCode(c.status), exactly(kBanner));
        reset_allegro_state();
    }
}

// A request that arrives during the pause, from another thread as a signal or the close button
// does, ends it from either of its waits: while P is still held, and while it waits for a key.
// Both as the machine always paused (spinning) and at real speed (sleeping).
TEST_F(EndingAnEmulatedGame, PauseEndsOnARequestInEitherWait)
{
    for (bool realspeed : {false, true})
        for (bool p_held : {true, false}) {
            SCOPED_TRACE(std::string(realspeed ? "real speed" : "spinning") +
                         (p_held ? ", P held" : ", waiting for a key"));
            host_options.realspeed = realspeed;
            key[KEY_P] = p_held;
            EXPECT_EXIT(
                {
                    child_prints_to_stderr();
                    std::thread([] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(30));
                        request_ending(143);
                    }).detach();
                    pause_kavrel();
                    fputs("the pause returned\n", stderr);
                    _exit(1);
                },
                ::testing::ExitedWithCode(143), exactly(kBanner));
        }
}

// ---- The paddle games ------------------------------------------------------------------------

// A stand-in game for the match loop: each frame is counted and moves the retrace counter on
// (nothing else moves it without a timer); a frame may ask to end the program or win a point.
struct StandIn {
    static inline int points[2];
    static inline int last_winner;
    static inline int last_clock;
    static inline int frames;
    static inline int request_at_frame;  // 0: never
    static inline bool point_per_frame;

    static void reset()
    {
        points[0] = points[1] = 0;
        last_winner = 1;
        last_clock = -1;
        frames = 0;
        request_at_frame = 0;
        point_per_frame = false;
        retrace_count = 0;
    }
    static void play_frame(paddle::Ball &b, const volatile char *)
    {
        frames++;
        retrace_count = retrace_count + 1;
        if (frames == request_at_frame)
            request_ending(130);
        if (point_per_frame) {
            points[0]++;
            b.over = true;
        }
    }
    static void read_keys(paddle::Ball &, std::span<const int>) {}
    static paddle::Match match() { return {points, &last_winner, &last_clock, play_frame, read_keys}; }
};

class EndingAPaddleGame : public Ending {
protected:
    void SetUp() override
    {
        Ending::SetUp();
        StandIn::reset();
    }
    void TearDown() override
    {
        StandIn::reset();
        Ending::TearDown();
    }
};

TEST_F(EndingAPaddleGame, MatchPlaysPointAfterPointUntilTen)
{
    key[KEY_1] = 1;
    StandIn::point_per_frame = true;
    paddle::play_match(StandIn::match());
    EXPECT_EQ(StandIn::frames, 10);
    EXPECT_EQ(StandIn::points[0], 10);
    EXPECT_FALSE(ending_requested());
}

TEST_F(EndingAPaddleGame, RequestOnTheWaitingScreenLeavesBeforeAnyFrame)
{
    request_ending(0);
    paddle::play_match(StandIn::match());
    EXPECT_EQ(StandIn::frames, 0);
    EXPECT_EQ(StandIn::points[0] + StandIn::points[1], 0);
    EXPECT_TRUE(paddle_test::score_line_shown(0, 0)) << "the waiting screen was drawn";
}

TEST_F(EndingAPaddleGame, RequestDuringPlayLeavesAfterTheFrameItArrivesIn)
{
    key[KEY_1] = 1;
    StandIn::request_at_frame = 3;
    paddle::play_match(StandIn::match());
    EXPECT_EQ(StandIn::frames, 3);
    EXPECT_EQ(requested_ending(), 130);
}

TEST_F(EndingAPaddleGame, PacingStopsWaitingOnARequest)
{
    retrace_count = 5;
    int last_clock = 5;  // the counter has not moved: without a request this would wait for ever
    request_ending(143);
    paddle::pace(last_clock);
    EXPECT_EQ(last_clock, 5);
}

// The request comes from another thread (Allegro's, for the close button; any thread, for a
// signal) while the main thread spins on the waiting screen or in the pacing.
TEST(EndingThreads, RequestFromAnotherThreadEndsTheWaitingScreenAndThePacing)
{
    reset_allegro_state();
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "pacing" : "waiting screen");
        forget_ending_request_for_tests();
        StandIn::reset();
        key[KEY_1] = playing;
        StandIn::last_clock = retrace_count;  // the pacing waits for a tick that never comes
        std::thread other([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            request_ending(129);
        });
        paddle::play_match(StandIn::match());
        other.join();
        EXPECT_EQ(StandIn::frames, 0);
        EXPECT_EQ(requested_ending(), 129);
    }
    key[KEY_1] = 0;
    forget_ending_request_for_tests();
}

// A host clock of the test's own: time moves only by sleeping; a request to end the program
// arrives once the time has reached `request_at`.
struct FakeClock {
    static inline int64_t now = 0;
    static inline int64_t request_at = -1;  // -1: never
    static inline int64_t longest_sleep = 0;
    static int64_t get() { return now; }
    static void sleep_until(int64_t when)
    {
        longest_sleep = std::max(longest_sleep, when - now);
        now = std::max(now, when);
        if (request_at >= 0 && now >= request_at)
            request_ending(129);
    }
};

// The pause after a point: the whole second without a request, cut short at the next short
// sleep when one arrives.
TEST_F(EndingAPaddleGame, PointPauseIsCutShortByARequest)
{
    const HostClock real = host_clock;
    host_clock = {FakeClock::get, FakeClock::sleep_until};

    struct Case {
        int64_t request_at;
        int64_t ends_at;
    };
    const Case cases[] = {
        {-1, 1000 * kMillisecond},  // no request: the whole pause
        {0, 0},                     // a request already there: no pause at all
        {305 * kMillisecond, 310 * kMillisecond},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request_at);
        forget_ending_request_for_tests();
        FakeClock::now = 0;
        FakeClock::longest_sleep = 0;
        FakeClock::request_at = c.request_at;
        if (c.request_at == 0)
            request_ending(129);
        paddle::point_wait(1000);
        EXPECT_EQ(FakeClock::now, c.ends_at);
        EXPECT_LE(FakeClock::longest_sleep, 10 * kMillisecond);
    }
    host_clock = real;
}

}  // namespace
