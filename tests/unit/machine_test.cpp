// The emulated boards one frame at a time (machine/machine.h): the board test program loaded
// as a game, its frames, a second game after a first, and loads that fail.
#include <gtest/gtest.h>

#include <allegro.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/driver.h"
#include "catalogue/roms.h"
#include "drivers/8080bw/8080bw.h"
#include "host/canvas.h"
#include "machine/machine.h"
#include "support.h"

namespace {

#ifdef KAVREL_BOARDTEST_BIN
std::string board_program()
{
    std::ifstream in(KAVREL_BOARDTEST_BIN, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    image.resize(0x2000, '\0');
    return image;
}

// The board test program as the ROM images of `game` (each image's part of the program), in
// roms/ of `dir`.
void install_board_program(const TempDir &dir, const char *game)
{
    const std::string image = board_program();
    const RomEntry *roms = gameList[find_game(game)].roms;
    for (int i = 0; i < roms[0].count; i++)
        dir.write(std::string("roms/") + roms[i].filename,
                  image.substr(static_cast<size_t>(roms[i].offset), static_cast<size_t>(roms[i].length)));
}

// A value the board test program shows as bits in `byte_row` (bit i: columns 64+8i to 69+8i).
int bit_display(const std::vector<uint32_t> &picture, int byte_row)
{
    const int y = 255 - 8 * byte_row - 4;
    int v = 0;
    for (int bit = 0; bit < 8; bit++)
        if (picture[static_cast<size_t>(y) * 256 + static_cast<size_t>(64 + 8 * bit + 2)] != 0)
            v |= 1 << bit;
    return v;
}

std::vector<std::vector<uint32_t>> run_frames(int n)
{
    std::vector<std::vector<uint32_t>> pictures;
    for (int i = 0; i < n; i++) {
        machine_run_frame();
        pictures.push_back(machine_picture());
    }
    return pictures;
}

TEST(FrameStep, TheBoardTestProgramRunsFrameByFrameAtTheArcadeTiming)
{
    TempDir dir;
    install_board_program(dir, "invaders");
    BITMAP *program_canvas = canvas;
    ASSERT_FALSE(machine_load("invaders", dir.path() + "/roms", {.sound = true}));
    ASSERT_EQ(machine_width(), 256);
    ASSERT_EQ(machine_height(), 256);
    ASSERT_NE(canvas, program_canvas);  // the board draws on a picture of its own

    // The program clears video memory with interrupts disabled for its first frames; from
    // then on it takes one RST 1 and one RST 2 a frame and counts them in work RAM. A coin held
    // for three frames is counted once, and shown.
    auto count = [](uint16_t address) { return RAM[address] | RAM[address + 1] << 8; };
    int rst1 = 0, rst2 = 0;
    for (int frame = 1; frame <= 40; frame++) {
        FrameInputs held;
        held.held[KEY_3] = frame >= 25 && frame < 28;
        machine_set_inputs(held);
        machine_run_frame();
        ASSERT_EQ(machine_picture().size(), 256u * 256u);
        if (frame > 15) {
            EXPECT_EQ(count(0x2000), rst1 + 1) << "frame " << frame;
            EXPECT_EQ(count(0x2002), rst2 + 1) << "frame " << frame;
        }
        rst1 = count(0x2000);
        rst2 = count(0x2002);
        const size_t samples = machine_sound().size();
        EXPECT_TRUE(samples == 740 || samples == 741) << samples;
    }
    EXPECT_EQ(RAM[0x200B], 1);
    EXPECT_EQ(bit_display(machine_picture(), 8), 1);
    // The bottom byte row is 0xFF across: the overlay's white, green and white zones.
    const std::vector<uint32_t> &picture = machine_picture();
    EXPECT_EQ(picture[255 * 256 + 10], 0xFFFFFFu);
    EXPECT_EQ(picture[255 * 256 + 100], 0x00FF00u);
    EXPECT_EQ(picture[255 * 256 + 250], 0xFFFFFFu);
    machine_unload();
    EXPECT_EQ(canvas, program_canvas);
}

TEST(FrameStep, ASecondGameAfterAnotherGivesTheFramesOfAFirstLoad)
{
    TempDir dir;
    install_board_program(dir, "invaders");
    install_board_program(dir, "sitv");
    const std::string roms = dir.path() + "/roms";
    ASSERT_FALSE(machine_load("invaders", roms, {}));
    const auto first = run_frames(30);

    // Another game, left with a coin held and the shift register and sound port written.
    ASSERT_FALSE(machine_load("sitv", roms, {}));
    run_frames(20);
    FrameInputs coin;
    coin.held[KEY_3] = true;
    machine_set_inputs(coin);
    run_frames(7);

    ASSERT_FALSE(machine_load("invaders", roms, {}));
    const auto again = run_frames(30);
    machine_unload();
    EXPECT_TRUE(first == again);
}

TEST(FrameStep, AFailingLoadReturnsTheMessageAndLeavesNothingLoaded)
{
    TempDir dir;
    dir.write("roms/invaders/invaders.h", std::string(0x800, '\0'));
    dir.write("roms/sitv.zip", "not an archive");
    BITMAP *program_canvas = canvas;
    struct Case {
        const char *game;
        std::string message;
    };
    const Case cases[] = {
        {"nosuchgame", "Game not supported\r\n"},
        {"invaders", "Unable to open 'invaders/invaders.g'.\nAn error occured Initializing driver\r\n"},
        {"sitv", "Unable to read '" + dir.path() +
                     "/roms/sitv.zip': Not a zip archive.\r\nAn error occured Initializing driver\r\n"},
    };
    for (const Case &c : cases) {
        const Failure failure = machine_load(c.game, dir.path() + "/roms", {});
        EXPECT_EQ(failure.message, c.message) << c.game;
        EXPECT_FALSE(machine_loaded());
        EXPECT_EQ(canvas, program_canvas);
        machine_run_frame();  // nothing to run
    }
}
#endif

}  // namespace
