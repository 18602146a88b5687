// Joysticks standing in for keys: Allegro's joystick state, filled in by the tests as a device
// would fill it, read into a board's ports and a paddle game's paddles.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdlib>
#include <cstring>

#include "catalogue/driver.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/boards.h"
#include "drivers/8080bw/controls.h"
#include "fake_clock.h"
#include "games/paddle.h"
#include "games/pong.h"
#include "host/joystick.h"
#include "host/msdos.h"
#include "paddle_support.h"
#include "support.h"

namespace {

// Allegro's state of one joystick: one stick of two axes (and a pad as a second stick) and four
// buttons, nothing pressed.
void plug(int index)
{
    JOYSTICK_INFO &j = joy[index];
    memset(&j, 0, sizeof j);
    j.num_sticks = 2;
    j.stick[0].num_axis = 2;
    j.stick[1].num_axis = 2;
    j.num_buttons = 6;
}

enum Move { kLeft, kRight, kUp, kDown };

void push(int index, Move m, bool on = true, int stick = 0)
{
    JOYSTICK_AXIS_INFO &a = joy[index].stick[stick].axis[m == kLeft || m == kRight ? 0 : 1];
    (m == kLeft || m == kUp ? a.d1 : a.d2) = on;
}

void press(int index, int button, bool on = true)  // button numbered from 1
{
    joy[index].button[button - 1].b = on;
}

class Joystick : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_allegro_state();
        plug(0);
        plug(1);
        use_joystick_state_for_tests(2, 2, 3);
        RAM = static_cast<uint8_t *>(calloc(0x10000, 1));
        driver = static_cast<Driver *>(calloc(1, sizeof(Driver)));
        static const uint8_t kPatternA[22] = {0, 0x01, 0x10, 0, 0, 0, 0x04, 0x02, 0x20, 0x40, 0, 0, 0x04, 0x08};
        memcpy(driver->inputs, kPatternA, 22);
        map_joysticks_to_players();
    }
    void TearDown() override
    {
        use_joystick_state_for_tests(0, 2, 3);
        plug(0);
        plug(1);
        run_on_own_board(nullptr);
        free(RAM);
        RAM = nullptr;
        free(driver);
        driver = nullptr;
    }
    FakeClock clock;
};

TEST_F(Joystick, OnTheCommonBoardTheStickMovesAndTheButtonsFireCoinAndStart)
{
    struct Case {
        const char *what;
        void (*act)();
        uint8_t port1;
    };
    const Case cases[] = {
        {"nothing", [] {}, 0x81},
        {"stick left", [] { push(0, kLeft); }, 0xA1},
        {"stick right", [] { push(0, kRight); }, 0xC1},
        {"pad left", [] { push(0, kLeft, true, 1); }, 0xA1},
        {"first button: fire", [] { press(0, 1); }, 0x91},
        {"second button: coin", [] { press(0, 2); }, 0x80},
        {"third button: start", [] { press(0, 3); }, 0x85},
        {"fourth button: nothing", [] { press(0, 4); }, 0x81},
        {"second joystick's start: player two's", [] { press(1, 3); }, 0x83},
        {"second joystick's stick: not player one's", [] { push(1, kLeft); }, 0x81},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        plug(0);
        plug(1);
        c.act();
        EXPECT_EQ(doin_invaders(1), c.port1);
    }
    // The keyboard works beside it.
    plug(0);
    key[KEY_RIGHT] = 1;
    push(0, kLeft);
    EXPECT_EQ(doin_invaders(1), 0xE1);
}

TEST_F(Joystick, TheSettingsChooseTheCoinAndStartButtons)
{
    use_joystick_state_for_tests(2, 5, 6);  // joy_coin 5, joy_start 6
    press(0, 2);
    press(0, 3);
    EXPECT_EQ(doin_invaders(1), 0x81);
    press(0, 5);
    EXPECT_EQ(doin_invaders(1), 0x80);
    press(0, 6);
    EXPECT_EQ(doin_invaders(1), 0x84);
}

TEST_F(Joystick, OnAGamesOwnBoardEachPlayerHasAStickAndPositionsMoveAsWithTheKeys)
{
    run_on_own_board(board_of("gunfight"));
    push(0, kUp);
    push(1, kRight);
    press(1, 1);
    EXPECT_EQ(driver->doin(0), 0x31);  // left gunman up (gun level, code 3)
    EXPECT_EQ(driver->doin(1), 0xB8);  // right gunman right, firing
    press(0, 2);
    EXPECT_EQ(driver->doin(2), 0x40);  // coin

    run_on_own_board(board_of("seawolf"));
    plug(0);
    plug(1);
    push(0, kRight);
    uint8_t v = driver->doin(1);
    for (int t = 0; t < 250; t += 10) {
        clock.now += 10 * kMillisecond;
        v = driver->doin(1);
    }
    EXPECT_EQ(v & 0x1F, 24 ^ (24 >> 1));  // the periscope, from 16, a quarter of its way (Gray code)
}

TEST_F(Joystick, InAPaddleGameTheFirstStickMovesTheLeftPaddleAndTheSecondTheRight)
{
    init_pong(nullptr);
    pong::reset_state_for_tests();
    push(0, kUp);
    push(1, kDown);
    paddle::Ball b = paddle_test::ball(128, 100, 0, 0);
    pong::play_frame(b, paddle::held_now());
    EXPECT_EQ(pong::y[0], 79);  // one push of 4 quarter pixels up
    EXPECT_EQ(pong::y[1], 81);

    // Its start button starts the match: the waiting screen ends.
    plug(0);
    plug(1);
    EXPECT_FALSE(paddle::held_now()[KEY_1]);
    press(0, 3);
    ASSERT_TRUE(paddle::held_now()[KEY_1]);
    paddle::wait_for_start();
}

TEST_F(Joystick, WithoutAJoystickNothingChanges)
{
    use_joystick_state_for_tests(0, 2, 3);
    push(0, kLeft);
    press(0, 1);
    EXPECT_EQ(doin_invaders(1), 0x81);
    EXPECT_EQ(paddle::held_now(), key);
    EXPECT_EQ(get_keyboard(KEY_LEFT), 0);
}

}  // namespace
