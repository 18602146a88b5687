// Sounds made in the program: a few generators that serve every game's effects (a burst of
// noise dying away, a tone gliding from one pitch to another, a chime, a square tone of a pitch,
// the hum of an engine), played by voices and mixed into one mono signal at kSampleRate.
//
// A Sound is constant data: which generator and its parameters. A Voice plays one Sound: once,
// for the sound's length, or held until it is released (then it fades out over 5 ms, so that
// nothing clicks). Mixing adds a voice's samples to a buffer of floats in which full scale is
// -1 to 1; mix_to_pcm turns the sum into 16-bit samples, through a soft limit so that no sum of
// voices is ever clipped. Nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kSampleRate = 44100;

enum class Generator : uint8_t {
    Noise,   // noise through a low-pass filter at `hz`: lower corners rumble, higher ones hiss
    Sweep,   // a square tone gliding from `hz` to `to_hz` in `glide` seconds, then holding
    Chime,   // a bell note at `hz`, and a second one at `to_hz` 0.09 s later when it is not 0
    Tone,    // a square tone at `hz`
    Engine,  // a narrow pulse at `hz` whose loudness throbs at a quarter of that rate
};

struct Sound {
    Generator generator = Generator::Tone;
    float hz = 440;        // the pitch; a noise's filter corner. Where a value sets the pitch
                           // (board_sounds.h), the pitch at the lowest value
    float to_hz = 0;       // a sweep's last pitch, a chime's second note; where a value sets the
                           // pitch, the pitch at the highest value
    float seconds = 0;     // how long it sounds when played once
    float decay = 0;       // seconds in which the loudness falls to 1/e (it ends 100 dB down, also
                           // when held); 0: it holds
    float glide = 0;       // a sweep's time from `hz` to `to_hz`; 0: `seconds`
    float noise = 0;       // share of noise (corner 2.5 kHz) mixed into a sweep, 0 to 1
    float level = 0.4f;    // loudness at its peak, 0 to 1 of full scale
};

struct Voice {
    const Sound *sound = nullptr;  // what it plays (nullptr: never started)
    bool sounding = false;
    bool held = false;       // plays until released rather than for the sound's length
    bool releasing = false;
    float pitch = 0;         // the pitch now, in Hz
    uint32_t elapsed = 0;    // samples since the start
    uint32_t fade = 0;       // samples left of the release's fade
    float envelope = 1;      // the decay so far
    float phase = 0;         // of the tone, 0 to 1
    float beat = 0;          // of an engine's throb, 0 to 1
    float low = 0, lower = 0;  // the noise filter's two stages
    uint32_t noise = 0x2545F491;
};

// Starts the sound from its beginning, also when the voice is still sounding.
void voice_play(Voice &voice, const Sound &sound, bool held);

// Fades a sounding voice out (5 ms); nothing when it is silent or already fading.
void voice_release(Voice &voice);

// Sets the pitch of a tone, an engine or the pitch a sweep glides from.
void voice_set_pitch(Voice &voice, float hz);

// Adds the voice's next `n` samples to `mix`; a silent voice adds nothing.
void voice_mix(Voice &voice, float *mix, size_t n);

// The soft limit of the mix: the identity up to kKnee (half of full scale), above it a smooth
// knee, a tanh curve that leaves the line with its slope and approaches kCeiling without ever
// reaching it, however loud the sum. The ceiling lies a little under full scale (-0.18 dB), so
// that a loud sum never comes out at the largest 16-bit value either.
inline constexpr float kKnee = 0.5f;
inline constexpr float kCeiling = 0.98f;
float soft_limit(float x);

// `n` mixed samples as signed 16-bit PCM, full scale 1.0, through the soft limit: a quiet mix
// keeps its values, a loud one is rounded off below full scale instead of clipped.
void mix_to_pcm(const float *mix, int16_t *pcm, size_t n);
