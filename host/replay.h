// A game recorded and played back ("-record FILE", "-playback FILE", "-verify") and snapshots at
// chosen frames ("-snapat FRAMES"), on an emulated board at the arcade machine's frame
// (drivers/8080bw/frame.h).
//
// Recording: the board runs at -realspeed; the keys and the mouse the game reads are latched a
// frame at a time (host/input_latch.h) and their changes written in chunks of 256 frames, each
// appended with one write and flushed to the disk, with the hash of the machine's memory at the
// end of its last frame (host/recording_file.h). Every ending through exit_kavrel (Escape, a
// signal, the close button, a failed start) writes the last chunk, up to the last whole frame.
//
// Playback: the board runs from power-on with the recorded inputs, paced with -realspeed and as
// fast as the host allows without it (silent then: the sound device gets nothing, -wavwrite
// still records). At the end of each chunk the memory's hash is compared; at the recording's
// end one line says whether the playback matched, and the game goes on under the keyboard, or,
// with -verify, the program ends with status 0 (matched) or 98 (not matched). F6 (load state)
// is refused while a recording is made or played; the other system keys work as always.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/8080bw/dips.h"
#include "host/recording_file.h"

// The status of a playback with -verify that did not match.
inline constexpr int kPlaybackMismatch = 98;

// Before any window: checks the options' combination, reads the recording to play and compares
// its header with the game about to run, `game` as the command line names it. False after one
// line saying why (the program then ends with status 99). Sets -realspeed for a recording or a
// playback, and turns the sound device off for an unpaced playback.
bool replay_prepare(const char *game);

// Once the game's window is up and its driver bound, before it starts: puts the recording's or
// the playback's inputs in the front end's place and writes the recording's header. False after
// one line saying why (the program then ends with status 99).
bool replay_start();

// The run ends: writes the recording's last chunk. Safe to call more than once, or with nothing
// recorded.
void replay_finish();

// The operator settings in force for `game` with `choices`, every one of its settings in the
// game's order ("lives=3,bonus=1500"); "" for a game that has none on the board it runs on.
std::string settings_in_force(const std::string &game, bool on_own_board, const std::vector<DipChoice> &choices);

// The frame numbers of "-snapat" ("0,60,600"), sorted; the value has been checked.
std::vector<uint32_t> snap_frame_list(const std::string &text);
