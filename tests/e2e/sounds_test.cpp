// "-wavwrite": what the emulated board plays goes into a WAV file, in step with the emulated
// time, and the file is valid however the program ends, and sounds that meet are not clipped.
// Our sound test program (tests/e2e/boardtest/sounds.asm) runs as Galaxy Wars on its own board:
// silent until a coin, then it holds its missile's sound on. The board test program runs as
// invaders on the common board, whose samples are recorded too.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "texts.h"
#include "wav_reader.h"

using namespace e2e;

namespace {

const std::vector<RomFile> kGalxwarsRoms = {
    {"galxwars/univgw3.0", 0x0000, 0x400}, {"galxwars/univgw4.1", 0x0400, 0x400},
    {"galxwars/univgw5.2", 0x0800, 0x400}, {"galxwars/univgw6.3", 0x0C00, 0x400},
    {"galxwars/univgw1.4", 0x4000, 0x400}, {"galxwars/univgw2.5", 0x4400, 0x400},
};

// The samples of a valid recording (`growing`: one being written); fails the test otherwise.
std::vector<int16_t> valid_wav(const std::string &bytes, bool growing = false)
{
    const WavContents w = read_wav(bytes, 44100, growing);
    EXPECT_EQ(w.problem, "");
    return w.samples;
}

double seconds_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The samples the header counts now, and when it was read.
struct Count {
    double samples, at;
};

Count count_now(const WorkDir &dir, const std::string &file)
{
    const double before = seconds_now();
    const double samples = static_cast<double>(read_wav(dir.read(file), 44100, true).samples.size());
    return {samples, (before + seconds_now()) / 2};
}

class Sounds : public ::testing::Test {
protected:
    XServer x;
    WorkDir dir;
    void SetUp() override { install_program(dir, KAVREL_BUILD_DIR "/sounds.bin", kGalxwarsRoms); }
};

TEST_F(Sounds, AtRealSpeedTheRecordingFollowsTheClockSilentUntilTheSoundBitIsSet)
{
    Kavrel k(dir, {"galxwars", "-board", "-sound", "-realspeed", "-wavwrite", "sound.wav"}, &x);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    sleep_ms(700);
    const Count first = count_now(dir, "sound.wav");
    sleep_ms(4000);
    const Count last = count_now(dir, "sound.wav");
    const double rate = (last.samples - first.samples) / (last.at - first.at);
    printf("recorded %.0f samples a second at real speed (44100 due)\n", rate);
    // A busy machine may fall behind and drop frames, but never run ahead of the clock.
    EXPECT_GT(rate, 44100 * 0.92);
    EXPECT_LT(rate, 44100 * 1.03);
    EXPECT_EQ(loudest(valid_wav(dir.read("sound.wav"), true), 0, static_cast<size_t>(last.samples)), 0) << "silent so far";

    const Count before_coin = count_now(dir, "sound.wav");
    k.hold_key("3", 300);
    sleep_ms(1500);
    k.hold_key("Escape");
    const Exit e = k.wait(10000);
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(k.output(), kBanner);

    const std::vector<int16_t> s = valid_wav(dir.read("sound.wav"));
    EXPECT_EQ(loudest(s, 0, static_cast<size_t>(before_coin.samples)), 0);
    EXPECT_GT(loudest(s, s.size() - 22050, s.size()), 3000) << "the missile's sound in the last half second";
}

// F6 brings the sounds of the loaded machine: a state saved while the program waited for a coin,
// loaded while it holds the missile's sound on, silences it, although the program, waiting
// again, never writes the latch.
TEST_F(Sounds, AStateSavedInSilenceAndLoadedUnderAHeldSoundEndsIt)
{
    Kavrel k(dir, {"galxwars", "-board", "-realspeed", "-wavwrite", "sound.wav"}, &x);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    sleep_ms(500);
    k.hold_key("F5");
    for (int i = 0; i < 100 && dir.size("kavrel.sav") <= 8254; i++)
        sleep_ms(50);
    ASSERT_GT(dir.size("kavrel.sav"), 8254);
    k.hold_key("3", 300);
    sleep_ms(1000);
    k.hold_key("F6");
    sleep_ms(1500);
    k.hold_key("Escape");
    EXPECT_EQ(k.wait(10000).status, 0);
    EXPECT_EQ(k.output(), kBanner);

    const std::vector<int16_t> s = valid_wav(dir.read("sound.wav"));
    ASSERT_GT(s.size(), 44100u);
    EXPECT_GT(loudest(s, 0, s.size()), 3000) << "the missile's sound after the coin";
    EXPECT_EQ(loudest(s, s.size() - 22050, s.size()), 0) << "silent in the last half second";
}

TEST_F(Sounds, WithoutRealSpeedTheRecordingFollowsTheEmulatedFramesFasterThanTheClock)
{
    Kavrel k(dir, {"galxwars", "-board", "-wavwrite", "sound.wav"}, &x);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    sleep_ms(500);
    const Count first = count_now(dir, "sound.wav");
    sleep_ms(1000);
    const Count last = count_now(dir, "sound.wav");
    EXPECT_GT((last.samples - first.samples) / (last.at - first.at), 3 * 44100.0);
    k.hold_key("Escape");
    EXPECT_EQ(k.wait(10000).status, 0);
    valid_wav(dir.read("sound.wav"));
}

// However the program ends, the file is a valid WAV file holding the sound up to its end.
TEST_F(Sounds, TheFileIsValidHoweverTheProgramEnds)
{
    enum class How { Escape, CloseButton, Sigterm, Sighup, Sigkill, DisplayLost };
    struct Case {
        const char *what;
        How how;
        int status;  // -1: killed
        const char *errors;
    };
    const Case cases[] = {
        {"Escape", How::Escape, 0, ""},
        {"the close button", How::CloseButton, 0, ""},
        {"SIGTERM", How::Sigterm, 143, ""},
        {"SIGHUP", How::Sighup, 129, ""},
        {"SIGKILL", How::Sigkill, -1, ""},
        {"a lost display", How::DisplayLost, 99, "Kavrel: the display was lost; ending.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto server = std::make_unique<XServer>();
        std::remove((dir.path() + "/sound.wav").c_str());
        Kavrel k(dir, {"galxwars", "-board", "-realspeed", "-wavwrite", "sound.wav"}, server.get());
        ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
        k.hold_key("3", 300);
        sleep_ms(700);
        switch (c.how) {
        case How::Escape:
            k.hold_key("Escape");
            break;
        case How::CloseButton:
            EXPECT_TRUE(k.close_window());
            break;
        case How::Sigterm:
            k.send_signal(SIGTERM);
            break;
        case How::Sighup:
            k.send_signal(SIGHUP);
            break;
        case How::Sigkill:
            k.send_signal(SIGKILL);
            break;
        case How::DisplayLost:
            server->crash();
            break;
        }
        const Exit e = k.wait(10000);
        if (c.status >= 0) {
            EXPECT_TRUE(e.exited);
            EXPECT_EQ(e.status, c.status);
        } else {
            EXPECT_EQ(e.signal, SIGKILL);
        }
        EXPECT_EQ(k.errors().find("Kavrel"), c.errors[0] ? 0 : std::string::npos) << k.errors();
        const std::vector<int16_t> s = valid_wav(dir.read("sound.wav"));
        ASSERT_GT(s.size(), 44100u / 2);
        EXPECT_GT(loudest(s, s.size() - 4410, s.size()), 3000) << "sounding up to the end";
    }
}

TEST_F(Sounds, AStartThatIsRefusedLeavesNoFile)
{
    // A ROM image missing.
    std::remove((dir.path() + "/roms/galxwars/univgw2.5").c_str());
    e2e::Run r = run(dir, {"galxwars", "-board", "-wavwrite", "sound.wav"}, &x);
    EXPECT_EQ(r.exit.status, 99);
    EXPECT_FALSE(dir.exists("sound.wav"));
    // No display.
    install_program(dir, KAVREL_BUILD_DIR "/sounds.bin", kGalxwarsRoms);
    r = run(dir, {"galxwars", "-board", "-wavwrite", "sound.wav"}, nullptr);
    EXPECT_EQ(r.exit.status, 99);
    EXPECT_EQ(r.out, kNoWindow);
    EXPECT_FALSE(dir.exists("sound.wav"));
    // -list.
    r = run(dir, {"-list", "-wavwrite", "sound.wav"}, nullptr);
    EXPECT_EQ(r.exit.status, 0);
    EXPECT_FALSE(dir.exists("sound.wav"));
    // A file that cannot be written ends the start once the game would run.
    dir.write("folder/x", "");
    r = run(dir, {"galxwars", "-board", "-wavwrite", "folder"}, &x);
    EXPECT_EQ(r.exit.status, 99);
    EXPECT_EQ(r.out, kBanner + "Unable to write the sound file 'folder': not a regular file.\r\n");
}

// A second Kavrel told to record into the file a running one records to refuses it in one line
// before a window opens (so also without a display), and the first recording goes on whole.
TEST_F(Sounds, ASecondKavrelRefusesTheFileAnotherIsRecordingTo)
{
    Kavrel k(dir, {"galxwars", "-board", "-realspeed", "-wavwrite", "sound.wav"}, &x);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    k.hold_key("3", 300);
    sleep_ms(700);
    const XServer *const displays[] = {nullptr, &x};
    for (const XServer *display : displays) {
        SCOPED_TRACE(display ? "with a display" : "without a display");
        const Count before = count_now(dir, "sound.wav");
        const e2e::Run r = run(dir, {"galxwars", "-board", "-wavwrite", "sound.wav"}, display);
        EXPECT_EQ(r.exit.status, 99);
        EXPECT_EQ(r.out, "Unable to write the sound file 'sound.wav': another Kavrel is recording to it.\r\n");
        EXPECT_GE(count_now(dir, "sound.wav").samples, before.samples) << "the recording was cut";
    }
    sleep_ms(500);
    k.hold_key("Escape");
    const Exit e = k.wait(10000);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(k.output(), kBanner);
    const std::vector<int16_t> s = valid_wav(dir.read("sound.wav"));
    EXPECT_GT(s.size(), 44100u) << "a second and more of sound, from the start";
    EXPECT_GT(loudest(s, s.size() - 4410, s.size()), 3000) << "sounding up to the end";
}

// Three of shuffle's clacks at once (tests/e2e/boardtest/clacks.asm, over and over) are loud
// in the recording, and not one of their samples is clipped.
TEST(OwnBoardSounds, SoundsThatMeetAreLoudAndNeverClipped)
{
    XServer x;
    WorkDir dir;
    install_program(dir, KAVREL_BUILD_DIR "/clacks.bin",
                    {{"shuffle/shuffle.h", 0x0000, 0x800}, {"shuffle/shuffle.g", 0x0800, 0x800},
                     {"shuffle/shuffle.f", 0x1000, 0x800}, {"shuffle/shuffle.e", 0x1800, 0x800}});
    Kavrel k(dir, {"shuffle", "-board", "-wavwrite", "sound.wav"}, &x);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    sleep_ms(1500);
    k.hold_key("Escape");
    EXPECT_EQ(k.wait(10000).status, 0);
    const std::vector<int16_t> s = valid_wav(dir.read("sound.wav"));
    ASSERT_GT(s.size(), 44100u * 4) << "ten clacks at least";
    size_t clipped = 0;
    for (int16_t v : s)
        clipped += v >= 32767 || v <= -32767;
    EXPECT_EQ(clipped, 0u);
    EXPECT_GT(loudest(s, 0, s.size()), 25000);
}

// The common board: the samples the board test program steps through are recorded, without
// -sound too; with no sample files the recording is silence of the right length.
TEST(CommonBoardSounds, TheSamplesAreRecordedAlsoWithoutPlayingThem)
{
    XServer x;
    for (bool samples : {true, false}) {
        SCOPED_TRACE(samples ? "samples present" : "samples missing");
        WorkDir dir;
        install_board_program(dir, KAVREL_BOARDTEST_BIN);
        if (samples)
            for (const char *f : {"0.wav", "1.wav", "2.wav", "3.wav", "9.wav"})
                dir.copy_in(std::string(KAVREL_BUILD_DIR) + "/samples/invaders/" + f, std::string("samples/invaders/") + f);
        Kavrel k(dir, {"invaders", "-realspeed", "-wavwrite", "sound.wav"}, &x);
        ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
        sleep_ms(4000);
        k.hold_key("Escape");
        EXPECT_EQ(k.wait(10000).status, 0);
        const std::vector<int16_t> s = valid_wav(dir.read("sound.wav"));
        EXPECT_GT(s.size(), 44100u * 3);
        if (samples)
            EXPECT_GT(loudest(s, 0, s.size()), 3000);
        else
            EXPECT_EQ(loudest(s, 0, s.size()), 0);
    }
}

}  // namespace
