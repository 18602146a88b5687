#include "host/sound_out.h"

#include <allegro.h>

#include <cstdio>
#include <string>

#include "catalogue/files.h"
#include "drivers/8080bw/synth.h"
#include "host/wavfile.h"

namespace {

WavFile recording;
std::string recording_name;  // for the message when it cannot be written

constexpr int kStreamBuffer = 1024;  // samples in each of the stream's buffers
constexpr size_t kInHand = 4 * kStreamBuffer;

AUDIOSTREAM *stream = nullptr;
int16_t in_hand[kInHand];  // a ring of the samples not yet given to the stream
size_t first = 0, held = 0;

void keep(const int16_t *pcm, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        if (held == kInHand) {  // the oldest goes
            first = (first + 1) % kInHand;
            held--;
        }
        in_hand[(first + held) % kInHand] = pcm[i];
        held++;
    }
}

// Fills every buffer the stream asks for: with the oldest samples in hand, or with silence
// while there are not enough. Allegro's 16-bit samples are unsigned.
void feed_stream()
{
    while (void *buffer = get_audio_stream_buffer(stream)) {
        uint16_t *out = static_cast<uint16_t *>(buffer);
        const bool enough = held >= kStreamBuffer;
        for (int i = 0; i < kStreamBuffer; i++) {
            if (enough) {
                out[i] = static_cast<uint16_t>(in_hand[first] ^ 0x8000);
                first = (first + 1) % kInHand;
            } else {
                out[i] = 0x8000;
            }
        }
        if (enough)
            held -= kStreamBuffer;
        free_audio_stream_buffer(stream);
    }
}

}  // namespace

const char *sound_out_open(const char *wav_path, bool live)
{
    sound_out_close();
    if (wav_path && *wav_path) {
        if (const char *why = wav_create(recording, wav_path, kSampleRate))
            return why;
        recording_name = wav_path;
    }
    if (live) {
        stream = play_audio_stream(kStreamBuffer, 16, FALSE, kSampleRate, 255, 128);
        first = held = 0;
    }
    return nullptr;
}

bool sound_out_active()
{
    return recording.fd >= 0 || stream;
}

bool sound_out_recording()
{
    return recording.fd >= 0;
}

void sound_out_write(const int16_t *pcm, size_t n)
{
    if (recording.fd >= 0) {
        if (const char *why = wav_append(recording, pcm, n)) {
            printf("Unable to write the sound file '%s': %s; the recording stops here.\r\n",
                   name_for_message(recording_name).c_str(), why);
            fflush(stdout);
            wav_close(recording);
        }
    }
    if (stream) {
        keep(pcm, n);
        feed_stream();
    }
}

void sound_out_hold(bool hold)
{
    if (!stream)
        return;
    if (hold)
        voice_stop(stream->voice);
    else
        voice_start(stream->voice);
}

void sound_out_close()
{
    wav_close(recording);
    if (stream)
        stop_audio_stream(stream);
    stream = nullptr;
}
