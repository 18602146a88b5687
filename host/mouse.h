// The mouse, for a board's trackball: its motion in mickeys. Allegro's mouse is installed at
// the first look, so that only a game that asks for the mouse has one.
#pragma once

#include "machine/front_end.h"  // MouseAxis

// The mouse's motion along `axis` since the last look at that axis, in mickeys; 0 without a
// mouse. Tests put a function of their own here.
extern int (*mouse_motion)(MouseAxis axis);
