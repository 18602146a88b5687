// The common board's samples mixed into the board's own sound: every start and stop of a sample
// that the sound port makes is recorded, and the playbacks are mixed in the program at
// kSampleRate (drivers/8080bw/synth.h), so that what the board plays can go into a file
// ("-wavwrite") or into the frames of the frame-step library, also where nothing is played
// aloud. Each start is a new playback beside any earlier one still sounding (at most eight: a
// ninth replaces the one that started first); a stop ends every playback of the sample.
//
// The samples are Allegro's SAMPLE records (the standalone program plays the same ones aloud);
// only their fields are read here. Where no program makes them, sample_of_wav reads a WAV file
// into one as Allegro's loader does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SAMPLE;

void sample_record_start(SAMPLE *sample, int loop);
void sample_record_stop(SAMPLE *sample);

// Adds the recorded playbacks' next `n` samples, at kSampleRate, to `mix`.
void samples_mix(float *mix, size_t n);

// Ends every recorded playback (before the samples are freed).
void samples_forget_recorded();

// A SAMPLE of a WAV file held in memory, as Allegro's WAV loader makes it (PCM, 8 or 16 bits,
// mono or stereo; 16-bit data kept unsigned); nullptr when it is not one. Freed with
// free_wav_sample.
SAMPLE *sample_of_wav(const std::vector<uint8_t> &wav);
void free_wav_sample(SAMPLE *sample);
