#include "host/canvas.h"

#include <allegro.h>
#include <xalleg.h>  // _xwin: the window's 8-bit frame, its conversion and the lock around Xlib

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "host/clock.h"
#include "host/options.h"

// The canvas pointer itself is machine/canvas.h's.

// Allegro's X driver puts a rectangle of its window image into the window, one request.
extern "C" void _xwin_redraw_window(int x, int y, int w, int h);

namespace {

BITMAP *memory_canvas = nullptr;  // the memory canvas, owned here
BITMAP *shown = nullptr;          // what the window shows, at the canvas's size
int64_t last_present = 0;
bool presented = false;

constexpr int64_t kPresentInterval = kSecond / 60;

// The canvas rows drawn on since the last presentation. Every drawing call reaches a memory
// bitmap's rows through its write_bank (putpixel, rectfill, text, blit, clear), so the canvas's
// own notes the row there.
constexpr int kMaxRows = 256;
bool row_drawn[kMaxRows];

uintptr_t note_row_drawn(BITMAP *bitmap, int row)
{
    row_drawn[row] = true;
    return reinterpret_cast<uintptr_t>(bitmap->line[row]);
}

void release()
{
    for (BITMAP **b : {&memory_canvas, &shown}) {
        if (*b)
            destroy_bitmap(*b);
        *b = nullptr;
    }
}

// Whether the screen is the window of Allegro's X driver, whose 8-bit frame and window image
// the presentation may write straight into.
bool x_window_screen()
{
    return _xwin.display && _xwin.window != None && _xwin.ximage && _xwin.screen_line && screen &&
           is_screen_bitmap(screen) && bitmap_color_depth(screen) == 8 && _xwin.scroll_x == 0 &&
           _xwin.scroll_y == 0;
}

}  // namespace

bool canvas_open(int width, int height)
{
    release();
    presented = false;
    memset(row_drawn, 0, sizeof row_drawn);
    // At scale 1 the board's writes show at once, as they always have; at real speed the frame
    // presents them at vertical blank, so they may as well be drawn in memory first.
    if (host_options.scale <= 1 && !host_options.realspeed) {
        canvas = screen;
        return true;
    }
    memory_canvas = create_bitmap_ex(8, width, height);
    shown = create_bitmap_ex(8, width, height);
    canvas = memory_canvas;
    if (!memory_canvas || !shown || height > kMaxRows) {
        release();
        canvas = nullptr;
        return false;
    }
    clear_bitmap(memory_canvas);
    memory_canvas->write_bank = reinterpret_cast<void *>(note_row_drawn);
    return true;
}

namespace {

// Puts the rectangle of the canvas into the window, each pixel an n × n block: into the X
// driver's 8-bit frame (which the screen bitmap reads as its own), converted into the window
// image and sent as one request; on any other screen, through Allegro's drawing.
void put_rectangle(int left, int top, int w, int h)
{
    const int n = host_options.scale;
    if (!x_window_screen()) {
        // Whole multiples: each pixel becomes exactly an N × N block, nothing is smoothed.
        stretch_blit(canvas, screen, left, top, w, h, left * n, top * n, w * n, h * n);
        return;
    }
    XLOCK();
    for (int y = top; y < top + h; y++) {
        const uint8_t *from = canvas->line[y] + left;
        uint8_t *first = _xwin.screen_line[y * n] + left * n;
        if (n == 1) {
            memcpy(first, from, static_cast<size_t>(w));
            continue;
        }
        for (int x = 0; x < w; x++)
            memset(first + x * n, from[x], static_cast<size_t>(n));
        for (int r = 1; r < n; r++)
            memcpy(_xwin.screen_line[y * n + r] + left * n, first, static_cast<size_t>(w * n));
    }
    if (_xwin.screen_to_buffer)
        _xwin.screen_to_buffer(left * n, top * n, w * n, h * n);
    XUNLOCK();
    _xwin_redraw_window(left * n, top * n, w * n, h * n);
}

// Presents the canvas at `now` on the host clock.
void present_at(int64_t now)
{
    // Only the rectangle that changed since the last presentation goes to the window: of the
    // rows drawn on, those that differ from what the window shows, and their changed columns.
    int top = 0, bottom = canvas->h - 1, left = 0, right = canvas->w - 1;
    if (presented) {
        top = canvas->h;
        bottom = -1;
        left = canvas->w;
        right = -1;
        for (int y = 0; y < canvas->h; y++) {
            if (!row_drawn[y])
                continue;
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
    memset(row_drawn, 0, sizeof row_drawn);
    last_present = now;
    presented = true;
    if (bottom < top)
        return;  // nothing changed
    const int w = right - left + 1, h = bottom - top + 1;
    put_rectangle(left, top, w, h);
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
