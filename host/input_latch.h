// A frame's inputs as the game takes them while a run is recorded or played back: each key has
// one value for the whole frame, the one it had when the game first read it in that frame, and
// the mouse moves once a frame. What the game reads is then a function of the frame alone, so
// that a replay does not depend on when, on the host's clock, each read happened.
//
// Recording: the first read of a key in a frame asks the live source, and the value is noted as
// a change when it differs from the last one noted for that key; the first look at a mouse axis
// takes the live motion since the last look. Playback: each key has the value the recording
// last gave it, and the first look at an axis takes the frame's recorded motion. Later looks at
// an axis in the same frame read 0 either way.
#pragma once

#include <array>
#include <cstdint>

#include "host/recording_file.h"
#include "machine/front_end.h"  // MouseAxis
#include "machine/keys.h"

// The live inputs (the keyboard and joysticks, the mouse), or a test's own.
struct InputSource {
    int (*key_held)(int code);
    int (*mouse_motion)(MouseAxis axis);
};

enum class LatchMode { recording, playback };

struct InputLatch {
    LatchMode mode = LatchMode::recording;
    InputSource live{};
    uint32_t frame = 0;
    std::array<uint8_t, kKeyMax> value{};  // each key's value: latched this frame, or the last recorded
    std::array<bool, kKeyMax> read{};      // read this frame (recording)
    bool mouse_looked[2] = {};
    FrameChanges changes;  // recording: this frame's changes; playback: the frame's inputs
};

// Starts afresh at frame 0, every key up.
void latch_reset(InputLatch &latch, LatchMode mode, InputSource live);

// The game's reads.
int latch_key_held(InputLatch &latch, int code);
int latch_mouse_motion(InputLatch &latch, MouseAxis axis);

// Recording: the frame ends; returns its changes (possibly none) and starts frame + 1.
FrameChanges latch_next_frame(InputLatch &latch);

// Playback: starts frame `inputs.frame` (or `frame`, with nothing changed in it) with its
// recorded changes.
void latch_play_frame(InputLatch &latch, uint32_t frame, const FrameChanges *inputs);
