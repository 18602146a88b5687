// The games of the catalogue one video frame at a time, for a front end that paces them itself:
// load a game, set the frame's inputs, run a frame, read its picture and its sound, unload.
// An emulated board's frame is the arcade machine's own ("-realspeed": 33,536 cycles, RST 1 at
// line 96, RST 2 at line 224). A paddle game's frame is one pass of its pace: one tick of the
// retrace counter the standalone program paces it on (70 a second), or one pass of its waiting
// screen; the second's pause after a point is 70 frames. Nothing inside sleeps or prints.
//
// While a game is loaded it runs on a thread of its own, stopped at the end of each frame
// until the next run_frame: the board's loop and the paddle games' match are the standalone
// program's, unchanged, and the front-end record (front_end.h) is this interface's for that
// time. One game at a time. Every load starts from the values a fresh process has (the
// board's, the paddle games' tables, rand()'s sequence).
//
// The paddle games follow the standalone program's rhythm exactly: after a point's pause the
// retrace count has moved on, so the frame that ends the pause also plays the next frame of
// the match (its picture is that one's), as the standalone program does in one tick.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/failure.h"

struct MachineOptions {
    bool own_board = false;  // "-board": the game runs on the board it was made for
    bool sound = false;      // the frames carry the board's sound
    // Where the common board's samples are, as the standalone program's "samples" folder:
    // invaders/0.wav ... 9.wav loose or in invaders.zip. With `sound`, the frames carry them
    // mixed as "-wavwrite" records them; "" for none (no samples, the rest of the sound as ever).
    std::string sample_folder = "";
    // The operator settings, as "-dip" takes them ("lives=5,bonus=1000"; drivers/8080bw/dips.h);
    // "" for none: every switch as at rest.
    std::string dips = "";
};

// What the front end holds during the next frame: the keys (key codes (machine/keys.h), as the
// standalone program's keys), and the mouse's motion over the frame (a trackball), in mickeys.
// The keys typed during the frame (key codes, oldest first; `typed_count` of them) go into the
// key buffer the paddle games read once a frame (Escape ends their match): a key typed is
// taken once, a key held is seen every frame. The buffer keeps what the game has not taken
// yet, up to 64 keys, as the standalone program's keyboard buffer does; emulated boards read
// held keys only.
struct FrameInputs {
    std::array<bool, 128> held{};
    int mouse_dx = 0, mouse_dy = 0;
    std::array<int, 8> typed{};
    int typed_count = 0;
};

// Loads `game` (its short name, as the command line's) with its ROM images from `rom_folder`
// (loose, in any letter case, or in the game's zip archive). A failure carries the lines the
// standalone program prints for it, and leaves nothing loaded. Needs Allegro installed (a
// system driver of any kind: SYSTEM_NONE will do), for the 8-bit picture the board draws on.
Failure machine_load(std::string_view game, const std::string &rom_folder, MachineOptions options);
bool machine_loaded();

void machine_set_inputs(const FrameInputs &inputs);

// The loaded game's frames a second (the boards' 1,996,800 / 33,536, the paddle games' 70);
// 0 with none loaded.
double machine_frame_rate();

// Runs one video frame. Its picture is the one shown at its vertical blank (a paddle game's:
// the last one it presented). Once the game has ended, nothing.
void machine_run_frame();

// Whether the loaded game's run has ended: a paddle game's match is over (one side has ten, or
// Escape was typed), where the standalone program would end. Its frames then stay as they are
// until a reset or another load.
bool machine_finished();

// The picture's size (256 x 256 on the common board, the own board's size otherwise) and its
// pixels row by row as 0x00RRGGBB, in the standalone program's colours.
int machine_width();
int machine_height();
const std::vector<uint32_t> &machine_picture();

// The board the loaded game runs on: its own (drivers/8080bw/boards.h), or nullptr for the
// common board (and with none loaded).
const struct BoardKind *machine_board();

// The board's work RAM, 0x2000-0x23FF (kWorkRamSize bytes), as the program sees it between
// frames, to read and write (a memory watcher, cheats); nullptr with no game loaded.
constexpr size_t kWorkRamSize = 0x400;
uint8_t *machine_work_ram();

// The last frame's sound: 740 or 741 samples at 44,100 Hz (none without MachineOptions::sound);
// a paddle game, which makes no sound, gives 630 silent ones (a 70th of a second).
const std::vector<int16_t> &machine_sound();

// The machine at the end of the last frame as the bytes of the state file F5 saves (nothing
// before the first frame). The paddle games have no state file: nothing for them.
std::vector<uint8_t> machine_save_state();
// How many bytes that state is for the loaded game and board, before its first frame too (0
// with none loaded, and for a paddle game).
size_t machine_state_size();
// Puts the machine into such a state, as F6 does; the next frame goes on from it (on the common
// board, whose state does not say where the beam was, it starts a fresh frame there). A state
// of another size, or of another game, or with a value out of its range, is refused with the
// reason (which names no file), and nothing changes; a paddle game refuses every state.
Failure machine_load_state(const std::vector<uint8_t> &bytes);

// Puts other operator settings in force for the loaded game, as MachineOptions::dips takes them
// ("" for none), between frames: the game reads them at its next read of their port, as when the
// operator turns a switch on a running machine (a reset keeps them). A setting the game does
// not have is refused with the reason, and the settings in force stay.
Failure machine_set_dips(const std::string &dips);

// Loads the game again with the same folder and options: the machine as it is switched on.
Failure machine_reset();

// Stops the running game and frees all it holds; the program's front-end record is back.
void machine_unload();
