// The picture the running game draws on: an 8-bit Allegro bitmap of the machine's size whose
// pixels are palette indexes (front_end.set_colour gives their colours). The front end that
// runs the game provides it (the standalone program's window or memory canvas, the frame-step
// library's own bitmap); the game draws on it with Allegro's drawing calls and never opens a
// display. A finished picture is handed over with front_end.present.
#pragma once

struct BITMAP;

extern BITMAP *canvas;
