// The emulated board end to end: the board test program (tests/e2e/boardtest) runs as the
// invaders ROM set under the real program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "harness.h"
#include "texts.h"

using namespace e2e;

namespace {

const Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kWhite{255, 255, 255};

// Screen rows of a byte row: 8 rows ending at 255 - 8 * row.
int mid_y(int byte_row)
{
    return 255 - 8 * byte_row - 4;
}

// Reads the value a bit display of the program shows in a byte row (bit i in columns 64+8i..).
int shown(const Image &img, int byte_row)
{
    int v = 0;
    for (int bit = 0; bit < 8; bit++)
        if (!(img.at(64 + 8 * bit + 2, mid_y(byte_row)) == kBlack))
            v |= 1 << bit;
    return v;
}

enum Row { kRst1 = 30, kRst2 = 28, kPort1 = 22, kPort2 = 20, kPort4 = 12, kPresses = 10, kSound = 4 };

// Checks the parts of the picture that never change: the fixed pattern over the overlay zones
// and the sprite drawn through the shift register.
void expect_static_picture(const Image &img)
{
    ASSERT_EQ(img.width, 256);
    ASSERT_EQ(img.height, 256);
    // Byte row 0 fully lit: white patch, green band, white patch.
    for (int x = 0; x < 256; x++) {
        Rgb want = (x <= 15 || x >= 136) ? kWhite : kGreen;
        for (int y = 248; y <= 255; y++)
            ASSERT_EQ(img.at(x, y), want) << x << "," << y;
        // Byte row 1 holds 0x55: bits 0, 2, 4, 6 lit (rows 247, 245, 243, 241).
        ASSERT_EQ(img.at(x, 247), want) << x;
        ASSERT_EQ(img.at(x, 246), kBlack) << x;
    }
    // The bars at both edges, through the green, white, red and white zones.
    for (int x : {0, 3, 252, 255}) {
        for (int y = 0; y <= 239; y++) {
            Rgb want = y >= 192 ? kGreen : (y >= 32 && y <= 63) ? kRed : kWhite;
            ASSERT_EQ(img.at(x, y), want) << x << "," << y;
        }
    }
    ASSERT_EQ(img.at(4, 100), kBlack);
    // The sprite 0xB7 shifted by n: byte row 26 (screen rows 40-47) holds the low byte,
    // byte row 27 (rows 32-39) the high byte, in red.
    for (int n = 0; n < 8; n++) {
        const int word = 0xB7 << n;
        for (int bit = 0; bit < 16; bit++) {
            int y = bit < 8 ? 47 - bit : 39 - (bit - 8);
            Rgb want = (word >> bit) & 1 ? kRed : kBlack;
            ASSERT_EQ(img.at(64 + 8 * n + 1, y), want) << "amount " << n << " bit " << bit;
        }
    }
}

class BoardProgram : public ::testing::Test {
protected:
    void SetUp() override { install_board_program(dir, KAVREL_BOARDTEST_BIN); }

    std::unique_ptr<Kavrel> start(std::vector<std::string> args = {"invaders"})
    {
        auto k = std::make_unique<Kavrel>(dir, args, &x);
        EXPECT_TRUE(k->wait_window()) << k->output() << k->errors();
        return k;
    }

    // Takes screenshots until one satisfies the condition; returns the last one.
    static Image wait_screen(Kavrel &k, const std::function<bool(const Image &)> &ok, int timeout_ms = 5000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        Image img;
        do {
            img = k.screenshot();
            if (!img.empty() && ok(img))
                return img;
            sleep_ms(50);
        } while (std::chrono::steady_clock::now() < deadline);
        return img;
    }

    static void quit(Kavrel &k)
    {
        k.hold_key("Escape");
        Exit e = k.wait(10000);
        EXPECT_TRUE(e.exited) << "signal " << e.signal << (e.timed_out ? " (timed out)" : "");
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(k.output(), kBanner);
    }

    XServer x;
    WorkDir dir;
};

TEST_F(BoardProgram, BootsDrawsAndTakesInterruptsOnBothVectors)
{
    auto k = start();
    Image img = wait_screen(*k, [](const Image &i) { return shown(i, kPort1) == 0x81; });
    expect_static_picture(img);
    EXPECT_EQ(shown(img, kPort1), 0x81);
    EXPECT_EQ(shown(img, kPort2), 0x00);
    EXPECT_EQ(shown(img, kPort4), 0x81);
    EXPECT_EQ(shown(img, kPresses), 0x00);
    // Both interrupt counters keep moving.
    const int rst1 = shown(img, kRst1), rst2 = shown(img, kRst2);
    Image later = wait_screen(*k, [&](const Image &i) {
        return shown(i, kRst1) != rst1 && shown(i, kRst2) != rst2;
    });
    EXPECT_NE(shown(later, kRst1), rst1);
    EXPECT_NE(shown(later, kRst2), rst2);
    quit(*k);
}

TEST_F(BoardProgram, GameKeysReachTheInputPorts)
{
    auto k = start();
    struct Case {
        const char *keysym;
        int port1, port2, port4;
    };
    const Case cases[] = {
        {"1", 0x85, 0x00, 0x85},     {"3", 0x80, 0x00, 0x80},    {"space", 0x91, 0x10, 0x91},
        {"Left", 0xA1, 0x20, 0xC1},  {"Right", 0xC1, 0x40, 0xA1}, {"t", 0x81, 0x04, 0x81},
        {"g", 0x81, 0x00, 0x89},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keysym);
        k->key_down(c.keysym);
        Image held = wait_screen(*k, [&](const Image &i) {
            return shown(i, kPort1) == c.port1 && shown(i, kPort2) == c.port2 && shown(i, kPort4) == c.port4;
        });
        k->key_up(c.keysym);
        EXPECT_EQ(shown(held, kPort1), c.port1);
        EXPECT_EQ(shown(held, kPort2), c.port2);
        EXPECT_EQ(shown(held, kPort4), c.port4);
        Image released = wait_screen(*k, [](const Image &i) {
            return shown(i, kPort1) == 0x81 && shown(i, kPort2) == 0 && shown(i, kPort4) == 0x81;
        });
        EXPECT_EQ(shown(released, kPort1), 0x81);
    }
    // The one press of 1 above was counted once.
    EXPECT_EQ(shown(k->screenshot(), kPresses), 1);
    quit(*k);
}

TEST_F(BoardProgram, F12WritesASnapshotOfThePicture)
{
    auto k = start();
    wait_screen(*k, [](const Image &i) { return shown(i, kPort1) == 0x81; });
    k->hold_key("F12");
    for (int i = 0; i < 100 && !dir.exists("snap0000.bmp"); i++)
        sleep_ms(50);
    sleep_ms(300);  // let the file be written out
    quit(*k);
    // Holding the key may have written several files; the first is checked.
    ASSERT_TRUE(dir.exists("snap0000.bmp"));
    Image snap = load_image(dir.path() + "/snap0000.bmp");
    expect_static_picture(snap);
    EXPECT_EQ(shown(snap, kPort1), 0x81);
    EXPECT_EQ(shown(snap, kPort4), 0x81);
    // An 8-bit BMP with a palette.
    std::string header = dir.read("snap0000.bmp").substr(0, 30);
    ASSERT_EQ(header.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(header[28]), 8);
}

TEST_F(BoardProgram, F5SavesAndF6RestoresTheMachine)
{
    auto k = start();
    wait_screen(*k, [](const Image &i) { return shown(i, kPort1) == 0x81; });
    k->hold_key("1");
    EXPECT_EQ(shown(wait_screen(*k, [](const Image &i) { return shown(i, kPresses) == 1; }), kPresses), 1);

    k->hold_key("F5");
    for (int i = 0; i < 100 && dir.size("kavrel.sav") != 8254; i++)
        sleep_ms(50);
    EXPECT_EQ(dir.size("kavrel.sav"), 8254);

    k->hold_key("1");
    EXPECT_EQ(shown(wait_screen(*k, [](const Image &i) { return shown(i, kPresses) == 2; }), kPresses), 2);

    k->hold_key("F6");
    Image restored = wait_screen(*k, [](const Image &i) { return shown(i, kPresses) == 1; });
    EXPECT_EQ(shown(restored, kPresses), 1);
    expect_static_picture(restored);
    quit(*k);
}

TEST_F(BoardProgram, PFreezesThePictureUntilAnotherKey)
{
    auto k = start();
    Image before = wait_screen(*k, [](const Image &i) { return shown(i, kPort1) == 0x81; });
    // The picture is alive before the pause...
    const int rst1 = shown(before, kRst1);
    ASSERT_NE(shown(wait_screen(*k, [&](const Image &i) { return shown(i, kRst1) != rst1; }), kRst1), rst1);
    EXPECT_EQ(paused_pixels(before), 0);

    k->hold_key("p");
    Image paused = wait_screen(*k, [](const Image &i) { return paused_pixels(i) > 40; });
    EXPECT_GT(paused_pixels(paused), 40);
    // ...and stands still during it.
    sleep_ms(400);
    Image still = k->screenshot();
    EXPECT_TRUE(still.same_pixels(paused));

    k->hold_key("a");
    Image resumed = wait_screen(*k, [](const Image &i) { return paused_pixels(i) == 0; });
    EXPECT_EQ(paused_pixels(resumed), 0);
    expect_static_picture(resumed);
    const int frozen = shown(resumed, kRst1);
    EXPECT_NE(shown(wait_screen(*k, [&](const Image &i) { return shown(i, kRst1) != frozen; }), kRst1), frozen);
    quit(*k);
}

TEST_F(BoardProgram, SoundWithOurSamplesAndWithoutAny)
{
    for (bool samples : {true, false}) {
        SCOPED_TRACE(samples ? "samples present" : "samples missing");
        if (samples)
            for (const char *f : {"0.wav", "1.wav", "2.wav", "3.wav", "9.wav"})
                dir.copy_in(std::string(KAVREL_BUILD_DIR) + "/samples/invaders/" + f,
                            std::string("samples/invaders/") + f);
        else
            std::filesystem::remove_all(dir.path() + "/samples");
        auto k = start({"invaders", "-sound"});
        // Let the program step the sound port for a while.
        Image img = wait_screen(*k, [](const Image &i) { return shown(i, kSound) != 0x01; }, 8000);
        ASSERT_TRUE(k->running()) << k->output() << k->errors();
        expect_static_picture(img);
        quit(*k);
    }
}

}  // namespace
