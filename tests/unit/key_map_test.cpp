// Keys moved to other keys: settings lines and -key words, through the settings files and the
// options, to the port values the games read with keyboard keys held (Allegro's key table), the
// system keys, the paddle games' key table and typed keys, and the key presses too short to be
// seen held.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/driver.h"
#include "catalogue/game_keys.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/boards.h"
#include "fake_clock.h"
#include "host/key_map.h"
#include "host/keytaps.h"
#include "host/msdos.h"
#include "host/options.h"
#include "host/settings.h"
#include "machine/front_end.h"
#include "support.h"

namespace {

// The common board's input bytes of most games: coin 0x01, fire 0x10, the starts 0x04 and
// 0x02, Left 0x20 and Right 0x40 (on port 4 the other way round), the tilt 0x04, G 0x08.
constexpr uint8_t kInputs[22] = {0, 0x01, 0x10, 0, 0, 0, 0x04, 0x02, 0x20, 0x40, 0, 0, 0x04, 0x08};

struct SaveCalls {
    static inline int saves = 0;
    static void save() { saves++; }
    static void load() {}
};

class KeyMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_allegro_state();
        RAM = static_cast<uint8_t *>(calloc(0x10000, 1));
        driver = static_cast<Driver *>(calloc(1, sizeof(Driver)));
        memcpy(driver->inputs, kInputs, sizeof kInputs);
        driver->save = SaveCalls::save;
        driver->load = SaveCalls::load;
        forget_taps();
    }
    void TearDown() override
    {
        forget_key_map();
        host_options = HostOptions{};
        run_on_own_board(nullptr);
        free(RAM);
        RAM = nullptr;
        free(driver);
        driver = nullptr;
    }

    // Applies the settings files (the working directory's, then the user's) and the command line
    // as a start does, and puts the keys in force for the game into use. Returns the problem.
    static std::string apply(const std::vector<std::string> &files, std::vector<std::string> args)
    {
        args.insert(args.begin(), "kavrel");
        std::vector<std::vector<Setting>> parsed;
        for (size_t i = 0; i < files.size(); i++) {
            std::vector<Setting> settings;
            const std::string problem =
                parse_settings(files[i], i == 0 ? "kavrel.ini" : "user.ini", args[1], settings);
            if (!problem.empty())
                return problem;
            parsed.push_back(settings);
        }
        Args given(args);
        std::vector<std::string> words = with_settings(given.argc(), given.v(), parsed);
        Args effective(words);
        if (!read_host_options(effective.argc(), effective.v()))
            return "the options were refused";
        std::vector<Action> actions;
        std::string problem = keys_in_force(args[1].c_str(), host_options.board, actions);
        if (problem.empty() && !host_options.keys.empty())
            use_key_map(actions);
        return problem;
    }

    static void hold_only(std::initializer_list<int> keys)
    {
        for (int k = 0; k < KEY_MAX; k++)
            key[k] = 0;
        for (int k : keys)
            key[k] = 1;
    }
};

// What a port reads with some keyboard keys held.
struct Read {
    std::vector<int> held;
    uint8_t value;
};

struct PortCase {
    const char *what;
    std::vector<std::string> files;  // the working directory's settings file, then the user's
    std::vector<std::string> args;   // the game and the options
    uint8_t port;
    std::vector<Read> reads;
};

const PortCase kPortCases[] = {
    {"no key lines: the keys as they always were", {"scale 2\n"}, {"invaders"}, 1,
     {{{}, 0x81}, {{KEY_SPACE}, 0x91}, {{KEY_LCONTROL}, 0x81}, {{KEY_3}, 0x80}}},
    {"fire moved: left Ctrl fires, Space no longer does", {"key fire=lcontrol\n"}, {"invaders"}, 1,
     {{{KEY_LCONTROL}, 0x91}, {{KEY_SPACE}, 0x81}, {{}, 0x81}, {{KEY_LEFT}, 0xA1}}},
    {"several keys for one action", {"key fire=lcontrol, x ,space\n"}, {"invaders"}, 1,
     {{{KEY_LCONTROL}, 0x91}, {{KEY_X}, 0x91}, {{KEY_SPACE}, 0x91}, {{KEY_Z}, 0x81}}},
    {"the coin moved to 5", {"key coin=5\n"}, {"invaders"}, 1, {{{KEY_5}, 0x80}, {{KEY_3}, 0x81}}},
    {"two actions swap their keys", {"key fire=1\nkey start=space\n"}, {"invaders"}, 1,
     {{{KEY_1}, 0x91}, {{KEY_SPACE}, 0x85}}},
    {"the moves on port 4, paired the other way round", {"key left=a\nkey right=d\n"}, {"invaders"}, 4,
     {{{KEY_A}, 0xC1}, {{KEY_D}, 0xA1}, {{KEY_LEFT}, 0x81}, {{KEY_RIGHT}, 0x81}}},
    {"the tilt moved", {"key tilt=y\n"}, {"invaders"}, 2, {{{KEY_Y}, 0x04}, {{KEY_T}, 0x00}}},
    {"port 4's extra bit moved", {"key port4_bit=h\n"}, {"invaders"}, 4, {{{KEY_H}, 0x89}, {{KEY_G}, 0x81}}},
    {"p1_ names player one's action", {"key p1_fire=x\n"}, {"invaders"}, 1, {{{KEY_X}, 0x91}, {{KEY_SPACE}, 0x81}}},
    {"the game's section over the lines above it", {"key fire=x\n[invaders]\nkey fire=y\n"}, {"invaders"}, 1,
     {{{KEY_Y}, 0x91}, {{KEY_X}, 0x81}}},
    {"another game's section does not count", {"key fire=x\n[lrescue]\nkey fire=y\n"}, {"invaders"}, 1,
     {{{KEY_X}, 0x91}, {{KEY_Y}, 0x81}}},
    {"a later line replaces an earlier one", {"key fire=x\nkey fire=y\n"}, {"invaders"}, 1,
     {{{KEY_Y}, 0x91}, {{KEY_X}, 0x81}}},
    {"the working directory's file over the user's", {"key fire=x\n", "key fire=y\nkey coin=c\n"}, {"invaders"}, 1,
     {{{KEY_X}, 0x91}, {{KEY_Y}, 0x81}, {{KEY_C}, 0x80}}},
    {"-key over the files", {"key fire=x\n"}, {"invaders", "-key", "fire=y"}, 1, {{{KEY_Y}, 0x91}, {{KEY_X}, 0x81}}},
    {"a paddle game's action in the global lines passes over invaders", {"key right_up=space\nkey fire=x\n"},
     {"invaders"}, 1, {{{KEY_X}, 0x91}, {{KEY_SPACE}, 0x81}}},
    // gunfight's own board: IN 1 is the right gunman, b7 fire; the gun level reads 0x30.
    {"a player-two key on an own board", {"key p2_fire=rcontrol\n"}, {"gunfight", "-board"}, 1,
     {{{KEY_RCONTROL}, 0xB0}, {{KEY_LCONTROL}, 0x30}, {{KEY_W}, 0x31}}},
    {"a player-one key on an own board", {"key up=i\n"}, {"gunfight", "-board"}, 0,
     {{{KEY_I}, 0x31}, {{KEY_UP}, 0x30}}},
};

TEST_F(KeyMap, SettingsLinesGiveThePortsTheirKeys)
{
    for (const PortCase &c : kPortCases) {
        SCOPED_TRACE(c.what);
        forget_key_map();
        run_on_own_board(nullptr);
        ASSERT_EQ(apply(c.files, c.args), "");
        const bool own = host_options.board && board_of(c.args[0].c_str());
        if (own)
            run_on_own_board(board_of(c.args[0].c_str()));
        for (const Read &r : c.reads) {
            hold_only({});
            for (int k : r.held)
                key[k] = 1;
            const uint8_t value = own ? doin_own_board(c.port) : doin_invaders(c.port);
            EXPECT_EQ(value, r.value) << "port " << int(c.port) << ", key " << (r.held.empty() ? 0 : r.held[0]);
        }
    }
}

TEST_F(KeyMap, AMovedSystemKeyActsAndItsOldKeyDoesNot)
{
    FakeClock clock;
    ASSERT_EQ(apply({"key save_state=f9\nkey snapshot=f11\n"}, {"invaders"}), "");
    struct Case {
        int held;
        int saves;
    };
    for (const Case c : {Case{KEY_F9, 1}, Case{KEY_F5, 0}, Case{KEY_F6, 0}}) {
        hold_only({});
        sys_interrupt();  // every key up
        hold_only({c.held});
        SaveCalls::saves = 0;
        sys_interrupt();
        EXPECT_EQ(SaveCalls::saves, c.saves) << c.held;
    }
    hold_only({KEY_F11});
    EXPECT_NE(get_keyboard(KEY_F12), 0);
    hold_only({KEY_F12});
    EXPECT_EQ(get_keyboard(KEY_F12), 0);
    hold_only({});
}

TEST_F(KeyMap, APaddleGamesKeyTableAndTypedKeysFollowTheMap)
{
    struct Case {
        const char *game;
        const char *line;
        int pressed;   // a keyboard key
        int reads;     // the code that reads as held
        int not_read;  // the code whose keys moved away
    };
    const Case cases[] = {
        {"pong", "key right_up=i\n", KEY_I, KEY_8_PAD, KEY_8_PAD},
        {"hockeytv", "key right_up=i\n", KEY_I, KEY_UP, KEY_UP},
        {"pongdbls", "key left_inner_down=b\n", KEY_B, KEY_H, KEY_H},
        {"pong", "key start=enter\n", KEY_ENTER, KEY_1, KEY_1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.game) + ": " + c.line);
        forget_key_map();
        ASSERT_EQ(apply({c.line}, {c.game}), "");
        hold_only({c.pressed});
        EXPECT_NE(front_end.key_table()[c.reads], 0);
        hold_only({c.not_read});
        EXPECT_EQ(front_end.key_table()[c.not_read], 0);
    }
    // Escape typed ends a match: with quit moved, Q typed stands for Escape, and Escape for none.
    forget_key_map();
    ASSERT_EQ(apply({"key quit=q\n"}, {"pong"}), "");
    EXPECT_EQ(mapped_typed_key((KEY_Q << 8) | 'q'), (KEY_ESC << 8) | 'q');
    EXPECT_EQ(mapped_typed_key((KEY_ESC << 8) | 27) >> 8, 0);
    EXPECT_EQ(mapped_typed_key((KEY_Z << 8) | 'z'), (KEY_Z << 8) | 'z');
}

TEST_F(KeyMap, ATapOfAMovedKeyIsReadAsItsAction)
{
    FakeClock clock;
    ASSERT_EQ(apply({"key fire=lcontrol\n"}, {"invaders"}), "");
    report_taps();
    hold_only({});
    // Left Ctrl down and up between two reads: Space's code reads as held once.
    keyboard_lowlevel_callback(KEY_LCONTROL);
    keyboard_lowlevel_callback(KEY_LCONTROL | 0x80);
    EXPECT_NE(get_keyboard(KEY_SPACE), 0);
    EXPECT_EQ(get_keyboard(KEY_LCONTROL), 0);
    // A tap of Space is no longer fire.
    clock.now += kSecond;
    forget_taps();
    keyboard_lowlevel_callback(KEY_SPACE);
    keyboard_lowlevel_callback(KEY_SPACE | 0x80);
    EXPECT_EQ(get_keyboard(KEY_SPACE), 0);
    keyboard_lowlevel_callback = nullptr;
}

TEST_F(KeyMap, BadLinesAndKeysGivenTwiceAreRefusedWithOneLine)
{
    struct Case {
        const char *what;
        std::vector<std::string> files;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {"an unknown action", {"sound\nkey fyre=space\n"}, {"invaders"}, "kavrel.ini:2: unknown action 'fyre'."},
        {"an unknown key", {"[invaders]\nkey fire=ctrl\n"}, {"invaders"}, "kavrel.ini:2: unknown key 'ctrl'."},
        {"an upper-case key name", {"key fire=LControl\n"}, {"invaders"}, "kavrel.ini:1: unknown key 'LControl'."},
        {"no keys", {"key fire=\n"}, {"invaders"},
         "kavrel.ini:1: the action fire needs at least one key, as in fire=space."},
        {"an empty key in the list", {"key fire=a,,b\n"}, {"invaders"},
         "kavrel.ini:1: an empty key name in the keys of the action fire."},
        {"no action", {"key lcontrol\n"}, {"invaders"},
         "kavrel.ini:1: a key line names an action and its keys, as in key fire=lcontrol."},
        {"nothing at all", {"key\n"}, {"invaders"},
         "kavrel.ini:1: key needs an action and its keys, as in key fire=lcontrol."},
        {"a bad line in another game's section", {"[pong]\nkey up=nokey\n"}, {"invaders"},
         "user.ini:2: unknown key 'nokey'."},
        {"a key given to two actions, one a default", {"key fire=lcontrol\n"}, {"gunfight", "-board"},
         "the key lcontrol is given to both fire and p2_fire of gunfight"},
        {"a key given to a game's action and a system key", {"key coin=p\n"}, {"invaders"},
         "the key p is given to both coin and pause of invaders"},
        {"two actions given one key", {"key fire=x\nkey start=x\n"}, {"invaders"},
         "the key x is given to both fire and start of invaders"},
        {"a key of a paddle game", {"key left_up=pad8\n"}, {"pong"},
         "the key pad8 is given to both left_up and right_up of pong"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> files = c.files;
        if (c.message.starts_with("user.ini"))
            files.insert(files.begin(), "");
        EXPECT_EQ(apply(files, c.args), c.message);
        forget_key_map();
    }
}

TEST_F(KeyMap, AKeySharedOnlyByActionsOfDifferentGamesIsFine)
{
    // Left Ctrl is player two's fire on gunfight's own board, and nothing on the Space Invaders
    // board; pad8 is a paddle's key in pong, and player four's up on checkmat's own board.
    EXPECT_EQ(apply({"key fire=lcontrol\n"}, {"invaders"}), "");
    forget_key_map();
    EXPECT_EQ(apply({"key fire=lcontrol\n"}, {"gunfight"}), "");  // on the Space Invaders board
    forget_key_map();
    EXPECT_EQ(apply({"key start=pad8\n"}, {"invaders"}), "");
    forget_key_map();
    EXPECT_NE(apply({"key start=pad8\n"}, {"checkmat", "-board"}), "");
}

TEST_F(KeyMap, EveryGameHasANameForEachKeyItReadsAndNoKeyTwice)
{
    for (int i = 0; i < gameCount; i++) {
        for (bool own : {false, true}) {
            const GameKeys g = keys_read_by(gameList[i].name, own && board_of(gameList[i].name));
            ASSERT_TRUE(g.found);
            std::vector<Action> actions = game_actions(g);
            for (int k : g.keys) {
                bool named = false;
                for (const Action &a : actions)
                    named = named || a.code == k;
                EXPECT_TRUE(named) << gameList[i].name << " key " << k;
            }
            EXPECT_EQ(bind_keys(gameList[i].name, actions, {}), "") << gameList[i].name;
        }
    }
}

TEST_F(KeyMap, TheListingIsWhatASettingsFileTakes)
{
    std::vector<Action> actions;
    ASSERT_EQ(apply({"key fire=lcontrol,space\n"}, {"invaders"}), "");
    ASSERT_EQ(keys_in_force("invaders", false, actions), "");
    const std::string listing = key_listing(actions);
    EXPECT_EQ(listing,
              "key left=left\r\nkey right=right\r\nkey fire=lcontrol,space\r\nkey coin=3\r\nkey start=1\r\n"
              "key p2_start=2\r\nkey tilt=t\r\nkey port4_bit=g\r\nkey pause=p\r\nkey quit=escape\r\n"
              "key snapshot=f12\r\nkey save_state=f5\r\nkey load_state=f6\r\n");
    // Read back, every line gives the same keys.
    for (const Action &a : actions) {
        KeyBinding b;
        ASSERT_EQ(read_key_binding(binding_text({a.name, a.keys}), b), "");
        EXPECT_EQ(b.keys, a.keys) << a.name;
    }
    // Every key name reads back as its key.
    for (const std::string &name : key_names())
        EXPECT_STREQ(key_name(key_by_name(name)), name.c_str());
}

}  // namespace
