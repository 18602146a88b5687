// The sounds of a game's own board ("-board"). Those boards made their sounds with circuits that
// the program switched through output latches; here each latch that drives a sound is one
// SoundLatch of the board's record (boards.h), and the sound it drives is made in the program
// (drivers/8080bw/synth.h). Which bits start which sound was traced from the games; how each sounded is
// not known, so the sounds are ours.
//
// Every OUT of the game reaches board_sounds_out, which sets the latches of that port. Once per
// video frame (59.54 a second) sound_frame makes the frame's sound, the board's voices and the
// common board's samples (recorded for the WAV file), and hands it to the outputs
// (host/sound_out.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "drivers/8080bw/synth.h"

// How a latch drives its sound.
enum class Drive : uint8_t {
    Pulse,     // plays the sound once when the bits under `mask` come to equal `match`
    Level,     // plays it while they equal `match`
    Change,    // plays it once whenever the bits under `mask` change
    Value,     // plays it while `gate` holds, at a pitch set by the bits under `mask`: from the
               // sound's `hz` at the lowest value to its `to_hz` at the highest, in a line
    NotePair,  // a tune: the bytes on `port` (low) and `high_port` (high) divide `clock` into
               // the note's pitch; 0 on `port` is a rest
};

struct SoundLatch {
    uint8_t port = 0;
    uint8_t mask = 0;
    uint8_t match = 0;
    Drive drive = Drive::Pulse;
    const Sound *sound = nullptr;
    // Value: the sound plays while (value & gate_mask) == gate_match; with gate_mask 0, while
    // the bits under `mask` are not all 0.
    uint8_t gate_mask = 0;
    uint8_t gate_match = 0;
    // NotePair
    uint8_t high_port = 0;
    uint32_t clock = 0;  // Hz
    // A held sound (Level, Value, NotePair) that another port switches as well: it plays only
    // while (that port's value & enable_mask) == enable_match, such as an engine that runs only
    // while a game is in play. enable_mask 0: always.
    uint8_t enable_port = 0;
    uint8_t enable_mask = 0;
    uint8_t enable_match = 0;
};

// A bit or bits of a port that play `sound` once as they set.
constexpr SoundLatch pulse(uint8_t port, uint8_t bits, const Sound &sound)
{
    return {.port = port, .mask = bits, .match = bits, .drive = Drive::Pulse, .sound = &sound};
}

// A whole value written to a port that plays `sound` once as it comes.
constexpr SoundLatch pulse_on_value(uint8_t port, uint8_t value, const Sound &sound)
{
    return {.port = port, .mask = 0xFF, .match = value, .drive = Drive::Pulse, .sound = &sound};
}

// A bit or bits of a port that play `sound` while they are set.
constexpr SoundLatch level(uint8_t port, uint8_t bits, const Sound &sound)
{
    return {.port = port, .mask = bits, .match = bits, .drive = Drive::Level, .sound = &sound};
}

// A bit or bits of a port that play `sound` once whenever they change.
constexpr SoundLatch on_change(uint8_t port, uint8_t bits, const Sound &sound)
{
    return {.port = port, .mask = bits, .match = 0, .drive = Drive::Change, .sound = &sound};
}

// The bits `field` of a port setting the pitch of `sound`, which plays while the bits
// `gate_mask` read `gate_match` (gate_mask 0: while the field is not 0).
constexpr SoundLatch value(uint8_t port, uint8_t field, const Sound &sound, uint8_t gate_mask = 0,
                           uint8_t gate_match = 0)
{
    return {.port = port, .mask = field, .match = 0, .drive = Drive::Value, .sound = &sound,
            .gate_mask = gate_mask, .gate_match = gate_match};
}

// A tune's notes: `clock` divided by the byte pair on `low_port` and `high_port`; 0 on
// `low_port` is a rest.
constexpr SoundLatch note_pair(uint8_t low_port, uint8_t high_port, uint32_t clock, const Sound &sound)
{
    return {.port = low_port, .mask = 0xFF, .match = 0, .drive = Drive::NotePair, .sound = &sound,
            .high_port = high_port, .clock = clock};
}

// `latch`, playing only while the bits `mask` of `port` read `match`.
constexpr SoundLatch enabled_while(SoundLatch latch, uint8_t port, uint8_t mask, uint8_t match)
{
    latch.enable_port = port;
    latch.enable_mask = mask;
    latch.enable_match = match;
    return latch;
}

// The clock the boards' tunes divide: the processor's, 1,996,800 Hz. Which range of pairs the
// games write was not traced, so no clock can be known to put every tune in the range of a
// tune; a note that falls outside 100 Hz to 2 kHz is moved into it by whole octaves instead
// (it keeps its name), and the notes inside it keep their pitches: a pair from 999 to 19,968
// (OUT 6 from 3 to 78) sounds as it is.
inline constexpr uint32_t kTuneClock = 1'996'800;
inline constexpr float kLowestNote = 100, kHighestNote = 2000;

// The pitch of a tune's note: `clock` divided by `divider`, moved by octaves into the range.
constexpr float note_pitch(uint32_t clock, unsigned divider)
{
    float hz = static_cast<float>(clock) / static_cast<float>(divider ? divider : 1);
    while (hz < kLowestNote)
        hz *= 2;
    while (hz > kHighestNote)
        hz /= 2;
    return hz;
}

// The most latches a board has.
inline constexpr size_t kMaxSoundLatches = 16;

// Takes a board's latches (none for the common board): every latch and every port at 0, every
// voice silent.
void bind_board_sounds(std::span<const SoundLatch> latches);

// An OUT of the game: the latches of that port follow the value. Allocation-free.
void board_sounds_out(uint8_t port, uint8_t value);

// The latches in a saved state: the last value written to each port, kBoardSoundsStateSize
// bytes in port order (0 for a port without a latch).
inline constexpr size_t kBoardSoundsStateSize = 256;
void save_board_sounds(uint8_t *out);

// A loaded state's latches: the ports take the loaded values, and every latch follows them as
// if they had been written long ago. A held sound sounds while they have it on (one already
// sounding goes on) and stops while they have it off; a sound played once is not played: one
// sounding now is the machine's from before the load, and stops.
void load_board_sounds(const uint8_t *in);

// Adds the next `n` samples of the bound board's voices to `mix`.
void board_sounds_mix(float *mix, size_t n);

// The voice of the bound board's latch `i` (for the tests).
const Voice &board_sound_voice(size_t i);

// Opens where the sound goes, once the game starts: the WAV file of "-wavwrite", and live
// playback with "-sound" on a game's own board (the common board plays its samples itself).
// Returns nullptr, or why the WAV file cannot be written.
const char *start_board_sound();

// One video frame of sound, made and handed on; nothing when nothing takes it.
void sound_frame();

// The samples in the next video frame: 44,100 a second over 59.54 frames, 740 or 741 a frame.
size_t frame_samples();

// Closes the outputs.
void stop_board_sound();
