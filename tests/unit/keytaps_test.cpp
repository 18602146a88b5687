// Key presses shorter than the game's look at them (host/keytaps.h): a key that went down and
// up between two reads reads as held at the next read, for one frame from it.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "catalogue/driver.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/boards.h"
#include "fake_clock.h"
#include "host/keytaps.h"
#include "host/msdos.h"
#include "support.h"

namespace {

class KeyTaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_allegro_state();
        forget_taps();
    }
    void TearDown() override
    {
        for (int k = 1; k < KEY_MAX; k++)
            tap_released(k);
        forget_taps();
    }
    FakeClock clock{FakeClock::fresh_start()};
};

// What the keyboard reports and the game reads, one step at a time.
enum class Event { Press, Release, Read };
struct Step {
    int64_t after_ms;  // since the step before
    Event event;
    int reads = 0;     // for a read: what get_keyboard gives (as 0 or 1)
};
struct TapCase {
    const char *what;
    bool key_table_follows;  // key[] shows the key down between its press and its release
    std::vector<Step> steps;
};

const TapCase kTapCases[] = {
    {"a tap reads as held at the next read and for one frame from it",
     false,
     {{0, Event::Read, 0}, {0, Event::Press}, {1, Event::Release}, {5, Event::Read, 1}, {10, Event::Read, 1},
      {5, Event::Read, 1}, {2, Event::Read, 0}, {20, Event::Read, 0}}},
    {"a read long after the tap finds it forgotten",
     false,
     {{0, Event::Press}, {1, Event::Release}, {101, Event::Read, 0}}},
    {"each tap is seen",
     false,
     {{0, Event::Press}, {1, Event::Release}, {1, Event::Read, 1}, {20, Event::Read, 0}, {1, Event::Press},
      {1, Event::Release}, {30, Event::Read, 1}, {20, Event::Read, 0}}},
    {"a key seen held takes its press: let go, it reads up at once",
     true,
     {{0, Event::Press}, {5, Event::Read, 1}, {1, Event::Release}, {1, Event::Read, 0}}},
    {"a repeated press of a key still down is no new press",
     true,
     {{0, Event::Press}, {5, Event::Read, 1}, {30, Event::Press}, {1, Event::Read, 1}, {30, Event::Press},
      {1, Event::Release}, {1, Event::Read, 0}}},
};

TEST_F(KeyTaps, APressTooShortToBeSeenHeldReadsAsHeldForOneFrame)
{
    for (const TapCase &c : kTapCases) {
        SCOPED_TRACE(c.what);
        for (const Step &s : c.steps) {
            clock.now += s.after_ms * kMillisecond;
            switch (s.event) {
            case Event::Press:
                key[KEY_3] = c.key_table_follows ? 1 : 0;
                tap_pressed(KEY_3);
                break;
            case Event::Release:
                key[KEY_3] = 0;
                tap_released(KEY_3);
                break;
            case Event::Read:
                EXPECT_EQ(get_keyboard(KEY_3) != 0, s.reads != 0) << "step " << &s - c.steps.data();
                break;
            }
        }
        clock.now += kSecond;
    }
}

// The common board's coin and an own board's gear lever each take a tap.
TEST_F(KeyTaps, ATapReachesTheBoardsPortsOnce)
{
    RAM = static_cast<uint8_t *>(calloc(0x10000, 1));
    driver = static_cast<Driver *>(calloc(1, sizeof(Driver)));
    const uint8_t pattern_a[22] = {0, 0x01, 0x10, 0, 0, 0, 0x04, 0x02, 0x20, 0x40, 0, 0, 0x04, 0x08};
    memcpy(driver->inputs, pattern_a, sizeof pattern_a);
    driver->doin = doin_invaders;
    tap_pressed(KEY_3);
    tap_released(KEY_3);
    EXPECT_EQ(driver->doin(1), 0x80);  // a coin
    EXPECT_EQ(driver->doin(4), 0x80);  // and on the other coin port within the frame
    clock.now += kTapHeldFor;
    EXPECT_EQ(driver->doin(1), 0x81);

    run_on_own_board(board_of("280zzzap"));  // the gear, IN 0 b4, low at power-on
    for (uint8_t gear : {0x10, 0x00, 0x10}) {
        tap_pressed(KEY_SPACE);
        tap_released(KEY_SPACE);
        for (int look = 0; look < 3; look++) {  // read a few times at each look, 10 ms apart
            for (int read = 0; read < 4; read++)
                EXPECT_EQ(driver->doin(0) & 0x10, gear);
            clock.now += 10 * kMillisecond;
        }
    }
    run_on_own_board(nullptr);
    free(RAM);
    RAM = nullptr;
    free(driver);
    driver = nullptr;
}

}  // namespace
