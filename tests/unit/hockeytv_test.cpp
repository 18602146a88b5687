// Hockey, one frame at a time: goalies, forwards and goal walls, their test windows and
// centre offsets, the order of the tests, and the lower walls settling at 141.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/hockeytv.h"
#include "paddle_support.h"
#include "support.h"

using paddle_test::ball;
using paddle_test::filled;
using paddle_test::Held;
using paddle_test::PointWaits;
using paddle_test::score_line_shown;
using paddle_test::typed;

namespace {

class Hockey : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_allegro_state();
        hockeytv::reset_state_for_tests();
    }
    void TearDown() override { hockeytv::reset_state_for_tests(); }

    static paddle::Ball idle_ball() { return ball(120, 200, 3, 1); }

    static void frame(paddle::Ball &b, const Held &held = {}, std::vector<int> typed_keys = {})
    {
        hockeytv::play_frame(b, held.get());
        hockeytv::read_keys(b, typed_keys);
    }

    // The field as it stands from the second frame on.
    static void settle()
    {
        paddle::Ball b = idle_ball();
        frame(b);
        reset_allegro_state();
    }

    PointWaits waits_;
};

TEST_F(Hockey, LowerWallsAreClampedTo141InTheFirstFrameAndStayThere)
{
    rectfill(screen, 0, 149, 2, 255, paddle::kGrey);  // as if drawn at 146
    rectfill(screen, 254, 149, 255, 255, paddle::kGrey);
    paddle::Ball b = idle_ball();
    frame(b);
    for (int side = 0; side < 2; side++) {
        EXPECT_EQ(hockeytv::Barriery2[side], 141);
        EXPECT_EQ(hockeytv::bary2[side], 0);
        const int x = hockeytv::Barrierx2[side];
        EXPECT_TRUE(filled(x, 144, x + 2, 252, paddle::kGrey)) << side;
        EXPECT_TRUE(filled(x, 253, x + 2, 255, 0)) << "erased at 146 first";
        EXPECT_TRUE(filled(x, 143, x + 2, 143, 0));
    }
    for (int f = 0; f < 50; f++)
        frame(b);
    EXPECT_EQ(hockeytv::Barriery2[0], 141);
    EXPECT_EQ(hockeytv::Barriery2[1], 141);
}

TEST_F(Hockey, PiecesAreDrawnWithTheirShapes)
{
    paddle::Ball b = idle_ball();
    frame(b);
    // Goalies: 10 x 24 from y + 3.
    EXPECT_TRUE(filled(10, 103, 19, 126, paddle::kGrey));
    EXPECT_TRUE(filled(231, 103, 240, 126, paddle::kGrey));
    EXPECT_TRUE(filled(10, 127, 19, 142, 0));
    EXPECT_TRUE(filled(10, 87, 19, 102, 0));
    // Forwards: 10 x 34 from y + 3.
    EXPECT_TRUE(filled(100, 83, 109, 116, paddle::kGrey));
    EXPECT_TRUE(filled(146, 83, 155, 116, paddle::kGrey));
    EXPECT_TRUE(filled(110, 83, 110, 116, 0));
    EXPECT_TRUE(filled(156, 83, 156, 116, 0));
    // Walls: 3 x 84 from y + 3 above the goal mouth, 3 x 109 below it.
    EXPECT_TRUE(filled(0, 3, 2, 86, paddle::kGrey));
    EXPECT_TRUE(filled(254, 3, 255, 86, paddle::kGrey));
    EXPECT_TRUE(filled(3, 3, 9, 86, 0));
    EXPECT_TRUE(filled(0, 87, 2, 143, 0)) << "the goal mouth";
    EXPECT_TRUE(score_line_shown(0, 0));
}

TEST_F(Hockey, OnlyTheForwardsAnswerKeys)
{
    struct Case {
        int key, side, sign;
    };
    const Case cases[] = {{KEY_W, 0, -1}, {KEY_S, 0, +1}, {KEY_UP, 1, -1}, {KEY_DOWN, 1, +1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        hockeytv::reset_state_for_tests();
        paddle::Ball b = idle_ball();
        for (int f = 0; f < 3; f++)
            frame(b, Held{c.key});
        EXPECT_EQ(hockeytv::y5[c.side], 80 + 4 * c.sign);
        EXPECT_EQ(hockeytv::y5[1 - c.side], 80);
    }
    // Nothing moves a goalie or a wall, whatever is held.
    hockeytv::reset_state_for_tests();
    paddle::Ball b = idle_ball();
    Held all;
    for (int k = 1; k < KEY_MAX; k++)
        all.k[k] = 1;
    for (int f = 0; f < 20; f++)
        frame(b, all);
    for (int side = 0; side < 2; side++) {
        EXPECT_EQ(hockeytv::y3[side], 100);
        EXPECT_EQ(hockeytv::Barriery[side], 0);
        EXPECT_EQ(hockeytv::Barriery2[side], 141);
        EXPECT_EQ(hockeytv::dy3[side], 0);
        EXPECT_EQ(hockeytv::bary[side], 0);
    }
}

TEST_F(Hockey, ForwardStopsAtTheLimitOnItsOwnVelocity)
{
    hockeytv::y5[1] = 210;
    hockeytv::dy5[1] = 43;  // damped to 40
    paddle::Ball b = idle_ball();
    frame(b);
    EXPECT_EQ(hockeytv::y5[1], 216);
    EXPECT_EQ(hockeytv::dy5[1], -20);
}

// With the field settled (goalies at 100, forwards at 80, upper walls at 0, lower walls at
// 141), which positions turn a ball back. The ball's x is always 1 more than a multiple of 3.
TEST_F(Hockey, EachPieceTurnsTheBallBackOnlyInsideItsWindow)
{
    struct Case {
        const char *piece;
        int arrive_x, vx, by;
        bool returned;
    };
    const Case cases[] = {
        // Right player's pieces, ball moving right.
        {"goalie", 229, 3, 120, false},
        {"goalie", 232, 3, 120, true},
        {"goalie", 235, 3, 120, true},
        {"goalie", 238, 3, 120, true},
        {"goalie", 241, 3, 120, false},
        {"forward", 145, 3, 85, false},
        {"forward", 148, 3, 85, true},
        {"forward", 151, 3, 85, true},
        {"forward", 154, 3, 85, true},
        {"forward", 157, 3, 85, false},
        {"lower wall", 250, 3, 150, false},
        {"lower wall", 253, 3, 150, true},
        {"upper wall", 250, 3, 50, false},
        {"upper wall", 253, 3, 50, true},
        {"goal mouth", 253, 3, 95, false},
        // Left player's pieces, ball moving left.
        {"goalie", 25, -3, 120, false},
        {"goalie", 22, -3, 120, true},
        {"goalie", 19, -3, 120, true},
        {"goalie", 16, -3, 120, true},
        {"goalie", 13, -3, 120, false},
        {"forward", 100, -3, 85, false},
        {"forward", 97, -3, 85, true},
        {"forward", 94, -3, 85, true},
        {"forward", 91, -3, 85, false},
        {"lower wall", 4, -3, 150, false},
        {"lower wall", 1, -3, 150, true},
        {"upper wall", 4, -3, 50, false},
        {"upper wall", 1, -3, 50, true},
        {"goal mouth", 1, -3, 95, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.piece << " x " << c.arrive_x);
        hockeytv::reset_state_for_tests();
        settle();
        paddle::Ball b = ball(c.arrive_x - c.vx, c.by - 2, c.vx, 2);
        frame(b);
        EXPECT_EQ(b.bx, c.arrive_x);
        EXPECT_EQ(b.vx, c.returned ? -c.vx : c.vx);
        if (!c.returned) {
            EXPECT_EQ(b.vy, 2);
        }
        EXPECT_FALSE(b.over);
    }
}

TEST_F(Hockey, BallThroughTheGoalMouthScores)
{
    struct Case {
        int start_x, vx, winner, by;
    };
    // Row 95 lies between the walls and above the goalie. The walls are tested only at 253 and
    // 1, so a ball that gets to 256 or -2 scores even on a wall's rows.
    const Case cases[] = {{253, 3, 0, 95}, {1, -3, 1, 95}, {253, 3, 0, 150}, {1, -3, 1, 150}, {1, -3, 1, 50}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.winner << " row " << c.by);
        hockeytv::reset_state_for_tests();
        settle();
        hockeytv::lastwinner3 = 1 - c.winner;
        paddle::Ball b = ball(c.start_x, c.by - 2, c.vx, 2);
        frame(b);
        EXPECT_TRUE(b.over);
        EXPECT_EQ(hockeytv::score3[c.winner], 1);
        EXPECT_EQ(hockeytv::score3[1 - c.winner], 0);
        EXPECT_EQ(hockeytv::lastwinner3, c.winner);
        EXPECT_EQ(waits_.waits().back(), 1000u);
        EXPECT_TRUE(score_line_shown(hockeytv::score3[0], hockeytv::score3[1]));
    }
}

// vy = (by - y - c) / 4, truncated, plus 1 when not negative; c is 20 for goalies and forwards,
// 45 for upper walls and 57 for lower walls. Goalies return over all 40 rows of their span
// although they are drawn only 24 rows high.
TEST_F(Hockey, CentreOffsetsOfThePieces)
{
    struct Case {
        const char *piece;
        int arrive_x, vx;
        int *top;  // the piece's y, moved to 30 for the case
        int offset, vy;
    };
    const Case cases[] = {
        {"right goalie", 235, 3, &hockeytv::y3[1], 20, 1},
        {"right goalie", 235, 3, &hockeytv::y3[1], 0, -5},
        {"right goalie", 235, 3, &hockeytv::y3[1], 39, 5},
        {"right goalie", 235, 3, &hockeytv::y3[1], 16, -1},
        {"left goalie", 19, -3, &hockeytv::y3[0], 20, 1},
        {"left goalie", 19, -3, &hockeytv::y3[0], 39, 5},
        {"right forward", 151, 3, &hockeytv::y5[1], 20, 1},
        {"left forward", 94, -3, &hockeytv::y5[0], 20, 1},
        {"left forward", 94, -3, &hockeytv::y5[0], 1, -4},
        {"right upper wall", 253, 3, &hockeytv::Barriery[1], 45, 1},
        {"right upper wall", 253, 3, &hockeytv::Barriery[1], 0, -11},
        {"right upper wall", 253, 3, &hockeytv::Barriery[1], 41, -1},
        {"left upper wall", 1, -3, &hockeytv::Barriery[0], 89, 12},
        {"right lower wall", 253, 3, &hockeytv::Barriery2[1], 57, 1},
        {"right lower wall", 253, 3, &hockeytv::Barriery2[1], 0, -14},
        {"right lower wall", 253, 3, &hockeytv::Barriery2[1], 53, -1},
        {"left lower wall", 1, -3, &hockeytv::Barriery2[0], 57, 1},
        {"left lower wall", 1, -3, &hockeytv::Barriery2[0], 114, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.piece << " offset " << c.offset);
        hockeytv::reset_state_for_tests();
        settle();
        // Every other piece out of the way: goalies and forwards at the bottom, upper walls
        // below the ball's rows.
        hockeytv::y3[0] = hockeytv::y3[1] = 216;
        hockeytv::y5[0] = hockeytv::y5[1] = 216;
        hockeytv::Barriery[0] = hockeytv::Barriery[1] = 166;
        const bool lower_wall = c.top == &hockeytv::Barriery2[0] || c.top == &hockeytv::Barriery2[1];
        *c.top = lower_wall ? 10 : 30;
        const int by = *c.top + c.offset;
        ASSERT_LT(by, 141) << "clear of the lower wall that was not moved";
        paddle::Ball b = ball(c.arrive_x - c.vx, by - 2, c.vx, 2);
        frame(b);
        EXPECT_EQ(b.vx, -c.vx);
        EXPECT_EQ(b.vy, c.vy);
    }
}

// On each side the lower wall is tested before the upper wall; where both spans hold the
// ball, the lower wall returns it, measured from its own position.
TEST_F(Hockey, LowerWallIsTestedBeforeUpperWall)
{
    for (int side : {0, 1}) {
        hockeytv::reset_state_for_tests();
        settle();
        hockeytv::Barriery2[side] = 50;  // span 50..164 overlaps the upper wall's 0..89
        const int vx = side ? 3 : -3;
        paddle::Ball b = ball(side ? 250 : 4, 58, vx, 2);  // row 60
        frame(b);
        EXPECT_EQ(b.vx, -vx) << side;
        EXPECT_EQ(b.vy, (60 - 50 - 57) / 4) << side;  // -11; the upper wall would give 4
    }
}

// The left forward stands at x 100..109 but turns a ball moving left back at 93..99, on its far
// side; a ball moving right passes through it.
TEST_F(Hockey, LeftForwardTurnsTheBallBackOnItsFarSide)
{
    settle();
    paddle::Ball b = ball(106, 98, -3, 2);
    frame(b);  // x 103, inside the forward's drawing
    EXPECT_EQ(b.vx, -3);
    frame(b);  // 100
    EXPECT_EQ(b.vx, -3);
    frame(b);  // 97
    EXPECT_EQ(b.vx, 3);

    paddle::Ball r = ball(94, 98, 3, 2);
    for (int f = 0; f < 6; f++)
        frame(r);
    EXPECT_EQ(r.vx, 3);
    EXPECT_EQ(r.bx, 112);
}

TEST_F(Hockey, EscapeEndsTheMatch)
{
    paddle::Ball b = idle_ball();
    frame(b, {}, {typed(KEY_ESC, 27)});
    EXPECT_TRUE(b.over);
    EXPECT_EQ(hockeytv::lastwinner3, 11);
    EXPECT_EQ(hockeytv::score3[1], 11);
    EXPECT_TRUE(paddle::match_over(hockeytv::score3));
    EXPECT_TRUE(waits_.waits().empty());
}

TEST_F(Hockey, InitSucceedsWithoutRoms)
{
    EXPECT_EQ(init_hockeytv(nullptr), 0);
}

}  // namespace
