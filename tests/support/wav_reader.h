// Reading back the WAV files the program records ("-wavwrite"), for the tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct WavContents {
    std::string problem;  // empty when the file is a valid 16-bit mono PCM WAV file
    uint32_t rate = 0;
    std::vector<int16_t> samples;  // those the header counts
};

// Reads a 16-bit mono PCM WAV file of `rate` samples a second whose sizes tell exactly its
// length, or, for a file still being written (`growing`), at most its length.
inline WavContents read_wav(const std::string &b, uint32_t rate, bool growing = false)
{
    auto u16 = [&](size_t at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
    };
    auto u32 = [&](size_t at) { return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16; };
    WavContents w;
    if (b.size() < 44)
        w.problem = "shorter than a header: " + std::to_string(b.size()) + " bytes";
    else if (b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 || b.compare(36, 4, "data") != 0)
        w.problem = "not the chunks of a plain WAV file";
    else if (u32(16) != 16 || u16(20) != 1 || u16(22) != 1 || u16(34) != 16 || u16(32) != 2 ||
             u32(28) != 2 * u32(24))
        w.problem = "not 16-bit mono PCM";
    else if (u32(24) != rate)
        w.problem = "a rate of " + std::to_string(u32(24));
    else if (u32(4) != u32(40) + 36)
        w.problem = "a RIFF size of " + std::to_string(u32(4)) + " for " + std::to_string(u32(40)) + " bytes of data";
    else if (growing ? u32(40) > b.size() - 44 : u32(40) != b.size() - 44)
        w.problem = "a data size of " + std::to_string(u32(40)) + " in a file of " + std::to_string(b.size()) + " bytes";
    if (!w.problem.empty())
        return w;
    w.rate = u32(24);
    for (size_t i = 44; i + 1 < 44 + u32(40); i += 2)
        w.samples.push_back(static_cast<int16_t>(u16(i)));
    return w;
}

// The largest magnitude of the samples from `from` up to `to`.
inline int loudest(const std::vector<int16_t> &s, size_t from, size_t to)
{
    int most = 0;
    for (size_t i = from; i < to && i < s.size(); i++)
        most = std::max(most, std::abs(int{s[i]}));
    return most;
}
