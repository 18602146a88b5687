// Keys moved to other keys ("key fire=lcontrol" in a settings file, or -key on the command
// line). A game goes on reading the key codes it always read (machine/keys.h); each of them is
// an action, named here ("fire", "coin", "p2_left", "pause", "left_up"). Moving an action's keys
// makes the keyboard keys listed, and only those, hold its code: the program's lowest key layer
// (get_keyboard's read of Allegro's key table, the key presses too short to be seen held, the
// paddle games' key table and typed keys) reads the keyboard through the map. A joystick still
// holds the codes themselves (host/joystick.h). Without a map the keyboard is read as it is.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct GameKeys;

// The most keys one action may have.
constexpr size_t kMostKeysPerAction = 8;

// A key's name ("lcontrol", "pad8", "f12"), lower case, as printed on the key; nullptr for a
// key code without one.
const char *key_name(int key);
// The key code of a name, or 0.
int key_by_name(std::string_view name);
// Every key name, in the order of the key codes.
std::vector<std::string> key_names();

// Whether some game has an action of this name ("p1_" may stand before player one's).
bool is_action_name(std::string_view name);

// One action's keys, as a line gives them: "fire=lcontrol,space".
struct KeyBinding {
    std::string action;      // its canonical name: "fire", also for "p1_fire"
    std::vector<int> keys;   // key codes, each once, in the order given
    bool operator==(const KeyBinding &) const = default;
};

// Reads "ACTION=KEY[,KEY...]" (blanks around the names are allowed). Returns "" or the problem,
// to end a sentence: an unknown action or key name, no keys, more than kMostKeysPerAction.
std::string read_key_binding(std::string_view text, KeyBinding &binding);
// The binding as a line gives it: "fire=lcontrol,space".
std::string binding_text(const KeyBinding &binding);

// One action of the game in force: its name, the key code the game reads, and the keyboard
// keys that hold it.
struct Action {
    const char *name;
    int code;
    std::vector<int> keys;
};

// The actions of a game (catalogue/game_keys.h): the keys it reads, and for a game on a board
// the system keys (pause, quit, snapshot, save_state, load_state), in a fixed order: each
// player's moves and buttons, the coin, the start buttons, the board's other keys, the system
// keys (a paddle game: the left paddles, the right paddles, start, quit). Each holds its own key.
std::vector<Action> game_actions(const GameKeys &game);

// Gives the actions the bindings' keys (a binding for an action the game does not have is
// passed over). Returns "" or one line (without its end) when a keyboard key ends up with two
// of the game's actions: "the key lcontrol is given to both fire and p2_fire of gunfight".
std::string bind_keys(std::string_view game, std::vector<Action> &actions, std::span<const KeyBinding> bindings);

// The "-showkeys" listing: a line "key ACTION=KEY[,KEY...]" for each action, in order.
std::string key_listing(const std::vector<Action> &actions);

// The translation. Once used, a code is held while any of its action's keys is held; a code
// that is no action of the game is held by its own key, unless an action has taken that key.
void use_key_map(const std::vector<Action> &actions);
void forget_key_map();  // back to the keyboard as it is (for tests)
bool key_map_in_use();
// Whether code `code` is held, by the map, in a table of held keyboard keys like Allegro's key
// table (the value of the first held key, 0 when none).
int mapped_key_held(int code, const volatile char *keyboard);
// The table of held codes by the map, filled anew from `keyboard` at each call.
const volatile char *mapped_key_table(const volatile char *keyboard);
// The code a keyboard key stands for, 0 for none (its action has other keys now).
int code_of_key(int key);
// A typed key (readkey's code: the key in bits 8 and up, the character below) with its key
// replaced by the code it stands for.
int mapped_typed_key(int typed);
