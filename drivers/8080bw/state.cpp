// The state file.
#include "drivers/8080bw/state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue/driver.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/frame.h"
#include "host/clock.h"
#include "host/options.h"

namespace {

const char kStateFile[] = "kavrel.sav";

// A held F5 or F6 repeats at every interrupt poll; a failure says why at most once a second,
// so that the console is not flooded with the same line.
struct Notice {
    bool shown = false;
    int64_t at = 0;  // clock_now() of the last line
};
Notice save_notice, load_notice;

[[gnu::format(printf, 2, 3)]] void notify(Notice &notice, const char *format, ...)
{
    const int64_t now = clock_now();
    if (notice.shown && now - notice.at < kSecond)
        return;
    notice.shown = true;
    notice.at = now;
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    fflush(stdout);
}

bool write_all(int fd, const void *data, size_t size)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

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

// Creates a new file beside the state file, with the permissions a plain create would give.
// Returns its descriptor and name, or -1.
int create_beside(char (&name)[64])
{
    static unsigned serial = 0;
    for (int tries = 0; tries < 100; tries++) {
        snprintf(name, sizeof name, "%s.%ld.%u", kStateFile, static_cast<long>(getpid()), serial++);
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

int save_state(const StateRecord *record, int length)
{
    // Written beside the state file and renamed over it only when complete: a save that fails
    // halfway leaves the previous state as it was.
    char temporary[64];
    int error = 0;
    const int fd = create_beside(temporary);
    if (fd < 0) {
        error = errno;
    } else {
        if (!write_all(fd, record->ram, static_cast<size_t>(length)) ||
            !write_all(fd, &record->regs, sizeof record->regs) ||
            !write_all(fd, record->extra, sizeof record->extra) || fsync(fd) != 0)
            error = errno;
        if (close(fd) != 0 && !error)
            error = errno;
        if (!error && rename(temporary, kStateFile) != 0)
            error = errno;
        if (error)
            unlink(temporary);
    }
    if (error) {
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
