// Opening the display: a busy one is tried again for a while, a missing one given up at once;
// the look at the server before Allegro connects, against servers of the test's own.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fake_clock.h"
#include "fake_display.h"
#include "host/display.h"
#include "host/ending.h"
#include "support.h"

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
constexpr auto silent = DisplayOpening::silent;
constexpr auto no_screen = DisplayOpening::no_screen;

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
        {"silent", {silent}, silent, {0}},
        {"busy, then silent", {busy, busy, silent}, silent, {0, 50, 150}},
        {"no such screen", {no_screen}, no_screen, {0}},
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

// Sets an environment variable for the object's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::string &value) : name_(name)
    {
        const char *before = getenv(name);
        had_ = before != nullptr;
        if (had_)
            before_ = before;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_, before_.c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    bool had_;
    std::string before_;
};

TEST(OpenDisplay, TheLinesOfADisplayThatIsThereButCannotBeOpened)
{
    ScopedEnv display("DISPLAY", ":5.2");
    struct Case {
        DisplayOpening opening;
        const char *line;
    };
    const Case cases[] = {
        {busy, "Unable to open the game window: the X display is busy (it turned the connection away for 2 seconds).\r\n"},
        {silent, "Unable to open the game window: the X display does not answer.\r\n"},
        {no_screen, "Unable to open the game window: the X display has no screen 2.\r\n"},
    };
    for (const Case &c : cases) {
        ::testing::internal::CaptureStdout();
        print_display_error(c.opening);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
    }
}

// ":N", and the screen's part if any (".S").
std::string display_name(int number, const char *screen = "")
{
    std::string name = ":";
    name += std::to_string(number);
    return name += screen;
}

// An X server of the test's own at a display number of its own, with an authority file that
// holds a cookie for it (written by xauth, as a user's is). It takes one connection, notes the
// connection setup it is sent and answers with `answer`; or it takes the connection and closes
// it; or it never takes one, with room in its queue or with the queue full.
class ScriptedServer {
public:
    enum Kind { kAnswers, kHangsUp, kNeverTakes, kQueueFull };
    static constexpr const char *kCookieHex = "00112233445566778899aabbccddeeff";

    ScriptedServer(Kind kind, std::string answer) : answer_(std::move(answer))
    {
        listener_ = listen_as_display(kind == kQueueFull ? 0 : 8, 8000 + getpid() % 1000, number_);
        const std::string command = "xauth -q -f " + authority() + " add " + display_name(number_) +
                                    " MIT-MAGIC-COOKIE-1 " + kCookieHex + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        if (kind == kQueueFull)
            fill_display_queue(number_, queued_);
        if (kind == kAnswers || kind == kHangsUp)
            server_ = std::thread([this, kind] { serve(kind == kHangsUp); });
    }
    ~ScriptedServer()
    {
        done_ = true;
        finish();
        for (int fd : queued_)
            close(fd);
        close(listener_);
    }
    int number() const { return number_; }
    std::string authority() const { return auth_.path() + "/auth"; }
    // Once the client has closed the connection: the setup it sent.
    const std::string &request()
    {
        finish();
        return request_;
    }

private:
    void finish()
    {
        if (server_.joinable())
            server_.join();
    }
    void serve(bool hang_up)
    {
        int fd = -1;
        while (!done_ && fd < 0) {
            pollfd p = {listener_, POLLIN, 0};
            if (poll(&p, 1, 20) == 1)
                fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (fd < 0)
            return;
        if (!hang_up) {
            // 12 bytes that give the lengths of the authorisation's name and data, then the
            // two, each padded to four bytes.
            size_t need = 12;
            while (request_.size() < need) {
                char bytes[64];
                const ssize_t n = read(fd, bytes, std::min(sizeof bytes, need - request_.size()));
                if (n <= 0)
                    break;
                request_.append(bytes, static_cast<size_t>(n));
                if (request_.size() >= 12)
                    need = 12 + (static_cast<unsigned char>(request_[6]) + 3u) / 4 * 4 +
                           (static_cast<unsigned char>(request_[8]) + 3u) / 4 * 4;
            }
            EXPECT_EQ(write(fd, answer_.data(), answer_.size()), static_cast<ssize_t>(answer_.size()));
            char byte;
            while (read(fd, &byte, 1) > 0) {  // until the client closes
            }
        }
        close(fd);
    }

    TempDir auth_;
    std::string answer_;
    int listener_ = -1;
    int number_ = 0;
    std::vector<int> queued_;
    std::string request_;
    std::atomic<bool> done_{false};
    std::thread server_;
};

// The start of an answer that accepts the setup: 32 bytes, the number of screens in byte 28.
std::string accepted_with_screens(int screens)
{
    std::string answer(32, '\0');
    answer[0] = 1;
    answer[2] = 11;
    answer[6] = 6;  // the rest's length in four-byte units, as if it followed
    answer[28] = static_cast<char>(screens);
    return answer;
}

// Every wait is bounded by the deadline, and the setup carries the authority file's cookie.
TEST(CheckDisplay, WhatTheServerDoesDecides)
{
    using Kind = ScriptedServer::Kind;
    const std::string refused("\0\x04\x0b\0\0\0\x01\0nope", 12);  // with its reason
    struct Case {
        const char *what;
        Kind kind;
        std::string answer;
        const char *screen;  // what DISPLAY adds to ":N"
        DisplayAnswer result;
    };
    const Case cases[] = {
        {"accepted, screen 0 of 1", Kind::kAnswers, accepted_with_screens(1), "", DisplayAnswer::answered},
        {"accepted, screen 1 of 1", Kind::kAnswers, accepted_with_screens(1), ".1", DisplayAnswer::no_screen},
        {"accepted, screen 1 of 2", Kind::kAnswers, accepted_with_screens(2), ".1", DisplayAnswer::answered},
        {"refused", Kind::kAnswers, refused, "", DisplayAnswer::answered},
        {"no answer", Kind::kAnswers, "", "", DisplayAnswer::silent},
        {"half an answer", Kind::kAnswers, accepted_with_screens(1).substr(0, 20), "", DisplayAnswer::silent},
        {"hangs up", Kind::kHangsUp, "", "", DisplayAnswer::hung_up},
        {"never takes the connection", Kind::kNeverTakes, "", "", DisplayAnswer::silent},
        {"its queue full", Kind::kQueueFull, "", "", DisplayAnswer::full},
    };
    const std::string setup = std::string("l\0\x0b\0\0\0\x12\0\x10\0\0\0MIT-MAGIC-COOKIE-1\0\0", 32) +
                              std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server(c.kind, c.answer);
        ScopedEnv display("DISPLAY", display_name(server.number(), c.screen));
        ScopedEnv authority("XAUTHORITY", server.authority());
        int connection = -2;
        EXPECT_EQ(check_display(clock_now() + 300 * kMillisecond, connection), c.result);
        // Left open on an answer only, until the program's own connection is made.
        EXPECT_EQ(connection >= 0, c.result == DisplayAnswer::answered);
        if (connection >= 0)
            close(connection);
        if (c.kind == Kind::kAnswers) {
            EXPECT_EQ(server.request(), setup);
        }
    }
    // Nothing listens there.
    int number = 0;
    close(listen_as_display(1, 8000 + getpid() % 1000, number));
    ScopedEnv display("DISPLAY", display_name(number));
    int connection = -2;
    EXPECT_EQ(check_display(clock_now() + 300 * kMillisecond, connection), DisplayAnswer::none);
    EXPECT_EQ(connection, -1);
}

}  // namespace
