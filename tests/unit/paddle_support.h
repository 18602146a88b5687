// Helpers for the paddle-game tests: held-key tables, a recorder for the pause after a point,
// and checks of what was drawn on the memory-bitmap screen.
#pragma once

#include <allegro.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "games/paddle.h"

namespace paddle_test {

// A key-state table with the given keys held.
struct Held {
    char k[KEY_MAX] = {};
    Held(std::initializer_list<int> keys = {})
    {
        for (int code : keys)
            k[code] = 1;
    }
    const volatile char *get() const { return k; }
};

inline paddle::Ball ball(int bx, int by, int vx, int vy)
{
    paddle::Ball b;
    b.bx = b.oldx = bx;
    b.by = b.oldy = by;
    b.vx = vx;
    b.vy = vy;
    return b;
}

// The readkey() code of a key: scan code in the high byte, ASCII in the low one.
inline int typed(int scancode, int ascii = 0) { return (scancode << 8) | ascii; }

// Replaces the one-second pause after a point with a recorder for the test's lifetime.
class PointWaits {
public:
    PointWaits()
    {
        calls().clear();
        hook() = nullptr;
        paddle::point_wait = record;
    }
    ~PointWaits()
    {
        paddle::point_wait = previous_;
        hook() = nullptr;
    }
    const std::vector<unsigned> &waits() const { return calls(); }
    // Runs `f` inside the pause, to look at the game as it stands then.
    void during(std::function<void()> f) { hook() = std::move(f); }

private:
    void (*const previous_)(unsigned int) = paddle::point_wait;
    static std::vector<unsigned> &calls()
    {
        static std::vector<unsigned> v;
        return v;
    }
    static std::function<void()> &hook()
    {
        static std::function<void()> h;
        return h;
    }
    static void record(unsigned ms)
    {
        calls().push_back(ms);
        if (hook())
            hook()();
    }
};

// Whether every pixel of the rectangle (corners included, clipped to the screen) has `colour`.
inline bool filled(int x1, int y1, int x2, int y2, int colour)
{
    for (int yy = y1; yy <= y2; yy++)
        for (int xx = x1; xx <= x2; xx++)
            if (xx >= 0 && xx < screen->w && yy >= 0 && yy < screen->h && getpixel(screen, xx, yy) != colour)
                return false;
    return true;
}

// Whether `text` is on the screen at (x, y) exactly as the built-in font draws it in white on
// an opaque black background.
inline bool text_shown(const std::string &text, int x, int y)
{
    const int w = text_length(font, text.c_str()), h = text_height(font);
    BITMAP *expected = create_bitmap(w, h);
    clear_to_color(expected, 5);
    textout_ex(expected, font, text.c_str(), 0, 0, paddle::kWhite, paddle::kBlack);
    bool same = true;
    for (int yy = 0; yy < h && same; yy++)
        for (int xx = 0; xx < w && same; xx++)
            if (x + xx < screen->w && y + yy < screen->h)
                same = getpixel(screen, x + xx, y + yy) == getpixel(expected, xx, yy);
    destroy_bitmap(expected);
    return same;
}

// The score line: "L  |  R" at the top and the visible part of the dashed centre line.
inline bool score_line_shown(int left, int right)
{
    std::string text = std::to_string(left) + "  |  " + std::to_string(right);
    if (!text_shown(text, 104, 0))
        return false;
    for (int row = 8; row < 256; row += 8)
        if (!text_shown("|", 128, row))
            return false;
    return true;
}

}  // namespace paddle_test
