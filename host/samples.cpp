// Starting and stopping the host sound system, and sample playback.
#include "host/samples.h"

#include <allegro.h>

#include "host/memory_packfile.h"
#include "drivers/8080bw/synth.h"

namespace {

void play(SAMPLE *sample, int volume, int pan, int frequency, int loop)
{
    play_sample(sample, volume, pan, frequency, loop);
}

void stop(SAMPLE *sample)
{
    stop_sample(sample);
}

}  // namespace

void (*host_play_sample)(SAMPLE *, int, int, int, int) = play;
void (*host_stop_sample)(SAMPLE *) = stop;

int init_sound()
{
    return install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr);
}

void shutdown_sound()
{
    remove_sound();
}

SAMPLE *sample_from_wav(const std::vector<uint8_t> &wav)
{
    PACKFILE *f = memory_reader(wav.data(), wav.size());
    if (!f)
        return nullptr;
    SAMPLE *sample = load_wav_pf(f);
    pack_fclose(f);
    return sample;
}

void sample_start(SAMPLE *sample, int volume, int loop)
{
    if (sample)
        host_play_sample(sample, volume, 128, 1000, loop);
}

void sample_stop(SAMPLE *sample)
{
    if (sample)
        host_stop_sample(sample);
}

// ---- Recorded playbacks --------------------------------------------------------------------

namespace {

struct Playback {
    const SAMPLE *sample = nullptr;  // nullptr: a free slot
    double at = 0;                   // position in the sample's frames
    bool loop = false;
    uint64_t order = 0;              // when it started
};

Playback playbacks[8];
uint64_t playbacks_started = 0;

// A sample frame as a mono value from -1 to 1; Allegro keeps sample data unsigned.
float frame_value(const SAMPLE *s, unsigned long i)
{
    const int channels = s->stereo ? 2 : 1;
    float sum = 0;
    for (int c = 0; c < channels; c++) {
        const unsigned long k = i * channels + c;
        sum += s->bits == 8 ? (static_cast<const uint8_t *>(s->data)[k] - 128) / 128.0f
                            : (static_cast<const uint16_t *>(s->data)[k] - 32768) / 32768.0f;
    }
    return sum / channels;
}

// The level of a sample at full volume in the mix, leaving room for a few at once.
constexpr float kSampleGain = 0.5f;

}  // namespace

void sample_record_start(SAMPLE *sample, int loop)
{
    if (!sample || sample->len == 0)
        return;
    Playback *slot = &playbacks[0];
    for (Playback &p : playbacks) {
        if (!p.sample) {
            slot = &p;
            break;
        }
        if (p.order < slot->order)
            slot = &p;
    }
    *slot = Playback{sample, 0, loop != 0, ++playbacks_started};
}

void sample_record_stop(SAMPLE *sample)
{
    for (Playback &p : playbacks)
        if (p.sample == sample)
            p.sample = nullptr;
}

void samples_mix(float *mix, size_t n)
{
    for (Playback &p : playbacks) {
        const SAMPLE *s = p.sample;
        if (!s)
            continue;
        const double step = static_cast<double>(s->freq) / kSampleRate;
        const bool loops = p.loop && s->loop_end > s->loop_start && s->loop_end <= s->len;
        const unsigned long end = loops ? s->loop_end : s->len;
        for (size_t i = 0; i < n; i++) {
            if (p.at >= static_cast<double>(end)) {
                if (!loops) {
                    p.sample = nullptr;
                    break;
                }
                p.at -= static_cast<double>(end - s->loop_start);
            }
            const unsigned long k = static_cast<unsigned long>(p.at);
            const float frac = static_cast<float>(p.at - static_cast<double>(k));
            const float a = frame_value(s, k);
            const float b = k + 1 < end ? frame_value(s, k + 1) : a;
            mix[i] += kSampleGain * (a + (b - a) * frac);
            p.at += step;
        }
    }
}

void samples_forget_recorded()
{
    for (Playback &p : playbacks)
        p.sample = nullptr;
}
