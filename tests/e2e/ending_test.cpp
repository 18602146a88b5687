// Ending the program from outside the game, end to end: SIGINT, SIGTERM and SIGHUP, the
// window's close button, the X server going away and the window destroyed by another client,
// also in the middle of a long ROM load. Every case is repeated over many runs,
// several of them side by side on one X server, so that a race between the ending and whatever
// the program is doing at that moment shows. Each run must be over within two seconds.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "texts.h"
#include "zip_writer.h"

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDeadlineMs = 2000;  // after the signal, the close or the kill
constexpr int kSideBySide = 5;     // programs started together on one server
const std::string kDisplayLost = "Kavrel: the display was lost; ending.\n";
const std::string kWindowDestroyed = "Kavrel: the window was destroyed; ending.\n";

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
    const char *scale = nullptr;  // -scale N, or the window at the machine's size
    bool real_speed = false;      // -realspeed: the main thread reads the window's input itself
};

const Scene kInvaders{"invaders", "invaders", nullptr, nullptr, true};
const Scene kPausedInvaders{"paused_invaders", "invaders", "p", paused_shown, true};
const Scene kInvadersAtScale8{"invaders_at_scale_8", "invaders", nullptr, nullptr, true, "8"};
const Scene kInvadersAtRealSpeed{"invaders_at_real_speed", "invaders", nullptr, nullptr, true, nullptr, true};
const Scene kPausedInvadersAtRealSpeed{"paused_invaders_at_real_speed", "invaders", "p", paused_shown, true, nullptr,
                                       true};
const Scene kInvadersAtRealSpeedScale3{"invaders_at_real_speed_scale_3", "invaders", nullptr, nullptr, true, "3", true};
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
            std::vector<std::string> args = {scene.game};
            if (scene.scale)
                args.insert(args.end(), {"-scale", scene.scale});
            if (scene.real_speed)
                args.push_back("-realspeed");
            r->program = std::make_unique<Kavrel>(r->dir, args, &x);
            pids_.push_back(r->program->pid());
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
    const std::vector<pid_t> &pids() const { return pids_; }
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
    std::vector<pid_t> pids_;
};

// The shared-memory segments of the batch's programs, once each has its window's: a program
// has none for a moment while it sets the game's graphics mode.
int segments_while_running(const SideBySide &runs)
{
    int segments = shm_segments_of(runs.pids());
    for (int i = 0; i < 250 && segments < static_cast<int>(runs.size()); i++) {
        sleep_ms(20);
        segments = shm_segments_of(runs.pids());
    }
    return segments;
}

// Every program of the batch had its window's shared-memory segment while it ran, and none is
// left once they have ended: the X server lets go of a client's segments when its connection
// closes, which may take it a moment.
void expect_no_segment_left(const SideBySide &runs, int while_running)
{
    EXPECT_EQ(while_running, static_cast<int>(runs.pids().size())) << "segments while running";
    int left = shm_segments_of(runs.pids());
    for (int i = 0; i < 100 && left > 0; i++) {
        sleep_ms(20);
        left = shm_segments_of(runs.pids());
    }
    EXPECT_EQ(left, 0) << "shared-memory segments left behind";
}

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
                                           SignalCase{&kPongPlaying, SIGINT, 5},
                                           SignalCase{&kInvadersAtRealSpeed, SIGINT, 10},
                                           SignalCase{&kPausedInvadersAtRealSpeed, SIGTERM, 5}),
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

// A scene and how many runs of it a test makes.
struct SceneRuns {
    const Scene *scene;
    int runs;
};

void PrintTo(const SceneRuns &c, std::ostream *os) { *os << c.scene->name; }

std::string scene_name(const ::testing::TestParamInfo<SceneRuns> &info) { return info.param.scene->name; }

// The runs of a scene in batches side by side on one server: each batch is set up and handed to
// `act`. Stops at a batch that cannot be set up (the reason is among the test's failures).
void in_batches(const XServer &x, const SceneRuns &c, const std::function<void(SideBySide &)> &act)
{
    for (int done = 0; done < c.runs; done += kSideBySide) {
        SideBySide runs(x, *c.scene, std::min(kSideBySide, c.runs - done));
        if (!runs.set_the_scene())
            return;
        act(runs);
    }
}

class CloseButton : public ::testing::TestWithParam<SceneRuns> {};

// Every window of a batch is closed at once; each program ends as Escape would end it.
TEST_P(CloseButton, EndsTheGameAsEscapeDoes)
{
    const SceneRuns &c = GetParam();
    Endings endings(std::string("close button in ") + c.scene->name);
    XServer x;
    in_batches(x, c, [&](SideBySide &runs) {
        // Timed from the moment the helper has delivered the close messages: starting it is no
        // part of the program's reaction, and on a loaded machine it alone can take seconds.
        ASSERT_TRUE(press_close_button(x, runs.windows()));
        runs.asked_all();
        runs.wait_for_the_ends();
        endings.expect(runs, 0, banner_of(*c.scene), "");
    });
}

INSTANTIATE_TEST_SUITE_P(Runs, CloseButton,
                         ::testing::Values(SceneRuns{&kInvaders, 20}, SceneRuns{&kPausedInvaders, 10},
                                           SceneRuns{&kPongWaiting, 20}, SceneRuns{&kPongPlaying, 5},
                                           SceneRuns{&kInvadersAtRealSpeed, 10},
                                           SceneRuns{&kPausedInvadersAtRealSpeed, 5}),
                         scene_name);

// ---- A lost display -------------------------------------------------------------------------

// The server is killed under a batch of programs, several times: each says so in one line on
// standard error and ends with status 99, whichever of its threads meets the broken connection
// (the main thread drawing or spinning in the pause, or Allegro's own), and leaves no
// shared-memory segment behind (16 MiB each at scale 8).
TEST(LostDisplay, EndsEveryProgramWithOneLine)
{
    struct Case {
        const Scene *scene;
        int runs;
    };
    for (const Case &c : {Case{&kInvaders, 10}, Case{&kPausedInvaders, 5}, Case{&kPongWaiting, 10},
                          Case{&kPongPlaying, 5}, Case{&kInvadersAtScale8, 5}, Case{&kInvadersAtRealSpeed, 5},
                          Case{&kPausedInvadersAtRealSpeed, 5}, Case{&kInvadersAtRealSpeedScale3, 5}}) {
        Endings endings(std::string("X server killed under ") + c.scene->name);
        for (int done = 0; done < c.runs; done += kSideBySide) {
            XServer x;
            SideBySide runs(x, *c.scene, std::min(kSideBySide, c.runs - done));
            if (!runs.set_the_scene())
                return;
            const int segments = segments_while_running(runs);
            runs.asked_all();
            x.crash();
            runs.wait_for_the_ends();
            endings.expect(runs, 99, "", kDisplayLost);
            expect_no_segment_left(runs, segments);
        }
    }
}

// F5 held down, so that the state file is saved again and again, when the server is killed:
// the save in progress goes with the program, no half-written kavrel.sav.<pid>.<n> is left. One
// program per server, as only one window can have the keyboard.
TEST(LostDisplay, WhileSavingTheStateLeavesNoHalfWrittenFile)
{
    Endings endings("X server killed under invaders saving its state");
    int saved = 0;
    for (int batch = 0; batch < 2; batch++) {
        std::vector<std::unique_ptr<XServer>> servers;
        std::vector<std::unique_ptr<SideBySide>> runs;
        for (int i = 0; i < kSideBySide; i++) {
            servers.push_back(std::make_unique<XServer>());
            runs.push_back(std::make_unique<SideBySide>(*servers.back(), kInvaders, 1));
        }
        for (int i = 0; i < kSideBySide; i++) {
            if (!runs[i]->set_the_scene())
                return;
            key_down_in(*servers[i], runs[i]->windows().front(), "F5");  // and never let go
        }
        sleep_ms(500);
        for (int i = 0; i < kSideBySide; i++) {
            (*runs[i])[0].asked = Clock::now();
            servers[i]->crash();
        }
        for (auto &r : runs) {
            r->wait_for_the_ends();
            endings.expect(*r, 99, "", kDisplayLost);
            const WorkDir &dir = (*r)[0].dir;
            saved += dir.exists("kavrel.sav");
            std::vector<std::string> left = dir.list("kavrel.sav.");
            EXPECT_TRUE(left.empty()) << left.size() << " half-written state files, " << left.front();
        }
    }
    EXPECT_EQ(saved, 2 * kSideBySide) << "F5 saved a state in every run";
}

// ---- A window destroyed by another client -----------------------------------------------------

class DestroyedWindow : public ::testing::TestWithParam<SceneRuns> {};

// Every window of a batch is destroyed at once: drawing into it, or asking about it when nothing
// is drawn (the pause), fails with an X error, and each program ends at once with one line and
// status 99, whichever thread met the error, leaving no shared-memory segment behind.
TEST_P(DestroyedWindow, EndsTheProgramAtOnceWithOneLine)
{
    const SceneRuns &c = GetParam();
    Endings endings(std::string("window destroyed under ") + c.scene->name);
    XServer x;
    in_batches(x, c, [&](SideBySide &runs) {
        const int segments = segments_while_running(runs);
        destroy_windows(x, runs.windows());
        runs.asked_all();
        runs.wait_for_the_ends();
        endings.expect(runs, 99, "", kWindowDestroyed);
        expect_no_segment_left(runs, segments);
    });
}

INSTANTIATE_TEST_SUITE_P(Runs, DestroyedWindow,
                         ::testing::Values(SceneRuns{&kInvaders, 10}, SceneRuns{&kPausedInvaders, 10},
                                           SceneRuns{&kInvadersAtScale8, 10}, SceneRuns{&kPongWaiting, 10},
                                           SceneRuns{&kInvadersAtRealSpeed, 10},
                                           SceneRuns{&kPausedInvadersAtRealSpeed, 10},
                                           SceneRuns{&kInvadersAtRealSpeedScale3, 10}),
                         scene_name);

// ---- A long ROM load ------------------------------------------------------------------------

// The board test program's ROM set in an archive with 300,000 more members, which takes
// seconds to read: a signal or the close button during the load ends the program within the
// deadline, as Escape would (graphics mode left, the closing banner).
TEST(LongRomLoad, EndsOnARequestDuringTheLoad)
{
    WorkDir dir;
    const std::string program = install_board_program(dir, KAVREL_BOARDTEST_BIN);
    std::filesystem::remove_all(dir.path() + "/roms/invaders");
    std::vector<ZipMember> images;
    for (int i = 0; i < 4; i++)
        images.push_back({std::string("invaders.") + "hgfe"[i], program.substr(i * 0x800, 0x800)});
    write_zip_with_many_members(dir.path() + "/roms/invaders.zip", images, 300000);
    XServer x;
    struct Case {
        const char *what;
        int status;
    };
    for (const Case &c : {Case{"SIGTERM", 143}, Case{"close button", 0}}) {
        Endings endings(std::string(c.what) + " during a long ROM load");
        Kavrel k(dir, {"invaders"}, &x);
        ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
        // Still loading: the board test program has drawn nothing yet.
        ASSERT_NE(bit_display(k.screenshot(), 22), 0x81) << "the load was over before the request";
        const auto asked = Clock::now();
        if (c.status == 0)
            ASSERT_TRUE(k.close_window());
        else
            k.send_signal(SIGTERM);
        const Exit e = k.wait(10000);
        const int ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count());
        printf("%s during a long ROM load: ended after %d ms\n", c.what, ms);
        EXPECT_LE(ms, kDeadlineMs);
        EXPECT_TRUE(e.exited) << "signal " << e.signal << (e.timed_out ? " (timed out)" : "");
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(k.output(), kBanner);
        EXPECT_EQ(k.errors(), "");
    }
}

}  // namespace
