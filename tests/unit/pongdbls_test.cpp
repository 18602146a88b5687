// Doubles, one frame at a time: four paddles with their own keys, outer paddles asked before
// inner ones, and the deflection measured from the paddle that returned the ball.
#include <gtest/gtest.h>

#include <vector>

#include "games/pongdbls.h"
#include "paddle_support.h"
#include "support.h"

using paddle_test::ball;
using paddle_test::filled;
using paddle_test::Held;
using paddle_test::PointWaits;
using paddle_test::score_line_shown;
using paddle_test::typed;

namespace {

// Each test drives doubles one frame at a time on the globals in pongdbls, which outlive a test,
// so they are reset both before and after it. In those globals y2 and dy2 belong to the outer
// paddles, y4 and dy4 to the inner ones, and index 0 is the left side.
class Doubles : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_allegro_state();
        pongdbls::reset_state_for_tests();
    }
    void TearDown() override { pongdbls::reset_state_for_tests(); }

    // Starts at x 120 and gains 3 a frame, so even five frames leave it at 135, well short of the
    // inner paddle's first return at 223.
    static paddle::Ball idle_ball() { return ball(120, 100, 3, 1); }

    // Held keys steer the paddles during play; typed keys are read only afterwards, so Escape
    // takes effect once the ball has already moved.
    static void frame(paddle::Ball &b, const Held &held = {}, std::vector<int> typed_keys = {})
    {
        pongdbls::play_frame(b, held.get());
        pongdbls::read_keys(b, typed_keys);
    }

    // Being a member, the recorder is in place before SetUp and until after TearDown, so no test
    // really waits out the pause after a point.
    PointWaits waits_;
};

TEST_F(Doubles, EachKeyMovesItsOwnPaddleOnly)
{
    struct Case {
        int key;
        bool inner;
        int side, sign;
    };
    const Case cases[] = {
        {KEY_W, false, 0, -1}, {KEY_S, false, 0, +1}, {KEY_8_PAD, false, 1, -1}, {KEY_2_PAD, false, 1, +1},
        {KEY_Y, true, 0, -1},  {KEY_H, true, 0, +1},  {KEY_P, true, 1, -1},      {KEY_COLON, true, 1, +1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        pongdbls::reset_state_for_tests();
        paddle::Ball b = idle_ball();
        for (int f = 0; f < 3; f++)
            frame(b, Held{c.key});
        // Row 0 is the outer pair and row 1 the inner, so the row number compares directly with
        // the bool in the case.
        int *ys[2] = {pongdbls::y2, pongdbls::y4};
        for (int inner = 0; inner < 2; inner++)
            for (int side = 0; side < 2; side++) {
                const bool mine = inner == c.inner && side == c.side;
                // Three frames from rest move 1, 1 and 2 pixels, hence 4; the other three paddles
                // must still be at 80.
                EXPECT_EQ(ys[inner][side], mine ? 80 + 4 * c.sign : 80) << inner << side;
            }
    }
}

// Each paddle has both its up and down key held, so the two pushes cancel and a velocity of 0
// stays 0.
TEST_F(Doubles, HoldingAllEightKeysMovesNothing)
{
    paddle::Ball b = idle_ball();
    for (int f = 0; f < 5; f++)
        frame(b, Held{KEY_W, KEY_S, KEY_8_PAD, KEY_2_PAD, KEY_Y, KEY_H, KEY_P, KEY_COLON});
    for (int side = 0; side < 2; side++) {
        EXPECT_EQ(pongdbls::y2[side], 80);
        EXPECT_EQ(pongdbls::y4[side], 80);
        EXPECT_EQ(pongdbls::dy2[side], 0);
        EXPECT_EQ(pongdbls::dy4[side], 0);
    }
}

TEST_F(Doubles, InnerPaddleStopsAtTheLimitOnItsOwnVelocity)
{
    pongdbls::y4[1] = 210;
    // 40 / 4 is 10 rows, which would reach 220; the paddle is held at 216 and its velocity is
    // reversed and halved to -20.
    pongdbls::dy4[1] = 43;  // damped to 40
    pongdbls::dy2[1] = -30;
    paddle::Ball b = idle_ball();
    frame(b);
    EXPECT_EQ(pongdbls::y4[1], 216);
    EXPECT_EQ(pongdbls::dy4[1], -20);
    EXPECT_EQ(pongdbls::dy2[1], -28) << "the outer paddle only decays";
    EXPECT_EQ(pongdbls::y2[1], 73);

    // The same at the top on the other side: -43 decays to -40, 3 - 10 would be -7, so it stops at
    // 0 and rebounds with 20.
    pongdbls::y4[0] = 3;
    pongdbls::dy4[0] = -43;
    frame(b);
    EXPECT_EQ(pongdbls::y4[0], 0);
    EXPECT_EQ(pongdbls::dy4[0], 20);
}

// Which paddle, if any, returns a ball arriving at `arrive_x` on row `by`, and the vy it
// leaves with, measured from that paddle.
TEST_F(Doubles, OuterPaddleIsAskedBeforeInnerAndInnerCatchesBallsPastIt)
{
    struct Case {
        const char *what;
        int arrive_x, vx;
        int outer_y, inner_y, by;
        bool returned;
        int vy;
    };
    // The vy shows which paddle answered. With both spans covering row 100, the outer at 80 gives
    // (100 - 80 - 20) / 4 + 1 = 1, while the inner at 100 would give -5. A ball nobody returns
    // keeps its vy of 2.
    const Case cases[] = {
        // Moving right.
        {"both spans: outer wins", 250, 3, 80, 100, 100, true, 1},
        {"outer only", 250, 3, 80, 150, 80, true, -5},
        {"inner only, past it", 250, 3, 0, 80, 100, true, 1},
        {"inner only, at 256", 256, 3, 0, 80, 119, true, 5},
        {"inner at 223", 223, 3, 0, 80, 100, true, 1},
        {"inner not yet at 220", 220, 3, 0, 80, 100, false, 2},
        {"outer not yet at 244", 244, 3, 80, 0, 100, false, 2},
        // Moving left.
        {"both spans: outer wins", 13, -3, 80, 100, 100, true, 1},
        {"inner only, past it", -2, -3, 0, 80, 80, true, -5},
        {"inner at 34", 34, -3, 0, 80, 100, true, 1},
        {"inner not yet at 37", 37, -3, 0, 80, 100, false, 2},
        {"outer not yet at 16", 16, -3, 80, 0, 100, false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " x " << c.arrive_x);
        pongdbls::reset_state_for_tests();
        const int side = c.vx > 0 ? 1 : 0;
        pongdbls::y2[side] = c.outer_y;
        pongdbls::y4[side] = c.inner_y;
        // Placed one step back in both directions, so this frame's move lands it exactly on
        // arrive_x and row by.
        paddle::Ball b = ball(c.arrive_x - c.vx, c.by - 2, c.vx, 2);
        frame(b);
        EXPECT_EQ(b.bx, c.arrive_x);
        EXPECT_EQ(b.vx, c.returned ? -c.vx : c.vx);
        EXPECT_EQ(b.vy, c.vy);
        EXPECT_FALSE(b.over);
    }
}

// The ball arrives at x 28, row 170, which is 20 rows into the inner paddle and gives 1. Measured
// from an outer paddle at 50 it would be (170 - 50 - 20) / 4 + 1 = 26.
TEST_F(Doubles, InnerReturnAtTwentyRowsLeavesAtOneWhereverTheOuterPaddleIs)
{
    for (int outer_y : {0, 50, 216}) {
        pongdbls::reset_state_for_tests();
        pongdbls::y2[0] = outer_y;
        pongdbls::y4[0] = 150;
        paddle::Ball b = ball(31, 168, -3, 2);
        frame(b);
        EXPECT_EQ(b.vx, 3) << outer_y;
        EXPECT_EQ(b.vy, 1) << outer_y;
    }
}

TEST_F(Doubles, BallPastBothPaddlesScoresForTheOtherTeam)
{
    struct Case {
        int start_x, vx, winner;
    };
    const Case cases[] = {{253, 3, 0}, {1, -3, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.winner);
        reset_allegro_state();
        pongdbls::reset_state_for_tests();
        // Set to the losing side first, so the check below fails unless the point really updates
        // it.
        pongdbls::lastwinner2 = 1 - c.winner;
        paddle::Ball b = ball(c.start_x, 20, c.vx, 1);
        frame(b);
        EXPECT_TRUE(b.over);
        EXPECT_EQ(pongdbls::score2[c.winner], 1);
        EXPECT_EQ(pongdbls::score2[1 - c.winner], 0);
        EXPECT_EQ(pongdbls::lastwinner2, c.winner);
        // The recorder is shared by both cases, so only the latest wait is looked at.
        EXPECT_EQ(waits_.waits().back(), 1000u);
        EXPECT_TRUE(score_line_shown(pongdbls::score2[0], pongdbls::score2[1]));
    }
}

TEST_F(Doubles, EscapeEndsTheMatch)
{
    paddle::Ball b = idle_ball();
    // P is also the right inner paddle's up key, but as a typed key it must not end the match.
    frame(b, {}, {typed(KEY_P, 'p')});
    EXPECT_FALSE(b.over);
    frame(b, {}, {typed(KEY_ESC, 27)});
    EXPECT_TRUE(b.over);
    EXPECT_EQ(pongdbls::lastwinner2, 11);
    // Escape gives side 1 a score of 11, past the ten that match_over looks for, so the match ends
    // without a point being played.
    EXPECT_EQ(pongdbls::score2[1], 11);
    EXPECT_EQ(pongdbls::score2[0], 0);
    EXPECT_TRUE(paddle::match_over(pongdbls::score2));
}

TEST_F(Doubles, FrameDrawsAllFourPaddles)
{
    // Moves one inner paddle off the common height, so that drawing it at an outer paddle's row
    // would show. A paddle at y fills rows y + 3 to y + 36, here 153 to 186.
    pongdbls::y4[0] = 150;
    paddle::Ball b = idle_ball();
    frame(b);
    EXPECT_TRUE(filled(0, 83, 9, 116, paddle::kGrey));
    EXPECT_TRUE(filled(246, 83, 255, 116, paddle::kGrey));
    EXPECT_TRUE(filled(20, 153, 29, 186, paddle::kGrey));
    EXPECT_TRUE(filled(20, 83, 29, 152, 0));
    EXPECT_TRUE(filled(220, 83, 229, 116, paddle::kGrey));
    // The columns between the outer and inner paddles stay black from top to bottom on both sides.
    EXPECT_TRUE(filled(10, 0, 19, 255, 0));
    EXPECT_TRUE(filled(230, 0, 245, 255, 0));
    EXPECT_TRUE(score_line_shown(0, 0));
}

TEST_F(Doubles, InitSucceedsWithoutRoms)
{
    // Zero means success, and a null argument must be enough to get it.
    EXPECT_EQ(init_pongdbls(nullptr), 0);
}

}  // namespace
