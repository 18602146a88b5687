// A recording as a 16-bit mono PCM WAV file ("-wavwrite"), written while the sound is made.
//
// The header always tells the length of the samples written so far: each append writes its
// samples after the ones before and only then rewrites the header's two sizes. The file is
// therefore a valid WAV file up to the last complete append at every moment, however the program
// ends (a signal, a lost display, even SIGKILL), and nothing needs to be done at the end.
#pragma once

#include <cstddef>
#include <cstdint>

// The most sample bytes a WAV file can hold: its sizes are 32-bit, and the RIFF size counts 36
// bytes of header besides them.
inline constexpr uint64_t kWavLargestData = 0xFFFFFFFFull - 36 - 1;

struct WavFile {
    int fd = -1;
    uint32_t rate = 0;
    uint64_t data_bytes = 0;              // sample bytes written and counted in the header
    uint64_t largest = kWavLargestData;   // the size at which appending stops (tests lower it)
};

// Creates (or empties) `path` as a WAV file of no samples at `rate` samples a second. Only a
// regular file is written: anything else by that name (a directory, a FIFO, a device) is
// refused without being waited for. The file stays locked (flock) while it is open, and a file
// that another recording holds locked is refused untouched. Returns nullptr, or why the file
// cannot be written.
const char *wav_create(WavFile &file, const char *path, uint32_t rate);

// Why `path` cannot be recorded to now, as far as it can be told without writing anything: a
// regular file that another recording holds locked. nullptr otherwise; wav_create then says
// what else may be wrong. Creates nothing and never opens a FIFO.
const char *wav_in_use(const char *path);

// Appends `n` samples. Returns nullptr, or why they could not be written (the disk is full, the
// file has reached its largest size); the file then holds what it held before the call.
const char *wav_append(WavFile &file, const int16_t *samples, size_t n);

void wav_close(WavFile &file);
