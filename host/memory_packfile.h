// Allegro's file interface (PACKFILE) over memory: reading bytes already in memory (a WAV sample
// out of an archive) and writing into a buffer (a snapshot, saved to disk in one piece).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PACKFILE;

// Reads the `size` bytes at `data`, which must outlive the PACKFILE. Close with pack_fclose.
PACKFILE *memory_reader(const uint8_t *data, size_t size);

// Appends whatever is written to `out`, which must outlive the PACKFILE. Close with pack_fclose.
PACKFILE *memory_writer(std::vector<uint8_t> &out);
