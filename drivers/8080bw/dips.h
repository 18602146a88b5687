// The operator settings: the switches with which the arcade operator chose the lives, the bonus,
// the coinage, the game time or the language of a game ("-dip", "-dips", a settings file's
// "dip" line, the libretro core's options). Each game's settings are rows of data: a name, the
// input port and the bits of its field, the values with what they mean, and the value the field
// has when no setting is given (the port's value at rest, so that a game given no setting runs
// exactly as it always has). A bit whose meaning is not known is never offered and keeps its
// value at rest.
//
// Names and values are short, lower case and the same for every game where the meaning is the
// same: lives, bonus, coinage (2c1c: 2 coins 1 credit), price (credits per player: 1/2 is one
// credit for one player and two for two), time (seconds unless said), language, extend, mode.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One value of a setting: as the game shows it, and the field's bits for it.
struct DipValue {
    const char *shown;
    uint8_t field;      // the field's value, its lowest bit at the mask's lowest bit
    bool mode = false;  // not a way to play but a test or service screen the operator can choose
};

// One setting of one game.
struct Dip {
    const char *name;
    const char *what;  // what it chooses, for a listing: "bases at the start"
    uint8_t port;      // the input port
    uint8_t mask;      // its bits there, one field
    uint8_t today;     // the field's value at rest: one of the values' field
    std::span<const DipValue> values;
};

// A game's settings.
struct GameDips {
    const char *game;
    bool own_board;  // they are read on the game's own board only ("-board")
    std::span<const Dip> dips;
};

extern const std::span<const GameDips> gameDips;

// The settings of `game`, or nullptr when it has none.
const GameDips *dips_of(std::string_view game);

// The value of `dip` that its field reads at rest.
const DipValue &dip_today(const Dip &dip);

// One setting chosen.
struct DipChoice {
    const Dip *dip;
    const DipValue *value;
};

// Reads "NAME=VALUE[,NAME=VALUE...]" for `game` into `choices`, which may hold choices already
// (another -dip word): a setting already chosen may be chosen again only with the same value.
// Returns "" or why it cannot be used, as a sentence without its full stop: an unknown name or
// value (with the choices), a malformed list, a setting given twice with different values, or a
// game that has none.
std::string read_dips(std::string_view game, std::string_view text, std::vector<DipChoice> &choices);

// The choices as the text read_dips reads: "lives=5,bonus=1000".
std::string dips_text(const std::vector<DipChoice> &choices);

// The value of `dip` in force with `choices`: the chosen one, or today's.
const DipValue &dip_in_force(const Dip &dip, const std::vector<DipChoice> &choices);

// ---- The settings in force, as the board's input ports read them --------------------------

constexpr unsigned kDipPorts = 8;  // settings sit on input ports 0 to 7

// Puts `choices` in force for the game about to run (none: every port as at rest, as always).
void bind_dips(const std::vector<DipChoice> &choices);

// Whether any setting is in force.
bool dips_bound();

extern uint8_t dip_masks[kDipPorts];  // the bits of each port that the settings in force set
extern uint8_t dip_bits[kDipPorts];   // their values

// `value`, a port's value with no control held, with the settings in force.
inline uint8_t with_dips(uint8_t port, uint8_t value)
{
    if (port >= kDipPorts)
        return value;
    return static_cast<uint8_t>((value & ~dip_masks[port]) | dip_bits[port]);
}

// Why the settings of `game` cannot be chosen on the board it runs on, or "": a game whose
// settings are its own board's runs on the common board (`on_own_board` false).
std::string dips_board_problem(std::string_view game, bool on_own_board);
