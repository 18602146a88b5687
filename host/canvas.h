// The canvas: the picture every game draws on (board video writes, the paddle games, "Paused")
// and when it reaches the window. At scale 1 the canvas is the screen itself, so drawing shows
// at once as it always has. At scale N (-scale N, 2 to 8), and at real speed at any scale, it
// is an 8-bit memory bitmap of the machine's size, sharing the screen's palette, and
// presenting it copies it into the window 256·N pixels square, every machine pixel an N × N
// block. A presentation sends only what changed: the canvas notes the rows drawn on as they
// are drawn, and of those the rows and columns that differ from what the window shows make
// one rectangle, which goes to the X server as one request.
//
// Who presents: an emulated board at real speed once per frame at vertical blank; a board
// running as fast as it can from its interrupt poll, at most once per 1/60 s; the paddle games
// once per frame and once per pass of their waiting screen; the pause when it shows "Paused"
// and when it takes it away. Snapshots are of the canvas, the machine's own picture.
#pragma once

#include "machine/canvas.h"

// Makes the canvas for a picture of width × height machine pixels at host_options.scale, on the
// screen of the graphics mode just set (which is width·N × height·N). Called after every change
// of graphics mode. False when the memory bitmap cannot be had.
bool canvas_open(int width, int height);

// Copies the canvas into the window now; nothing to do at scale 1.
void canvas_present();

// canvas_present, unless the last one was less than 1/60 s ago on the host clock.
void canvas_present_due();
