// The settings files ("kavrel.ini" in the working directory, kavrel/kavrel.ini under
// XDG_CONFIG_HOME), the one ./dev.sh run writes for playing, and the options refused before a
// window opens.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "harness.h"
#include "texts.h"

using namespace e2e;

namespace {

const std::string kBadScale = "The scale must be a whole number from 1 to 8, as in -scale 3.\r\n";

void expect_exit(const Run &r, int status, const std::string &out)
{
    EXPECT_TRUE(r.exit.exited) << "signal " << r.exit.signal << (r.exit.timed_out ? " (timed out)" : "");
    EXPECT_EQ(r.exit.status, status);
    EXPECT_EQ(r.out, out);
}

// A working directory and a configuration directory (XDG_CONFIG_HOME) with the settings files
// given, none where the text is empty.
struct Places {
    WorkDir dir, config;
    Places(const std::string &working_file, const std::string &user_file)
    {
        if (!working_file.empty())
            dir.write("kavrel.ini", working_file);
        if (!user_file.empty())
            config.write("kavrel/kavrel.ini", user_file);
    }
};

// "pong", 130 words that mean nothing, then `options`.
std::vector<std::string> after_130_words(const std::vector<std::string> &options)
{
    std::vector<std::string> args = {"pong"};
    for (int i = 0; i < 130; i++)
        args.push_back(std::to_string(i) + "w");
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

TEST(Settings, TheWindowsScaleComesFromTheCommandLineThenTheWorkingDirectorysFileThenTheUsers)
{
    XServer x{1024, 1024};
    struct Case {
        const char *what;
        std::string working_file;  // empty: none
        std::string user_file;
        std::vector<std::string> args;
        int width;
    };
    const Case cases[] = {
        {"no file", "", "", {"pong"}, 256},
        {"scale 2 in the working directory", "scale 2\n", "", {"pong"}, 512},
        {"scale 3 in the user's file", "", "scale 3\n", {"pong"}, 768},
        {"the working directory's file over the user's", "scale 2\n", "scale 3\n", {"pong"}, 512},
        {"the command line over both", "scale 2\n", "scale 3\n", {"pong", "-scale", "1"}, 256},
        {"the same value twice on the command line", "", "", {"pong", "-scale", "2", "-scale", "2"}, 512},
        {"-noini", "scale 2\n", "scale 3\n", {"pong", "-noini"}, 256},
        {"the game's section", "scale 1\n[pong]\nscale 2\n", "", {"pong"}, 512},
        {"another game's section", "[invaders]\nscale 2\n", "", {"pong"}, 256},
        {"an option after 130 words", "", "", after_130_words({"-scale", "2"}), 512},
        {"a file's option after 130 words", "", "scale 3\n", after_130_words({}), 768},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Places p(c.working_file, c.user_file);
        Kavrel k(p.dir, c.args, &x, "", p.config.path());
        ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
        // pong's waiting screen; the window is gone with the program at the end of the case.
        const Image img = wait_screen(k, [&c](const Image &i) { return i.width == c.width; });
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.width);
    }
}

// The frames an emulated board served, one line each in the frame log, per second.
double frame_rate(const std::string &log)
{
    std::istringstream in(log);
    long long first = -1, last = -1, lines = 0;
    for (long long us; in >> us; lines++) {
        if (first < 0)
            first = us;
        last = us;
    }
    return lines > 1 && last > first ? (lines - 1) * 1e6 / static_cast<double>(last - first) : 0;
}

TEST(Settings, RealspeedInTheInvadersSectionPacesInvadersAndNoOtherGame)
{
    XServer x;
    WorkDir dir;
    // The speed test program as the invaders set and as the set of another board game.
    const std::string image = install_board_program(dir, KAVREL_SPEEDTEST_BIN);
    const char *other[] = {"kavrel/1.u36", "kavrel/2.u35", "kavrel/3.u34", "kavrel/4.u33"};
    for (int i = 0; i < 4; i++)
        dir.write(std::string("roms/") + other[i], image.substr(i * 0x800, 0x800));
    dir.write("kavrel.ini", "# the arcade's own pace for this one\n[invaders]\nrealspeed\n");

    constexpr double kFramesPerSecond = 1996800.0 / 33536;  // 59.54
    for (const char *game : {"invaders", "kavrel"}) {
        SCOPED_TRACE(game);
        const std::string log = std::string(game) + ".log";
        Kavrel k(dir, {game, "-framelog", log}, &x);
        ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
        sleep_ms(1500);
        k.hold_key("Escape");
        const Exit e = k.wait(10000);
        EXPECT_TRUE(e.exited);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(k.output(), kBanner);

        const double rate = frame_rate(dir.read(log));
        if (std::string(game) == "invaders") {
            // Paced: never ahead of the clock; a busy machine may lose frames.
            EXPECT_LT(rate, kFramesPerSecond * 1.1) << rate;
            EXPECT_GT(rate, kFramesPerSecond * 0.5) << rate;
        } else {
            // As fast as the host allows: ahead of the clock, which a paced game never is (many
            // times the arcade's rate on a quiet machine, less on a busy one).
            EXPECT_GT(rate, kFramesPerSecond * 1.5) << rate;
        }
    }
}

TEST(Settings, ABadFileEndsTheStartWithItsLineBeforeAnyWindowUnlessNoini)
{
    XServer x;
    struct Case {
        const char *what;
        std::string working_file;
        std::string user_file;
        std::string message;  // "%u" stands for the user's file
    };
    const Case cases[] = {
        {"an unknown option", "scale 2\n\nfullscreen\n", "", "kavrel.ini:3: unknown option 'fullscreen'.\r\n"},
        {"a bad value in another game's section", "[seawolf]\nscale 12\n", "",
         "kavrel.ini:2: the scale must be a whole number from 1 to 8, as in scale 3.\r\n"},
        {"a flag with a value", "", "sound on\n", "%u:1: sound takes no value.\r\n"},
        {"a value given twice", "", "scale 2\nscale 3\n",
         "%u:2: scale is given twice with different values: 2 (line 1) and 3 (line 2).\r\n"},
        {"a section that names no game", "[SeaWolf]\nboard\n", "",
         "kavrel.ini:1: [SeaWolf] is not a game of the catalogue.\r\n"},
        {"a section for -list", "", "scale 2\n[-list]\nboard\n", "%u:2: [-list] is not a game of the catalogue.\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Places p(c.working_file, c.user_file);
        const WorkDir &dir = p.dir;
        const std::string config = p.config.path();
        std::string message = c.message;
        if (message.rfind("%u", 0) == 0)
            message.replace(0, 2, config + "/kavrel/kavrel.ini");

        // With a display: status 99 and the one line.
        expect_exit(run(dir, {"pong"}, &x, 15000, "", config), 99, message);
        // Without one: the same line, so the file is read before a window is tried.
        expect_exit(run(dir, {"invaders"}, nullptr, 15000, "", config), 99, message);
        // -noini: the files are not read and the game starts.
        expect_exit(run(dir, {"pong", "-noini"}, nullptr, 15000, "", config), 99, kNoWindow);
        Kavrel k(dir, {"pong", "-noini"}, &x, "", config);
        EXPECT_TRUE(k.wait_window()) << k.output() << k.errors();
    }

    // A directory in the place of the file.
    WorkDir dir;
    dir.write("kavrel.ini/x", "");
    expect_exit(run(dir, {"pong"}, nullptr), 99, "kavrel.ini: not a regular file.\r\n");
    expect_exit(run(dir, {"pong", "-noini"}, nullptr), 99, kNoWindow);
}

// The settings ./dev.sh run writes for playing from play/ (tools/play_ini.sh), as the README
// tells them.
const std::string kPlaySettings = R"(# Kavrel's settings for the games you play from this folder. ./dev.sh run wrote this file
# because there was none, and never writes it again: change it as you like. Each line is an
# option as on the command line, without its dash (see the README's "Settings file").
#
# realspeed: run each game at the arcade machine's own pace. Without it a game runs as fast
# as this computer allows, far too fast to play. Put a # before the line to turn it off.
realspeed
# board: run the games that were made for other boards of the family (seawolf, gunfight,
# boothill, 280zzzap, ...) on their own boards, with their own pictures and controls. Without
# it every game runs on the Space Invaders board. Put a # before the line to turn it off.
board
)";

// tools/play_ini.sh DIR, with `limit` (shell commands) before it; its status.
int write_play_settings(const WorkDir &dir, const std::string &limit = "")
{
    const std::string command = "sh -c '" + limit + "exec \"$0\" \"$1\"' " KAVREL_SOURCE_DIR "/tools/play_ini.sh '" +
                                dir.path() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The settings for playing are written whole or not at all: a write that fails (here a
// file-size limit that lets nothing be written, as a full disk would) leaves no file, not even
// an empty one, so that the next run writes it; a file that is there is kept.
TEST(PlaySettings, AreWrittenWholeOrNotAtAllAndNeverOverAFileThatIsThere)
{
    WorkDir dir;
    EXPECT_EQ(write_play_settings(dir, "ulimit -f 0; "), 1);
    EXPECT_EQ(dir.list(""), std::vector<std::string>{});
    EXPECT_EQ(write_play_settings(dir), 0);
    EXPECT_EQ(dir.list(""), std::vector<std::string>{"kavrel.ini"});
    EXPECT_EQ(dir.read("kavrel.ini"), kPlaySettings);
    dir.write("kavrel.ini", "scale 2\n");
    EXPECT_EQ(write_play_settings(dir, "ulimit -f 0; "), 0);
    EXPECT_EQ(write_play_settings(dir), 0);
    EXPECT_EQ(dir.list(""), std::vector<std::string>{"kavrel.ini"});
    EXPECT_EQ(dir.read("kavrel.ini"), "scale 2\n");
}

TEST(Options, GivenTwiceDifferentlyOrWithAnOptionForTheirValueRefusedBeforeAnyWindow)
{
    WorkDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"invaders", "-scale", "3", "-scale", "9"}, kBadScale},
        {{"invaders", "-scale", "3", "-scale", "4"}, "-scale is given twice with different values: 3 and 4.\r\n"},
        {{"invaders", "-scale", "-realspeed"}, kBadScale},
        {{"invaders", "-framelog", "-scale", "3"},
         "-framelog needs the name of a file to write, not the option '-scale'.\r\n"},
        {{"invaders", "-framelog", "a.log", "-framelog", "b.log"},
         "-framelog is given twice with different values: a.log and b.log.\r\n"},
        {{"invaders", "-framelog"}, "-framelog needs the name of a file to write.\r\n"},
        {{"invaders", "-framelog", ""}, "-framelog needs the name of a file to write.\r\n"},
        {{"invaders", "-wavwrite", ""}, "-wavwrite needs the name of a file to write.\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.back());
        expect_exit(run(dir, c.args, nullptr), 99, c.message);
    }
    // No frame log was begun under any name.
    EXPECT_EQ(dir.list(""), std::vector<std::string>{});
}

}  // namespace
