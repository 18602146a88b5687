// Synthesises Kavrel's own sound samples for the 8080 board's sound port, as 8-bit mono WAV
// files: 0.wav the saucer's warble (played looping), 1.wav the shot, 2.wav the base explosion,
// 3.wav an invader hit, 9.wav the bonus chime.
//
//   mksamples DIRECTORY
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Wave = std::vector<double>;  // samples in -1..1

// A small fixed-seed generator, so that the files are the same on every build.
struct Noise {
    uint32_t state = 0x2545F491;
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state / 4294967295.0) * 2.0 - 1.0;
    }
};

double square(double phase)
{
    return std::fmod(phase, 1.0) < 0.5 ? 1.0 : -1.0;
}

// The saucer: a square wave swept up and down six times a second. 0.5 s holds exactly three
// sweeps, so the loop joins without a click.
Wave saucer()
{
    Wave w(kRate / 2);
    double phase = 0;
    for (size_t i = 0; i < w.size(); i++) {
        double t = static_cast<double>(i) / kRate;
        double f = 600 + 250 * std::sin(2 * kPi * 6 * t);
        phase += f / kRate;
        w[i] = 0.5 * square(phase);
    }
    return w;
}

// The shot: a short burst of noise through a falling buzz.
Wave shot()
{
    Wave w(kRate * 15 / 100);
    Noise n;
    double phase = 0;
    for (size_t i = 0; i < w.size(); i++) {
        double t = static_cast<double>(i) / w.size();
        phase += (1800 - 1400 * t) / kRate;
        double env = 1.0 - t;
        w[i] = env * (0.45 * square(phase) + 0.35 * n.next());
    }
    return w;
}

// The base explosion: a second of low, rumbling noise dying away.
Wave explosion()
{
    Wave w(kRate);
    Noise n;
    double low = 0;
    for (size_t i = 0; i < w.size(); i++) {
        double t = static_cast<double>(i) / w.size();
        low += 0.08 * (n.next() - low);  // low-pass for the rumble
        double env = std::exp(-3.5 * t);
        w[i] = env * (3.0 * low + 0.25 * n.next());
    }
    return w;
}

// An invader hit: a quick crackle over a tone dropping an octave.
Wave invader_hit()
{
    Wave w(kRate / 4);
    Noise n;
    double phase = 0;
    for (size_t i = 0; i < w.size(); i++) {
        double t = static_cast<double>(i) / w.size();
        phase += 880 * std::pow(0.5, t) / kRate;
        double env = (1.0 - t) * (1.0 - t);
        w[i] = env * (0.5 * square(phase) + 0.4 * n.next());
    }
    return w;
}

// The bonus: three bell notes climbing a major chord.
Wave bonus()
{
    Wave w(kRate);
    const double notes[] = {1046.5, 1318.5, 1568.0};
    for (int k = 0; k < 3; k++) {
        size_t start = static_cast<size_t>(k) * kRate / 6;
        for (size_t i = start; i < w.size(); i++) {
            double t = static_cast<double>(i - start) / kRate;
            double env = std::exp(-4.0 * t);
            w[i] += 0.3 * env * (std::sin(2 * kPi * notes[k] * t) + 0.3 * std::sin(4 * kPi * notes[k] * t));
        }
    }
    return w;
}

void put16(FILE *f, uint16_t v)
{
    fputc(v & 0xFF, f);
    fputc(v >> 8, f);
}

void put32(FILE *f, uint32_t v)
{
    put16(f, static_cast<uint16_t>(v & 0xFFFF));
    put16(f, static_cast<uint16_t>(v >> 16));
}

bool write_wav(const std::string &path, const Wave &w)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t bytes = static_cast<uint32_t>(w.size());
    fputs("RIFF", f);
    put32(f, 36 + bytes);
    fputs("WAVEfmt ", f);
    put32(f, 16);
    put16(f, 1);      // PCM
    put16(f, 1);      // mono
    put32(f, kRate);
    put32(f, kRate);  // bytes per second
    put16(f, 1);      // block align
    put16(f, 8);      // bits per sample
    fputs("data", f);
    put32(f, bytes);
    for (double s : w) {
        double c = s < -1 ? -1 : s > 1 ? 1 : s;
        fputc(static_cast<int>(std::lround(128 + 127 * c)), f);
    }
    return fclose(f) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mksamples DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    const struct {
        const char *name;
        Wave wave;
    } files[] = {{"0.wav", saucer()}, {"1.wav", shot()}, {"2.wav", explosion()},
                 {"3.wav", invader_hit()}, {"9.wav", bonus()}};
    for (const auto &f : files) {
        if (!write_wav(dir + "/" + f.name, f.wave)) {
            fprintf(stderr, "mksamples: cannot write %s/%s\n", dir.c_str(), f.name);
            return 1;
        }
    }
    return 0;
}
