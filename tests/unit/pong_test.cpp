// Pong, one frame at a time: paddle physics, the ball's walls and returns, the serve, scoring,
// Escape, and what is drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "games/pong.h"
#include "paddle_support.h"
#include "support.h"

using paddle_test::ball;
using paddle_test::filled;
using paddle_test::Held;
using paddle_test::PointWaits;
using paddle_test::score_line_shown;
using paddle_test::typed;

namespace {

class Pong : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_allegro_state();
        pong::reset_state_for_tests();
    }
    void TearDown() override { pong::reset_state_for_tests(); }

    // A ball in mid-field that touches nothing this frame.
    static paddle::Ball idle_ball() { return ball(120, 100, 3, 1); }

    // Plays one frame with the held keys and the typed keys.
    static void frame(paddle::Ball &b, const Held &held = {}, std::vector<int> typed_keys = {})
    {
        pong::play_frame(b, held.get());
        pong::read_keys(b, typed_keys);
    }

    PointWaits waits_;
};

TEST_F(Pong, TablesPlaceThePaddlesAndBindTheirKeys)
{
    EXPECT_EQ(pong::x[0], 0);
    EXPECT_EQ(pong::x[1], 246);
    EXPECT_EQ(pong::upkey[0], KEY_W);
    EXPECT_EQ(pong::downkey[0], KEY_S);
    EXPECT_EQ(pong::upkey[1], KEY_8_PAD);
    EXPECT_EQ(pong::downkey[1], KEY_2_PAD);
}

// With a key held the paddle speeds up 1, 1, 2, 3, 4, 4, 5, 5, 6 ... pixels per frame and
// settles at 12 (velocity 49 quarter pixels) after 29 frames.
TEST_F(Pong, HeldKeyAcceleratesThePaddleToTwelvePixelsPerFrame)
{
    struct Case {
        int side, key, sign;
    };
    const Case cases[] = {
        {0, KEY_W, -1}, {0, KEY_S, +1}, {1, KEY_8_PAD, -1}, {1, KEY_2_PAD, +1}};
    const std::vector<int> first_steps = {1, 1, 2, 3, 4, 4, 5, 5, 6};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " key " << c.key);
        pong::reset_state_for_tests();
        std::vector<int> steps;
        for (int f = 1; f <= 40; f++) {
            pong::y[c.side] = 108;  // keep clear of the limits
            paddle::Ball b = idle_ball();
            frame(b, Held{c.key});
            steps.push_back((pong::y[c.side] - 108) * c.sign);
            if (f == 28) {
                EXPECT_EQ(pong::dy[c.side], 48 * c.sign);
            }
            if (f >= 29) {
                EXPECT_EQ(pong::dy[c.side], 49 * c.sign) << "frame " << f;
            }
            EXPECT_EQ(pong::y[1 - c.side], 80) << "the other paddle stays";
        }
        EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + 9), first_steps);
        for (size_t i = 1; i < steps.size(); i++)
            EXPECT_GE(steps[i], steps[i - 1]);
        EXPECT_EQ(steps.back(), 12);
    }
}

TEST_F(Pong, PaddleStopsAtEitherLimitAndBouncesBackAtHalfSpeed)
{
    struct Case {
        int y, dy;
        std::vector<int> keys;
        int want_y, want_dy;
    };
    const Case cases[] = {
        {2, -40, {}, 0, 18},            // damped to -37, would reach -7
        {1, -5, {KEY_W}, 0, 4},         // -4 - 4 = -8, would reach -1
        {210, 43, {}, 216, -20},        // meets the bottom at +40
        {214, 41, {KEY_S}, 216, -21},   // 38 + 4 = 42
        {216, 0, {KEY_S}, 216, -2},     // pushing against the bottom
        {212, 21, {}, 216, 19},         // landing exactly on a limit is no collision
        {4, -21, {}, 0, -19},
        {0, -3, {}, 0, -2},             // too slow to move: no bounce
        {5, 0, {KEY_W, KEY_S}, 5, 0},   // both keys cancel
        {100, 20, {KEY_W, KEY_S}, 104, 18},  // ... and the velocity only decays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " dy " << c.dy);
        pong::reset_state_for_tests();
        pong::y[0] = c.y;
        pong::dy[0] = c.dy;
        Held held;
        for (int k : c.keys)
            held.k[k] = 1;
        paddle::Ball b = idle_ball();
        frame(b, held);
        EXPECT_EQ(pong::y[0], c.want_y);
        EXPECT_EQ(pong::dy[0], c.want_dy);
    }
}

TEST_F(Pong, ClimbFromTheBottomReachesTheTopInTwentyNineFramesAndRebounds)
{
    pong::y[0] = 216;
    for (int f = 1; f <= 28; f++) {
        paddle::Ball b = idle_ball();
        frame(b, Held{KEY_W});
        ASSERT_GT(pong::y[0], 0) << "frame " << f;
    }
    paddle::Ball b = idle_ball();
    frame(b, Held{KEY_W});
    EXPECT_EQ(pong::y[0], 0);
    EXPECT_EQ(pong::dy[0], 24);  // -49 reversed and halved
    frame(b, Held{KEY_W});
    EXPECT_GT(pong::y[0], 0) << "the rebound carries it down again despite the key";
}

TEST_F(Pong, BallReflectsOffTopAndBottom)
{
    struct Case {
        int by, vy, want_by, want_vy;
    };
    const Case cases[] = {
        {6, -3, 7, 3},      // 3 reflects to 7
        {253, 4, 251, -4},  // 257 reflects to 251
        {5, -1, 6, 1},      // 4 is already a reflection
        {9, -4, 5, -4},     // 5 is not
        {250, 4, 254, 4},   // 254 is not
        {254, 1, 253, -1},  // 255 is
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "by " << c.by << " vy " << c.vy);
        paddle::Ball b = ball(120, c.by, 3, c.vy);
        frame(b);
        EXPECT_EQ(b.by, c.want_by);
        EXPECT_EQ(b.vy, c.want_vy);
        EXPECT_EQ(b.bx, 123);
        EXPECT_EQ(b.oldx, 120);
        EXPECT_EQ(b.oldy, c.by);
    }
}

// The ball's x is always 1 more than a multiple of 3, so the right paddle meets it at 247,
// 250, 253 or 256 and the left paddle at 13, 10, 7, 4, 1 or -2.
TEST_F(Pong, PaddlesReturnTheBallOnlyAtTheirTestPositions)
{
    struct Case {
        int arrive_x, vx;
        bool returned;
    };
    const Case cases[] = {
        {244, 3, false}, {247, 3, true}, {250, 3, true}, {253, 3, true}, {256, 3, true},
        {16, -3, false}, {13, -3, true}, {10, -3, true}, {7, -3, true},  {4, -3, true},
        {1, -3, true},   {-2, -3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.arrive_x);
        pong::reset_state_for_tests();
        const int side = c.vx > 0 ? 1 : 0;
        pong::y[side] = 60;
        paddle::Ball b = ball(c.arrive_x - c.vx, 60 + 19, c.vx, 2);  // arrives 21 rows in
        frame(b);
        EXPECT_EQ(b.bx, c.arrive_x);
        EXPECT_EQ(b.vx, c.returned ? -c.vx : c.vx);
        EXPECT_EQ(b.vy, c.returned ? 1 : 2);
        EXPECT_FALSE(b.over);
        EXPECT_EQ(pong::score[0] + pong::score[1], 0);
    }
}

// vy = (by - y - 20) / 4, truncated, plus 1 when not negative: -5 .. 5 and never 0.
TEST_F(Pong, ReturnDeflectsByWhereTheBallMeetsThePaddle)
{
    struct Case {
        int offset, vy;
    };
    // Offsets 1 and 3 would give -5 with a division that rounded down.
    const Case cases[] = {{0, -5},  {1, -4},  {3, -4},  {4, -4}, {16, -1}, {17, 1},
                          {20, 1},  {23, 1},  {24, 2},  {36, 5}, {39, 5}};
    for (int side : {0, 1}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "side " << side << " offset " << c.offset);
            pong::reset_state_for_tests();
            pong::y[side] = 100;
            const int vx = side ? 3 : -3;
            paddle::Ball b = ball(side ? 250 : 7, 100 + c.offset - 2, vx, 2);
            frame(b);
            EXPECT_EQ(b.vx, -vx);
            EXPECT_EQ(b.vy, c.vy);
        }
        for (int offset = 0; offset < 40; offset++) {
            pong::reset_state_for_tests();
            pong::y[side] = 100;
            paddle::Ball b = ball(side ? 250 : 7, 100 + offset - 2, side ? 3 : -3, 2);
            frame(b);
            EXPECT_NE(b.vy, 0) << offset;
            EXPECT_LE(std::abs(b.vy), 5) << offset;
        }
    }
}

TEST_F(Pong, BallOutsideTheHitSpanGoesPast)
{
    for (int offset : {-1, 40}) {
        pong::reset_state_for_tests();
        pong::y[1] = 100;
        paddle::Ball b = ball(247, 100 + offset - 2, 3, 2);
        frame(b);
        EXPECT_EQ(b.vx, 3) << offset;
        EXPECT_EQ(b.bx, 250);
    }
}

// The paddles move before the ball does, so a paddle can step into the ball's path and
// return it in the same frame; and the ball's vertical step comes before the test.
TEST_F(Pong, PaddlesMoveBeforeTheBallIsTested)
{
    pong::y[1] = 110;
    pong::dy[1] = -49;  // steps up 12 rows this frame with the key held
    paddle::Ball b = ball(247, 97, 3, 3);  // meets it at row 100
    frame(b, Held{KEY_8_PAD});
    EXPECT_EQ(pong::y[1], 98);
    EXPECT_EQ(b.vx, -3);
    EXPECT_EQ(b.vy, (100 - 98 - 20) / 4);
}

TEST_F(Pong, ServeStartsFromTheSideOfTheLastWinner)
{
    struct Case {
        int last_winner, bx, vx;
    };
    const Case cases[] = {{1, 40, 3}, {0, 280, -3}, {11, 40, 3}};
    for (const Case &c : cases) {
        paddle::Ball b = ball(5, 5, 7, 7);
        b.over = true;
        paddle::serve(b, c.last_winner);
        EXPECT_EQ(b.bx, c.bx) << c.last_winner;
        EXPECT_EQ(b.vx, c.vx);
        EXPECT_EQ(b.by, 100);
        EXPECT_FALSE(b.over);
    }
}

TEST_F(Pong, ServeAngleComesFromRandModEight)
{
    const int want[8] = {-4, -3, -2, -1, 4, 5, 6, 7};
    for (int r = 0; r < 24; r++)
        EXPECT_EQ(paddle::serve_vy(r), want[r % 8]) << r;
    EXPECT_EQ(paddle::serve_vy(2147483647), 7);
}

// The generator is never seeded, which is the same as seeding it with 1: every run serves
// the same angles (these are the C library's first values).
TEST_F(Pong, ServeAnglesFollowTheUnseededSequence)
{
    srand(1);
    std::vector<int> first;
    for (int i = 0; i < 4; i++) {
        paddle::Ball b;
        paddle::serve(b, 1);
        first.push_back(b.vy);
    }
    EXPECT_EQ(first, (std::vector<int>{7, 6, -3, -1}));
    srand(1);
    for (int i = 0; i < 4; i++) {
        paddle::Ball b;
        paddle::serve(b, 0);
        EXPECT_EQ(b.vy, first[i]);
    }
}

TEST_F(Pong, MissedBallScoresForTheOtherSideAfterAOneSecondPause)
{
    struct Case {
        int start_x, vx, winner;
    };
    const Case cases[] = {{253, 3, 0}, {1, -3, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.winner);
        reset_allegro_state();
        pong::reset_state_for_tests();
        pong::lastWinner = 1 - c.winner;
        pong::score[c.winner] = 4;
        paddle::draw_score_line(pong::score[0], pong::score[1]);
        bool old_score_shown_during_wait = false;
        const int l = pong::score[0], r = pong::score[1];
        waits_.during([&] { old_score_shown_during_wait = score_line_shown(l, r); });
        const int before = static_cast<int>(waits_.waits().size());

        paddle::Ball b = ball(c.start_x, 20, c.vx, 1);  // far above both paddles
        pong::DrawBall(b.bx, b.by, paddle::kGrey);
        frame(b);

        EXPECT_TRUE(b.over);
        EXPECT_EQ(pong::score[c.winner], 5);
        EXPECT_EQ(pong::score[1 - c.winner], 0);
        EXPECT_EQ(pong::lastWinner, c.winner);
        ASSERT_EQ(static_cast<int>(waits_.waits().size()), before + 1);
        EXPECT_EQ(waits_.waits().back(), 1000u);
        EXPECT_TRUE(old_score_shown_during_wait) << "the new score shows only after the pause";
        EXPECT_TRUE(score_line_shown(pong::score[0], pong::score[1]));
        EXPECT_TRUE(filled(c.start_x, 23, c.start_x + 3, 26, 0)) << "the ball is erased";
        if (b.bx < 256) {
            EXPECT_TRUE(filled(b.bx, 24, b.bx + 3, 27, 0)) << "and not drawn again";
        }
    }
}

TEST_F(Pong, MatchEndsWhenOneSideHasTen)
{
    struct Case {
        int left, right;
        bool over;
    };
    const Case cases[] = {{0, 0, false}, {9, 9, false}, {10, 3, true}, {2, 10, true}, {9, 11, true}};
    for (const Case &c : cases) {
        const int points[2] = {c.left, c.right};
        EXPECT_EQ(paddle::match_over(points), c.over) << c.left << ":" << c.right;
    }
}

TEST_F(Pong, EscapeInTheKeyBufferEndsTheMatchWithoutScoring)
{
    struct Case {
        std::vector<int> keys;
        bool ends;
    };
    const Case cases[] = {
        {{}, false},
        {{typed(KEY_A, 'a'), typed(KEY_SPACE, ' ')}, false},
        {{typed(KEY_OPENBRACE, 27)}, false},  // ASCII ESC from another key (Ctrl+[)
        {{typed(KEY_ESC, 27)}, true},
        {{typed(KEY_A, 'a'), typed(KEY_ESC, 0), typed(KEY_B, 'b')}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys.size());
        pong::reset_state_for_tests();
        pong::score[0] = 3;
        paddle::Ball b = idle_ball();
        frame(b, {}, c.keys);
        EXPECT_EQ(b.over, c.ends);
        EXPECT_EQ(pong::lastWinner, c.ends ? 11 : 1);
        EXPECT_EQ(pong::score[1], c.ends ? 11 : 0);
        EXPECT_EQ(pong::score[0], 3);
        EXPECT_EQ(paddle::match_over(pong::score), c.ends);
    }
    EXPECT_TRUE(waits_.waits().empty());
}

TEST_F(Pong, FrameDrawsPaddlesBallAndScoreLine)
{
    // Something under the text to show that it is printed on an opaque background.
    rectfill(screen, 100, 0, 160, 30, paddle::kGrey);
    pong::score[0] = 7;
    pong::score[1] = 2;
    paddle::Ball b = ball(60, 150, 3, 1);
    pong::DrawBall(60, 150, paddle::kGrey);
    frame(b);

    for (int side : {0, 1}) {
        const int x = pong::x[side];
        EXPECT_TRUE(filled(x, 83, x + 9, 116, paddle::kGrey)) << side;
        EXPECT_TRUE(filled(x, 82, x + 9, 82, 0));
        EXPECT_TRUE(filled(x, 117, x + 9, 117, 0));
    }
    EXPECT_TRUE(filled(10, 83, 10, 116, 0));
    EXPECT_TRUE(filled(245, 83, 245, 116, 0));
    EXPECT_TRUE(filled(63, 154, 66, 157, paddle::kGrey)) << "ball at (63, 151)";
    EXPECT_TRUE(filled(60, 153, 62, 156, 0)) << "old ball erased";
    EXPECT_TRUE(score_line_shown(7, 2));
}

TEST_F(Pong, MovingPaddleErasesWhereItWas)
{
    pong::dy[0] = 40;
    paddle::Ball b = idle_ball();
    pong::DrawPaddle(0, paddle::kGrey);
    frame(b);  // 37 / 4: down 9 rows
    EXPECT_EQ(pong::y[0], 89);
    EXPECT_TRUE(filled(0, 83, 9, 91, 0));
    EXPECT_TRUE(filled(0, 92, 9, 125, paddle::kGrey));
}

TEST_F(Pong, WaitingScreenShowsNilScoresUntilKeyOneIsHeld)
{
    key[KEY_1] = 1;
    paddle::wait_for_start();
    key[KEY_1] = 0;
    EXPECT_TRUE(score_line_shown(0, 0));
    EXPECT_TRUE(filled(0, 0, 100, 255, 0)) << "nothing else is drawn";
}

TEST_F(Pong, PaceWaitsForTheRetraceCounterToMove)
{
    retrace_count = 17;
    pong::lastClock = 3;
    paddle::pace(pong::lastClock);
    EXPECT_EQ(pong::lastClock, 17);
    retrace_count = 0;
}

// The lookup ends the program unless init succeeds; it needs no ROM list.
TEST_F(Pong, InitSucceedsWithoutRoms)
{
    EXPECT_EQ(init_pong(nullptr), 0);
}

}  // namespace
