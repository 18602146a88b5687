// The operator settings end to end: our settings-port program (tests/e2e/boardtest/dipports.asm)
// runs as the invaders ROM set and shows ports 0, 1 and 2 as the game reads them, with the
// settings given on the command line and in a settings file's section; -dips lists them; a bad
// setting is refused before a window opens.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

using namespace e2e;

namespace {

enum Row { kPort0 = 24, kPort1 = 22, kPort2 = 20 };

struct Ports {
    int port0, port1, port2;
};

class DipPorts : public ::testing::Test {
protected:
    void SetUp() override { install_board_program(dir, KAVREL_BUILD_DIR "/dipports.bin"); }

    // The ports the program shows once they are `want`, or the last seen.
    Ports shown(const std::vector<std::string> &args, const Ports &want, const std::string &hold = "")
    {
        Kavrel k(dir, args, &x);
        EXPECT_TRUE(k.wait_window()) << k.output() << k.errors();
        if (!hold.empty())
            k.key_down(hold);
        const Image img = wait_screen(k, [&](const Image &i) {
            return bit_display(i, kPort0) == want.port0 && bit_display(i, kPort1) == want.port1 &&
                   bit_display(i, kPort2) == want.port2;
        });
        if (!hold.empty())
            k.key_up(hold);
        k.send_signal(SIGTERM);
        k.wait();
        return {bit_display(img, kPort0), bit_display(img, kPort1), bit_display(img, kPort2)};
    }

    XServer x;
    WorkDir dir;
};

void expect_ports(const Ports &got, const Ports &want)
{
    EXPECT_EQ(got.port0, want.port0);
    EXPECT_EQ(got.port1, want.port1);
    EXPECT_EQ(got.port2, want.port2);
}

TEST_F(DipPorts, WithoutSettingsThePortsAreAsTheyAlwaysWere)
{
    expect_ports(shown({"invaders", "-noini"}, {0x00, 0x81, 0x00}), {0x00, 0x81, 0x00});
    // T replaces port 2 by the tilt bit.
    expect_ports(shown({"invaders", "-noini"}, {0x00, 0x81, 0x04}, "t"), {0x00, 0x81, 0x04});
}

TEST_F(DipPorts, TheCommandLinesSettingsReachThePorts)
{
    // lives=6 (b0-b1 3), bonus=1000 (b3), coininfo=off (b7).
    expect_ports(shown({"invaders", "-noini", "-dip", "lives=6,bonus=1000", "-dip", "coininfo=off"},
                       {0x00, 0x81, 0x8B}),
                 {0x00, 0x81, 0x8B});
    // T sets the tilt bit on top of them.
    expect_ports(shown({"invaders", "-noini", "-dip", "lives=5"}, {0x00, 0x81, 0x06}, "t"), {0x00, 0x81, 0x06});
}

// Settings on ports 0 and 1: spaceat2's difficulty (IN 0 b2), jspecter's game (IN 1 b7, at
// rest 1: game B).
TEST_F(DipPorts, SettingsOnPortsZeroAndOne)
{
    install_program(dir, KAVREL_BUILD_DIR "/dipports.bin",
                    {{"spaceat2/spaceatt.h", 0x0000, 0x0800},
                     {"spaceat2/spaceatt.g", 0x0800, 0x0800},
                     {"spaceat2/spaceatt.f", 0x1000, 0x0800},
                     {"spaceat2/spaceatt.e", 0x1800, 0x0800}});
    expect_ports(shown({"spaceat2", "-noini", "-dip", "difficulty=hard,coinage=2c1c"}, {0x04, 0x81, 0x80}),
                 {0x04, 0x81, 0x80});
    install_program(dir, KAVREL_BUILD_DIR "/dipports.bin",
                    {{"jspecter/3305.u6", 0x0000, 0x1000}, {"jspecter/3306.u7", 0x1400, 0x1000}});
    expect_ports(shown({"jspecter", "-noini", "-dip", "game=a"}, {0x00, 0x01, 0x00}), {0x00, 0x01, 0x00});
    expect_ports(shown({"jspecter", "-noini", "-dip", "game=b"}, {0x00, 0x81, 0x00}), {0x00, 0x81, 0x00});
}

// A game's section of a settings file: its settings combine with the command line's, setting
// by setting, the command line first.
TEST_F(DipPorts, ASettingsFilesSectionCombinesWithTheCommandLine)
{
    dir.write("kavrel.ini", "[invaders]\ndip lives=5\ndip bonus=1000\n[sicv]\ndip lives=6\n");
    expect_ports(shown({"invaders"}, {0x00, 0x81, 0x0A}), {0x00, 0x81, 0x0A});
    expect_ports(shown({"invaders", "-dip", "lives=4,coininfo=off"}, {0x00, 0x81, 0x89}), {0x00, 0x81, 0x89});
}

TEST(Dips, TheListingAndTheRefusalsComeBeforeAWindow)
{
    WorkDir dir;
    dir.write("kavrel.ini", "[invaders]\ndip bonus=1000\n");
    e2e::Run r = run(dir, {"invaders", "-dips", "-dip", "lives=5"}, nullptr);
    EXPECT_TRUE(r.exit.exited);
    EXPECT_EQ(r.exit.status, 0);
    EXPECT_EQ(r.out, "Operator settings of invaders (-dip NAME=VALUE[,NAME=VALUE...]):\r\n"
                     "  name      values     default  in force  what\r\n"
                     "  lives     3 4 5 6    3        5         bases at the start\r\n"
                     "  bonus     1500 1000  1500     1000      an extra base at this score\r\n"
                     "  coininfo  on off     on       on        coin information in the attract mode\r\n");
    r = run(dir, {"pong", "-dips"}, nullptr);
    EXPECT_EQ(r.exit.status, 0);
    EXPECT_EQ(r.out, "pong has no operator settings.\r\n");
    r = run(dir, {"nosuch", "-dips"}, nullptr);
    EXPECT_EQ(r.exit.status, 99);
    EXPECT_EQ(r.out, "Game not supported\r\n");

    struct Case {
        std::vector<std::string> args;
        const char *out;
    } const cases[] = {
        {{"invaders", "-dip", "lifes=5"}, "invaders has no setting 'lifes': its settings are lives, bonus and "
                                          "coininfo.\r\n"},
        {{"invaders", "-dip", "lives=2"}, "the setting lives of invaders cannot be '2': it can be 3, 4, 5 or 6.\r\n"},
        {{"invaders", "-dip", "lives=5", "-dip", "lives=6"},
         "the setting lives is given twice with different values: 5 and 6.\r\n"},
        {{"seawolf", "-noini", "-dip", "time=91"}, "seawolf's settings are those of its own board: it needs -board.\r\n"},
    };
    for (const Case &c : cases) {
        r = run(dir, c.args, nullptr);  // no display: refused before a window is looked for
        EXPECT_TRUE(r.exit.exited);
        EXPECT_EQ(r.exit.status, 99) << c.args.back();
        EXPECT_EQ(r.out, c.out);
    }
    dir.write("kavrel.ini", "[invaders]\ndip bonus=1000\ndip bonus=1500\n");
    r = run(dir, {"invaders"}, nullptr);
    EXPECT_EQ(r.exit.status, 99);
    EXPECT_EQ(r.out, "kavrel.ini:3: dip bonus is given twice with different values: 1000 (line 2) and 1500 (line 3).\r\n");
}

}  // namespace
