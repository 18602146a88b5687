// The three paddle games in the real program under Xvfb: the waiting screen, the start key,
// the paddle keys, the system keys that do nothing here, and the ways a match ends.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

using namespace e2e;

namespace {

// The default palette's colour 15 (text) and colour 7 (paddles, walls and ball).
bool white(const Rgb &p) { return p.r > 240 && p.g > 240 && p.b > 240; }
bool grey(const Rgb &p) { return p.r == p.g && p.g == p.b && p.r > 120 && p.r < 220; }

bool any_white(const Image &img, int x1, int y1, int x2, int y2)
{
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            if (white(img.at(x, y)))
                return true;
    return false;
}

bool any_grey(const Image &img, int x1, int y1, int x2, int y2)
{
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            if (grey(img.at(x, y)))
                return true;
    return false;
}

// "0  |  0" in 8-pixel character cells from x 104 on the top row, and one "|" of the centre
// line in every 8-row band at x 128 below it.
void expect_waiting_screen(const Image &img)
{
    ASSERT_EQ(img.width, 256);
    ASSERT_EQ(img.height, 256);
    const bool cell_has_ink[7] = {true, false, false, true, false, false, true};
    for (int c = 0; c < 7; c++)
        EXPECT_EQ(any_white(img, 104 + 8 * c, 0, 111 + 8 * c, 7), cell_has_ink[c]) << "cell " << c;
    for (int band = 1; band < 32; band++)
        EXPECT_TRUE(any_white(img, 128, 8 * band, 135, 8 * band + 7)) << "centre line band " << band;
    EXPECT_FALSE(any_white(img, 0, 8, 127, 255));
    EXPECT_FALSE(any_white(img, 136, 8, 255, 255));
    EXPECT_FALSE(any_grey(img, 0, 0, 255, 255)) << "no paddles before play starts";
}

// The top row of a piece in column x: the first grey row that starts a run of 12 grey rows
// (a passing ball can punch a 4-row hole into a piece for one frame); -1 when there is none.
int piece_top(const Image &img, int x, int from = 0)
{
    int run = 0;
    for (int y = from; y < img.height; y++) {
        run = grey(img.at(x, y)) ? run + 1 : 0;
        if (run == 12)
            return y - 11;
    }
    return -1;
}

struct Piece {
    const char *name;
    int column;       // a column inside the piece's drawing
    int top;          // its first drawn row when play starts (at or below row `from`)
    const char *up;   // X keysyms of its keys
    const char *down;
    int from = 0;
};

struct Game {
    const char *name;
    std::vector<Piece> paddles;
    std::vector<Piece> fixed;  // pieces no key moves
};

void PrintTo(const Game &g, std::ostream *os) { *os << g.name; }

const Game kGames[] = {
    {"pong",
     {{"left", 4, 83, "w", "s"}, {"right", 250, 83, "KP_8", "KP_2"}},
     {}},
    {"pongdbls",
     {{"left outer", 4, 83, "w", "s"},
      {"right outer", 250, 83, "KP_8", "KP_2"},
      {"left inner", 24, 83, "y", "h"},
      // P is the right inner paddle's up key here; KEY_COLON is the key right of L.
      {"right inner", 224, 83, "p", "semicolon"}},
     {}},
    {"hockeytv",
     {{"left forward", 101, 83, "w", "s"}, {"right forward", 150, 83, "Up", "Down"}},
     {{"left goalie", 14, 103, "", ""},
      {"right goalie", 235, 103, "", ""},
      {"left upper wall", 1, 3, "", ""},
      {"right lower wall", 255, 144, "", "", 100}}},
};

// Holds a key until the piece has moved more than 10 rows in `direction` (-1 up, +1 down),
// for at most two seconds: play stops for a second after every point, and nothing moves then.
// The piece must be at rest when this is called; a released piece coasts a long way, since its
// speed decays by only a sixteenth per frame.
bool follows_key(Kavrel &k, const Piece &p, const char *keysym, int direction)
{
    const int before = piece_top(k.screenshot(), p.column);
    if (before < 0)
        return false;
    k.key_down(keysym);
    bool moved = false;
    for (int waited = 0; waited < 2000 && !moved; waited += 100) {
        sleep_ms(100);
        const int now = piece_top(k.screenshot(), p.column);
        moved = now >= 0 && (now - before) * direction > 10;
    }
    k.key_up(keysym);
    return moved;
}

// Waits until none of the pieces has moved for 1.5 s (longer than the pause after a point).
bool wait_at_rest(Kavrel &k, const std::vector<Piece> &pieces)
{
    std::vector<int> last;
    int still_ms = 0;
    for (int waited = 0; waited < 15000; waited += 250) {
        Image img = k.screenshot();
        std::vector<int> tops;
        for (const Piece &p : pieces)
            tops.push_back(piece_top(img, p.column));
        still_ms = tops == last ? still_ms + 250 : 0;
        if (still_ms >= 1500)
            return true;
        last = tops;
        sleep_ms(250);
    }
    return false;
}

class PaddleGame : public ::testing::TestWithParam<Game> {};

TEST_P(PaddleGame, WaitsForKeyOnePlaysWithItsKeysIgnoresSystemKeysAndEndsOnEscape)
{
    const Game &g = GetParam();
    XServer x;
    WorkDir dir;
    Kavrel k(dir, {g.name}, &x);
    ASSERT_TRUE(k.wait_window()) << k.errors();

    expect_waiting_screen(k.screenshot());
    sleep_ms(500);
    expect_waiting_screen(k.screenshot());

    k.hold_key("1", 300);
    sleep_ms(200);
    Image start = k.screenshot();
    ASSERT_FALSE(start.empty());
    for (const Piece &p : g.paddles)
        EXPECT_EQ(piece_top(start, p.column), p.top) << p.name;
    for (const Piece &p : g.fixed)
        EXPECT_EQ(piece_top(start, p.column, p.from), p.top) << p.name;

    // Each paddle follows its keys: up first, from where play started, then down once every
    // paddle has come to rest again.
    for (const Piece &p : g.paddles)
        EXPECT_TRUE(follows_key(k, p, p.up, -1)) << p.name << " " << p.up;
    ASSERT_TRUE(wait_at_rest(k, g.paddles));
    for (const Piece &p : g.paddles)
        EXPECT_TRUE(follows_key(k, p, p.down, +1)) << p.name << " " << p.down;
    Image later = k.screenshot();
    for (const Piece &p : g.fixed)
        EXPECT_EQ(piece_top(later, p.column, p.from), p.top) << p.name << " never moves";

    // The system keys of the emulated games do nothing here: no snapshot, no state file, no
    // pause (the ball keeps moving; a point's one-second pause is shorter than the 2 s watched).
    k.hold_key("F12", 200);
    k.hold_key("F5", 200);
    k.hold_key("p", 200);
    std::vector<Image> shots;
    for (int i = 0; i < 5; i++) {
        sleep_ms(500);
        shots.push_back(k.screenshot());
    }
    bool changed = false;
    for (size_t i = 1; i < shots.size(); i++)
        changed = changed || !shots[i].same_pixels(shots[0]);
    EXPECT_TRUE(changed) << "the game went on after P";
    EXPECT_TRUE(k.running());
    EXPECT_TRUE(dir.list("snap").empty());
    EXPECT_FALSE(dir.exists("kavrel.sav"));

    k.hold_key("Escape", 200);
    Exit e = k.wait(10000);
    EXPECT_TRUE(e.exited) << "signal " << e.signal << (e.timed_out ? " (timed out)" : "");
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(k.output(), "");
    EXPECT_TRUE(dir.list("snap").empty());
    EXPECT_FALSE(dir.exists("kavrel.sav"));
}

INSTANTIATE_TEST_SUITE_P(Games, PaddleGame, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<Game> &info) { return std::string(info.param.name); });

// Escape typed on the waiting screen stays in the key buffer and ends the match in the first
// frame of play.
TEST(PaddleGames, EscapeOnTheWaitingScreenEndsTheFirstFrame)
{
    XServer x;
    WorkDir dir;
    Kavrel k(dir, {"pong"}, &x);
    ASSERT_TRUE(k.wait_window());
    k.hold_key("Escape", 200);
    sleep_ms(700);
    EXPECT_TRUE(k.running()) << "the waiting screen does not look at Escape";
    expect_waiting_screen(k.screenshot());
    k.hold_key("1", 300);
    Exit e = k.wait(5000);
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(k.output(), "");
}

// Left alone, pong plays itself out: the match ends when one side has ten points, and the
// program ends with status 0 and prints nothing.
TEST(PaddleGames, UnattendedPongMatchEndsAtTenPoints)
{
    XServer x;
    WorkDir dir;
    Kavrel k(dir, {"pong"}, &x);
    ASSERT_TRUE(k.wait_window());
    k.hold_key("1", 300);
    sleep_ms(3000);
    ASSERT_TRUE(k.running());
    Exit e = k.wait(240000);
    EXPECT_TRUE(e.exited) << (e.timed_out ? "still playing after 4 minutes" : "killed");
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(k.output(), "");
}

}  // namespace
