// Starting and stopping the host sound system, and sample playback.
#include "host/samples.h"

#include <allegro.h>

#include "host/memory_packfile.h"

namespace {

// Wraps Allegro's sound calls; starts and stops go through two replaceable pointers, and a null
// sample from a failed load is skipped before either is called.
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
    // Zero means success, as Allegro returns it.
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
    // Closed on failure too, since load_wav_pf leaves the packfile open.
    pack_fclose(f);
    return sample;
}

void sample_start(SAMPLE *sample, int volume, int loop)
{
    // Allegro's frequency is relative: 1000 keeps the recorded rate, 2000 would double it.
    if (sample)
        host_play_sample(sample, volume, 128, 1000, loop);
}

void sample_stop(SAMPLE *sample)
{
    if (sample)
        host_stop_sample(sample);
}
