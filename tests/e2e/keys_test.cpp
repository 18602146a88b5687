// Keys moved to other keys end to end: a settings file's "key" line under the real program with
// the board test program as invaders, the "-showkeys" listing, and a refused line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "texts.h"

using namespace e2e;

namespace {

constexpr int kPort1Row = 22;  // the board test program's display of IN 1

void expect_exit(const Run &r, int status, const std::string &out)
{
    EXPECT_TRUE(r.exit.exited) << "signal " << r.exit.signal << (r.exit.timed_out ? " (timed out)" : "");
    EXPECT_EQ(r.exit.status, status);
    EXPECT_EQ(r.out, out);
}

const std::string kInvadersKeys =
    "key left=left\r\nkey right=right\r\nkey fire=space\r\nkey coin=3\r\nkey start=1\r\nkey p2_start=2\r\n"
    "key tilt=t\r\nkey port4_bit=g\r\nkey pause=p\r\nkey quit=escape\r\nkey snapshot=f12\r\n"
    "key save_state=f5\r\nkey load_state=f6\r\n";

// With "key fire=lcontrol" left Ctrl sets the fire bit of IN 1 (0x10) and Space no longer does.
TEST(MovedKeys, LeftControlFiresAndSpaceNoLongerDoes)
{
    XServer x;
    WorkDir dir;
    install_board_program(dir, KAVREL_BOARDTEST_BIN);
    dir.write("kavrel.ini", "key fire=lcontrol\n");
    Kavrel k(dir, {"invaders"}, &x);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    auto port1_is = [](int value) { return [value](const Image &i) { return bit_display(i, kPort1Row) == value; }; };
    EXPECT_EQ(bit_display(wait_screen(k, port1_is(0x81)), kPort1Row), 0x81);

    k.key_down("Control_L");
    EXPECT_EQ(bit_display(wait_screen(k, port1_is(0x91)), kPort1Row), 0x91);
    k.key_up("Control_L");
    EXPECT_EQ(bit_display(wait_screen(k, port1_is(0x81)), kPort1Row), 0x81);

    // Space held for a while: the display never shows the fire bit.
    k.key_down("space");
    const Image held = wait_screen(k, port1_is(0x91), 1500);
    EXPECT_EQ(bit_display(held, kPort1Row), 0x81);
    k.key_up("space");

    k.hold_key("Escape");
    const Exit e = k.wait(10000);
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.status, 0);
}

// -showkeys prints the keys in force, settings files applied, and stops without a window (here
// without a display at all).
TEST(MovedKeys, ShowkeysListsTheKeysInForceAndStops)
{
    WorkDir dir;
    expect_exit(run(dir, {"invaders", "-showkeys"}, nullptr), 0, kInvadersKeys);

    dir.write("kavrel.ini", "key fire=lcontrol,space\nkey right_up=i\n[invaders]\nkey coin=5\n[pong]\nkey quit=q\n");
    std::string moved = kInvadersKeys;
    moved.replace(moved.find("fire=space"), 10, "fire=lcontrol,space");
    moved.replace(moved.find("coin=3"), 6, "coin=5");
    expect_exit(run(dir, {"invaders", "-showkeys"}, nullptr), 0, moved);
    expect_exit(run(dir, {"pong", "-showkeys"}, nullptr), 0,
                "key left_up=w\r\nkey left_down=s\r\nkey right_up=i\r\nkey right_down=pad2\r\nkey start=1\r\n"
                "key quit=q\r\n");
    // -noini: the defaults.
    expect_exit(run(dir, {"invaders", "-showkeys", "-noini"}, nullptr), 0, kInvadersKeys);
    expect_exit(run(dir, {"nosuchgame", "-showkeys"}, nullptr), 99, "Game not supported\r\n");
}

// A key given to two of the game's actions, or an unknown key name, ends the start with one line
// and status 99 before any window opens.
TEST(MovedKeys, AKeyGivenTwiceOrAnUnknownKeyStopsTheStartBeforeAWindow)
{
    XServer x;
    WorkDir dir;
    install_board_program(dir, KAVREL_BOARDTEST_BIN);
    dir.write("kavrel.ini", "key coin=space\n");
    expect_exit(run(dir, {"invaders"}, &x), 99, "The key space is given to both fire and coin of invaders.\r\n");
    dir.write("kavrel.ini", "scale 2\nkey fire=ctrl\n");
    expect_exit(run(dir, {"invaders"}, &x), 99, "kavrel.ini:2: unknown key 'ctrl'.\r\n");
    expect_exit(run(dir, {"invaders", "-showkeys"}, &x), 99, "kavrel.ini:2: unknown key 'ctrl'.\r\n");
    // Without a display the same line: the keys are judged before a window is tried.
    dir.write("kavrel.ini", "key coin=space\n");
    expect_exit(run(dir, {"invaders"}, nullptr), 99, "The key space is given to both fire and coin of invaders.\r\n");
}

}  // namespace
