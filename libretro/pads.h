// How a game's controls sit on the players' RetroPads, and the keyboard's keys as the
// standalone program's: the libretro core's translation from RetroArch's controls to the keys
// the emulation reads (machine/keys.h).
#pragma once

#include <string>
#include <vector>

struct BoardKind;

// One button of a player's pad and the key it holds.
struct PadButton {
    unsigned port;     // the player's pad, 0 to 3
    unsigned id;       // RETRO_DEVICE_ID_JOYPAD_...
    int key;           // key code (machine/keys.h)
    std::string name;  // what a player calls it ("Fire", "Gear", "Reload")
};

// The pads of a game: their buttons; whether player one's left stick and the mouse turn a
// trackball (else each player's left stick works the D-pad's keys and the right stick's
// vertical axis the shoulder buttons' keys); and the names of those sticks' axes per player
// (empty: the axis works nothing in this game).
struct PadLayout {
    std::vector<PadButton> buttons;
    bool trackball = false;
    struct Axes {
        std::string left_x, left_y, right_y;
    };
    Axes axes[4];
};

// The layout of `game` (its short name) on `board`, the own board it runs on (nullptr: the
// common board).
PadLayout pad_layout(const std::string &game, const BoardKind *board);

// The key code (machine/keys.h) of a RETROK_ key, or -1 for a key no game reads.
int key_of_retrok(unsigned retrok);
