// How the player's keys become a board's controls. A switch (a coin slot, a button, one
// direction of a joystick) is one bit that reads 1 or 0 while its key is held. A position (a
// periscope, a gun's angle, a flight yoke, a steering wheel, a pedal, a trackball) is a number
// that its two keys move steadily while held, its whole range in about a second of the host's
// clock, whatever the speed the machine runs at.
#pragma once

#include <allegro.h>

#include <cstdint>

// The keys of the two players. Player one moves with the arrow keys and fires with Space; player
// two, where two play at once or a cocktail cabinet has a second set of controls, with W A S D
// and the left Ctrl key. A second number each player sets (a gun's angle) goes up and down with
// Page Up / Page Down and with R / F. Coin (3) and the start buttons (1, 2) are shared.
struct PlayerKeys {
    int up, down, left, right, fire, raise, lower, start;
};
inline constexpr PlayerKeys kPlayerOne{KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_SPACE, KEY_PGUP, KEY_PGDN, KEY_1};
inline constexpr PlayerKeys kPlayerTwo{KEY_W, KEY_S, KEY_A, KEY_D, KEY_LCONTROL, KEY_R, KEY_F, KEY_2};
inline constexpr int kCoinKey = KEY_3;

// Gives each player's joystick (host/joystick.h) the player's keys: the stick moves, the first
// button fires, the coin and start buttons insert a coin and press the player's start button.
void map_joysticks_to_players();

enum class Polarity : uint8_t {
    ActiveHigh,  // the bit reads 1 while the control is held
    ActiveLow,   // the bit reads 0 while the control is held
};

// One bit of an input port, worked by one key.
struct Switch {
    uint8_t port;
    uint8_t mask;
    Polarity polarity;
    int key;  // Allegro key code
};

enum class Travel : uint8_t {
    Stays,    // stays where it was left (a periscope, a gun's angle, a pedal)
    Centres,  // springs back to the centre when released (a flight yoke, a steering wheel)
    Wraps,    // a counter that runs round freely (a trackball's)
};

// A number of `bits` bits in an input port, from bit `low` up; read complemented when the
// hardware inverts it. `less` lowers it and `more` raises it while held.
struct Position {
    uint8_t port;
    uint8_t low;
    uint8_t bits;
    bool complemented;
    Travel travel;
    int less, more;  // Allegro key codes
    uint8_t start;   // the value at power-on (Stays, Wraps); a centring one starts centred
};

// Where a position is: `at` runs from 0 (the value 0) to kSecond (the highest value), a
// nanosecond of a key held moving it by one; a counter's `at` is not bounded.
struct PositionState {
    int64_t at = 0;
    int64_t seen = 0;  // host time of the last look
    bool looked = false;
};

// Whether the control worked by `key` is held.
bool control_held(int key);

// The highest value of a position.
constexpr unsigned position_max(const Position &p)
{
    return (1u << p.bits) - 1;
}

// Puts a position where it is at power-on.
void position_reset(const Position &p, PositionState &s);

// Moves the position by the keys held since the last look (a look that comes long after the
// one before, as after a pause, counts as a short while) and returns its value, 0 to
// position_max, as the player set it (not yet complemented).
unsigned position_read(const Position &p, PositionState &s, int64_t now);
