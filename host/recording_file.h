// The file of a recorded game ("-record", "-playback"): what a run's inputs look like on disk,
// written and read without a window.
//
// Little-endian. A header, then self-contained chunks, each of which carries its own check, so
// that a file cut anywhere after a chunk is still a valid recording of the frames before it:
//
//   header:  mark "KAVREC\x1a\n" (8 bytes), format version (2 bytes), then four texts, each a
//            2-byte length and its bytes: the game's short name, "board" or "" (-board or not),
//            the operator settings in force ("lives=3,bonus=1500": every setting of the game),
//            the Kavrel version that recorded it
//   chunk:   mark "KRCH" (4), first frame (4), number of frames (4), length of the events (4),
//            the events, the memory hash at the end of its last frame (8), and the CRC-32 of
//            everything before it in the chunk (4)
//   events:  for each frame of the chunk in which an input changed: the frame's distance from
//            the previous such frame (from the chunk's first frame for the first one) as a
//            varint, the number of keys that changed (varint), each key's code and new value (a
//            byte each), a byte of the mouse axes that moved (bit 0 x, bit 1 y) and each motion
//            as a zigzag varint
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr uint16_t kRecordingFormat = 1;

struct RecordingHeader {
    uint16_t format = kRecordingFormat;
    std::string game;      // the short name: "invaders"
    bool board = false;    // run on the game's own board (-board)
    std::string settings;  // the operator settings in force, every one: "lives=3,bonus=1500"
    std::string kavrel;    // the version of Kavrel that recorded it
};

// A key whose value, as the game read it first in a frame, differs from the one it had before.
struct KeyChange {
    uint8_t code;   // the key code (machine/keys.h)
    uint8_t value;  // 1 held, 0 up
    bool operator==(const KeyChange &) const = default;
};

// What changed in one frame.
struct FrameChanges {
    uint32_t frame = 0;
    std::vector<KeyChange> keys;
    int32_t mouse_x = 0, mouse_y = 0;  // the motion the game took in the frame, in mickeys
    bool operator==(const FrameChanges &) const = default;
};

// A run of frames: those from `first` to first + count - 1, the ones among them in which
// something changed, and the hash of the machine's memory at the end of the last one (at the
// start of frame first + count).
struct RecordingChunk {
    uint32_t first = 0, count = 0;
    std::vector<FrameChanges> frames;  // in order, each within the chunk
    uint64_t hash = 0;
    bool operator==(const RecordingChunk &) const = default;
};

std::vector<uint8_t> encode_header(const RecordingHeader &header);
std::vector<uint8_t> encode_chunk(const RecordingChunk &chunk);

// A file read: its header, and its chunks as far as they are whole, checked and follow on from
// one another.
struct RecordingRead {
    bool is_recording = false;  // the header was read
    RecordingHeader header;
    std::vector<RecordingChunk> chunks;
    bool damaged = false;  // bytes after the last good chunk: a chunk cut short, changed or out of place
    uint32_t frames() const { return chunks.empty() ? 0 : chunks.back().first + chunks.back().count; }
};

RecordingRead read_recording(std::span<const uint8_t> bytes);

// Why a recording made with `recorded` cannot be played back by the run `run` (a different
// format version, game, board or operator settings), as one sentence about the file `name`
// without its full stop; "" when it can.
std::string recording_mismatch(const RecordingHeader &recorded, const RecordingHeader &run, const std::string &name);

// The check of a machine's memory a chunk ends with: XXH3 (64 bits) of work and video RAM,
// 0x2000-0x3FFF of `ram` (the 64 KiB of the address space), and with `own_board` of
// everything from 0x4000 up as well (the memory a game's own board adds, its ROM above
// 0x4000 included).
uint64_t memory_hash(const uint8_t *ram, bool own_board);
