// The system keys of a running emulated game: their order, the pause and the snapshots.
#include <gtest/gtest.h>

#include <allegro.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/driver.h"
#include "fake_clock.h"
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
        for (int i = 0; i < KEY_MAX; i++)
            key[i] = 0;
        for (int k : c.keys)
            key[k] = 1;
        Calls::log.clear();
        const int before = snapshot_files();
        sys_interrupt();
        EXPECT_EQ(Calls::log, c.calls) << c.keys.size();
        EXPECT_EQ(snapshot_files() - before, c.snapshots) << c.keys.size();
    }
    // No edge detection: a key still held acts again at the next poll.
    for (int i = 0; i < KEY_MAX; i++)
        key[i] = 0;
    key[KEY_F5] = 1;
    Calls::log.clear();
    sys_interrupt();
    sys_interrupt();
    EXPECT_EQ(Calls::log, (std::vector<std::string>{"save", "save"}));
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

}  // namespace
