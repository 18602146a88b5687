// The operator settings: each game's settings set exactly the bits the games' traces found, on
// the port the game reads, every other bit as at rest; the -dip words and the settings files'
// dip lines, their combination and their errors.
#include <gtest/gtest.h>

#include <allegro.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/driver.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/boards.h"
#include "drivers/8080bw/dips.h"
#include "fake_clock.h"
#include "host/dip_listing.h"
#include "host/msdos.h"
#include "host/options.h"
#include "host/settings.h"
#include "support.h"

namespace {

// The list gives fourteen bytes and the language zeroes the other eight, which matters because the
// whole 22 are copied into the driver. Entry 2 (0x10) is the bit the space bar puts on port 2, and
// entry 12 (0x04) is the one T puts there. The values expected in the tilt test follow from these
// two.
const uint8_t kPatternA[22] = {0, 0x01, 0x10, 0, 0, 0, 0x04, 0x02, 0x20, 0x40, 0, 0, 0x04, 0x08};

// One setting as the traces found it: its port, its field's lowest bit, and its values in the
// order of the field's values 0, 1, 2, ... ("" for a field value that is not offered).
struct SettingCase {
    const char *game;
    const char *name;
    // A port is named for each setting because not all are on port 2: jspecter's game is on port 1
    // and spaceat2's difficulty on port 0.
    uint8_t port;
    // The value's index is shifted left by this much to make the expected bits, so lives=5 with
    // low 0 expects 0x02 and coininfo=off with low 7 expects 0x80.
    unsigned low;
    // The position of a string is the number expected in the field, so the order here is part of
    // the test. The length also fixes the field's width, so no separate mask is written down.
    std::vector<const char *> values;
};

// Written out apart from gameDips, so that a slip in the data is caught and not copied. The first
// test also compares the number of values in the two, so a value added to the data needs its entry
// here too.
const SettingCase kSettings[] = {
    // The common board (IN 2 unless said).
    {"invaders", "lives", 2, 0, {"3", "4", "5", "6"}},
    {"invaders", "bonus", 2, 3, {"1500", "1000"}},
    {"invaders", "coininfo", 2, 7, {"on", "off"}},
    {"invader1", "lives", 2, 0, {"3", "4", "5", "6"}},
    {"invader1", "bonus", 2, 3, {"1500", "1000"}},
    {"invader1", "coininfo", 2, 7, {"on", "off"}},
    {"sicv", "lives", 2, 0, {"3", "4", "5", "6"}},
    {"sicv", "bonus", 2, 3, {"1500", "1000"}},
    {"sicv", "coininfo", 2, 7, {"on", "off"}},
    {"jspectr2", "lives", 2, 0, {"3", "4", "5", "6"}},
    {"jspectr2", "bonus", 2, 3, {"1500", "1000"}},
    {"jspectr2", "coininfo", 2, 7, {"on", "off"}},
    {"spaceat2", "lives", 2, 0, {"3", "4", "5", "6"}},
    {"spaceat2", "bonus", 2, 3, {"1500", "1000"}},
    {"spaceat2", "coinage", 2, 7, {"1c1c", "2c1c"}},
    {"spaceat2", "difficulty", 0, 2, {"normal", "hard"}},
    {"jspecter", "lives", 2, 0, {"3", "4", "5", "6"}},
    {"jspecter", "bonus", 2, 3, {"1500", "1000"}},
    {"jspecter", "game", 1, 7, {"a", "b"}},
    {"invadpt2", "lives", 2, 0, {"3", "4"}},
    {"invadpt2", "coininfo", 2, 7, {"on", "off"}},
    {"invadpt2", "mode", 2, 3, {"game", "preset"}},
    {"invaddlx", "lives", 2, 0, {"3", "4"}},
    {"invaddlx", "coininfo", 2, 7, {"on", "off"}},
    {"invaddlx", "mode", 2, 3, {"game", "preset"}},
    {"lrescue", "lives", 2, 0, {"3", "4", "5", "6"}},
    {"grescue", "lives", 2, 0, {"3", "4", "5", "6"}},
    {"ballbomb", "lives", 2, 0, {"3", "4", "5", "6"}},
    {"lupin3", "lives", 2, 0, {"3", "4", "5", "6"}},
    {"lupin3", "language", 2, 4, {"english", "japanese"}},
    {"lupin3", "music", 0, 1, {"on", "off"}},
    {"yosakdon", "lives", 2, 0, {"3", "4", "5", "6"}},
    {"yosakdon", "bonus", 2, 3, {"1000", "1500"}},
    // Own boards.
    {"invad2ct", "price", 2, 0, {"1/2", "1/1", "2/4", "2/2"}},
    {"invad2ct", "bonus", 2, 7, {"2000", "1500"}},
    {"seawolf", "time", 1, 6, {"61", "71", "81", "91"}},
    {"seawolf", "coinage", 2, 2, {"1c1c", "2c1c", "1c2c", "2c3c"}},
    {"seawolf", "extend", 2, 5, {"none", "2000", "3000", "4000", "5000", "6000", "7000", "selftest"}},
    {"gunfight", "coinage", 2, 0,
     {"1c1c", "2c1c", "3c1c", "4c1c", "1c2c", "2c2c", "3c2c", "4c2c", "1c3c", "2c3c", "3c3c", "4c3c", "1c4c",
      "2c4c", "3c4c", "4c4c"}},
    {"gunfight", "time", 2, 4, {"60", "70", "80", "90"}},
    {"spcenctr", "bonus", 2, 0, {"2000", "3000", "4000", "5000"}},
    {"spcenctr", "coinage", 2, 2, {"1c1c", "2c1c", "1c3c", "2c3c"}},
    {"spcenctr", "mode", 2, 4, {"game", "test", "crosshatch", "nobonus"}},
    {"spcenctr", "time", 2, 6, {"45", "60", "75", "90"}},
    {"m4", "price", 2, 1, {"1", "2"}},
    {"m4", "time", 2, 2, {"60", "70", "80", "90"}},
    {"bowler", "language", 2, 0, {"english", "french", "german"}},
    {"bowler", "price", 2, 4, {"1", "2"}},
    {"lagunar", "coinage", 2, 0, {"1c1c", "1c2c", "2c1c", "2c3c"}},
    {"lagunar", "time", 2, 2, {"45", "60", "75", "90"}},
    {"lagunar", "extend", 2, 4, {"350", "400", "450", "500"}},
    {"lagunar", "mode", 2, 6, {"game", "ramtest", "controltest", "noextend"}},
    {"galxwars", "lives", 2, 0, {"2", "3", "4", "5"}},
    {"galxwars", "bonus", 2, 3, {"3000", "5000"}},
    {"galxwars", "coinage", 2, 7, {"1c1c", "1c2c"}},
    {"solfight", "energy", 2, 0, {"1500", "2000", "2500", "3500"}},
    {"solfight", "docking", 2, 3, {"1500", "1000"}},
    {"solfight", "coinage", 2, 7, {"1c1c", "2c1c"}},
    {"ozmawars", "energy", 2, 0, {"1500", "2000", "2500", "3500"}},
    {"ozmawars", "docking", 2, 3, {"1500", "1000"}},
    {"ozmawars", "coinage", 2, 7, {"1c1c", "1c2c"}},
    {"schaser", "lives", 2, 0, {"3", "4", "5", "6"}},
    {"rollingc", "lives", 2, 0, {"3", "4", "5", "6"}},
    {"rollingc", "bonus", 2, 3, {"5000", "3000"}},
    {"280zzzap", "coinage", 2, 0, {"1c1c", "1c2c", "2c1c", "2c3c"}},
    {"280zzzap", "time", 2, 2, {"80", "selftest", "99", "60"}},
    {"280zzzap", "extend", 2, 4, {"2.50", "2.00", "never"}},
    {"280zzzap", "language", 2, 6, {"english", "german", "french", "spanish"}},
    {"blueshrk", "replay", 2, 5, {"none", "1400", "1800", "2200"}},
    {"blueshrk", "mode", 2, 7, {"test", "game"}},
    {"boothill", "price", 2, 0, {"1/2", "1/1", "2/4", "2/2"}},
    {"boothill", "time", 2, 2, {"64", "74", "84", "94"}},
    {"checkmat", "price", 2, 0, {"1/1/2/2", "1/1/1/1"}},
    {"checkmat", "rounds", 2, 2, {"2", "3", "4", "5"}},
    {"dogpatch", "time", 2, 0, {"25", "20", "15", "10"}},
    {"dogpatch", "price", 2, 2, {"1/2", "1/1", "2/4", "2/2"}},
    {"dogpatch", "extendtime", 2, 4, {"5", "3"}},
    {"dogpatch", "extend", 2, 6, {"275", "225", "175", "150"}},
    {"einnings", "price", 2, 0, {"1/3", "1/2", "2/6", "2/4"}},
    {"maze", "coinage", 1, 4, {"1c1c", "2c1c", "1c2c", "2c3c"}},
    {"maze", "time", 1, 6, {"6", "4"}},
    {"phantom2", "price", 2, 0, {"1", "2"}},
    {"phantom2", "time", 2, 1, {"45", "60", "75", "90"}},
    {"shuffle", "language", 2, 0, {"english", "french", "german"}},
    {"shuffle", "points", 2, 2, {"25", "35", "40", "50"}},
    {"shuffle", "price", 2, 4, {"1/1", "1/2", "2/2", "2/4"}},
    {"shuffle", "timelimit", 2, 6, {"off", "on"}},
};

// A machine bound to a game's board, with no key held.
class Dips : public ::testing::Test {
protected:
    // The port reads work on globals, so each test starts by building them anew: memory, driver
    // row, shift and bitmap values and keys.
    void SetUp() override
    {
        reset_allegro_state();
        RAM = static_cast<uint8_t *>(calloc(0x10000, 1));
        // Zeroed as a whole, so the fields of the driver that are not filled in here are zero and
        // not leftovers of the heap.
        driver = static_cast<Driver *>(calloc(1, sizeof(Driver)));
        memcpy(driver->inputs, kPatternA, 22);
        bShiftValue = bBitmap = bBitmapPrevious = 0;
        // Keys are global and a test may end with some held, as the tilt test ends with T. One
        // left down would change the values taken as at rest.
        for (int i = 0; i < KEY_MAX; i++)
            key[i] = 0;
    }
    // Undoes the global state in full: the settings and the board outlive the fixture and would
    // otherwise reach the next test. The freed pointers are set to null so that no later code
    // finds the old addresses in them.
    void TearDown() override
    {
        bind_dips({});
        run_on_own_board(nullptr);
        free(RAM);
        RAM = nullptr;
        free(driver);
        driver = nullptr;
    }
    // The game's settings are read on its own board, or on the common board.
    static void use(const char *game)
    {
        // The ASSERT macros need a function that returns void, and a failed one leaves only this
        // function, not the test that called it. This first one guards the uses of g below.
        const GameDips *g = dips_of(game);
        ASSERT_NE(g, nullptr) << game;
        const BoardKind *own = board_of(game);
        // lupin3's and yosakdon's settings are read on either board: the common board is used.
        run_on_own_board(g->own_board ? own : nullptr);
        // A game whose settings are on its own board must have one. With a null board the line
        // above would have chosen the common board, and the test would read the wrong ports.
        ASSERT_TRUE(!g->own_board || own) << game;
    }
    static uint8_t read(uint8_t port)
    {
        // Follows the choice made in use(), so the tests read a port the same way whichever board
        // the game is on.
        return running_on_own_board() ? doin_own_board(port) : doin_invaders(port);
    }
    // A member is built before SetUp and destroyed after TearDown, so both of them and the test's
    // body run on the fake time.
    FakeClock clock;
};

// Each value goes in as text through read_dips, is bound, and is then looked for in the ports, so
// the names, the values and the bits are tested together.
TEST_F(Dips, EverySettingAtEveryValueSetsItsFieldAndLeavesEveryOtherBitAsAtRest)
{
    size_t offered = 0;
    for (const SettingCase &c : kSettings) {
        SCOPED_TRACE(std::string(c.game) + " " + c.name);
        use(c.game);
        // The last value of the previous case is still bound here. Without this, invaders' bonus
        // would take its resting value with lives=6 in it, and the low two bits would be wrong.
        bind_dips({});
        uint8_t at_rest[kDipPorts];
        for (uint8_t p = 0; p < kDipPorts; p++)
            at_rest[p] = read(p);
        // The width is that of the highest index: 2 values give 1 bit, 4 give 2 and 16 give 4.
        // Three values, as for bowler's language, give bit_width(2) = 2, so the field is two bits
        // wide although its value 3 is not offered. Seawolf's extend has 8 values from bit 5:
        // three bits, a mask of 0xE0.
        const unsigned mask = ((1u << std::bit_width(c.values.size() - 1)) - 1) << c.low;
        for (size_t field = 0; field < c.values.size(); field++) {
            // A field value that is not offered has no word to give to read_dips, so it is neither
            // bound nor counted.
            if (!*c.values[field])
                continue;
            // A new list for each value: read_dips adds to the list it is given and refuses a
            // second, different value for the same setting.
            std::vector<DipChoice> choices;
            ASSERT_EQ(read_dips(c.game, std::string(c.name) + "=" + c.values[field], choices), "");
            bind_dips(choices);
            // The other ports are read as well, so a setting that also disturbs a port it does not
            // belong to fails here.
            for (uint8_t p = 0; p < kDipPorts; p++) {
                // The field is cleared before the value goes in because some settings do not rest
                // at 0. Rollingc's lives rests at 4, which is index 1, so lives=3 must turn bit 0
                // off. Or-ing alone would expect it to stay on.
                const uint8_t want = p == c.port ? static_cast<uint8_t>((at_rest[p] & ~mask) | (field << c.low))
                                                 : at_rest[p];
                // The port is turned into an int because a uint8_t would be printed as a
                // character.
                EXPECT_EQ(read(p), want) << "value " << c.values[field] << ", port " << int(p);
            }
            offered++;
        }
    }
    // Every setting of the data is in the table above, with every value.
    size_t in_data = 0;
    // Counted from the data's side. The loop above goes only through the table, so it cannot
    // notice a setting that the table lacks.
    for (const GameDips &g : gameDips)
        for (const Dip &d : g.dips)
            in_data += d.values.size();
    // If seawolf's extend were left out of the table, the count would be 8 short. A value in the
    // table that the data lacks has already failed in read_dips.
    EXPECT_EQ(offered, in_data);
}

// The default each setting lists is what its field reads at rest, so that no setting given and
// every setting at its default read the same.
TEST_F(Dips, EveryDefaultIsTheValueAtRest)
{
    for (const GameDips &g : gameDips) {
        use(g.game);
        // The defaults of the game before are still bound, so they are taken off before the
        // resting values are read.
        bind_dips({});
        uint8_t at_rest[kDipPorts];
        for (uint8_t p = 0; p < kDipPorts; p++)
            at_rest[p] = read(p);
        // One list for the whole game: each call adds a setting to it, and they are bound
        // together. Two settings of a game that claimed the same bits with different values would
        // show up in this way.
        std::vector<DipChoice> defaults;
        for (const Dip &d : g.dips)
            ASSERT_EQ(read_dips(g.game, std::string(d.name) + "=" + dip_today(d).shown, defaults), "");
        bind_dips(defaults);
        for (uint8_t p = 0; p < kDipPorts; p++)
            EXPECT_EQ(read(p), at_rest[p]) << g.game << " port " << int(p);
    }
}

// Values today (rollingc rests at four cars, jspecter at game B, blueshrk in the game).
TEST_F(Dips, TodaysValuesAreTheBoardsRestingValues)
{
    // The expected words are written out here, so a default that changed together with its board's
    // resting bits is still noticed. The test above would pass, as it only compares the two with
    // each other.
    struct Case {
        const char *game, *name, *today;
    } const cases[] = {
        {"invaders", "lives", "3"}, {"rollingc", "lives", "4"}, {"jspecter", "game", "b"},
        {"blueshrk", "mode", "game"}, {"blueshrk", "replay", "none"}, {"seawolf", "time", "61"},
    };
    for (const Case &c : cases) {
        const GameDips *g = dips_of(c.game);
        ASSERT_NE(g, nullptr);
        // Stays null when no setting has the name, and the check after the loop stops the test
        // before the pointer is used.
        const Dip *found = nullptr;
        for (const Dip &d : g->dips)
            if (std::string(d.name) == c.name)
                found = &d;
        ASSERT_NE(found, nullptr) << c.game << " " << c.name;
        // Both are C strings, so the comparison has to be of the text and not of the pointers.
        EXPECT_STREQ(dip_today(*found).shown, c.today) << c.game;
    }
}

// The common board's T: without settings it replaces the port's value by the tilt bit, as it
// always has; with settings it sets that bit on top of them.
TEST_F(Dips, TiltReplacesPortTwoWithoutSettingsAndAddsToThem)
{
    use("invaders");
    key[KEY_T] = 1;
    // The value is entry 12 of the pattern alone.
    EXPECT_EQ(doin_invaders(2), 0x04);
    std::vector<DipChoice> choices;
    ASSERT_EQ(read_dips("invaders", "lives=6,coininfo=off", choices), "");
    bind_dips(choices);
    // lives=6 is index 3 at bit 0, so 0x03; coininfo=off is 0x80; T adds 0x04. Together they make
    // 0x87.
    EXPECT_EQ(doin_invaders(2), 0x87);
    key[KEY_SPACE] = 1;
    // The space bar's 0x10 is added to 0x87. With settings bound, T no longer hides the other keys
    // of the port.
    EXPECT_EQ(doin_invaders(2), 0x97);
    key[KEY_T] = 0;
    // Letting T go takes away 0x04 only: 0x97 becomes 0x93, with the settings and the space bar
    // still in it.
    EXPECT_EQ(doin_invaders(2), 0x93);
    // Settings at their defaults are settings given: T adds.
    choices.clear();
    // The list had to be emptied first, as lives=3 after lives=6 would be refused as a second
    // value.
    ASSERT_EQ(read_dips("invaders", "lives=3", choices), "");
    bind_dips(choices);
    key[KEY_T] = 1;
    key[KEY_SPACE] = 0;
    EXPECT_EQ(doin_invaders(2), 0x04);
    // schaser's row has no tilt bit: T changes nothing.
    memcpy(driver->inputs, kPatternA, 22);
    // The driver's row is read at each call, so the change counts at once without binding again. T
    // is still held and lives=3 still bound, and both now give 0.
    driver->inputs[12] = 0;
    EXPECT_EQ(doin_invaders(2), 0x00);
}

// Several -dip words and lists combine; a setting may come twice with one value.
TEST(DipWords, CombineAndRepeatWithTheSameValue)
{
    // The same list goes through the three calls, as with several -dip words, so each call is
    // checked against what the earlier ones chose.
    std::vector<DipChoice> choices;
    EXPECT_EQ(read_dips("seawolf", "time=91,extend=3000", choices), "");
    EXPECT_EQ(read_dips("seawolf", "time=91", choices), "");
    EXPECT_EQ(read_dips("seawolf", "coinage=2c3c", choices), "");
    // The settings stay in the order in which they were first given, and the repeated time=91
    // appears once.
    EXPECT_EQ(dips_text(choices), "time=91,extend=3000,coinage=2c3c");
}

// The kinds of error are kept apart. "lives=" has a name and an equals sign, so its empty value is
// what is refused, while "=5" and "lives" fail on their form. A comma at the end leaves an empty
// last word, which also fails on its form. Names are compared with their case.
TEST(DipWords, ProblemsNameTheSettingAndTheChoices)
{
    struct Case {
        const char *game, *text, *problem;
    } const cases[] = {
        {"invaders", "lifes=5", "invaders has no setting 'lifes': its settings are lives, bonus and coininfo"},
        {"invaders", "lives=7", "the setting lives of invaders cannot be '7': it can be 3, 4, 5 or 6"},
        {"invaders", "lives=5,lives=4", "the setting lives is given twice with different values: 5 and 4"},
        {"invaders", "lives=", "the setting lives of invaders cannot be '': it can be 3, 4, 5 or 6"},
        {"invaders", "lives", "operator settings are written NAME=VALUE[,NAME=VALUE...], not 'lives'; invaders has "
                              "lives, bonus and coininfo"},
        {"invaders", "lives=5,", "operator settings are written NAME=VALUE[,NAME=VALUE...], not ''; invaders has "
                                 "lives, bonus and coininfo"},
        {"invaders", "=5", "operator settings are written NAME=VALUE[,NAME=VALUE...], not '=5'; invaders has "
                           "lives, bonus and coininfo"},
        {"invaders", "Lives=5", "invaders has no setting 'Lives': its settings are lives, bonus and coininfo"},
        {"pong", "lives=5", "pong has no operator settings"},
        {"sitv", "lives=5", "sitv has no operator settings"},
        {"280zzzap", "language=italian",
         "the setting language of 280zzzap cannot be 'italian': it can be english, german, french or spanish"},
    };
    for (const Case &c : cases) {
        // Emptied for each case, or the lives=5 of one would clash with the lives of another and
        // give a different message.
        std::vector<DipChoice> choices;
        EXPECT_EQ(read_dips(c.game, c.text, choices), c.problem) << c.game << " " << c.text;
    }
}

TEST(DipWords, OwnBoardSettingsNeedTheOwnBoard)
{
    // The second argument tells whether the game runs on its own board. The text has no full stop,
    // as the command line adds one when it prints it.
    EXPECT_EQ(dips_board_problem("seawolf", false), "seawolf's settings are those of its own board: it needs -board");
    EXPECT_EQ(dips_board_problem("seawolf", true), "");
    EXPECT_EQ(dips_board_problem("lupin3", false), "");  // read on either board
    EXPECT_EQ(dips_board_problem("invaders", false), "");
}



TEST(DipOption, TheCommandLineChoosesOrRefusesWithOneLine)
{
    struct Case {
        // The whole command line, with the program's name first.
        std::vector<std::string> words;
        bool ok;
        // A refusal prints the problem's text with a full stop and a carriage return and line feed
        // after it; a command line that is accepted prints nothing.
        const char *printed;
        // Looked at only when the words are accepted, so it is left empty for the refusals.
        const char *chosen;
    } const cases[] = {
        {{"kavrel", "invaders"}, true, "", ""},
        {{"kavrel", "invaders", "-dip", "lives=5,bonus=1000"}, true, "", "lives=5,bonus=1000"},
        {{"kavrel", "invaders", "-dip", "lives=5", "-sound", "-dip", "coininfo=off,lives=5"}, true, "",
         "lives=5,coininfo=off"},
        {{"kavrel", "invaders", "-dip", "lives=5", "-dip", "lives=6"}, false,
         "the setting lives is given twice with different values: 5 and 6.\r\n", ""},
        {{"kavrel", "invaders", "-dip", "lives=9"}, false,
         "the setting lives of invaders cannot be '9': it can be 3, 4, 5 or 6.\r\n", ""},
        {{"kavrel", "invaders", "-dip"}, false, "-dip needs the settings, as in -dip lives=5.\r\n", ""},
        {{"kavrel", "invaders", "-dip", "-sound"}, false, "-dip needs the settings, not the option '-sound'.\r\n", ""},
        {{"kavrel", "seawolf", "-dip", "time=91"}, false,
         "seawolf's settings are those of its own board: it needs -board.\r\n", ""},
        {{"kavrel", "seawolf", "-board", "-dip", "time=91"}, true, "", "time=91"},
        {{"kavrel", "pong", "-dip", "lives=5"}, false, "pong has no operator settings.\r\n", ""},
        // The lookup refuses a game that is not in the catalogue; the form is still checked.
        {{"kavrel", "nosuch", "-dip", "lives=5"}, true, "", ""},
        {{"kavrel", "-list", "-dip"}, false, "-dip needs the settings, as in -dip lives=5.\r\n", ""},
    };
    for (const Case &c : cases) {
        std::string printed;
        EXPECT_EQ(read_options(c.words, printed), c.ok) << c.words.back();
        EXPECT_EQ(printed, c.printed) << c.words.back();
        if (c.ok) {
            // host_options is global, yet each case expects its own settings alone: the third has
            // no bonus although the second chose one. Reading the options must therefore start
            // from an empty list.
            EXPECT_EQ(dips_text(host_options.dips), c.chosen) << c.words.back();
        }
    }
}

TEST(DipLines, AGameSectionChoosesItsSettingsLineByLine)
{
    struct Case {
        const char *text;
        const char *game;
        // What should come back, in order. The dip lines of a section become one setting: lives=5
        // and then bonus=1000,lives=5 give a single entry with lives in it once. A line before the
        // first section, such as sound, counts for any game, and a setting without a value has an
        // empty one.
        std::vector<Setting> settings;
    } const cases[] = {
        {"[invaders]\ndip lives=5\ndip bonus=1000,lives=5\n", "invaders", {{"dip", "bonus=1000,lives=5"}}},
        {"[invaders]\ndip lives=5\n[seawolf]\ndip time=91\n", "seawolf", {{"dip", "time=91"}}},
        {"[invaders]\ndip lives=5\n", "sicv", {}},
        {"sound\n[seawolf]\nboard\ndip extend=selftest\n", "seawolf",
         {{"sound", ""}, {"board", ""}, {"dip", "extend=selftest"}}},
    };
    for (const Case &c : cases) {
        std::vector<Setting> got;
        EXPECT_EQ(parse_settings(c.text, "kavrel.ini", c.game, got), "") << c.text;
        EXPECT_EQ(got, c.settings) << c.text;
    }
}

TEST(DipLines, ProblemsNameTheFileAndTheLine)
{
    struct Case {
        const char *text;
        const char *problem;
    } const cases[] = {
        {"dip lives=5\n", "kavrel.ini:1: dip belongs in a game's section, as in [invaders] and then dip lives=5."},
        {"[invaders]\ndip lives=5\n\ndip lives=4\n",
         "kavrel.ini:4: dip lives is given twice with different values: 5 (line 2) and 4 (line 4)."},
        {"[invaders]\ndip\n", "kavrel.ini:2: dip needs the settings, as in dip lives=5."},
        {"[seawolf]\ndip time=90\n", "kavrel.ini:2: the setting time of seawolf cannot be '90': it can be 61, 71, 81 "
                                     "or 91."},
        // Every section is checked, not only the game's.
        {"[pong]\ndip lives=5\n", "kavrel.ini:2: pong has no operator settings."},
    };
    for (const Case &c : cases) {
        std::vector<Setting> got;
        // The game is invaders in each case, so the errors in the seawolf and pong sections come
        // from sections whose settings would not be used.
        EXPECT_EQ(parse_settings(c.text, "kavrel.ini", "invaders", got), c.problem) << c.text;
    }
}

// Setting by setting: the command line's first, then each file's in order.
TEST(DipLines, CombineWithTheCommandLineSettingBySetting)
{
    Args a({"kavrel", "invaders", "-dip", "lives=6"});
    // Each inner list is one file's settings, with the file that takes precedence first.
    const std::vector<std::vector<Setting>> files = {
        {{"dip", "bonus=1000,lives=5"}},
        {{"dip", "coininfo=off,bonus=1500"}},
    };
    // lives=5 is dropped because the command line has lives=6, bonus=1000 of the first file wins
    // over 1500 of the second, and coininfo comes from the second. Only what is still open is
    // added, as one -dip at the end; a differing lives there would be refused as given twice.
    EXPECT_EQ(with_settings(a.argc(), a.v(), files),
              (std::vector<std::string>{"kavrel", "invaders", "-dip", "lives=6", "-dip", "bonus=1000,coininfo=off"}));
    Args none({"kavrel", "invaders"});
    // With nothing to add no -dip is added either, since one without settings after it is an
    // error.
    EXPECT_EQ(with_settings(none.argc(), none.v(), {{}, {}}), (std::vector<std::string>{"kavrel", "invaders"}));
}

TEST(DipListing, OneLineASettingWithItsValuesDefaultAndValueInForce)
{
    std::vector<DipChoice> chosen;
    ASSERT_EQ(read_dips("invaders", "lives=5", chosen), "");
    // The text is compared whole, so the column widths and line ends are checked too. Only lives
    // was chosen, so only there do the default and the value in force differ.
    EXPECT_EQ(dip_listing("invaders", chosen, false),
              "Operator settings of invaders (-dip NAME=VALUE[,NAME=VALUE...]):\r\n"
              "  name      values     default  in force  what\r\n"
              "  lives     3 4 5 6    3        5         bases at the start\r\n"
              "  bonus     1500 1000  1500     1500      an extra base at this score\r\n"
              "  coininfo  on off     on       on        coin information in the attract mode\r\n");
    EXPECT_EQ(dip_listing("pong", {}, false), "pong has no operator settings.\r\n");
    const std::string seawolf = dip_listing("seawolf", {}, false);
    EXPECT_NE(seawolf.find("(they are read on the game's own board: with -board)\r\n"), std::string::npos);
    EXPECT_NE(seawolf.find("selftest*"), std::string::npos);
    // The last argument tells whether the own board is in use; when it is, the hint about -board
    // is left out.
    EXPECT_EQ(dip_listing("seawolf", {}, true).find("with -board"), std::string::npos);
}

}  // namespace
