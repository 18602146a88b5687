// The system keys of a running emulated game: their order, the pause and the snapshots.
#include <gtest/gtest.h>

#include <allegro.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/driver.h"
#include "fake_clock.h"
#include "host/keytaps.h"
#include "host/msdos.h"
#include "host/options.h"
#include "support.h"

namespace {

struct Calls {
    static inline std::vector<std::string> log;
    static void save() { log.push_back("save"); }
    static void load() { log.push_back("load"); }
};

class SystemKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_allegro_state();
        set_palette(default_palette);
        driver = static_cast<Driver *>(calloc(1, sizeof(Driver)));
        driver->save = Calls::save;
        driver->load = Calls::load;
        Calls::log.clear();
        // A picture to pause over and to photograph.
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++)
                putpixel(screen, x, y, (x / 16 + y / 16) % 4);
    }
    void TearDown() override
    {
        free(driver);
        driver = nullptr;
    }
    TempDir dir{true};

    static void release_all_keys()
    {
        for (int i = 0; i < KEY_MAX; i++)
            key[i] = 0;
        sys_interrupt();  // a poll that sees every key up
    }

    int snapshot_files() const
    {
        int n = 0;
        for (const auto &e : std::filesystem::directory_iterator(dir.path()))
            n += e.path().filename().string().rfind("snap", 0) == 0;
        return n;
    }
};

TEST_F(SystemKeys, OnlyTheFirstHeldKeyActs)
{
    struct Case {
        std::vector<int> keys;
        std::vector<std::string> calls;
        int snapshots;
    };
    const Case cases[] = {
        {{}, {}, 0},
        {{KEY_F5}, {"save"}, 0},
        {{KEY_F6}, {"load"}, 0},
        {{KEY_F5, KEY_F6}, {"save"}, 0},
        {{KEY_F12, KEY_F5}, {}, 1},
        {{KEY_F12}, {}, 1},
        {{KEY_1, KEY_SPACE, KEY_LEFT}, {}, 0},
    };
    for (const Case &c : cases) {
        release_all_keys();
        for (int k : c.keys)
            key[k] = 1;
        Calls::log.clear();
        const int before = snapshot_files();
        sys_interrupt();
        EXPECT_EQ(Calls::log, c.calls) << c.keys.size();
        EXPECT_EQ(snapshot_files() - before, c.snapshots) << c.keys.size();
    }
    // F5 and F6 act at every poll while they are held.
    release_all_keys();
    key[KEY_F5] = 1;
    Calls::log.clear();
    sys_interrupt();
    sys_interrupt();
    EXPECT_EQ(Calls::log, (std::vector<std::string>{"save", "save"}));
}

// One press of F12 writes one snapshot, however long the key is held; the next press the next.
TEST_F(SystemKeys, OnePressOfF12WritesOneSnapshot)
{
    FakeClock clock(FakeClock::fresh_start());
    struct Step {
        bool f12, f5;
        int polls;              // one every 8 ms
        int snapshots;          // files after the step
        size_t saves;           // F5's saves after the step
    };
    const Step steps[] = {
        {true, false, 125, 1, 0},   // held for a second
        {false, false, 1, 1, 0},    // let go
        {true, false, 1, 2, 0},     // pressed anew
        {true, false, 375, 2, 0},   // and held three seconds
        {true, true, 3, 2, 3},      // F12 still held: F5 acts at every poll
        {false, true, 1, 2, 4},
        {true, true, 2, 3, 5},      // F12 pressed anew comes first, then F5 again
        {false, false, 1, 3, 5},
    };
    release_all_keys();
    for (const Step &s : steps) {
        key[KEY_F12] = s.f12;
        key[KEY_F5] = s.f5;
        for (int i = 0; i < s.polls; i++) {
            sys_interrupt();
            clock.now += 8 * kMillisecond;
        }
        EXPECT_EQ(snapshot_files(), s.snapshots) << &s - steps;
        EXPECT_EQ(Calls::log.size(), s.saves) << &s - steps;
    }
    EXPECT_TRUE(dir.exists("snap0002.bmp"));
}

// Runs pause_kavrel with P held; another thread looks at the screen while the pause waits,
// lets go of P, then presses keys until the pause returns.
TEST_F(SystemKeys, PauseShowsPausedAndRestoresThePictureExactly)
{
    BITMAP *before = create_bitmap(256, 256);
    blit(screen, before, 0, 0, 0, 0, 256, 256);
    BITMAP *during = create_bitmap(256, 256);

    key[KEY_P] = 1;
    key[KEY_ESC] = 1;  // P is tested first: this pauses rather than quits
    std::atomic<bool> done{false};
    std::thread presser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        blit(screen, during, 0, 0, 0, 0, 256, 256);
        key[KEY_ESC] = 0;
        key[KEY_P] = 0;
        while (!done) {
            simulate_keypress((KEY_A << 8) | 'a');
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    sys_interrupt();
    done = true;
    presser.join();
    clear_keybuf();

    // "Paused" in white, 8-pixel font, centred on x 128 with its top at y 108: columns 104-151.
    const int white = makecol(255, 255, 255);
    int text = 0, outside = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            bool in_box = x >= 104 && x <= 151 && y >= 108 && y <= 115;
            bool changed = getpixel(during, x, y) != getpixel(before, x, y);
            if (in_box && getpixel(during, x, y) == white)
                text++;
            if (!in_box && changed)
                outside++;
        }
    EXPECT_GT(text, 40);
    EXPECT_EQ(outside, 0);
    // After the pause the picture is exactly as before.
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            ASSERT_EQ(getpixel(screen, x, y), getpixel(before, x, y)) << x << "," << y;
    destroy_bitmap(before);
    destroy_bitmap(during);
}

TEST_F(SystemKeys, PauseAtRealSpeedSleepsWhileItWaits)
{
    FakeClock clock;
    host_options.realspeed = true;
    key[KEY_P] = 1;
    clock.on_sleep = [](int sleeps) {
        if (sleeps == 3)
            key[KEY_P] = 0;  // P let go
        if (sleeps == 6)
            simulate_keypress((KEY_A << 8) | 'a');  // another key resumes
    };
    pause_kavrel();
    host_options = HostOptions{};
    clear_keybuf();

    // Every turn of both waits slept 10 ms of the clock; none spun.
    ASSERT_EQ(clock.sleeps.size(), 6u);
    for (size_t i = 1; i < clock.sleeps.size(); i++)
        EXPECT_EQ(clock.sleeps[i] - clock.sleeps[i - 1], 10 * kMillisecond);
}

// Pauses with P and ends the pause with `resume`, which stays held; the pause's waits sleep on
// the fake clock (-realspeed), where the keys are changed.
struct PauseScript {
    static inline int resume = 0;
    static inline int sleeps_at_start = 0;
};

void pause_and_resume_with(FakeClock &clock, int resume_key)
{
    host_options.realspeed = true;
    PauseScript::resume = resume_key;
    clock.on_sleep = [](int sleeps) {
        // The pause begins with P held and sleeps while it waits: P is let go at its second
        // sleep, and the resuming key pressed (and kept down) at its fourth.
        const int in_pause = sleeps - PauseScript::sleeps_at_start;
        if (in_pause == 2)
            key[KEY_P] = 0;
        if (in_pause == 4) {
            key[PauseScript::resume] = 1;
            simulate_keypress(PauseScript::resume << 8);
        }
        if (in_pause > 4) {  // paused again: let that pause end too, for the test to fail
            key[KEY_P] = 0;
            simulate_keypress(KEY_A << 8);
        }
    };
    key[KEY_P] = 1;
    PauseScript::sleeps_at_start = static_cast<int>(clock.sleeps.size());
    sys_interrupt();
}

// The key that ends a pause only resumes the game: held on, it does nothing; let go and
// pressed anew, it acts as ever.
TEST_F(SystemKeys, TheKeyThatEndsAPauseOnlyResumes)
{
    struct Case {
        int key;
        std::vector<std::string> calls;  // when pressed anew
        int snapshots;
    };
    const Case cases[] = {
        {KEY_F5, {"save"}, 0},
        {KEY_F6, {"load"}, 0},
        {KEY_F12, {}, 1},
        {KEY_A, {}, 0},
        {KEY_SPACE, {}, 0},  // a game's key: the game does not see it held either
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        FakeClock clock(FakeClock::fresh_start());
        release_all_keys();
        Calls::log.clear();
        const int before = snapshot_files();
        pause_and_resume_with(clock, c.key);
        clear_keybuf();
        const size_t slept = clock.sleeps.size();
        ASSERT_EQ(slept, 4u) << "the pause did not end as scripted";
        // Held on after the pause: nothing, at poll after poll.
        for (int i = 0; i < 50; i++)
            sys_interrupt();
        EXPECT_EQ(Calls::log, std::vector<std::string>{});
        EXPECT_EQ(snapshot_files(), before);
        EXPECT_EQ(clock.sleeps.size(), slept) << "paused again";
        EXPECT_EQ(get_keyboard(c.key), 0) << "a game would see it held";
        // Let go and pressed anew: it acts.
        key[c.key] = 0;
        sys_interrupt();
        key[c.key] = 1;
        EXPECT_NE(get_keyboard(c.key), 0);
        sys_interrupt();
        EXPECT_EQ(Calls::log, c.calls);
        EXPECT_EQ(snapshot_files() - before, c.snapshots);
        host_options = HostOptions{};
    }
}

// Taps (host/keytaps.h) are for the game: a system key acts only while it is seen held, as
// ever, and a key tapped to end a pause only resumes.
TEST_F(SystemKeys, TapsReachNeitherTheSystemKeysNorPastAPause)
{
    FakeClock clock(FakeClock::fresh_start());
    release_all_keys();
    for (int k : {KEY_P, KEY_ESC, KEY_F12, KEY_F5, KEY_F6}) {
        tap_pressed(k);
        tap_released(k);
    }
    sys_interrupt();
    EXPECT_EQ(Calls::log, std::vector<std::string>{});
    EXPECT_EQ(snapshot_files(), 0);
    EXPECT_EQ(clock.sleeps.size(), 0u) << "paused";

    host_options.realspeed = true;
    clock.on_sleep = [](int sleeps) {
        if (sleeps == 2)
            key[KEY_P] = 0;
        if (sleeps == 4) {  // Space tapped: down and up before anything reads it
            tap_pressed(KEY_SPACE);
            simulate_keypress(KEY_SPACE << 8);
            tap_released(KEY_SPACE);
        }
    };
    key[KEY_P] = 1;
    sys_interrupt();
    clear_keybuf();
    host_options = HostOptions{};
    ASSERT_EQ(clock.sleeps.size(), 4u) << "the pause did not end as scripted";
    EXPECT_EQ(get_keyboard(KEY_SPACE), 0) << "the game saw the resuming tap";
    // A tap after the pause reaches the game.
    tap_pressed(KEY_SPACE);
    tap_released(KEY_SPACE);
    EXPECT_NE(get_keyboard(KEY_SPACE), 0);
    clock.now += kSecond;
}

// P that ends a pause does not pause again at once.
TEST_F(SystemKeys, PThatEndsAPauseDoesNotPauseAgain)
{
    FakeClock clock(FakeClock::fresh_start());
    release_all_keys();
    pause_and_resume_with(clock, KEY_P);
    clear_keybuf();
    ASSERT_EQ(clock.sleeps.size(), 4u);
    for (int i = 0; i < 50; i++)
        sys_interrupt();  // a second pause would sleep until the script let P go
    EXPECT_EQ(clock.sleeps.size(), 4u);
    EXPECT_EQ(key[KEY_P], 1);
    host_options = HostOptions{};
    key[KEY_P] = 0;
}

// Escape that ends a pause does not end the program; let go and pressed anew, it does.
TEST_F(SystemKeys, EscapeThatEndsAPauseDoesNotQuit)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const auto held_on = [this] {
        FakeClock clock(FakeClock::fresh_start());
        release_all_keys();
        pause_and_resume_with(clock, KEY_ESC);
        for (int i = 0; i < 50; i++)
            sys_interrupt();
        fflush(stdout);
        _exit(clock.sleeps.size() == 4 ? 42 : 1);
    };
    EXPECT_EXIT(held_on(), ::testing::ExitedWithCode(42), "");
    const auto pressed_anew = [this] {
        FakeClock clock(FakeClock::fresh_start());
        release_all_keys();
        pause_and_resume_with(clock, KEY_ESC);
        key[KEY_ESC] = 0;
        sys_interrupt();
        key[KEY_ESC] = 1;
        sys_interrupt();  // ends the program with status 0
        _exit(1);
    };
    EXPECT_EXIT(pressed_anew(), ::testing::ExitedWithCode(0), "");
}

TEST_F(SystemKeys, SnapshotIsAnEightBitBmpOfTheScreenWithThePalette)
{
    RGB odd = {10, 20, 30, 0};
    set_color(2, &odd);
    ASSERT_EQ(snapshot(), 0);
    PALETTE pal;
    BITMAP *back = load_bitmap("snap0000.bmp", pal);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(bitmap_color_depth(back), 8);
    EXPECT_EQ(back->w, 256);
    EXPECT_EQ(back->h, 256);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            ASSERT_EQ(getpixel(back, x, y), getpixel(screen, x, y)) << x << "," << y;
    EXPECT_EQ(pal[2].r, 10);
    EXPECT_EQ(pal[2].g, 20);
    EXPECT_EQ(pal[2].b, 30);
    destroy_bitmap(back);
}

TEST_F(SystemKeys, SnapshotTakesTheFirstFreeNumber)
{
    dir.write("snap0000.bmp", "x");
    dir.write("snap0002.bmp", "x");
    snapshot();
    EXPECT_TRUE(dir.exists("snap0001.bmp"));
    snapshot();
    EXPECT_TRUE(dir.exists("snap0003.bmp"));

    for (int n = 4; n <= 9999; n++) {
        char name[32];
        snprintf(name, sizeof name, "snap%04d.bmp", n);
        dir.write(name, "");
    }
    snapshot();
    EXPECT_TRUE(dir.exists("snap10000.bmp"));
    EXPECT_EQ(dir.read("snap9999.bmp"), "");
}

// The snapshot is made in memory and saved whole: its bytes are what save_bitmap writes.
TEST_F(SystemKeys, SnapshotIsByteForByteWhatSaveBitmapWrites)
{
    ASSERT_EQ(snapshot(), 0);
    PALETTE palette;
    get_palette(palette);
    ASSERT_EQ(save_bitmap("direct.bmp", screen, palette), 0);
    const std::string direct = dir.read("direct.bmp");
    EXPECT_EQ(direct.size(), 66614u);
    EXPECT_TRUE(dir.read("snap0000.bmp") == direct);
}

// What a snapshot killed halfway left (a process that is gone) goes at the next snapshot; what
// another kind of save left, or a process still running, stays.
TEST_F(SystemKeys, SnapshotRemovesLeftOversOfGoneSnapshots)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    FakeClock clock(FakeClock::fresh_start());
    const std::string gone = std::to_string(child), alive = std::to_string(getppid());
    dir.write("snap0003.bmp." + gone + ".0", "cut");
    dir.write("snap0003.bmp." + alive + ".0", "being written");
    dir.write("kavrel.sav." + gone + ".0", "cut");
    snapshot();
    EXPECT_TRUE(dir.exists("snap0000.bmp"));
    EXPECT_FALSE(dir.exists("snap0003.bmp." + gone + ".0"));
    EXPECT_TRUE(dir.exists("snap0003.bmp." + alive + ".0"));
    EXPECT_TRUE(dir.exists("kavrel.sav." + gone + ".0"));
}

// Processes taking snapshots in one directory at the same moment: each takes its own number,
// so that none is lost, and the numbers run without a gap.
TEST_F(SystemKeys, SnapshotsOfSeveralProcessesAtOnceAreAllKept)
{
    constexpr int kProcesses = 3, kEach = 150;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; p++) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(go[1]);
            char byte;
            const bool started = read(go[0], &byte, 1) == 0;  // all at once, when the pipe closes
            for (int i = 0; started && i < kEach; i++)
                snapshot();
            _exit(started ? 0 : 1);
        }
        children.push_back(child);
    }
    close(go[0]);
    close(go[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (int n = 0; n < kProcesses * kEach; n++) {
        char name[32];
        snprintf(name, sizeof name, "snap%04d.bmp", n);
        expected.push_back(name);
    }
    EXPECT_EQ(names.size(), expected.size());
    EXPECT_EQ(names, expected);  // no temporary file left either
}

enum class Obstacle { ReadOnlyDirectory, ReadOnlyFileSystem, FullFileSystem };

class SnapshotFailure : public SystemKeys, public ::testing::WithParamInterface<Obstacle> {};

// Whatever stops a snapshot, no file of it is left (neither cut nor empty), F12 pressed again
// and again says why once a second, the game goes on, and the number is the one taken once the
// way is clear.
TEST_P(SnapshotFailure, LeavesNoFileAndSaysWhyOnceASecond)
{
    const bool root = geteuid() == 0;
    std::unique_ptr<SmallFileSystem> fs;
    const char *reason = "";
    switch (GetParam()) {
    case Obstacle::ReadOnlyDirectory:
        if (root)
            GTEST_SKIP() << "root may write into a directory without write permission";
        ASSERT_EQ(chmod(".", 0555), 0);
        reason = "Permission denied";
        break;
    case Obstacle::ReadOnlyFileSystem:
    case Obstacle::FullFileSystem:
        if (!root)
            GTEST_SKIP() << "mounting a small file system needs root";
        // 16 KiB: a snapshot takes 17 pages.
        fs = std::make_unique<SmallFileSystem>(dir.path() + "/small", "size=16k");
        if (!fs->mounted())
            GTEST_SKIP() << "a tmpfs cannot be mounted here";
        if (GetParam() == Obstacle::ReadOnlyFileSystem) {
            ASSERT_TRUE(fs->make_read_only());
            reason = "Read-only file system";
        } else {
            reason = "No space left on device";
        }
        break;
    }
    FakeClock clock(FakeClock::fresh_start());
    struct Poll {
        int64_t ms;
        bool line;
    };
    const Poll polls[] = {{0, true}, {8, false}, {999, false}, {1000, true}, {1500, false}, {2100, true}};
    const int64_t start = clock.now;
    for (const Poll &p : polls) {
        SCOPED_TRACE(p.ms);
        clock.now = start + p.ms * kMillisecond;
        key[KEY_F12] = 0;  // let go, then pressed anew
        sys_interrupt();
        key[KEY_F12] = 1;
        testing::internal::CaptureStdout();
        sys_interrupt();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  p.line ? "Unable to save the snapshot 'snap0000.bmp': " + std::string(reason) + ".\r\n" : "");
        EXPECT_TRUE(std::filesystem::is_empty(".")) << "a file was left";
    }
    key[KEY_F12] = 0;
    chmod(".", 0755);
}

std::string obstacle_name(const ::testing::TestParamInfo<Obstacle> &info)
{
    static const char *const names[] = {"ReadOnlyDirectory", "ReadOnlyFileSystem", "FullFileSystem"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Obstacles, SnapshotFailure,
                         ::testing::Values(Obstacle::ReadOnlyDirectory, Obstacle::ReadOnlyFileSystem,
                                           Obstacle::FullFileSystem),
                         obstacle_name);

}  // namespace
