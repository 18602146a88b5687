/*
 * Runs a match for the paddle games and supplies the motion, rebound, scoring and drawing steps
 * their frames are built from. play_match shows the waiting screen, then serves a fresh ball for
 * each point and repeats pace, the game's frame and its key handling until that ball is over.
 * Score, last winner and clock stay in the game and are changed through the pointers in Match.
 */
#include "games/paddle.h"

#include <allegro.h>  // drawing only: rectfill, textprintf_ex and its font

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "machine/canvas.h"
#include "machine/keys.h"
#include "machine/front_end.h"

namespace paddle {

void (*point_wait)(unsigned int ms) = [](unsigned int ms) { front_end.rest(ms); };

int serve_vy(int r)
{
    // Remainders 0 to 3 give -4 to -1. Remainders 4 to 7 would give 0 to 3, so they are lifted by
    // 4 (5 gives 1, then 5) and no serve is flat.
    int vy = r % 8 - 4;
    if (vy >= 0)
        vy += 4;
    return vy;
}

void serve(Ball &b, int last_winner)
{
    if (last_winner) {
        b.bx = 40;
        b.vx = 3;
    } else {
        b.bx = 280;
        b.vx = -3;
    }
    b.by = 100;
    b.vy = serve_vy(rand());
    b.oldx = b.bx;
    b.oldy = b.by;
    b.over = false;
}

void move_piece(int i, int &y, int &dy, bool up, bool down, int limit, void (*draw)(int, int))
{
    // Truncation lets damping reach zero: 4 becomes 3, 2, 1, 0. With one key held the speed
    // settles at 49, as 49 * 15 / 16 is 45 and the push adds 4, which moves 12 pixels a frame.
    dy = dy * 15 / 16;
    if (up)
        dy -= 4;
    if (down)
        dy += 4;
    // The games' draw helpers read the position that y refers to, so the erase must come before y
    // changes.
    draw(i, kBlack);
    y += dy / 4;
    if (y < 0) {
        y = 0;
        dy = -dy / 2;
    }
    if (y > limit) {
        y = limit;
        dy = -dy / 2;
    }
    draw(i, kGrey);
}

void move_ball_vertically(Ball &b)
{
    b.oldx = b.bx;
    b.oldy = b.by;
    b.by += b.vy;
    if (b.by <= 4) {
        b.by = 10 - b.by;
        b.vy = -b.vy;
    } else if (b.by > 254) {
        b.by = 508 - b.by;
        b.vy = -b.vy;
    }
}

void rebound(Ball &b, int top, int centre)
{
    b.vx = -b.vx;
    // For a 40-row piece with centre 20, offset 0 gives -5 and offset 39 gives 19 / 4 = 4, then 5.
    int q = (b.by - top - centre) / 4;
    b.vy = q < 0 ? q : q + 1;
}

void win_point(Ball &b, int points[2], int &last_winner, int winner)
{
    points[winner] += 1;
    // The games draw after this returns, so the new score appears only once the pause is over.
    point_wait(1000);
    last_winner = winner;
    b.over = true;
}

void draw_ball_and_score(const Ball &b, void (*draw_ball)(int, int, int), const int points[2])
{
    draw_ball(b.oldx, b.oldy, kBlack);
    if (!b.over)
        draw_ball(b.bx, b.by, kGrey);
    draw_score_line(points[0], points[1]);
    front_end.present();  // the frame is finished
}

namespace {

void draw_centre_line()
{
    // 32 dashes, the last one just below the window.
    for (int row = 8; row <= 256; row += 8)
        textprintf_ex(canvas, font, 128, row, kWhite, kBlack, "|");
}

}  // namespace

void draw_score_line(int left, int right)
{
    textprintf_ex(canvas, font, 104, 0, kWhite, kBlack, "%d  |  %d", left, right);
    draw_centre_line();
}

namespace {

char merged[kKeyMax];  // the keys held with a joystick's added

}  // namespace

const volatile char *held_now()
{
    const volatile char *table = front_end.key_table();
    if (front_end.joysticks_in_use() == 0)
        return table;
    for (int k = 0; k < kKeyMax; k++)
        merged[k] = table[k];
    front_end.add_joystick_keys(merged, kKeyMax);
    // The next call refills this same buffer.
    return merged;
}

void map_joysticks(int left_up, int left_down, int right_up, int right_down)
{
    front_end.set_joystick_keys(0, {.up = left_up, .down = left_down, .start = kKey1});
    front_end.set_joystick_keys(1, {.up = right_up, .down = right_down});
}

void wait_for_start()
{
    // No pacing here: the screen is redrawn as fast as the machine allows.
    do {
        textprintf_ex(canvas, font, 104, 0, kWhite, kBlack, "0  |  0");
        draw_centre_line();
        front_end.present();
        front_end.waiting_screen_shown();
    } while (!held_now()[kKey1] && !front_end.ending_requested());
}

void pace(int &last_clock)
{
    // Any change of the count ends the wait, so several missed ticks give one frame, with no
    // catching up.
    while (front_end.retrace_count() == last_clock && !front_end.ending_requested())
        front_end.yield();
    last_clock = front_end.retrace_count();
}

std::vector<int> take_buffered_keys()
{
    std::vector<int> codes;
    while (front_end.key_typed())
        codes.push_back(front_end.take_typed_key());
    return codes;
}

void play_match(const Match &m)
{
    wait_for_start();
    while (!match_over(m.points) && !front_end.ending_requested()) {
        Ball b;
        serve(b, *m.last_winner);
        while (!b.over) {
            pace(*m.last_clock);
            if (front_end.ending_requested())
                return;
            m.play_frame(b, held_now());
            m.read_keys(b, take_buffered_keys());
        }
    }
}

void reset_helpers()
{
    std::fill(std::begin(merged), std::end(merged), 0);
}

bool escape_typed(std::span<const int> buffered)
{
    // readkey() puts the scan code above the low eight bits, which hold the character.
    for (int code : buffered)
        if ((code >> 8) == kKeyEscape)
            return true;
    return false;
}

}  // namespace paddle
