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

// The same starts and stops, recorded: the samples are mixed in the program (drivers/8080bw/synth.h) so
// that what the board plays can go into a file ("-wavwrite"), also where nothing is played
// aloud. Each start is a new playback beside any earlier one still sounding (at most eight: a
// ninth replaces the one that started first); a stop ends every playback of the sample.
void sample_record_start(SAMPLE *sample, int loop);
void sample_record_stop(SAMPLE *sample);

// Adds the recorded playbacks' next `n` samples, at kSampleRate, to `mix`.
void samples_mix(float *mix, size_t n);

// Ends every recorded playback (before the samples are destroyed).
void samples_forget_recorded();
