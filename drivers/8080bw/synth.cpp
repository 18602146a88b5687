#include "drivers/8080bw/synth.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr uint32_t kAttack = kSampleRate / 1000;  // 1 ms, so that a start does not click
constexpr uint32_t kFade = kSampleRate / 200;     // 5 ms at a release and at a sound's end
constexpr double kChimeGap = 0.09;                // seconds between a chime's two notes
constexpr float kNoiseInSweep = 2500;             // corner of the noise mixed into a sweep
constexpr float kInaudible = 1e-5f;               // a decay this far down (-100 dB) has ended

// A fixed-seed generator, so that a sound is the same at every start.
float white(uint32_t &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state * (2.0 / 4294967295.0) - 1.0);
}

// White noise through two one-pole low-pass stages (12 dB an octave above the corner, so that a
// low corner rumbles), with the gain that brings its output to about 0.35 RMS whatever the
// corner: two stages of pole p pass a^4 (1 + p^2) / (1 - p^2)^3 of white noise's power, 1/3.
struct LowPass {
    float a, gain;
};

LowPass low_pass(float corner)
{
    const double a = 1 - std::exp(-kTwoPi * std::max(corner, 1.0f) / kSampleRate);
    const double p = 1 - a;
    const double power = a * a * a * a * (1 + p * p) / ((1 - p * p) * (1 - p * p) * (1 - p * p)) / 3;
    return {static_cast<float>(a), static_cast<float>(0.35 / std::sqrt(power))};
}

float filtered_noise(Voice &v, LowPass f)
{
    v.low += f.a * (white(v.noise) - v.low);
    v.lower += f.a * (v.low - v.lower);
    return std::clamp(v.lower * f.gain, -1.0f, 1.0f);
}

float square(float phase)
{
    return phase < 0.5f ? 1.0f : -1.0f;
}

void advance(float &phase, float hz)
{
    phase += hz / kSampleRate;
    phase -= std::floor(phase);
}

// A bell: the note and a quieter partial 2.76 times as high, `t` seconds after it was struck.
double bell(double hz, double t)
{
    return std::sin(kTwoPi * hz * t) + 0.3 * std::sin(kTwoPi * 2.76 * hz * t);
}

double decayed(double t, float decay)
{
    return decay > 0 ? std::exp(-t / decay) : 1.0;
}

// What stays the same through one call of voice_mix.
struct Setting {
    LowPass noise;      // Noise: its filter; Sweep: the filter of the noise mixed in
    uint32_t glide;     // Sweep: samples of the glide
    float glide_step;   // Sweep: the pitch's factor per sample while it glides
};

Setting setting_of(const Sound &s)
{
    Setting set{low_pass(s.generator == Generator::Noise ? s.hz : kNoiseInSweep), 0, 1};
    if (s.generator == Generator::Sweep) {
        const float seconds = s.glide > 0 ? s.glide : s.seconds;
        set.glide = static_cast<uint32_t>(seconds * kSampleRate);
        if (set.glide > 0 && s.hz > 0 && s.to_hz > 0)
            set.glide_step = static_cast<float>(std::pow(static_cast<double>(s.to_hz) / s.hz, 1.0 / set.glide));
    }
    return set;
}

// The generator's next sample, -1 to 1, before the voice's loudness.
float next_sample(Voice &v, const Sound &s, const Setting &set, float keep)
{
    float x = 0;
    switch (s.generator) {
    case Generator::Noise:
        x = v.envelope * filtered_noise(v, set.noise);
        break;
    case Generator::Sweep:
        x = v.envelope * ((1 - s.noise) * 0.7f * square(v.phase) + s.noise * filtered_noise(v, set.noise));
        advance(v.phase, v.pitch);
        if (v.elapsed < set.glide)
            v.pitch *= set.glide_step;
        break;
    case Generator::Chime: {
        const double t = static_cast<double>(v.elapsed) / kSampleRate;
        double y = decayed(t, s.decay) * bell(s.hz, t);
        if (s.to_hz > 0 && t >= kChimeGap)
            y += decayed(t - kChimeGap, s.decay) * bell(s.to_hz, t - kChimeGap);
        x = static_cast<float>(std::clamp(0.5 * y, -1.0, 1.0));
        break;
    }
    case Generator::Tone:
        x = v.envelope * 0.7f * square(v.phase);
        advance(v.phase, v.pitch);
        break;
    case Generator::Engine: {
        // A pulse a third of a period long, without a DC offset, throbbing between 0.5 and 1.
        const float pulse = v.phase < 1.0f / 3 ? 0.8f : -0.4f;
        const float throb = 0.75f + 0.25f * static_cast<float>(std::sin(kTwoPi * v.beat));
        x = v.envelope * pulse * throb;
        advance(v.phase, v.pitch);
        advance(v.beat, v.pitch / 4);
        break;
    }
    }
    v.envelope *= keep;
    return x;
}

}  // namespace

void voice_play(Voice &voice, const Sound &sound, bool held)
{
    voice = Voice{};
    voice.sound = &sound;
    voice.sounding = true;
    voice.held = held;
    voice.pitch = sound.hz;
}

void voice_release(Voice &voice)
{
    if (!voice.sounding || voice.releasing)
        return;
    voice.releasing = true;
    voice.fade = kFade;
}

void voice_set_pitch(Voice &voice, float hz)
{
    voice.pitch = hz;
}

void voice_mix(Voice &v, float *mix, size_t n)
{
    if (!v.sounding)
        return;
    const Sound &s = *v.sound;
    const uint32_t length = v.held ? std::numeric_limits<uint32_t>::max()
                                   : static_cast<uint32_t>(s.seconds * kSampleRate);
    const float keep = s.decay > 0 ? static_cast<float>(std::exp(-1.0 / (s.decay * kSampleRate))) : 1.0f;
    const Setting set = setting_of(s);
    for (size_t i = 0; i < n; i++) {
        if (v.elapsed >= length || (v.releasing && v.fade == 0) || v.envelope < kInaudible) {
            v.sounding = false;
            return;
        }
        float amp = s.level;
        if (v.elapsed < kAttack)
            amp *= static_cast<float>(v.elapsed + 1) / kAttack;
        if (length - v.elapsed < kFade)
            amp *= static_cast<float>(length - v.elapsed) / kFade;
        if (v.releasing)
            amp *= static_cast<float>(v.fade--) / kFade;
        mix[i] += amp * next_sample(v, s, set, keep);
        v.elapsed++;
    }
}

float soft_limit(float x)
{
    const float a = std::fabs(x);
    if (a <= kKnee)
        return x;
    constexpr float room = kCeiling - kKnee;
    return std::copysign(kKnee + room * std::tanh((a - kKnee) / room), x);
}

void mix_to_pcm(const float *mix, int16_t *pcm, size_t n)
{
    for (size_t i = 0; i < n; i++)
        pcm[i] = static_cast<int16_t>(std::lrint(soft_limit(mix[i]) * 32767.0f));
}
