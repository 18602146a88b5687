// Joysticks and gamepads (Allegro's joystick support), standing in for keys. A joystick's stick
// or pad presses the keys its four directions are given, its first button the fire key, and two
// more buttons the coin and start keys. The running game says which keys each joystick stands
// in for; every key read through get_keyboard then also reads as held while a joystick holds it,
// so the games need no joystick code of their own.
#pragma once

#include "machine/front_end.h"  // JoystickKeys

constexpr int kJoysticksUsed = 2;  // the first for player one, the second for player two

// Which keys joystick `index` (0 or 1) stands in for; until a game says, none.
void set_joystick_keys(int index, const JoystickKeys &keys);

// Once Allegro and its timer are up: starts the joysticks, with `coin_button` and
// `start_button` (numbered from 1) as the coin and start buttons. A machine without a joystick
// changes nothing and nothing is said; a joystick that is there but cannot be started gets one
// line, and the game goes on with the keyboard.
void start_joysticks(int coin_button, int start_button);

// How many joysticks are in use (0 until start_joysticks finds one).
int joysticks_in_use();

// Whether a joystick holds `key` now. Reads Allegro's joystick state, polling the devices at
// most every few milliseconds.
bool joystick_holds(int key);

// Marks in `held` (a table of `count` entries indexed by key code, like Allegro's `key`) every
// key a joystick holds now.
void add_joystick_keys(char *held, int count);

// For tests: uses the first `count` entries of Allegro's joystick state (`joy`) as they are,
// without polling any device.
void use_joystick_state_for_tests(int count, int coin_button, int start_button);
