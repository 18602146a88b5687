#include "host/wavfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/clock.h"

namespace {

constexpr size_t kHeaderBytes = 44;
constexpr const char kNotRegular[] = "not a regular file";
constexpr const char kInUse[] = "another Kavrel is recording to it";
constexpr const char kFull[] = "the file has reached the largest size of a WAV file (4 GiB)";

void put16(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t *p, uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// Writes all of `size` bytes at `offset`; false with errno set otherwise.
bool write_at(int fd, const uint8_t *data, size_t size, uint64_t offset)
{
    while (size > 0) {
        const ssize_t n = pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool write_header(const WavFile &f)
{
    uint8_t h[kHeaderBytes];
    memcpy(h, "RIFF", 4);
    put32(h + 4, static_cast<uint32_t>(36 + f.data_bytes));
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);              // the format chunk's size
    put16(h + 20, 1);               // PCM
    put16(h + 22, 1);               // mono
    put32(h + 24, f.rate);
    put32(h + 28, f.rate * 2);      // bytes a second
    put16(h + 32, 2);               // bytes a sample
    put16(h + 34, 16);              // bits a sample
    memcpy(h + 36, "data", 4);
    put32(h + 40, static_cast<uint32_t>(f.data_bytes));
    return write_at(f.fd, h, sizeof h, 0);
}

// After a failed append: the samples written of it go again, so that the file ends where its
// header says (best effort: the header is right in any case).
void cut_back(const WavFile &f)
{
    if (ftruncate(f.fd, static_cast<off_t>(kHeaderBytes + f.data_bytes)) != 0) {
        // Nothing more to do: a reader goes by the header's sizes.
    }
}

// Takes the recording's lock on the open file: false when another recording holds it. A
// look by wav_in_use holds its lock for a moment only, so a busy lock is tried a few times.
bool lock_recording(int fd)
{
    for (int tries = 0;; tries++) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;  // a file system without locks: recorded as before, unguarded
        if (tries == 10)
            return false;
        clock_sleep_for(5 * kMillisecond);
    }
}

}  // namespace

const char *wav_in_use(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;  // a new file, or one that wav_create refuses for what it is
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;  // wav_create says why
    // A shared lock conflicts only with a recording's; it is let go at once.
    const bool in_use = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return in_use ? kInUse : nullptr;
}

const char *wav_create(WavFile &file, const char *path, uint32_t rate)
{
    wav_close(file);
    // Looked at first, so that a FIFO is never opened (and so never waited for).
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode))
        return kNotRegular;
    // Emptied only once it is locked, so that another Kavrel's recording into it is never cut.
    const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return strerror(errno);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // replaced since it was looked at
        close(fd);
        return kNotRegular;
    }
    if (!lock_recording(fd)) {
        close(fd);
        return kInUse;
    }
    if (ftruncate(fd, 0) != 0) {
        const int error = errno;
        close(fd);
        return strerror(error);
    }
    file.fd = fd;
    file.rate = rate;
    file.data_bytes = 0;
    if (!write_header(file)) {
        const int error = errno;
        wav_close(file);
        return strerror(error);
    }
    return nullptr;
}

const char *wav_append(WavFile &file, const int16_t *samples, size_t n)
{
    if (file.fd < 0)
        return nullptr;
    if (file.data_bytes + 2 * n > file.largest)
        return kFull;
    // Little-endian whatever the host, in chunks of a stack buffer.
    uint8_t bytes[2048];
    uint64_t at = kHeaderBytes + file.data_bytes;
    for (size_t done = 0; done < n;) {
        const size_t chunk = n - done < sizeof bytes / 2 ? n - done : sizeof bytes / 2;
        for (size_t i = 0; i < chunk; i++)
            put16(bytes + 2 * i, static_cast<uint16_t>(samples[done + i]));
        if (!write_at(file.fd, bytes, 2 * chunk, at)) {
            const int error = errno;
            cut_back(file);
            return strerror(error);
        }
        at += 2 * chunk;
        done += chunk;
    }
    file.data_bytes += 2 * n;
    if (!write_header(file)) {
        const int error = errno;
        file.data_bytes -= 2 * n;
        cut_back(file);
        return strerror(error);
    }
    return nullptr;
}

void wav_close(WavFile &file)
{
    if (file.fd >= 0)
        close(file.fd);
    file.fd = -1;
}
