/*
 * Records, plays back and takes snapshots of a run, all from one hook called at the start of each
 * frame. Preparation picks the mode from the options and loads any recording; the start step then
 * puts latched keys and mouse in the front end's place and blocks state loading. From there a
 * recording gathers each finished frame's changes into chunks and writes them with a memory hash,
 * while a playback feeds the stored changes to the latch and compares the hashes. The state is
 * file-wide, so the calls must come in the order prepare, start, finish.
 */
#include "host/replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "catalogue/driver.h"
#include "catalogue/files.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/boards.h"
#include "drivers/8080bw/frame.h"
#include "host/clock.h"
#include "host/input_latch.h"
#include "host/msdos.h"
#include "host/options.h"
#include "machine/front_end.h"

namespace {

constexpr uint32_t kChunkFrames = 256;  // about 4.3 s of play a chunk

enum class Mode { none, recording, playback };

Mode mode = Mode::none;
bool paced = true;              // a playback keeps the arcade machine's pace
bool replaying = false;         // the inputs are the latch's (not yet given back to the keyboard)
// Starts at -1 so that the first call of frame_started makes it 0.
int64_t frame = -1;             // the frame that has started last
RecordingHeader run_header;     // the run's game, board and settings
InputLatch latch;
Notice load_notice;
void (*game_load)() = nullptr;  // the driver's own F6

std::vector<uint32_t> snap_frames;
size_t next_snap = 0;

// ---- Recording

std::string record_path;
int record_fd = -1;
// Advanced only after a chunk is written and flushed, so a failed write can be cut back to it.
off_t recorded_size = 0;    // the file's size up to its last whole chunk
RecordingChunk chunk;       // the frames since the last chunk written
uint64_t hash_now = 0;      // the memory's hash at the start of the current frame
bool chunk_written = false;

// ---- Playback

RecordingRead played;
std::string playback_path;
std::vector<FrameChanges> played_frames;  // every chunk's, in order
size_t next_inputs = 0;
size_t next_chunk = 0;
bool mismatched = false;

// The hash of the machine's memory: work and video RAM, and on a game's own board the rest of
// the address space beyond (what its state holds).
uint64_t machine_memory_hash()
{
    return memory_hash(RAM, running_on_own_board());
}

// Time as a function of the frame number alone, so a playback sees the same times as the recording
// did. Multiplying before dividing keeps the rounding under a nanosecond, where adding up a
// rounded frame length would drift.
int64_t frame_clock()
{
    return frame * kFrameNanosTimes39 / 39;
}

int live_mouse(MouseAxis axis)
{
    return mouse_motion(axis);
}

// The file's name between quotes.
std::string quoted(const std::string &name)
{
    std::string q(1, '\'');  // appended to, not joined with +: GCC 12 warns wrongly of the latter
    q.append(name_for_message(name)).push_back('\'');
    return q;
}

void say(const std::string &line)
{
    printf("%s\r\n", line.c_str());
    fflush(stdout);
}

// Stands in for the driver's load: a loaded state would change memory in a way the recorded inputs
// cannot reproduce, and later hashes would differ.
void refuse_load()
{
    front_end.notify(load_notice, "Unable to load the state while a game is recorded or played back.\r\n");
}

// The recording stops (a failed write): the game goes on.
void stop_recording(int error)
{
    // The error comes in as an argument because ftruncate and close may change errno.
    if (record_fd >= 0) {
        // A chunk written in part is taken back, so that the file ends at a whole chunk.
        if (ftruncate(record_fd, recorded_size) != 0) {
        }
        close(record_fd);
    }
    record_fd = -1;
    // The first frame of the chunk that failed is also the number of frames the file still holds.
    say("Unable to write the recording " + quoted(record_path) + ": " + strerror(error) +
        "; the recording stops at frame " + std::to_string(chunk.first) + ".");
}

void write_chunk()
{
    if (record_fd < 0)
        return;
    // The hash from the start of the current frame, which is the end of the chunk's last one.
    // Memory must not be hashed afresh here, as replay_finish calls this in the middle of a frame.
    chunk.hash = hash_now;
    const std::vector<uint8_t> bytes = encode_chunk(chunk);
    const ssize_t n = write(record_fd, bytes.data(), bytes.size());
    if (n != static_cast<ssize_t>(bytes.size())) {
        // A short write sets no errno, so it is reported as a full disk.
        stop_recording(n < 0 ? errno : ENOSPC);
        return;
    }
    if (fdatasync(record_fd) != 0) {
        stop_recording(errno);
        return;
    }
    recorded_size += static_cast<off_t>(bytes.size());
    chunk_written = true;
    chunk.first += chunk.count;
    chunk.count = 0;
    chunk.frames.clear();
}

// The header, whole or not at all: written beside the file, flushed, then renamed over it.
int write_header()
{
    const std::vector<uint8_t> bytes = encode_header(run_header);
    // In the same directory, so that the rename stays within one file system and replaces the old
    // file in one step; the process number keeps two runs from sharing the name.
    const std::string temporary = record_path + "." + std::to_string(getpid()) + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = 0;
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        error = errno ? errno : ENOSPC;
    else if (fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && rename(temporary.c_str(), record_path.c_str()) != 0)
        error = errno;
    // Up to here a file already at record_path is untouched, so removing the temporary one undoes
    // the attempt.
    if (error) {
        unlink(temporary.c_str());
        return error;
    }
    // Opened for appending, so each chunk lands at the file's end, right after the header or the
    // previous chunk.
    record_fd = open(record_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (record_fd < 0)
        return errno;
    recorded_size = static_cast<off_t>(bytes.size());
    return 0;
}

void recorded_frame_started()
{
    // The start of a frame closes the one before it, and frame 0 has none. At the start of frame
    // 256 the count reaches 256, and the chunk of frames 0 to 255 is written.
    if (frame > 0) {
        FrameChanges done = latch_next_frame(latch);
        if (!done.keys.empty() || done.mouse_x || done.mouse_y)
            chunk.frames.push_back(std::move(done));
        chunk.count++;
    }
    // Taken at every frame, not just at a full chunk, because the run may end during this frame
    // and replay_finish then needs the hash of its start.
    hash_now = machine_memory_hash();
    if (chunk.count == kChunkFrames)
        write_chunk();
}

// The playback's inputs are used up: the keyboard takes over, at the machine's pace.
void give_back_the_keys()
{
    // Undoes what replay_start put in place for keys, mouse, sleeping and loading. Clearing the
    // flag also stops frame_started from calling played_frame_started again.
    replaying = false;
    front_end.key_held = get_keyboard;
    front_end.mouse_motion = live_mouse;
    front_end.sleep_until = [](int64_t when) { clock_sleep_until(when); };
    frame_pace_from_now();
    driver->load = game_load;
}

void played_frame_started()
{
    const uint32_t n = static_cast<uint32_t>(frame);
    // A loop, since a chunk of no frames ends at the same frame as the one before it. This runs
    // before the frame's inputs are set, when memory is as it was when the hash was recorded.
    while (next_chunk < played.chunks.size() && n == played.chunks[next_chunk].first + played.chunks[next_chunk].count) {
        // The index moves on in the left operand, so it advances even after a mismatch has been
        // reported; the message itself comes once.
        if (machine_memory_hash() != played.chunks[next_chunk++].hash && !mismatched) {
            mismatched = true;
            say("The playback did not match the recording.");
            if (host_options.verify)
                exit_kavrel(kPlaybackMismatch);
        }
    }
    // Frames 0 to 299 end here at n = 300; a recording without chunks ends at frame 0.
    if (n == played.frames()) {
        // Damage counts as a mismatch, because the frames lost with it cannot be compared, but it
        // is reported only once the good frames have played.
        if (played.damaged && !mismatched) {
            mismatched = true;
            say("The playback did not match the recording.");
        } else if (!mismatched) {
            say("The playback matched the recording.");
        }
        if (host_options.verify)
            exit_kavrel(mismatched ? kPlaybackMismatch : 0);
        say("The recording ends at frame " + std::to_string(n) + "; the game goes on under the keyboard.");
        give_back_the_keys();
        return;
    }
    const FrameChanges *inputs = nullptr;
    // The index waits at the next frame with changes; for frames in between, the latch gets a null
    // pointer.
    if (next_inputs < played_frames.size() && played_frames[next_inputs].frame == n)
        inputs = &played_frames[next_inputs++];
    latch_play_frame(latch, n, inputs);
}

void frame_started()
{
    frame++;
    // Snapshots come before the playback's step, which may end the program at this very frame.
    // Repeated numbers are skipped together: 60,60,600 gives one snapshot at frame 60.
    if (next_snap < snap_frames.size() && snap_frames[next_snap] == frame) {
        while (next_snap < snap_frames.size() && snap_frames[next_snap] == frame)
            next_snap++;
        snapshot();
    }
    if (mode == Mode::recording)
        recorded_frame_started();
    else if (mode == Mode::playback && replaying)
        played_frame_started();
}

// Told by the interrupt handler in the game's table entry, not by its name.
bool is_paddle_game(int row)
{
    return gameList[row].nmi != NMI_invaders;
}

bool read_file(const std::string &path, std::vector<uint8_t> &bytes, int &error)
{
    // Cleared so that an old error is not reported; a stream may fail to open without setting
    // errno.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = errno ? errno : ENOENT;
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = errno ? errno : EIO;
        return false;
    }
    return true;
}

}  // namespace

std::string settings_in_force(const std::string &game, bool on_own_board, const std::vector<DipChoice> &choices)
{
    const GameDips *dips = dips_of(game);
    std::string text;
    if (!dips || (dips->own_board && !on_own_board))
        return text;
    // Every setting is listed in the table's order, whether chosen or not, because
    // recording_mismatch compares the whole texts.
    for (const Dip &d : dips->dips) {
        if (!text.empty())
            text += ',';
        text.append(d.name).append("=").append(dip_in_force(d, choices).shown);
    }
    return text;
}

std::vector<uint32_t> snap_frame_list(const std::string &text)
{
    std::vector<uint32_t> frames;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        frames.push_back(static_cast<uint32_t>(strtoul(text.substr(at, end - at).c_str(), nullptr, 10)));
        at = end + 1;
    }
    // frame_started looks only at the next entry, so a smaller number after a larger one would
    // never be reached.
    std::sort(frames.begin(), frames.end());
    return frames;
}

bool replay_prepare(const char *game)
{
    const HostOptions &o = host_options;
    const bool recording = !o.record_path.empty(), playing = !o.playback_path.empty();
    if (recording && playing) {
        say("-record and -playback cannot be given together.");
        return false;
    }
    if (o.verify && !playing) {
        say("-verify needs a recording to play: -playback FILE.");
        return false;
    }
    if (!o.snap_frames.empty() && !recording && !playing && !o.realspeed) {
        say("-snapat needs the arcade machine's frame: -realspeed, -record or -playback.");
        return false;
    }
    const int row = find_game(game);
    if (row < 0 || (!recording && !playing && o.snap_frames.empty()))
        return true;  // an unknown game is refused by the lookup
    if (is_paddle_game(row)) {
        const char *word = recording ? "-record" : playing ? "-playback" : "-snapat";
        say(std::string(word) + " is for the emulated boards' games: " + game +
            " keeps the pace of the screen's refreshes, which is not recorded.");
        return false;
    }
    snap_frames = snap_frame_list(o.snap_frames);
    // With snapshots alone the mode stays none, and replay_start installs just the frame hook.
    if (!recording && !playing)
        return true;

    // Giving -board for a game without a board of its own counts as not giving it, so both runs
    // get the same header.
    const bool board = o.board && board_of(game);
    run_header = RecordingHeader{kRecordingFormat, game, board, settings_in_force(game, board, o.dips), kavrel_version};
    // Must come before realspeed is set below: `o` refers to host_options itself, and afterwards
    // every playback without -verify would be paced.
    paced = recording || (o.realspeed && !o.verify);
    host_options.realspeed = true;  // the arcade machine's frame
    if (recording) {
        mode = Mode::recording;
        record_path = o.record_path;
        return true;
    }

    mode = Mode::playback;
    playback_path = o.playback_path;
    std::vector<uint8_t> bytes;
    int error = 0;
    if (!read_file(playback_path, bytes, error)) {
        say("Unable to read the recording " + quoted(playback_path) + ": " + strerror(error) + ".");
        return false;
    }
    played = read_recording(bytes);
    if (!played.is_recording) {
        say(quoted(playback_path) + " is not a Kavrel recording.");
        return false;
    }
    if (const std::string why = recording_mismatch(played.header, run_header, playback_path); !why.empty()) {
        say(why + ".");
        return false;
    }
    // Not a refusal: the frames before the damage are still played.
    if (played.damaged)
        say(quoted(playback_path) + " is damaged after frame " + std::to_string(played.frames()) + ".");
    // The changes move into one list in frame order; the chunks keep their first frame, count and
    // hash for the comparisons.
    for (RecordingChunk &c : played.chunks)
        for (FrameChanges &f : c.frames)
            played_frames.push_back(std::move(f));
    if (!paced)
        front_end.sound_on = [] { return false; };  // no sound device for a run faster than the machine
    return true;
}

bool replay_start()
{
    if (mode == Mode::none && snap_frames.empty())
        return true;
    front_end.frame_started = frame_started;
    if (mode == Mode::none)
        return true;

    // The latch is handed the live keyboard and mouse functions, and the front end is then pointed
    // at the latch, so the game's reads pass through it.
    latch_reset(latch, mode == Mode::recording ? LatchMode::recording : LatchMode::playback, {get_keyboard, live_mouse});
    front_end.key_held = [](int code) { return latch_key_held(latch, code); };
    front_end.mouse_motion = [](MouseAxis axis) { return latch_mouse_motion(latch, axis); };
    front_end.controls_now = frame_clock;
    // Saved before it is replaced, for give_back_the_keys. A second call would save refuse_load
    // instead, so this runs once.
    game_load = driver->load;
    driver->load = refuse_load;
    replaying = true;
    if (!paced)
        front_end.sleep_until = [](int64_t) {};
    if (mode == Mode::recording) {
        chunk.frames.reserve(kChunkFrames);
        if (const int error = write_header()) {
            // With the mode back at none, replay_finish and the frame hook leave the recording
            // alone.
            mode = Mode::none;
            say("Unable to write the recording " + quoted(record_path) + ": " + strerror(error) + ".");
            return false;
        }
    }
    return true;
}

void replay_finish()
{
    if (mode != Mode::recording || record_fd < 0)
        return;
    // The frame under way is not whole: the last chunk ends before it, with the hash of its start.
    if (frame >= 0 && (chunk.count > 0 || !chunk_written))
        write_chunk();
    // Tested again because a failed write_chunk has already closed the file; the -1 below makes a
    // second call return at once.
    if (record_fd >= 0)
        close(record_fd);
    record_fd = -1;
}
