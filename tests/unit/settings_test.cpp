// The settings files: where they are, how a file is read and parsed, and how the files and
// the command line make the command line the program runs with.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/msdos.h"
#include "host/options.h"
#include "host/settings.h"
#include "support.h"

namespace {

// The two variables come in as arguments, so the cases need no change to the environment; a null
// pointer stands for a variable that is unset. An absolute XDG value wins, then an absolute HOME
// with .config added. When neither is usable the result is the empty string, which means that
// there is no place for a user's file.
TEST(Settings, TheUsersFileIsUnderXdgConfigHomeElseUnderHomesConfig)
{
    struct Case {
        const char *xdg, *home;
        std::string expected;
    };
    // Slashes at the end of a directory are dropped before the rest is joined on. "/x/conf//"
    // therefore gives "/x/conf/kavrel/kavrel.ini", and "/" shrinks to nothing and gives
    // "/kavrel/kavrel.ini" rather than a path with two leading slashes.
    const Case cases[] = {
        {"/x/conf", "/home/u", "/x/conf/kavrel/kavrel.ini"},
        {"/x/conf//", "/home/u", "/x/conf/kavrel/kavrel.ini"},
        {nullptr, "/home/u", "/home/u/.config/kavrel/kavrel.ini"},
        {"", "/home/u", "/home/u/.config/kavrel/kavrel.ini"},           // empty is unset
        {"rel/conf", "/home/u", "/home/u/.config/kavrel/kavrel.ini"},   // a relative path is ignored
        {nullptr, "/", "/.config/kavrel/kavrel.ini"},
        {"/", nullptr, "/kavrel/kavrel.ini"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {"rel", "home", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(user_settings_path(c.xdg, c.home), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

using S = std::vector<Setting>;

// An empty return value means success, and the settings come back through the last argument. Each
// is a name without its dash and a value, which is empty for a flag. The lists are compared whole,
// so their order counts as well as what is in them.
TEST(Settings, AFileSetsOptionsForEveryGameAndItsGamesSectionComesFirst)
{
    struct Case {
        const char *what;
        std::string text;
        std::string game;
        S expected;  // in the order of the option table
    };
    // The order in the file does not carry over: joy_start, joy_coin, board, scale comes out as
    // board, scale, joy_coin, joy_start. A value in the game's section replaces one given above
    // the sections without being a conflict, so scale 2 followed by scale 3 under [invaders]
    // yields one entry, 3. Blanks around a value are cut and those inside it stay, which is how
    // "my frames.log" survives as one value.
    const Case cases[] = {
        {"empty", "", "invaders", {}},
        {"blank lines and comments", "\n   \n# scale 4\n  # sound\n\t\n", "invaders", {}},
        {"flags and values", "scale 3\nwavwrite game.wav\nrealspeed\nsound\nframelog frames.log\n", "invaders",
         {{"sound", ""}, {"realspeed", ""}, {"scale", "3"}, {"framelog", "frames.log"}, {"wavwrite", "game.wav"}}},
        {"every option", "joy_start 12\njoy_coin 1\nboard\nscale 8\n", "x",
         {{"board", ""}, {"scale", "8"}, {"joy_coin", "1"}, {"joy_start", "12"}}},
        {"spaces, tabs and CR LF line ends", "  scale\t 2  \r\n\trealspeed\r\n", "g",
         {{"realspeed", ""}, {"scale", "2"}}},
        {"no line end on the last line", "scale 5", "g", {{"scale", "5"}}},
        {"a byte order mark", "\xEF\xBB\xBFscale 4\n", "g", {{"scale", "4"}}},
        {"a file name keeps its spaces", "framelog my frames.log  \n", "g", {{"framelog", "my frames.log"}}},
        {"the game's section over the lines before it",
         "scale 2\nsound\n[invaders]\nscale 3\nrealspeed\n", "invaders",
         {{"sound", ""}, {"realspeed", ""}, {"scale", "3"}}},
        {"another game's section is left out", "scale 2\n[seawolf]\nscale 3\nboard\n", "invaders",
         {{"scale", "2"}}},
        {"blanks inside the brackets do not count", "[invaders ]\nsound\n", "invaders", {{"sound", ""}}},
        {"a section before the lines outside it still wins", "[pong]\nscale 4\n", "pong", {{"scale", "4"}}},
        {"a section given twice is one section", "[pong]\nscale 4\n[hockeytv]\nsound\n[pong]\nrealspeed\n", "pong",
         {{"realspeed", ""}, {"scale", "4"}}},
        {"the same value twice, a flag twice", "scale 2\nscale 2\nsound\nsound\n", "g",
         {{"sound", ""}, {"scale", "2"}}},
        {"a section header with spaces inside its brackets", "[ pong ]\nscale 6\n", "pong", {{"scale", "6"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The list starts with an entry that no file gives, so parse_settings must replace what it
        // finds there. Were it to append, even the empty file would fail, with one entry left
        // instead of none.
        S got = {{"stale", "x"}};
        EXPECT_EQ(parse_settings(c.text, "kavrel.ini", c.game, got), "");
        EXPECT_EQ(got, c.expected);
    }
}

TEST(Settings, EveryProblemNamesTheFileAndTheLine)
{
    struct Case {
        std::string text;
        std::string game;
        std::string message;
    };
    // A # opens a comment only at the start of a line, so "scale 2 # big" has the value "2 # big"
    // and is refused. Numbers must be written plainly: 03 fails although 3 is in range. An unknown
    // word is shown with control characters escaped and, in the case of 300 letters, cut to 200
    // and three dots. The case with the NUL gives its length, 10, because a string made from the
    // bare literal would end at the NUL and lose the "x" after it.
    const Case cases[] = {
        {"scale 2\n\n# x\nfoo\n", "g", "kavrel.ini:4: unknown option 'foo'."},
        {"Scale 2\n", "g", "kavrel.ini:1: unknown option 'Scale'."},
        {"keys\n", "g", "kavrel.ini:1: unknown option 'keys'."},
        {"noini\n", "g", "kavrel.ini:1: unknown option 'noini'."},
        {"-scale 2\n", "g", "kavrel.ini:1: unknown option '-scale' (options are written without the dash)."},
        {"scale=2\n", "g", "kavrel.ini:1: unknown option 'scale=2'."},
        {"bad\x1b[2Jname\n", "g", "kavrel.ini:1: unknown option 'bad\\x1b[2Jname'."},
        {std::string(300, 'z') + "\n", "g", "kavrel.ini:1: unknown option '" + std::string(200, 'z') + "...'."},
        {"scale\n", "g", "kavrel.ini:1: the scale must be a whole number from 1 to 8, as in scale 3."},
        {"scale 9\n", "g", "kavrel.ini:1: the scale must be a whole number from 1 to 8, as in scale 3."},
        {"scale 03\n", "g", "kavrel.ini:1: the scale must be a whole number from 1 to 8, as in scale 3."},
        {"scale 2 # big\n", "g", "kavrel.ini:1: the scale must be a whole number from 1 to 8, as in scale 3."},
        {"joy_coin 0\n", "g", "kavrel.ini:1: the joystick's coin button must be a whole number from 1 to 32, as in joy_coin 2."},
        {"joy_coin 33\n", "g", "kavrel.ini:1: the joystick's coin button must be a whole number from 1 to 32, as in joy_coin 2."},
        {"joy_start\n", "g", "kavrel.ini:1: the joystick's start button must be a whole number from 1 to 32, as in joy_start 3."},
        {"joy_start 99999999999999999999\n", "g",
         "kavrel.ini:1: the joystick's start button must be a whole number from 1 to 32, as in joy_start 3."},
        {"framelog\n", "g", "kavrel.ini:1: framelog needs the name of a file to write."},
        {"framelog -scale\n", "g", "kavrel.ini:1: framelog needs the name of a file to write, not the option '-scale'."},
        {std::string("scale 3\0x\n", 10), "g", "kavrel.ini:1: the value of scale holds a NUL byte."},
        {"realspeed yes\n", "g", "kavrel.ini:1: realspeed takes no value."},
        {"sound 1\n", "g", "kavrel.ini:1: sound takes no value."},
        {"board on\n", "g", "kavrel.ini:1: board takes no value."},
        {"scale 2\nsound\nscale 3\n", "g",
         "kavrel.ini:3: scale is given twice with different values: 2 (line 1) and 3 (line 3)."},
        {"[pong]\nframelog a\n[hockeytv]\n[pong]\nframelog b\n", "pong",
         "kavrel.ini:5: framelog is given twice with different values: a (line 2) and b (line 5)."},
        // Every section is checked, not only the game's own.
        {"[seawolf]\nboard\nscale 0\n", "invaders",
         "kavrel.ini:3: the scale must be a whole number from 1 to 8, as in scale 3."},
        {"[seawolf\nboard\n", "invaders",
         "kavrel.ini:1: a section starts with a game's name in brackets, as in [invaders], not '[seawolf'."},
        {"[]\n", "g", "kavrel.ini:1: a section starts with a game's name in brackets, as in [invaders], not '[]'."},
        {"[sea wolf]\n", "g",
         "kavrel.ini:1: a section starts with a game's name in brackets, as in [invaders], not '[sea wolf]'."},
        {"[a]b]\n", "g", "kavrel.ini:1: a section starts with a game's name in brackets, as in [invaders], not '[a]b]'."},
        {"scale 2\r\nfoo\r\n", "g", "kavrel.ini:2: unknown option 'foo'."},
        {"\xEF\xBB\xBF\nfoo\n", "g", "kavrel.ini:2: unknown option 'foo'."},
        // Only the first byte order mark is the file's; a second is part of the word, and shown.
        {"\xEF\xBB\xBF\xEF\xBB\xBFscale 2\n", "g", "kavrel.ini:1: unknown option '\\ufeffscale'."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Just the message is compared here; what a failed parse leaves in the list is not
        // something this test settles, so callers should not lean on it.
        S got;
        EXPECT_EQ(parse_settings(c.text, "kavrel.ini", c.game, got), c.message);
    }
    // The file's name as messages show it: control characters escaped.
    S got;
    // The line end inside the directory's name appears as a backslash and an n, which keeps the
    // whole message on one line.
    EXPECT_EQ(parse_settings("x\n", "/home/a\nb/kavrel.ini", "g", got), "/home/a\\nb/kavrel.ini:1: unknown option 'x'.");
}

// A section names a game exactly as the lookup finds it; any other name would never apply (or,
// as [-list], apply to what is no game), so it is refused like any bad line.
TEST(Settings, ASectionMustNameAGameOfTheCatalogue)
{
    struct Case {
        std::string text;
        std::string message;  // empty: accepted
    };
    // The lookup is exact: case matters, and neither a shorter nor a longer name will do. The form
    // of the header is checked before the catalogue is asked, so the last case, with a second
    // bracket and an escape character inside, gets the message about how a section starts and not
    // the one about the catalogue.
    const Case cases[] = {
        {"[invaders]\n", ""},
        {"[seawolf]\nboard\n", ""},
        {"[pong]\n[hockeytv]\n[pongdbls]\n", ""},
        {"[280zzzap]\n", ""},
        {"[ lrescue ]\n", ""},
        {"[SeaWolf]\n", "kavrel.ini:1: [SeaWolf] is not a game of the catalogue."},
        {"[INVADERS]\n", "kavrel.ini:1: [INVADERS] is not a game of the catalogue."},
        {"[invader]\n", "kavrel.ini:1: [invader] is not a game of the catalogue."},
        {"[invadersx]\n", "kavrel.ini:1: [invadersx] is not a game of the catalogue."},
        {"[nosuchgame]\n", "kavrel.ini:1: [nosuchgame] is not a game of the catalogue."},
        {"[../x]\n", "kavrel.ini:1: [../x] is not a game of the catalogue."},
        {"[-list]\nscale 2\n", "kavrel.ini:1: [-list] is not a game of the catalogue."},
        {"[-sound]\n", "kavrel.ini:1: [-sound] is not a game of the catalogue."},
        {"scale 2\n\n[pong]\nsound\n[Pong]\n", "kavrel.ini:5: [Pong] is not a game of the catalogue."},
        {"[\xEF\xBB\xBFpong]\n", "kavrel.ini:1: [\\ufeffpong] is not a game of the catalogue."},
        {"[pong\x1b[2J]\n",
         "kavrel.ini:1: a section starts with a game's name in brackets, as in [invaders], not '[pong\\x1b[2J]'."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        S got;
        // The game being run is invaders in all of these cases, yet [Pong] is still refused:
        // section names are checked whether or not the section applies to this run.
        EXPECT_EQ(parse_settings(c.text, "kavrel.ini", "invaders", got), c.message);
    }
}

// The words typed by the user are kept as they are, and options are added behind them. Each name
// regains its dash, and a setting with an empty value adds one word instead of two.
TEST(Settings, TheCommandLineComesFirstThenEachFileInTurn)
{
    struct Case {
        const char *what;
        std::vector<std::string> command_line;
        std::vector<S> files;  // the working directory's first
        std::vector<std::string> expected;
    };
    // Precedence is settled option by option, not file by file. With scale 2 in the first file and
    // scale 3 and joy_coin 5 in the second, the result takes scale from the first and joy_coin
    // from the second. Merely naming an option on the command line is enough to shut the files
    // out, so "-scale" without its number stays incomplete and its mistake can still be noticed.
    const Case cases[] = {
        {"no files", {"kavrel", "invaders", "-sound"}, {}, {"kavrel", "invaders", "-sound"}},
        {"empty files", {"kavrel", "invaders"}, {{}, {}}, {"kavrel", "invaders"}},
        {"a file adds options as they are typed",
         {"kavrel", "invaders", "-sound"},
         {{{"realspeed", ""}, {"scale", "2"}, {"framelog", "f.log"}}},
         {"kavrel", "invaders", "-sound", "-realspeed", "-scale", "2", "-framelog", "f.log"}},
        {"the command line's value stands",
         {"kavrel", "invaders", "-scale", "4"},
         {{{"scale", "2"}}, {{"scale", "3"}}},
         {"kavrel", "invaders", "-scale", "4"}},
        {"a bad value on the command line is not mended by a file",
         {"kavrel", "invaders", "-scale"},
         {{{"scale", "2"}}},
         {"kavrel", "invaders", "-scale"}},
        {"the working directory's file over the user's",
         {"kavrel", "pong"},
         {{{"scale", "2"}}, {{"scale", "3"}, {"joy_coin", "5"}}},
         {"kavrel", "pong", "-scale", "2", "-joy_coin", "5"}},
        {"the user's file alone", {"kavrel", "pong"}, {{}, {{"scale", "3"}}}, {"kavrel", "pong", "-scale", "3"}},
        {"a flag set anywhere is set, once",
         {"kavrel", "invaders", "-sound"},
         {{{"sound", ""}}, {{"sound", ""}, {"board", ""}}},
         {"kavrel", "invaders", "-sound", "-board"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Args a(c.command_line);
        EXPECT_EQ(with_settings(a.argc(), a.v(), c.files), c.expected);
    }
}

// There are three outcomes to tell apart. A missing file is no error: found is false and the
// message empty. A usable file sets found and the text. A file that is there but cannot be used
// sets found and returns a message, with the text left empty.
TEST(Settings, ReadingAFile)
{
    TempDir dir;
    const std::string p = dir.path();
    dir.write("good.ini", "scale 2\n");
    // The limit itself is allowed: one byte more is refused, while just.ini, of exactly that size,
    // is read in full.
    dir.write("big.ini", std::string(kLargestSettingsFile + 1, '#'));
    dir.write("just.ini", std::string(kLargestSettingsFile, '#'));
    dir.write("file", "");
    ASSERT_EQ(mkdir((p + "/dir.ini").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((p + "/fifo.ini").c_str(), 0644), 0);  // read, it would wait for a writer
    // A link's relative target is resolved from the directory that holds the link, so plain
    // "good.ini" reaches the file beside it whatever the working directory is.
    ASSERT_EQ(symlink("good.ini", (p + "/link.ini").c_str()), 0);

    struct Case {
        std::string path;
        bool found;
        size_t size;
        std::string message;
    };
    // The size is that of the text handed back, so "scale 2" with its line end counts 8, through
    // the link as well. Directories, pipes and devices are turned down by their kind, and for the
    // pipe that has to happen before any read that could block.
    const Case cases[] = {
        {p + "/good.ini", true, 8, ""},
        {p + "/link.ini", true, 8, ""},
        {p + "/just.ini", true, static_cast<size_t>(kLargestSettingsFile), ""},
        {p + "/missing.ini", false, 0, ""},
        {p + "/file/kavrel.ini", false, 0, ""},  // a file in the place of a directory: nothing there
        {p + "/dir.ini", true, 0, p + "/dir.ini: not a regular file."},
        {p + "/fifo.ini", true, 0, p + "/fifo.ini: not a regular file."},
        {"/dev/null", true, 0, "/dev/null: not a regular file."},
        {p + "/big.ini", true, 0, p + "/big.ini: larger than 1024 KiB."},
        // A regular file whose reading fails (the process's own memory at address 0).
        {"/proc/self/mem", true, 0, "/proc/self/mem: unable to read it: Input/output error."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Both results start out wrong on purpose: found as the opposite of what is expected, and
        // the text with 5 bytes in it. A path through load_settings_file that forgot to set either
        // one would show up here, above all for a missing or refused file, where the text must
        // become empty.
        bool found = !c.found;
        std::string text = "stale";
        EXPECT_EQ(load_settings_file(c.path, found, text), c.message);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(text.size(), c.size);
    }

    if (geteuid() != 0) {  // root reads whatever the permissions say
        dir.write("locked.ini", "scale 2\n");
        // The permissions go after the file is written, since mode 0 shuts out its owner too.
        ASSERT_EQ(chmod((p + "/locked.ini").c_str(), 0), 0);
        bool found = false;
        std::string text;
        EXPECT_EQ(load_settings_file(p + "/locked.ini", found, text),
                  p + "/locked.ini: unable to read it: Permission denied.");
    }
}

// The whole start-up step, in a working directory of its own, with the user's file under a
// configuration directory of the test's own.
class ReadSettings : public ::testing::Test {
protected:
    // The effective command line, or the printed line when it fails.
    std::string read(std::vector<std::string> words, const char *xdg, const char *home)
    {
        // Runs read_settings once and folds its results into one string, so that a test can
        // compare a success or a failure in a single line.
        Args a(std::move(words));
        std::vector<std::string> out = {"stale"};
        ::testing::internal::CaptureStdout();
        const bool ok = read_settings(a.argc(), a.v(), xdg, home, out);
        // The capture is ended before the result is looked at. Google Test allows one capture of
        // stdout at a time, so returning early with it still open would break the next call of
        // this helper.
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (!ok)
            return "failed: " + printed;
        // A successful start must print nothing; this is checked here for every test that uses the
        // helper.
        EXPECT_EQ(printed, "");
        // Joining with single spaces hides where one word ends and the next begins, so a value
        // with a space in it would need a comparison of the list itself.
        std::string joined;
        for (const std::string &w : out)
            joined += (joined.empty() ? "" : " ") + w;
        return joined;
    }

    // The bare name kavrel.ini is looked up in the first directory, while the other two are
    // reached through the paths given to read. Google Test builds a new fixture for each test, so
    // no file written by one test is seen by another.
    TempDir work{true};
    TempDir config;
    TempDir home;
};

TEST_F(ReadSettings, BothFilesTheirSectionsAndTheCommandLine)
{
    // Kept in a variable because the pointers from c_str() are used in several calls and must stay
    // valid.
    const std::string xdg = config.path();
    // Without files the command line is as it was.
    EXPECT_EQ(read({"kavrel", "invaders", "-sound"}, xdg.c_str(), nullptr), "kavrel invaders -sound");

    config.write("kavrel/kavrel.ini", "scale 3\njoy_coin 4\n[invaders]\nrealspeed\n");
    work.write("kavrel.ini", "# mine\nscale 2\n[pong]\nscale 5\n");
    // The added options follow the option table across both files: realspeed comes from the user's
    // file and still stands before scale, which comes from the working directory's. The user's
    // scale 3 loses to scale 2, and joy_coin 4 remains because nothing else sets it.
    EXPECT_EQ(read({"kavrel", "invaders"}, xdg.c_str(), nullptr), "kavrel invaders -realspeed -scale 2 -joy_coin 4");
    // For pong the section's scale 5 replaces the 2 above it in the same file, and realspeed is
    // absent because it belongs to [invaders].
    EXPECT_EQ(read({"kavrel", "pong"}, xdg.c_str(), nullptr), "kavrel pong -scale 5 -joy_coin 4");
    EXPECT_EQ(read({"kavrel", "pong", "-scale", "1", "-joy_coin", "2"}, xdg.c_str(), nullptr),
              "kavrel pong -scale 1 -joy_coin 2");
    // -noini: neither file.
    EXPECT_EQ(read({"kavrel", "invaders", "-noini"}, xdg.c_str(), nullptr), "kavrel invaders -noini");

    // The user's file under HOME when XDG_CONFIG_HOME is unset.
    home.write(".config/kavrel/kavrel.ini", "sound\n");
    // With the XDG value null, the file under config is no longer consulted, so its joy_coin 4 is
    // gone. Hockeytv has no section in the working directory's file and gets the general scale 2.
    EXPECT_EQ(read({"kavrel", "hockeytv"}, nullptr, home.path().c_str()), "kavrel hockeytv -sound -scale 2");
    // No place for a user's file at all: the working directory's file alone.
    EXPECT_EQ(read({"kavrel", "hockeytv"}, nullptr, nullptr), "kavrel hockeytv -scale 2");
}

// However long the command line, the files' options come after it and are read and checked as
// any others; an option the command line names far out is its own.
TEST_F(ReadSettings, TheFilesOptionsCountAfterALongCommandLine)
{
    std::vector<std::string> words = {"kavrel", "invaders"};
    // The filler words, "0w" to "129w", have no dash and so cannot be taken for options. With the
    // program and the game they make 132 words ahead of whatever the files add.
    for (int i = 0; i < 130; i++)
        words.push_back(std::to_string(i) + "w");
    std::string line;
    for (const std::string &w : words)
        line += (line.empty() ? "" : " ") + w;

    work.write("kavrel.ini", "scale 3\njoy_coin 7\n");
    EXPECT_EQ(read(words, nullptr, nullptr), line + " -scale 3 -joy_coin 7");
    std::vector<std::string> own = words;
    // The option now stands behind those 132 words, and it must still be found there, or the
    // file's scale 3 would be added as a second -scale.
    own.insert(own.end(), {"-scale", "2"});
    EXPECT_EQ(read(own, nullptr, nullptr), line + " -scale 2 -joy_coin 7");

    // What the files add is read and checked like the command line's own words.
    Args a(words);
    std::vector<std::string> effective;
    // The list holds 136 words after this, the 132 and two options with their values. It is then
    // passed on as a command line in its own right, which shows that the output of read_settings
    // is fit to be the input of read_host_options.
    ASSERT_TRUE(read_settings(a.argc(), a.v(), nullptr, nullptr, effective));
    Args b(effective);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(read_host_options(b.argc(), b.v()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(host_options.scale, 3);
    EXPECT_EQ(host_options.joy_coin, 7);
    // The options are global and outlive the test, so the defaults are put back for whatever runs
    // next in this process.
    host_options = HostOptions{};
}

// "-list" is no game: the lines above every section are all it takes from a file.
TEST_F(ReadSettings, ListTakesTheLinesAboveEverySection)
{
    // Only board stands above the first section. The scale and realspeed lines are checked but
    // belong to games, so they must not appear for -list.
    work.write("kavrel.ini", "board\n[invaders]\nscale 3\n[pong]\nrealspeed\n");
    EXPECT_EQ(read({"kavrel", "-list"}, nullptr, nullptr), "kavrel -list -board");
    // Here the section's name equals the word given in the game's place, and it is still refused
    // instead of being applied.
    work.write("kavrel.ini", "[-list]\nboard\n");
    EXPECT_EQ(read({"kavrel", "-list"}, nullptr, nullptr),
              "failed: kavrel.ini:1: [-list] is not a game of the catalogue.\r\n");
}

TEST_F(ReadSettings, AProblemInEitherFileIsPrintedOnOneLineUnlessNoini)
{
    const std::string xdg = config.path();
    // The message names the user's file by its full path, whereas the working directory's file
    // appears as plain kavrel.ini, so the two can be told apart.
    config.write("kavrel/kavrel.ini", "scale 2\nfullscreen\n");
    EXPECT_EQ(read({"kavrel", "invaders"}, xdg.c_str(), nullptr),
              "failed: " + xdg + "/kavrel/kavrel.ini:2: unknown option 'fullscreen'.\r\n");

    // The working directory's file is read first.
    work.write("kavrel.ini", "\nscale 10\n");
    EXPECT_EQ(read({"kavrel", "invaders"}, xdg.c_str(), nullptr),
              "failed: kavrel.ini:2: the scale must be a whole number from 1 to 8, as in scale 3.\r\n");
    // Also when the command line names the option.
    EXPECT_EQ(read({"kavrel", "invaders", "-scale", "2"}, xdg.c_str(), nullptr),
              "failed: kavrel.ini:2: the scale must be a whole number from 1 to 8, as in scale 3.\r\n");
    // The same two faulty files do no harm here because neither is read. The word -noini itself
    // stays in the effective command line.
    EXPECT_EQ(read({"kavrel", "invaders", "-noini", "-scale", "2"}, xdg.c_str(), nullptr),
              "kavrel invaders -noini -scale 2");

    // The file has to go first, as mkdir fails when the name is taken. A directory in its place is
    // a problem to report, unlike a missing file, which would have let the start go on to the
    // user's file.
    std::filesystem::remove(work.path() + "/kavrel.ini");
    ASSERT_EQ(mkdir((work.path() + "/kavrel.ini").c_str(), 0755), 0);
    EXPECT_EQ(read({"kavrel", "invaders"}, xdg.c_str(), nullptr), "failed: kavrel.ini: not a regular file.\r\n");
    EXPECT_EQ(read({"kavrel", "invaders", "-noini"}, xdg.c_str(), nullptr), "kavrel invaders -noini");
}

}  // namespace
