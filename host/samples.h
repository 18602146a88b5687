// The host sound system and sample playback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SAMPLE;

// Starts and stops Allegro's sound drivers.
int init_sound();
void shutdown_sound();

// Makes a sample of a WAV file held in memory; nullptr when it is not a WAV file Allegro reads.
SAMPLE *sample_from_wav(const std::vector<uint8_t> &wav);

// Starts a playback of a sample (volume 0-255, centre pan, its own rate) or stops every
// playback of it. An empty slot (a sample that did not load) plays nothing.
void sample_start(SAMPLE *sample, int volume, int loop);
void sample_stop(SAMPLE *sample);

// Playback goes through these, so that tests can record it.
extern void (*host_play_sample)(SAMPLE *sample, int volume, int pan, int frequency, int loop);
extern void (*host_stop_sample)(SAMPLE *sample);

// The same starts and stops, recorded and mixed into the board's own sound ("-wavwrite"):
// drivers/8080bw/recorded_samples.h.
#include "drivers/8080bw/recorded_samples.h"
