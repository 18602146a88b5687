// Command-line options and the palette helper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/msdos.h"
#include "host/options.h"
#include "support.h"

namespace {

struct Args {
    std::vector<std::string> words;
    std::vector<char *> argv;
    explicit Args(std::vector<std::string> w) : words(std::move(w))
    {
        for (auto &s : words)
            argv.push_back(s.data());
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
    char **v() { return argv.data(); }
};

void clear_marks()
{
    for (int &m : t)
        m = 0;
}

TEST(FindOption, PlainModeReturnsFirstPositionAndMarksIt)
{
    clear_marks();
    Args a({"kavrel", "invaders", "-sound", "x", "-sound"});
    EXPECT_EQ(FindOption("-sound", 0, 0, 0, a.argc(), a.v()), 2);
    EXPECT_EQ(t[2], 1);
    EXPECT_EQ(t[4], 0);
    EXPECT_EQ(FindOption("-keys", 0, 0, 0, a.argc(), a.v()), 0);
    EXPECT_EQ(FindOption("-Sound", 0, 0, 0, a.argc(), a.v()), 0);  // case-sensitive
    // Marks never hide a position from a plain search.
    EXPECT_EQ(FindOption("-sound", 0, 0, 0, a.argc(), a.v()), 2);
    // Position 0 (the program name) is never looked at.
    EXPECT_EQ(FindOption("kavrel", 0, 0, 0, a.argc(), a.v()), 0);
}

TEST(FindOption, OnlyPositionsUpTo127AreSearched)
{
    clear_marks();
    std::vector<std::string> w(200, "x");
    w[0] = "kavrel";
    w[127] = "-a";
    w[128] = "-b";
    w[150] = "-b";
    Args a(w);
    EXPECT_EQ(FindOption("-a", 0, 0, 0, a.argc(), a.v()), 127);
    EXPECT_EQ(FindOption("-b", 0, 0, 0, a.argc(), a.v()), 0);
    // Position 127 has no value after it inside the searched range.
    EXPECT_EQ(FindOption("-a", 1, 0, 0, a.argc(), a.v()), 0);
}

TEST(FindOption, ValueModeConvertsHexAndDecimalAndMarksBothPositions)
{
    struct Case {
        std::vector<std::string> words;
        int hex;
        int expected;
        int first_marked;  // 0 when nothing is marked
    };
    const Case cases[] = {
        {{"kavrel", "g", "-n", "1f"}, 1, 31, 2},
        {{"kavrel", "g", "-n", "12"}, 0, 12, 2},
        {{"kavrel", "-n", "ffzz"}, 1, 255, 1},   // stops at the first non-hex digit
        {{"kavrel", "-n", "-7"}, 0, -7, 1},
        {{"kavrel", "g", "x", "-n"}, 1, 0, 0},   // option last: no value, nothing marked
        {{"kavrel", "g"}, 0, 0, 0},              // absent
    };
    for (const Case &c : cases) {
        clear_marks();
        Args a(c.words);
        EXPECT_EQ(FindOption("-n", 1, c.hex, 0, a.argc(), a.v()), c.expected) << c.words.back();
        for (int i = 1; i < a.argc(); i++) {
            bool marked = c.first_marked && (i == c.first_marked || i == c.first_marked + 1);
            EXPECT_EQ(t[i], marked ? 1 : 0) << c.words.back() << " position " << i;
        }
    }
}

TEST(FindOption, NextFreeReturnsLowestUnmarkedPosition)
{
    clear_marks();
    Args a({"kavrel", "game", "-n", "5", "-sound"});
    EXPECT_EQ(FindOption(nullptr, 0, 0, 1, a.argc(), a.v()), 1);
    FindOption("game", 0, 0, 0, a.argc(), a.v());
    EXPECT_EQ(FindOption(nullptr, 0, 0, 1, a.argc(), a.v()), 2);
    FindOption("-n", 1, 0, 0, a.argc(), a.v());
    EXPECT_EQ(FindOption(nullptr, 0, 0, 1, a.argc(), a.v()), 4);
    // next_free is tested before has_value, and marks nothing.
    EXPECT_EQ(FindOption("-sound", 1, 0, 1, a.argc(), a.v()), 4);
    EXPECT_EQ(t[4], 0);
    FindOption("-sound", 0, 0, 0, a.argc(), a.v());
    EXPECT_EQ(FindOption(nullptr, 0, 0, 1, a.argc(), a.v()), 0);
}

TEST(HostOptions, ReadFromAnywhereOnTheCommandLineAndBadValuesRefused)
{
    const std::string kBadScale = "The scale must be a whole number from 1 to 8, as in -scale 3.\r\n";
    struct Case {
        std::vector<std::string> words;
        bool ok;
        int scale;
        bool realspeed;
        std::string printed;
    };
    const Case cases[] = {
        {{"kavrel", "invaders"}, true, 1, false, ""},
        {{"kavrel", "invaders", "-scale", "3"}, true, 3, false, ""},
        {{"kavrel", "pong", "-sound", "-scale", "1", "-realspeed"}, true, 1, true, ""},
        {{"kavrel", "invaders", "-realspeed", "-scale", "8"}, true, 8, true, ""},
        {{"kavrel", "invaders", "-scale", "0"}, false, 1, false, kBadScale},
        {{"kavrel", "invaders", "-scale", "9"}, false, 1, false, kBadScale},
        {{"kavrel", "invaders", "-scale", "two"}, false, 1, false, kBadScale},
        {{"kavrel", "invaders", "-scale", "3x"}, false, 1, false, kBadScale},
        {{"kavrel", "invaders", "-scale", "03"}, false, 1, false, kBadScale},
        {{"kavrel", "invaders", "-scale", ""}, false, 1, false, kBadScale},
        {{"kavrel", "invaders", "-scale", "-sound"}, false, 1, false, kBadScale},
        {{"kavrel", "invaders", "-scale"}, false, 1, false, kBadScale},
        {{"kavrel", "invaders", "-framelog"}, false, 1, false,
         "-framelog needs the name of a file to write.\r\n"},
        {{"kavrel", "invaders", "-framelog", "/nonexistent/frames.log"}, false, 1, false,
         "Unable to write the frame log '/nonexistent/frames.log'.\r\n"},
    };
    for (const Case &c : cases) {
        Args a(c.words);
        clear_marks();
        ::testing::internal::CaptureStdout();
        const bool ok = read_host_options(a.argc(), a.v());
        const std::string printed = ::testing::internal::GetCapturedStdout();
        SCOPED_TRACE(c.words.back());
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(printed, c.printed);
        if (ok) {
            EXPECT_EQ(host_options.scale, c.scale);
            EXPECT_EQ(host_options.realspeed, c.realspeed);
        }
    }
    host_options = HostOptions{};
    clear_marks();
}

TEST(Pal, ScalesEightBitComponentsToSixBits)
{
    struct Case {
        int r, g, b;
        int er, eg, eb;
    };
    const Case cases[] = {{255, 255, 255, 63, 63, 63}, {255, 0, 0, 63, 0, 0},
                          {3, 4, 7, 0, 1, 1},          {128, 252, 251, 32, 63, 62}};
    for (const Case &c : cases) {
        pal(3, c.r, c.g, c.b);
        RGB out;
        get_color(3, &out);
        EXPECT_EQ(out.r, c.er);
        EXPECT_EQ(out.g, c.eg);
        EXPECT_EQ(out.b, c.eb);
    }
}

}  // namespace
