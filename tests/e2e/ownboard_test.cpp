// "-board": our own-board test programs, installed as the ROM sets of games made for other
// boards, show their pictures the way each board's monitor faced, in a window of the picture's
// own size (also at -scale 2), and read the shift registers, switches and positions of those
// boards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "texts.h"

using namespace e2e;

namespace {

enum class Facing { Turned, Upright, TurnedOther };

// The value of byte `byte` of video line `line` as a picture facing `f` at scale `n` shows it:
// a bit is set when its pixel is not black.
int video_byte(const Image &img, Facing f, int line, int byte, int n)
{
    int v = 0;
    for (int bit = 0; bit < 8; bit++) {
        const int along = 8 * byte + bit;
        int x = 0, y = 0;
        switch (f) {
        case Facing::Turned:
            x = line, y = 255 - along;
            break;
        case Facing::Upright:
            x = along, y = line;
            break;
        case Facing::TurnedOther:
            x = 223 - line, y = along;
            break;
        }
        x = x * n + n / 2;
        y = y * n + n / 2;
        if (x >= img.width || y >= img.height)
            return -1;
        if (!(img.at(x, y) == Rgb{0, 0, 0}))
            v |= 1 << bit;
    }
    return v;
}

bool lit(const Image &img, int x, int y)
{
    return !(img.at(x, y) == Rgb{0, 0, 0});
}

int lit_pixels(const Image &img)
{
    int count = 0;
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            count += lit(img, x, y);
    return count;
}

int bits_set(int v)
{
    return __builtin_popcount(static_cast<unsigned>(v));
}

// The lines the programs write their readings into (byte 10 of each).
constexpr int kShiftLine = 100, kReversedLine = 102, kPositionLine = 104, kSwitchLine = 106;

struct Program {
    const char *game;
    const char *binary;
    std::vector<RomFile> roms;
    Facing facing;
    int width, height;
    // Where the three orientation marks (line 0 byte 0 bit 0, line 0 byte 31 bit 7, line 223
    // byte 0 bit 0) must show, in the picture's pixels.
    int marks[3][2];
    int shift, reversed, position, switches;  // -1: the board has no such reading
};

const Program kUpright{
    "seawolf",
    KAVREL_BUILD_DIR "/upright.bin",
    {{"seawolf/sw0041.h", 0x0000, 0x400},
     {"seawolf/sw0042.g", 0x0400, 0x400},
     {"seawolf/sw0043.f", 0x0800, 0x400},
     {"seawolf/sw0044.e", 0x0C00, 0x400}},
    Facing::Upright,
    256,
    224,
    {{0, 0}, {255, 0}, {0, 223}},
    0xAB,  // 0x5AB7 shifted by 4
    0xD5,  // its bits in reverse order
    0x18,  // the periscope at rest, half way: 16 in Gray code
    0x00,
};

const Program kTurnedOther{
    "bowler",
    KAVREL_BUILD_DIR "/turnedother.bin",
    {{"bowler/h.cpu", 0x0000, 0x800},
     {"bowler/g.cpu", 0x0800, 0x800},
     {"bowler/f.cpu", 0x1000, 0x800},
     {"bowler/e.cpu", 0x1800, 0x800},
     {"bowler/d.cpu", 0x4000, 0x800}},
    Facing::TurnedOther,
    224,
    256,
    {{223, 0}, {223, 255}, {0, 0}},
    0x54,  // complemented
    -1,
    0x00,  // the trackball's counter at power-on
    0x01,  // the coin (active-low) and the start and select buttons at rest
};

const Program kTurned{
    "galxwars",
    KAVREL_BUILD_DIR "/turned.bin",
    {{"galxwars/univgw3.0", 0x0000, 0x400},
     {"galxwars/univgw4.1", 0x0400, 0x400},
     {"galxwars/univgw5.2", 0x0800, 0x400},
     {"galxwars/univgw6.3", 0x0C00, 0x400},
     {"galxwars/univgw1.4", 0x4000, 0x400},
     {"galxwars/univgw2.5", 0x4400, 0x400}},
    Facing::Turned,
    224,
    256,
    {{0, 255}, {0, 0}, {223, 255}},
    -1,
    -1,
    0x40,  // IN 0 reads 0x40 always
    0x00,
};

const Program kMirror{
    "boothill",
    KAVREL_BUILD_DIR "/mirror.bin",
    {{"boothill/romh.cpu", 0x0000, 0x800},
     {"boothill/romg.cpu", 0x0800, 0x800},
     {"boothill/romf.cpu", 0x1000, 0x800},
     {"boothill/rome.cpu", 0x1800, 0x800}},
    Facing::Upright,
    256,
    224,
    {{0, 0}, {255, 0}, {0, 223}},
    0xAB,  // 0x5AB7 shifted by 4
    0xD5,  // the same with the amount port's mirror bit set
    0xFF,  // the right gunfighter's port at rest: every control active-low, the aim level (111)
    0xE0,  // coin and start switches at rest
};

class OwnBoard : public ::testing::Test {
protected:
    XServer x{640, 640};
    WorkDir dir;

    // Whether the program's readings are up in the picture.
    static bool readings_up(const Image &img, const Program &p, int n)
    {
        return img.width == p.width * n && video_byte(img, p.facing, kPositionLine, 10, n) == p.position &&
               video_byte(img, p.facing, kSwitchLine, 10, n) == p.switches;
    }
    // Ends a run with Escape: status 0, and the banner last (after a playback's lines).
    static void quit_after_playback(Kavrel &k)
    {
        k.hold_key("Escape");
        const Exit e = k.wait(10000);
        EXPECT_TRUE(e.exited);
        EXPECT_EQ(e.status, 0);
        const std::string out = k.output();
        EXPECT_TRUE(out.size() >= std::string(kBanner).size() &&
                    out.compare(out.size() - std::string(kBanner).size(), std::string::npos, kBanner) == 0)
            << out;
    }
    static void quit(Kavrel &k)
    {
        k.hold_key("Escape");
        const Exit e = k.wait(10000);
        EXPECT_TRUE(e.exited);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(k.output(), kBanner);
    }
};

TEST_F(OwnBoard, EachMonitorFacesItsOwnWayInAWindowOfItsPicturesSize)
{
    for (const Program *p : {&kUpright, &kTurnedOther, &kTurned}) {
        install_program(dir, p->binary, p->roms);
        for (int n : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << p->game << " -board at scale " << n);
            std::vector<std::string> args = {p->game, "-board"};
            if (n > 1)
                args.insert(args.end(), {"-scale", std::to_string(n)});
            Kavrel k(dir, args, &x);
            ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
            const Image img = wait_screen(k, [&](const Image &i) { return readings_up(i, *p, n); });
            ASSERT_EQ(img.width, p->width * n);
            ASSERT_EQ(img.height, p->height * n);
            ASSERT_TRUE(readings_up(img, *p, n));

            int expected_lit = 3 + bits_set(p->position) + bits_set(p->switches);
            for (const auto &m : p->marks)
                EXPECT_TRUE(lit(img, m[0] * n, m[1] * n)) << "mark at " << m[0] << "," << m[1];
            if (p->shift >= 0) {
                EXPECT_EQ(video_byte(img, p->facing, kShiftLine, 10, n), p->shift);
                expected_lit += bits_set(p->shift);
            }
            if (p->reversed >= 0) {
                EXPECT_EQ(video_byte(img, p->facing, kReversedLine, 10, n), p->reversed);
                expected_lit += bits_set(p->reversed);
            }
            // Nothing else is lit: the memory filled from 0x4000 up is not shown.
            EXPECT_EQ(lit_pixels(img), expected_lit * n * n);

            if (n == 2) {
                // The snapshot is the machine's own picture, at its own size.
                k.hold_key("F12");
                for (int i = 0; i < 100 && !dir.exists("snap0000.bmp"); i++)
                    sleep_ms(50);
                sleep_ms(300);
                quit(k);
                ASSERT_TRUE(dir.exists("snap0000.bmp"));
                const Image snap = load_image(dir.path() + "/snap0000.bmp");
                EXPECT_EQ(snap.width, p->width);
                EXPECT_EQ(snap.height, p->height);
                EXPECT_TRUE(readings_up(snap, *p, 1));
                std::remove((dir.path() + "/snap0000.bmp").c_str());
            } else {
                quit(k);
            }
        }
    }
}

TEST_F(OwnBoard, WithoutTheOptionTheGameRunsOnTheCommonBoard)
{
    install_program(dir, kUpright.binary, kUpright.roms);
    Kavrel k(dir, {"seawolf"}, &x);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    // Turned, in 256 x 256: the mark of line 0 byte 0 bit 0 at the bottom left.
    const Image img = wait_screen(k, [](const Image &i) { return i.width == 256 && lit(i, 0, 255); });
    EXPECT_EQ(img.width, 256);
    EXPECT_EQ(img.height, 256);
    EXPECT_TRUE(lit(img, 0, 255));
    quit(k);
}

TEST_F(OwnBoard, KeysMoveThePeriscopeAndWorkTheCoinSwitch)
{
    const Program &p = kUpright;
    install_program(dir, p.binary, p.roms);
    Kavrel k(dir, {p.game, "-board"}, &x);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    ASSERT_TRUE(readings_up(wait_screen(k, [&](const Image &i) { return readings_up(i, p, 1); }), p, 1));
    // The periscope's place, from the Gray code the port gives (fire in b5 kept apart).
    auto position = [&](const Image &i) {
        const int v = video_byte(i, p.facing, kPositionLine, 10, 1);
        if (v < 0)
            return v;
        int place = 0;
        for (int g = v & 0x1F; g; g >>= 1)
            place ^= g;
        return (v & 0x20) | place;
    };

    // Left for a quarter of a second moves the periscope (16) part of its way down; it stays.
    k.hold_key("Left", 250);
    const int moved = position(k.screenshot());
    EXPECT_GE(moved, 0);
    EXPECT_LT(moved, 16);
    sleep_ms(300);
    EXPECT_EQ(position(k.screenshot()), moved);

    // Right for two seconds takes it to the end of its travel.
    k.hold_key("Right", 2000);
    EXPECT_EQ(position(wait_screen(k, [&](const Image &i) { return position(i) == 31; })), 31);

    // Fire is bit 5 of the same port; the coin is bit 0 of the switch port.
    k.key_down("space");
    EXPECT_EQ(position(wait_screen(k, [&](const Image &i) { return position(i) == (0x20 | 31); })), 0x20 | 31);
    k.key_up("space");
    k.key_down("3");
    const Image coin = wait_screen(k, [&](const Image &i) { return video_byte(i, p.facing, kSwitchLine, 10, 1) == 0x01; });
    EXPECT_EQ(video_byte(coin, p.facing, kSwitchLine, 10, 1), 0x01);
    k.key_up("3");
    quit(k);
}

TEST_F(OwnBoard, TheMirrorBitReversesTheResultAndTheAimStickReadsItsCodes)
{
    const Program &p = kMirror;
    install_program(dir, p.binary, p.roms);
    Kavrel k(dir, {p.game, "-board"}, &x);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    const Image img = wait_screen(k, [&](const Image &i) { return readings_up(i, p, 1); });
    ASSERT_TRUE(readings_up(img, p, 1));
    EXPECT_EQ(video_byte(img, p.facing, kShiftLine, 10, 1), p.shift);
    EXPECT_EQ(video_byte(img, p.facing, kReversedLine, 10, 1), p.reversed);

    // Page Up raises the aim stick to its highest place, raw 101 in b6-b5-b4; it springs back
    // to level when let go; Page Down takes it to its lowest, 000.
    auto port = [&](const Image &i) { return video_byte(i, p.facing, kPositionLine, 10, 1); };
    const struct {
        const char *keysym;
        int held;
    } aims[] = {{"Prior", 0xDF}, {"Next", 0x8F}};
    for (const auto &aim : aims) {
        SCOPED_TRACE(aim.keysym);
        k.key_down(aim.keysym);
        EXPECT_EQ(port(wait_screen(k, [&](const Image &i) { return port(i) == aim.held; })), aim.held);
        k.key_up(aim.keysym);
        EXPECT_EQ(port(wait_screen(k, [&](const Image &i) { return port(i) == 0xFF; })), 0xFF);
    }
    quit(k);
}

// F5 on a game's own board saves what its game can see beyond the common board's state (here
// memory above video memory and the shift register's bytes), and F6 brings it back; the common
// board's state stays its 8254 bytes and refuses the own board's file.
TEST_F(OwnBoard, AStateBringsBackMemoryAboveVideoAndTheShiftRegister)
{
    install_program(dir, KAVREL_BUILD_DIR "/ownstate.bin", kUpright.roms);
    constexpr int kCountLine = 104;
    auto reading = [](const Image &i, int line) { return video_byte(i, Facing::Upright, line, 10, 1); };
    auto shows = [&](int count, int shift) {
        return [=](const Image &i) { return reading(i, kCountLine) == count && reading(i, kShiftLine) == shift; };
    };
    {
        Kavrel k(dir, {"seawolf", "-board"}, &x);
        ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
        ASSERT_TRUE(shows(0, 0xAB)(wait_screen(k, shows(0, 0xAB))));
        k.hold_key("F5");
        for (int i = 0; i < 100 && dir.size("kavrel.sav") <= 8254; i++)
            sleep_ms(50);
        EXPECT_GT(dir.size("kavrel.sav"), 8254);
        // F5 saves at every poll while it is held, and the program may still see it held for a
        // moment after the key went up: the state compared below is the last one saved.
        std::string saved = dir.read("kavrel.sav");
        for (int i = 0; i < 20; i++) {
            sleep_ms(250);
            std::string now = dir.read("kavrel.sav");
            if (now == saved)
                break;
            saved = std::move(now);
        }

        // A coin: the count (at 0x4400) becomes 1, and the shift register gets it as its newest
        // byte: 0x015A shifted by 4 is 0x15.
        k.hold_key("3");
        EXPECT_TRUE(shows(1, 0x15)(wait_screen(k, shows(1, 0x15))));
        k.hold_key("F6");
        EXPECT_TRUE(shows(0, 0xAB)(wait_screen(k, shows(0, 0xAB))));
        quit(k);
        EXPECT_EQ(dir.read("kavrel.sav"), saved);
    }
    {
        Kavrel k(dir, {"seawolf"}, &x);
        ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
        k.hold_key("F6");
        for (int i = 0; i < 100 && k.output().empty(); i++)
            sleep_ms(50);
        EXPECT_EQ(k.output(), "The state in 'kavrel.sav' was saved on a game's own board (-board); not loaded.\r\n");
        std::filesystem::remove(dir.path() + "/kavrel.sav");
        k.hold_key("F5");
        for (int i = 0; i < 100 && dir.size("kavrel.sav") != 8254; i++)
            sleep_ms(50);
        EXPECT_EQ(dir.size("kavrel.sav"), 8254);
        k.hold_key("Escape");
        EXPECT_EQ(k.wait(10000).status, 0);
    }
}

// A board with a gear lever: 280-ZZZAP's, IN 0 in the switch line (at rest: coin and start up,
// low gear, the pedal released), the wheel in the position line.
const Program kGear{
    "280zzzap",
    KAVREL_BUILD_DIR "/gear.bin",
    {{"280zzzap/zzzaph", 0x0000, 0x400},
     {"280zzzap/zzzapg", 0x0400, 0x400},
     {"280zzzap/zzzapf", 0x0800, 0x400},
     {"280zzzap/zzzape", 0x0C00, 0x400},
     {"280zzzap/zzzapd", 0x1000, 0x400},
     {"280zzzap/zzzapc", 0x1400, 0x400}},
    Facing::Upright,
    256,
    224,
    {{0, 0}, {255, 0}, {0, 223}},
    0xAB,
    -1,
    0x80,  // the wheel centred
    0xC0,
};

// A tap far shorter than a frame (xdotool key) shifts the gear, at the machine's own pace and
// as fast as the host allows.
TEST_F(OwnBoard, ABareTapShiftsTheGear)
{
    const Program &p = kGear;
    install_program(dir, p.binary, p.roms);
    for (bool realspeed : {true, false}) {
        SCOPED_TRACE(realspeed ? "-realspeed" : "as fast as the host allows");
        std::vector<std::string> args{p.game, "-board"};
        if (realspeed)
            args.push_back("-realspeed");
        Kavrel k(dir, args, &x);
        ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
        ASSERT_TRUE(readings_up(wait_screen(k, [&](const Image &i) { return readings_up(i, p, 1); }), p, 1));
        auto gear = [&](int want) {
            return [=](const Image &i) { return video_byte(i, p.facing, kSwitchLine, 10, 1) == want; };
        };
        for (int want : {0xD0, 0xC0, 0xD0}) {
            k.tap_key("space");
            EXPECT_TRUE(gear(want)(wait_screen(k, gear(want)))) << std::hex << want;
            sleep_ms(300);  // and it stays
            EXPECT_TRUE(gear(want)(k.screenshot())) << std::hex << want;
        }
        quit(k);
    }
}

// The mouse turns bowler's trackball: moved up, the counter of IN 5 rises by a count a mickey.
TEST_F(OwnBoard, TheMouseRollsBowlersTrackball)
{
    const Program &p = kTurnedOther;
    install_program(dir, p.binary, p.roms);
    Kavrel k(dir, {p.game, "-board", "-realspeed"}, &x);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    ASSERT_TRUE(readings_up(wait_screen(k, [&](const Image &i) { return readings_up(i, p, 1); }), p, 1));
    auto counter = [&](const Image &i) { return video_byte(i, p.facing, kPositionLine, 10, 1); };
    k.point_at(112, 128);
    sleep_ms(300);
    const int from = counter(k.screenshot());
    auto moved_by = [&](int counts) {
        return [=](const Image &i) { return counter(i) == ((from + counts) & 0xFF); };
    };
    k.move_mouse(0, -40, 4);
    EXPECT_TRUE(moved_by(40)(wait_screen(k, moved_by(40)))) << counter(k.screenshot()) - from;
    k.move_mouse(0, 30, 3);  // down: back by 30
    EXPECT_TRUE(moved_by(10)(wait_screen(k, moved_by(10)))) << counter(k.screenshot()) - from;
    k.move_mouse(50, 0, 5);  // across: the other counter, not shown
    sleep_ms(300);
    EXPECT_TRUE(moved_by(10)(k.screenshot())) << counter(k.screenshot()) - from;
    quit(k);
}

// Position controls recorded and played back: seawolf's periscope held one way and the other for
// irregular times, and bowler's trackball turned by its keys (held long enough to speed up) and
// by the mouse. The controls move by the frame's clock, so a playback, verified and unpaced,
// gives the same memory; its snapshot of the last frame shows the control where the recorded
// inputs took it; and a paced playback's snapshot of that frame is the same picture, byte for byte.
TEST_F(OwnBoard, PositionControlsRecordedPlayBackExactlyPacedOrNot)
{
    struct Case {
        const Program *program;
        const char *less, *more;  // the keys that move the control shown
    };
    for (const Case &c : {Case{&kUpright, "Left", "Right"}, Case{&kTurnedOther, "Down", "Up"}}) {
        const Program &p = *c.program;
        SCOPED_TRACE(p.game);
        install_program(dir, p.binary, p.roms);
        {
            Kavrel k(dir, {p.game, "-board", "-record", "play.kvr"}, &x);
            ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
            ASSERT_TRUE(readings_up(wait_screen(k, [&](const Image &i) { return readings_up(i, p, 1); }), p, 1));
            k.point_at(112, 112);
            sleep_ms(170);
            k.hold_key(c.less, 430);
            sleep_ms(90);
            k.hold_key(c.more, 260);
            k.move_mouse(0, -25, 5);
            sleep_ms(130);
            k.hold_key(c.less, 710);
            sleep_ms(240);
            quit(k);
        }
        const std::string recording = dir.read("play.kvr");
        const uint32_t last = recording_frames(recording);
        ASSERT_GT(last, 60u) << "a recording of about 2 s or more";
        const std::vector<std::string> snap = {"-snapat", std::to_string(last)};

        std::vector<std::string> args = {p.game, "-board", "-playback", "play.kvr", "-verify"};
        args.insert(args.end(), snap.begin(), snap.end());
        const e2e::Run verified = e2e::run(dir, args, &x, 30000);
        EXPECT_TRUE(verified.exit.exited);
        EXPECT_EQ(verified.exit.status, 0) << verified.out;
        EXPECT_EQ(verified.out, "The playback matched the recording.\r\n" + std::string(kBanner));
        ASSERT_TRUE(dir.exists("snap0000.bmp"));
        const std::string unpaced = dir.read("snap0000.bmp");
        const Image shot = load_image(dir.path() + "/snap0000.bmp");
        EXPECT_NE(video_byte(shot, p.facing, kPositionLine, 10, 1), p.position) << "the control did not move";
        std::filesystem::remove(dir.path() + "/snap0000.bmp");

        args = {p.game, "-board", "-playback", "play.kvr", "-realspeed"};
        args.insert(args.end(), snap.begin(), snap.end());
        {
            Kavrel k(dir, args, &x);
            ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
            for (int waited = 0; waited < 20000 && !dir.exists("snap0000.bmp"); waited += 100)
                sleep_ms(100);
            sleep_ms(200);
            quit_after_playback(k);
        }
        ASSERT_TRUE(dir.exists("snap0000.bmp"));
        EXPECT_TRUE(dir.read("snap0000.bmp") == unpaced) << "the paced playback's last frame differs";
        std::filesystem::remove(dir.path() + "/snap0000.bmp");
    }
}

}  // namespace
