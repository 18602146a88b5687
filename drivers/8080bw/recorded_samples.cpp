/*
 * Plays Allegro sample records by mixing them in software, and builds such records from the bytes
 * of WAV files. Starting a sample claims one of eight playback slots, samples_mix adds each busy
 * slot to the caller's buffer and moves it on, and a slot is freed by a stop, by
 * samples_forget_recorded or by the end of a sample that does not loop. The slots only borrow
 * their samples, so a sample must be stopped before its memory is freed. Nothing here locks the
 * slots, so calls that use them must not overlap.
 */
#include "drivers/8080bw/recorded_samples.h"

#include <allegro.h>  // the SAMPLE record's fields only

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drivers/8080bw/synth.h"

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
    // Stereo frames are interleaved, and their two channels are averaged. Subtracting the midpoint
    // makes unsigned data signed: in 8 bits 128 gives 0, 0 gives -1 and 255 just under 1.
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
    // The first free slot wins; with none free, the lowest `order`, the longest-running playback,
    // is replaced. With orders 5 to 12 in use, the one numbered 5 goes.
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

// A sample started several times holds several slots, and all of them are freed.
void sample_record_stop(SAMPLE *sample)
{
    for (Playback &p : playbacks)
        if (p.sample == sample)
            p.sample = nullptr;
}

// Adds to what `mix` already holds and does not clip the sum.
void samples_mix(float *mix, size_t n)
{
    for (Playback &p : playbacks) {
        const SAMPLE *s = p.sample;
        if (!s)
            continue;
        // The position moves by the ratio of the two rates: a sample recorded at half of
        // kSampleRate advances 0.5 frames per output value.
        const double step = static_cast<double>(s->freq) / kSampleRate;
        // Loop points that are empty or run past the data are ignored, and the sample then plays
        // once through.
        const bool loops = p.loop && s->loop_end > s->loop_start && s->loop_end <= s->len;
        const unsigned long end = loops ? s->loop_end : s->len;
        for (size_t i = 0; i < n; i++) {
            // The end is tested before the frame is read. Wrapping subtracts the loop's length
            // instead of setting loop_start, which keeps the fraction and so the pitch.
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
            // The value is interpolated between neighbours: at 2.25 it is three quarters of frame
            // 2 and one quarter of frame 3. The last frame has no neighbour to read, so it is
            // held.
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

// ---- WAV files -----------------------------------------------------------------------------

namespace {

// Reads a WAV file's bytes from the front, little-endian, as a file is read: past the end a
// read gives what there is (EOF for a whole value).
struct Reader {
    const std::vector<uint8_t> &bytes;
    size_t at = 0;

    size_t read(void *to, size_t n)
    {
        // `at` never passes the end, so this subtraction cannot wrap round.
        const size_t got = std::min(n, bytes.size() - at);
        memcpy(to, bytes.data() + at, got);
        at += got;
        return got;
    }
    int byte() { return at < bytes.size() ? bytes[at++] : EOF; }
    int word()
    {
        const int lo = byte();
        if (lo == EOF)
            return EOF;
        const int hi = byte();
        if (hi == EOF)
            return EOF;
        return lo | hi << 8;
    }
    long dword()
    {
        const int lo = word();
        if (lo == EOF)
            return EOF;
        const int hi = word();
        if (hi == EOF)
            return EOF;
        return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(lo) | static_cast<uint32_t>(hi) << 16));
    }
};

SAMPLE *new_sample(int bits, int stereo, int freq, int len)
{
    auto *s = static_cast<SAMPLE *>(calloc(1, sizeof(SAMPLE)));
    if (!s)
        return nullptr;
    // The extra byte keeps the request above zero when `len` is 0, as calloc may answer a zero
    // size with nullptr, which would look like a failure.
    s->data = calloc(static_cast<size_t>(len) * (bits == 8 ? 1 : 2) * (stereo ? 2 : 1) + 1, 1);
    if (!s->data) {
        free(s);
        return nullptr;
    }
    s->bits = bits;
    s->stereo = stereo ? -1 : 0;  // Allegro's TRUE
    s->freq = freq;
    s->priority = 128;
    s->len = static_cast<unsigned long>(len);
    s->loop_start = 0;
    // The loop spans the whole sample, so a looped start repeats all of it.
    s->loop_end = static_cast<unsigned long>(len);
    s->param = static_cast<unsigned long>(-1);
    return s;
}

}  // namespace

// The caller owns the record returned and releases it with free_wav_sample. The result is nullptr
// for a wrong header, no data chunk or data cut short.
SAMPLE *sample_of_wav(const std::vector<uint8_t> &wav)
{
    Reader f{wav};
    char header[12] = {};
    f.read(header, 12);
    if (memcmp(header, "RIFF", 4) != 0 || memcmp(header + 8, "WAVE", 4) != 0)
        return nullptr;
    // These hold if a data chunk comes before any format chunk.
    int freq = 22050, bits = 8, channels = 1;
    SAMPLE *s = nullptr;
    for (;;) {
        char id[4];
        if (f.read(id, 4) != 4)
            break;
        long length = f.dword();
        if (memcmp(id, "fmt ", 4) == 0) {
            if (f.word() != 1)
                break;  // not PCM
            // `length` counts down what has been read, so the skip at the bottom drops only the
            // remainder: a format chunk of 18 bytes has 2 left after the 16 read here.
            length -= 2;
            channels = f.word();
            length -= 2;
            if (channels != 1 && channels != 2)
                break;
            freq = static_cast<int>(f.dword());
            length -= 4;
            f.dword();  // the bytes a second and a frame's size
            f.word();
            length -= 6;
            bits = f.word();
            length -= 2;
            if (bits != 8 && bits != 16)
                break;
        } else if (memcmp(id, "data", 4) == 0) {
            // `len` is in frames, not bytes: 4,000 bytes of 16-bit stereo make 2,000, then 1,000.
            int len = static_cast<int>(channels == 2 ? (length + 1) / 2 : length);
            if (bits == 16)
                len /= 2;
            // A later data chunk replaces the sample of an earlier one.
            free_wav_sample(s);
            s = new_sample(bits, channels == 2, freq, len);
            if (s) {
                if (bits == 8) {
                    // `length` bytes, of which the sample keeps what it has room for.
                    const size_t want = length > 0 ? static_cast<size_t>(length) : 0;
                    const size_t room = static_cast<size_t>(len) * static_cast<size_t>(channels);
                    size_t got = f.read(s->data, std::min(room, want));
                    while (got < want && f.byte() != EOF)
                        got++;
                    if (got < want) {
                        free_wav_sample(s);
                        s = nullptr;
                    }
                } else {
                    for (int i = 0; i < len * channels; i++) {
                        const int v = f.word();
                        // A whole word is 0 to 65535, so it cannot be mistaken for the negative
                        // EOF.
                        if (v == EOF) {  // the file ended early
                            free_wav_sample(s);
                            s = nullptr;
                            break;
                        }
                        // WAV's 16-bit data is signed and the record's unsigned; flipping the top
                        // bit turns silence, 0, into 0x8000.
                        static_cast<uint16_t *>(s->data)[i] = static_cast<uint16_t>(v ^ 0x8000);
                    }
                }
                length = 0;
            }
        }
        while (length > 0) {  // the rest of the chunk
            if (f.byte() == EOF)
                break;
            length--;
        }
    }
    return s;
}

// The playback slots are not searched here, so call sample_record_stop first. It suits only
// records whose two blocks came from calloc, as new_sample makes them.
void free_wav_sample(SAMPLE *sample)
{
    if (!sample)
        return;
    free(sample->data);
    free(sample);
}
