// The emulated boards one frame at a time (machine/machine.h): the board test program loaded
// as a game, its frames, a second game after a first, and loads that fail.
#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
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

#ifdef KAVREL_TEST_PROGRAM_DIR
// One of the board test programs ("boardtest"), as an 8 KiB ROM image.
std::string board_program(const std::string &program)
{
    std::ifstream in(KAVREL_TEST_PROGRAM_DIR "/" + program + ".bin", std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    image.resize(0x2000, '\0');
    return image;
}

// A board test program as the ROM images of `game` (each image's part of the program), in
// roms/ of `dir`.
void install_board_program(const TempDir &dir, const char *game, const std::string &program = "boardtest")
{
    const std::string image = board_program(program);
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

// Every test leaves nothing loaded, whatever it ends with.
class FrameStep : public ::testing::Test {
protected:
    void TearDown() override { machine_unload(); }
};

std::vector<std::vector<uint32_t>> run_frames(int n)
{
    std::vector<std::vector<uint32_t>> pictures;
    for (int i = 0; i < n; i++) {
        machine_run_frame();
        pictures.push_back(machine_picture());
    }
    return pictures;
}

TEST_F(FrameStep, TheBoardTestProgramRunsFrameByFrameAtTheArcadeTiming)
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

TEST_F(FrameStep, ASecondGameAfterAnotherAndAResetGiveTheFramesOfAFirstLoad)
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
    EXPECT_TRUE(first == again);
    // And so does a reset, after a coin.
    machine_set_inputs(coin);
    run_frames(5);
    ASSERT_FALSE(machine_reset());
    machine_set_inputs({});
    EXPECT_TRUE(run_frames(30) == first);
}

TEST_F(FrameStep, AStateSavedToBytesAndLoadedBackContinuesAsTheMachineDid)
{
    struct Case {
        const char *game;
        const char *program;
        bool own_board;
        size_t state_size;
    };
    const Case cases[] = {
        {"invaders", "boardtest", false, 8254},
        {"seawolf", "ownstate", true, 8254 + own_board_state_size()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.game);
        TempDir dir;
        install_board_program(dir, c.game, c.program);
        install_board_program(dir, "sitv");
        ASSERT_FALSE(machine_load(c.game, dir.path() + "/roms", {.own_board = c.own_board}));
        EXPECT_TRUE(machine_save_state().empty());  // nothing has run yet
        FrameInputs coin;
        coin.held[KEY_3] = true;
        run_frames(20);
        machine_set_inputs(coin);  // counted in memory the common board's state does not hold
        run_frames(3);
        machine_set_inputs({});
        run_frames(7);
        const std::vector<uint8_t> state = machine_save_state();
        ASSERT_EQ(state.size(), c.state_size);
        const auto after = run_frames(20);

        ASSERT_EQ(machine_load_state(state).message, "");
        EXPECT_TRUE(machine_save_state() == state);
        const auto again = run_frames(20);
        ASSERT_FALSE(machine_load_state(state));
        EXPECT_TRUE(run_frames(20) == again);
        // An own board's state says where the frame was: the frames are the very ones that
        // followed the save. The common board's starts a fresh frame at the load.
        if (c.own_board) {
            EXPECT_TRUE(again == after);
        }

        // Refused, with nothing changed: a state cut short, and one of another game.
        const std::vector<uint8_t> now = machine_save_state();
        const Failure short_state = machine_load_state(std::vector<uint8_t>(state.begin(), state.end() - 1));
        EXPECT_EQ(short_state.message, "The state is " + std::to_string(state.size() - 1) + " bytes long, not the " +
                                           std::to_string(state.size()) + " of this game's board; not loaded.\r\n");
        std::vector<uint8_t> other = state;
        std::fill(other.begin() + 8254 - 36, other.begin() + 8254, 0);
        std::copy_n("sitv", 4, other.begin() + 8254 - 36);
        EXPECT_EQ(machine_load_state(other).message,
                  "The state in 'kavrel.sav' belongs to another game (sitv); not loaded.\r\n");
        EXPECT_TRUE(machine_save_state() == now);
        machine_unload();
    }
}

TEST_F(FrameStep, AFailingLoadReturnsTheMessageAndLeavesNothingLoaded)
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
