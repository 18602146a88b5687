// Saving a file whole or not at all, and saying why it failed.
#include "host/savefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/clock.h"
#include "catalogue/files.h"

namespace {

// The new file being written, for an immediate ending on another thread or in a signal
// handler. The name is written only while `unfinished` is false, and a save starts only while
// `abandoned` is false; with both flags sequentially consistent, an ending that sees
// `unfinished` reads a whole name, and a file created after the ending removed the name is
// removed by its writer, which finds `abandoned` set.
char unfinished_name[128];
std::atomic<bool> unfinished{false};
std::atomic<bool> abandoned{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in signal handlers");

unsigned serial = 0;  // of the new files of this process

bool write_all(int fd, const void *data, size_t size)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    while (size > 0) {
        const ssize_t n = file_io.write(fd, p, size);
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

// The number at the end of `text`, which it takes away with the dot before it; -1 when there
// is no such number.
long take_number(std::string_view &text)
{
    const size_t dot = text.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == text.size() || text.size() - dot > 11)
        return -1;
    long n = 0;
    for (char c : text.substr(dot + 1)) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    text = text.substr(0, dot);
    return n;
}

// Removes the files "<name>.<pid>.<n>" of the working directory, for the names of this kind,
// whose process no longer exists, or which carry our own pid (a process before us had it; we
// are writing none of ours now).
void remove_left_overs(const SaveKind &kind)
{
    DIR *dir = opendir(".");
    if (!dir)
        return;
    const long ours = static_cast<long>(getpid());
    while (const dirent *entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (take_number(name) < 0)
            continue;
        const long pid = take_number(name);
        if (pid <= 0 || !kind.is_name(name))
            continue;
        if (pid == ours || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
            unlink(entry->d_name);
    }
    closedir(dir);
}

// Creates the new file beside `name` and notes it as unfinished. Returns its descriptor, or -1
// with errno saying why.
int create_beside(const char *name)
{
    for (int tries = 0; tries < 100; tries++) {
        if (abandoned.load()) {
            errno = ECANCELED;
            return -1;
        }
        const int length = snprintf(unfinished_name, sizeof unfinished_name, "%s.%ld.%u", name,
                                    static_cast<long>(getpid()), serial++);
        if (length < 0 || static_cast<size_t>(length) >= sizeof unfinished_name) {
            errno = ENAMETOOLONG;
            return -1;
        }
        unfinished.store(true);
        const int fd = open(unfinished_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int error = errno;
        if (fd >= 0 && abandoned.load()) {  // the ending may have looked before the file was there
            close(fd);
            unlink(unfinished_name);
            unfinished.store(false);
            errno = ECANCELED;
            return -1;
        }
        if (fd >= 0)
            return fd;
        unfinished.store(false);
        errno = error;
        if (error != EEXIST)
            return -1;
    }
    return -1;
}

}  // namespace

void notify(Notice &notice, const char *format, ...)
{
    if (abandoned.load())
        return;  // the program is ending at once, with a line of its own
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

namespace {

// Removes the left-overs of the kind, at most once a second.
void sweep(SaveKind &kind)
{
    const int64_t now = clock_now();
    if (!kind.swept || now - kind.swept_at >= kSecond) {
        kind.swept = true;
        kind.swept_at = now;
        remove_left_overs(kind);
    }
}

// Writes the new file beside `name`, flushed to the disk, and leaves it unfinished (named in
// unfinished_name). Returns 0, or the errno value of the step that failed, with nothing left.
int write_beside(const char *name, const void *data, size_t size)
{
    const int fd = create_beside(name);
    if (fd < 0)
        return errno;
    int error = 0;
    if (!write_all(fd, data, size) || fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (error) {
        unlink(unfinished_name);
        unfinished.store(false);
    }
    return error;
}

// Gives the finished new file the name `name` unless a file has that name: 0, EEXIST when one
// has, or the errno value of another failure. A hard link is made where the file system has
// them, else a rename that does not replace; both fail, at once and for every process alike,
// when the name is taken.
int claim(const char *name)
{
    if (file_io.link(unfinished_name, name) == 0) {
        unlink(unfinished_name);
        return 0;
    }
    const int error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS)
        return error;  // EEXIST among them
    // A file system without hard links (FAT, some network and FUSE ones).
    if (renameat2(AT_FDCWD, unfinished_name, AT_FDCWD, name, RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

}  // namespace

int save_whole_file(SaveKind &kind, const char *name, const void *data, size_t size)
{
    sweep(kind);
    int error = write_beside(name, data, size);
    if (error)
        return error;
    if (rename(unfinished_name, name) != 0) {
        error = errno;
        unlink(unfinished_name);
    }
    unfinished.store(false);
    return error;
}

int save_new_file(SaveKind &kind, std::string (*name_at)(int n), const void *data, size_t size, std::string &name)
{
    sweep(kind);
    // The first number without a file; a file made meanwhile by another process moves the
    // claim on to the next.
    int n = 0;
    struct stat st;
    for (name = name_at(n); lstat(name.c_str(), &st) == 0; name = name_at(++n)) {
    }
    int error = write_beside(name.c_str(), data, size);
    if (error)
        return error;
    while ((error = claim(name.c_str())) == EEXIST && n < INT_MAX)
        name = name_at(++n);
    if (error)
        unlink(unfinished_name);
    unfinished.store(false);
    return error;
}

void abandon_unfinished_save()
{
    abandoned.store(true);
    if (unfinished.load())
        unlink(unfinished_name);
}

void forget_abandoned_save_for_tests()
{
    abandoned.store(false);
}
