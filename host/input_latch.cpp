/*
 * Gives the game one steady answer per frame for each key and mouse axis. latch_reset comes first;
 * a recording then ends each frame with latch_next_frame, which hands over the changes gathered by
 * the reads, while a playback calls latch_play_frame before a frame's reads.
 */
#include "host/input_latch.h"

#include <utility>

void latch_reset(InputLatch &latch, LatchMode mode, InputSource live)
{
    latch = InputLatch{};
    latch.mode = mode;
    latch.live = live;
    latch.changes.keys.reserve(kKeyMax);  // the reads themselves never allocate
}

int latch_key_held(InputLatch &latch, int code)
{
    // Codes without a slot bypass the latch: a recording answers them live and notes nothing, a
    // playback answers 0.
    if (code <= 0 || code >= kKeyMax)
        return latch.mode == LatchMode::recording ? latch.live.key_held(code) : 0;
    const size_t k = static_cast<size_t>(code);
    if (latch.mode == LatchMode::playback || latch.read[k])
        return latch.value[k];
    latch.read[k] = true;
    const uint8_t now = latch.live.key_held(code) ? 1 : 0;
    // The value outlives the frame, so a key read as held for 100 frames adds one change when
    // pressed and one when released.
    if (now != latch.value[k]) {
        latch.value[k] = now;
        latch.changes.keys.push_back({static_cast<uint8_t>(code), now});
    }
    return now;
}

int latch_mouse_motion(InputLatch &latch, MouseAxis axis)
{
    const int a = axis == MouseAxis::X ? 0 : 1;
    if (latch.mouse_looked[a])
        return 0;
    latch.mouse_looked[a] = true;
    int32_t &motion = a == 0 ? latch.changes.mouse_x : latch.changes.mouse_y;
    if (latch.mode == LatchMode::recording)
        motion = latch.live.mouse_motion(axis);
    return motion;
}

FrameChanges latch_next_frame(InputLatch &latch)
{
    FrameChanges done = latch.changes;  // copied: the latch keeps its reserved room
    latch.changes.keys.clear();
    latch.changes.mouse_x = latch.changes.mouse_y = 0;
    latch.read.fill(false);
    latch.mouse_looked[0] = latch.mouse_looked[1] = false;
    latch.frame++;
    latch.changes.frame = latch.frame;
    return done;
}

void latch_play_frame(InputLatch &latch, uint32_t frame, const FrameChanges *inputs)
{
    latch.frame = frame;
    latch.changes.keys.clear();
    latch.changes.frame = frame;
    latch.changes.mouse_x = inputs ? inputs->mouse_x : 0;
    latch.changes.mouse_y = inputs ? inputs->mouse_y : 0;
    latch.mouse_looked[0] = latch.mouse_looked[1] = false;
    // Keys not listed keep their value, so frames have to be played in order.
    if (inputs)
        for (const KeyChange &k : inputs->keys)
            if (k.code > 0 && k.code < kKeyMax)
                latch.value[k.code] = k.value;
}
