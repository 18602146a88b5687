// kavrel_libretro.so driven through the libretro API only, by a small front end of our own
// (frontend.h): loading content, frames, input descriptors, save states, reset, unload, another
// game, and bad input that must leave the core usable.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "content.h"
#include "frontend.h"

using namespace retro_test;

namespace {

constexpr size_t kCoins = 0x0B;  // the board test program's count of coins, in work RAM

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core = std::make_unique<Core>(KAVREL_CORE);
        ASSERT_TRUE(core->opened());
        core->connect();
        core->init();
    }
    void TearDown() override
    {
        core->unload_game();
        core->deinit();
    }

    // The work RAM the core shows as RETRO_MEMORY_SYSTEM_RAM.
    uint8_t work_ram(size_t offset)
    {
        const auto *ram = static_cast<const uint8_t *>(core->get_memory_data(RETRO_MEMORY_SYSTEM_RAM));
        return ram ? ram[offset] : 0xEE;
    }

    bool logged(const std::string &text)
    {
        const auto &log = seen().log;
        return std::any_of(log.begin(), log.end(), [&](const std::string &l) { return l.find(text) != std::string::npos; });
    }

    // The picture's pixel (x, y) of the last frame.
    uint32_t pixel(int x, int y) { return seen().picture[static_cast<size_t>(y) * seen().width + static_cast<size_t>(x)]; }

    TempFolder dir;
    std::unique_ptr<Core> core;
};

TEST_F(CoreTest, TheBoardTestProgramRunsFromItsZipArchiveWithTheArcadeTimingAndPadCoins)
{
    retro_system_info info{};
    core->get_system_info(&info);
    EXPECT_STREQ(info.library_name, "Kavrel");
    EXPECT_TRUE(info.need_fullpath);
    EXPECT_NE(std::string(info.valid_extensions).find("zip"), std::string::npos);
    EXPECT_EQ(core->api_version(), RETRO_API_VERSION);
    EXPECT_TRUE(seen().no_game);
    ASSERT_TRUE(seen().variables.count("kavrel_own_board"));

    const std::string content = install_game(dir.path(), "invaders", "boardtest", true);
    ASSERT_TRUE(core->load(content)) << (seen().log.empty() ? "" : seen().log.back());
    EXPECT_EQ(seen().format, RETRO_PIXEL_FORMAT_XRGB8888);
    retro_system_av_info av{};
    core->get_system_av_info(&av);
    EXPECT_EQ(av.geometry.base_width, 256u);
    EXPECT_EQ(av.geometry.base_height, 256u);
    EXPECT_NEAR(av.timing.fps, 1996800.0 / 33536.0, 1e-9);
    EXPECT_EQ(av.timing.sample_rate, 44100.0);
    EXPECT_NEAR(av.geometry.aspect_ratio, 256.0 / 224.0 * 3.0 / 4.0, 1e-6);
    EXPECT_EQ(core->get_memory_size(RETRO_MEMORY_SYSTEM_RAM), 0x400u);
    EXPECT_EQ(seen().memory_map_start, 0x2000u);
    EXPECT_EQ(seen().memory_map_length, 0x400u);

    for (int frame = 1; frame <= 40; frame++) {
        if (frame == 25)
            seen().pressed.insert({0, RETRO_DEVICE_ID_JOYPAD_SELECT});
        if (frame == 28)
            seen().pressed.clear();
        core->run();
        ASSERT_EQ(seen().audio_batches.back() == 740 || seen().audio_batches.back() == 741, true)
            << seen().audio_batches.back();
    }
    EXPECT_EQ(seen().frames_with_pixels, 40);
    EXPECT_EQ(seen().audio_frames, static_cast<size_t>(std::accumulate(
                                       seen().audio_batches.begin(), seen().audio_batches.end(), size_t{0})));
    EXPECT_EQ(work_ram(kCoins), 1);
    // The bottom byte row is lit across: the overlay's white, green and white zones.
    ASSERT_EQ(seen().width, 256u);
    EXPECT_EQ(pixel(10, 255), 0xFFFFFFu);
    EXPECT_EQ(pixel(100, 255), 0x00FF00u);
    EXPECT_EQ(pixel(250, 255), 0xFFFFFFu);

    // The keyboard gives the standalone program's keys: 3 inserts a coin.
    ASSERT_NE(seen().keyboard, nullptr);
    seen().keyboard(true, RETROK_3, '3', 0);
    core->frames(3);
    seen().keyboard(false, RETROK_3, '3', 0);
    core->frames(3);
    EXPECT_EQ(work_ram(kCoins), 2);

    // A cheat's write into work RAM reaches the machine.
    static_cast<uint8_t *>(core->get_memory_data(RETRO_MEMORY_SYSTEM_RAM))[kCoins] = 7;
    core->frames(1);
    EXPECT_EQ(work_ram(kCoins), 7);
}

TEST_F(CoreTest, ALooseImageInTheGameFolderIsContentAndOtherGamesFilesAreFoundBesideIt)
{
    // sitv reads invaders/invaders.h and .e: from invaders.zip beside sitv's folder.
    install_game(dir.path(), "sitv", "boardtest", true);
    std::filesystem::remove(dir.path() + "/sitv.zip");
    const std::string loose = install_game(dir.path(), "sitv", "boardtest", false);
    std::filesystem::remove_all(dir.path() + "/invaders");
    ASSERT_TRUE(std::filesystem::exists(dir.path() + "/invaders.zip"));
    ASSERT_TRUE(core->load(loose)) << loose << " " << (seen().log.empty() ? "" : seen().log.back());
    EXPECT_TRUE(logged("sitv runs on the Space Invaders board"));
    core->frames(20);
    EXPECT_EQ(seen().frames_with_pixels, 20);
}

// The buttons are named for each game, as its board's controls are.
TEST_F(CoreTest, InputDescriptorsNameEachGamesButtons)
{
    struct Case {
        const char *game;
        const char *own_board;
        unsigned port, device, id;
        const char *name;
    };
    const Case cases[] = {
        {"invaders", "on", 0, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_B, "Fire"},
        {"invaders", "on", 0, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_SELECT, "Coin"},
        {"invaders", "on", 1, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_START, "2 Players Start"},
        {"seawolf", "on", 0, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_LEFT, "Periscope left"},
        {"seawolf", "on", 0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_ID_ANALOG_X, "Periscope left / Periscope right"},
        {"seawolf", "off", 0, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_LEFT, "Left"},
        {"lagunar", "on", 0, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_B, "Gear"},
        {"lagunar", "on", 0, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_UP, "Pedal"},
        {"m4", "on", 0, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_A, "Reload"},
        {"m4", "on", 1, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_A, "Reload"},
        {"gunfight", "on", 1, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_L, "Gun up"},
        {"bowler", "on", 0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_ID_ANALOG_Y, "Trackball up / down"},
        {"checkmat", "on", 3, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_START, "Start"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.game) + " own board " + c.own_board);
        seen().options["kavrel_own_board"] = c.own_board;
        const std::string content = install_game(dir.path(), c.game, "upright", true);
        ASSERT_TRUE(core->load(content));
        const auto &d = seen().descriptors;
        auto it = std::find_if(d.begin(), d.end(), [&](const Descriptor &x) {
            return x.port == c.port && x.device == c.device && x.id == c.id;
        });
        ASSERT_NE(it, d.end());
        EXPECT_EQ(it->name, c.name);
        core->unload_game();
    }
    // A game of one player names no button of a fourth.
    seen().options["kavrel_own_board"] = "on";
    ASSERT_TRUE(core->load(install_game(dir.path(), "seawolf", "upright", true)));
    for (const Descriptor &x : seen().descriptors)
        EXPECT_EQ(x.port, 0u) << x.name;
}

// Upright monitor: line L is row L, byte 0 at the left, bit 0 leftmost. The program shows its
// position port (the periscope's Gray code) in byte 10 of line 104.
int upright_byte(const std::vector<uint32_t> &picture, int line, int byte)
{
    int v = 0;
    for (int bit = 0; bit < 8; bit++)
        if (picture[static_cast<size_t>(line) * 256 + static_cast<size_t>(8 * byte + bit)] != 0)
            v |= 1 << bit;
    return v;
}

TEST_F(CoreTest, AnOwnBoardsPositionControlMovesWithTheHeldPadAndTheStick)
{
    const std::string content = install_game(dir.path(), "seawolf", "upright", true);
    ASSERT_TRUE(core->load(content));
    retro_system_av_info av{};
    core->get_system_av_info(&av);
    EXPECT_EQ(av.geometry.base_width, 256u);
    EXPECT_EQ(av.geometry.base_height, 224u);
    EXPECT_NEAR(av.geometry.aspect_ratio, 4.0 / 3.0, 1e-6);
    EXPECT_EQ(seen().quirks, 0u);  // an own board's state is the whole machine
    auto gray = [](int p) { return p ^ (p >> 1); };
    core->frames(10);
    EXPECT_EQ(upright_byte(seen().picture, 104, 10) & 0x1F, gray(16));  // at rest, the middle
    // Its whole range in about a second: held right for 90 frames it is at the far right.
    seen().pressed.insert({0, RETRO_DEVICE_ID_JOYPAD_RIGHT});
    core->frames(90);
    seen().pressed.clear();
    core->frames(2);
    EXPECT_EQ(upright_byte(seen().picture, 104, 10) & 0x1F, gray(31));
    // The stick pushed left past half way works the left key.
    seen().analog[{0, RETRO_DEVICE_INDEX_ANALOG_LEFT * 2 + RETRO_DEVICE_ID_ANALOG_X}] = -30000;
    core->frames(90);
    seen().analog.clear();
    core->frames(2);
    EXPECT_EQ(upright_byte(seen().picture, 104, 10) & 0x1F, gray(0));
}

TEST_F(CoreTest, ASavedStateLoadedBackContinuesAsTheMachineDid)
{
    struct Case {
        const char *game, *program, *own_board;
        bool exact;  // the frames after a load are those that followed the save
    };
    const Case cases[] = {{"seawolf", "ownstate", "on", true}, {"invaders", "boardtest", "off", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.game);
        seen().options["kavrel_own_board"] = c.own_board;
        ASSERT_TRUE(core->load(install_game(dir.path(), c.game, c.program, true)));
        EXPECT_EQ(seen().quirks, c.exact ? 0u : uint64_t{RETRO_SERIALIZATION_QUIRK_INCOMPLETE});
        const size_t size = core->serialize_size();
        EXPECT_GE(size, 8254u);
        core->frames(20);
        seen().pressed.insert({0, RETRO_DEVICE_ID_JOYPAD_SELECT});
        core->frames(3);
        seen().pressed.clear();
        core->frames(7);
        const std::vector<uint8_t> state = core->state();
        ASSERT_EQ(state.size(), size);
        const auto after = core->frames(20);
        ASSERT_TRUE(core->load_state(state));
        const auto again = core->frames(20);
        ASSERT_TRUE(core->load_state(state));
        EXPECT_TRUE(core->frames(20) == again);  // the same state gives the same frames
        if (c.exact) {
            EXPECT_TRUE(again == after);
        }
        // Refused, with nothing changed: a state cut short, too long, none at all.
        const std::vector<uint8_t> now = core->state();
        EXPECT_FALSE(core->unserialize(state.data(), state.size() - 1));
        std::vector<uint8_t> longer = state;
        longer.push_back(0);
        EXPECT_FALSE(core->load_state(longer));
        EXPECT_FALSE(core->unserialize(nullptr, 0));
        EXPECT_TRUE(core->state() == now);
        // A buffer too small for the state is not written.
        std::vector<uint8_t> small(size - 1, 0xAB);
        EXPECT_FALSE(core->serialize(small.data(), small.size()));
        core->unload_game();
    }
}

TEST_F(CoreTest, AStateOfAnotherGameOrBoardIsRefused)
{
    seen().options["kavrel_own_board"] = "on";
    ASSERT_TRUE(core->load(install_game(dir.path(), "sitv", "boardtest", true)));
    core->frames(10);
    const std::vector<uint8_t> sitv = core->state();
    ASSERT_FALSE(sitv.empty());
    ASSERT_TRUE(core->load(install_game(dir.path(), "invaders", "boardtest", true)));
    core->frames(10);
    const std::vector<uint8_t> before = core->state();
    seen().log.clear();
    EXPECT_FALSE(core->load_state(sitv));
    EXPECT_TRUE(logged("ERROR [Kavrel] The state belongs to another game (sitv); not loaded."));
    EXPECT_TRUE(core->state() == before);
    // seawolf on its own board and on the common board: each refuses the other's state.
    ASSERT_TRUE(core->load(install_game(dir.path(), "seawolf", "ownstate", true)));
    core->frames(10);
    const std::vector<uint8_t> own = core->state();
    seen().options["kavrel_own_board"] = "off";
    ASSERT_TRUE(core->load(install_game(dir.path(), "seawolf", "ownstate", true)));
    core->frames(10);
    EXPECT_FALSE(core->load_state(own));
    core->frames(1);
    EXPECT_EQ(seen().frames_with_pixels, 41);
}

TEST_F(CoreTest, AResetAndAnotherGameAfterAnotherGiveTheFramesOfAFirstLoad)
{
    const std::string sitv = install_game(dir.path(), "sitv", "boardtest", true);
    const std::string invaders = install_game(dir.path(), "invaders", "boardtest", true);
    ASSERT_TRUE(core->load(invaders));
    const auto first = core->frames(30);
    seen().pressed.insert({0, RETRO_DEVICE_ID_JOYPAD_SELECT});
    core->frames(5);
    seen().pressed.clear();
    core->reset();
    EXPECT_EQ(work_ram(kCoins), 0);
    EXPECT_TRUE(core->frames(30) == first);

    core->unload_game();
    EXPECT_EQ(core->get_memory_data(RETRO_MEMORY_SYSTEM_RAM), nullptr);
    ASSERT_TRUE(core->load(sitv));
    seen().pressed.insert({0, RETRO_DEVICE_ID_JOYPAD_SELECT});
    core->frames(25);
    core->unload_game();
    seen().pressed.clear();
    ASSERT_TRUE(core->load(invaders));
    EXPECT_TRUE(core->frames(30) == first);
}

TEST_F(CoreTest, TheOwnBoardOptionChangedWhileRunningStartsTheGameOnTheOtherBoard)
{
    seen().options["kavrel_own_board"] = "on";
    ASSERT_TRUE(core->load(install_game(dir.path(), "seawolf", "upright", true)));
    core->frames(2);
    EXPECT_EQ(seen().width, 256u);
    EXPECT_EQ(seen().height, 224u);
    seen().options["kavrel_own_board"] = "off";
    seen().options_changed = true;
    core->frames(2);
    EXPECT_EQ(seen().height, 256u);
    EXPECT_EQ(seen().quirks, uint64_t{RETRO_SERIALIZATION_QUIRK_INCOMPLETE});
}

// The loaded game's operator settings are options of their own, default today's value; a
// setting changed while the game runs is read at its next look, without a restart.
TEST_F(CoreTest, TheLoadedGamesSettingsAreOptionsReadWhileItRuns)
{
    EXPECT_EQ(seen().variables["kavrel_dip_invaders_lives"], "invaders lives (bases at the start); 3|4|5|6");
    EXPECT_EQ(seen().variables["kavrel_dip_rollingc_lives"], "rollingc lives (cars at the start); 4|3|5|6");
    // Port 2 as our settings-port program shows it: bit i lights columns 64+8i to 69+8i of
    // byte row 20, screen rows 88 to 95.
    auto port2 = [this] {
        int v = 0;
        for (int bit = 0; bit < 8; bit++)
            if (pixel(64 + 8 * bit + 2, 91) & 0xFFFFFF)
                v |= 1 << bit;
        return v;
    };
    seen().options["kavrel_dip_invaders_lives"] = "6";
    seen().options["kavrel_dip_invaders_coininfo"] = "off";
    ASSERT_TRUE(core->load(install_game(dir.path(), "invaders", "dipports", true)));
    core->frames(12);  // clearing video memory takes the program about 8 frames
    EXPECT_EQ(port2(), 0x83);
    EXPECT_TRUE(seen().options_shown["kavrel_dip_invaders_lives"]);
    EXPECT_FALSE(seen().options_shown["kavrel_dip_seawolf_time"]);
    seen().options["kavrel_dip_invaders_lives"] = "4";
    seen().options["kavrel_dip_invaders_bonus"] = "1000";
    seen().options_changed = true;
    core->frames(3);
    EXPECT_EQ(port2(), 0x89);
    // A value the game does not have is refused, and the settings in force stay.
    seen().options["kavrel_dip_invaders_lives"] = "9";
    seen().options_changed = true;
    core->frames(3);
    EXPECT_EQ(port2(), 0x89);
    EXPECT_TRUE(logged("the setting lives of invaders cannot be '9'"));
    // A state does not carry the settings: one saved under these, loaded under others, goes on
    // under the others.
    std::vector<uint8_t> state(core->serialize_size());
    ASSERT_TRUE(core->serialize(state.data(), state.size()));
    seen().options["kavrel_dip_invaders_lives"] = "3";
    seen().options["kavrel_dip_invaders_bonus"] = "1500";
    seen().options_changed = true;
    core->frames(1);
    ASSERT_TRUE(core->unserialize(state.data(), state.size()));
    core->frames(3);
    EXPECT_EQ(port2(), 0x80);
}

// Bad input is refused or handled, never a crash, and the core stays usable.
TEST_F(CoreTest, BadInputIsRefusedAndTheCoreStaysUsable)
{
    // Frames, a reset and states before any game: nothing happens.
    core->run();
    core->reset();
    EXPECT_EQ(core->serialize_size(), 0u);
    uint8_t byte = 0;
    EXPECT_FALSE(core->serialize(&byte, 1));
    EXPECT_FALSE(core->unserialize(&byte, 1));
    EXPECT_EQ(seen().frames_with_pixels, 0);
    // A second retro_init changes nothing.
    core->init();

    struct Case {
        std::string content;
        std::string line;  // in the log
    };
    std::ofstream(dir.path() + "/broken.zip") << "not an archive";
    std::filesystem::copy_file(dir.path() + "/broken.zip", dir.path() + "/invaders.zip");
    std::ofstream(dir.path() + "/notes.txt") << "text";
    const Case cases[] = {
        {dir.path() + "/notagame.zip", "ERROR [Kavrel] Game not supported"},
        {dir.path() + "/notes.txt", "ERROR [Kavrel] Game not supported"},
        {dir.path() + "/invaders.zip", "ERROR [Kavrel] Unable to read '" + dir.path() + "/invaders.zip': Not a zip archive."},
        {dir.path() + "/nowhere/invaders.zip", "ERROR [Kavrel] Unable to open 'invaders/invaders.h'."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        seen().log.clear();
        EXPECT_FALSE(core->load(c.content));
        EXPECT_TRUE(logged(c.line)) << (seen().log.empty() ? "(no log)" : seen().log.front());
        core->run();
        EXPECT_EQ(core->serialize_size(), 0u);
    }
    EXPECT_FALSE(seen().messages.empty());

    // Then a game loads and runs as ever.
    std::filesystem::remove(dir.path() + "/invaders.zip");
    ASSERT_TRUE(core->load(install_game(dir.path(), "invaders", "boardtest", true)));
    core->frames(30);
    EXPECT_EQ(seen().frames_with_pixels, 30);
    // And after retro_deinit, retro_init starts the core again.
    core->unload_game();
    core->deinit();
    core->init();
    ASSERT_TRUE(core->load(dir.path() + "/invaders.zip"));
    core->frames(5);
    EXPECT_EQ(seen().frames_with_pixels, 35);
}

void front_ends_handler(int) {}

// The core leaves the host's signal handling alone: a front end's own SIGINT handler (as
// RetroArch's) stays, and so does the default action of the others.
TEST_F(CoreTest, TheCoreInstallsNoSignalHandler)
{
    core->unload_game();
    core->deinit();
    signal(SIGINT, front_ends_handler);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGPIPE}) {
        struct sigaction before{}, after{};
        sigaction(sig, nullptr, &before);
        core->init();
        ASSERT_TRUE(core->load(install_game(dir.path(), "invaders", "boardtest", true)));
        core->frames(3);
        sigaction(sig, nullptr, &after);
        EXPECT_EQ(before.sa_handler, after.sa_handler) << "signal " << sig;
        core->unload_game();
        core->deinit();
        struct sigaction later{};
        sigaction(sig, nullptr, &later);
        EXPECT_EQ(before.sa_handler, later.sa_handler) << "signal " << sig;
    }
    core->init();
}

}  // namespace

namespace {

// The paddle games: a content file named after one (any extension), or no content and the
// option's game. They run at their own 70 frames a second; Start begins the match.
TEST_F(CoreTest, APaddleGameRunsFromItsNameOrWithoutContent)
{
    struct Case {
        std::string content;
        const char *option;
        const char *game;
    };
    std::ofstream(dir.path() + "/pongdbls.anything") << "";
    const Case cases[] = {{dir.path() + "/pongdbls.anything", "pong", "pongdbls"}, {"", "hockeytv", "hockeytv"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.game);
        seen().options["kavrel_no_content_game"] = c.option;
        seen().log.clear();
        ASSERT_TRUE(core->load(c.content));
        EXPECT_TRUE(logged(std::string(c.game) + " runs built in"));
        retro_system_av_info av{};
        core->get_system_av_info(&av);
        EXPECT_EQ(av.timing.fps, 70.0);
        EXPECT_EQ(core->serialize_size(), 0u);
        EXPECT_EQ(core->get_memory_data(RETRO_MEMORY_SYSTEM_RAM), nullptr);
        const auto waiting = core->frames(20);
        EXPECT_TRUE(waiting.front() == waiting.back());  // the waiting screen stands still
        seen().pressed.insert({0, RETRO_DEVICE_ID_JOYPAD_START});
        core->frames(3);
        seen().pressed.clear();
        const auto play = core->frames(40);
        EXPECT_FALSE(play[20] == play[39]);  // the match moves
        core->unload_game();
    }
}

}  // namespace
