/*
 * Translates keyboard keys into the key codes a game reads, so that its actions can sit on other
 * keys. Text such as fire=space is read into a KeyBinding; game_actions lists a game's actions on
 * their own keys, bind_keys lays the bindings over them and refuses a shared key, and use_key_map
 * turns the result into two lookup tables. One table goes from a code to the keys that hold it,
 * for reads of held keys; the other goes from a key to its code, for presses and typed keys. Both
 * are file-wide state and have to agree, so they are filled together.
 */
#include "host/key_map.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>

#include "catalogue/files.h"
#include "catalogue/game_keys.h"
#include "drivers/8080bw/controls.h"

namespace {

// ---- Key names: one table, for reading and for printing --------------------------------------

struct NamedKey {
    int key;
    // Compared exactly, so a name in upper case is not found.
    const char *name;
};

// clang-format off
constexpr NamedKey kKeyNames[] = {
    {KEY_A, "a"}, {KEY_B, "b"}, {KEY_C, "c"}, {KEY_D, "d"}, {KEY_E, "e"}, {KEY_F, "f"}, {KEY_G, "g"},
    {KEY_H, "h"}, {KEY_I, "i"}, {KEY_J, "j"}, {KEY_K, "k"}, {KEY_L, "l"}, {KEY_M, "m"}, {KEY_N, "n"},
    {KEY_O, "o"}, {KEY_P, "p"}, {KEY_Q, "q"}, {KEY_R, "r"}, {KEY_S, "s"}, {KEY_T, "t"}, {KEY_U, "u"},
    {KEY_V, "v"}, {KEY_W, "w"}, {KEY_X, "x"}, {KEY_Y, "y"}, {KEY_Z, "z"},
    {KEY_0, "0"}, {KEY_1, "1"}, {KEY_2, "2"}, {KEY_3, "3"}, {KEY_4, "4"}, {KEY_5, "5"}, {KEY_6, "6"},
    {KEY_7, "7"}, {KEY_8, "8"}, {KEY_9, "9"},
    {KEY_0_PAD, "pad0"}, {KEY_1_PAD, "pad1"}, {KEY_2_PAD, "pad2"}, {KEY_3_PAD, "pad3"}, {KEY_4_PAD, "pad4"},
    {KEY_5_PAD, "pad5"}, {KEY_6_PAD, "pad6"}, {KEY_7_PAD, "pad7"}, {KEY_8_PAD, "pad8"}, {KEY_9_PAD, "pad9"},
    {KEY_F1, "f1"}, {KEY_F2, "f2"}, {KEY_F3, "f3"}, {KEY_F4, "f4"}, {KEY_F5, "f5"}, {KEY_F6, "f6"},
    {KEY_F7, "f7"}, {KEY_F8, "f8"}, {KEY_F9, "f9"}, {KEY_F10, "f10"}, {KEY_F11, "f11"}, {KEY_F12, "f12"},
    {KEY_ESC, "escape"}, {KEY_TILDE, "tilde"}, {KEY_MINUS, "minus"}, {KEY_EQUALS, "equals"},
    {KEY_BACKSPACE, "backspace"}, {KEY_TAB, "tab"}, {KEY_OPENBRACE, "openbrace"},
    {KEY_CLOSEBRACE, "closebrace"}, {KEY_ENTER, "enter"}, {KEY_COLON, "semicolon"}, {KEY_QUOTE, "quote"},
    {KEY_BACKSLASH, "backslash"}, {KEY_BACKSLASH2, "backslash2"}, {KEY_COMMA, "comma"},
    {KEY_STOP, "period"}, {KEY_SLASH, "slash"}, {KEY_SPACE, "space"}, {KEY_INSERT, "insert"},
    {KEY_DEL, "delete"}, {KEY_HOME, "home"}, {KEY_END, "end"}, {KEY_PGUP, "pgup"}, {KEY_PGDN, "pgdn"},
    {KEY_LEFT, "left"}, {KEY_RIGHT, "right"}, {KEY_UP, "up"}, {KEY_DOWN, "down"},
    {KEY_SLASH_PAD, "padslash"}, {KEY_ASTERISK, "padstar"}, {KEY_MINUS_PAD, "padminus"},
    {KEY_PLUS_PAD, "padplus"}, {KEY_DEL_PAD, "paddel"}, {KEY_ENTER_PAD, "padenter"},
    {KEY_PRTSCR, "prtscr"}, {KEY_PAUSE, "pause"},
    {KEY_LSHIFT, "lshift"}, {KEY_RSHIFT, "rshift"}, {KEY_LCONTROL, "lcontrol"}, {KEY_RCONTROL, "rcontrol"},
    {KEY_ALT, "alt"}, {KEY_ALTGR, "altgr"}, {KEY_LWIN, "lwin"}, {KEY_RWIN, "rwin"}, {KEY_MENU, "menu"},
    {KEY_SCRLOCK, "scrlock"}, {KEY_NUMLOCK, "numlock"}, {KEY_CAPSLOCK, "capslock"},
};
// clang-format on

// ---- Action names ---------------------------------------------------------------------------

// An action by the key code a game reads for it, in the order the listing gives them.
struct NamedAction {
    const char *name;
    // Also the action's identity in the map: moving its keys leaves this code as it is.
    int code;
};

// The games on a board: each player's keys (controls.h; player one's without a prefix), the
// coin, the start buttons, the common board's tilt and port 4's extra bit, and the system keys.
// clang-format off
constexpr NamedAction kBoardActions[] = {
    {"up", kPlayerOne.up}, {"down", kPlayerOne.down}, {"left", kPlayerOne.left}, {"right", kPlayerOne.right},
    {"fire", kPlayerOne.fire}, {"second", kPlayerOne.second}, {"raise", kPlayerOne.raise}, {"lower", kPlayerOne.lower},
    {"p2_up", kPlayerTwo.up}, {"p2_down", kPlayerTwo.down}, {"p2_left", kPlayerTwo.left}, {"p2_right", kPlayerTwo.right},
    {"p2_fire", kPlayerTwo.fire}, {"p2_second", kPlayerTwo.second}, {"p2_raise", kPlayerTwo.raise},
    {"p2_lower", kPlayerTwo.lower},
    {"p3_up", kPlayerThree.up}, {"p3_down", kPlayerThree.down}, {"p3_left", kPlayerThree.left},
    {"p3_right", kPlayerThree.right}, {"p3_fire", kPlayerThree.fire}, {"p3_second", kPlayerThree.second},
    {"p3_raise", kPlayerThree.raise}, {"p3_lower", kPlayerThree.lower},
    {"p4_up", kPlayerFour.up}, {"p4_down", kPlayerFour.down}, {"p4_left", kPlayerFour.left},
    {"p4_right", kPlayerFour.right}, {"p4_fire", kPlayerFour.fire}, {"p4_second", kPlayerFour.second},
    {"p4_raise", kPlayerFour.raise}, {"p4_lower", kPlayerFour.lower},
    {"coin", kCoinKey},
    {"start", kPlayerOne.start}, {"p2_start", kPlayerTwo.start}, {"p3_start", kPlayerThree.start},
    {"p4_start", kPlayerFour.start},
    {"tilt", kKeyT}, {"port4_bit", kKeyG},
};
// The system keys of a running board (host/msdos.h), in the order its poll tests them.
constexpr NamedAction kSystemActions[] = {
    {"pause", KEY_P}, {"quit", KEY_ESC}, {"snapshot", KEY_F12}, {"save_state", KEY_F5}, {"load_state", KEY_F6},
};
// The paddle games, by side: the paddle (pongdbls' outer one, hockeytv's forward) and
// pongdbls' inner one; the right side's keys differ between the games. Then the start key and
// Escape, typed to end a match.
constexpr NamedAction kPaddleActions[] = {
    {"left_up", KEY_W}, {"left_down", KEY_S}, {"left_inner_up", KEY_Y}, {"left_inner_down", KEY_H},
    {"right_up", KEY_8_PAD}, {"right_up", KEY_UP}, {"right_down", KEY_2_PAD}, {"right_down", KEY_DOWN},
    {"right_inner_up", KEY_P}, {"right_inner_down", KEY_COLON},
    {"start", KEY_1}, {"quit", KEY_ESC},
};
// clang-format on

// "p1_fire" is "fire".
std::string_view canonical(std::string_view name)
{
    // The length test leaves a bare "p1_" alone instead of making it an empty name. Only one
    // prefix goes, so "p1_p1_fire" becomes "p1_fire", which no table holds.
    if (name.starts_with("p1_") && name.size() > 3)
        name.remove_prefix(3);
    return name;
}

// The result is a view into the caller's text, so it lives no longer than that text does.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// ---- The map in use ---------------------------------------------------------------------------

struct Sources {
    uint8_t count = 0;
    // Only the first `count` entries mean anything; mapped_key_held reads no further.
    uint8_t keys[kMostKeysPerAction] = {};
};

// mapped_key_held does not look at this flag: without a map its table is empty or out of date, so
// its callers ask key_map_in_use first.
bool in_use = false;
Sources sources[KEY_MAX];      // by code: the keyboard keys that hold it
uint8_t code_of[KEY_MAX];      // by keyboard key: the code it holds, 0 for none
// One shared buffer: the pointer mapped_key_table returns shows new contents after the next call.
char mapped_table[KEY_MAX];    // the paddle games' table of held codes

// Code 0 is left out because it means "no key" throughout.
bool valid(int key)
{
    return key > 0 && key < KEY_MAX;
}

}  // namespace

const char *key_name(int key)
{
    for (const NamedKey &k : kKeyNames)
        if (k.key == key)
            return k.name;
    return nullptr;
}

// 0 can stand for "not found" because no key in the table has that code.
int key_by_name(std::string_view name)
{
    for (const NamedKey &k : kKeyNames)
        if (name == k.name)
            return k.key;
    return 0;
}

std::vector<std::string> key_names()
{
    std::vector<std::string> names;
    for (const NamedKey &k : kKeyNames)
        names.emplace_back(k.name);
    return names;
}

// Looks through the tables of both kinds of game, so a name can pass here that the game being
// started lacks; bind_keys then finds no action for it and skips it.
bool is_action_name(std::string_view name)
{
    name = canonical(name);
    for (auto table : {std::span<const NamedAction>(kBoardActions), std::span<const NamedAction>(kSystemActions),
                       std::span<const NamedAction>(kPaddleActions)})
        for (const NamedAction &a : table)
            if (name == a.name)
                return true;
    return false;
}

// For "p1_fire = space, space" the action is trimmed and made "fire", and the second space is
// dropped, leaving one key. When a problem is returned, `binding` may already hold the action and
// some keys, so it is not to be used.
std::string read_key_binding(std::string_view text, KeyBinding &binding)
{
    binding = KeyBinding{};
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return "a key line names an action and its keys, as in key fire=lcontrol";
    const std::string_view action = trimmed(text.substr(0, equals));
    if (!is_action_name(action))
        return "unknown action '" + name_for_message(action) + "'";
    binding.action = canonical(action);
    std::string_view list = text.substr(equals + 1);
    // Tested before the loop so that "fire=" gets a message about missing keys rather than one
    // about an empty key name.
    if (trimmed(list).empty())
        return "the action " + binding.action + " needs at least one key, as in " + binding.action + "=space";
    while (true) {
        const size_t comma = list.find(',');
        // Without a comma the length is npos, and substr then takes all that is left.
        const std::string_view name = trimmed(list.substr(0, comma));
        const int key = key_by_name(name);
        // A comma at the end, as in "fire=a,", leaves an empty last name and ends up here.
        if (!key)
            return name.empty() ? "an empty key name in the keys of the action " + binding.action
                                : "unknown key '" + name_for_message(name) + "'";
        if (std::find(binding.keys.begin(), binding.keys.end(), key) == binding.keys.end())
            binding.keys.push_back(key);
        // Counted after repeats are dropped, so it is the ninth different key that is refused.
        if (binding.keys.size() > kMostKeysPerAction)
            return "the action " + binding.action + " has more than " + std::to_string(kMostKeysPerAction) + " keys";
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return "";
}

// Each key needs a name in kKeyNames: key_name gives nullptr for others, which cannot be appended.
std::string binding_text(const KeyBinding &binding)
{
    std::string text = binding.action + "=";
    for (size_t i = 0; i < binding.keys.size(); i++)
        text.append(i ? "," : "").append(key_name(binding.keys[i]));
    return text;
}

std::vector<Action> game_actions(const GameKeys &game)
{
    std::vector<Action> actions;
    auto add_from = [&](std::span<const NamedAction> table) {
        // Only codes the game reads become actions. This also chooses between the two right_up
        // rows: a game that reads KEY_UP but not KEY_8_PAD gets the KEY_UP one.
        for (const NamedAction &a : table)
            if (std::find(game.keys.begin(), game.keys.end(), a.code) != game.keys.end())
                actions.push_back({a.name, a.code, {a.code}});
    };
    if (game.paddle) {
        add_from(kPaddleActions);
    } else {
        add_from(kBoardActions);
        // Added without looking at the game's own keys, because it is the host's poll that reads
        // these and not the game.
        for (const NamedAction &a : kSystemActions)
            actions.push_back({a.name, a.code, {a.code}});
    }
    return actions;
}

// A binding replaces an action's whole key list, so the last one for an action wins. When a clash
// is returned, `actions` has already been changed.
std::string bind_keys(std::string_view game, std::vector<Action> &actions, std::span<const KeyBinding> bindings)
{
    for (const KeyBinding &b : bindings)
        for (Action &a : actions)
            if (b.action == a.name)
                a.keys = b.keys;
    // Checked only once every binding is in place, so two actions can swap keys. Keys left at
    // their defaults count too: fire=p clashes with pause unless pause is moved as well.
    for (size_t i = 0; i < actions.size(); i++)
        for (size_t j = i + 1; j < actions.size(); j++)
            for (int key : actions[i].keys)
                if (std::find(actions[j].keys.begin(), actions[j].keys.end(), key) != actions[j].keys.end())
                    return "the key " + std::string(key_name(key)) + " is given to both " + actions[i].name + " and " +
                           actions[j].name + " of " + std::string(game);
    return "";
}

std::string key_listing(const std::vector<Action> &actions)
{
    std::string out;
    for (const Action &a : actions)
        out += "key " + binding_text({a.name, a.keys}) + "\r\n";
    return out;
}

// Say fire has code A and is moved to key B. Code A is then held by B alone, and key B stands for
// A. Key A stands for nothing unless another action lists it, and code B, if it is no action, is
// left without a key.
void use_key_map(const std::vector<Action> &actions)
{
    // Codes that are actions keep their action's keys only; the rest keep their own key unless
    // an action has taken it.
    bool is_action[KEY_MAX] = {};
    bool taken[KEY_MAX] = {};
    // Both marks must be complete before the next loop, since a later action may take a key that
    // an earlier code would otherwise keep.
    for (const Action &a : actions) {
        if (valid(a.code))
            is_action[a.code] = true;
        for (int key : a.keys)
            if (valid(key))
                taken[key] = true;
    }
    for (int c = 0; c < KEY_MAX; c++) {
        sources[c] = Sources{};
        code_of[c] = 0;
        if (c > 0 && !is_action[c] && !taken[c]) {
            sources[c].keys[sources[c].count++] = static_cast<uint8_t>(c);
            code_of[c] = static_cast<uint8_t>(c);
        }
    }
    // A key listed by two actions would hold both codes but stand for only the later one in
    // code_of; bind_keys refuses such lists beforehand.
    for (const Action &a : actions) {
        if (!valid(a.code))
            continue;
        for (int key : a.keys) {
            // `keys` has a fixed size, so keys beyond its end are dropped instead of written past
            // it.
            if (!valid(key) || sources[a.code].count == kMostKeysPerAction)
                continue;
            sources[a.code].keys[sources[a.code].count++] = static_cast<uint8_t>(key);
            code_of[key] = static_cast<uint8_t>(a.code);
        }
    }
    // Start-up calls this before the keyboard is installed, so the tables are complete before the
    // keyboard handler first looks up a key.
    in_use = true;
}

void forget_key_map()
{
    in_use = false;
}

bool key_map_in_use()
{
    return in_use;
}

int mapped_key_held(int code, const volatile char *keyboard)
{
    if (!valid(code))
        return 0;
    const Sources &s = sources[code];
    // The entry is read once into `held`, because Allegro may change the table between a test and
    // a second read.
    for (unsigned i = 0; i < s.count; i++)
        if (const char held = keyboard[s.keys[i]])
            return held;
    return 0;
}

const volatile char *mapped_key_table(const volatile char *keyboard)
{
    for (int c = 0; c < KEY_MAX; c++)
        mapped_table[c] = static_cast<char>(mapped_key_held(c, keyboard));
    return mapped_table;
}

// Without a map the key comes back unchanged, even one out of range; with a map such a key gives
// 0.
int code_of_key(int key)
{
    if (!in_use)
        return key;
    return valid(key) ? code_of[key] : 0;
}

int mapped_typed_key(int typed)
{
    // If key 5 stands for code 3, 0x0565 becomes 0x0365. A key that stands for nothing gives
    // 0x0065: the character stays and only the key part is cleared.
    return (code_of_key(typed >> 8) << 8) | (typed & 0xFF);
}
