// The 8080 board: memory protection, the rotated and overlaid video, the input ports, the
// shift register, the sound port, the interrupt source and init/shutdown.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/driver.h"
#include "catalogue/roms.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/boards.h"
#include "drivers/8080bw/state.h"
#include "catalogue/files.h"
#include "host/msdos.h"
#include "support.h"
#include "zip_writer.h"

namespace {

const uint8_t kPatternA[22] = {0, 0x01, 0x10, 0, 0, 0, 0x04, 0x02, 0x20, 0x40, 0, 0, 0x04, 0x08};
const uint8_t kPatternB[22] = {0, 0x01, 0x10, 0, 0, 0, 0x04, 0x02, 0x20, 0x40, 0, 0, 0, 0};

// A machine with memory and a driver record, on a cleared screen with no key held.
class Board : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_allegro_state();
        RAM = static_cast<uint8_t *>(malloc(0x10000));
        memset(RAM, 0x5A, 0x10000);
        driver = static_cast<Driver *>(calloc(1, sizeof(Driver)));
        memcpy(driver->inputs, kPatternA, 22);
        bShiftValue = bBitmap = bBitmapPrevious = 0;
        bSound1 = 0;
    }
    void TearDown() override
    {
        free(RAM);
        RAM = nullptr;
        free(driver);
        driver = nullptr;
    }
    static int pixel(int x, int y) { return getpixel(screen, x, y); }
};

// ---- Video ----

// The overlay as it appears on the screen, by screen rows and columns.
int screen_colour(int x, int y)
{
    if (y >= 32 && y <= 63)
        return 1;  // red band
    if (y >= 240 && (x <= 15 || x >= 136))
        return 3;  // white patches in the lowest 16 rows
    if (y >= 192)
        return 2;  // green band
    return 3;
}

TEST_F(Board, FillingVideoMemoryShowsTheOverlayOnEveryPixel)
{
    for (int a = 0x2400; a <= 0x43FF; a++)
        wrmem_invaders(static_cast<uint16_t>(a), 0xFF);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            ASSERT_EQ(pixel(x, y), screen_colour(x, y)) << x << "," << y;
}

TEST_F(Board, WritesAreProtectedStoredAndDrawnByAddress)
{
    struct Case {
        uint16_t address;
        uint8_t value;
        bool stored;
        int x;        // column drawn, or -1 for none
        int top;      // screen rows top..top+7 of the drawn byte
        uint8_t lit;  // pixels lit, bit 0 = bottom row
        int colour;
    };
    const Case cases[] = {
        {0x0000, 0x11, false, -1, 0, 0, 0}, {0x1FFF, 0x11, false, -1, 0, 0, 0},
        {0x2000, 0x11, true, -1, 0, 0, 0},  {0x23FF, 0x11, true, -1, 0, 0, 0},
        {0x2400, 0x01, true, 0, 248, 0x01, 3},   // column 0, byte row 0: white patch
        {0x2420, 0x80, true, 1, 248, 0x80, 3},   // column 1
        {0x2500, 0x80, true, 8, 248, 0x80, 3},   // column 8
        {0x25E0, 0x80, true, 15, 248, 0x80, 3},  // last column of the left patch
        {0x2600, 0x80, true, 16, 248, 0x80, 2},  // column 16: green
        {0x3500, 0x01, true, 136, 248, 0x01, 3}, // column 136: right patch
        {0x34E1, 0x01, true, 135, 240, 0x01, 2}, // column 135, byte row 1: green
        {0x2402, 0xA5, true, 0, 232, 0xA5, 2},   // byte row 2: green even at column 0
        {0x241F, 0xFF, true, 0, 0, 0xFF, 3},     // byte row 31: top of the screen
        {0x2418, 0xFF, true, 0, 56, 0xFF, 1},    // byte row 24: red
        {0x241B, 0x0F, true, 0, 32, 0x0F, 1},    // byte row 27: red
        {0x241C, 0xFF, true, 0, 24, 0xFF, 3},    // byte row 28: white
        {0x2407, 0xFF, true, 0, 192, 0xFF, 2},   // byte row 7: green
        {0x2408, 0xFF, true, 0, 184, 0xFF, 3},   // byte row 8: white
        {0x43FF, 0xFF, true, 255, 0, 0xFF, 3},   // last video byte
        {0x4400, 0x11, true, -1, 0, 0, 0},       {0xFFFF, 0x11, true, -1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        clear_bitmap(screen);
        for (int x = 0; x < 256; x += 1)
            for (int y = 0; y < 256; y += 1)
                putpixel(screen, x, y, 9);  // anything not drawn keeps 9
        RAM[c.address] = 0x5A;
        wrmem_invaders(c.address, c.value);
        EXPECT_EQ(RAM[c.address], c.stored ? c.value : 0x5A);
        EXPECT_EQ(rdmem_invaders(c.address), RAM[c.address]);
        int drawn = 0;
        for (int x = 0; x < 256; x++)
            for (int y = 0; y < 256; y++)
                if (pixel(x, y) != 9)
                    drawn++;
        if (c.x < 0) {
            EXPECT_EQ(drawn, 0);
            continue;
        }
        EXPECT_EQ(drawn, 8);
        for (int b = 0; b < 8; b++) {
            int y = c.top + 7 - b;
            EXPECT_EQ(pixel(c.x, y), (c.lit >> b) & 1 ? c.colour : 0) << "bit " << b;
        }
    }
}

TEST_F(Board, EveryWriteRedrawsEvenWithTheSameValue)
{
    wrmem_invaders(0x2400, 0x01);
    EXPECT_EQ(pixel(0, 255), 3);
    putpixel(screen, 0, 255, 0);
    putpixel(screen, 0, 254, 7);
    wrmem_invaders(0x2400, 0x01);
    EXPECT_EQ(pixel(0, 255), 3);
    EXPECT_EQ(pixel(0, 254), 0);
}

TEST_F(Board, Lupin3ProtectsTwoRomAreasAndHasItsOwnOverlay)
{
    struct Case {
        uint16_t address;
        bool stored;
    };
    for (Case c : {Case{0x1FFF, false}, {0x2000, true}, {0x4000, false}, {0x43FF, false},
                   {0x5FFF, false}, {0x6000, true}, {0xFFFF, true}}) {
        RAM[c.address] = 0x5A;
        wrmem_lupin3(c.address, 0x11);
        EXPECT_EQ(RAM[c.address], c.stored ? 0x11 : 0x5A) << std::hex << c.address;
    }

    for (int a = 0x2400; a <= 0x43FF; a++)
        wrmem_lupin3(static_cast<uint16_t>(a), 0xFF);
    for (int y = 0; y < 256; y++) {
        for (int x = 0; x < 256; x++) {
            int want;
            if (x >= 224)
                want = 0;  // 0x4000-0x43FF is never stored, so never drawn
            else if (((y >= 80 && y <= 87) || (y >= 56 && y <= 63)) &&
                     ((x >= 24 && x <= 103) || (x >= 120 && x <= 199)))
                want = 1;
            else
                want = 3;
            ASSERT_EQ(pixel(x, y), want) << x << "," << y;
        }
    }
    EXPECT_EQ(pixel(223, 0), 3);   // 0x3FFF
    EXPECT_EQ(pixel(0, 87), 3);    // 0x2415: column 0 is outside the strips
    EXPECT_EQ(pixel(96, 87), 1);   // 0x3015
}

// The core's direct-memory table must name exactly the pages where the bound operations are
// plain: every byte of a direct write page is stored by the write operation and draws
// nothing, and every page without a pointer holds a write that is dropped or drawn.
TEST_F(Board, DirectMemoryCoversExactlyThePlainPagesOfEachWriteMap)
{
    for (auto write : {wrmem_invaders, wrmem_lupin3, wrmem_own_board}) {
        SCOPED_TRACE(write == wrmem_invaders ? "wrmem_invaders"
                     : write == wrmem_lupin3 ? "wrmem_lupin3"
                                             : "wrmem_own_board");
        run_on_own_board(write == wrmem_own_board ? board_of("seawolf") : nullptr);
        driver->rdmem = rdmem_invaders;
        driver->wrmem = write;
        const Z80Memory *memory = board_direct_memory();
        for (int page = 0; page < 256; page++) {
            SCOPED_TRACE(testing::Message() << "page " << std::hex << page);
            EXPECT_EQ(memory->read[page], RAM + page * 256);
            clear_to_color(screen, 9);
            int plain = 0;
            for (int a = page * 256; a < page * 256 + 256; a++) {
                RAM[a] = 0x5A;
                write(static_cast<uint16_t>(a), 0xA5);
                plain += RAM[a] == 0xA5;
            }
            bool drawn = false;
            for (int y = 0; y < 256 && !drawn; y++)
                for (int x = 0; x < 256 && !drawn; x++)
                    drawn = pixel(x, y) != 9;
            if (memory->write[page]) {
                EXPECT_EQ(memory->write[page], RAM + page * 256);
                EXPECT_EQ(plain, 256);
                EXPECT_FALSE(drawn);
            } else {
                EXPECT_TRUE(plain < 256 || drawn);
            }
        }
    }

    run_on_own_board(nullptr);

    // Operations the board does not describe are left to themselves.
    driver->rdmem = nullptr;
    driver->wrmem = nullptr;
    const Z80Memory *memory = board_direct_memory();
    for (int page = 0; page < 256; page++) {
        EXPECT_EQ(memory->read[page], nullptr);
        EXPECT_EQ(memory->write[page], nullptr);
    }
}

// ---- The picture after a state load ----

// Under lupin3's overlay: white, with four red strips.
int lupin3_screen_colour(int x, int y)
{
    const bool strip_rows = (y >= 80 && y <= 87) || (y >= 56 && y <= 63);
    const bool strip_columns = (x >= 24 && x <= 103) || (x >= 120 && x <= 199);
    return strip_rows && strip_columns ? 1 : 3;
}

class StateLoad : public Board {
protected:
    TempDir dir{true};
};

// A load changes memory without drawing; the whole picture is then drawn again from it, so
// that every pixel shows its video bit under the game's overlay, and memory stays as loaded.
TEST_F(StateLoad, ThePictureIsTheLoadedVideoMemoryUnderTheGamesOverlay)
{
    struct Case {
        const char *game;
        void (*wrmem)(uint16_t, uint8_t);
        int (*colour)(int x, int y);
        int drawn_columns;  // lupin3 never draws 0x4000-0x43FF (columns 224-255)
    };
    const Case cases[] = {{"invaders", wrmem_invaders, screen_colour, 256},
                          {"lupin3", wrmem_lupin3, lupin3_screen_colour, 224}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.game);
        driver->wrmem = c.wrmem;
        // A state with a different byte at every place of a column, and a reserved block of
        // zeros, which any game loads.
        std::string file(8192, '\0');
        for (int i = 0; i < 8192; i++)
            file[i] = static_cast<char>(i * 7 + (i >> 5) * 3 + 1);
        Z80Regs regs{};
        file.append(reinterpret_cast<const char *>(&regs), sizeof regs);
        file += std::string(36, '\0');
        dir.write("kavrel.sav", file);
        // The machine before: other memory, and a picture with nothing of the state in it.
        for (int a = 0x2000; a < 0x10000; a++)
            RAM[a] = static_cast<uint8_t>(a * 5 + 0x33);
        const std::vector<uint8_t> above(RAM + 0x4000, RAM + 0x4400);
        clear_to_color(screen, 9);

        load_state_invaders();

        EXPECT_EQ(memcmp(RAM + 0x2000, file.data(), 8192), 0);
        EXPECT_EQ(memcmp(RAM + 0x4000, above.data(), above.size()), 0);
        int wrong = 0;
        std::string first;
        for (int x = 0; x < 256; x++) {
            for (int y = 0; y < 256; y++) {
                int want = 9;
                if (x < c.drawn_columns) {
                    const uint8_t value = RAM[0x2400 + 32 * x + (255 - y) / 8];
                    want = (value >> ((255 - y) % 8)) & 1 ? c.colour(x, y) : 0;
                }
                if (pixel(x, y) != want && wrong++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y);
            }
        }
        EXPECT_EQ(wrong, 0) << "first at " << first;
    }
}

// ---- Input ports ----

struct PortCase {
    std::vector<int> keys;
    int port;
    uint8_t pattern_a;
    uint8_t pattern_b;
};

TEST_F(Board, InputPortsFollowTheKeysAndTheInputBytes)
{
    const PortCase cases[] = {
        {{}, 1, 0x81, 0x81},
        {{KEY_1}, 1, 0x85, 0x85},
        {{KEY_2}, 1, 0x83, 0x83},
        {{KEY_3}, 1, 0x80, 0x80},
        {{KEY_SPACE, KEY_LEFT}, 1, 0xB1, 0xB1},
        {{KEY_LEFT, KEY_RIGHT}, 1, 0xE1, 0xE1},
        {{KEY_3, KEY_1, KEY_2, KEY_RIGHT}, 1, 0xC6, 0xC6},
        {{KEY_T, KEY_G, KEY_UP, KEY_DOWN, KEY_LCONTROL}, 1, 0x81, 0x81},
        {{}, 2, 0x00, 0x00},
        {{KEY_T}, 2, 0x04, 0x00},
        {{KEY_T, KEY_SPACE}, 2, 0x14, 0x10},
        {{KEY_RIGHT}, 2, 0x40, 0x40},
        {{KEY_LEFT}, 2, 0x20, 0x20},
        {{KEY_1, KEY_2, KEY_3, KEY_G}, 2, 0x00, 0x00},
        {{}, 4, 0x81, 0x81},
        {{KEY_LEFT}, 4, 0xC1, 0xC1},
        {{KEY_RIGHT}, 4, 0xA1, 0xA1},
        {{KEY_G}, 4, 0x89, 0x81},
        {{KEY_3, KEY_1}, 4, 0x84, 0x84},
        {{KEY_SPACE, KEY_2, KEY_T}, 4, 0x91, 0x91},
        {{}, 5, 0x00, 0x00},
        {{KEY_LEFT}, 5, 0xFF, 0xFF},
        {{KEY_RIGHT}, 5, 0x00, 0x00},
        {{KEY_RIGHT}, 6, 0xFF, 0xFF},
        {{KEY_LEFT}, 6, 0x00, 0x00},
        {{KEY_1, KEY_2, KEY_3, KEY_SPACE, KEY_LEFT, KEY_RIGHT, KEY_T, KEY_G}, 0, 0x00, 0x00},
        {{KEY_1, KEY_2, KEY_3, KEY_SPACE, KEY_LEFT, KEY_RIGHT, KEY_T, KEY_G}, 7, 0x00, 0x00},
        {{KEY_1, KEY_2, KEY_3, KEY_SPACE, KEY_LEFT, KEY_RIGHT, KEY_T, KEY_G}, 255, 0x00, 0x00},
    };
    for (const PortCase &c : cases) {
        for (int i = 0; i < KEY_MAX; i++)
            key[i] = 0;
        for (int k : c.keys)
            key[k] = 1;
        memcpy(driver->inputs, kPatternA, 22);
        EXPECT_EQ(doin_invaders(static_cast<uint8_t>(c.port)), c.pattern_a)
            << "port " << c.port << " keys " << c.keys.size();
        memcpy(driver->inputs, kPatternB, 22);
        EXPECT_EQ(doin_invaders(static_cast<uint8_t>(c.port)), c.pattern_b)
            << "pattern B, port " << c.port << " keys " << c.keys.size();
    }
}

// ---- Shift register ----

TEST_F(Board, ShiftRegisterReadsEightBitsAtTheAmountModulo32)
{
    doout_invaders(4, 0xFF);
    doout_invaders(4, 0x00);  // window 0x00FF
    for (int n = 0; n <= 33; n++) {
        doout_invaders(2, static_cast<uint8_t>(n));
        int m = n % 32;
        uint8_t want;
        if (m <= 7)
            want = static_cast<uint8_t>((1 << m) - 1);  // the top m bits of 0xFF
        else if (m <= 15)
            want = static_cast<uint8_t>(0xFF << (m - 8));
        else
            want = 0;
        EXPECT_EQ(doin_invaders(3), want) << "amount " << n;
    }
    // Reading changes nothing.
    doout_invaders(2, 3);
    EXPECT_EQ(doin_invaders(3), 0x07);
    EXPECT_EQ(doin_invaders(3), 0x07);

    // An asymmetric window: 0x3C high, 0x81 low.
    doout_invaders(4, 0x81);
    doout_invaders(4, 0x3C);
    const std::pair<int, uint8_t> asym[] = {{0, 0x3C}, {1, 0x79}, {4, 0xC8}, {7, 0x40},
                                            {8, 0x81}, {9, 0x02}, {15, 0x80}, {32, 0x3C}};
    for (auto [n, want] : asym) {
        doout_invaders(2, static_cast<uint8_t>(n));
        EXPECT_EQ(doin_invaders(3), want) << "amount " << n;
    }
}

TEST_F(Board, ShiftRegisterFromStartAndIgnoredPorts)
{
    doout_invaders(4, 0xAB);  // after start-up the low half is still 0
    doout_invaders(2, 0);
    EXPECT_EQ(doin_invaders(3), 0xAB);
    doout_invaders(2, 8);
    EXPECT_EQ(doin_invaders(3), 0x00);
    doout_invaders(2, 0x0B);
    EXPECT_EQ(bShiftValue, 11);

    for (uint8_t port : {0, 1, 5, 6, 7, 255})
        doout_invaders(port, 0x5F);
    EXPECT_EQ(bShiftValue, 11);
    EXPECT_EQ(bBitmap, 0xAB);
    EXPECT_EQ(bBitmapPrevious, 0x00);
    EXPECT_EQ(bSound1, 0);
}

// ---- Sound port ----

struct SoundLog {
    static inline std::vector<std::string> events;
    static std::string name(SAMPLE *s)
    {
        if (s == saucer) return "saucer";
        if (s == shot) return "shot";
        if (s == basehit) return "basehit";
        if (s == invaderhit) return "invaderhit";
        if (s == bonus) return "bonus";
        return "?";
    }
    static void play(SAMPLE *s, int volume, int pan, int frequency, int loop)
    {
        events.push_back("play " + name(s) + " " + std::to_string(volume) + " " +
                         std::to_string(pan) + " " + std::to_string(frequency) + " " +
                         std::to_string(loop));
    }
    static void stop(SAMPLE *s) { events.push_back("stop " + name(s)); }
};

class SoundPort : public Board {
protected:
    void SetUp() override
    {
        Board::SetUp();
        saved_play_ = host_play_sample;
        saved_stop_ = host_stop_sample;
        host_play_sample = SoundLog::play;
        host_stop_sample = SoundLog::stop;
        // Stand-ins: the recorder never touches them.
        static char fake[5];
        saucer = reinterpret_cast<SAMPLE *>(&fake[0]);
        shot = reinterpret_cast<SAMPLE *>(&fake[1]);
        basehit = reinterpret_cast<SAMPLE *>(&fake[2]);
        invaderhit = reinterpret_cast<SAMPLE *>(&fake[3]);
        bonus = reinterpret_cast<SAMPLE *>(&fake[4]);
        kavrel_volume = 255;
        sound_enable = 1;
        SoundLog::events.clear();
    }
    void TearDown() override
    {
        host_play_sample = saved_play_;
        host_stop_sample = saved_stop_;
        saucer = shot = basehit = invaderhit = bonus = nullptr;
        kavrel_volume = 0;
        sound_enable = 0;
        Board::TearDown();
    }
    std::vector<std::string> write(std::initializer_list<uint8_t> values)
    {
        SoundLog::events.clear();
        for (uint8_t v : values)
            doout_invaders(3, v);
        return SoundLog::events;
    }
    void (*saved_play_)(SAMPLE *, int, int, int, int) = nullptr;
    void (*saved_stop_)(SAMPLE *) = nullptr;
};

using Events = std::vector<std::string>;

TEST_F(SoundPort, SamplesStartOnRisingBitsAndTwoStopOnFallingBits)
{
    EXPECT_EQ(write({0x01, 0x01}), (Events{"play saucer 255 128 1000 1"}));
    EXPECT_EQ(write({0x00}), (Events{"stop saucer"}));
    EXPECT_EQ(write({0x02, 0x00, 0x02}),
              (Events{"play shot 255 128 1000 0", "play shot 255 128 1000 0"}));
    EXPECT_EQ(write({0x00, 0x1F}),
              (Events{"play saucer 255 128 1000 1", "play shot 255 128 1000 0",
                      "play basehit 255 128 1000 0", "play invaderhit 255 128 1000 0",
                      "play bonus 255 128 1000 0"}));
    // Everything falls: only the saucer and the base explosion are cut off, in that order.
    EXPECT_EQ(write({0x00}), (Events{"stop saucer", "stop basehit"}));
    EXPECT_EQ(write({0x04, 0x00}), (Events{"play basehit 255 128 1000 0", "stop basehit"}));
    EXPECT_EQ(write({0xE0, 0xE1}), (Events{"play saucer 255 128 1000 1"}));
    EXPECT_EQ(bSound1, 0xE1);
    // Bits rising and falling in one write: stops and starts in bit order.
    EXPECT_EQ(write({0x04}), (Events{"stop saucer", "play basehit 255 128 1000 0"}));
}

TEST_F(SoundPort, WithoutSoundOnlyTheLatchChanges)
{
    sound_enable = 0;
    EXPECT_EQ(write({0x1F, 0x00, 0x1F}), Events{});
    EXPECT_EQ(bSound1, 0x1F);
    // Turning sound on later: bit 0 already latched, so only new rises start anything.
    sound_enable = 1;
    EXPECT_EQ(write({0x1E}), (Events{"stop saucer"}));
}

TEST_F(SoundPort, SamplesThatDidNotLoadStaySilent)
{
    shot = nullptr;
    basehit = nullptr;
    EXPECT_EQ(write({0x07, 0x00}), (Events{"play saucer 255 128 1000 1", "stop saucer"}));
}

// ---- Interrupt source ----

TEST_F(Board, TicksAlternateTheVectorAndTwoTicksMergeIntoOneRequest)
{
    IType = 1;
    IFlag = 0;
    NMI_invaders();
    EXPECT_EQ(IType.load(), 2);
    EXPECT_EQ(IFlag.load(), 1);
    EXPECT_EQ(interrupt_invaders(), 0x0010);
    NMI_invaders();
    EXPECT_EQ(IType.load(), 1);
    EXPECT_EQ(interrupt_invaders(), 0x0008);
    // Two ticks before one poll: the toggle is back where it was, the vector repeats.
    NMI_invaders();
    NMI_invaders();
    EXPECT_EQ(IType.load(), 1);
    EXPECT_EQ(IFlag.load(), 1);
    EXPECT_EQ(interrupt_invaders(), 0x0008);
    // The poll does not clear the request (the core does).
    EXPECT_EQ(IFlag.load(), 1);
}

// ---- Life cycle ----

class Lifecycle : public Board {
protected:
    TempDir dir{true};
    void write_invaders_roms(int files = 4)
    {
        for (int i = 0; i < files; i++)
            dir.write(std::string("roms/") + invadersRom[i].filename,
                      std::string(0x800, static_cast<char>(0x10 + i)));
    }
    // Starts the board with sound and gives the length of the sample in each slot, in the
    // order of the sound bits (0 for an empty slot). A sample that does not load is silent:
    // nothing is printed.
    std::vector<unsigned long> sample_lengths_after_init()
    {
        free(RAM);
        RAM = nullptr;
        write_invaders_roms();
        sound_enable = 1;
        testing::internal::CaptureStdout();
        EXPECT_EQ(init_invaders(invadersRom), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        std::vector<unsigned long> lengths;
        for (SAMPLE *slot : {saucer, shot, basehit, invaderhit, bonus})
            lengths.push_back(slot ? slot->len : 0);
        shutdown_invaders();
        return lengths;
    }
    void TearDown() override
    {
        sound_enable = 0;
        Board::TearDown();
    }
};

// A minimal 8-bit mono PCM WAV file of `frames` samples (a multiple of 4).
std::string tiny_wav(uint32_t frames = 4)
{
    std::string w = "RIFF";
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) w += static_cast<char>(v >> (8 * i)); };
    auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; i++) w += static_cast<char>(v >> (8 * i)); };
    u32(36 + frames);
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(11025);
    u32(11025);
    u16(1);
    u16(8);
    w += "data";
    u32(frames);
    for (uint32_t i = 0; i < frames; i += 4)
        w += std::string("\x80\xff\x80\x00", 4);
    return w;
}

TEST_F(Lifecycle, InitLoadsRomsSetsPaletteAndResetsRegisters)
{
    free(RAM);
    RAM = nullptr;
    write_invaders_roms();
    PALETTE black;
    for (int i = 0; i < 256; i++)
        black[i] = RGB{0, 0, 0, 0};
    set_palette(black);
    memset(&invadersRegs, 0xEE, sizeof invadersRegs);

    ASSERT_EQ(init_invaders(invadersRom), 0);
    ASSERT_NE(RAM, nullptr);
    EXPECT_EQ(RAM[0x0000], 0x10);
    EXPECT_EQ(RAM[0x1FFF], 0x13);
    RGB c;
    get_color(1, &c);
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b}), (std::vector<int>{63, 0, 0}));
    get_color(2, &c);
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b}), (std::vector<int>{0, 63, 0}));
    get_color(3, &c);
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b}), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ(invadersRegs.PC.W, 0x0000);
    EXPECT_EQ(invadersRegs.SP.W, 0xF000);
    EXPECT_EQ(invadersRegs.IFF, 0);
    EXPECT_EQ(invadersRegs.AF.W | invadersRegs.BC.W | invadersRegs.HL.W | invadersRegs.IX.W, 0);
    EXPECT_EQ(saucer, nullptr);  // no sound asked for
    shutdown_invaders();
    EXPECT_EQ(RAM, nullptr);
}

TEST_F(Lifecycle, MemoryStartsZeroFilledWhereNoRomImageReaches)
{
    // The fixture's memory, full of 0x5A, goes back to the heap first, so that a new block
    // that was not cleared would most likely show it again.
    free(RAM);
    RAM = nullptr;
    for (const char *f : {"invaders.h", "invaders.g", "invaders.f"})
        dir.write(std::string("roms/invaders/") + f, "");  // an empty ROM image...
    dir.write("roms/invaders/invaders.e", std::string(0x10, '\x77'));  // ...but for 16 bytes
    ASSERT_EQ(init_invaders(invadersRom), 0);
    int nonzero = 0;
    for (int a = 0; a < 0x10000; a++)
        if (a < 0x1800 || a >= 0x1810)
            nonzero += RAM[a] != 0;
    EXPECT_EQ(nonzero, 0);
    EXPECT_EQ(RAM[0x1800], 0x77);
    EXPECT_EQ(RAM[0x180F], 0x77);
    shutdown_invaders();
}

TEST_F(Lifecycle, MissingRomFreesMemoryAndSetsNothingUp)
{
    free(RAM);
    RAM = nullptr;
    write_invaders_roms(3);
    PALETTE black;
    for (int i = 0; i < 256; i++)
        black[i] = RGB{0, 0, 0, 0};
    set_palette(black);
    sound_enable = 1;
    dir.write("samples/invaders/0.wav", tiny_wav());
    testing::internal::CaptureStdout();
    EXPECT_EQ(init_invaders(invadersRom), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to open 'invaders/invaders.e'.\n");
    EXPECT_EQ(RAM, nullptr);
    RGB c;
    get_color(3, &c);
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(saucer, nullptr);
    EXPECT_EQ(kavrel_volume, 0);
}

TEST_F(Lifecycle, SoundLoadsWhatIsThereAndReleasesIt)
{
    free(RAM);
    RAM = nullptr;
    write_invaders_roms();
    sound_enable = 1;
    // 2.wav is missing and 3.wav is not a sample: those slots stay empty.
    for (const char *f : {"0.wav", "1.wav", "9.wav"})
        dir.write(std::string("samples/invaders/") + f, tiny_wav());
    dir.write("samples/invaders/3.wav", "not a wave file");
    ASSERT_EQ(init_invaders(invadersRom), 0);
    EXPECT_NE(saucer, nullptr);
    EXPECT_NE(shot, nullptr);
    EXPECT_EQ(basehit, nullptr);
    EXPECT_EQ(invaderhit, nullptr);
    EXPECT_NE(bonus, nullptr);
    EXPECT_EQ(kavrel_volume, 255);
    doout_invaders(3, 0x1F);  // the real player, with two empty slots
    doout_invaders(3, 0x00);
    shutdown_invaders();
    EXPECT_EQ(RAM, nullptr);
    EXPECT_EQ(saucer, nullptr);
    EXPECT_EQ(bonus, nullptr);
}

// Each sample is looked for as a ROM image is: the loose file, then any letter case, then a
// member of samples/invaders.zip. The sample lengths tell which file each slot holds.
TEST_F(Lifecycle, SamplesAreFoundLooseInAnyCaseOrInTheArchive)
{
    dir.write("samples/invaders/0.wav", tiny_wav(4));
    dir.write("samples/invaders/2.WAV", tiny_wav(8));
    // Stored, so that 9.wav's last byte can be damaged: a WAV file still, but its CRC fails.
    const std::string bonus_wav = tiny_wav(24);
    write_zip(dir.path() + "/samples/invaders.zip",
              {{"0.wav", tiny_wav(12)}, {"sounds/1.WAV", tiny_wav(16)}, {"2.wav", tiny_wav(20)}, {"9.wav", bonus_wav}},
              true);
    std::string archive = dir.read("samples/invaders.zip");
    archive[archive.find(bonus_wav) + bonus_wav.size() - 1] ^= 0x40;
    dir.write("samples/invaders.zip", archive);

    // 0: the loose file before the member; 1: a member in a folder, in another case; 2: another
    // case before the member; 3: nowhere; 9: bad CRC.
    EXPECT_EQ(sample_lengths_after_init(), (std::vector<unsigned long>{4, 16, 8, 0, 0}));
}

// A loose sample is read whole, up to the cap of an archive member; a larger one is silent like
// a missing one, refused from its size without a byte read (a sparse 1 GB file would otherwise
// take seconds and a gigabyte of memory).
TEST_F(Lifecycle, SamplesLargerThanTheCapAreSilentAndNotRead)
{
    dir.write("samples/invaders/0.wav", "");
    std::filesystem::resize_file(dir.path() + "/samples/invaders/0.wav", uintmax_t{1} << 30);
    dir.write("samples/invaders/1.wav", tiny_wav(8));
    dir.write("samples/invaders/2.wav", "");
    std::filesystem::resize_file(dir.path() + "/samples/invaders/2.wav", max_archive_member + 1);
    FileIoCounter io;
    EXPECT_EQ(sample_lengths_after_init(), (std::vector<unsigned long>{0, 8, 0, 0, 0}));
    EXPECT_LT(io.reads, 10) << "reading the large ones takes thousands";
}

// All five samples from samples/invaders.zip: one opening of the archive.
TEST_F(Lifecycle, SamplesComeFromOneOpeningOfTheArchive)
{
    write_zip(dir.path() + "/samples/invaders.zip", {{"0.wav", tiny_wav(4)}, {"1.wav", tiny_wav(8)},
                                                     {"2.wav", tiny_wav(12)}, {"3.wav", tiny_wav(16)},
                                                     {"9.wav", tiny_wav(20)}});
    FileIoCounter io;
    EXPECT_EQ(sample_lengths_after_init(), (std::vector<unsigned long>{4, 8, 12, 16, 20}));
    EXPECT_EQ(io.opens["samples/invaders.zip"], 1);
}

TEST_F(Lifecycle, BrokenSampleArchiveIsSilent)
{
    dir.write("samples/invaders/1.wav", tiny_wav(8));
    dir.write("samples/invaders.zip", "not a zip archive");
    EXPECT_EQ(sample_lengths_after_init(), (std::vector<unsigned long>{0, 8, 0, 0, 0}));
}

}  // namespace

namespace {

// The host timer and the core's own tick call the handler at the same moment: every flip of
// the toggle must count.
TEST(BoardThreads, ConcurrentTicksLoseNoFlip)
{
    IType = 1;
    std::thread a([] {
        for (int i = 0; i < 100001; i++)
            NMI_invaders();
    });
    std::thread b([] {
        for (int i = 0; i < 100000; i++)
            NMI_invaders();
    });
    a.join();
    b.join();
    EXPECT_EQ(IType.load(), 2);  // an odd number of flips in all
    EXPECT_EQ(IFlag.load(), 1);
}

}  // namespace
