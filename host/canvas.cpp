#include "host/canvas.h"

#include <allegro.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "host/clock.h"
#include "host/options.h"

// The canvas pointer itself is machine/canvas.h's.

namespace {

BITMAP *memory_canvas = nullptr;  // the canvas at scale N > 1, owned here
BITMAP *shown = nullptr;          // what the window shows, at the canvas's size
int64_t last_present = 0;
bool presented = false;

constexpr int64_t kPresentInterval = kSecond / 60;

void release()
{
    for (BITMAP **b : {&memory_canvas, &shown}) {
        if (*b)
            destroy_bitmap(*b);
        *b = nullptr;
    }
}

}  // namespace

bool canvas_open(int width, int height)
{
    release();
    presented = false;
    if (host_options.scale <= 1) {
        canvas = screen;
        return true;
    }
    memory_canvas = create_bitmap_ex(8, width, height);
    shown = create_bitmap_ex(8, width, height);
    canvas = memory_canvas;
    if (!memory_canvas || !shown) {
        release();
        canvas = nullptr;
        return false;
    }
    clear_bitmap(memory_canvas);
    return true;
}

namespace {

// Presents the canvas at `now` on the host clock.
void present_at(int64_t now)
{
    // Only the rectangle that changed since the last presentation is scaled into the window:
    // the conversion into the window's colours is what costs.
    int top = 0, bottom = canvas->h - 1, left = 0, right = canvas->w - 1;
    if (presented) {
        top = canvas->h;
        bottom = -1;
        left = canvas->w;
        right = -1;
        for (int y = 0; y < canvas->h; y++) {
            const uint8_t *now = canvas->line[y];
            const uint8_t *was = shown->line[y];
            if (memcmp(now, was, static_cast<size_t>(canvas->w)) == 0)
                continue;
            top = y < top ? y : top;
            bottom = y;
            int x0 = 0, x1 = canvas->w - 1;
            while (now[x0] == was[x0])
                x0++;
            while (now[x1] == was[x1])
                x1--;
            left = x0 < left ? x0 : left;
            right = x1 > right ? x1 : right;
        }
    }
    last_present = now;
    presented = true;
    if (bottom < top)
        return;  // nothing changed
    const int n = host_options.scale, w = right - left + 1, h = bottom - top + 1;
    // Whole multiples: each pixel becomes exactly an N × N block, nothing is smoothed.
    stretch_blit(canvas, screen, left, top, w, h, left * n, top * n, w * n, h * n);
    blit(canvas, shown, left, top, left, top, w, h);
}

}  // namespace

void canvas_present()
{
    if (canvas == screen || !canvas)
        return;
    present_at(clock_now());
}

void canvas_present_due()
{
    if (canvas == screen || !canvas)
        return;
    const int64_t now = clock_now();
    if (presented && now - last_present < kPresentInterval)
        return;
    present_at(now);
}
