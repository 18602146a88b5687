// Colour memory on the games' own boards ("-board"): our colour-memory test programs, installed
// as schaser's and rollingc's ROM sets, light every pixel and give every cell a colour code;
// the window and the snapshot show each cell in its code's colour, and a state saved with F5
// brings the colours back with F6 after the program has changed them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "texts.h"

using namespace e2e;

namespace {

struct ColourProgram {
    const char *game;
    const char *binary;
    std::vector<RomFile> roms;
    unsigned undecoded, offset;  // the colour byte of video byte V: (V & ~undecoded) + offset
    Rgb colours[8];              // the colour of each code (its low three bits)
};

const ColourProgram kSchaser{
    "schaser",
    KAVREL_BUILD_DIR "/colschaser.bin",
    {{"schaser/rt13.bin", 0x0000, 0x400},
     {"schaser/rt14.bin", 0x0400, 0x400},
     {"schaser/rt15.bin", 0x0800, 0x400},
     {"schaser/rt16.bin", 0x0C00, 0x400},
     {"schaser/rt17.bin", 0x1000, 0x400},
     {"schaser/rt18.bin", 0x1400, 0x400},
     {"schaser/rt19.bin", 0x1800, 0x400},
     {"schaser/rt20.bin", 0x1C00, 0x400},
     {"schaser/rt21.bin", 0x4000, 0x400},
     {"schaser/rt22.bin", 0x4400, 0x400}},
    0x0060,
    0xA000,
    // bit 0 red, bit 1 green, bit 2 blue
    {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}},
};

const ColourProgram kRollingc{
    "rollingc",
    KAVREL_BUILD_DIR "/colrollingc.bin",
    {{"rollingc/rc01.bin", 0x0000, 0x400},
     {"rollingc/rc02.bin", 0x0400, 0x400},
     {"rollingc/rc03.bin", 0x0800, 0x400},
     {"rollingc/rc04.bin", 0x0C00, 0x400},
     {"rollingc/rc05.bin", 0x1000, 0x400},
     {"rollingc/rc06.bin", 0x1400, 0x400},
     {"rollingc/rc07.bin", 0x1800, 0x400},
     {"rollingc/rc08.bin", 0x1C00, 0x400},
     {"rollingc/rc09.bin", 0x4000, 0x800},
     {"rollingc/rc10.bin", 0x4800, 0x800},
     {"rollingc/rc11.bin", 0x5000, 0x800},
     {"rollingc/rc12.bin", 0x5800, 0x800}},
    0x00E0,
    0x8000,
    // bit 0 blue, bit 1 green, bit 2 red
    {{0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255}, {255, 0, 0}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255}},
};

// The colour the program gives the pixel (x, y) of the turned picture when its codes start at
// `base`: every pixel is lit, in the colour of its cell's code.
Rgb expected(const ColourProgram &p, int base, int x, int y)
{
    const unsigned video = 0x2400 + 32 * x + (255 - y) / 8;
    const unsigned colour_byte = (video & ~p.undecoded) + p.offset;
    const int code = (base + static_cast<int>(colour_byte & 0xFF) + static_cast<int>(colour_byte >> 8)) & 0x0F;
    return p.colours[code & 7];
}

// The pixels of a 224 x 256 picture that differ from the program's colours with `base`.
int wrong_pixels(const Image &img, const ColourProgram &p, int base)
{
    if (img.width != 224 || img.height != 256)
        return -1;
    int wrong = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 224; x++)
            wrong += !(img.at(x, y) == expected(p, base, x, y));
    return wrong;
}

class ColourMemory : public ::testing::TestWithParam<const ColourProgram *> {
protected:
    XServer x{640, 640};
    WorkDir dir;
};

TEST_P(ColourMemory, EachCellShowsItsCodesColourAndAStateBringsTheColoursBack)
{
    const ColourProgram &p = *GetParam();
    install_program(dir, p.binary, p.roms);
    Kavrel k(dir, {p.game, "-board"}, &x);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    auto shows = [&](int base) { return [&p, base](const Image &i) { return wrong_pixels(i, p, base) == 0; }; };
    EXPECT_EQ(wrong_pixels(wait_screen(k, shows(0)), p, 0), 0);
    // A few places by hand: the cell of video byte 0x2400 (bottom left), a cell one further up.
    const Image shown = k.screenshot();
    EXPECT_EQ(shown.at(0, 255), expected(p, 0, 0, 255));
    EXPECT_EQ(shown.at(0, 247), expected(p, 0, 0, 247));

    // The snapshot is the picture as drawn, colours and all.
    k.hold_key("F12");
    for (int i = 0; i < 100 && !dir.exists("snap0000.bmp"); i++)
        sleep_ms(50);
    sleep_ms(300);
    ASSERT_TRUE(dir.exists("snap0000.bmp"));
    EXPECT_EQ(wrong_pixels(load_image(dir.path() + "/snap0000.bmp"), p, 0), 0);

    // F5 saves the colours; a coin makes the program change every code; F6 brings them back.
    k.hold_key("F5");
    for (int i = 0; i < 100 && dir.size("kavrel.sav") <= 8254; i++)
        sleep_ms(50);
    EXPECT_GT(dir.size("kavrel.sav"), 8254);
    k.hold_key("3");
    EXPECT_EQ(wrong_pixels(wait_screen(k, shows(1)), p, 1), 0);
    k.hold_key("F6");
    EXPECT_EQ(wrong_pixels(wait_screen(k, shows(0)), p, 0), 0);

    k.hold_key("Escape");
    const Exit e = k.wait(10000);
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(k.output(), kBanner);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ColourMemory, ::testing::Values(&kSchaser, &kRollingc),
                         [](const ::testing::TestParamInfo<const ColourProgram *> &info) {
                             return std::string(info.param->game);
                         });

}  // namespace
