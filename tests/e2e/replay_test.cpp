// A game recorded and played back ("-record", "-playback", "-verify", "-snapat"): the board test
// program (tests/e2e/boardtest), which counts coins and presses of start 1 and shows its input
// ports, recorded at the machine's pace with keys pressed at irregular times, then played back
// paced and unpaced, whole and damaged.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "texts.h"

using namespace e2e;

namespace {

enum Row { kPort1 = 22, kPresses = 10, kCoins = 8 };

const std::string kMatched = "The playback matched the recording.\r\n";
const std::string kNotMatched = "The playback did not match the recording.\r\n";

// The snapshots in the working directory, by name, taken away from it.
std::map<std::string, std::string> take_snapshots(const WorkDir &dir)
{
    std::map<std::string, std::string> shots;
    for (const std::string &name : dir.list("snap")) {
        shots[name] = dir.read(name);
        std::filesystem::remove(std::filesystem::path(dir.path()) / name);
    }
    return shots;
}

// The recording with the first chunk's memory hash changed and its CRC-32 made right again: a
// whole file whose memory does not match what is played.
std::string with_other_hash(std::string b)
{
    const size_t chunk = recording_header_size(b);
    const size_t hash = chunk + 16 + le32(b, chunk + 12);
    b[hash] = static_cast<char>(b[hash] ^ 0x01);
    const uint32_t crc = static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(b.data() + chunk), static_cast<uInt>(hash + 8 - chunk)));
    for (int i = 0; i < 4; i++)
        b[hash + 8 + i] = static_cast<char>(crc >> (8 * i));
    return b;
}

class Replay : public ::testing::Test {
protected:
    void SetUp() override { install_board_program(dir, KAVREL_BOARDTEST_BIN); }
    XServer x;
    WorkDir dir;
};

// Recorded at the machine's pace with a coin, a held direction and start 1, at irregular times;
// played back unpaced with -verify and paced, both with the same snapshots; then the file
// damaged, cut, given to another game and set to another format.
TEST_F(Replay, ARecordingPlaysBackFrameForFramePacedOrNotAndItsDamageIsSeen)
{
    {
        Kavrel k(dir, {"invaders", "-record", "game.kvr"}, &x);
        ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
        sleep_ms(310);
        k.key_down("3");  // a coin
        sleep_ms(230);
        k.key_up("3");
        sleep_ms(170);
        k.key_down("Left");  // a direction held for a while
        sleep_ms(870);
        k.key_up("Left");
        sleep_ms(90);
        k.key_down("1");  // start 1
        sleep_ms(140);
        k.key_up("1");
        sleep_ms(420);
        k.key_down("Right");
        sleep_ms(60);
        k.key_down("space");  // two keys at once, let go in the other order
        sleep_ms(330);
        k.key_up("Right");
        sleep_ms(50);
        k.key_up("space");
        sleep_ms(2500);
        k.hold_key("Escape");
        const Exit e = k.wait(10000);
        ASSERT_TRUE(e.exited);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(k.output(), kBanner);
    }
    const std::string recording = dir.read("game.kvr");
    ASSERT_GT(recording.size(), 40u);
    ASSERT_EQ(recording.substr(0, 8), std::string("KAVREC\x1a\n", 8));

    // (a) Unpaced and verified, with snapshots: matched, status 0.
    // The last snapshot at the recording's last frame, however late the keys fell in it.
    const uint32_t last = recording_frames(recording);
    ASSERT_GT(last, 130u);
    const std::vector<std::string> snaps = {"-snapat", "25,130," + std::to_string(last)};
    std::vector<std::string> args = {"invaders", "-playback", "game.kvr", "-verify"};
    args.insert(args.end(), snaps.begin(), snaps.end());
    const e2e::Run verified = e2e::run(dir, args, &x, 30000);
    EXPECT_TRUE(verified.exit.exited);
    EXPECT_EQ(verified.exit.status, 0) << verified.out;
    EXPECT_EQ(verified.out, kMatched + kBanner);
    const std::map<std::string, std::string> unpaced = take_snapshots(dir);
    ASSERT_EQ(unpaced.size(), 3u);
    // The playback gave the game the recorded keys: by its last frame the coin and start 1 are counted.
    {
        dir.write("last.bmp", unpaced.at("snap0002.bmp"));
        const Image img = load_image(dir.path() + "/last.bmp");
        EXPECT_EQ(bit_display(img, kCoins), 1);
        EXPECT_EQ(bit_display(img, kPresses), 1);
        std::filesystem::remove(dir.path() + "/last.bmp");
    }

    // (b) Paced, with the same snapshots: the same files byte for byte, and the same memory.
    {
        std::vector<std::string> paced_args = {"invaders", "-playback", "game.kvr", "-realspeed"};
        paced_args.insert(paced_args.end(), snaps.begin(), snaps.end());
        Kavrel k(dir, paced_args, &x);
        ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
        // The recording lasts about 5 s at the machine's pace; the keys are ignored meanwhile.
        k.hold_key("Left", 300);
        for (int waited = 0; waited < 20000 && k.output().find("goes on under the keyboard") == std::string::npos;
             waited += 100)
            sleep_ms(100);
        k.hold_key("Escape");
        const Exit e = k.wait(10000);
        EXPECT_TRUE(e.exited);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(k.output().substr(0, kMatched.size()), kMatched);
        EXPECT_NE(k.output().find("The recording ends at frame "), std::string::npos) << k.output();
    }
    const std::map<std::string, std::string> paced = take_snapshots(dir);
    EXPECT_EQ(paced.size(), 3u);
    for (const auto &[name, bytes] : unpaced)
        EXPECT_TRUE(paced.count(name) && paced.at(name) == bytes) << name << " differs between the playbacks";
    EXPECT_NE(unpaced.at("snap0000.bmp"), unpaced.at("snap0002.bmp"));

    // (c) Damaged: refused before a window (99) or played as far as it is whole and not
    // matched (98); never a crash.
    struct Damage {
        const char *what;
        std::string bytes;
        std::vector<std::string> extra;  // options beside the playback's
        int status;
        const char *line;
    };
    std::string changed = recording;
    changed[recording_header_size(recording) + 17] = static_cast<char>(changed[recording_header_size(recording) + 17] ^ 0x04);
    std::string other_format = recording;
    other_format[8] = 2;
    const std::string garbage(300, '\x5a');
    const std::string cut_line = "'game.kvr' is damaged after frame " + std::to_string(recording_last_chunk_first(recording)) + ".\r\n";
    EXPECT_GT(recording_last_chunk_first(recording), 0u) << "the recording is not two chunks long";
    const Damage damages[] = {
        {"a byte of an event changed", changed, {}, 98, "'game.kvr' is damaged after frame 0.\r\n"},
        {"cut short", recording.substr(0, recording.size() - 5), {}, 98, cut_line.c_str()},
        {"another memory hash", with_other_hash(recording), {}, 98, kNotMatched.c_str()},
        {"another format version", other_format, {}, 99,
         "'game.kvr' is a recording of format version 2; this Kavrel plays version 1.\r\n"},
        {"other settings", recording, {"-dip", "lives=5"}, 99,
         "'game.kvr' was recorded with other operator settings: lives=3,bonus=1500,coininfo=on, not "
         "lives=5,bonus=1500,coininfo=on.\r\n"},
        {"not a recording", garbage, {}, 99, "'game.kvr' is not a Kavrel recording.\r\n"},
        {"empty", "", {}, 99, "'game.kvr' is not a Kavrel recording.\r\n"},
    };
    for (const Damage &d : damages) {
        dir.write("game.kvr", d.bytes);
        std::vector<std::string> a = {"invaders", "-playback", "game.kvr", "-verify"};
        a.insert(a.end(), d.extra.begin(), d.extra.end());
        const e2e::Run r = e2e::run(dir, a, &x, 30000);
        EXPECT_TRUE(r.exit.exited) << d.what;
        EXPECT_EQ(r.exit.status, d.status) << d.what << ": " << r.out;
        EXPECT_EQ(r.out.substr(0, std::string(d.line).size()), d.line) << d.what;
        if (d.status == 98) {
            EXPECT_NE(r.out.find(kNotMatched), std::string::npos) << d.what << ": " << r.out;
        }
        EXPECT_FALSE(dir.exists("core")) << d.what;
    }
    // Played for another game: refused before any window, though that game's ROM images are not there.
    dir.write("game.kvr", recording);
    const e2e::Run other = e2e::run(dir, {"lrescue", "-playback", "game.kvr"}, nullptr);
    EXPECT_EQ(other.exit.status, 99);
    EXPECT_EQ(other.out, "'game.kvr' is a recording of invaders, not of lrescue.\r\n");
}

TEST_F(Replay, OptionsThatCannotGoTogetherAreRefusedBeforeAWindow)
{
    struct Case {
        std::vector<std::string> args;
        const char *line;
    };
    const Case cases[] = {
        {{"invaders", "-record", "a.kvr", "-playback", "b.kvr"}, "-record and -playback cannot be given together.\r\n"},
        {{"invaders", "-verify"}, "-verify needs a recording to play: -playback FILE.\r\n"},
        {{"invaders", "-snapat", "5"}, "-snapat needs the arcade machine's frame: -realspeed, -record or -playback.\r\n"},
        {{"invaders", "-snapat", "5,,6", "-realspeed"},
         "-snapat needs frame numbers separated by commas, as in -snapat 0,60,600.\r\n"},
        {{"invaders", "-playback", "missing.kvr"}, "Unable to read the recording 'missing.kvr': No such file or directory.\r\n"},
        {{"pong", "-record", "p.kvr"},
         "-record is for the emulated boards' games: pong keeps the pace of the screen's refreshes, which is not "
         "recorded.\r\n"},
    };
    for (const Case &c : cases) {
        const e2e::Run r = e2e::run(dir, c.args, nullptr);  // no display: refused before one is needed
        EXPECT_TRUE(r.exit.exited);
        EXPECT_EQ(r.exit.status, 99) << c.line;
        EXPECT_EQ(r.out, c.line);
    }
    EXPECT_FALSE(dir.exists("a.kvr"));
    EXPECT_FALSE(dir.exists("p.kvr"));
}

}  // namespace
