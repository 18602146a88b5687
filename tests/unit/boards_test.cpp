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
#include "host/mouse.h"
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

// From the boards' wiring; positions at their power-on places (the periscope at 16, the guns
// level, the yoke, the wheels and the aim sticks at rest, the pedals and the trackballs at 0,
// the speargun in the middle, the knobs at their fourth place).
const PortCase kPortCases[] = {
    // Sea Wolf: active-high; IN 1 b0-b4 the periscope (16, Gray code 0x18), b5 fire; IN 2 b0
    // coin, b1 start.
    {"seawolf", 1, {}, 0x18},
    {"seawolf", 1, {KEY_SPACE}, 0x38},
    {"seawolf", 2, {}, 0x00},
    {"seawolf", 2, {KEY_3}, 0x01},
    {"seawolf", 2, {KEY_1}, 0x02},
    // Gun Fight: IN 0 and IN 1 b0 up, b1 down, b2 left, b3 right, b4-b6 the gun (level: code
    // 3), b7 fire.
    {"gunfight", 0, {}, 0x30},
    {"gunfight", 0, {KEY_UP}, 0x31},
    {"gunfight", 0, {KEY_DOWN}, 0x32},
    {"gunfight", 0, {KEY_LEFT}, 0x34},
    {"gunfight", 0, {KEY_RIGHT}, 0x38},
    {"gunfight", 0, {KEY_SPACE}, 0xB0},
    {"gunfight", 1, {}, 0x30},
    {"gunfight", 1, {KEY_W}, 0x31},
    {"gunfight", 1, {KEY_S}, 0x32},
    {"gunfight", 1, {KEY_A}, 0x34},
    {"gunfight", 1, {KEY_D}, 0x38},
    {"gunfight", 1, {KEY_LCONTROL}, 0xB0},
    {"gunfight", 1, {KEY_UP, KEY_SPACE}, 0x30},  // player one's keys leave player two's port
    {"gunfight", 2, {}, 0x00},
    {"gunfight", 2, {KEY_3}, 0x40},
    {"gunfight", 2, {KEY_1}, 0x80},
    // Space Encounters: active-low; the yoke's two axes read the complement of their place's
    // Gray code: the turn centred at 30 (~0x11), the push and pull at 32 (~0x30).
    {"spcenctr", 0, {}, 0xEE},
    {"spcenctr", 0, {KEY_3}, 0x6E},
    {"spcenctr", 0, {KEY_1}, 0xAE},
    {"spcenctr", 0, {KEY_SPACE}, 0xAE},
    {"spcenctr", 0, {KEY_1, KEY_SPACE, KEY_3}, 0x2E},
    {"spcenctr", 1, {}, 0x0F},
    {"spcenctr", 2, {}, 0x00},
    // Bowling Alley: IN 4 b0 coin (active-low), b2 start and b3 select (active-high).
    {"bowler", 4, {}, 0x01},
    {"bowler", 4, {KEY_3}, 0x00},
    {"bowler", 4, {KEY_1}, 0x05},
    {"bowler", 4, {KEY_ENTER}, 0x09},
    {"bowler", 4, {KEY_SPACE}, 0x01},
    {"bowler", 5, {}, 0x00},
    {"bowler", 6, {}, 0x00},
    {"bowler", 2, {}, 0x00},
    // Laguna Racer: IN 0 b6 coin (active-low), b0-b3 the pedal, b4 the gear (a press turns it
    // on); IN 1 b4-b7 the wheel, centred (8).
    {"lagunar", 0, {}, 0x40},
    {"lagunar", 0, {KEY_3}, 0x00},
    {"lagunar", 0, {KEY_SPACE}, 0x50},
    {"lagunar", 1, {}, 0x80},
    {"lagunar", 2, {}, 0x00},
    // M-4: active-low; IN 1 b0 coin, b2 start 1, b6 start 2, b1 up, b3 down, b4 fire, b5
    // reload; IN 0 player two's b1, b3, b4, b5; IN 2 b4 reads 1.
    {"m4", 1, {}, 0x7F},
    {"m4", 1, {KEY_3}, 0x7E},
    {"m4", 1, {KEY_1}, 0x7B},
    {"m4", 1, {KEY_2}, 0x3F},
    {"m4", 1, {KEY_UP}, 0x7D},
    {"m4", 1, {KEY_DOWN}, 0x77},
    {"m4", 1, {KEY_SPACE}, 0x6F},
    {"m4", 1, {KEY_ENTER}, 0x5F},
    {"m4", 0, {}, 0x3A},
    {"m4", 0, {KEY_W}, 0x38},
    {"m4", 0, {KEY_S}, 0x32},
    {"m4", 0, {KEY_LCONTROL}, 0x2A},
    {"m4", 0, {KEY_Q}, 0x1A},
    {"m4", 2, {}, 0x10},
    // Galaxy Wars: IN 0 always 0x40; active-high IN 1 b0 coin, b2 start 1, b1 start 2, b4
    // fire, b5 left, b6 right; IN 2 the same for player two, whose turn player one's keys play
    // too.
    {"galxwars", 0, {}, 0x40},
    {"galxwars", 0, {KEY_3, KEY_1, KEY_SPACE, KEY_LEFT}, 0x40},
    {"galxwars", 1, {}, 0x00},
    {"galxwars", 1, {KEY_3}, 0x01},
    {"galxwars", 1, {KEY_1}, 0x04},
    {"galxwars", 1, {KEY_2}, 0x02},
    {"galxwars", 1, {KEY_SPACE}, 0x10},
    {"galxwars", 1, {KEY_LEFT}, 0x20},
    {"galxwars", 1, {KEY_RIGHT}, 0x40},
    {"galxwars", 1, {KEY_LCONTROL, KEY_A}, 0x00},
    {"galxwars", 2, {}, 0x00},
    {"galxwars", 2, {KEY_LCONTROL}, 0x10},
    {"galxwars", 2, {KEY_A}, 0x20},
    {"galxwars", 2, {KEY_D}, 0x40},
    {"galxwars", 2, {KEY_SPACE}, 0x10},
    {"galxwars", 2, {KEY_LEFT}, 0x20},
    {"galxwars", 2, {KEY_RIGHT}, 0x40},
    {"galxwars", 2, {KEY_3, KEY_1}, 0x00},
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
    // b4 accelerate, b5 and b6 steer; IN 2 the same for player two, and player one's keys.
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
    {"rollingc", 2, {KEY_SPACE}, 0x11},
    {"rollingc", 2, {KEY_LEFT}, 0x21},
    {"rollingc", 2, {KEY_RIGHT}, 0x41},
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
    {"solfight", 2, {KEY_RIGHT}, 0x40},
    {"ozmawars", 1, {KEY_3, KEY_SPACE}, 0x11},
    {"ozmawars", 2, {KEY_D}, 0x40},
    {"ozmawars", 2, {KEY_SPACE}, 0x10},
    // 280-ZZZAP: IN 0 at rest 0xC0: b0-b3 the pedal (0), b4 the gear (a press shifts it high),
    // b6 coin and b7 start active-low; IN 1 the wheel, centred on 0x80.
    {"280zzzap", 0, {}, 0xC0},
    {"280zzzap", 0, {KEY_3}, 0x80},
    {"280zzzap", 0, {KEY_1}, 0x40},
    {"280zzzap", 0, {KEY_SPACE}, 0xD0},
    {"280zzzap", 1, {}, 0x80},
    {"280zzzap", 2, {}, 0x00},
    // Blue Shark: IN 2 at rest 0x8B, b0 fire and b1 coin active-low; IN 1 the speargun, 0x44.
    {"blueshrk", 2, {}, 0x8B},
    {"blueshrk", 2, {KEY_3}, 0x89},
    {"blueshrk", 2, {KEY_SPACE}, 0x8A},
    {"blueshrk", 1, {}, 0x44},
    // Boot Hill: every control active-low. IN 2 b6 coin, b5 start 1, b7 start 2; player one
    // is the right gunfighter (IN 1), player two the left (IN 0): b0 up, b1 down, b2 left, b3
    // right, b7 trigger, b4-b6 the aim stick (level: 111).
    {"boothill", 2, {}, 0xE0},
    {"boothill", 2, {KEY_3}, 0xA0},
    {"boothill", 2, {KEY_1}, 0xC0},
    {"boothill", 2, {KEY_2}, 0x60},
    {"boothill", 1, {}, 0xFF},
    {"boothill", 1, {KEY_UP}, 0xFE},
    {"boothill", 1, {KEY_DOWN}, 0xFD},
    {"boothill", 1, {KEY_LEFT}, 0xFB},
    {"boothill", 1, {KEY_RIGHT}, 0xF7},
    {"boothill", 1, {KEY_SPACE}, 0x7F},
    {"boothill", 1, {KEY_W, KEY_LCONTROL}, 0xFF},
    {"boothill", 0, {}, 0xFF},
    {"boothill", 0, {KEY_W}, 0xFE},
    {"boothill", 0, {KEY_S}, 0xFD},
    {"boothill", 0, {KEY_A}, 0xFB},
    {"boothill", 0, {KEY_D}, 0xF7},
    {"boothill", 0, {KEY_LCONTROL}, 0x7F},
    // Checkmate: active-high. IN 3 b7 coin, b0-b3 the starts of one to four players; IN 0 and
    // IN 1 a nibble each player: up, down, left, right.
    {"checkmat", 3, {}, 0x00},
    {"checkmat", 3, {KEY_3}, 0x80},
    {"checkmat", 3, {KEY_1}, 0x01},
    {"checkmat", 3, {KEY_2}, 0x02},
    {"checkmat", 3, {KEY_4}, 0x04},
    {"checkmat", 3, {KEY_5}, 0x08},
    {"checkmat", 0, {KEY_UP}, 0x01},
    {"checkmat", 0, {KEY_DOWN}, 0x02},
    {"checkmat", 0, {KEY_LEFT}, 0x04},
    {"checkmat", 0, {KEY_RIGHT}, 0x08},
    {"checkmat", 0, {KEY_W}, 0x10},
    {"checkmat", 0, {KEY_S}, 0x20},
    {"checkmat", 0, {KEY_A}, 0x40},
    {"checkmat", 0, {KEY_D}, 0x80},
    {"checkmat", 1, {KEY_I}, 0x01},
    {"checkmat", 1, {KEY_K}, 0x02},
    {"checkmat", 1, {KEY_J}, 0x04},
    {"checkmat", 1, {KEY_L}, 0x08},
    {"checkmat", 1, {KEY_8_PAD}, 0x10},
    {"checkmat", 1, {KEY_2_PAD}, 0x20},
    {"checkmat", 1, {KEY_4_PAD}, 0x40},
    {"checkmat", 1, {KEY_6_PAD}, 0x80},
    {"checkmat", 2, {}, 0x00},
    // Dog Patch: active-high. IN 0 b0 coin, b2 start 1, b1 start 2, b4-b6 the left gunman's
    // aim (the fourth place: 0x50), b7 his fire; IN 1 the right gunman's, player one's.
    {"dogpatch", 0, {}, 0x50},
    {"dogpatch", 0, {KEY_3}, 0x51},
    {"dogpatch", 0, {KEY_1}, 0x54},
    {"dogpatch", 0, {KEY_2}, 0x52},
    {"dogpatch", 0, {KEY_LCONTROL}, 0xD0},
    {"dogpatch", 1, {}, 0x50},
    {"dogpatch", 1, {KEY_SPACE}, 0xD0},
    {"dogpatch", 2, {}, 0x20},
    // Extra Innings: active-low. IN 2 b7 coin, b6 1; IN 0 b7 start 1, IN 1 b7 start 2. Player
    // one swings on IN 1 b0 and fields and pitches on IN 0 b1-b6; player two the other way
    // round. The fire key both swings and throws the first pitch.
    {"einnings", 2, {}, 0xC0},
    {"einnings", 2, {KEY_3}, 0x40},
    {"einnings", 0, {}, 0xFF},
    {"einnings", 0, {KEY_1}, 0x7F},
    {"einnings", 0, {KEY_LEFT}, 0xFD},
    {"einnings", 0, {KEY_RIGHT}, 0xFB},
    {"einnings", 0, {KEY_SPACE}, 0xF7},
    {"einnings", 0, {KEY_UP}, 0xEF},
    {"einnings", 0, {KEY_DOWN}, 0xDF},
    {"einnings", 0, {KEY_ENTER}, 0xBF},
    {"einnings", 0, {KEY_LCONTROL}, 0xFE},
    {"einnings", 1, {}, 0xFF},
    {"einnings", 1, {KEY_2}, 0x7F},
    {"einnings", 1, {KEY_SPACE}, 0xFE},
    {"einnings", 1, {KEY_A}, 0xFD},
    {"einnings", 1, {KEY_D}, 0xFB},
    {"einnings", 1, {KEY_LCONTROL}, 0xF7},
    {"einnings", 1, {KEY_W}, 0xEF},
    {"einnings", 1, {KEY_S}, 0xDF},
    {"einnings", 1, {KEY_Q}, 0xBF},
    // Amazing Maze: active-high. IN 1 b3 coin, b0 start 1, b1 start 2; IN 0 player one's
    // left, right, down, up in b0-b3 and player two's in b4-b7.
    {"maze", 1, {}, 0x00},
    {"maze", 1, {KEY_3}, 0x08},
    {"maze", 1, {KEY_1}, 0x01},
    {"maze", 1, {KEY_2}, 0x02},
    {"maze", 0, {KEY_LEFT}, 0x01},
    {"maze", 0, {KEY_RIGHT}, 0x02},
    {"maze", 0, {KEY_DOWN}, 0x04},
    {"maze", 0, {KEY_UP}, 0x08},
    {"maze", 0, {KEY_A}, 0x10},
    {"maze", 0, {KEY_D}, 0x20},
    {"maze", 0, {KEY_S}, 0x40},
    {"maze", 0, {KEY_W}, 0x80},
    // Phantom II: IN 1 at rest 0x1F, b0-b4 up, down, left, right, fire active-low, b5 coin
    // active-high; IN 2 at rest 0x20.
    {"phantom2", 1, {}, 0x1F},
    {"phantom2", 1, {KEY_UP}, 0x1E},
    {"phantom2", 1, {KEY_DOWN}, 0x1D},
    {"phantom2", 1, {KEY_LEFT}, 0x1B},
    {"phantom2", 1, {KEY_RIGHT}, 0x17},
    {"phantom2", 1, {KEY_SPACE}, 0x0F},
    {"phantom2", 1, {KEY_3}, 0x3F},
    {"phantom2", 2, {}, 0x20},
    // Shuffleboard: IN 4 at rest 0x0E: b0 coin active-high, b1 start 1, b2 start 2, b3 select
    // active-low; IN 2 at rest 0x80; IN 5 and IN 6 the trackball's counters.
    {"shuffle", 4, {}, 0x0E},
    {"shuffle", 4, {KEY_3}, 0x0F},
    {"shuffle", 4, {KEY_1}, 0x0C},
    {"shuffle", 4, {KEY_2}, 0x0A},
    {"shuffle", 4, {KEY_ENTER}, 0x06},
    {"shuffle", 2, {}, 0x80},
    {"shuffle", 5, {}, 0x00},
    {"shuffle", 6, {}, 0x00},
    // Space Invaders II: IN 0 0x01; active-high IN 1 b0 coin, b2 start 1, b1 start 2, b4
    // fire, b5 right, b6 left; IN 2 player two's b4-b6, b3 at rest 1.
    {"invad2ct", 0, {}, 0x01},
    {"invad2ct", 1, {}, 0x00},
    {"invad2ct", 1, {KEY_3}, 0x01},
    {"invad2ct", 1, {KEY_1}, 0x04},
    {"invad2ct", 1, {KEY_2}, 0x02},
    {"invad2ct", 1, {KEY_SPACE}, 0x10},
    {"invad2ct", 1, {KEY_RIGHT}, 0x20},
    {"invad2ct", 1, {KEY_LEFT}, 0x40},
    {"invad2ct", 2, {}, 0x08},
    {"invad2ct", 2, {KEY_LCONTROL}, 0x18},
    {"invad2ct", 2, {KEY_D}, 0x28},
    {"invad2ct", 2, {KEY_A}, 0x48},
    // Yosaku to Donbei: active-high, at rest 0 (no coin at power-on): IN 1 b0 coin, b2 start
    // 1, b1 start 2, b4 fire, b5 left, b6 right; IN 2 player two's b4-b6.
    {"yosakdon", 1, {}, 0x00},
    {"yosakdon", 1, {KEY_3}, 0x01},
    {"yosakdon", 1, {KEY_1}, 0x04},
    {"yosakdon", 1, {KEY_2}, 0x02},
    {"yosakdon", 1, {KEY_SPACE}, 0x10},
    {"yosakdon", 1, {KEY_LEFT}, 0x20},
    {"yosakdon", 1, {KEY_RIGHT}, 0x40},
    {"yosakdon", 2, {}, 0x00},
    {"yosakdon", 2, {KEY_LCONTROL}, 0x10},
    {"yosakdon", 2, {KEY_A}, 0x20},
    {"yosakdon", 2, {KEY_D}, 0x40},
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
    {"280zzzap", 3, 4, 3, 0xAB, -1},
    {"blueshrk", 2, 1, 3, 0xAB, 0},
    {"boothill", 2, 1, 3, 0xAB, -1},
    {"dogpatch", 2, 1, 3, 0xAB, -1},
    {"einnings", 2, 1, 3, 0xAB, -1},
    {"phantom2", 2, 1, 3, 0xAB, -1},
    {"shuffle", 2, 1, 1, 0xAB, -1},
    {"invad2ct", 4, 2, 3, 0xAB, -1},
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
    for (const char *game : {"spcenctr", "galxwars", "rollingc", "solfight", "checkmat", "maze", "yosakdon"}) {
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

TEST_F(OwnBoard, TheMirrorBitOfTheAmountPortReversesTheResult)
{
    // Boot Hill: OUT 1 b0-b2 the amount, b3 the mirror. 0x5AB7 shifted by 4 is 0xAB.
    use("boothill");
    driver->doout(2, 0xB7);
    driver->doout(2, 0x5A);
    const struct {
        uint8_t amount_port, result;
    } cases[] = {
        {0x04, 0xAB},  // amount 4
        {0x0C, 0xD5},  // amount 4, mirrored
        {0x14, 0xAB},  // the bits above the mirror bit are not the amount's
        {0x07, 0x5B},  // 0x5AB7 shifted by 7
        {0x0F, 0xDA},  // mirrored
        {0x01, 0xB5},  // shifted by 1
        {0x09, 0xAD},  // mirrored
    };
    for (const auto &c : cases) {
        driver->doout(1, c.amount_port);
        EXPECT_EQ(driver->doin(3), c.result) << std::hex << int(c.amount_port);
    }
    // Without a mirror bit the amount is the whole byte, as on the common board.
    use("dogpatch");
    driver->doout(1, 0x0C);
    EXPECT_EQ(driver->doin(3), 0x70);  // 0x5AB7 shifted by 12: 0xB7 << 4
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

constexpr uint8_t gray(unsigned p)
{
    return static_cast<uint8_t>(p ^ (p >> 1));
}

TEST_F(OwnBoard, APositionMovesWhileItsKeyIsHeldAndStaysWhereItIsLeft)
{
    use("seawolf");  // the periscope: IN 1 b0-b4, 0 to 31 in about a second, in Gray code
    EXPECT_EQ(driver->doin(1) & 0x1F, gray(16));
    hold({KEY_LEFT});
    EXPECT_EQ(read_for(clock, 1, 250) & 0x1F, gray(8));  // a quarter of a second: a quarter of 31
    EXPECT_EQ(read_for(clock, 1, 1000) & 0x1F, gray(0));  // and no further than the end
    hold({KEY_LEFT}, false);
    EXPECT_EQ(read_for(clock, 1, 2000) & 0x1F, gray(0));  // left where it was
    hold({KEY_RIGHT});
    EXPECT_EQ(read_for(clock, 1, 500) & 0x1F, gray(16));
    hold({KEY_LEFT});  // both keys: no movement
    EXPECT_EQ(read_for(clock, 1, 500) & 0x1F, gray(16));
    hold({KEY_LEFT}, false);
    EXPECT_EQ(read_for(clock, 1, 2000) & 0x1F, gray(31));
    // Fire on the same port leaves the position as it is.
    hold({KEY_RIGHT}, false);
    hold({KEY_SPACE});
    EXPECT_EQ(driver->doin(1), 0x20 | gray(31));
}

TEST_F(OwnBoard, AGapBetweenLooksCountsAsAShortWhile)
{
    // After a pause or a stalled host the position does not jump by the time that passed.
    use("blueshrk");  // the speargun, 0x08 to 0x7F, from 0x44
    hold({KEY_RIGHT});
    driver->doin(1);
    clock.now += 5 * kSecond;
    const int place = driver->doin(1);
    EXPECT_GT(place, 0x44);
    EXPECT_LT(place, 0x7F);
}

// Where each kind of position goes: held one way and the other for longer than its travel, and
// let go. Values as the port reads them.
struct TravelCase {
    const char *game;
    uint8_t port;
    uint8_t field;  // the bits of the position in the port
    int less, more;
    uint8_t at_rest, lowest, highest;
    bool springs;  // back to rest when let go; otherwise it stays
};

const TravelCase kTravelCases[] = {
    // A number over a range that is not a whole field: the speargun 0x08 (left) to 0x7F.
    {"blueshrk", 1, 0xFF, KEY_LEFT, KEY_RIGHT, 0x44, 0x08, 0x7F, false},
    // A wheel over 0x41-0xC0 around 0x80, Left raising it, springing back.
    {"280zzzap", 1, 0xFF, KEY_RIGHT, KEY_LEFT, 0x80, 0x41, 0xC0, true},
    // A pedal from 0 (released) to 15, springing back to 0.
    {"280zzzap", 0, 0x0F, KEY_DOWN, KEY_UP, 0x00, 0x00, 0x0F, true},
    {"lagunar", 0, 0x0F, KEY_DOWN, KEY_UP, 0x00, 0x00, 0x0F, true},
    // Laguna Racer's wheel: a higher value steers left.
    {"lagunar", 1, 0xF0, KEY_RIGHT, KEY_LEFT, 0x80, 0x00, 0xF0, true},
    // Seven codes in a table: the gun from steepest down (1) to steepest up (4), staying.
    {"gunfight", 0, 0x70, KEY_PGDN, KEY_PGUP, 0x30, 0x10, 0x40, false},
    {"gunfight", 1, 0x70, KEY_F, KEY_R, 0x30, 0x10, 0x40, false},
    // Boot Hill's aim sticks: raw 000 lowest, 101 highest, back to level (111) when let go.
    {"boothill", 1, 0x70, KEY_PGDN, KEY_PGUP, 0x70, 0x00, 0x50, true},
    {"boothill", 0, 0x70, KEY_F, KEY_R, 0x70, 0x00, 0x50, true},
    // Dog Patch's knobs, clockwise 0x70 ... 0x20, staying where turned.
    {"dogpatch", 1, 0x70, KEY_LEFT, KEY_RIGHT, 0x50, 0x70, 0x20, false},
    {"dogpatch", 0, 0x70, KEY_A, KEY_D, 0x50, 0x70, 0x20, false},
    // Space Encounters' yoke: the complement of the Gray code of 12-47 (turn, Left towards
    // 47) and of 22-41 (push and pull, Up towards 41, which the program takes as up the
    // screen), springing back to 30 and 32.
    {"spcenctr", 0, 0x3F, KEY_RIGHT, KEY_LEFT, 0x3F & ~gray(30), 0x3F & ~gray(12), 0x3F & ~gray(47), true},
    {"spcenctr", 1, 0x3F, KEY_DOWN, KEY_UP, 0x3F & ~gray(32), 0x3F & ~gray(22), 0x3F & ~gray(41), true},
};

TEST_F(OwnBoard, PositionsKeepToTheirRangeAndCodesAndSpringBackOrStay)
{
    for (const TravelCase &c : kTravelCases) {
        SCOPED_TRACE(::testing::Message() << c.game << " IN " << int(c.port));
        use(c.game);
        reset_allegro_state();
        EXPECT_EQ(driver->doin(c.port) & c.field, c.at_rest);
        hold({c.more});
        EXPECT_EQ(read_for(clock, c.port, 2000) & c.field, c.highest);
        hold({c.more}, false);
        EXPECT_EQ(read_for(clock, c.port, 100) & c.field, c.springs ? c.at_rest : c.highest);
        hold({c.less});
        EXPECT_EQ(read_for(clock, c.port, 3000) & c.field, c.lowest);
        hold({c.less}, false);
        EXPECT_EQ(read_for(clock, c.port, 100) & c.field, c.springs ? c.at_rest : c.lowest);
    }
}

TEST_F(OwnBoard, ACodedPositionPassesEveryCodeInTurn)
{
    // Gun Fight's gun raised from steepest down through each of its seven angles, never 0.
    use("gunfight");
    hold({KEY_PGDN});
    read_for(clock, 0, 2000);
    hold({KEY_PGDN}, false);
    hold({KEY_PGUP});
    std::vector<int> seen;
    for (int t = 0; t < 2000; t += 10) {
        const int code = (driver->doin(0) >> 4) & 7;
        if (seen.empty() || seen.back() != code)
            seen.push_back(code);
        clock.now += 10 * kMillisecond;
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 5, 7, 3, 2, 6, 4}));
}

TEST_F(OwnBoard, AToggleFlipsAtEachPressAndStays)
{
    use("280zzzap");  // the gear, IN 0 b4: low (0) at power-on
    EXPECT_EQ(driver->doin(0) & 0x10, 0x00);
    const struct {
        bool held;
        uint8_t gear;
    } steps[] = {{true, 0x10}, {true, 0x10}, {false, 0x10}, {false, 0x10}, {true, 0x00}, {false, 0x00}, {true, 0x10}};
    for (const auto &step : steps) {
        hold({KEY_SPACE}, step.held);
        EXPECT_EQ(driver->doin(0) & 0x10, step.gear);
    }
    // Power-on puts it back to low.
    use("280zzzap");
    hold({KEY_SPACE}, false);
    EXPECT_EQ(driver->doin(0) & 0x10, 0x00);
}

// A trackball's counter on a key, held from power-on: after `ms`, where it is.
struct RampCase {
    int ms;
    int counts;
};
const RampCase kRampCases[] = {
    {20, 1},     // a tap: a count or so
    {150, 9},    // a count a frame for the first 0.15 s
    {400, 65},   // then faster and faster: 9 + 15 + 660 / 2 * 0.25^2 / 0.5
    {650, 204},  // 9 + 30 + 660 / 2 * 0.5: 720 counts a second from here on
    {1000, 456},
};

TEST_F(OwnBoard, ATrackballsKeyStartsSlowlyAndSpeedsUpAsItStaysHeld)
{
    for (const RampCase &c : kRampCases) {
        SCOPED_TRACE(c.ms);
        use("bowler");
        reset_allegro_state();
        hold({KEY_UP});  // a rising IN 5 rolls the ball up the lane
        EXPECT_EQ(read_for(clock, 5, c.ms), c.counts % 256);
    }
    // Read once a video frame, as the game reads it: the counts a frame grow as the key stays
    // held, up to at least 8 once it has been held for 0.65 s (less is a foul).
    constexpr int64_t kFrame = kSecond * 33536 / 1996800;
    use("bowler");
    uint8_t before = driver->doin(5);
    int last = 0;
    for (int frame = 0; frame < 100; frame++) {
        clock.now += kFrame;
        const uint8_t now = driver->doin(5);
        const int counts = static_cast<uint8_t>(now - before);
        EXPECT_GE(counts, last - 1) << "frame " << frame;
        EXPECT_GE(counts, frame >= 40 ? 8 : 1) << "frame " << frame;
        last = counts;
        before = now;
    }
    // Let go, the next press starts slowly again.
    hold({KEY_UP}, false);
    read_for(clock, 5, 50);
    hold({KEY_UP});
    const uint8_t from = driver->doin(5);
    EXPECT_EQ(static_cast<uint8_t>(read_for(clock, 5, 150) - from), 9);
}

TEST_F(OwnBoard, ATrackballsCountersRunRoundEachWayTheirKeysSay)
{
    use("bowler");
    hold({KEY_LEFT});
    EXPECT_EQ(read_for(clock, 6, 650), 256 - 204);  // below 0 it wraps to 255 and on down
    const uint8_t up_the_lane = driver->doin(5);
    EXPECT_EQ(read_for(clock, 5, 500), up_the_lane);  // the other counter stays

    use("shuffle");  // Up makes IN 5 fall, Left makes IN 6 rise
    hold({KEY_LEFT}, false);
    hold({KEY_UP});
    EXPECT_EQ(read_for(clock, 5, 650), 256 - 204);
    hold({KEY_UP}, false);
    hold({KEY_LEFT});
    EXPECT_EQ(read_for(clock, 6, 650), 204);
}

// The mouse's motion for the tests: what it moved since the last look, per axis.
struct TestMouse {
    static inline int moved[2];
    static inline int looks = 0;
    static int motion(MouseAxis axis)
    {
        looks++;
        int &m = moved[axis == MouseAxis::X ? 0 : 1];
        const int v = m;
        m = 0;
        return v;
    }
};

struct MouseCase {
    const char *game;
    int x, y;  // mickeys: right, down
    int in5, in6;  // the counters' change
};
const MouseCase kMouseCases[] = {
    {"bowler", 0, -10, 10, 0},   // up the lane, as Up
    {"bowler", 0, 25, -25, 0},
    {"bowler", 7, 0, 0, 7},      // across, as Right
    {"bowler", -300, 0, 0, -300},
    {"shuffle", 0, -10, -10, 0},  // up the court, as Up: IN 5 falls
    {"shuffle", -6, 0, 0, 6},    // as Left: IN 6 rises
};

TEST_F(OwnBoard, TheMouseTurnsATrackballACountAMickey)
{
    mouse_motion = TestMouse::motion;
    for (const MouseCase &c : kMouseCases) {
        SCOPED_TRACE(::testing::Message() << c.game << " " << c.x << "," << c.y);
        use(c.game);
        TestMouse::moved[0] = TestMouse::moved[1] = 55;  // before the game looked: not counted
        const uint8_t in5 = driver->doin(5), in6 = driver->doin(6);
        clock.now += 16 * kMillisecond;
        TestMouse::moved[0] = c.x;
        TestMouse::moved[1] = c.y;
        EXPECT_EQ(driver->doin(5), static_cast<uint8_t>(in5 + c.in5));
        EXPECT_EQ(driver->doin(6), static_cast<uint8_t>(in6 + c.in6));
        // Motion during a long stand-still (a pause) is not counted either.
        TestMouse::moved[0] = TestMouse::moved[1] = 40;
        clock.now += 5 * kSecond;
        EXPECT_EQ(driver->doin(5), static_cast<uint8_t>(in5 + c.in5));
        EXPECT_EQ(driver->doin(6), static_cast<uint8_t>(in6 + c.in6));
    }
    // A board without a trackball never looks at the mouse.
    TestMouse::looks = 0;
    for (const char *game : {"seawolf", "280zzzap", "blueshrk"}) {
        use(game);
        for (int port = 0; port < 8; port++)
            driver->doin(static_cast<uint8_t>(port));
    }
    EXPECT_EQ(TestMouse::looks, 0);
    mouse_motion = [](MouseAxis) { return 0; };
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
    {"schaser", 0x2418, 0xFF, 0, 63, 0, -1, 16},  // in the colour of code 0: its colour byte
    {"rollingc", 0x2600, 0xFF, 16, 255, 0, -1, 16},  // at power-on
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

// ---- Colour memory ----

// The palette entry of a code's colour: the codes' colours from entry 16 up.
constexpr int code_colour(int code)
{
    return 16 + code;
}

struct CellCase {
    const char *game;
    uint16_t video, colour;  // a video byte and the colour byte that serves it
};

// Space Chaser and Lupin III: (V & ~0x0060) + 0xA000, four lines of one byte; Rolling Crash:
// (V & ~0x00E0) | 0x8000, eight lines of one byte.
const CellCase kCellCases[] = {
    {"schaser", 0x2400, 0xC400}, {"schaser", 0x2420, 0xC400}, {"schaser", 0x2440, 0xC400},
    {"schaser", 0x2460, 0xC400}, {"schaser", 0x2480, 0xC480}, {"schaser", 0x2401, 0xC401},
    {"schaser", 0x241F, 0xC41F}, {"schaser", 0x3FFF, 0xDF9F}, {"lupin3", 0x2460, 0xC400},
    {"lupin3", 0x3FFF, 0xDF9F},  {"rollingc", 0x2400, 0xA400}, {"rollingc", 0x24E0, 0xA400},
    {"rollingc", 0x2500, 0xA500}, {"rollingc", 0x2401, 0xA401}, {"rollingc", 0x25FF, 0xA51F},
    {"rollingc", 0x3FFF, 0xBF1F},
};

TEST_F(OwnBoard, EachVideoByteTakesTheColourOfItsCellsColourByte)
{
    for (const CellCase &c : kCellCases) {
        SCOPED_TRACE(::testing::Message() << c.game << " " << std::hex << c.video);
        use(c.game);
        reset_allegro_state();
        EXPECT_EQ(colour_byte_of(*board_of(c.game)->colour_memory, c.video), c.colour);
        // Code 5 in the colour byte and a lit bit 0 in the video byte: the pixel is in colour 5.
        // Through a code with more bits: only the low three count.
        for (uint8_t code : {0x05, 0xFD}) {
            driver->wrmem(c.colour, code);
            driver->wrmem(c.video, 0x01);
            const int line = (c.video - 0x2400) >> 5, row = (c.video - 0x2400) & 31;
            EXPECT_EQ(getpixel(screen, line, 255 - 8 * row), code_colour(5));
            EXPECT_EQ(getpixel(screen, line, 255 - 8 * row - 1), 0);  // unlit stays black
            EXPECT_EQ(RAM[c.colour], code);  // plain memory for the program
        }
    }
}

TEST_F(OwnBoard, AColourWriteRecoloursExactlyItsCellsLitPixels)
{
    const struct {
        const char *game;
        uint16_t colour;
        int cell_lines;
    } cases[] = {{"schaser", 0xC483, 4}, {"lupin3", 0xDF9F, 4}, {"rollingc", 0xA505, 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.game);
        use(c.game);
        reset_allegro_state();
        const ColourMemory &m = *board_of(c.game)->colour_memory;
        for (int a = m.first; a <= m.last; a++)
            driver->wrmem(static_cast<uint16_t>(a), 1);
        for (int a = 0x2400; a <= 0x3FFF; a++)
            driver->wrmem(static_cast<uint16_t>(a), 0x55);
        BITMAP *before = create_bitmap(256, 256);
        blit(screen, before, 0, 0, 0, 0, 256, 256);

        driver->wrmem(c.colour, 6);
        // The cell: its first video byte and the next lines of the same byte.
        const int first = c.colour - m.offset - 0x2400;
        const int line = first >> 5, row = first & 31;
        int recoloured = 0;
        for (int y = 0; y < 256; y++) {
            for (int x = 0; x < 256; x++) {
                const int was = getpixel(before, x, y), now = getpixel(screen, x, y);
                const bool in_cell = x >= line && x < line + c.cell_lines && y <= 255 - 8 * row && y > 247 - 8 * row;
                if (in_cell && was == code_colour(1)) {
                    EXPECT_EQ(now, code_colour(6)) << x << "," << y;
                    recoloured++;
                } else {
                    ASSERT_EQ(now, was) << x << "," << y;
                }
            }
        }
        EXPECT_EQ(recoloured, 4 * c.cell_lines);  // 0x55: four lit pixels a byte

        // A byte of colour memory that no video byte takes its colour from is memory only.
        blit(screen, before, 0, 0, 0, 0, 256, 256);
        driver->wrmem(static_cast<uint16_t>(c.colour | 0x0020), 3);
        EXPECT_EQ(RAM[c.colour | 0x0020], 3);
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++)
                ASSERT_EQ(getpixel(screen, x, y), getpixel(before, x, y)) << x << "," << y;
        destroy_bitmap(before);
    }
}

TEST_F(OwnBoard, TheColourMemoryIsNotWrittenDirectlyByTheCore)
{
    // A colour write must reach the write operation, which draws the cell again.
    for (const char *game : {"schaser", "rollingc"}) {
        SCOPED_TRACE(game);
        use(game);
        driver->rdmem = rdmem_invaders;
        const ColourMemory &m = *board_of(game)->colour_memory;
        const Z80Memory *memory = board_direct_memory();
        for (int page = 0; page < 256; page++) {
            const bool colour = page >= (m.first >> 8) && page <= (m.last >> 8);
            const bool video = page >= 0x24 && page <= 0x3F;
            EXPECT_EQ(memory->write[page] == nullptr, page < 0x20 || video || colour) << std::hex << page;
        }
    }
}

}  // namespace
