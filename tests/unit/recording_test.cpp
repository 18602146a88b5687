// A recorded game's file (host/recording_file.h) and the latch that gives the game one value of
// each input a frame (host/input_latch.h), without a window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/input_latch.h"
#include "host/recording_file.h"
#include "host/replay.h"
#include "machine/keys.h"

namespace {

RecordingHeader header()
{
    return {kRecordingFormat, "invaders", false, "bases=3,extend=1500", "0.20"};
}

// Three chunks: inputs in the first frame, none at all, a mouse alone, a key let go.
std::vector<RecordingChunk> chunks()
{
    return {
        {0, 256, {{0, {{kKey3, 1}}, 0, 0}, {7, {{kKey3, 0}, {kKey1, 1}}, 0, 0}, {255, {}, -3, 120000}},
         0x0123456789abcdefull},
        {256, 256, {}, 0xfedcba9876543210ull},
        {512, 40, {{513, {{kKeyLeft, 1}, {kKeySpace, 1}}, 1, 0}, {551, {{kKeyLeft, 0}}, 0, -1}}, 42},
    };
}

std::vector<uint8_t> file_of(const RecordingHeader &h, const std::vector<RecordingChunk> &cs)
{
    std::vector<uint8_t> bytes = encode_header(h);
    for (const RecordingChunk &c : cs) {
        const std::vector<uint8_t> b = encode_chunk(c);
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    return bytes;
}

void expect_header(const RecordingHeader &a, const RecordingHeader &b)
{
    EXPECT_EQ(a.format, b.format);
    EXPECT_EQ(a.game, b.game);
    EXPECT_EQ(a.board, b.board);
    EXPECT_EQ(a.settings, b.settings);
    EXPECT_EQ(a.kavrel, b.kavrel);
}

TEST(RecordingFile, ReadsBackWhatWasWritten)
{
    for (bool board : {false, true}) {
        RecordingHeader h = header();
        h.board = board;
        const RecordingRead read = read_recording(file_of(h, chunks()));
        ASSERT_TRUE(read.is_recording);
        expect_header(read.header, h);
        EXPECT_FALSE(read.damaged);
        EXPECT_EQ(read.chunks, chunks());
        EXPECT_EQ(read.frames(), 552u);
    }
}

TEST(RecordingFile, AHeaderAloneIsARecordingOfNoFrames)
{
    const RecordingRead read = read_recording(encode_header(header()));
    EXPECT_TRUE(read.is_recording);
    EXPECT_FALSE(read.damaged);
    EXPECT_TRUE(read.chunks.empty());
    EXPECT_EQ(read.frames(), 0u);
}

TEST(RecordingFile, EachHeaderFieldThatDiffersIsRefusedByName)
{
    struct Case {
        const char *what;
        void (*change)(RecordingHeader &);
        const char *line;
    };
    const Case cases[] = {
        {"game", [](RecordingHeader &h) { h.game = "lrescue"; }, "'r.kvr' is a recording of lrescue, not of invaders"},
        {"board", [](RecordingHeader &h) { h.board = true; },
         "'r.kvr' was recorded on the game's own board (-board)"},
        {"settings", [](RecordingHeader &h) { h.settings = "bases=5,extend=1500"; },
         "'r.kvr' was recorded with other operator settings: bases=5,extend=1500, not bases=3,extend=1500"},
        {"format", [](RecordingHeader &h) { h.format = 2; },
         "'r.kvr' is a recording of format version 2; this Kavrel plays version 1"},
    };
    EXPECT_EQ(recording_mismatch(header(), header(), "r.kvr"), "");
    EXPECT_EQ(recording_mismatch(header(), header(), "r.kvr"), "");
    for (const Case &c : cases) {
        RecordingHeader recorded = header();
        c.change(recorded);
        // Through the file, as a playback reads it.
        const RecordingRead read = read_recording(file_of(recorded, chunks()));
        ASSERT_TRUE(read.is_recording) << c.what;
        EXPECT_EQ(recording_mismatch(read.header, header(), "r.kvr"), c.line) << c.what;
    }
    // The other way round: recorded without -board, played with it.
    RecordingHeader run = header();
    run.board = true;
    EXPECT_EQ(recording_mismatch(header(), run, "r.kvr"), "'r.kvr' was recorded on the common board (without -board)");
}

// A file damaged in some way: what is left of it to play.
struct Damage {
    const char *what;
    std::vector<uint8_t> (*make)(std::vector<uint8_t> whole, size_t header);
    bool is_recording;
    bool damaged;
    size_t chunks_left;
};

size_t chunk_size(int i)
{
    return encode_chunk(chunks()[static_cast<size_t>(i)]).size();
}

TEST(RecordingFile, ADamagedFileIsReadAsFarAsItIsWhole)
{
    const Damage damages[] = {
        {"empty", [](std::vector<uint8_t>, size_t) { return std::vector<uint8_t>{}; }, false, false, 0},
        {"garbage", [](std::vector<uint8_t> w, size_t) { for (uint8_t &b : w) b = static_cast<uint8_t>(b * 7 + 13); return w; },
         false, false, 0},
        {"cut in the mark", [](std::vector<uint8_t> w, size_t) { w.resize(5); return w; }, false, false, 0},
        {"cut in the header", [](std::vector<uint8_t> w, size_t h) { w.resize(h - 3); return w; }, false, false, 0},
        {"cut after the header", [](std::vector<uint8_t> w, size_t h) { w.resize(h); return w; }, true, false, 0},
        {"cut in the first chunk's mark", [](std::vector<uint8_t> w, size_t h) { w.resize(h + 2); return w; }, true, true, 0},
        {"cut in the first chunk", [](std::vector<uint8_t> w, size_t h) { w.resize(h + 20); return w; }, true, true, 0},
        {"cut just before the first chunk's CRC ends",
         [](std::vector<uint8_t> w, size_t h) { w.resize(h + chunk_size(0) - 1); return w; }, true, true, 0},
        {"cut after the first chunk", [](std::vector<uint8_t> w, size_t h) { w.resize(h + chunk_size(0)); return w; },
         true, false, 1},
        {"cut in the last chunk", [](std::vector<uint8_t> w, size_t) { w.pop_back(); return w; }, true, true, 2},
        {"a byte of an event changed", [](std::vector<uint8_t> w, size_t h) { w[h + 17] ^= 0x01; return w; }, true, true, 0},
        {"a byte of the second chunk's hash changed",
         [](std::vector<uint8_t> w, size_t h) { w[h + chunk_size(0) + chunk_size(1) - 6] ^= 0x80; return w; }, true, true, 1},
        {"a byte of the last CRC changed", [](std::vector<uint8_t> w, size_t) { w.back() ^= 0x10; return w; }, true, true, 2},
        {"the first frame of a chunk changed",
         [](std::vector<uint8_t> w, size_t h) { w[h + chunk_size(0) + 4] ^= 0x01; return w; }, true, true, 1},
        {"garbage after the last chunk", [](std::vector<uint8_t> w, size_t) { w.push_back('x'); return w; }, true, true, 3},
        {"the header's mark changed", [](std::vector<uint8_t> w, size_t) { w[0] = 'k'; return w; }, false, false, 0},
        {"a board word that is neither", [](std::vector<uint8_t> w, size_t) {
             // the length of "invaders" and its bytes, then the board word's length: 1 instead of 0
             w[8 + 2 + 2 + 8] = 1;
             return w;
         }, false, false, 0},
    };
    const std::vector<uint8_t> whole = file_of(header(), chunks());
    const size_t header_size = encode_header(header()).size();
    for (const Damage &d : damages) {
        const RecordingRead read = read_recording(d.make(whole, header_size));
        EXPECT_EQ(read.is_recording, d.is_recording) << d.what;
        EXPECT_EQ(read.damaged, d.damaged) << d.what;
        ASSERT_EQ(read.chunks.size(), d.chunks_left) << d.what;
        for (size_t i = 0; i < d.chunks_left; i++)
            EXPECT_EQ(read.chunks[i], chunks()[i]) << d.what;
    }
}

TEST(RecordingFile, AFileCutAtEveryLengthIsReadWithoutFault)
{
    const std::vector<uint8_t> whole = file_of(header(), chunks());
    const size_t header_size = encode_header(header()).size();
    for (size_t n = 0; n <= whole.size(); n++) {
        const RecordingRead read = read_recording(std::span(whole.data(), n));
        EXPECT_EQ(read.is_recording, n >= header_size) << n;
        // Only whole chunks are kept; a file ending at a chunk's end is not damaged.
        size_t end = header_size, whole_chunks = 0;
        while (whole_chunks < 3 && end + chunk_size(static_cast<int>(whole_chunks)) <= n)
            end += chunk_size(static_cast<int>(whole_chunks++));
        EXPECT_EQ(read.chunks.size(), n >= header_size ? whole_chunks : 0) << n;
        EXPECT_EQ(read.damaged, n >= header_size && n != end) << n;
    }
}

// The check covers work and video RAM, and the memory above it only on a game's own board: a
// byte changed anywhere it covers changes it, a byte of the ROM below 0x2000 does not.
TEST(RecordingFile, TheMemoryCheckCoversWorkAndVideoRamAndAnOwnBoardsMemory)
{
    std::vector<uint8_t> ram(0x10000);
    for (size_t i = 0; i < ram.size(); i++)
        ram[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    const uint64_t common = memory_hash(ram.data(), false), own = memory_hash(ram.data(), true);
    EXPECT_NE(common, own);
    struct Case {
        size_t address;
        bool changes_common, changes_own;
    };
    for (const Case c : {Case{0x0000, false, false}, Case{0x1FFF, false, false}, Case{0x2000, true, true},
                         Case{0x23FF, true, true}, Case{0x3FFF, true, true}, Case{0x4000, false, true},
                         Case{0x8123, false, true}, Case{0xFFFF, false, true}}) {
        ram[c.address] ^= 0x01;
        EXPECT_EQ(memory_hash(ram.data(), false) != common, c.changes_common) << std::hex << c.address;
        EXPECT_EQ(memory_hash(ram.data(), true) != own, c.changes_own) << std::hex << c.address;
        ram[c.address] ^= 0x01;
    }
    EXPECT_EQ(memory_hash(ram.data(), false), common);  // the same bytes, the same check
}

TEST(Replay, SnapFramesAreSortedNumbers)
{
    EXPECT_EQ(snap_frame_list("600,0,60"), (std::vector<uint32_t>{0, 60, 600}));
    EXPECT_EQ(snap_frame_list("5"), (std::vector<uint32_t>{5}));
}

// ---- The latch ----------------------------------------------------------------------------------

// A key source whose keys a test holds and lets go between reads, and whose mouse moves.
int held[kKeyMax];
int live_reads = 0;
int mouse_x = 0, mouse_y = 0;

int source_key(int code)
{
    live_reads++;
    return code > 0 && code < kKeyMax ? held[code] : 0;
}

int source_mouse(MouseAxis axis)
{
    int &m = axis == MouseAxis::X ? mouse_x : mouse_y;
    const int motion = m;
    m = 0;  // the motion since the last look
    return motion;
}

class Latch : public ::testing::Test {
protected:
    void SetUp() override
    {
        memset(held, 0, sizeof held);
        live_reads = 0;
        mouse_x = mouse_y = 0;
        latch_reset(latch, LatchMode::recording, {source_key, source_mouse});
    }
    InputLatch latch;
};

TEST_F(Latch, TheFirstReadOfAFrameHoldsForTheWholeFrame)
{
    held[kKeySpace] = 1;
    EXPECT_EQ(latch_key_held(latch, kKeySpace), 1);
    held[kKeySpace] = 0;  // let go within the frame: the game still sees it held
    EXPECT_EQ(latch_key_held(latch, kKeySpace), 1);
    EXPECT_EQ(live_reads, 1);
    // A key first read after it was pressed within the frame reads held.
    held[kKeyLeft] = 1;
    EXPECT_EQ(latch_key_held(latch, kKeyLeft), 1);
    const FrameChanges first = latch_next_frame(latch);
    EXPECT_EQ(first.frame, 0u);
    EXPECT_EQ(first.keys, (std::vector<KeyChange>{{kKeySpace, 1}, {kKeyLeft, 1}}));
    // The next frame reads the key afresh.
    EXPECT_EQ(latch_key_held(latch, kKeySpace), 0);
    EXPECT_EQ(latch.frame, 1u);
}

TEST_F(Latch, OnlyChangesAreNoted)
{
    // frame by frame: the key's value at the first read, and whether it is read at all
    struct Step {
        int value;
        bool read;
        bool noted;
    };
    const Step steps[] = {{0, true, false}, {1, true, true}, {1, true, false}, {0, false, false},
                          {0, true, true}, {1, false, false}, {1, true, true},  {1, true, false}};
    uint32_t n = 0;
    for (const Step &s : steps) {
        held[kKey3] = s.value;
        if (s.read)
            latch_key_held(latch, kKey3);
        const FrameChanges f = latch_next_frame(latch);
        EXPECT_EQ(f.frame, n);
        EXPECT_EQ(f.keys.size(), s.noted ? 1u : 0u) << "frame " << n;
        if (s.noted) {
            EXPECT_EQ(f.keys[0], (KeyChange{kKey3, static_cast<uint8_t>(s.value)})) << "frame " << n;
        }
        n++;
    }
}

TEST_F(Latch, TheMouseMovesOnceAFrame)
{
    mouse_x = 5;
    EXPECT_EQ(latch_mouse_motion(latch, MouseAxis::X), 5);
    mouse_x = 3;  // moved again within the frame: taken at the next frame's first look
    EXPECT_EQ(latch_mouse_motion(latch, MouseAxis::X), 0);
    EXPECT_EQ(latch_mouse_motion(latch, MouseAxis::Y), 0);
    FrameChanges f = latch_next_frame(latch);
    EXPECT_EQ(f.mouse_x, 5);
    EXPECT_EQ(f.mouse_y, 0);
    EXPECT_EQ(latch_mouse_motion(latch, MouseAxis::X), 3);
    f = latch_next_frame(latch);
    EXPECT_EQ(f.mouse_x, 3);
    f = latch_next_frame(latch);  // not looked at: no motion noted
    EXPECT_EQ(f.mouse_x, 0);
}

TEST_F(Latch, APlaybackGivesTheRecordedValuesCarriedForward)
{
    latch_reset(latch, LatchMode::playback, {source_key, source_mouse});
    held[kKey1] = 1;  // the live keys are not read
    const FrameChanges frame2{2, {{kKey1, 1}}, -4, 0};
    const FrameChanges frame5{5, {{kKey1, 0}}, 0, 0};
    const FrameChanges *given[] = {nullptr, nullptr, &frame2, nullptr, nullptr, &frame5};
    const int key_seen[] = {0, 0, 1, 1, 1, 0};
    for (uint32_t n = 0; n < 6; n++) {
        latch_play_frame(latch, n, given[n]);
        EXPECT_EQ(latch_key_held(latch, kKey1), key_seen[n]) << n;
        EXPECT_EQ(latch_key_held(latch, kKey1), key_seen[n]) << n;
        EXPECT_EQ(latch_mouse_motion(latch, MouseAxis::X), n == 2 ? -4 : 0) << n;
        EXPECT_EQ(latch_mouse_motion(latch, MouseAxis::X), 0) << n;
    }
    EXPECT_EQ(live_reads, 0);
}

TEST_F(Latch, ARecordingPlayedBackReadsAsItWasRecorded)
{
    // Keys pressed and let go between reads, read at varying points of each frame: what the
    // game saw while recording, it sees again in the playback.
    const int codes[] = {kKey1, kKey3, kKeyLeft};
    std::vector<FrameChanges> recorded;
    std::vector<std::vector<int>> seen;
    unsigned seed = 12345;
    for (int frame = 0; frame < 200; frame++) {
        std::vector<int> reads;
        for (int r = 0; r < 6; r++) {
            seed = seed * 1103515245 + 12345;
            const int code = codes[(seed >> 16) % 3];
            held[code] = (seed >> 20) & 1;
            reads.push_back(latch_key_held(latch, code));
        }
        seen.push_back(reads);
        FrameChanges f = latch_next_frame(latch);
        if (!f.keys.empty())
            recorded.push_back(f);
    }
    // Through the file, as it is written and read.
    const RecordingChunk chunk{0, 200, recorded, 0};
    const RecordingRead read = read_recording(file_of(header(), {chunk}));
    ASSERT_EQ(read.chunks.size(), 1u);
    InputLatch replay;
    latch_reset(replay, LatchMode::playback, {source_key, source_mouse});
    seed = 12345;
    size_t next = 0;
    for (uint32_t frame = 0; frame < 200; frame++) {
        const std::vector<FrameChanges> &fs = read.chunks[0].frames;
        const FrameChanges *in = next < fs.size() && fs[next].frame == frame ? &fs[next++] : nullptr;
        latch_play_frame(replay, frame, in);
        for (int r = 0; r < 6; r++) {
            seed = seed * 1103515245 + 12345;
            const int code = codes[(seed >> 16) % 3];
            EXPECT_EQ(latch_key_held(replay, code), seen[frame][static_cast<size_t>(r)]) << frame << " " << r;
        }
    }
}

}  // namespace
