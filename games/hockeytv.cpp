/*
 * Runs a two-player bat-and-ball game in which each side has a goalie, a forward and an upper and
 * a lower wall piece, index 0 being the left side and 1 the right. Control passes to
 * paddle::play_match, which is handed the score, winner and clock variables together with
 * play_frame and read_keys. A frame moves the pieces, then the ball, then tests the ball against
 * the side it is heading for, and draws it last. Positions and scores live in namespace variables
 * that keep their values between matches until reset_state is called.
 */
#include "games/hockeytv.h"

#include <allegro.h>  // drawing only: rectfill

#include "machine/canvas.h"
#include "machine/keys.h"

namespace hockeytv {

const int x3[2] = {10, 231};
const int x5[2] = {100, 146};
const int Barrierx[2] = {0, 254};
const int Barrierx2[2] = {0, 254};
const int upkey3[2] = {kKeyW, kKeyUp};
const int downkey3[2] = {kKeyS, kKeyDown};

int y3[2] = {100, 100};
int dy3[2] = {0, 0};
int y5[2] = {80, 80};
int dy5[2] = {0, 0};
int Barriery[2] = {0, 0};
int bary[2] = {0, 0};
int Barriery2[2] = {146, 146};  // below the lower walls' limit: pulled up to 141 at once
int bary2[2] = {0, 0};
int score3[2] = {0, 0};
int lastwinner3 = 1;
int lastclock3 = 0;

namespace {

// Hit spans (ball rows from the piece's y) and the offsets that return the ball at vy 1.
constexpr int kPaddleSpan = 40, kPaddleCentre = 20;
// Each centre is half its span, rounded down (90 gives 45, 115 gives 57), so a changed span needs
// its centre changed too.
constexpr int kUpperSpan = 90, kUpperCentre = 45;
constexpr int kLowerSpan = 115, kLowerCentre = 57;

}  // namespace

void DrawPaddle3(int i, int colour)
{
    rectfill(canvas, x3[i], y3[i] + 3, x3[i] + 9, y3[i] + 26, colour);
}

void DrawPaddle5(int i, int colour)
{
    rectfill(canvas, x5[i], y5[i] + 3, x5[i] + 9, y5[i] + 36, colour);
}

void DrawBarrier(int i, int colour)
{
    rectfill(canvas, Barrierx[i], Barriery[i] + 3, Barrierx[i] + 2, Barriery[i] + 86, colour);
}

void DrawBarrier2(int i, int colour)
{
    // The drawn rows start 3 below the stored y: at y 141 this wall fills rows 144 to 252.
    rectfill(canvas, Barrierx2[i], Barriery2[i] + 3, Barrierx2[i] + 2, Barriery2[i] + 111, colour);
}

void DrawBall3(int bx, int by, int colour)
{
    rectfill(canvas, bx, by + 3, bx + 3, by + 6, colour);
}

void play_frame(paddle::Ball &b, const volatile char *held)
{
    // Only the forwards answer keys; goalies and walls just settle within their limits.
    for (int i = 0; i < 2; i++)
        paddle::move_piece(i, y3[i], dy3[i], false, false, 216, DrawPaddle3);
    for (int i = 0; i < 2; i++)
        paddle::move_piece(i, y5[i], dy5[i], held[upkey3[i]], held[downkey3[i]], 216, DrawPaddle5);
    // The limits match the drawn heights: 166 + 86, 141 + 111 and the forwards' 216 + 36 all put
    // the lowest row at 252.
    for (int i = 0; i < 2; i++)
        paddle::move_piece(i, Barriery[i], bary[i], false, false, 166, DrawBarrier);
    for (int i = 0; i < 2; i++)
        paddle::move_piece(i, Barriery2[i], bary2[i], false, false, 141, DrawBarrier2);

    paddle::move_ball_vertically(b);

    b.bx += b.vx;
    // Copied after both moves, so that every test below sees the same position even once a rebound
    // has changed the ball.
    const int bx = b.bx, by = b.by;
    // Only the side ahead is tested, and the else-if chain allows one event a frame. The right
    // goalie's window is 232 to 239, so a step of up to 8 cannot jump it. A ball leaving on one
    // side passes the opposite side's index to win_point.
    if (b.vx > 0) {
        if (231 < bx && bx <= 239 && paddle::in_span(by, y3[1], kPaddleSpan))
            paddle::rebound(b, y3[1], kPaddleCentre);
        else if (146 < bx && bx <= 154 && paddle::in_span(by, y5[1], kPaddleSpan))
            paddle::rebound(b, y5[1], kPaddleCentre);
        else if (252 < bx && bx <= 255 && paddle::in_span(by, Barriery2[1], kLowerSpan))
            paddle::rebound(b, Barriery2[1], kLowerCentre);
        else if (252 < bx && bx <= 255 && paddle::in_span(by, Barriery[1], kUpperSpan))
            paddle::rebound(b, Barriery[1], kUpperCentre);
        else if (bx > 255)
            paddle::win_point(b, score3, lastwinner3, 0);
    } else {
        // The left forward stands at x 100..109 but turns the ball back at 93..99, on its
        // far side.
        if (14 < bx && bx <= 24 && paddle::in_span(by, y3[0], kPaddleSpan))
            paddle::rebound(b, y3[0], kPaddleCentre);
        else if (92 < bx && bx <= 99 && paddle::in_span(by, y5[0], kPaddleSpan))
            paddle::rebound(b, y5[0], kPaddleCentre);
        else if (bx == 1 && paddle::in_span(by, Barriery2[0], kLowerSpan))
            paddle::rebound(b, Barriery2[0], kLowerCentre);
        else if (bx == 1 && paddle::in_span(by, Barriery[0], kUpperSpan))
            paddle::rebound(b, Barriery[0], kUpperCentre);
        else if (bx <= 0)
            paddle::win_point(b, score3, lastwinner3, 1);
    }

    paddle::draw_ball_and_score(b, DrawBall3, score3);
}

// Escape leaves 11 in lastwinner3, which is neither side's index, so check it before indexing with
// it.
void read_keys(paddle::Ball &b, std::span<const int> buffered)
{
    if (paddle::escape_typed(buffered)) {
        lastwinner3 = 11;
        score3[1] = 11;
        b.over = true;
    }
}

// Repeats the initial values given at the definitions; change both together.
void reset_state()
{
    y3[0] = y3[1] = 100;
    dy3[0] = dy3[1] = 0;
    y5[0] = y5[1] = 80;
    dy5[0] = dy5[1] = 0;
    Barriery[0] = Barriery[1] = 0;
    bary[0] = bary[1] = 0;
    Barriery2[0] = Barriery2[1] = 146;
    bary2[0] = bary2[1] = 0;
    score3[0] = score3[1] = 0;
    lastwinner3 = 1;
    lastclock3 = 0;
}

}  // namespace hockeytv

using namespace hockeytv;

int init_hockeytv(const RomEntry *)
{
    // These are the same keys that play_frame looks up in `held`, the left side's pair first.
    paddle::map_joysticks(upkey3[0], downkey3[0], upkey3[1], downkey3[1]);
    return 0;
}

void start_hockeytv()
{
    paddle::play_match({score3, &lastwinner3, &lastclock3, play_frame, read_keys});
}

// Nothing is allocated here, so there is nothing to release.
void shutdown_hockeytv() {}

// Nothing runs a processor for this game: the remaining operations are never called.
uint16_t interrupt_hockeytv() { return 0; }
uint8_t doin_hockeytv(uint8_t) { return 0; }
void doout_hockeytv(uint8_t, uint8_t) {}
uint8_t rdmem_hockeytv(uint16_t) { return 0; }
void wrmem_hockeytv(uint16_t, uint8_t) {}
void NMI_hockeytv() {}
