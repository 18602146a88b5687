// Key presses shorter than the game's look at them. Allegro's key table shows a key as it is at
// the moment it is read, so a key that goes down and up between two reads of its port (a quick
// tap, or xdotool's `key`) would never be seen. Allegro's keyboard handler reports every press
// and release; a press is remembered until the game reads the key, which then reads as held
// for one frame from that read (at least that one read), and is forgotten after that.
#pragma once

#include <cstdint>

#include "host/clock.h"

// How long a tap reads as held from the first read that sees it: one video frame.
constexpr int64_t kTapHeldFor = 16 * kMillisecond;
// A press that no read has seen this long after it is one the game was not looking for.
constexpr int64_t kTapForgottenAfter = 100 * kMillisecond;

// The keyboard handler's reports (Allegro's thread, or a test's). A press of a key already down
// (a repeat) is not a new press.
void tap_pressed(int keycode);
void tap_released(int keycode);

// For a read of `keycode` now (on the reading thread): whether a tap makes it read as held.
// `held`: the key reads as held anyway (or must not: a key that ended a pause), and its press
// is taken by this read.
bool tap_holds(int keycode, bool held);

// Forgets every press reported so far.
void forget_taps();

// The number of presses reported so far.
unsigned taps_reported();

// Lets Allegro's keyboard handler report to the functions above (keyboard_lowlevel_callback).
void report_taps();
