// Command-line options and the palette helper.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/msdos.h"
#include "host/options.h"
#include "support.h"

namespace {


// A command line of a game and 130 words of no meaning, then `options`.
std::vector<std::string> long_line(const std::vector<std::string> &options)
{
    // The filler words begin with a digit, so none can be taken for an option. With the two words
    // here they fill positions 0 to 131.
    std::vector<std::string> words = {"kavrel", "invaders"};
    for (int i = 0; i < 130; i++)
        words.push_back(std::to_string(i) + "w");
    // The options therefore start at position 132, past 127, the largest index a signed 8-bit
    // counter could hold.
    words.insert(words.end(), options.begin(), options.end());
    return words;
}


// A plain search answers with a position, and 0 can stand for "not found" because the search
// starts at position 1. A hit also leaves a mark in the global array t at the position it found,
// and the other FindOption tests build on those marks.
TEST(FindOption, PlainModeReturnsFirstPositionAndMarksIt)
{
    // The marks in t are global and outlive a test, so each FindOption test starts from a cleared
    // array.
    clear_marks();
    Args a({"kavrel", "invaders", "-sound", "x", "-sound"});
    // "-sound" stands at positions 2 and 4. The search stops at the first, so t[2] becomes 1 while
    // t[4] stays 0.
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

// Every word of the command line counts, however long it is.
TEST(FindOption, EveryPositionIsSearchedAndMarked)
{
    clear_marks();
    // The options sit on both sides of the step from 127 to 128 and at the very last position,
    // 299, so an index held in 8 bits or a fixed limit on the words would give a wrong answer in
    // one of the checks below.
    std::vector<std::string> w(300, "x");
    w[0] = "kavrel";
    w[127] = "-a";
    w[128] = "-b";
    w[150] = "-b";
    w[250] = "-n";
    w[251] = "1f";
    w[299] = "-last";
    Args a(w);
    EXPECT_EQ(FindOption("-a", 0, 0, 0, a.argc(), a.v()), 127);
    EXPECT_EQ(FindOption("-b", 0, 0, 0, a.argc(), a.v()), 128);
    EXPECT_EQ(FindOption("-last", 0, 0, 0, a.argc(), a.v()), 299);
    EXPECT_EQ(t[299], 1);
    EXPECT_EQ(FindOption("-b", 0, 0, 0, a.argc(), a.v()), 128);  // the first of two
    EXPECT_EQ(t[150], 0);
    // With has_value set, the result is the converted value and not a position: hex "1f" is 1 * 16
    // + 15 = 31. The option at 250 and its value at 251 are both marked.
    EXPECT_EQ(FindOption("-n", 1, 1, 0, a.argc(), a.v()), 31);
    EXPECT_EQ(t[250], 1);
    EXPECT_EQ(t[251], 1);
    EXPECT_EQ(FindOption("-a", 1, 0, 0, a.argc(), a.v()), 0);  // "-b" after it reads as 0
    EXPECT_EQ(FindOption("-last", 1, 0, 0, a.argc(), a.v()), 0);  // nothing after it
    // next_free passes over every marked position, those far out too.
    for (int i = 1; i < a.argc(); i++)
        t[i] = 1;
    // Position 260 is now the one unmarked word, so a search for a free position has to pass 259
    // marked ones to reach it.
    t[260] = 0;
    EXPECT_EQ(FindOption(nullptr, 0, 0, 1, a.argc(), a.v()), 260);
    t[260] = 1;
    // With every position marked there is no free word left, and 0 says so.
    EXPECT_EQ(FindOption(nullptr, 0, 0, 1, a.argc(), a.v()), 0);
    clear_marks();
}

// In value mode a result of 0 is ambiguous: the option may be absent, lack its value, or have a
// value that reads as 0. The marks are therefore checked as well as the number.
TEST(FindOption, ValueModeConvertsHexAndDecimalAndMarksBothPositions)
{
    struct Case {
        std::vector<std::string> words;
        // 1 reads the value as hexadecimal, 0 as decimal.
        int hex;
        int expected;
        int first_marked;  // 0 when nothing is marked
    };
    // "ffzz" gives 15 * 16 + 15 = 255 from its two leading hex digits. "-7" is taken as a number
    // although it starts with a dash, so value mode does not treat such a word as another option.
    const Case cases[] = {
        {{"kavrel", "g", "-n", "1f"}, 1, 31, 2},
        {{"kavrel", "g", "-n", "12"}, 0, 12, 2},
        {{"kavrel", "-n", "ffzz"}, 1, 255, 1},   // stops at the first non-hex digit
        {{"kavrel", "-n", "-7"}, 0, -7, 1},
        {{"kavrel", "g", "x", "-n"}, 1, 0, 0},   // option last: no value, nothing marked
        {{"kavrel", "g"}, 0, 0, 0},              // absent
    };
    for (const Case &c : cases) {
        // Marks left by the row before would fail the check of every position below.
        clear_marks();
        Args a(c.words);
        EXPECT_EQ(FindOption("-n", 1, c.hex, 0, a.argc(), a.v()), c.expected) << c.words.back();
        for (int i = 1; i < a.argc(); i++) {
            // The test of first_marked for 0 comes first for a reason: without it, a row that
            // expects no marks would match i == 0 + 1 and wrongly expect position 1 to be marked.
            bool marked = c.first_marked && (i == c.first_marked || i == c.first_marked + 1);
            EXPECT_EQ(t[i], marked ? 1 : 0) << c.words.back() << " position " << i;
        }
    }
}

// The free position moves on as other searches mark words: "game" takes 1, then "-n" with its
// value takes 2 and 3, which leaves 4. Asking for the free position does not use it up.
TEST(FindOption, NextFreeReturnsLowestUnmarkedPosition)
{
    clear_marks();
    Args a({"kavrel", "game", "-n", "5", "-sound"});
    EXPECT_EQ(FindOption(nullptr, 0, 0, 1, a.argc(), a.v()), 1);
    FindOption("game", 0, 0, 0, a.argc(), a.v());
    EXPECT_EQ(FindOption(nullptr, 0, 0, 1, a.argc(), a.v()), 2);
    // The returned value is not needed here; the call is made for the marks it leaves on "-n" and
    // "5".
    FindOption("-n", 1, 0, 0, a.argc(), a.v());
    EXPECT_EQ(FindOption(nullptr, 0, 0, 1, a.argc(), a.v()), 4);
    // next_free is tested before has_value, and marks nothing.
    EXPECT_EQ(FindOption("-sound", 1, 0, 1, a.argc(), a.v()), 4);
    EXPECT_EQ(t[4], 0);
    // A plain search marks position 4, the last free one, so the next request finds nothing and
    // gets 0.
    FindOption("-sound", 0, 0, 0, a.argc(), a.v());
    EXPECT_EQ(FindOption(nullptr, 0, 0, 1, a.argc(), a.v()), 0);
}

TEST(HostOptions, ReadFromAnywhereOnTheCommandLineAndBadValuesRefused)
{
    const std::string kBadScale = "The scale must be a whole number from 1 to 8, as in -scale 3.\r\n";
    struct Case {
        std::vector<std::string> words;
        bool ok;
        // scale and realspeed are compared for accepted rows alone; in refused rows they are
        // placeholders.
        int scale;
        bool realspeed;
        std::string printed;
    };
    // The value must be written exactly as one digit from 1 to 8: "03" and "3x" are refused
    // although a lenient conversion would read both as 3. A missing value, an empty one and an
    // option in its place all give the same message.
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
        // The frame log is only named here; it is opened once the game runs (host/framelog.h).
        {{"kavrel", "invaders", "-framelog", "/nonexistent/frames.log"}, true, 1, false, ""},
        // Options after word 127 count like any others.
        {long_line({"-scale", "3"}), true, 3, false, ""},
        {long_line({"-realspeed"}), true, 1, true, ""},
        {long_line({"-scale", "99"}), false, 1, false, kBadScale},
        {long_line({"-scale"}), false, 1, false, kBadScale},
        {long_line({"-scale", "2", "-scale", "3"}), false, 1, false,
         "-scale is given twice with different values: 2 and 3.\r\n"},
    };
    for (const Case &c : cases) {
        std::string printed;
        const bool ok = read_options(c.words, printed);
        SCOPED_TRACE(c.words.back());
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(printed, c.printed);
        // After a refusal the test makes no claim about what host_options holds.
        if (ok) {
            EXPECT_EQ(host_options.scale, c.scale);
            EXPECT_EQ(host_options.realspeed, c.realspeed);
        }
    }
    // host_options and the marks are global, so both go back to their defaults before another test
    // runs.
    host_options = HostOptions{};
    clear_marks();
}

// Every option once, or again with the same value; a value that is itself an option is no value.
TEST(HostOptions, OptionsGivenTwiceDifferentlyOrWithoutTheirValueAreRefused)
{
    TempDir dir(true);  // where a frame log would be written
    const std::string kBadScale = "The scale must be a whole number from 1 to 8, as in -scale 3.\r\n";
    struct Case {
        std::vector<std::string> words;
        std::string printed;  // empty: accepted
        // A whole HostOptions, so that a row states just the field that differs from the defaults.
        HostOptions expected;
        std::string frame_log;  // the frame log's name
    };
    // Takes a pointer to a member, so one helper can set an int, a bool or a string field on a
    // default HostOptions.
    const auto with = [](auto field, auto value) {
        HostOptions o;
        o.*field = value;
        return o;
    };
    // Each value is checked on its own before two are compared: 3 with 9 gives the range message
    // in either order, while 3 with 4, both valid, gives the "given twice" message. Likewise "1"
    // with "01" fails on the form of "01". A line break in a file name is printed as a backslash
    // and n, which keeps the message on one line. A name starting with a dash can still be given
    // with a path before it, as in "./-d.log".
    const Case cases[] = {
        {{"kavrel", "g", "-scale", "3", "-scale", "9"}, kBadScale, HostOptions{}, ""},
        {{"kavrel", "g", "-scale", "9", "-scale", "3"}, kBadScale, HostOptions{}, ""},
        {{"kavrel", "g", "-scale", "3", "-scale", "4"}, "-scale is given twice with different values: 3 and 4.\r\n",
         HostOptions{}, ""},
        {{"kavrel", "g", "-scale", "3", "-sound", "-scale", "3"}, "", with(&HostOptions::scale, 3), ""},
        {{"kavrel", "g", "-framelog", "-scale", "3"},
         "-framelog needs the name of a file to write, not the option '-scale'.\r\n", HostOptions{}, ""},
        {{"kavrel", "g", "-framelog", "-"}, "-framelog needs the name of a file to write, not the option '-'.\r\n",
         HostOptions{}, ""},
        {{"kavrel", "g", "-framelog", "a.log", "-framelog", "b.log"},
         "-framelog is given twice with different values: a.log and b.log.\r\n", HostOptions{}, ""},
        {{"kavrel", "g", "-framelog", "a\nb", "-framelog", "b.log"},
         "-framelog is given twice with different values: a\\nb and b.log.\r\n", HostOptions{}, ""},
        // Nothing is written when another option is refused.
        {{"kavrel", "g", "-framelog", "c.log", "-scale", "0"}, kBadScale, HostOptions{}, ""},
        {{"kavrel", "g", "-framelog", "./-d.log", "-framelog", "./-d.log"}, "", HostOptions{}, "./-d.log"},
        {{"kavrel", "g", "-board"}, "", with(&HostOptions::board, true), ""},
        // The sound file's name is kept; only a game that starts writes it.
        {{"kavrel", "g", "-wavwrite", "s.wav", "-wavwrite", "s.wav"}, "", with(&HostOptions::wav_path, std::string("s.wav")),
         ""},
        {{"kavrel", "g", "-wavwrite"}, "-wavwrite needs the name of a file to write.\r\n", HostOptions{}, ""},
        {{"kavrel", "g", "-wavwrite", ""}, "-wavwrite needs the name of a file to write.\r\n", HostOptions{}, ""},
        {{"kavrel", "g", "-framelog", ""}, "-framelog needs the name of a file to write.\r\n", HostOptions{}, ""},
        {{"kavrel", "g", "-wavwrite", "-sound"},
         "-wavwrite needs the name of a file to write, not the option '-sound'.\r\n", HostOptions{}, ""},
        {{"kavrel", "g", "-wavwrite", "a.wav", "-wavwrite", "b.wav"},
         "-wavwrite is given twice with different values: a.wav and b.wav.\r\n", HostOptions{}, ""},
        {{"kavrel", "g", "-joy_coin", "32"}, "", with(&HostOptions::joy_coin, 32), ""},
        {{"kavrel", "g", "-joy_start", "1", "-joy_start", "1"}, "", with(&HostOptions::joy_start, 1), ""},
        {{"kavrel", "g", "-joy_start", "33"},
         "The joystick's start button must be a whole number from 1 to 32, as in -joy_start 3.\r\n", HostOptions{}, ""},
        {{"kavrel", "g", "-joy_coin", "-board"},
         "The joystick's coin button must be a whole number from 1 to 32, as in -joy_coin 2.\r\n", HostOptions{}, ""},
        {{"kavrel", "g", "-joy_coin", "1", "-joy_coin", "01"},
         "The joystick's coin button must be a whole number from 1 to 32, as in -joy_coin 2.\r\n", HostOptions{}, ""},
        {{"kavrel", "g", "-joy_coin"},
         "The joystick's coin button must be a whole number from 1 to 32, as in -joy_coin 2.\r\n", HostOptions{}, ""},
    };
    for (const Case &c : cases) {
        std::string printed;
        const bool ok = read_options(c.words, printed);
        std::string trace;
        // Many rows end in the same word, so the trace holds the whole command line to tell them
        // apart.
        for (const std::string &w : c.words)
            trace += w + " ";
        SCOPED_TRACE(trace);
        // Acceptance and silence go together: a row passes when the options are accepted with
        // nothing printed, or refused with exactly its message.
        EXPECT_EQ(ok, c.printed.empty());
        EXPECT_EQ(printed, c.printed);
        if (ok) {
            EXPECT_EQ(host_options.scale, c.expected.scale);
            EXPECT_EQ(host_options.realspeed, c.expected.realspeed);
            EXPECT_EQ(host_options.board, c.expected.board);
            EXPECT_EQ(host_options.joy_coin, c.expected.joy_coin);
            EXPECT_EQ(host_options.joy_start, c.expected.joy_start);
            EXPECT_EQ(host_options.wav_path, c.expected.wav_path);
            EXPECT_EQ(host_options.frame_log, c.frame_log);
        }
        // Done for refused rows too, so that no row starts with values set by an earlier one.
        host_options = HostOptions{};
        // Reading the options writes no file: the frame log is opened once the game runs.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    clear_marks();
}

// Each component is divided by 4 and rounded down, which maps 0 to 255 onto the 0 to 63 of
// Allegro's palette.
TEST(Pal, ScalesEightBitComponentsToSixBits)
{
    struct Case {
        int r, g, b;
        int er, eg, eb;
    };
    // The second line holds the rounding edges: 3 gives 0 and 4 gives 1, while 251 gives 62 and
    // 252 is the lowest value to reach 63.
    const Case cases[] = {{255, 255, 255, 63, 63, 63}, {255, 0, 0, 63, 0, 0},
                          {3, 4, 7, 0, 1, 1},          {128, 252, 251, 32, 63, 62}};
    for (const Case &c : cases) {
        // Every row overwrites the same palette entry, 3, and get_color reads it back from
        // Allegro, so the check covers what was stored and not just the arithmetic.
        pal(3, c.r, c.g, c.b);
        RGB out;
        get_color(3, &out);
        EXPECT_EQ(out.r, c.er);
        EXPECT_EQ(out.g, c.eg);
        EXPECT_EQ(out.b, c.eb);
    }
}

}  // namespace
