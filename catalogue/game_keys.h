// The keys a game of the catalogue reads, by key code (machine/keys.h): what a front end may let
// its user move to other keys. The names of these keys' actions are the front end's own.
#pragma once

#include <string_view>
#include <vector>

struct GameKeys {
    bool found = false;   // the catalogue has the game
    bool paddle = false;  // a paddle game: no processor, no system keys of the board's
    std::vector<int> keys;
};

// The keys `game` reads on the board in force: the common board's (with `own_board`, the keys
// of the board it was made for, when it has one), or a paddle game's paddle keys, its start
// key (1) and the key typed to end a match (Escape). The system keys a running board polls
// (pause, quit, snapshot, state) belong to the front end and are not listed.
GameKeys keys_read_by(std::string_view game, bool own_board);
