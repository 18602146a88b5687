#include "drivers/8080bw/board_sounds.h"

#include <algorithm>
#include <bit>

#include "drivers/8080bw/frame.h"
#include "drivers/8080bw/recorded_samples.h"
#include "machine/front_end.h"

namespace {

std::span<const SoundLatch> latches;

struct LatchState {
    bool on = false;    // Pulse, Level, Value, NotePair: whether it was set at the last OUT
    uint8_t last = 0;   // Change: the bits under the mask at the last OUT
    Voice voice;
};

LatchState states[kMaxSoundLatches];
uint8_t port_values[256];
uint32_t ports_used[256 / 32];  // a bit for each port that has a latch

bool used(uint8_t port)
{
    return (ports_used[port / 32] >> (port % 32)) & 1;
}

void mark_used(uint8_t port)
{
    ports_used[port / 32] |= 1u << (port % 32);
}

// The bits under `mask` as a number from 0.
unsigned field_of(uint8_t value, uint8_t mask)
{
    return mask ? static_cast<unsigned>(value & mask) >> std::countr_zero(mask) : 0;
}

// Starts, holds or releases a voice whose sound lasts while `on` and its enable allows.
void hold_while(LatchState &s, const SoundLatch &l, bool on)
{
    on = on && (port_values[l.enable_port] & l.enable_mask) == l.enable_match;
    if (on && !s.on)
        voice_play(s.voice, *l.sound, true);
    else if (!on && s.on)
        voice_release(s.voice);
    s.on = on;
}

void drive(const SoundLatch &l, LatchState &s)
{
    const uint8_t v = port_values[l.port];
    switch (l.drive) {
    case Drive::Pulse: {
        const bool on = (v & l.mask) == l.match;
        if (on && !s.on)
            voice_play(s.voice, *l.sound, false);
        s.on = on;
        break;
    }
    case Drive::Level:
        hold_while(s, l, (v & l.mask) == l.match);
        break;
    case Drive::Change: {
        const uint8_t bits = v & l.mask;
        if (bits != s.last)
            voice_play(s.voice, *l.sound, false);
        s.last = bits;
        break;
    }
    case Drive::Value: {
        const bool on = l.gate_mask ? (v & l.gate_mask) == l.gate_match : (v & l.mask) != 0;
        hold_while(s, l, on);
        const unsigned highest = field_of(l.mask, l.mask);
        const float share = highest ? static_cast<float>(field_of(v, l.mask)) / highest : 0;
        if (s.on)
            voice_set_pitch(s.voice, l.sound->hz + (l.sound->to_hz - l.sound->hz) * share);
        break;
    }
    case Drive::NotePair: {
        const unsigned divider = port_values[l.high_port] * 256u + v;
        hold_while(s, l, v != 0);
        if (s.on)
            voice_set_pitch(s.voice, note_pitch(l.clock, divider));
        break;
    }
    }
}

// The running count of samples over frames, so that every frame takes its share exactly:
// kSampleRate × kFrameCycles / kCpuClock samples a frame.
int64_t frame_remainder = 0;

}  // namespace

void bind_board_sounds(std::span<const SoundLatch> bound)
{
    latches = bound.subspan(0, std::min(bound.size(), kMaxSoundLatches));
    std::fill(std::begin(states), std::end(states), LatchState{});
    std::fill(std::begin(port_values), std::end(port_values), 0);
    std::fill(std::begin(ports_used), std::end(ports_used), 0);
    for (const SoundLatch &l : latches) {
        mark_used(l.port);
        if (l.drive == Drive::NotePair)
            mark_used(l.high_port);
        if (l.enable_mask)
            mark_used(l.enable_port);
    }
}

void board_sounds_out(uint8_t port, uint8_t value)
{
    if (!used(port))
        return;
    port_values[port] = value;
    for (size_t i = 0; i < latches.size(); i++) {
        const SoundLatch &l = latches[i];
        if (l.port == port || (l.drive == Drive::NotePair && l.high_port == port) ||
            (l.enable_mask && l.enable_port == port))
            drive(l, states[i]);
    }
}

void board_sounds_mix(float *mix, size_t n)
{
    for (size_t i = 0; i < latches.size(); i++)
        voice_mix(states[i].voice, mix, n);
}

const Voice &board_sound_voice(size_t i)
{
    return states[i].voice;
}

const char *start_board_sound()
{
    frame_remainder = 0;
    // The common board plays its samples itself; a game's own board plays through the stream.
    const bool live = front_end.sound_on() && !latches.empty();
    return front_end.sound_out_open(front_end.sound_file(), live);
}

size_t frame_samples()
{
    frame_remainder += int64_t{kSampleRate} * kFrameCycles;
    const int64_t n = frame_remainder / kCpuClock;
    frame_remainder -= n * kCpuClock;
    return static_cast<size_t>(n);
}

void sound_frame()
{
    if (!front_end.sound_out_active())
        return;
    constexpr size_t kMost = 1024;  // more than a frame's 741
    float mix[kMost] = {};
    int16_t pcm[kMost];
    const size_t n = std::min(frame_samples(), kMost);
    board_sounds_mix(mix, n);
    if (front_end.sound_out_recording())
        samples_mix(mix, n);
    mix_to_pcm(mix, pcm, n);
    front_end.sound_out_write(pcm, n);
}

void stop_board_sound()
{
    front_end.sound_out_close();
}

void save_board_sounds(uint8_t *out)
{
    std::copy(std::begin(port_values), std::end(port_values), out);
}

void load_board_sounds(const uint8_t *in)
{
    for (unsigned port = 0; port < 256; port++)
        port_values[port] = used(static_cast<uint8_t>(port)) ? in[port] : 0;
    for (size_t i = 0; i < latches.size(); i++) {
        const SoundLatch &l = latches[i];
        LatchState &s = states[i];
        const uint8_t v = port_values[l.port];
        switch (l.drive) {
        case Drive::Pulse:
            s.on = (v & l.mask) == l.match;
            voice_release(s.voice);
            break;
        case Drive::Change:
            s.last = static_cast<uint8_t>(v & l.mask);
            voice_release(s.voice);
            break;
        default:  // a held sound: on or off as the loaded values have it
            drive(l, s);
            break;
        }
    }
}
