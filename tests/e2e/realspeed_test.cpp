// The board at the arcade machine's pace ("-realspeed"): the speed test program
// (tests/e2e/boardtest/speedtest.asm) runs as the invaders ROM set and shows how many passes
// of its counting loop fit between two RST 2 interrupts, and how many frames it has counted.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "harness.h"
#include "texts.h"

using namespace e2e;

namespace {

// The speed test program's cycle costs, from the 8080 data sheet (see its source): a frame of
// 33,536 cycles holds the RST 1 path (35), the RST 2 path (6101) and passes of 15 cycles.
constexpr double kPassesPerFrame = (33536.0 - 35 - 6101) / 15;  // 1826.7
constexpr double kFramesPerSecond = 1996800.0 / 33536;          // 59.54

enum Row { kPassesLow = 30, kPassesHigh = 28, kFramesLow = 24, kFramesHigh = 22 };

int passes(const Image &img)
{
    return bit_display(img, kPassesLow) | bit_display(img, kPassesHigh) << 8;
}

int frames(const Image &img)
{
    return bit_display(img, kFramesLow) | bit_display(img, kFramesHigh) << 8;
}

double seconds_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A screenshot and the moment it was taken (the middle of the capture).
struct Sample {
    Image img;
    double at;
};

class SpeedTest : public ::testing::Test {
protected:
    void SetUp() override { install_board_program(dir, KAVREL_SPEEDTEST_BIN); }

    std::unique_ptr<Kavrel> start(std::vector<std::string> args)
    {
        auto k = std::make_unique<Kavrel>(dir, args, &x);
        EXPECT_TRUE(k->wait_window()) << k->output() << k->errors();
        return k;
    }

    static Sample sample(Kavrel &k)
    {
        const double before = seconds_now();
        Image img = k.screenshot();
        return {img, (before + seconds_now()) / 2};
    }

    // Frames counted per second between two samples (the counter wraps at 65536).
    static double frame_rate(const Sample &a, const Sample &b)
    {
        const int counted = (frames(b.img) - frames(a.img)) & 0xFFFF;
        return counted / (b.at - a.at);
    }

    static void quit(Kavrel &k)
    {
        k.hold_key("Escape");
        Exit e = k.wait(10000);
        EXPECT_TRUE(e.exited);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(k.output(), kBanner);
    }

    XServer x;
    WorkDir dir;
};

TEST_F(SpeedTest, AtRealSpeedAFrameHoldsItsCyclesAndFramesCome59_54TimesASecond)
{
    auto k = start({"invaders", "-realspeed"});
    sleep_ms(500);  // past the first, partial frame

    // Every frame shows the count the cycle table predicts, within one pass.
    for (int i = 0; i < 5; i++) {
        Image img = k->screenshot();
        ASSERT_FALSE(img.empty());
        EXPECT_NEAR(passes(img), kPassesPerFrame, 1.0) << "sample " << i;
        sleep_ms(100);
    }

    // The frame counter over five seconds. A busy machine may fall behind and lose frames, but
    // never run ahead of the clock.
    const Sample first = sample(*k);
    sleep_ms(5000);
    const Sample last = sample(*k);
    const double rate = frame_rate(first, last);
    EXPECT_GT(rate, kFramesPerSecond * 0.92) << rate;
    EXPECT_LT(rate, kFramesPerSecond * 1.03) << rate;
    quit(*k);
}

TEST_F(SpeedTest, WithoutTheOptionTheBoardRunsAsFastAsTheHostAllows)
{
    auto k = start({"invaders"});
    sleep_ms(300);
    const Sample first = sample(*k);
    sleep_ms(1000);
    const Sample last = sample(*k);
    // The interrupts follow the host's speed: far more than 59.54 frames a second.
    EXPECT_GT(frame_rate(first, last), 10 * kFramesPerSecond);
    quit(*k);
}

}  // namespace
