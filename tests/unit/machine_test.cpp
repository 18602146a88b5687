// The emulated boards one frame at a time (machine/machine.h): the board test program loaded
// as a game, its frames, a second game after a first, and loads that fail.
#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/driver.h"
#include "catalogue/roms.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/recorded_samples.h"
#include "drivers/8080bw/synth.h"
#include "games/hockeytv.h"
#include "games/pong.h"
#include "games/pongdbls.h"
#include "host/canvas.h"
#include "host/samples.h"
#include "machine/front_end.h"
#include "machine/keys.h"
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
        // The reason is the state file's, naming no file: the bytes came from the caller.
        EXPECT_EQ(machine_load_state(other).message, "The state belongs to another game (sitv); not loaded.\r\n");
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

// The common board's samples in the frames' sound: the board test program plays the samples
// through port 3; each frame's sound is what the recorded-sample mixer gives for the starts
// and stops the program made, as "-wavwrite" records them, and silence without samples.
TEST_F(FrameStep, TheCommonBoardsSamplesAreMixedIntoTheFramesSoundAsTheSoundFileHasThem)
{
    TempDir dir;
    install_board_program(dir, "invaders");
    const std::string samples = KAVREL_TEST_PROGRAM_DIR "/samples";
    // The program starts the saucer's looping sample at once and steps on only after
    // thousands of frames: these frames hear the loop come round a dozen times.
    constexpr int kFrames = 400;
    std::vector<std::vector<int16_t>> sound;
    std::vector<uint8_t> port;  // the sound port at the end of each frame
    ASSERT_FALSE(machine_load("invaders", dir.path() + "/roms", {.sound = true, .sample_folder = samples}));
    for (int f = 0; f < kFrames; f++) {
        machine_run_frame();
        sound.push_back(machine_sound());
        port.push_back(bSound1);
    }
    machine_unload();

    // The same frames without samples are silent.
    ASSERT_FALSE(machine_load("invaders", dir.path() + "/roms", {.sound = true}));
    int silent_loudest = 0;
    for (int f = 0; f < kFrames; f++) {
        machine_run_frame();
        for (int16_t v : machine_sound())
            silent_loudest = std::max(silent_loudest, std::abs(static_cast<int>(v)));
        EXPECT_EQ(bSound1, port[static_cast<size_t>(f)]) << f;
    }
    machine_unload();
    EXPECT_EQ(silent_loudest, 0);

    // The mixer on the known samples, a frame at a time: the port's changes in a frame start
    // (a rising bit) and stop (the saucer's and the base's bits falling) their samples, heard
    // from that frame's sound on (the board makes a frame's sound at its end).
    struct Bit {
        uint8_t mask;
        const char *file;
        int loop;
        bool stops;
    };
    const Bit bits[] = {{0x01, "0.wav", 1, true},   {0x02, "1.wav", 0, false}, {0x04, "2.wav", 0, true},
                        {0x08, "3.wav", 0, false}, {0x10, "9.wav", 0, false}};
    SAMPLE *loaded[5] = {};
    for (int i = 0; i < 5; i++) {
        std::ifstream in(samples + "/invaders/" + bits[i].file, std::ios::binary);
        const std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        loaded[i] = sample_of_wav(wav);
        ASSERT_NE(loaded[i], nullptr) << bits[i].file;
    }
    samples_forget_recorded();
    uint8_t before = 0;
    int loudest = 0, changes = 0;
    for (int f = 0; f < kFrames; f++) {
        const uint8_t now = port[static_cast<size_t>(f)];
        changes += now != before;
        for (int i = 0; i < 5; i++) {
            if (now & ~before & bits[i].mask)
                sample_record_start(loaded[i], bits[i].loop);
            if (bits[i].stops && (before & ~now & bits[i].mask))
                sample_record_stop(loaded[i]);
        }
        before = now;
        const size_t n = sound[static_cast<size_t>(f)].size();
        ASSERT_TRUE(n == 740 || n == 741) << n;
        std::vector<float> mix(n, 0.0f);
        std::vector<int16_t> pcm(n);
        samples_mix(mix.data(), n);
        mix_to_pcm(mix.data(), pcm.data(), n);
        ASSERT_EQ(sound[static_cast<size_t>(f)], pcm) << "frame " << f;
        for (int16_t v : pcm)
            loudest = std::max(loudest, std::abs(static_cast<int>(v)));
    }
    samples_forget_recorded();
    for (SAMPLE *s : loaded)
        free_wav_sample(s);
    EXPECT_GE(changes, 1);  // the program started the saucer's sample in these frames
    EXPECT_EQ(port.back() & 0x01, 0x01);
    EXPECT_GT(loudest, 3000);
}

// The frame-step library reads the samples without Allegro's loader; what it makes of a WAV
// file is what Allegro's loader (the standalone program's) makes of it, field for field and
// byte for byte, or nothing where that gives nothing.
TEST(WavSamples, ReadAsAllegrosLoaderReadsThem)
{
    auto wav = [](int format, int channels, int rate, int bits, const std::vector<uint8_t> &data,
                  bool extra_chunk = false, long declared = -1) {
        std::vector<uint8_t> w;
        auto put = [&w](uint32_t v, int n) {
            for (int i = 0; i < n; i++)
                w.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        auto tag = [&w](const char *t) { w.insert(w.end(), t, t + 4); };
        tag("RIFF");
        put(0, 4);
        tag("WAVE");
        if (extra_chunk) {
            tag("LIST");
            put(6, 4);
            for (int i = 0; i < 6; i++)
                w.push_back('x');
        }
        tag("fmt ");
        put(16, 4);
        put(static_cast<uint32_t>(format), 2);
        put(static_cast<uint32_t>(channels), 2);
        put(static_cast<uint32_t>(rate), 4);
        put(static_cast<uint32_t>(rate * channels * bits / 8), 4);
        put(static_cast<uint32_t>(channels * bits / 8), 2);
        put(static_cast<uint32_t>(bits), 2);
        tag("data");
        put(static_cast<uint32_t>(declared >= 0 ? declared : static_cast<long>(data.size())), 4);
        w.insert(w.end(), data.begin(), data.end());
        return w;
    };
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 200; i++)
        ramp.push_back(static_cast<uint8_t>(i * 7));
    std::vector<uint8_t> minus_one = {0x00, 0x10, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80};
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        size_t unread = 0;  // bytes at the end of the sample's data that the file does not fill
    };
    std::vector<Case> cases = {
        {"8-bit mono", wav(1, 1, 22050, 8, ramp)},
        {"8-bit stereo", wav(1, 2, 11025, 8, ramp)},
        {"8-bit stereo, an odd length", wav(1, 2, 11025, 8, std::vector<uint8_t>(ramp.begin(), ramp.end() - 1)), 1},
        {"16-bit mono", wav(1, 1, 44100, 16, ramp)},
        {"16-bit stereo", wav(1, 2, 8000, 16, ramp)},
        {"16-bit holding -1", wav(1, 1, 8000, 16, minus_one)},
        {"a chunk before the format", wav(1, 1, 22050, 8, ramp, true)},
        {"data cut short", wav(1, 1, 22050, 8, ramp, false, 400)},
        {"16-bit data cut short", wav(1, 1, 22050, 16, ramp, false, 400)},
        {"not PCM", wav(3, 1, 22050, 8, ramp)},
        {"three channels", wav(1, 3, 22050, 8, ramp)},
        {"24 bits", wav(1, 1, 22050, 24, ramp)},
        {"not a WAV file", std::vector<uint8_t>(ramp.begin(), ramp.end())},
        {"empty", {}},
    };
    for (const char *f : {"0.wav", "1.wav", "2.wav", "3.wav", "9.wav"}) {
        std::ifstream in(std::string(KAVREL_TEST_PROGRAM_DIR "/samples/invaders/") + f, std::ios::binary);
        cases.push_back({f, std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SAMPLE *ours = sample_of_wav(c.bytes);
        SAMPLE *allegros = sample_from_wav(c.bytes);
        ASSERT_EQ(ours == nullptr, allegros == nullptr);
        if (!ours)
            continue;
        EXPECT_EQ(ours->bits, allegros->bits);
        EXPECT_EQ(ours->stereo, allegros->stereo);
        EXPECT_EQ(ours->freq, allegros->freq);
        EXPECT_EQ(ours->len, allegros->len);
        EXPECT_EQ(ours->loop_start, allegros->loop_start);
        EXPECT_EQ(ours->loop_end, allegros->loop_end);
        const size_t size = ours->len * (ours->bits == 8 ? 1 : 2) * (ours->stereo ? 2 : 1);
        EXPECT_EQ(memcmp(ours->data, allegros->data, size - c.unread), 0);
        free_wav_sample(ours);
        destroy_sample(allegros);
    }
}

// ---- The paddle games

// A key-state table of the held keys of a frame's inputs.
struct HeldTable {
    char k[kKeyMax + 1] = {};
    explicit HeldTable(const FrameInputs &in)
    {
        for (int i = 0; i < kKeyMax; i++)
            k[i] = in.held[static_cast<size_t>(i)];
    }
};

struct PaddleGame {
    const char *name;
    void (*reset)();
    void (*play_frame)(paddle::Ball &, const volatile char *);
    int *last_winner;
    int *score;
    std::vector<int> keys;  // keys the test holds now and then
};

const PaddleGame kPaddleGames[] = {
    {"pong", pong::reset_state, pong::play_frame, &pong::lastWinner, pong::score, {kKeyW, kKeyS, kKeyPad8, kKeyPad2}},
    {"pongdbls", pongdbls::reset_state, pongdbls::play_frame, &pongdbls::lastwinner2, pongdbls::score2,
     {kKeyW, kKeyS, kKeyPad8, kKeyPad2, kKeyY, kKeyH, kKeyP, kKeyColon}},
    {"hockeytv", hockeytv::reset_state, hockeytv::play_frame, &hockeytv::lastwinner3, hockeytv::score3,
     {kKeyW, kKeyS, kKeyUp, kKeyDown}},
};

// The inputs of frame `f` (1 the first): the waiting screen's first two frames, key 1 from the
// third on, and then keys held in stretches of various lengths.
FrameInputs paddle_inputs(const PaddleGame &g, int f)
{
    FrameInputs in;
    in.held[kKey1] = f >= 3;
    if (f > 3) {
        const size_t k = static_cast<size_t>(f / 11) % (g.keys.size() + 1);
        if (k < g.keys.size())
            in.held[static_cast<size_t>(g.keys[k])] = true;
    }
    return in;
}

std::vector<uint32_t> as_rgb(BITMAP *b)
{
    std::vector<uint32_t> rgb;
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++) {
            const RGB &c = default_palette[b->line[y][x]];
            rgb.push_back(static_cast<uint32_t>(_rgb_scale_6[c.r]) << 16 | static_cast<uint32_t>(_rgb_scale_6[c.g]) << 8 |
                          _rgb_scale_6[c.b]);
        }
    return rgb;
}

// What the library's frames of a paddle game must be, made with the game's own frame function
// on a bitmap of our own: the waiting screen until key 1, then one frame of play a frame; a
// point's second of pause is 70 frames that show the frame before it, and the frame that
// ends the pause shows the first frame of the next point.
std::vector<std::vector<uint32_t>> expected_paddle_frames(const PaddleGame &g, int frames, int &points)
{
    BITMAP *b = create_bitmap_ex(8, 256, 256);
    clear_bitmap(b);
    BITMAP *program_canvas = canvas;
    canvas = b;
    const FrontEnd program = front_end;
    front_end.present = [] {};
    void (*program_wait)(unsigned int) = paddle::point_wait;
    static int waits;
    waits = 0;
    paddle::point_wait = [](unsigned int) { waits++; };
    g.reset();
    srand(1);
    points = 0;

    std::vector<std::vector<uint32_t>> out;
    paddle::draw_score_line(0, 0);  // the waiting screen: "0  |  0" and the centre line
    int f = 1;
    for (; f <= frames && !paddle_inputs(g, f).held[kKey1]; f++)
        out.push_back(as_rgb(b));
    // The frame that sees key 1 serves and plays the first frame at once: the count has moved.
    paddle::Ball ball;
    paddle::serve(ball, *g.last_winner);
    for (; f <= frames; f++) {
        g.play_frame(ball, HeldTable(paddle_inputs(g, f)).k);
        if (ball.over) {
            points++;
            const std::vector<uint32_t> before = out.back();
            for (int i = 0; i < 70 && f <= frames; i++, f++)
                out.push_back(before);
            if (f > frames)
                break;
            paddle::serve(ball, *g.last_winner);
            g.play_frame(ball, HeldTable(paddle_inputs(g, f)).k);
        }
        out.push_back(as_rgb(b));
    }
    out.resize(static_cast<size_t>(frames));
    EXPECT_EQ(waits, points);

    paddle::point_wait = program_wait;
    front_end = program;
    canvas = program_canvas;
    destroy_bitmap(b);
    return out;
}

TEST_F(FrameStep, ThePaddleGamesPlayFrameByFrameAsTheirOwnFrameFunctionDoes)
{
    constexpr int kFrames = 400;
    for (const PaddleGame &g : kPaddleGames) {
        SCOPED_TRACE(g.name);
        int points = 0;
        const auto expected = expected_paddle_frames(g, kFrames, points);
        EXPECT_GE(points, 1);  // the frames take in a point and its pause

        ASSERT_FALSE(machine_load(g.name, "", {.sound = true}));
        EXPECT_EQ(machine_frame_rate(), 70.0);
        ASSERT_EQ(machine_width(), 256);
        ASSERT_EQ(machine_height(), 256);
        EXPECT_TRUE(machine_save_state().empty());
        for (int f = 1; f <= kFrames; f++) {
            machine_set_inputs(paddle_inputs(g, f));
            machine_run_frame();
            ASSERT_EQ(machine_sound().size(), 630u);
            ASSERT_TRUE(machine_picture() == expected[static_cast<size_t>(f - 1)]) << "frame " << f;
        }
        // The standalone program's colours: a grey paddle (colour 7), white text (15).
        EXPECT_GT(std::count(machine_picture().begin(), machine_picture().end(), 0xAAAAAAu), 0);
        bool white_score = false;  // the score line's text
        for (int y = 0; y < 8; y++)
            for (int x = 104; x < 112; x++)
                white_score |= machine_picture()[static_cast<size_t>(y * 256 + x)] == 0xFFFFFFu;
        EXPECT_TRUE(white_score);
        EXPECT_EQ(g.score[0] + g.score[1], points);
        // No state to save or load.
        EXPECT_TRUE(machine_save_state().empty());
        EXPECT_EQ(machine_load_state(std::vector<uint8_t>(8254)).message,
                  "A paddle game keeps no machine state; not loaded.\r\n");
        EXPECT_FALSE(machine_finished());
        machine_unload();
    }
}

// The waiting screen leaves on key 1 only; Escape typed there stays in the key buffer and
// ends the match in its first frame of play, after which the frames stay as they are.
TEST_F(FrameStep, EscapeTypedEndsAPaddleMatchAndTheFramesStop)
{
    ASSERT_FALSE(machine_load("pong", "", {}));
    FrameInputs escape;
    escape.typed[0] = kKeyEscape;
    escape.typed_count = 1;
    machine_set_inputs(escape);
    machine_run_frame();
    machine_set_inputs({});
    for (int i = 0; i < 5; i++)
        machine_run_frame();
    EXPECT_FALSE(machine_finished());
    EXPECT_EQ(pong::score[1], 0);
    const std::vector<uint32_t> waiting = machine_picture();
    FrameInputs start;
    start.held[kKey1] = true;
    machine_set_inputs(start);
    machine_run_frame();
    EXPECT_TRUE(machine_finished());
    EXPECT_EQ(pong::score[1], 11);
    EXPECT_EQ(pong::lastWinner, 11);
    const std::vector<uint32_t> last = machine_picture();
    EXPECT_FALSE(last == waiting);  // the paddles and the ball of that frame were drawn
    machine_run_frame();
    EXPECT_TRUE(machine_picture() == last);
    // A reset starts a new match.
    ASSERT_FALSE(machine_reset());
    EXPECT_FALSE(machine_finished());
    machine_run_frame();
    EXPECT_TRUE(machine_picture() == waiting);
}

// A paddle game loaded after another game (a board, another paddle game, the same one mid-match)
// gives the frames of a first load: the tables, the key buffer and rand()'s sequence start over.
TEST_F(FrameStep, APaddleGameAfterAnotherGameGivesTheFramesOfAFirstLoad)
{
    TempDir dir;
    install_board_program(dir, "invaders");
    auto play = [](const PaddleGame &g, int frames) {
        std::vector<std::vector<uint32_t>> pictures;
        for (int f = 1; f <= frames; f++) {
            machine_set_inputs(paddle_inputs(g, f));
            machine_run_frame();
            pictures.push_back(machine_picture());
        }
        return pictures;
    };
    for (const PaddleGame &g : kPaddleGames) {
        SCOPED_TRACE(g.name);
        ASSERT_FALSE(machine_load(g.name, "", {}));
        const auto first = play(g, 200);
        ASSERT_FALSE(machine_load("invaders", dir.path() + "/roms", {}));
        run_frames(10);
        for (const PaddleGame &other : kPaddleGames) {
            ASSERT_FALSE(machine_load(other.name, "", {}));
            FrameInputs escape;
            escape.typed[0] = kKeyEscape;
            escape.typed_count = 1;
            play(other, 150);
            machine_set_inputs(escape);  // left with a key in the buffer
            machine_run_frame();
            rand();
        }
        ASSERT_FALSE(machine_load(g.name, "", {}));
        EXPECT_TRUE(play(g, 200) == first);
    }
}
#endif

}  // namespace
