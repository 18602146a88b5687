// What the three paddle games share: the ball, the motion of a paddle or wall, the rebound
// off a piece, the score line, the waiting screen, the frame pacing and the key buffer.
// Every game keeps its own state; these helpers only work on what they are handed.
//
// All arithmetic is on signed 32-bit ints; C++ division truncates toward zero, which is
// what the games' physics rely on.
#pragma once

#include <span>
#include <vector>

namespace paddle {

// Colours of the default 8-bit palette.
inline constexpr int kBlack = 0;
inline constexpr int kGrey = 7;   // paddles, walls and the ball
inline constexpr int kWhite = 15; // text

// The ball of one point. (bx, by) is its reference point; the rectangle drawn is
// (bx, by + 3) to (bx + 3, by + 6).
struct Ball {
    int bx = 0, by = 0;
    int vx = 0, vy = 0;
    int oldx = 0, oldy = 0;  // position before this frame's move, erased when drawing
    bool over = false;       // the point has ended
};

// Puts a fresh ball into play: from the left (x 40, moving right) when last_winner is
// non-zero, otherwise from beyond the right edge (x 280, moving left); y 100, and a vertical
// speed from rand(), which nobody seeds, so every run serves the same sequence.
void serve(Ball &b, int last_winner);
// The vertical speed a serve takes for a value of rand(): one of -4..-1 or 4..7.
int serve_vy(int r);

// One frame of a paddle's or wall's motion: damping by a sixteenth, a push of 4 per held key
// (quarter pixels per frame), erase, move, stop at 0 or `limit` and bounce back at half
// speed, redraw. `draw` is the piece's drawing helper, called with (i, colour).
void move_piece(int i, int &y, int &dy, bool up, bool down, int limit, void (*draw)(int, int));

// The ball's vertical step: remembers the old position, moves, reflects off the top (y <= 4)
// and the bottom (y > 254).
void move_ball_vertically(Ball &b);

// Whether ball row `by` lies in the hit span of `span` rows starting at `top`.
inline bool in_span(int by, int top, int span) { return top <= by && by < top + span; }

// Sends the ball back off a piece whose top is `top`; `centre` is the row offset that
// returns it at vy 1 (20 for a paddle). The new vy is never 0.
void rebound(Ball &b, int top, int centre);

// The point is won by `winner` (0 left, 1 right): one more point, a one-second pause, and
// the point is over.
void win_point(Ball &b, int points[2], int &last_winner, int winner);

// Ends the frame's drawing: erase the ball where it was, draw it where it is unless the point
// is over, then the score line; then the frame is presented.
void draw_ball_and_score(const Ball &b, void (*draw_ball)(int, int, int), const int points[2]);

// "L  |  R" at the top and the dashed centre line below it, in opaque white text.
void draw_score_line(int left, int right);

// The keys held now: the front end's key table, with the keys a joystick stands in for added
// when one is in use.
const volatile char *held_now();

// Shows "0  |  0" and the centre line over and over, presenting each pass (and telling the
// front end it was shown), until kKey1 is held (held_now) or the program is asked to end.
void wait_for_start();

// Whether a match with these points is over (one side above nine).
inline bool match_over(const int points[2]) { return points[0] > 9 || points[1] > 9; }

// Waits for the next step of the front end's retrace count, handing the processor back
// meanwhile, and notes the count in `last_clock`. A request to end the program cuts the wait
// short.
void pace(int &last_clock);

// Takes every key typed and not yet taken (the front end's key buffer) and returns their
// codes (readkey()'s) in the order they were typed.
std::vector<int> take_buffered_keys();

// Puts the helpers' own state back as a fresh process has it.
void reset_helpers();

// Whether any of the buffered readkey() codes has the Escape scan code.
bool escape_typed(std::span<const int> buffered);

// The pause after a point, in milliseconds, cut short by a request to end the program
// (the front end's rest); tests put a recorder here.
extern void (*point_wait)(unsigned int ms);

// What one game brings to the match loop: its score, the side that won the last point, the
// retrace count of its last frame, and its frame and key handling.
struct Match {
    int *points;       // [2], left and right
    int *last_winner;
    int *last_clock;
    void (*play_frame)(Ball &b, const volatile char *held);
    void (*read_keys)(Ball &b, std::span<const int> buffered);
};

// Which keys each joystick stands in for in a paddle game: the first moves the left paddle with
// `left_up` and `left_down` and starts the match, the second moves the right one.
void map_joysticks(int left_up, int left_down, int right_up, int right_down);

// A whole match, as every paddle game's start runs it: the waiting screen until kKey1, then
// point after point, one frame per tick of the retrace counter, until one side has ten or a
// typed Escape ends the point and the match. A request to end the program (machine/front_end.h)
// leaves the match at the waiting screen, in the pacing or after the frame it arrives in.
void play_match(const Match &m);

}  // namespace paddle
