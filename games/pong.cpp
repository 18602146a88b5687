/*
 * Plays two-player pong by handing its state and two callbacks to the shared match loop. Each
 * frame moves both paddles, then the ball, settles a hit or a miss on the side the ball is heading
 * for, and draws last. The loop changes the score, last winner and clock directly through
 * pointers.
 */
#include "games/pong.h"

#include <allegro.h>  // drawing only: rectfill

#include "machine/canvas.h"
#include "machine/keys.h"

namespace pong {

const int x[2] = {0, 246};
const int upkey[2] = {kKeyW, kKeyPad8};
const int downkey[2] = {kKeyS, kKeyPad2};

int y[2] = {80, 80};
int dy[2] = {0, 0};
int score[2] = {0, 0};
int lastWinner = 1;
int lastClock = 0;

void DrawPaddle(int i, int colour)
{
    rectfill(canvas, x[i], y[i] + 3, x[i] + 9, y[i] + 36, colour);
}

void DrawBall(int bx, int by, int colour)
{
    rectfill(canvas, bx, by + 3, bx + 3, by + 6, colour);
}

void play_frame(paddle::Ball &b, const volatile char *held)
{
    for (int i = 0; i < 2; i++)
        paddle::move_piece(i, y[i], dy[i], held[upkey[i]], held[downkey[i]], 216, DrawPaddle);

    paddle::move_ball_vertically(b);

    b.bx += b.vx;
    if (b.vx > 0) {
        // The paddle is tested before the edge, so a ball already past 255 is still returned if
        // the paddle covers its row. A rebound flips vx, so the next frame tests the other side
        // and the ball cannot hit the same paddle twice in a row.
        if (b.bx > 246 && paddle::in_span(b.by, y[1], 40))
            paddle::rebound(b, y[1], 20);
        else if (b.bx > 255)
            paddle::win_point(b, score, lastWinner, 0);
    } else {
        if (b.bx <= 14 && paddle::in_span(b.by, y[0], 40))
            paddle::rebound(b, y[0], 20);
        else if (b.bx <= 0)
            paddle::win_point(b, score, lastWinner, 1);
    }

    paddle::draw_ball_and_score(b, DrawBall, score);
}

void read_keys(paddle::Ball &b, std::span<const int> buffered)
{
    if (paddle::escape_typed(buffered)) {
        lastWinner = 11;
        // Eleven points make match_over true, while over ends the current point; both are needed
        // to leave the two nested loops in play_match.
        score[1] = 11;
        b.over = true;
    }
}

void reset_state()
{
    y[0] = y[1] = 80;
    dy[0] = dy[1] = 0;
    score[0] = score[1] = 0;
    lastWinner = 1;
    lastClock = 0;
}

}  // namespace pong

using namespace pong;

int init_pong(const RomEntry *)
{
    paddle::map_joysticks(upkey[0], downkey[0], upkey[1], downkey[1]);
    return 0;
}

void start_pong()
{
    paddle::play_match({score, &lastWinner, &lastClock, play_frame, read_keys});
}

void shutdown_pong() {}

// Nothing runs a processor for this game: the remaining operations are never called.
uint16_t interrupt_pong() { return 0; }
uint8_t doin_pong(uint8_t) { return 0; }
void doout_pong(uint8_t, uint8_t) {}
uint8_t rdmem_pong(uint16_t) { return 0; }
void wrmem_pong(uint16_t, uint8_t) {}
void NMI_pong() {}
