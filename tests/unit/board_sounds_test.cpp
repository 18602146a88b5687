// The sounds of the games' own boards: how a board's sound latches turn OUT writes into sounds
// starting, going on and stopping (pulse, level, change, value, note pair); that each traced
// event of each board starts a sound of its own; and that the sound of each video frame goes
// into the recording, the common board's samples included (each start a playback of its own),
// in step with the emulated frames.
#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/driver.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/board_sounds.h"
#include "drivers/8080bw/boards.h"
#include "drivers/8080bw/frame.h"
#include "host/msdos.h"
#include "host/options.h"
#include "host/samples.h"
#include "drivers/8080bw/synth.h"
#include "support.h"
#include "wav_reader.h"

namespace {

// What a latch's voice does right after an OUT.
enum class Now {
    Starts,    // begins its sound from the start
    Goes_on,   // goes on sounding as it was
    Releases,  // fades out
    Silent,
};

const char *name(Now n)
{
    switch (n) {
    case Now::Starts:
        return "starts";
    case Now::Goes_on:
        return "goes on";
    case Now::Releases:
        return "releases";
    case Now::Silent:
        return "silent";
    }
    return "?";
}

Now now_of(const Voice &v)
{
    if (!v.sounding)
        return Now::Silent;
    if (v.releasing)
        return Now::Releases;
    return v.elapsed == 0 ? Now::Starts : Now::Goes_on;
}

struct Write {
    uint8_t port, value;
    Now now;
    float pitch = 0;  // Hz, when not 0
};

// A second-long sound for every drive, so that nothing played once ends during a case.
constexpr Sound kLong{.generator = Generator::Tone, .hz = 40, .to_hz = 160, .seconds = 1.0f, .level = 0.3f};

struct LatchCase {
    const char *what;
    SoundLatch latch;
    std::vector<Write> writes;
};

// After each write the case mixes 10 ms, so that a restart shows and a fade ends.
const LatchCase kLatchCases[] = {
    {"a pulse on a bit plays once as it sets, through its clearing",
     pulse(5, 0x02, kLong),
     {{5, 0x02, Now::Starts}, {5, 0x02, Now::Goes_on}, {5, 0x03, Now::Goes_on}, {5, 0x00, Now::Goes_on},
      {6, 0x02, Now::Goes_on}, {5, 0x02, Now::Starts}}},
    {"a pulse on a whole value plays as that value comes",
     pulse_on_value(1, 0xE2, kLong),
     {{1, 0xD2, Now::Silent}, {1, 0xE2, Now::Starts}, {1, 0xE3, Now::Goes_on}, {1, 0xE2, Now::Starts},
      {1, 0xE2, Now::Goes_on}, {1, 0x62, Now::Goes_on}, {1, 0xE2, Now::Starts}}},
    {"a level plays while its bit is set",
     level(3, 0x01, kLong),
     {{3, 0x02, Now::Silent}, {3, 0x01, Now::Starts}, {3, 0x03, Now::Goes_on}, {3, 0x02, Now::Releases},
      {3, 0x02, Now::Silent}, {3, 0x01, Now::Starts}}},
    {"a change plays at every change of its bit, either way",
     on_change(5, 0x01, kLong),
     {{5, 0x02, Now::Silent}, {5, 0x01, Now::Starts}, {5, 0x01, Now::Goes_on}, {5, 0x00, Now::Starts},
      {5, 0x02, Now::Goes_on}, {5, 0x03, Now::Starts}}},
    {"a value behind a gate bit: the pedal sets the pitch while the engine runs",
     value(2, 0x0F, kLong, 0x10, 0x10),
     {{2, 0x05, Now::Silent}, {2, 0x15, Now::Starts, 80}, {2, 0x1F, Now::Goes_on, 160},
      {2, 0x10, Now::Goes_on, 40}, {2, 0x0F, Now::Releases}, {2, 0x00, Now::Silent}}},
    {"a value that sounds while it is not 0, beside other bits of its port",
     value(9, 0x0F, kLong),
     {{9, 0x20, Now::Silent}, {9, 0x21, Now::Starts, 48}, {9, 0x2F, Now::Goes_on, 160},
      {9, 0x20, Now::Releases}}},
    {"a high nibble's pitch while the low nibble reads 9",
     value(1, 0xF0, kLong, 0x0F, 0x09),
     {{1, 0x30, Now::Silent}, {1, 0x39, Now::Starts, 64}, {1, 0x30, Now::Releases}, {1, 0x79, Now::Starts, 96},
      {1, 0xF9, Now::Goes_on, 160}, {1, 0x00, Now::Releases}}},
    {"a note pair divides the clock; 0 on the low port rests",
     note_pair(5, 6, 1'000'000, kLong),
     {{6, 0x02, Now::Silent}, {5, 0x10, Now::Starts, 1e6f / 0x210}, {6, 0x04, Now::Goes_on, 1e6f / 0x410},
      {5, 0x00, Now::Releases}, {5, 0x80, Now::Starts, 1e6f / 0x480}, {7, 0x00, Now::Goes_on, 1e6f / 0x480}}},
    {"a value enabled by a bit of another port: an engine that runs while a game does",
     enabled_while(value(6, 0xE0, kLong), 5, 0x04, 0x04),
     {{6, 0xE0, Now::Silent}, {5, 0x04, Now::Starts, 160}, {5, 0x05, Now::Goes_on, 160},
      {6, 0x20, Now::Goes_on, 40 + 120 / 7.0f}, {5, 0x01, Now::Releases}, {6, 0x40, Now::Silent},
      {5, 0x04, Now::Starts, 40 + 240 / 7.0f}}},
};

TEST(BoardSounds, LatchesTurnOutWritesIntoStartsAndStops)
{
    for (const LatchCase &c : kLatchCases) {
        SCOPED_TRACE(c.what);
        const SoundLatch latches[] = {c.latch};
        bind_board_sounds(latches);
        float mix[441];
        for (size_t i = 0; i < c.writes.size(); i++) {
            const Write &w = c.writes[i];
            SCOPED_TRACE(::testing::Message() << "write " << i << ": OUT " << int(w.port) << " = 0x" << std::hex
                                              << int(w.value));
            board_sounds_out(w.port, w.value);
            const Voice &v = board_sound_voice(0);
            EXPECT_STREQ(name(now_of(v)), name(w.now));
            if (w.pitch > 0) {
                EXPECT_NEAR(v.pitch, w.pitch, 0.01);
            }
            board_sounds_mix(mix, 441);
        }
    }
    bind_board_sounds({});
}

// A loaded state's latches: the ports take the loaded values and each latch follows them as if
// they had been written long ago. A held sound sounds while they have it on (one sounding goes
// on) and stops while they have it off; a sound played once is not played, and one sounding
// (the machine's from before the load) stops. The game then writing the loaded values again
// starts nothing.
TEST(BoardSounds, ALoadedStateSetsTheLatchesWithoutPlayingAnythingOnce)
{
    struct Out {
        uint8_t port, value;
    };
    struct Case {
        const char *what;
        SoundLatch latch;
        std::vector<Out> before, loaded;
        Now now;  // right after the load
        float pitch = 0;
    };
    const Case cases[] = {
        {"a pulse sounding, loaded set", pulse(5, 0x02, kLong), {{5, 0x02}}, {{5, 0x02}}, Now::Releases},
        {"a pulse silent, loaded set", pulse(5, 0x02, kLong), {}, {{5, 0x02}}, Now::Silent},
        {"a change, loaded changed", on_change(5, 0x01, kLong), {}, {{5, 0x01}}, Now::Silent},
        {"a level silent, loaded set", level(3, 0x01, kLong), {}, {{3, 0x01}}, Now::Starts},
        {"a level sounding, loaded set", level(3, 0x01, kLong), {{3, 0x01}}, {{3, 0x03}}, Now::Goes_on},
        {"a level sounding, loaded clear", level(3, 0x01, kLong), {{3, 0x01}}, {{3, 0x02}}, Now::Releases},
        {"a value behind its gate, loaded open", value(2, 0x0F, kLong, 0x10, 0x10), {{2, 0x1F}}, {{2, 0x15}},
         Now::Goes_on, 80},
        {"a value behind its gate, loaded shut", value(2, 0x0F, kLong, 0x10, 0x10), {{2, 0x1F}}, {{2, 0x05}},
         Now::Releases},
        {"a note pair resting, loaded a note", note_pair(5, 6, 1'000'000, kLong), {}, {{5, 0x10}, {6, 0x02}},
         Now::Starts, 1e6f / 0x210},
        {"a note pair playing, loaded a rest", note_pair(5, 6, 1'000'000, kLong), {{5, 0x10}}, {{6, 0x02}},
         Now::Releases},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const SoundLatch latches[] = {c.latch};
        bind_board_sounds(latches);
        float mix[441];
        for (const Out &o : c.before)
            board_sounds_out(o.port, o.value);
        board_sounds_mix(mix, 441);
        uint8_t state[kBoardSoundsStateSize] = {};
        for (const Out &o : c.loaded)
            state[o.port] = o.value;

        load_board_sounds(state);
        const Voice &v = board_sound_voice(0);
        EXPECT_STREQ(name(now_of(v)), name(c.now));
        if (c.pitch > 0) {
            EXPECT_NEAR(v.pitch, c.pitch, 0.01);
        }
        board_sounds_mix(mix, 441);  // a release has faded out
        for (const Out &o : c.loaded)
            board_sounds_out(o.port, o.value);
        const bool held = c.now == Now::Starts || c.now == Now::Goes_on;
        EXPECT_STREQ(name(now_of(v)), name(held ? Now::Goes_on : Now::Silent));
        // And what the state holds is what was loaded.
        uint8_t saved[kBoardSoundsStateSize];
        save_board_sounds(saved);
        EXPECT_EQ(memcmp(saved, state, sizeof state), 0);
    }
    bind_board_sounds({});
}

// A tune's note is the clock divided by its pair, moved by whole octaves into 100 Hz to 2 kHz
// when it falls outside, whatever pairs a game writes.
TEST(BoardSounds, ATunesNotesFallBetween100HzAnd2kHz)
{
    struct Note {
        unsigned divider;
        float hz;
    };
    const Note notes[] = {
        {4540, kTuneClock / 4540.0f},      // 440 Hz: as it is
        {999, kTuneClock / 999.0f},        // just below 2 kHz
        {19968, 100.0f},                   // 100 Hz
        {500, kTuneClock / 1000.0f},       // an octave too high: 3994 Hz, sounding at 1997
        {250, kTuneClock / 1000.0f},       // two octaves too high
        {40000, kTuneClock / 10000.0f},    // 49.9 Hz: two octaves up, as 99.8 is still too low
        {65535, kTuneClock / 65535.0f * 4},
        {1, kTuneClock / 1024.0f},         // the highest there is, ten octaves down
    };
    for (const Note &n : notes) {
        SCOPED_TRACE(n.divider);
        const float hz = note_pitch(kTuneClock, n.divider);
        EXPECT_GE(hz, kLowestNote);
        EXPECT_LE(hz, kHighestNote);
        EXPECT_NEAR(hz, n.hz, 0.01);
    }
}

// Each event traced from a game starts a sound of its own (the other latches stay silent), and
// writes to the lamps and of 0 start nothing.
TEST(BoardSounds, EachTracedEventOfEachBoardStartsASoundOfItsOwn)
{
    struct Event {
        uint8_t port, value;
    };
    struct Case {
        const char *game;
        std::vector<Event> events;
        std::vector<Event> in_play = {};      // writes that start a game, made before each event
        std::vector<Event> out_of_play = {};  // writes that end it, made before the zeros (which
                                              // then leave their ports alone)
    };
    const Case cases[] = {
        {"seawolf", {{5, 0x01}, {5, 0x02}, {5, 0x04}, {5, 0x08}, {5, 0x10}, {5, 0x20}}},
        {"gunfight", {{1, 0xE2}, {1, 0xD2}, {1, 0xC2}, {1, 0xB2}, {1, 0x04}}},
        {"spcenctr", {{9, 0x20}, {1, 0x04}, {11, 0x0C}, {0, 0x01}, {9, 0x05}}},
        {"galxwars", {{3, 0x01}, {3, 0x04}}},
        {"solfight", {{5, 0x01}, {5, 0x04}, {5, 0x02}, {5, 0x08}, {3, 0x02}}},
        {"ozmawars", {{5, 0x01}, {5, 0x04}, {5, 0x02}, {5, 0x08}, {3, 0x02}}},
        // In play, the engine in high gear and in low; a coin in the attract mode.
        {"lagunar", {{2, 0x1A}, {2, 0x0A}, {5, 0x22}}, {}, {{5, 0x02}}},
        {"280zzzap", {{2, 0x15}, {2, 0x25}, {5, 0x22}, {5, 0x04}, {5, 0x03}}},
        {"blueshrk", {{3, 0x02}, {3, 0x04}, {3, 0x20}}},
        {"boothill", {{3, 0x10}, {3, 0x20}, {3, 0x40}, {3, 0x80}, {5, 0x10}}},
        {"checkmat", {{1, 0x59}}},
        {"dogpatch", {{3, 0x10}, {3, 0x20}, {3, 0x40}, {5, 0x10}}},
        {"einnings", {{5, 0x10}, {3, 0x30}}},
        {"phantom2", {{5, 0x05}, {6, 0x20}}, {{5, 0x04}}},
        {"shuffle", {{5, 0x08}, {5, 0x10}, {5, 0x20}}},
        {"invad2ct",
         {{3, 0x02}, {3, 0x04}, {1, 0x02}, {1, 0x04}, {5, 0x01}, {5, 0x02}, {5, 0x04}, {5, 0x08}, {7, 0x01},
          {7, 0x02}, {7, 0x04}, {7, 0x08}}},
        {"yosakdon", {{3, 0x04}, {3, 0x02}, {3, 0x08}}},
        // A game without sound.
        {"maze", {}},
        // Not traced yet: silent.
        {"schaser", {}},
        {"rollingc", {}},
        {"m4", {}},
        {"bowler", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.game);
        const BoardKind *kind = board_of(c.game);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->sounds.size(), c.events.size());
        std::vector<size_t> started;
        for (const Event &e : c.events) {
            SCOPED_TRACE(::testing::Message() << "OUT " << int(e.port) << " = 0x" << std::hex << int(e.value));
            bind_board_sounds(kind->sounds);
            for (const Event &p : c.in_play)
                board_sounds_out(p.port, p.value);
            board_sounds_out(e.port, e.value);
            std::vector<size_t> sounding;
            for (size_t i = 0; i < kind->sounds.size(); i++)
                if (board_sound_voice(i).sounding)
                    sounding.push_back(i);
            ASSERT_EQ(sounding.size(), 1u);
            for (size_t s : started)
                EXPECT_NE(s, sounding[0]) << "the same sound as an earlier event";
            started.push_back(sounding[0]);
        }
        // Out of play, zeros and seawolf's lamps (OUT 1, OUT 2) on every port start nothing.
        bind_board_sounds(kind->sounds);
        for (const Event &p : c.out_of_play)
            board_sounds_out(p.port, p.value);
        for (int port = 0; port < 256; port++)
            if (std::none_of(c.out_of_play.begin(), c.out_of_play.end(), [&](const Event &p) { return p.port == port; }))
                board_sounds_out(static_cast<uint8_t>(port), 0);
        if (std::string(c.game) == "seawolf") {
            board_sounds_out(1, 0xFF);
            board_sounds_out(2, 0xFF);
        }
        for (size_t i = 0; i < kind->sounds.size(); i++)
            EXPECT_FALSE(board_sound_voice(i).sounding) << i;
    }
    bind_board_sounds({});
}

// The engines of lagunar and phantom2 sound only while a game runs (lagunar: OUT 5 b1 clear;
// phantom2: OUT 5 b2 set), lagunar's in either gear, low gear (OUT 2 b4 clear) lower. After each
// write: the pitch of the one engine sounding, or 0 when none does (or it fades out).
TEST(BoardSounds, AnEngineSoundsWhileAGameRunsInTheRangeOfItsGear)
{
    struct Step {
        uint8_t port, value;
        float engine;  // Hz
    };
    struct Case {
        const char *game;
        std::vector<Step> steps;
    };
    const float low = 45.0f / 70;  // low gear's share of high gear's pitch
    const Case cases[] = {
        {"lagunar",
         {{5, 0x02, 0},                 // the attract mode
          {2, 0x1F, 0},
          {2, 0x0F, 0},
          {5, 0x00, 160 * low},         // a game: low gear, the pedal down
          {2, 0x00, 40 * low},          // the pedal up: the engine idles
          {2, 0x10, 40},                // high gear
          {2, 0x1F, 160},
          {2, 0x05, (40 + 120 * 5 / 15.0f) * low},
          {5, 0x22, 0},                 // game over, a coin
          {2, 0x1F, 0}}},
        {"phantom2",
         {{6, 0xE0, 0},                 // OUT 5 b2 clear: the attract mode after a game
          {5, 0x04, 150},               // a game
          {5, 0x05, 150},               // and a shot
          {6, 0x20, 50 + 100 / 7.0f},
          {6, 0x00, 0},                 // at speed 0, as before
          {6, 0x40, 50 + 200 / 7.0f},
          {5, 0x01, 0},                 // game over
          {6, 0xE0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.game);
        const BoardKind *kind = board_of(c.game);
        ASSERT_NE(kind, nullptr);
        bind_board_sounds(kind->sounds);
        float mix[441];
        for (const Step &step : c.steps) {
            SCOPED_TRACE(::testing::Message() << "OUT " << int(step.port) << " = 0x" << std::hex << int(step.value));
            board_sounds_out(step.port, step.value);
            std::vector<float> engines;
            for (size_t i = 0; i < kind->sounds.size(); i++) {
                const Voice &v = board_sound_voice(i);
                if (v.sounding && !v.releasing && v.sound->generator == Generator::Engine)
                    engines.push_back(v.pitch);
            }
            if (step.engine == 0) {
                EXPECT_TRUE(engines.empty()) << engines.size() << " engines, the first at " << engines[0] << " Hz";
            } else {
                ASSERT_EQ(engines.size(), 1u);
                EXPECT_NEAR(engines[0], step.engine, 0.01);
            }
            board_sounds_mix(mix, 441);
        }
    }
    bind_board_sounds({});
}

// ---- The recording ----

TEST(BoardSounds, AFrameOfSoundIsItsShareOfTheSecond)
{
    host_options = HostOptions{};
    start_board_sound();  // restarts the count
    // Over any number of frames the count is exact, each frame 740 or 741 samples.
    int64_t total = 0;
    for (int64_t frames = 1; frames <= 6000; frames++) {
        const size_t n = frame_samples();
        ASSERT_TRUE(n == 740 || n == 741) << n;
        total += static_cast<int64_t>(n);
        ASSERT_EQ(total, frames * kSampleRate * kFrameCycles / kCpuClock);
    }
    stop_board_sound();
}


// The samples of a valid recording; fails the test otherwise.
std::vector<int16_t> recorded(const std::string &bytes)
{
    const WavContents w = read_wav(bytes, 44100);
    EXPECT_EQ(w.problem, "");
    return w.samples;
}

class Recording : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.path() + "/sound.wav";
    void SetUp() override
    {
        reset_allegro_state();
        host_options = HostOptions{};
        host_options.wav_path = path;
        sound_enable = 0;
        bSound1 = 0;
    }
    void TearDown() override
    {
        stop_board_sound();
        bind_board_sounds({});
        host_options = HostOptions{};
        samples_forget_recorded();
    }
    static void frames(int n)
    {
        for (int i = 0; i < n; i++)
            sound_frame();
    }
    static size_t samples_in(int frames) { return static_cast<size_t>(frames * 44100 / 59.542); }
};

TEST_F(Recording, AnOwnBoardIsSilentUntilItsLatchIsSetAndSoundsWhileSet)
{
    bind_board_sounds(board_of("galxwars")->sounds);
    ASSERT_EQ(start_board_sound(), nullptr);
    frames(60);
    board_sounds_out(3, 0x01);  // the missile in flight
    frames(60);
    board_sounds_out(3, 0x00);
    frames(30);
    stop_board_sound();
    const std::vector<int16_t> s = recorded(dir.read("sound.wav"));
    EXPECT_NEAR(static_cast<double>(s.size()), 150 * 44100 / 59.542, 1.0);
    EXPECT_EQ(loudest(s, 0, samples_in(60)), 0);
    EXPECT_GT(loudest(s, samples_in(61), samples_in(120)), 3000);
    EXPECT_EQ(loudest(s, samples_in(121), s.size()), 0);
}

// Sounds that meet are loud in the recording and never clipped: three of shuffle's clacks at
// once, and invad2ct's two explosions and shots over a march note, ten times each.
TEST_F(Recording, SoundsThatMeetAreLoudAndNeverClipped)
{
    struct Event {
        uint8_t port, value;
    };
    struct Case {
        const char *game;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"shuffle", {{5, 0x38}}},
        {"invad2ct", {{3, 0x06}, {1, 0x06}, {5, 0x01}, {7, 0x01}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.game);
        bind_board_sounds(board_of(c.game)->sounds);
        ASSERT_EQ(start_board_sound(), nullptr);
        for (int play = 0; play < 10; play++) {
            for (const Event &e : c.events)
                board_sounds_out(e.port, e.value);
            frames(10);
            for (const Event &e : c.events)
                board_sounds_out(e.port, 0);
            frames(10);
        }
        stop_board_sound();
        const std::vector<int16_t> s = recorded(dir.read("sound.wav"));
        size_t clipped = 0;
        for (int16_t v : s)
            clipped += v >= 32767 || v <= -32767;
        EXPECT_EQ(clipped, 0u);
        EXPECT_GT(loudest(s, 0, s.size()), 25000);
    }
}

// A SAMPLE of an 8-bit square wave, `frames` long at 11025 a second.
SAMPLE *square_sample(unsigned long frames)
{
    SAMPLE *s = create_sample(8, 0, 11025, static_cast<int>(frames));
    for (unsigned long i = 0; i < frames; i++)
        static_cast<uint8_t *>(s->data)[i] = (i / 10) % 2 ? 0xC0 : 0x40;
    return s;
}

TEST_F(Recording, TheCommonBoardsSamplesAreRecordedAsTheyStartAndStopWithoutPlayingAloud)
{
    static int played;
    played = 0;
    void (*saved_play)(SAMPLE *, int, int, int, int) = host_play_sample;
    host_play_sample = [](SAMPLE *, int, int, int, int) { played++; };
    saucer = square_sample(1000);  // looping, stopped when its bit clears
    shot = square_sample(1000);    // once: 1000 frames at 11025 a second, 4000 of ours
    ASSERT_EQ(start_board_sound(), nullptr);

    frames(10);
    doout_invaders(3, 0x01);
    frames(30);
    doout_invaders(3, 0x00);
    frames(10);
    doout_invaders(3, 0x02);  // one shot...
    frames(30);
    doout_invaders(3, 0x00);
    doout_invaders(3, 0x02);  // ...and two at once
    doout_invaders(3, 0x00);
    doout_invaders(3, 0x02);
    frames(30);
    stop_board_sound();

    const std::vector<int16_t> s = recorded(dir.read("sound.wav"));
    EXPECT_EQ(loudest(s, 0, samples_in(10)), 0);
    // The saucer loops for as long as its bit is set, then stops.
    EXPECT_GT(loudest(s, samples_in(38), samples_in(40)), 3000);
    EXPECT_EQ(loudest(s, samples_in(41), samples_in(50)), 0);
    // The shot plays once, to its end; two starts are two playbacks.
    const int one = loudest(s, samples_in(50), samples_in(51));
    EXPECT_GT(one, 3000);
    EXPECT_EQ(loudest(s, samples_in(50) + 4100, samples_in(80)), 0);
    EXPECT_NEAR(loudest(s, samples_in(80), samples_in(81)), 2 * one, 2);
    EXPECT_EQ(played, 0);  // no "-sound": nothing aloud

    host_play_sample = saved_play;
    samples_forget_recorded();
    destroy_sample(saucer);
    destroy_sample(shot);
    saucer = shot = nullptr;
}

// Each start is a playback of its own, at most eight at once: a ninth takes the place of the one
// that started first. A stop ends them all. A sample of a constant value shows how many sound.
TEST(RecordedSamples, EightPlaybacksAtOnceTheOldestGivingWayAndAStopEndsThemAll)
{
    SAMPLE *level = create_sample(8, 0, 11025, 11025);  // a second: 44,100 of ours
    memset(level->data, 0x90, 11025);                   // 1/8 of full scale, at half gain
    constexpr float kOne = 0.0625f;
    std::vector<float> mix(kSampleRate * 2, 0.0f);
    size_t at = 0;
    for (int k = 0; k < 9; k++) {  // a start at the beginning of each of nine frames
        sample_record_start(level, 0);
        samples_mix(mix.data() + at, 741);
        EXPECT_NEAR(mix[at + 10], kOne * std::min(k + 1, 8), 1e-4) << k;
        at += 741;
    }
    samples_mix(mix.data() + at, mix.size() - at);
    // The first start gave way to the ninth: at the end of its second no playback ends, but
    // one does at the end of the second start's (741 samples later).
    EXPECT_NEAR(mix[44100 + 370], 8 * kOne, 1e-4);
    EXPECT_NEAR(mix[44100 + 741 + 370], 7 * kOne, 1e-4);

    std::fill(mix.begin(), mix.end(), 0.0f);
    sample_record_start(level, 0);
    samples_mix(mix.data(), 100);
    sample_record_start(level, 0);
    samples_mix(mix.data() + 100, 100);
    EXPECT_NEAR(mix[150], 2 * kOne, 1e-4);
    sample_record_stop(level);
    samples_mix(mix.data() + 200, 100);
    EXPECT_EQ(mix[250], 0.0f);
    samples_forget_recorded();
    destroy_sample(level);
}

TEST_F(Recording, AFileThatCannotBeWrittenIsRefusedAtTheStart)
{
    host_options.wav_path = dir.path();  // a directory
    EXPECT_STREQ(start_board_sound(), "not a regular file");
    frames(3);
    EXPECT_FALSE(dir.exists("sound.wav"));
}

// A full disk stops the recording with one line; the file keeps every whole frame written
// before, and the game goes on.
TEST_F(Recording, ARecordingThatMeetsAFullDiskStopsThereWithOneLine)
{
    TempDir here(true);  // the working directory again afterwards
    SmallFileSystem fs(here.path() + "/small", "size=16k");
    if (!fs.mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    host_options.wav_path = "sound.wav";  // in the small file system, the working directory
    bind_board_sounds(board_of("galxwars")->sounds);
    board_sounds_out(3, 0x01);
    ASSERT_EQ(start_board_sound(), nullptr);
    testing::internal::CaptureStdout();
    frames(20);  // 29 KiB
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to write the sound file 'sound.wav': No space left on device; the recording stops here.\r\n");
    std::ifstream f("sound.wav", std::ios::binary);
    const std::string wav((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::vector<int16_t> s = recorded(wav);
    EXPECT_GT(s.size(), 0u);
    EXPECT_EQ(s.size() * 2 + 44, wav.size());
    stop_board_sound();
}

}  // namespace
