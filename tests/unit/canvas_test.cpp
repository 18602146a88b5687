// The canvas at scale N: what draws on it, when it is presented, and that a presented frame is
// the canvas scaled pixel for pixel. The window is a memory bitmap 256·N square.
#include <gtest/gtest.h>

#include <allegro.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "catalogue/driver.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/frame.h"
#include "fake_clock.h"
#include "games/pong.h"
#include "host/canvas.h"
#include "host/msdos.h"
#include "host/options.h"
#include "support.h"

namespace {

class Scaled : public ::testing::Test {
protected:
    // Opens the canvas at scale n on a fresh window of 256·n pixels (at real speed, with
    // real_speed: the canvas is then in memory at scale 1 too).
    void open(int n, bool real_speed = false)
    {
        if (window_)
            destroy_bitmap(window_);
        host_options = HostOptions{};
        host_options.scale = n;
        host_options.realspeed = real_speed;
        window_ = create_bitmap(256 * n, 256 * n);
        clear_bitmap(window_);
        screen = window_;
        ASSERT_TRUE(canvas_open(256, 256));
        ASSERT_NE(canvas, screen);
    }
    void SetUp() override
    {
        reset_allegro_state();
        saved_screen_ = screen;
    }
    // Memory and a driver record for the board's operations.
    void with_board()
    {
        RAM = static_cast<uint8_t *>(calloc(0x10000, 1));
        driver = static_cast<Driver *>(calloc(1, sizeof(Driver)));
    }
    void TearDown() override
    {
        free(driver);
        driver = nullptr;
        free(RAM);
        RAM = nullptr;
        screen = saved_screen_;
        host_options = HostOptions{};
        canvas_open(256, 256);
        if (window_)
            destroy_bitmap(window_);
    }

    // Whether the window shows the canvas, every pixel an n × n block.
    static ::testing::AssertionResult shows_canvas(int n)
    {
        for (int y = 0; y < 256 * n; y++)
            for (int x = 0; x < 256 * n; x++)
                if (getpixel(screen, x, y) != getpixel(canvas, x / n, y / n))
                    return ::testing::AssertionFailure() << "window pixel " << x << "," << y;
        return ::testing::AssertionSuccess();
    }
    static bool window_blank()
    {
        for (int y = 0; y < screen->h; y++)
            for (int x = 0; x < screen->w; x++)
                if (getpixel(screen, x, y) != 0)
                    return false;
        return true;
    }

    BITMAP *saved_screen_ = nullptr;
    BITMAP *window_ = nullptr;
};

TEST_F(Scaled, APresentedFrameIsTheCanvasScaledPixelForPixel)
{
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        open(n);
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++)
                putpixel(canvas, x, y, (x * 7 + y * 13 + (x ^ y)) & 0xFF);
        EXPECT_TRUE(window_blank());  // drawing alone does not reach the window
        canvas_present();
        EXPECT_TRUE(shows_canvas(n));
        // Later presentations bring every change across, wherever it lies.
        for (auto [x, y] : {std::pair{0, 0}, {255, 255}, {17, 200}, {200, 17}, {128, 128}})
            putpixel(canvas, x, y, getpixel(canvas, x, y) ^ 0x5A);
        canvas_present();
        EXPECT_TRUE(shows_canvas(n));
        rectfill(canvas, 30, 40, 90, 41, 9);
        canvas_present();
        EXPECT_TRUE(shows_canvas(n));
    }
}

// Whatever draws on the canvas, its rows reach the window at the next presentation: the canvas
// notes the rows each drawing call writes, and only those are looked at.
TEST_F(Scaled, EveryKindOfDrawingReachesTheWindowAtTheNextPresentation)
{
    struct Drawing {
        const char *name;
        void (*draw)(BITMAP *canvas, BITMAP *other);
    };
    static const Drawing kDrawings[] = {
        {"putpixel", [](BITMAP *c, BITMAP *) { putpixel(c, 255, 0, 3); }},
        {"rectfill", [](BITMAP *c, BITMAP *) { rectfill(c, 10, 200, 60, 230, 2); }},
        {"hline", [](BITMAP *c, BITMAP *) { hline(c, 0, 255, 255, 1); }},
        {"vline", [](BITMAP *c, BITMAP *) { vline(c, 128, 0, 255, 5); }},
        {"line", [](BITMAP *c, BITMAP *) { line(c, 0, 0, 255, 255, 6); }},
        {"text", [](BITMAP *c, BITMAP *) { textprintf_ex(c, font, 100, 120, 7, 0, "Kavrel"); }},
        {"blit", [](BITMAP *c, BITMAP *o) { blit(o, c, 0, 0, 40, 70, o->w, o->h); }},
        {"masked_blit", [](BITMAP *c, BITMAP *o) { masked_blit(o, c, 0, 0, 150, 20, o->w, o->h); }},
        {"clear_to_color", [](BITMAP *c, BITMAP *) { clear_to_color(c, 4); }},
        {"clear_bitmap", [](BITMAP *c, BITMAP *) { clear_bitmap(c); }},
    };
    BITMAP *other = create_bitmap_ex(8, 33, 17);
    for (int y = 0; y < other->h; y++)
        for (int x = 0; x < other->w; x++)
            putpixel(other, x, y, (x + y) % 9);
    for (auto [n, real_speed] : {std::pair{1, true}, {3, false}, {3, true}}) {
        open(n, real_speed);
        canvas_present();
        for (const Drawing &d : kDrawings) {
            SCOPED_TRACE(std::string(d.name) + " at scale " + std::to_string(n));
            d.draw(canvas, other);
            canvas_present();
            EXPECT_TRUE(shows_canvas(n));
        }
    }
    destroy_bitmap(other);
}

// A presentation sends only the rectangle that changed since the last one: pixels drawn again
// with the colour they had send nothing, and what lies outside the changed rectangle is not
// sent again (a mark made on the window behind the canvas's back stays).
TEST_F(Scaled, APresentationSendsOnlyTheChangedRectangle)
{
    open(2);
    canvas_present();
    putpixel(screen, 300, 300, 9);  // the mark, at machine pixel (150, 150)
    putpixel(canvas, 150, 150, 0);  // drawn again as it was
    rectfill(canvas, 0, 140, 255, 160, 0);
    canvas_present();
    EXPECT_EQ(getpixel(screen, 300, 300), 9) << "an unchanged pixel was sent";
    putpixel(canvas, 10, 150, 3);  // a change on the mark's row, left of it
    putpixel(canvas, 10, 20, 3);   // and one above it
    canvas_present();
    EXPECT_EQ(getpixel(screen, 20, 300), 3);
    EXPECT_EQ(getpixel(screen, 20, 40), 3);
    EXPECT_EQ(getpixel(screen, 300, 300), 9) << "a pixel outside the changed rectangle was sent";
    putpixel(canvas, 100, 150, 2);  // either side of the mark: the rectangle covers it now
    putpixel(canvas, 200, 150, 2);
    canvas_present();
    EXPECT_TRUE(shows_canvas(2));
}

// At real speed the board's picture is drawn in memory at scale 1 as well, and reaches the
// window at vertical blank.
TEST_F(Scaled, AtRealSpeedTheCanvasIsInMemoryAtScaleOneToo)
{
    open(1, true);
    FakeClock clock;
    with_board();
    wrmem_invaders(0x2400, 0xFF);
    EXPECT_EQ(getpixel(canvas, 0, 255), 3);
    EXPECT_TRUE(window_blank());
    frame_restart();
    interrupt_invaders();
    frame_event();  // line 96
    EXPECT_TRUE(window_blank());
    frame_event();  // line 224: vertical blank
    EXPECT_TRUE(shows_canvas(1));
}

TEST_F(Scaled, ABoardWriteLandsOnTheCanvasAndReachesTheWindowFromThePoll)
{
    open(2);
    FakeClock clock;
    with_board();

    wrmem_invaders(0x2400, 0x01);  // column 0, byte row 0: pixel (0, 255) in white
    EXPECT_EQ(getpixel(canvas, 0, 255), 3);
    EXPECT_TRUE(window_blank());
    interrupt_invaders();
    EXPECT_TRUE(shows_canvas(2));

    // At most once per 1/60 s of the clock: a poll 5 ms later leaves the window as it was...
    wrmem_invaders(0x2420, 0x80);  // column 1: pixel (1, 248)
    clock.now += 5 * kMillisecond;
    interrupt_invaders();
    EXPECT_EQ(getpixel(screen, 2, 496), 0);
    // ...and one 17 ms after the last presentation shows the new picture.
    clock.now += 12 * kMillisecond;
    interrupt_invaders();
    EXPECT_TRUE(shows_canvas(2));
}

TEST_F(Scaled, AtRealSpeedTheBoardPresentsAtVerticalBlankOnly)
{
    open(3);
    FakeClock clock;
    host_options.realspeed = true;
    with_board();

    wrmem_invaders(0x2400, 0xFF);
    frame_restart();
    interrupt_invaders();
    frame_event();  // line 96
    EXPECT_TRUE(window_blank());
    frame_event();  // line 224: vertical blank
    EXPECT_TRUE(shows_canvas(3));
}

TEST_F(Scaled, APaddleFrameIsDrawnOnTheCanvasAndPresented)
{
    open(2);
    pong::reset_state_for_tests();
    paddle::Ball b;
    b.bx = b.oldx = 120;
    b.by = b.oldy = 100;
    b.vx = 3;
    b.vy = 1;
    static const char no_keys[KEY_MAX] = {};
    pong::play_frame(b, no_keys);
    EXPECT_EQ(getpixel(canvas, 0, 83), 7);    // the left paddle
    EXPECT_EQ(getpixel(canvas, 123, 104), 7); // the ball
    EXPECT_TRUE(shows_canvas(2));
    pong::reset_state_for_tests();
}

TEST_F(Scaled, PausedShowsInThePictureAndGoesAwayExactly)
{
    open(3);
    FakeClock clock;
    host_options.realspeed = true;  // the waits sleep on the clock: the test steps through them
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            putpixel(canvas, x, y, (x / 16 + y / 16) % 4);
    canvas_present();
    BITMAP *before = create_bitmap(256, 256);
    blit(canvas, before, 0, 0, 0, 0, 256, 256);
    BITMAP *during = create_bitmap(256 * 3, 256 * 3);

    key[KEY_P] = 1;
    clock.on_sleep = [&](int sleeps) {
        if (sleeps == 1)
            blit(screen, during, 0, 0, 0, 0, screen->w, screen->h);
        if (sleeps == 2)
            key[KEY_P] = 0;
        if (sleeps == 3)
            simulate_keypress((KEY_A << 8) | 'a');
    };
    pause_kavrel();
    clear_keybuf();

    // "Paused" in white at once, where it stands at scale 1 (columns 104-151, rows 108-115)
    // times three; nothing else changed.
    const int white = makecol(255, 255, 255);
    int text = 0;
    for (int y = 0; y < 768; y++)
        for (int x = 0; x < 768; x++) {
            const bool in_box = x >= 312 && x < 456 && y >= 324 && y < 348;
            if (in_box)
                text += getpixel(during, x, y) == white;
            else
                ASSERT_EQ(getpixel(during, x, y), getpixel(before, x / 3, y / 3)) << x << "," << y;
        }
    EXPECT_GT(text, 9 * 40);
    // Resumed: the canvas as before, and the window showing it.
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            ASSERT_EQ(getpixel(canvas, x, y), getpixel(before, x, y));
    EXPECT_TRUE(shows_canvas(3));
    destroy_bitmap(before);
    destroy_bitmap(during);
}

TEST_F(Scaled, SnapshotsAreTheMachinesOwnPicture)
{
    TempDir dir(true);
    open(3);
    set_palette(default_palette);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            putpixel(canvas, x, y, (x + 2 * y) % 16);
    canvas_present();
    snapshot();
    PALETTE pal;
    BITMAP *shot = load_bitmap("snap0000.bmp", pal);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 256);
    EXPECT_EQ(shot->h, 256);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            ASSERT_EQ(getpixel(shot, x, y), getpixel(canvas, x, y)) << x << "," << y;
    destroy_bitmap(shot);
}

}  // namespace
