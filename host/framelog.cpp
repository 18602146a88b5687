// The frame log: a file or a FIFO, opened once the game runs.
#include "host/framelog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "host/clock.h"
#include "host/ending.h"
#include "host/input_pump.h"
#include "catalogue/files.h"

namespace {

FILE *frame_log = nullptr;

}  // namespace

bool open_frame_log(const std::string &path)
{
    close_frame_log();
    const std::string shown = name_for_message(path);
    // Without waiting: a FIFO without a reader fails with ENXIO instead of blocking.
    int fd;
    bool said = false;
    struct stat st;
    while ((fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666)) < 0 &&
           (errno == EINTR || (errno == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)))) {
        if (errno == EINTR)
            continue;
        // A FIFO nobody reads yet: wait for its reader as a stream's writer does, while a
        // request to end the program (a signal, the close button) still ends it.
        if (!said) {
            printf("Waiting for a reader of the frame log '%s'.\r\n", shown.c_str());
            fflush(stdout);
            said = true;
        }
        pump_input();
        end_if_requested();
        watch_window();
        clock_sleep_for(10 * kMillisecond);
    }
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            close(fd);
        printf("Unable to write the frame log '%s'.\r\n", shown.c_str());
        return false;
    }
    const bool stream = S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode);
    if (stream)  // each line goes out whole, waiting for the reader as a stream does
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    frame_log = fdopen(fd, "w");
    if (!frame_log) {
        close(fd);
        printf("Unable to write the frame log '%s'.\r\n", shown.c_str());
        return false;
    }
    if (stream)
        setvbuf(frame_log, nullptr, _IOLBF, 0);  // every frame's line as it happens
    return true;
}

void log_frame(int64_t microseconds)
{
    if (!frame_log)
        return;
    // A reader gone away (EPIPE: SIGPIPE is ignored once the window is up) or a full disk ends
    // the log; the game goes on.
    if (fprintf(frame_log, "%" PRId64 "\n", microseconds) < 0 || ferror(frame_log))
        close_frame_log();
}

void close_frame_log()
{
    if (frame_log)
        fclose(frame_log);
    frame_log = nullptr;
}

bool frame_log_open()
{
    return frame_log != nullptr;
}
