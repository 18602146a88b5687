/*
 * Plays pong with two paddles a side on the shared match loop, which calls back into this game for
 * every frame and its typed keys. A frame moves the outer pair, then the inner pair, then the
 * ball, and tests only the paddles on the side the ball is heading for. Scoring or Escape ends the
 * point, and the loop then checks the score to decide whether to serve again.
 */
#include "games/pongdbls.h"

#include <allegro.h>  // drawing only: rectfill

#include "machine/canvas.h"
#include "machine/keys.h"

namespace pongdbls {

const int x2[2] = {0, 246};
const int upkey2[2] = {kKeyW, kKeyPad8};
const int downkey2[2] = {kKeyS, kKeyPad2};
const int x4[2] = {20, 220};
const int upkey4[2] = {kKeyY, kKeyP};
const int downkey4[2] = {kKeyH, kKeyColon};

int y2[2] = {80, 80};
int dy2[2] = {0, 0};
int y4[2] = {80, 80};
int dy4[2] = {0, 0};
int score2[2] = {0, 0};
int lastwinner2 = 1;
int lastclock2 = 0;

void DrawPaddle2(int i, int colour)
{
    rectfill(canvas, x2[i], y2[i] + 3, x2[i] + 9, y2[i] + 36, colour);
}

void DrawPaddle4(int i, int colour)
{
    rectfill(canvas, x4[i], y4[i] + 3, x4[i] + 9, y4[i] + 36, colour);
}

void DrawBall2(int bx, int by, int colour)
{
    rectfill(canvas, bx, by + 3, bx + 3, by + 6, colour);
}

void play_frame(paddle::Ball &b, const volatile char *held)
{
    for (int i = 0; i < 2; i++)
        paddle::move_piece(i, y2[i], dy2[i], held[upkey2[i]], held[downkey2[i]], 216, DrawPaddle2);
    for (int i = 0; i < 2; i++)
        paddle::move_piece(i, y4[i], dy4[i], held[upkey4[i]], held[downkey4[i]], 216, DrawPaddle4);

    paddle::move_ball_vertically(b);

    // The outer paddle is asked first; an inner paddle also returns a ball that has already
    // gone past it.
    b.bx += b.vx;
    // Testing by direction lets a ball pass a paddle from behind: one served at x 40 or returned
    // by an outer paddle crosses that side's inner paddle untouched.
    if (b.vx > 0) {
        // The order decides the angle when both paddles cover the ball. With by 110, y2 80 and y4
        // 100, the outer paddle gives 10 / 4 = 2, then 3, where the inner one would give -10 / 4 =
        // -2.
        if (b.bx > 246 && paddle::in_span(b.by, y2[1], 40))
            paddle::rebound(b, y2[1], 20);
        else if (b.bx > 220 && paddle::in_span(b.by, y4[1], 40))
            paddle::rebound(b, y4[1], 20);
        else if (b.bx > 255)
            paddle::win_point(b, score2, lastwinner2, 0);
    } else {
        if (b.bx <= 14 && paddle::in_span(b.by, y2[0], 40))
            paddle::rebound(b, y2[0], 20);
        else if (b.bx <= 34 && paddle::in_span(b.by, y4[0], 40))
            paddle::rebound(b, y4[0], 20);
        else if (b.bx <= 0)
            paddle::win_point(b, score2, lastwinner2, 1);
    }

    paddle::draw_ball_and_score(b, DrawBall2, score2);
}

void read_keys(paddle::Ball &b, std::span<const int> buffered)
{
    if (paddle::escape_typed(buffered)) {
        // Not a real side; the match ends through the 11 points set next, with over ending the
        // point.
        lastwinner2 = 11;
        score2[1] = 11;
        b.over = true;
    }
}

void reset_state()
{
    y2[0] = y2[1] = 80;
    dy2[0] = dy2[1] = 0;
    y4[0] = y4[1] = 80;
    dy4[0] = dy4[1] = 0;
    score2[0] = score2[1] = 0;
    lastwinner2 = 1;
    lastclock2 = 0;
}

}  // namespace pongdbls

using namespace pongdbls;

int init_pongdbls(const RomEntry *)
{
    // Joysticks stand in for the outer paddles' keys only, so the inner paddles are moved by their
    // own keys.
    paddle::map_joysticks(upkey2[0], downkey2[0], upkey2[1], downkey2[1]);
    return 0;
}

void start_pongdbls()
{
    paddle::play_match({score2, &lastwinner2, &lastclock2, play_frame, read_keys});
}

void shutdown_pongdbls() {}

// Nothing runs a processor for this game: the remaining operations are never called.
uint16_t interrupt_pongdbls() { return 0; }
uint8_t doin_pongdbls(uint8_t) { return 0; }
void doout_pongdbls(uint8_t, uint8_t) {}
uint8_t rdmem_pongdbls(uint16_t) { return 0; }
void wrmem_pongdbls(uint16_t, uint8_t) {}
void NMI_pongdbls() {}
