// The state file.
#include "drivers/8080bw/state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/driver.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/frame.h"
#include "machine/front_end.h"

namespace {

const char kStateFile[] = "kavrel.sav";

// A held F5 or F6 repeats at every interrupt poll; a failure says why at most once a second.
Notice save_notice, load_notice;

bool is_state_file(std::string_view name)
{
    return name == kStateFile;
}
SaveKind state_files{is_state_file};

// Reads exactly `size` bytes. On failure errno says why, or is 0 when the file ended first.
bool read_all(int fd, void *data, size_t size)
{
    uint8_t *p = static_cast<uint8_t *>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = 0;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The reserved block of a state saved by `game`: its short name, NUL-padded.
void name_block(uint8_t (&block)[kStateReserved], const char *game)
{
    memset(block, 0, sizeof block);
    if (game)
        memcpy(block, game, strnlen(game, sizeof block));
}

// Whether the bound game may load a state with this reserved block: the block names this game,
// or, where `blank_is_ours`, it is all zeros (a state saved before the block named its game).
// If not, says whose it is.
bool state_is_ours(const uint8_t (&block)[kStateReserved], bool blank_is_ours, StateFrom from)
{
    uint8_t ours[kStateReserved];
    const uint8_t none[kStateReserved] = {};
    name_block(ours, bound_game_name());
    if ((blank_is_ours && memcmp(block, none, sizeof block) == 0) || memcmp(block, ours, sizeof block) == 0)
        return true;
    // Another game's name is shown when the block holds a plain one.
    int n = 0;
    while (n < kStateReserved && block[n] > ' ' && block[n] < 0x7F)
        n++;
    const bool named = n > 0 && memcmp(block + n, none, sizeof block - n) == 0;
    if (from == StateFrom::buffer && named)
        front_end.notify(load_notice, "The state belongs to another game (%.*s); not loaded.\r\n", n,
                         reinterpret_cast<const char *>(block));
    else if (from == StateFrom::buffer)
        front_end.notify(load_notice, "The state belongs to another game; not loaded.\r\n");
    else if (named)
        front_end.notify(load_notice, "The state in '%s' belongs to another game (%.*s); not loaded.\r\n", kStateFile,
               n, reinterpret_cast<const char *>(block));
    else
        front_end.notify(load_notice, "The state in '%s' belongs to another game; not loaded.\r\n", kStateFile);
    return false;
}

}  // namespace

namespace {

// The common layout: memory, registers, reserved block.
std::vector<uint8_t> common_layout(const StateRecord *record, int length)
{
    std::vector<uint8_t> bytes(record->ram, record->ram + length);
    const uint8_t *regs = reinterpret_cast<const uint8_t *>(&record->regs);
    bytes.insert(bytes.end(), regs, regs + sizeof record->regs);
    bytes.insert(bytes.end(), record->extra, record->extra + sizeof record->extra);
    return bytes;
}

int write_state(const std::vector<uint8_t> &bytes)
{
    // Written whole or not at all: a save that fails halfway leaves the previous state as it was.
    if (const int error = front_end.save_whole_file(state_files, kStateFile, bytes.data(), bytes.size())) {
        front_end.notify(save_notice, "Unable to save the state in '%s': %s.\r\n", kStateFile, strerror(error));
        return 1;
    }
    return 0;
}

// Reads the whole state file into `bytes` when it is a regular file of `size` bytes. Otherwise
// returns false: silently when there is no such file; with a line saying why when it is not a
// regular file or cannot be read; and, when it has another size, with a line that `wrong_size`
// gives for that size (or "N bytes instead of M"). Non-blocking, so that a FIFO or a device of
// that name cannot stop the machine; all of it is read before anything is changed.
bool read_state_file(size_t size, std::vector<uint8_t> &bytes, std::string (*wrong_size)(long long) = nullptr)
{
    const int fd = open(kStateFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)  // no file at all is simply no state
            front_end.notify(load_notice, "Unable to load the state from '%s': %s.\r\n", kStateFile, strerror(errno));
        return false;
    }
    std::string why;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        why = strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = "Not a regular file";
    } else if (st.st_size != static_cast<off_t>(size)) {
        const std::string special = wrong_size ? wrong_size(st.st_size) : "";
        if (!special.empty()) {
            close(fd);
            front_end.notify(load_notice, "%s\r\n", special.c_str());
            return false;
        }
        why = std::to_string(st.st_size) + " bytes instead of " + std::to_string(size);
    } else {
        bytes.resize(size);
        if (!read_all(fd, bytes.data(), size))
            why = errno ? strerror(errno) : "The file ended early";
    }
    close(fd);
    if (!why.empty()) {
        front_end.notify(load_notice, "Unable to load the state from '%s': %s.\r\n", kStateFile, why.c_str());
        return false;
    }
    return true;
}

// A state file of the common layout as a record (free it with free_state).
StateRecord *record_of(const std::vector<uint8_t> &bytes, int length)
{
    StateRecord *record = static_cast<StateRecord *>(calloc(1, sizeof(StateRecord)));
    record->ram = static_cast<uint8_t *>(malloc(static_cast<size_t>(length)));
    memcpy(record->ram, bytes.data(), static_cast<size_t>(length));
    memcpy(&record->regs, bytes.data() + length, sizeof record->regs);
    memcpy(record->extra, bytes.data() + length + sizeof record->regs, sizeof record->extra);
    return record;
}

size_t own_board_file_size()
{
    return static_cast<size_t>(kStateFileSize) + own_board_state_size();
}

// A file of the other kind of board: a state of a game's own board where the common board
// loads, and the other way round.
std::string saved_on_an_own_board(long long size)
{
    if (size != static_cast<long long>(own_board_file_size()))
        return "";
    return std::string("The state in '") + kStateFile + "' was saved on a game's own board (-board); not loaded.";
}

std::string saved_on_the_common_board(long long size)
{
    if (size != kStateFileSize)
        return "";
    return std::string("The state in '") + kStateFile +
           "' was saved on the Space Invaders board (without -board); not loaded.";
}

}  // namespace

int save_state(const StateRecord *record, int length)
{
    return write_state(common_layout(record, length));
}

StateRecord *load_state(int length)
{
    const size_t size = static_cast<size_t>(length) + sizeof(Z80Regs) + kStateReserved;
    std::vector<uint8_t> bytes;
    if (!read_state_file(size, bytes))
        return nullptr;
    return record_of(bytes, length);
}

void free_state(StateRecord *record)
{
    if (record) {
        free(record->ram);
        free(record);
    }
}

std::vector<uint8_t> state_bytes()
{
    StateRecord record;
    record.ram = static_cast<uint8_t *>(malloc(kStateMemory));
    memcpy(record.ram, RAM + 0x2000, kStateMemory);
    record.regs = R;
    name_block(record.extra, bound_game_name());
    std::vector<uint8_t> bytes = common_layout(&record, kStateMemory);
    free(record.ram);
    // A game's own board carries the rest of what its game can see after the common layout.
    if (running_on_own_board()) {
        bytes.resize(own_board_file_size());
        save_own_board_state(bytes.data() + kStateFileSize);
    }
    return bytes;
}

size_t state_size()
{
    return running_on_own_board() ? own_board_file_size() : static_cast<size_t>(kStateFileSize);
}

void save_state_invaders()
{
    write_state(state_bytes());
}

void load_state_invaders()
{
    const bool own = running_on_own_board() != nullptr;
    std::vector<uint8_t> bytes;
    if (own ? !read_state_file(own_board_file_size(), bytes, saved_on_the_common_board)
            : !read_state_file(kStateFileSize, bytes, saved_on_an_own_board))
        return;
    load_state_bytes(bytes, StateFrom::file);
}

bool load_state_bytes(const std::vector<uint8_t> &bytes, StateFrom from)
{
    const bool own = running_on_own_board() != nullptr;
    StateRecord *record = record_of(bytes, kStateMemory);
    // The own boards' files are younger than the name block: theirs always names its game.
    if (!state_is_ours(record->extra, !own, from)) {
        free_state(record);
        return false;
    }
    if (const char *why = own ? load_own_board_state(bytes.data() + kStateFileSize) : nullptr) {
        if (from == StateFrom::buffer)
            front_end.notify(load_notice, "Unable to load the state: %s.\r\n", why);
        else
            front_end.notify(load_notice, "Unable to load the state from '%s': %s.\r\n", kStateFile, why);
        free_state(record);
        return false;
    }
    // Straight into memory, then the whole picture is drawn again from it, so that the screen
    // shows the loaded machine at once rather than whatever the game does not rewrite.
    memcpy(RAM + 0x2000, record->ram, kStateMemory);
    R = record->regs;
    free_state(record);
    redraw_video();
    // At real speed the loaded machine of the common board starts a fresh frame, with no request
    // held from before; an own board's state says where its frame was.
    if (front_end.real_speed() && !own) {
        ICount = frame_restart();
        IHeld = VECTOR_NONE;
    }
    return true;
}
