// The games' own boards ("-board"): their input ports at rest and with each control held, their
// shift registers, the positions that keys move, and the picture each monitor shows.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "catalogue/driver.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/boards.h"
#include "fake_clock.h"
#include "host/clock.h"
#include "support.h"

namespace {

// A machine with memory and a driver record, bound to one game's own board, with no key held.
class OwnBoard : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_allegro_state();
        RAM = static_cast<uint8_t *>(calloc(0x10000, 1));
        driver = static_cast<Driver *>(calloc(1, sizeof(Driver)));
        bShiftValue = bBitmap = bBitmapPrevious = 0;
    }
    void TearDown() override
    {
        run_on_own_board(nullptr);
        free(RAM);
        RAM = nullptr;
        free(driver);
        driver = nullptr;
    }
    void use(const char *game)
    {
        const BoardKind *kind = board_of(game);
        ASSERT_NE(kind, nullptr) << game;
        run_on_own_board(kind);
    }
    static void hold(std::initializer_list<int> keys, bool down = true)
    {
        for (int k : keys)
            key[k] = down ? 1 : 0;
    }
    FakeClock clock;
};

// ---- Input ports ----

struct PortCase {
    const char *game;
    uint8_t port;
    std::vector<int> held;
    uint8_t value;
};

// From the boards' wiring; positions at their power-on places (the periscope at 16, the guns at
// 4, the yoke and the wheel centred, the pedal and the trackball at 0).
const PortCase kPortCases[] = {
    // Sea Wolf: active-high; IN 1 b0-b4 the periscope, b5 fire; IN 2 b0 coin, b1 start.
    {"seawolf", 1, {}, 0x10},
    {"seawolf", 1, {KEY_SPACE}, 0x30},
    {"seawolf", 2, {}, 0x00},
    {"seawolf", 2, {KEY_3}, 0x01},
    {"seawolf", 2, {KEY_1}, 0x02},
    // Gun Fight: IN 0 and IN 1 b0 up, b1 down, b2 left, b3 right, b4-b6 the gun, b7 fire.
    {"gunfight", 0, {}, 0x40},
    {"gunfight", 0, {KEY_UP}, 0x41},
    {"gunfight", 0, {KEY_DOWN}, 0x42},
    {"gunfight", 0, {KEY_LEFT}, 0x44},
    {"gunfight", 0, {KEY_RIGHT}, 0x48},
    {"gunfight", 0, {KEY_SPACE}, 0xC0},
    {"gunfight", 1, {}, 0x40},
    {"gunfight", 1, {KEY_W}, 0x41},
    {"gunfight", 1, {KEY_S}, 0x42},
    {"gunfight", 1, {KEY_A}, 0x44},
    {"gunfight", 1, {KEY_D}, 0x48},
    {"gunfight", 1, {KEY_LCONTROL}, 0xC0},
    {"gunfight", 1, {KEY_UP, KEY_SPACE}, 0x40},  // player one's keys leave player two's port
    {"gunfight", 2, {}, 0x00},
    {"gunfight", 2, {KEY_3}, 0x40},
    {"gunfight", 2, {KEY_1}, 0x80},
    // Space Encounters: active-low; the yoke's two positions read complemented, centred (32).
    {"spcenctr", 0, {}, 0xDF},
    {"spcenctr", 0, {KEY_3}, 0x5F},
    {"spcenctr", 0, {KEY_1}, 0x9F},
    {"spcenctr", 0, {KEY_SPACE}, 0x9F},
    {"spcenctr", 0, {KEY_1, KEY_SPACE, KEY_3}, 0x1F},
    {"spcenctr", 1, {}, 0x1F},
    {"spcenctr", 2, {}, 0x00},
    // Bowling Alley: IN 4 b0 coin and the two buttons b2, b3, active-low.
    {"bowler", 4, {}, 0x0D},
    {"bowler", 4, {KEY_3}, 0x0C},
    {"bowler", 4, {KEY_SPACE}, 0x09},
    {"bowler", 4, {KEY_ENTER}, 0x05},
    {"bowler", 5, {}, 0x00},
    {"bowler", 6, {}, 0x00},
    {"bowler", 2, {}, 0x00},
    // Laguna Racer: IN 0 b6 coin (active-low), b0-b3 the pedal, b4 the switch; IN 1 b4-b7 the
    // wheel, centred (8).
    {"lagunar", 0, {}, 0x40},
    {"lagunar", 0, {KEY_3}, 0x00},
    {"lagunar", 0, {KEY_SPACE}, 0x50},
    {"lagunar", 1, {}, 0x80},
    {"lagunar", 2, {}, 0x00},
    // M-4: active-low; IN 1 b0 coin, b2 start 1, b6 start 2, b1 up, b3 down, b4 fire; IN 0
    // player two's b1, b3, b4; IN 2 b4 reads 1.
    {"m4", 1, {}, 0x5F},
    {"m4", 1, {KEY_3}, 0x5E},
    {"m4", 1, {KEY_1}, 0x5B},
    {"m4", 1, {KEY_2}, 0x1F},
    {"m4", 1, {KEY_UP}, 0x5D},
    {"m4", 1, {KEY_DOWN}, 0x57},
    {"m4", 1, {KEY_SPACE}, 0x4F},
    {"m4", 0, {}, 0x1A},
    {"m4", 0, {KEY_W}, 0x18},
    {"m4", 0, {KEY_S}, 0x12},
    {"m4", 0, {KEY_LCONTROL}, 0x0A},
    {"m4", 2, {}, 0x10},
    // Galaxy Wars: IN 0 always 0x40; active-high IN 1 b0 coin, b2 start 1, b1 start 2, b4
    // fire, b5 left, b6 right; IN 2 the same for the cocktail player.
    {"galxwars", 0, {}, 0x40},
    {"galxwars", 0, {KEY_3, KEY_1, KEY_SPACE, KEY_LEFT}, 0x40},
    {"galxwars", 1, {}, 0x00},
    {"galxwars", 1, {KEY_3}, 0x01},
    {"galxwars", 1, {KEY_1}, 0x04},
    {"galxwars", 1, {KEY_2}, 0x02},
    {"galxwars", 1, {KEY_SPACE}, 0x10},
    {"galxwars", 1, {KEY_LEFT}, 0x20},
    {"galxwars", 1, {KEY_RIGHT}, 0x40},
    {"galxwars", 2, {}, 0x00},
    {"galxwars", 2, {KEY_LCONTROL}, 0x10},
    {"galxwars", 2, {KEY_A}, 0x20},
    {"galxwars", 2, {KEY_D}, 0x40},
    // Space Chaser: IN 1 b7 coin active-low; b6 start 1, b5 start 2, b0-b3 the directions, b4
    // boost, active-high.
    {"schaser", 1, {}, 0x80},
    {"schaser", 1, {KEY_3}, 0x00},
    {"schaser", 1, {KEY_1}, 0xC0},
    {"schaser", 1, {KEY_2}, 0xA0},
    {"schaser", 1, {KEY_UP}, 0x81},
    {"schaser", 1, {KEY_LEFT}, 0x82},
    {"schaser", 1, {KEY_DOWN}, 0x84},
    {"schaser", 1, {KEY_RIGHT}, 0x88},
    {"schaser", 1, {KEY_SPACE}, 0x90},
    // Rolling Crash: IN 0 b1 and b2 read 1; IN 1 b0 coin active-low, b2 start 1, b1 start 2,
    // b4 accelerate, b5 and b6 steer; IN 2 the same for player two.
    {"rollingc", 0, {}, 0x06},
    {"rollingc", 1, {}, 0x01},
    {"rollingc", 1, {KEY_3}, 0x00},
    {"rollingc", 1, {KEY_1}, 0x05},
    {"rollingc", 1, {KEY_2}, 0x03},
    {"rollingc", 1, {KEY_SPACE}, 0x11},
    {"rollingc", 1, {KEY_LEFT}, 0x21},
    {"rollingc", 1, {KEY_RIGHT}, 0x41},
    {"rollingc", 2, {}, 0x01},
    {"rollingc", 2, {KEY_LCONTROL}, 0x11},
    {"rollingc", 2, {KEY_A}, 0x21},
    {"rollingc", 2, {KEY_D}, 0x41},
    // Solar Fight and Ozma Wars: one program on one board, active-high.
    {"solfight", 1, {}, 0x00},
    {"solfight", 1, {KEY_3}, 0x01},
    {"solfight", 1, {KEY_1}, 0x04},
    {"solfight", 1, {KEY_2}, 0x02},
    {"solfight", 1, {KEY_SPACE}, 0x10},
    {"solfight", 1, {KEY_LEFT}, 0x20},
    {"solfight", 1, {KEY_RIGHT}, 0x40},
    {"solfight", 2, {}, 0x00},
    {"solfight", 2, {KEY_LCONTROL}, 0x10},
    {"solfight", 2, {KEY_A}, 0x20},
    {"solfight", 2, {KEY_D}, 0x40},
    {"ozmawars", 1, {KEY_3, KEY_SPACE}, 0x11},
    {"ozmawars", 2, {KEY_D}, 0x40},
};

TEST_F(OwnBoard, InputPortsAtRestAndWithEachControlHeld)
{
    for (const PortCase &c : kPortCases) {
        SCOPED_TRACE(::testing::Message() << c.game << " IN " << int(c.port) << " with "
                                          << c.held.size() << " keys held");
        use(c.game);
        reset_allegro_state();
        for (int k : c.held)
            key[k] = 1;
        EXPECT_EQ(driver->doin(c.port), c.value);
    }
}

TEST_F(OwnBoard, TheCommonBoardsOwnKeysAndPortsDoNothingHere)
{
    // T, G and the left and right ports 5 and 6 belong to the common board.
    for (const char *game : {"galxwars", "solfight", "schaser", "seawolf", "m4"}) {
        SCOPED_TRACE(game);
        use(game);
        reset_allegro_state();
        std::vector<uint8_t> at_rest;
        for (int port = 0; port < 8; port++)
            at_rest.push_back(driver->doin(static_cast<uint8_t>(port)));
        hold({KEY_T, KEY_G});
        for (int port = 0; port < 8; port++)
            EXPECT_EQ(driver->doin(static_cast<uint8_t>(port)), at_rest[port]) << "port " << port;
        reset_allegro_state();
        hold({KEY_LEFT});
        if (std::strcmp(game, "seawolf") != 0) {  // Sea Wolf's Left moves the periscope
            EXPECT_EQ(driver->doin(5), at_rest[5]);
            EXPECT_EQ(driver->doin(6), at_rest[6]);
        }
    }
}

// ---- Shift registers ----

struct ShiftCase {
    const char *game;
    uint8_t data, amount, result;
    uint8_t expected;
    int reversed_port;  // -1: none
};

// Data 0xB7 then 0x5A at amount 4: the window 0x5AB7 shifted left by 4 gives 0xAB (0x54
// complemented, 0xD5 in reverse bit order).
const ShiftCase kShiftCases[] = {
    {"seawolf", 3, 4, 3, 0xAB, 0},
    {"gunfight", 4, 2, 3, 0xAB, -1},
    {"bowler", 2, 1, 1, 0x54, -1},
    {"lagunar", 3, 4, 3, 0xAB, -1},
    {"m4", 2, 1, 3, 0xAB, -1},
    {"schaser", 4, 2, 3, 0xAB, -1},
};

TEST_F(OwnBoard, ShiftRegistersOnTheirOwnPorts)
{
    for (const ShiftCase &c : kShiftCases) {
        SCOPED_TRACE(c.game);
        use(c.game);
        driver->doout(c.amount, 4);
        driver->doout(c.data, 0xB7);
        driver->doout(c.data, 0x5A);
        EXPECT_EQ(driver->doin(c.result), c.expected);
        if (c.reversed_port >= 0) {
            EXPECT_EQ(driver->doin(static_cast<uint8_t>(c.reversed_port)), 0xD5);
        }
        // Every other output port (watchdog, sound, lamps) leaves the register alone.
        for (int port = 0; port < 256; port++)
            if (port != c.data && port != c.amount)
                driver->doout(static_cast<uint8_t>(port), 0xFF);
        EXPECT_EQ(driver->doin(c.result), c.expected);
    }
}

TEST_F(OwnBoard, BoardsWithoutAShiftRegisterIgnoreItsPorts)
{
    for (const char *game : {"spcenctr", "galxwars", "rollingc", "solfight"}) {
        SCOPED_TRACE(game);
        use(game);
        const uint8_t port3 = driver->doin(3);
        for (int port = 0; port < 8; port++)
            driver->doout(static_cast<uint8_t>(port), 0xFF);
        EXPECT_EQ(driver->doin(3), port3);
        EXPECT_EQ(port3, 0x00);
        EXPECT_EQ(bBitmap, 0);
        EXPECT_EQ(bShiftValue, 0);
    }
}

// ---- Positions moved by keys ----

// Reads `port` every 10 ms for `ms` milliseconds of the host clock; returns the last value.
uint8_t read_for(FakeClock &clock, uint8_t port, int ms)
{
    uint8_t v = driver->doin(port);
    for (int t = 0; t < ms; t += 10) {
        clock.now += 10 * kMillisecond;
        v = driver->doin(port);
    }
    return v;
}

TEST_F(OwnBoard, APositionMovesWhileItsKeyIsHeldAndStaysWhereItIsLeft)
{
    use("seawolf");  // the periscope: IN 1 b0-b4, 0 to 31 in about a second
    EXPECT_EQ(driver->doin(1) & 0x1F, 16);
    hold({KEY_LEFT});
    EXPECT_EQ(read_for(clock, 1, 250) & 0x1F, 8);  // a quarter of a second: a quarter of 31
    EXPECT_EQ(read_for(clock, 1, 1000) & 0x1F, 0);  // and no further than the end
    hold({KEY_LEFT}, false);
    EXPECT_EQ(read_for(clock, 1, 2000) & 0x1F, 0);  // left where it was
    hold({KEY_RIGHT});
    EXPECT_EQ(read_for(clock, 1, 500) & 0x1F, 16);
    hold({KEY_LEFT});  // both keys: no movement
    EXPECT_EQ(read_for(clock, 1, 500) & 0x1F, 16);
    hold({KEY_LEFT}, false);
    EXPECT_EQ(read_for(clock, 1, 2000) & 0x1F, 31);
    // Fire on the same port leaves the position as it is.
    hold({KEY_RIGHT}, false);
    hold({KEY_SPACE});
    EXPECT_EQ(driver->doin(1), 0x20 | 31);
}

TEST_F(OwnBoard, AGapBetweenLooksCountsAsAShortWhile)
{
    // After a pause or a stalled host the position does not jump by the time that passed.
    use("gunfight");
    hold({KEY_PGUP});
    driver->doin(0);
    clock.now += 5 * kSecond;
    const int angle = (driver->doin(0) >> 4) & 7;
    EXPECT_GT(angle, 4);
    EXPECT_LT(angle, 7);
}

TEST_F(OwnBoard, AYokeAndAWheelReturnToTheCentreWhenReleased)
{
    use("spcenctr");
    hold({KEY_LEFT});
    // 0.3 s of 63 from 32: 13, read complemented in b0-b5 beside the coin and start bits.
    EXPECT_EQ(read_for(clock, 0, 300), 0xC0 | (~13 & 0x3F));
    hold({KEY_LEFT}, false);
    EXPECT_EQ(driver->doin(0), 0xDF);
    hold({KEY_UP});
    EXPECT_EQ(read_for(clock, 1, 2000), ~63 & 0x3F);
    hold({KEY_UP}, false);
    EXPECT_EQ(driver->doin(1), 0x1F);

    use("lagunar");
    hold({KEY_RIGHT});
    EXPECT_EQ(read_for(clock, 1, 2000), 0xF0);
    hold({KEY_RIGHT}, false);
    EXPECT_EQ(driver->doin(1), 0x80);
    // The pedal stays.
    hold({KEY_UP});
    EXPECT_EQ(read_for(clock, 0, 2000), 0x4F);
    hold({KEY_UP}, false);
    EXPECT_EQ(read_for(clock, 0, 1000), 0x4F);
}

TEST_F(OwnBoard, ATrackballsCountersRunRound)
{
    use("bowler");
    hold({KEY_RIGHT});
    EXPECT_EQ(read_for(clock, 5, 250), 64);   // 256 counts a second
    EXPECT_EQ(read_for(clock, 5, 1000), 64);  // a whole turn later: the same count
    hold({KEY_RIGHT}, false);
    hold({KEY_DOWN});
    EXPECT_EQ(read_for(clock, 6, 250), 192);  // below 0 it wraps to 255 and on down
    EXPECT_EQ(driver->doin(5), 64);           // the other counter stays
}

// ---- The picture ----

struct PixelCase {
    const char *game;
    uint16_t address;
    uint8_t value;
    int x, y;  // the pixel of bit 0
    int dx, dy;  // from one bit to the next
    int colour;
};

const PixelCase kPixelCases[] = {
    // Upright: line L is row L, byte 0 at the left, bit 0 leftmost.
    {"seawolf", 0x2400, 0xFF, 0, 0, 1, 0, 3},
    {"seawolf", 0x2401, 0xFF, 8, 0, 1, 0, 3},
    {"seawolf", 0x2420, 0xFF, 0, 1, 1, 0, 3},
    {"seawolf", 0x3FFF, 0xFF, 248, 223, 1, 0, 3},
    {"gunfight", 0x2C10, 0xFF, 128, 64, 1, 0, 4},  // under the yellow overlay
    // Turned: line L is column L, byte 0 at the bottom, bit 0 lowest.
    {"galxwars", 0x2400, 0xFF, 0, 255, 0, -1, 3},
    {"galxwars", 0x2401, 0xFF, 0, 247, 0, -1, 3},
    {"galxwars", 0x2420, 0xFF, 1, 255, 0, -1, 3},
    {"galxwars", 0x3FFF, 0xFF, 223, 7, 0, -1, 3},
    {"schaser", 0x2418, 0xFF, 0, 63, 0, -1, 1},  // the common overlay's red band
    {"schaser", 0x2600, 0xFF, 16, 255, 0, -1, 2},  // and its green one
    // Turned the other way: line L is column 223 - L, byte 0 at the top, bit 0 highest.
    {"bowler", 0x2400, 0xFF, 223, 0, 0, 1, 3},
    {"bowler", 0x2401, 0xFF, 223, 8, 0, 1, 3},
    {"bowler", 0x2420, 0xFF, 222, 0, 0, 1, 3},
    {"bowler", 0x3FFF, 0xFF, 0, 248, 0, 1, 3},
};

TEST_F(OwnBoard, EachMonitorShowsVideoMemoryItsOwnWay)
{
    for (const PixelCase &c : kPixelCases) {
        SCOPED_TRACE(::testing::Message() << c.game << " " << std::hex << c.address);
        use(c.game);
        reset_allegro_state();
        // One bit at a time, so that each pixel is known to be that bit's.
        for (int b = 0; b < 8; b++) {
            clear_bitmap(screen);
            driver->wrmem(c.address, static_cast<uint8_t>(1 << b));
            EXPECT_EQ(getpixel(screen, c.x + b * c.dx, c.y + b * c.dy), c.colour) << "bit " << b;
            int lit = 0;
            for (int y = 0; y < 256; y++)
                for (int x = 0; x < 256; x++)
                    lit += getpixel(screen, x, y) != 0;
            EXPECT_EQ(lit, 1) << "bit " << b;
        }
    }
}

TEST_F(OwnBoard, VideoMemoryFillsExactlyThePicture)
{
    for (const char *game : {"seawolf", "galxwars", "bowler"}) {
        SCOPED_TRACE(game);
        use(game);
        reset_allegro_state();
        for (int a = 0x2400; a <= 0x3FFF; a++)
            driver->wrmem(static_cast<uint16_t>(a), 0xFF);
        const BoardKind *kind = board_of(game);
        const int w = picture_width(kind->screen), h = picture_height(kind->screen);
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++)
                ASSERT_EQ(getpixel(screen, x, y) != 0, x < w && y < h) << x << "," << y;
    }
}

TEST_F(OwnBoard, MemoryFrom0x4000UpIsStoredButNotDrawnAndROMIsProtected)
{
    use("bowler");
    reset_allegro_state();
    for (uint16_t a : {0x4000, 0x43FF, 0x5000, 0xFFFF})
        driver->wrmem(a, 0xFF);
    for (uint16_t a : {0x4000, 0x43FF, 0x5000, 0xFFFF})
        EXPECT_EQ(RAM[a], 0xFF);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            ASSERT_EQ(getpixel(screen, x, y), 0) << x << "," << y;
    driver->wrmem(0x1FFF, 0x77);
    EXPECT_EQ(RAM[0x1FFF], 0);
    driver->wrmem(0x2000, 0x77);
    EXPECT_EQ(RAM[0x2000], 0x77);
}

}  // namespace
