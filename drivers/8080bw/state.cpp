// The state file.
#include "drivers/8080bw/state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "catalogue/driver.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/frame.h"
#include "host/clock.h"
#include "host/options.h"
#include "host/savefile.h"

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
// or it is all zeros (a state saved before the block named its game). If not, says whose it is.
bool state_is_ours(const uint8_t (&block)[kStateReserved])
{
    uint8_t ours[kStateReserved];
    const uint8_t none[kStateReserved] = {};
    name_block(ours, bound_game_name());
    if (memcmp(block, none, sizeof block) == 0 || memcmp(block, ours, sizeof block) == 0)
        return true;
    // Another game's name is shown when the block holds a plain one.
    int n = 0;
    while (n < kStateReserved && block[n] > ' ' && block[n] < 0x7F)
        n++;
    const bool named = n > 0 && memcmp(block + n, none, sizeof block - n) == 0;
    if (named)
        notify(load_notice, "The state in '%s' belongs to another game (%.*s); not loaded.\r\n", kStateFile,
               n, reinterpret_cast<const char *>(block));
    else
        notify(load_notice, "The state in '%s' belongs to another game; not loaded.\r\n", kStateFile);
    return false;
}

}  // namespace

int save_state(const StateRecord *record, int length)
{
    // Written whole or not at all: a save that fails halfway leaves the previous state as it was.
    std::vector<uint8_t> bytes(record->ram, record->ram + length);
    const uint8_t *regs = reinterpret_cast<const uint8_t *>(&record->regs);
    bytes.insert(bytes.end(), regs, regs + sizeof record->regs);
    bytes.insert(bytes.end(), record->extra, record->extra + sizeof record->extra);
    if (const int error = save_whole_file(state_files, kStateFile, bytes.data(), bytes.size())) {
        notify(save_notice, "Unable to save the state in '%s': %s.\r\n", kStateFile, strerror(error));
        return 1;
    }
    return 0;
}

StateRecord *load_state(int length)
{
    // Non-blocking, so that a FIFO or a device of that name cannot stop the machine; only a
    // regular file of exactly one state's size is read, all of it before anything is changed.
    const int fd = open(kStateFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)  // no file at all is simply no state
            notify(load_notice, "Unable to load the state from '%s': %s.\r\n", kStateFile, strerror(errno));
        return nullptr;
    }
    const long long size = length + static_cast<long long>(sizeof(Z80Regs)) + kStateReserved;
    StateRecord *record = nullptr;
    char why[64] = "";
    struct stat st;
    if (fstat(fd, &st) != 0) {
        snprintf(why, sizeof why, "%s", strerror(errno));
    } else if (!S_ISREG(st.st_mode)) {
        snprintf(why, sizeof why, "Not a regular file");
    } else if (st.st_size != size) {
        snprintf(why, sizeof why, "%lld bytes instead of %lld", static_cast<long long>(st.st_size), size);
    } else {
        record = static_cast<StateRecord *>(calloc(1, sizeof(StateRecord)));
        record->ram = static_cast<uint8_t *>(malloc(static_cast<size_t>(length)));
        if (!read_all(fd, record->ram, static_cast<size_t>(length)) ||
            !read_all(fd, &record->regs, sizeof record->regs) ||
            !read_all(fd, record->extra, sizeof record->extra))
            snprintf(why, sizeof why, "%s", errno ? strerror(errno) : "The file ended early");
    }
    close(fd);
    if (why[0]) {
        notify(load_notice, "Unable to load the state from '%s': %s.\r\n", kStateFile, why);
        free_state(record);
        return nullptr;
    }
    return record;
}

void free_state(StateRecord *record)
{
    if (record) {
        free(record->ram);
        free(record);
    }
}

void save_state_invaders()
{
    StateRecord record;
    record.ram = static_cast<uint8_t *>(malloc(kStateMemory));
    memcpy(record.ram, RAM + 0x2000, kStateMemory);
    record.regs = R;
    name_block(record.extra, bound_game_name());
    save_state(&record, kStateMemory);
    free(record.ram);
}

void load_state_invaders()
{
    StateRecord *record = load_state(kStateMemory);
    if (!record)
        return;
    if (!state_is_ours(record->extra)) {
        free_state(record);
        return;
    }
    // Straight into memory, then the whole picture is drawn again from it, so that the screen
    // shows the loaded machine at once rather than whatever the game does not rewrite.
    memcpy(RAM + 0x2000, record->ram, kStateMemory);
    R = record->regs;
    free_state(record);
    redraw_video();
    // At real speed the loaded machine starts a fresh frame, with no request held from before.
    if (host_options.realspeed) {
        ICount = frame_restart();
        IHeld = VECTOR_NONE;
    }
}
