// A larger window ("-scale 3"): the window is 768 × 768 and shows the machine's picture with
// every pixel a 3 × 3 block, for the board test program and for pong's waiting screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "harness.h"
#include "texts.h"

using namespace e2e;

namespace {

const Rgb kWhite{255, 255, 255};

// Whether every n × n block of the image is one colour.
::testing::AssertionResult blocks_uniform(const Image &img, int n)
{
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            if (!(img.at(x, y) == img.at(x - x % n, y - y % n)))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs from its block";
    return ::testing::AssertionSuccess();
}

// Whether `big` is `small` scaled by n, leaving out the screen rows for which `skip_row` holds.
::testing::AssertionResult scaled_from(const Image &big, const Image &small, int n,
                                       const std::function<bool(int)> &skip_row = [](int) { return false; })
{
    if (big.width != small.width * n || big.height != small.height * n)
        return ::testing::AssertionFailure() << big.width << "x" << big.height << " is not " << n << " times "
                                             << small.width << "x" << small.height;
    for (int y = 0; y < big.height; y++) {
        if (skip_row(y / n))
            continue;
        for (int x = 0; x < big.width; x++)
            if (!(big.at(x, y) == small.at(x / n, y / n)))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    }
    return ::testing::AssertionSuccess();
}

// The machine's picture in an image at scale n: the top left pixel of every block.
Image shrink(const Image &img, int n)
{
    Image small;
    small.width = img.width / n;
    small.height = img.height / n;
    for (int y = 0; y < small.height; y++)
        for (int x = 0; x < small.width; x++) {
            const Rgb c = img.at(x * n, y * n);
            small.rgb.insert(small.rgb.end(), {c.r, c.g, c.b});
        }
    return small;
}

int white_pixels(const Image &img)
{
    int count = 0;
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            count += img.at(x, y) == kWhite;
    return count;
}

// Whether the board test program's picture is up: port 1 (0x81) shows in byte row 22.
bool board_picture_up(const Image &img)
{
    return img.width == 768 && bit_display(shrink(img, 3), 22) == 0x81;
}

// The board test program's byte rows that change all the time: the two interrupt counters and
// the sound port.
bool live_row(int screen_row)
{
    const int byte_row = (255 - screen_row) / 8;
    return byte_row == 30 || byte_row == 28 || byte_row == 4;
}

void quit(Kavrel &k)
{
    k.hold_key("Escape");
    Exit e = k.wait(10000);
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(k.output(), kBanner);
}

class Scale3 : public ::testing::Test {
protected:
    XServer x{1024, 1024};
    WorkDir dir;
};

TEST_F(Scale3, TheBoardsWindowIsItsSnapshotScaledByThree)
{
    install_board_program(dir, KAVREL_BOARDTEST_BIN);
    for (bool realspeed : {false, true}) {
        SCOPED_TRACE(realspeed ? "-realspeed" : "as fast as it can");
        std::vector<std::string> args = {"invaders", "-scale", "3"};
        if (realspeed)
            args.push_back("-realspeed");
        std::filesystem::remove(dir.path() + "/snap0000.bmp");
        Kavrel k(dir, args, &x);
        ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
        // The picture is up once the port displays show port 1 (0x81, byte row 22).
        Image shown = wait_screen(k, board_picture_up);
        ASSERT_EQ(shown.width, 768);
        ASSERT_EQ(shown.height, 768);

        k.hold_key("F12");
        for (int i = 0; i < 100 && !dir.exists("snap0000.bmp"); i++)
            sleep_ms(50);
        sleep_ms(300);
        Image window = k.screenshot();
        quit(k);

        ASSERT_TRUE(dir.exists("snap0000.bmp"));
        Image snap = load_image(dir.path() + "/snap0000.bmp");
        EXPECT_EQ(snap.width, 256);
        EXPECT_EQ(snap.height, 256);
        EXPECT_TRUE(blocks_uniform(window, 3));
        EXPECT_TRUE(scaled_from(window, snap, 3, live_row));
    }
}

TEST_F(Scale3, PongsWaitingScreenIsItsPictureAtScaleOneScaledByThree)
{
    Image small, big;
    for (int n : {1, 3}) {
        std::vector<std::string> args = {"pong"};
        if (n == 3)
            args.insert(args.end(), {"-scale", "3"});
        Kavrel k(dir, args, &x);
        ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
        // "0  |  0" and the centre line, drawn over and over on the waiting screen.
        Image img = wait_screen(k, [n](const Image &i) { return i.width == 256 * n && white_pixels(i) > 100 * n * n; });
        (n == 1 ? small : big) = img;
        k.hold_key("Escape");  // ignored on the waiting screen; the test ends the program
    }
    ASSERT_EQ(big.width, 768);
    EXPECT_TRUE(scaled_from(big, small, 3));
}

TEST_F(Scale3, PausedShowsAndGoesAwayAsAtScaleOne)
{
    install_board_program(dir, KAVREL_BOARDTEST_BIN);
    Kavrel k(dir, {"invaders", "-scale", "3"}, &x);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    Image before = wait_screen(k, board_picture_up);
    EXPECT_EQ(paused_pixels(before, 3), 0);

    k.hold_key("p");
    Image paused = wait_screen(k, [](const Image &i) { return paused_pixels(i, 3) > 9 * 40; });
    EXPECT_GT(paused_pixels(paused, 3), 9 * 40);
    EXPECT_TRUE(blocks_uniform(paused, 3));

    k.hold_key("a");
    Image resumed = wait_screen(k, [](const Image &i) { return paused_pixels(i, 3) == 0; });
    EXPECT_EQ(paused_pixels(resumed, 3), 0);
    // Outside the live counters the picture is exactly what it was before the pause.
    for (int y = 0; y < 768; y++) {
        if (live_row(y / 3))
            continue;
        for (int xx = 0; xx < 768; xx++)
            ASSERT_EQ(resumed.at(xx, y), before.at(xx, y)) << xx << "," << y;
    }
    quit(k);
}

}  // namespace
