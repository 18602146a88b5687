// Ending the program from outside the game, end to end: SIGINT, SIGTERM and SIGHUP, the
// window's close button, and the X server going away. Every case is repeated over many runs,
// several of them side by side on one X server, so that a race between the ending and whatever
// the program is doing at that moment shows. Each run must be over within two seconds.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "texts.h"

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDeadlineMs = 2000;  // after the signal, the close or the kill
constexpr int kSideBySide = 5;     // programs started together on one server
const std::string kDisplayLost = "Kavrel: the display was lost; ending.\n";

bool paused_shown(const Image &img) { return paused_pixels(img) > 40; }

// The left paddle of a pong match in play (colour 7 of the default palette).
bool paddle_shown(const Image &img)
{
    for (int y = 0; y < img.height; y++) {
        const Rgb p = img.at(4, y);
        if (p.r == p.g && p.g == p.b && p.r > 120 && p.r < 220)
            return true;
    }
    return false;
}

// What the program is doing when it is asked to end.
struct Scene {
    const char *name;
    const char *game;
    const char *key;                   // held in every window first, or nullptr
    bool (*shown)(const Image &img);   // what the window shows after the key
    bool emulated;  // an emulated game prints the closing banner when it ends in order
};

const Scene kInvaders{"invaders", "invaders", nullptr, nullptr, true};
const Scene kPausedInvaders{"paused_invaders", "invaders", "p", paused_shown, true};
const Scene kPongWaiting{"pong_waiting", "pong", nullptr, nullptr, false};
const Scene kPongPlaying{"pong_playing", "pong", "1", paddle_shown, false};

struct Trial {
    WorkDir dir;
    std::unique_ptr<Kavrel> program;
    Clock::time_point asked;  // when it was asked to end; zero until then
    int ended_ms = -1;        // how long after that it was gone; -1: not within the deadline
};

// Several runs of one scene side by side on one server, each in its own working directory.
class SideBySide {
public:
    SideBySide(const XServer &x, const Scene &scene, int count) : x_(x), scene_(scene)
    {
        for (int i = 0; i < count; i++) {
            auto r = std::make_unique<Trial>();
            if (scene.emulated)
                install_board_program(r->dir, KAVREL_BOARDTEST_BIN);
            r->program = std::make_unique<Kavrel>(r->dir, std::vector<std::string>{scene.game}, &x);
            runs_.push_back(std::move(r));
        }
    }

    // Waits until every program shows its window and, when the scene needs a key, holds it in
    // each window and checks that the window then shows the scene. False, with the reason added
    // to the test's failures, otherwise.
    bool set_the_scene()
    {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (windows_.size() < runs_.size() && Clock::now() < deadline) {
            sleep_ms(50);
            windows_ = kavrel_windows(x_);
        }
        if (windows_.size() != runs_.size()) {
            ADD_FAILURE() << windows_.size() << " of " << runs_.size() << " windows came up";
            return false;
        }
        if (!scene_.key)
            return true;
        sleep_ms(300);  // let the programs map and draw
        for (const std::string &w : windows_) {
            raise_window(x_, w);
            hold_key_in(x_, w, scene_.key, 300);
            bool shown = false;
            for (int tries = 0; tries < 20 && !shown; tries++) {
                sleep_ms(50);
                const Image img = screenshot_of(x_, w);
                shown = !img.empty() && scene_.shown(img);
            }
            if (!shown) {
                ADD_FAILURE() << "window " << w << " does not show the scene " << scene_.name;
                return false;
            }
        }
        return true;
    }

    const std::vector<std::string> &windows() const { return windows_; }
    size_t size() const { return runs_.size(); }
    Trial &operator[](size_t i) { return *runs_[i]; }

    // Notes the moment every run was asked to end (a close or a server killed under all of them).
    void asked_all()
    {
        for (auto &r : runs_)
            r->asked = Clock::now();
    }

    // Notes how long after being asked to end each run that has ended since took. Returns
    // whether one that was asked is still running within its deadline.
    bool note_the_ends()
    {
        bool waiting = false;
        for (auto &r : runs_) {
            if (r->ended_ms >= 0 || r->asked == Clock::time_point{})
                continue;
            const int ms = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - r->asked).count());
            if (!r->program->running())
                r->ended_ms = ms;
            else if (ms <= kDeadlineMs)
                waiting = true;
        }
        return waiting;
    }

    // Waits a while, noting the ends meanwhile.
    void wait_noting_the_ends(int ms)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            note_the_ends();
            sleep_ms(2);
        }
    }

    // Waits until every run that was asked to end has ended or its deadline has passed.
    void wait_for_the_ends()
    {
        while (note_the_ends())
            sleep_ms(2);
    }

private:
    const XServer &x_;
    const Scene &scene_;
    std::vector<std::unique_ptr<Trial>> runs_;
    std::vector<std::string> windows_;
};

// How the runs of one test ended: the time each took, for the summary.
class Endings {
public:
    explicit Endings(std::string what) : what_(std::move(what)) {}
    ~Endings()
    {
        if (ms_.empty())
            return;
        std::sort(ms_.begin(), ms_.end());
        printf("%s: %zu runs ended after %d ms at the median, %d ms at most\n", what_.c_str(), ms_.size(),
               ms_[ms_.size() / 2], ms_.back());
    }

    // Each run ended by itself (not by a signal), in time, with this status and exactly this
    // output, and left no core file behind.
    void expect(SideBySide &runs, int status, const std::string &out, const std::string &err)
    {
        for (size_t i = 0; i < runs.size(); i++) {
            Trial &r = runs[i];
            SCOPED_TRACE(what_ + ", run " + std::to_string(ms_.size() + 1));
            const Exit e = r.program->wait(0);
            EXPECT_GE(r.ended_ms, 0) << "still running " << kDeadlineMs << " ms after being asked to end";
            EXPECT_TRUE(e.exited) << "ended by signal " << e.signal;
            EXPECT_EQ(e.status, status);
            EXPECT_EQ(r.program->output(), out);
            EXPECT_EQ(r.program->errors(), err);
            EXPECT_TRUE(r.dir.list("core").empty()) << "a core file was left";
            ms_.push_back(r.ended_ms >= 0 ? r.ended_ms : kDeadlineMs + 1);
        }
    }

private:
    std::string what_;
    std::vector<int> ms_;
};

std::string banner_of(const Scene &s) { return s.emulated ? kBanner : ""; }

// ---- Signals --------------------------------------------------------------------------------

struct SignalCase {
    const Scene *scene;
    int signal_number;
    int runs;
};

void PrintTo(const SignalCase &c, std::ostream *os) { *os << c.scene->name << " " << strsignal(c.signal_number); }

class Signals : public ::testing::TestWithParam<SignalCase> {};

// Each program gets its signal at its own moment, from the moment its window appears to a third
// of a second later, and ends as Escape would end it, with status 128 + the signal's number.
TEST_P(Signals, EndTheGameInOrderWithTheConventionalStatus)
{
    const SignalCase &c = GetParam();
    Endings endings(std::string(strsignal(c.signal_number)) + " to " + c.scene->name);
    std::mt19937 random(static_cast<unsigned>(c.signal_number * 31 + c.runs));
    XServer x;
    for (int done = 0; done < c.runs; done += kSideBySide) {
        SideBySide runs(x, *c.scene, std::min(kSideBySide, c.runs - done));
        if (!runs.set_the_scene())
            return;
        for (size_t i = 0; i < runs.size(); i++) {
            runs.wait_noting_the_ends(static_cast<int>(random() % 70));
            runs[i].asked = Clock::now();
            runs[i].program->send_signal(c.signal_number);
        }
        runs.wait_for_the_ends();
        endings.expect(runs, 128 + c.signal_number, banner_of(*c.scene), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, Signals,
                         ::testing::Values(SignalCase{&kInvaders, SIGINT, 20}, SignalCase{&kInvaders, SIGTERM, 20},
                                           SignalCase{&kPongWaiting, SIGINT, 20},
                                           SignalCase{&kPongWaiting, SIGTERM, 20},
                                           SignalCase{&kInvaders, SIGHUP, 5}, SignalCase{&kPongWaiting, SIGHUP, 5},
                                           SignalCase{&kPausedInvaders, SIGTERM, 5},
                                           SignalCase{&kPongPlaying, SIGINT, 5}),
                         [](const ::testing::TestParamInfo<SignalCase> &info) {
                             std::string n = std::string(info.param.scene->name) + "_";
                             switch (info.param.signal_number) {
                             case SIGINT: return n + "SIGINT";
                             case SIGTERM: return n + "SIGTERM";
                             default: return n + "SIGHUP";
                             }
                         });

// Ctrl+C pressed again and again: the first signal is the one the program ends with, and the
// later ones, some of them arriving while it closes, change nothing.
TEST(SignalBursts, EndTheGameOnceWithTheFirstSignalsStatus)
{
    XServer x;
    for (const Scene *scene : {&kInvaders, &kPongWaiting}) {
        Endings endings(std::string("SIGINT every millisecond to ") + scene->name);
        for (int batch = 0; batch < 2; batch++) {
            SideBySide runs(x, *scene, kSideBySide);
            if (!runs.set_the_scene())
                return;
            for (size_t i = 0; i < runs.size(); i++) {
                Trial &r = runs[i];
                r.asked = Clock::now();
                while (runs.note_the_ends() && r.ended_ms < 0) {
                    r.program->send_signal(SIGINT);
                    sleep_ms(1);
                }
            }
            runs.wait_for_the_ends();
            endings.expect(runs, 130, banner_of(*scene), "");
        }
    }
}

// ---- The close button -----------------------------------------------------------------------

struct CloseCase {
    const Scene *scene;
    int runs;
};

void PrintTo(const CloseCase &c, std::ostream *os) { *os << c.scene->name; }

class CloseButton : public ::testing::TestWithParam<CloseCase> {};

// Every window of a batch is closed at once; each program ends as Escape would end it.
TEST_P(CloseButton, EndsTheGameAsEscapeDoes)
{
    const CloseCase &c = GetParam();
    Endings endings(std::string("close button in ") + c.scene->name);
    XServer x;
    for (int done = 0; done < c.runs; done += kSideBySide) {
        SideBySide runs(x, *c.scene, std::min(kSideBySide, c.runs - done));
        if (!runs.set_the_scene())
            return;
        // Timed from the moment the helper has delivered the close messages: starting it is no
        // part of the program's reaction, and on a loaded machine it alone can take seconds.
        ASSERT_TRUE(press_close_button(x, runs.windows()));
        runs.asked_all();
        runs.wait_for_the_ends();
        endings.expect(runs, 0, banner_of(*c.scene), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, CloseButton,
                         ::testing::Values(CloseCase{&kInvaders, 20}, CloseCase{&kPausedInvaders, 10},
                                           CloseCase{&kPongWaiting, 20}, CloseCase{&kPongPlaying, 5}),
                         [](const ::testing::TestParamInfo<CloseCase> &info) {
                             return std::string(info.param.scene->name);
                         });

// ---- A lost display -------------------------------------------------------------------------

// The server is killed under a batch of programs, several times: each says so in one line on
// standard error and ends with status 99, whichever of its threads meets the broken connection
// (the main thread drawing or spinning in the pause, or Allegro's own).
TEST(LostDisplay, EndsEveryProgramWithOneLine)
{
    struct Case {
        const Scene *scene;
        int runs;
    };
    for (const Case &c : {Case{&kInvaders, 10}, Case{&kPausedInvaders, 5}, Case{&kPongWaiting, 10},
                          Case{&kPongPlaying, 5}}) {
        Endings endings(std::string("X server killed under ") + c.scene->name);
        for (int done = 0; done < c.runs; done += kSideBySide) {
            XServer x;
            SideBySide runs(x, *c.scene, std::min(kSideBySide, c.runs - done));
            if (!runs.set_the_scene())
                return;
            runs.asked_all();
            x.crash();
            runs.wait_for_the_ends();
            endings.expect(runs, 99, "", kDisplayLost);
        }
    }
}

}  // namespace
