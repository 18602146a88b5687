// The sound generators: each makes a signal that is not silent, stays within its level, has the
// pitch it was asked for (counted by its zero crossings over a known time), and lasts as long
// as it should: a sound played once for its length, a held one until released, fading out; and
// the mix of voices becomes 16-bit samples without ever being clipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "drivers/8080bw/synth.h"

namespace {

constexpr size_t kFrame = 741;  // voices are mixed a video frame at a time

size_t samples(double seconds)
{
    return static_cast<size_t>(seconds * kSampleRate);
}

// `seconds` of a voice mixed frame by frame (onto silence).
std::vector<float> render(Voice &v, double seconds)
{
    std::vector<float> out(samples(seconds), 0.0f);
    for (size_t at = 0; at < out.size(); at += kFrame)
        voice_mix(v, out.data() + at, std::min(kFrame, out.size() - at));
    return out;
}

std::vector<float> play(const Sound &s, bool held, double seconds)
{
    Voice v;
    voice_play(v, s, held);
    return render(v, seconds);
}

// The pitch between `from` and `to` seconds: half the zero crossings a second.
double pitch(const std::vector<float> &x, double from, double to)
{
    int crossings = 0;
    for (size_t i = samples(from) + 1; i < samples(to); i++)
        crossings += (x[i - 1] < 0) != (x[i] < 0);
    return crossings / 2.0 / (to - from);
}

float peak(const std::vector<float> &x, double from, double to)
{
    float p = 0;
    for (size_t i = samples(from); i < std::min(samples(to), x.size()); i++)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

double rms(const std::vector<float> &x, double from, double to)
{
    double sum = 0;
    const size_t a = samples(from), b = samples(to);
    for (size_t i = a; i < b; i++)
        sum += x[i] * x[i];
    return std::sqrt(sum / static_cast<double>(b - a));
}

TEST(Synth, TonesAndEnginesSoundAtTheirPitchWithinTheirLevel)
{
    struct Case {
        const char *what;
        Sound sound;
        double from, to;  // the window measured, in seconds
        double tolerance;  // Hz
    };
    const Case cases[] = {
        {"a tone", {.generator = Generator::Tone, .hz = 440, .level = 0.5f}, 0.1, 1.1, 1.0},
        {"a high tone", {.generator = Generator::Tone, .hz = 1975.5f, .level = 0.3f}, 0.0, 1.0, 1.0},
        {"a low march note dying away", {.generator = Generator::Tone, .hz = 82.4f, .decay = 0.12f, .level = 0.5f},
         0.0, 0.5, 2.5},
        {"a slow engine", {.generator = Generator::Engine, .hz = 40, .level = 0.35f}, 0.0, 2.0, 0.5},
        {"a fast engine", {.generator = Generator::Engine, .hz = 160, .level = 0.35f}, 0.0, 1.0, 1.0},
        {"a chime's note", {.generator = Generator::Chime, .hz = 1318.5f, .seconds = 0.6f, .decay = 0.15f, .level = 0.3f},
         0.0, 0.08, 1318.5 * 0.02},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> x = play(c.sound, true, c.to + 0.1);
        EXPECT_NEAR(pitch(x, c.from, c.to), c.sound.hz, c.tolerance);
        EXPECT_LE(peak(x, 0, c.to), c.sound.level);
        EXPECT_GT(peak(x, 0, c.to), c.sound.level / 3);
    }
}

TEST(Synth, ASweepGlidesFromItsFirstPitchToItsLastAndHoldsThere)
{
    const Sound falling{.generator = Generator::Sweep, .hz = 1800, .to_hz = 350, .glide = 0.3f, .level = 0.35f};
    const Sound rising{.generator = Generator::Sweep, .hz = 300, .to_hz = 1200, .glide = 0.5f, .level = 0.35f};
    for (const Sound *s : {&falling, &rising}) {
        SCOPED_TRACE(s->hz);
        const std::vector<float> x = play(*s, true, 1.5);
        const double low = std::min(s->hz, s->to_hz), high = std::max(s->hz, s->to_hz);
        const double first = pitch(x, 0, 0.02), last = pitch(x, s->glide - 0.02, s->glide);
        EXPECT_NEAR(first, s->hz, 0.12 * s->hz);
        EXPECT_NEAR(last, s->to_hz, 0.12 * s->to_hz);
        EXPECT_GE(first, low * 0.95);
        EXPECT_LE(first, high * 1.05);
        // After the glide it holds its last pitch.
        EXPECT_NEAR(pitch(x, 0.5, 1.5), s->to_hz, 1.0);
        EXPECT_LE(peak(x, 0, 1.5), s->level);
        EXPECT_GT(rms(x, 1.0, 1.5), s->level / 3);
    }
}

TEST(Synth, NoiseIsBoundedDiesAwayAndRumblesOrHissesByItsCorner)
{
    const Sound rumble{.generator = Generator::Noise, .hz = 350, .seconds = 2.0f, .decay = 0.6f, .level = 0.7f};
    const Sound hiss{.generator = Generator::Noise, .hz = 3000, .seconds = 2.0f, .decay = 0.6f, .level = 0.7f};
    double crossings[2];
    for (const Sound *s : {&rumble, &hiss}) {
        SCOPED_TRACE(s->hz);
        const std::vector<float> x = play(*s, false, 2.5);
        EXPECT_LE(peak(x, 0, 2.5), s->level);
        EXPECT_GT(rms(x, 0, 0.2), 0.1 * s->level);
        // About e^-3 quieter after 1.8 s than at the start.
        EXPECT_LT(rms(x, 1.8, 1.95), rms(x, 0, 0.15) / 8);
        EXPECT_EQ(peak(x, 2.0, 2.5), 0.0f);  // over after its two seconds
        crossings[s == &hiss] = pitch(x, 0, 1.0);
    }
    // A low-pass noise crosses zero about as often as its corner frequency.
    EXPECT_GT(crossings[1], 4 * crossings[0]);
    EXPECT_GT(crossings[0], 100);
}

TEST(Synth, AChimeStrikesItsSecondNoteAfterTheFirst)
{
    const Sound one{.generator = Generator::Chime, .hz = 523.25f, .seconds = 0.5f, .decay = 0.12f, .level = 0.3f};
    Sound two = one;
    two.to_hz = 784;
    const std::vector<float> a = play(one, false, 0.6), b = play(two, false, 0.6);
    // The same until the second note, then louder with it.
    for (size_t i = 0; i < samples(0.09); i++)
        ASSERT_EQ(a[i], b[i]) << i;
    EXPECT_GT(rms(b, 0.1, 0.2), 1.5 * rms(a, 0.1, 0.2));
    EXPECT_LE(peak(b, 0, 0.6), two.level);
    EXPECT_EQ(peak(b, 0.5, 0.6), 0.0f);
}

TEST(Synth, AVoiceLastsItsLengthOrUntilReleasedAndFadesWithoutAJump)
{
    const Sound tone{.generator = Generator::Tone, .hz = 200, .seconds = 0.25f, .level = 0.5f};

    // Played once: exactly its length, ending in a fade.
    Voice once;
    voice_play(once, tone, false);
    std::vector<float> x = render(once, 0.5);
    EXPECT_FALSE(once.sounding);
    EXPECT_GT(peak(x, 0.2, 0.24), 0.3f);
    EXPECT_EQ(peak(x, 0.25, 0.5), 0.0f);
    EXPECT_LT(std::fabs(x[samples(0.25) - 1]), 0.01f);

    // Held: it goes on past its length until released, then falls silent within 5 ms.
    Voice held;
    voice_play(held, tone, true);
    x = render(held, 1.0);
    EXPECT_TRUE(held.sounding);
    EXPECT_GT(peak(x, 0.9, 1.0), 0.3f);
    voice_release(held);
    x = render(held, 0.1);
    EXPECT_FALSE(held.sounding);
    EXPECT_EQ(peak(x, 0.006, 0.1), 0.0f);
    for (size_t i = 1; i < samples(0.006); i++)
        EXPECT_LE(std::fabs(x[i]), std::fabs(x[i - 1]) + 1e-6f) << i;  // only ever quieter

    // Held, a sound that dies away ends once it is 100 dB down (11.5 decays).
    const Sound note{.generator = Generator::Tone, .hz = 98, .decay = 0.12f, .level = 0.5f};
    Voice dying;
    voice_play(dying, note, true);
    render(dying, 1.3);
    EXPECT_TRUE(dying.sounding);
    render(dying, 0.2);
    EXPECT_FALSE(dying.sounding);

    // Started again while it sounds: from the beginning.
    voice_play(held, tone, true);
    render(held, 0.1);
    voice_play(held, tone, true);
    EXPECT_EQ(held.elapsed, 0u);
    EXPECT_TRUE(held.sounding);

    // A silent voice adds nothing.
    Voice silent;
    std::vector<float> mix(100, 0.25f);
    voice_mix(silent, mix.data(), mix.size());
    voice_release(silent);
    EXPECT_EQ(mix, std::vector<float>(100, 0.25f));
}

TEST(Synth, APitchSetWhileItSoundsTakesEffect)
{
    const Sound engine{.generator = Generator::Engine, .hz = 40, .to_hz = 160, .level = 0.35f};
    Voice v;
    voice_play(v, engine, true);
    std::vector<float> x = render(v, 1.0);
    EXPECT_NEAR(pitch(x, 0, 1.0), 40, 0.5);
    voice_set_pitch(v, 120);
    x = render(v, 1.0);
    EXPECT_NEAR(pitch(x, 0, 1.0), 120, 1.0);
}

// The mix becomes 16-bit samples through a soft limit: quiet values as they are, loud ones
// rounded off below full scale, keeping their order, however loud.
TEST(Synth, MixedSamplesBecomeSixteenBitsSoftlyLimitedBelowFullScale)
{
    const float quiet[] = {0.0f, 0.25f, -0.25f, 0.5f, -0.5f};
    int16_t pcm[5];
    mix_to_pcm(quiet, pcm, 5);
    EXPECT_EQ(std::vector<int16_t>(pcm, pcm + 5), (std::vector<int16_t>{0, 8192, -8192, 16384, -16384}));

    // Above the knee: smooth where it leaves the line, ever louder, never at full scale.
    EXPECT_NEAR(soft_limit(kKnee + 0.001f), kKnee + 0.001f, 1e-5);
    float last = kKnee;
    for (float x = kKnee + 0.05f; x < 100; x *= 1.1f) {
        SCOPED_TRACE(x);
        const float y = soft_limit(x);
        EXPECT_GE(y, last);
        EXPECT_LT(y, kCeiling + 1e-6f);
        EXPECT_EQ(soft_limit(-x), -y);
        last = y;
    }
    EXPECT_GT(soft_limit(1.0f), 0.85f);
    const float loud[] = {1.0f, -1.0f, 1.7f, -3.0f, 1e9f, -1e9f};
    int16_t loud_pcm[6];
    mix_to_pcm(loud, loud_pcm, 6);
    for (int16_t v : loud_pcm) {
        EXPECT_GT(std::abs(v), 27000);
        EXPECT_LT(std::abs(v), 32767);
    }
}

// Four square tones at full level, in step, sum to 2.8 times full scale: not one of their
// samples comes out clipped, and the sum is still loud.
TEST(Synth, ASumOfVoicesAtFullLevelIsNeverClipped)
{
    const Sound tone{.generator = Generator::Tone, .hz = 220, .level = 1.0f};
    Voice voices[4];
    std::vector<float> mix(samples(0.5), 0.0f);
    for (Voice &v : voices) {
        voice_play(v, tone, true);
        voice_mix(v, mix.data(), mix.size());
    }
    EXPECT_GT(peak(mix, 0, 0.5), 2.7f);
    std::vector<int16_t> pcm(mix.size());
    mix_to_pcm(mix.data(), pcm.data(), pcm.size());
    int clipped = 0, loudest = 0;
    for (int16_t v : pcm) {
        clipped += v >= 32767 || v <= -32767;
        loudest = std::max(loudest, std::abs(int{v}));
    }
    EXPECT_EQ(clipped, 0);
    EXPECT_GT(loudest, 31000);
}

}  // namespace
