/*
 * Encodes a recorded run to bytes and decodes it again. Writing appends little-endian integers,
 * varints and length-prefixed texts to a vector; reading walks a span with a cursor whose failure
 * sticks, so several reads can share one check. The header's fields are read in the order they are
 * written, and chunks are accepted only while each is whole, passes its CRC and starts where the
 * one before it ended. The memory hash is merely carried here; the caller compares it.
 */
#include "host/recording_file.h"

#include <xxhash.h>

#include <zlib.h>

#include <cstring>

#include "catalogue/files.h"

namespace {

constexpr uint8_t kHeaderMark[8] = {'K', 'A', 'V', 'R', 'E', 'C', 0x1a, '\n'};
constexpr uint8_t kChunkMark[4] = {'K', 'R', 'C', 'H'};
constexpr size_t kChunkFixed = 4 + 4 + 4 + 4;  // mark, first frame, frames, events' length
// Reading demands these 12 bytes after the events, so a chunk without events takes 16 + 12 = 28
// bytes.
constexpr size_t kChunkTail = 8 + 4;            // hash, CRC-32

// Low byte first whatever the host's own order: 0x1234 in 2 bytes gives 34 12. Bits that do not
// fit in `bytes` are dropped.
void put(std::vector<uint8_t> &out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_varint(std::vector<uint8_t> &out, uint64_t value)
{
    // Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes AC 02.
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// Folds the sign into the lowest bit, so that small motions either way stay short as varints: 0,
// -1, 1, -2 become 0, 1, 2, 3.
uint64_t zigzag(int64_t v)
{
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}

int64_t unzigzag(uint64_t v)
{
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

void put_text(std::vector<uint8_t> &out, const std::string &text)
{
    // The length has two bytes; a longer text is cut, since a wrapped length would make the reader
    // take the following fields from the wrong place.
    const size_t n = text.size() < 0xFFFF ? text.size() : 0xFFFF;
    put(out, n, 2);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

uint32_t crc_of(const uint8_t *data, size_t size)
{
    return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), data, static_cast<uInt>(size)));
}

// Reads from a span, failing (and staying failed) at its end.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    bool failed = false;

    size_t left() const { return bytes.size() - at; }

    // A read that does not fit returns 0 and leaves the cursor where it was. As 0 is also a valid
    // value, callers have to look at `failed`.
    uint64_t take(int n)
    {
        if (failed || left() < static_cast<size_t>(n)) {
            failed = true;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; i++)
            v |= static_cast<uint64_t>(bytes[at++]) << (8 * i);
        return v;
    }

    uint64_t varint()
    {
        uint64_t v = 0;
        // Shifts of 0, 7 up to 63 allow ten bytes at most; a tenth that still announces another is
        // a failure.
        for (int shift = 0; shift < 64; shift += 7) {
            const uint64_t b = take(1);
            if (failed)
                return 0;
            v |= (b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        failed = true;  // longer than any value written
        return 0;
    }

    std::string text()
    {
        const size_t n = take(2);
        if (failed || left() < n) {
            failed = true;
            return {};
        }
        std::string s(reinterpret_cast<const char *>(bytes.data() + at), n);
        at += n;
        return s;
    }

    bool mark(std::span<const uint8_t> m)
    {
        if (failed || left() < m.size() || memcmp(bytes.data() + at, m.data(), m.size()) != 0) {
            failed = true;
            return false;
        }
        at += m.size();
        return true;
    }
};

// The events of a chunk whose frames run from `first` for `count`; false when they are not
// well formed or leave the chunk.
bool read_events(std::span<const uint8_t> events, uint32_t first, uint32_t count, std::vector<FrameChanges> &out)
{
    Reader r{events};
    uint64_t frame = first;
    bool any = false;
    while (r.left() > 0) {
        const uint64_t delta = r.varint();
        // Only the first distance may be 0, when the chunk's first frame itself has changes; later
        // a 0 would name the same frame twice.
        if (r.failed || (any && delta == 0))
            return false;
        frame += delta;
        any = true;
        if (frame >= uint64_t{first} + count)
            return false;
        FrameChanges f;
        f.frame = static_cast<uint32_t>(frame);
        const uint64_t keys = r.varint();
        // A key takes two bytes, so a larger count cannot be true. Testing it here bounds the loop
        // and means the reads inside it cannot run out of bytes.
        if (r.failed || keys > r.left() / 2)
            return false;
        for (uint64_t i = 0; i < keys; i++) {
            const uint8_t code = static_cast<uint8_t>(r.take(1));
            const uint8_t value = static_cast<uint8_t>(r.take(1));
            if (value > 1)
                return false;
            f.keys.push_back({code, value});
        }
        const uint64_t axes = r.take(1);
        if (r.failed || axes > 3)
            return false;
        for (int axis = 0; axis < 2; axis++) {
            if (!(axes & (1u << axis)))
                continue;
            const int64_t motion = unzigzag(r.varint());
            // The encoder leaves the axis bit clear for no motion, so a 0 here is malformed; the
            // range test keeps the cast to 32 bits exact.
            if (r.failed || motion == 0 || motion < INT32_MIN || motion > INT32_MAX)
                return false;
            (axis == 0 ? f.mouse_x : f.mouse_y) = static_cast<int32_t>(motion);
        }
        out.push_back(std::move(f));
    }
    return true;
}

}  // namespace

uint64_t memory_hash(const uint8_t *ram, bool own_board)
{
    // The first hash seeds the second, so that one 64-bit value depends on both ranges.
    const uint64_t work_and_video = XXH3_64bits(ram + 0x2000, 0x2000);
    return own_board ? XXH3_64bits_withSeed(ram + 0x4000, 0xC000, work_and_video) : work_and_video;
}

std::vector<uint8_t> encode_header(const RecordingHeader &header)
{
    std::vector<uint8_t> out(std::begin(kHeaderMark), std::end(kHeaderMark));
    put(out, header.format, 2);
    put_text(out, header.game);
    put_text(out, header.board ? "board" : "");
    put_text(out, header.settings);
    put_text(out, header.kavrel);
    return out;
}

std::vector<uint8_t> encode_chunk(const RecordingChunk &chunk)
{
    std::vector<uint8_t> events;
    uint32_t previous = chunk.first;
    // Frames must be in ascending order within the chunk, as the distances are unsigned: with
    // first 256, changes in frames 256, 300 and 310 are stored as 0, 44 and 10.
    for (const FrameChanges &f : chunk.frames) {
        put_varint(events, f.frame - previous);
        previous = f.frame;
        put_varint(events, f.keys.size());
        for (const KeyChange &k : f.keys) {
            events.push_back(k.code);
            events.push_back(k.value ? 1 : 0);
        }
        events.push_back(static_cast<uint8_t>((f.mouse_x ? 1 : 0) | (f.mouse_y ? 2 : 0)));
        if (f.mouse_x)
            put_varint(events, zigzag(f.mouse_x));
        if (f.mouse_y)
            put_varint(events, zigzag(f.mouse_y));
    }
    std::vector<uint8_t> out(std::begin(kChunkMark), std::end(kChunkMark));
    out.reserve(kChunkFixed + events.size() + kChunkTail);
    put(out, chunk.first, 4);
    put(out, chunk.count, 4);
    put(out, events.size(), 4);
    out.insert(out.end(), events.begin(), events.end());
    put(out, chunk.hash, 8);
    // Computed before put appends it, so it covers the mark through the hash and not itself.
    put(out, crc_of(out.data(), out.size()), 4);
    return out;
}

RecordingRead read_recording(std::span<const uint8_t> bytes)
{
    RecordingRead read;
    Reader r{bytes};
    // The result can be ignored: a wrong mark makes the next read fail too, and that is tested
    // below.
    r.mark(kHeaderMark);
    RecordingHeader &h = read.header;
    h.format = static_cast<uint16_t>(r.take(2));
    if (r.failed)
        return read;
    if (h.format != kRecordingFormat) {
        read.is_recording = true;  // of a format this program does not read: nothing more is
        return read;               // known of it
    }
    h.game = r.text();
    const std::string board = r.text();
    h.board = board == "board";
    h.settings = r.text();
    h.kavrel = r.text();
    if (r.failed || (!board.empty() && !h.board))
        return read;
    read.is_recording = true;

    uint32_t next = 0;  // the frame the next chunk starts at
    while (r.left() > 0) {
        const size_t start = r.at;
        Reader c{bytes.subspan(start)};
        c.mark(kChunkMark);
        const uint32_t first = static_cast<uint32_t>(c.take(4));
        const uint32_t count = static_cast<uint32_t>(c.take(4));
        const uint64_t length = c.take(4);
        // No gap or repeat is accepted: after frames 0 to 255 the next chunk must start at 256.
        // The sum is tested in 64 bits so that `next` cannot wrap, and the length before it is
        // used to cut the span.
        if (c.failed || first != next || uint64_t{first} + count > UINT32_MAX || c.left() < length + kChunkTail) {
            read.damaged = true;
            break;
        }
        const std::span<const uint8_t> events = bytes.subspan(start + c.at, length);
        c.at += length;
        const uint64_t hash = c.take(8);
        const size_t checked = c.at;
        const uint32_t crc = static_cast<uint32_t>(c.take(4));
        RecordingChunk chunk{first, count, {}, hash};
        // The CRC is compared first, so events are decoded only from bytes that match it. On
        // either failure the half-filled chunk is dropped and the earlier ones are kept.
        if (crc != crc_of(bytes.data() + start, checked) || !read_events(events, first, count, chunk.frames)) {
            read.damaged = true;
            break;
        }
        read.chunks.push_back(std::move(chunk));
        next = first + count;
        r.at = start + c.at;
    }
    return read;
}

std::string recording_mismatch(const RecordingHeader &recorded, const RecordingHeader &run, const std::string &name)
{
    std::string file(1, '\'');  // appended to, not joined with +: GCC 12 warns wrongly of the latter
    file.append(name_for_message(name)).push_back('\'');
    // The format comes first because read_recording leaves the other fields unread when it
    // differs. The recording program's own version is not compared.
    if (recorded.format != run.format)
        return file + " is a recording of format version " + std::to_string(recorded.format) + "; this Kavrel plays version " +
               std::to_string(run.format);
    if (recorded.game != run.game)
        return file + " is a recording of " + name_for_message(recorded.game) + ", not of " + run.game;
    if (recorded.board != run.board)
        return file + (recorded.board ? " was recorded on the game's own board (-board)"
                                      : " was recorded on the common board (without -board)");
    if (recorded.settings != run.settings)
        return file + " was recorded with other operator settings: " +
               (recorded.settings.empty() ? std::string("none") : name_for_message(recorded.settings)) + ", not " +
               (run.settings.empty() ? std::string("none") : run.settings);
    return "";
}
