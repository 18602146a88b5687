// The options that come on top of the game name, "-sound" and "-keys". They are read once at
// start-up, before any window opens; without them every game runs exactly as it always has.
#pragma once

#include <cstdio>

struct HostOptions {
    bool realspeed = false;     // "-realspeed": emulated boards run at the arcade machine's pace
    bool board = false;         // "-board": a game made for another board runs on that board
    int scale = 1;              // "-scale N": the window is 256·N square, N from 1 to 8
    FILE *frame_log = nullptr;  // "-framelog FILE": one line per vertical-blank interrupt served
    int joy_coin = 2;           // "-joy_coin N": the joystick button (from 1) that inserts a coin
    int joy_start = 3;          // "-joy_start N": the one that presses start
};

extern HostOptions host_options;

// Reads the options from the command line. False, after printing one line saying why, when
// one of them cannot be used; the program then ends with status 99.
bool read_host_options(int argc, char **argv);
