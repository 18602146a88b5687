// The state file.
#include "drivers/8080bw/state.h"

#include <fcntl.h>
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
Notice save_notice;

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
    FILE *f = fopen(kStateFile, "rb");
    if (!f)
        return nullptr;
    StateRecord *record = static_cast<StateRecord *>(calloc(1, sizeof(StateRecord)));
    record->ram = static_cast<uint8_t *>(malloc(static_cast<size_t>(length)));
    // A short file or a failed read gives no state at all rather than half of one.
    const bool whole = fread(record->ram, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length) &&
                       fread(&record->regs, 1, sizeof record->regs, f) == sizeof record->regs &&
                       fread(record->extra, 1, sizeof record->extra, f) == sizeof record->extra;
    fclose(f);
    if (!whole) {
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
    memset(record.extra, 0, sizeof record.extra);
    if (const char *game = bound_game_name())
        memcpy(record.extra, game, strnlen(game, sizeof record.extra));
    save_state(&record, kStateMemory);
    free(record.ram);
}

void load_state_invaders()
{
    StateRecord *record = load_state(kStateMemory);
    if (!record)
        return;
    // Straight into memory, not through the write operation: nothing is redrawn until the game
    // rewrites its video bytes.
    memcpy(RAM + 0x2000, record->ram, kStateMemory);
    R = record->regs;
    free_state(record);
    // At real speed the loaded machine starts a fresh frame, with no request held from before.
    if (host_options.realspeed) {
        ICount = frame_restart();
        IHeld = VECTOR_NONE;
    }
}
