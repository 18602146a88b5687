// How the players' keys become a board's controls. A switch (a coin slot, a button, one
// direction of a joystick) is one bit that reads 1 or 0 while its key is held, or, as a toggle,
// flips at each press and stays. A position (a periscope, a gun's angle, an aim stick, a flight
// yoke, a steering wheel, a pedal, a trackball) is a number that its two keys move steadily
// while held, at a rate of the host's clock whatever the speed the machine runs at: a range in
// about a second. A trackball's counter starts slowly and speeds up as its key stays held, up
// to a given number of counts a second; the mouse turns it too, a count a mickey.
#pragma once

#include <cstdint>
#include <span>

#include "machine/keys.h"

// The keys of up to four players. Player one moves with the arrow keys and fires with Space;
// player two, where two play at once or a cocktail cabinet has a second set of controls, with
// W A S D and the left Ctrl key; players three and four (a four-player game) with I J K L and
// U, and with the keypad's 8 4 2 6 and 0. A second button is Enter, Q, O and the keypad's
// full stop. A second number each player sets (a gun's angle, an aim) goes up and down with
// Page Up / Page Down, R / F, Y / H and the keypad's 9 / 3. Coin (3) is shared; the start
// buttons are 1 and 2, and 4 and 5 for a game of three and of four players.
struct PlayerKeys {
    int up, down, left, right, fire, second, raise, lower, start;
};
inline constexpr PlayerKeys kPlayerOne{kKeyUp,   kKeyDown,  kKeyLeft, kKeyRight, kKeySpace,
                                       kKeyEnter, kKeyPageUp, kKeyPageDown, kKey1};
inline constexpr PlayerKeys kPlayerTwo{kKeyW, kKeyS, kKeyA, kKeyD, kKeyLeftControl, kKeyQ, kKeyR, kKeyF, kKey2};
inline constexpr PlayerKeys kPlayerThree{kKeyI, kKeyK, kKeyJ, kKeyL, kKeyU, kKeyO, kKeyY, kKeyH, kKey4};
inline constexpr PlayerKeys kPlayerFour{kKeyPad8, kKeyPad2, kKeyPad4, kKeyPad6, kKeyPad0,
                                        kKeyPadDel, kKeyPad9, kKeyPad3, kKey5};
inline constexpr int kCoinKey = kKey3;

// What the players call what a key works on a board ("Periscope left", "Gear", "Reload"), for
// a front end that names its buttons. A key a board does not name is what its place among the
// player's keys says: up, down, left, right, fire, the second button, raise, lower, start, coin.
struct KeyName {
    int key;  // key code (machine/keys.h)
    const char *name;
};

// Gives each player's joystick (host/joystick.h) the player's keys: the stick moves, the first
// button fires, the coin and start buttons insert a coin and press the player's start button.
void map_joysticks_to_players();

enum class Polarity : uint8_t {
    ActiveHigh,  // the bit reads 1 while the control is held (or a toggle is on)
    ActiveLow,   // the bit reads 0 while the control is held (or a toggle is on)
};

// One bit of an input port, worked by one key. The same key may work bits of several ports,
// as where a game reads one port or the other by turns.
struct Switch {
    uint8_t port;
    uint8_t mask;
    Polarity polarity;
    int key;              // key code (machine/keys.h)
    bool toggles = false; // each press flips it (a gear shift); it starts off
};

enum class Travel : uint8_t {
    Stays,    // stays where it was left (a periscope, a knob, a gun's angle)
    Springs,  // springs back to its rest value when released (a pedal, an aim stick, a wheel)
    Wraps,    // a counter that runs round freely (a trackball's)
};

// How the number p of a position reads in the port.
enum class Coding : uint8_t {
    Plain,  // p itself
    Gray,   // its Gray code, p ^ (p >> 1), as an optical encoder gives it
    Table,  // codes[p - lowest]: a switch that gives one code per place
};

// A number p from `lowest` to `highest` (a counter: 0 to the field's highest value), read in
// `bits` bits of an input port from bit `low` up, coded as `coding` says and complemented when
// the hardware inverts it. `less` lowers p and `more` raises it while held: a control whose key
// direction runs against the number names its keys the other way round.
struct Position {
    uint8_t port;
    uint8_t low;
    uint8_t bits;
    uint8_t lowest;
    uint8_t highest;
    uint8_t rest;  // p at power-on, and where a springing control returns
    Travel travel;
    int less, more;  // key codes (machine/keys.h)
    Coding coding = Coding::Plain;
    bool complemented = false;
    std::span<const uint8_t> codes = {};  // Coding::Table: one code for each p from lowest up
    uint16_t per_second = 0;  // places (counts) a held key moves it a second; 0: its range
};

// Where a position is: `at` is p - lowest in units of kSecond (so a held key at `per_second`
// places a second moves it by per_second units a nanosecond); a counter's `at` runs round.
struct PositionState {
    int64_t at = 0;
    int64_t seen = 0;  // host time of the last look
    bool looked = false;
    int8_t way = 0;         // a counter's key: +1 more, -1 less, 0 none
    int64_t held_for = 0;   // how long that key has been held, as the looks counted it
};

// A trackball's counter moved by a key: at kTrackballSlowRate counts a second for the first
// kTrackballSlowFor, so that a tap moves it by a count or two, then faster and faster, reaching
// its full rate (`per_second`) once the key has been held kTrackballFullAfter.
constexpr int64_t kTrackballSlowRate = 60;  // a count a video frame
constexpr int64_t kTrackballSlowFor = 150'000'000;    // ns
constexpr int64_t kTrackballFullAfter = 650'000'000;  // ns

// How far (in counts, in units of kSecond) a trackball's key held for `held` nanoseconds has
// moved its counter, at a full rate of `rate` counts a second.
int64_t trackball_travel(int64_t held, int64_t rate);

// A toggle's state.
struct SwitchState {
    bool on = false;
    bool held = false;  // its key at the last look
};

// Whether the control worked by `key` is held.
bool control_held(int key);

// The highest value the position's field holds.
constexpr unsigned field_max(const Position &p)
{
    return (1u << p.bits) - 1;
}

// Puts a position where it is at power-on.
void position_reset(const Position &p, PositionState &s);

// Moves the position by the keys held since the last look (a look that comes long after the
// one before, as after a pause, counts as a short while), and a trackball's counter by the
// mouse's motion too (host/mouse.h: right as Right, up as Up would; none at the first look or
// after a long one), and returns its number p, from lowest to highest (a counter: 0 to
// field_max), as the player set it.
unsigned position_read(const Position &p, PositionState &s, int64_t now);

// Whether `at` is a place the position can be (as a saved state holds it): within its range,
// or, for a counter, within one turn.
bool position_at_fits(const Position &p, int64_t at);

// The value of the position's field, in place in its port: p coded and complemented as the
// port reads it, shifted to bit `low`.
uint8_t position_field(const Position &p, unsigned number);

// Whether a switch is active now: its key held, or, for a toggle, on (a press seen at this
// look flips it).
bool switch_active(const Switch &s, SwitchState &state);
