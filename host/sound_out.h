// Where an emulated board's sound goes once it is made (drivers/8080bw/synth.h), one video frame of
// samples at a time: into the WAV file of "-wavwrite" (host/wavfile.h), and, where the board's
// sounds are made in the program, to the host's sound device through an Allegro audio stream.
//
// Live playback keeps a little of the sound in hand (up to four stream buffers of 1024
// samples): when the stream asks for more than there is, it gets silence and the sound waits
// for the next buffer, so that a late frame makes a short gap rather than a repeat; when the
// board makes sound faster than the device plays it (a board not held to the arcade's pace), the
// oldest is dropped. Without a sound device Allegro's stream plays nothing and nothing is
// harmed. Everything runs on the thread that runs the board.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the outputs: the WAV file `wav_path` (nullptr or "": none) and live playback when
// `live` (Allegro's sound installed). Returns nullptr, or why the WAV file cannot be written;
// nothing is open then.
const char *sound_out_open(const char *wav_path, bool live);

// Whether anything takes the sound.
bool sound_out_active();

// Whether the sound is being recorded.
bool sound_out_recording();

// Hands on the next `n` samples. A recording that cannot be written any more (a full disk, the
// largest size of a WAV file) stops with one line saying why; the game goes on.
void sound_out_write(const int16_t *pcm, size_t n);

// Holds live playback silent while the game stands still (a pause), and lets it go on.
void sound_out_hold(bool hold);

// Closes the outputs; the recording stays as written.
void sound_out_close();
