#include "host/ending.h"

#include <allegro.h>
#include <xalleg.h>  // _xwin: the window and the lock around Xlib calls
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "host/clock.h"
#include "host/input_pump.h"
#include "host/msdos.h"
#include "host/savefile.h"

namespace {

// Written by signal handlers and by Allegro's thread, read by the main thread's loops.
std::atomic<int> ending_request{kNoEnding};
static_assert(std::atomic<int>::is_always_lock_free, "the request is set from signal handlers");

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void on_ending_signal(int signal_number)
{
    request_ending(128 + signal_number);
}

void on_close_button()
{
    request_ending(0);
}

// Marks for removal every shared-memory segment this process created without a key, as Allegro
// creates the window's (one of a sound library has a key, shared with other programs): also one
// made while a graphics mode is being set, before adopt_window could see it. System calls only.
void release_window_memory()
{
    struct shm_info info;
    const int highest = shmctl(0, SHM_INFO, reinterpret_cast<struct shmid_ds *>(&info));
    for (int index = 0; index <= highest; index++) {
        struct shmid_ds segment;
        const int id = shmctl(index, SHM_STAT, &segment);
        if (id >= 0 && segment.shm_perm.__key == IPC_PRIVATE && segment.shm_cpid == getpid())
            shmctl(id, IPC_RMID, nullptr);
    }
}

// The end when the display or the window is gone: one line on standard error and status 99 at
// once. Nothing of Allegro or Xlib can be used any more, and exit()'s clean-up would shut
// Allegro down through the dead window or connection and may wait for ever on the X lock that
// another thread holds. Only what would outlive the process is removed, with system calls alone.
template <size_t N>
[[noreturn]] void end_at_once(const char (&line)[N])
{
    abandon_unfinished_save();
    release_window_memory();
    ssize_t written = write(STDERR_FILENO, line, N - 1);
    static_cast<void>(written);
    _exit(99);
}

// Xlib calls this when the connection to the server breaks, on whichever thread met the break
// (often Allegro's own).
int on_display_lost(Display *)
{
    end_at_once("Kavrel: the display was lost; ending.\n");
}

bool is_our_window(XID id)
{
    return id != None && (id == _xwin.window || id == _xwin.wm_window || id == _xwin.fs_window);
}

// Xlib calls this for an error reply, on whichever thread made the failed request or read the
// reply. Xlib's own handler prints the error and calls exit() from that thread, which can
// deadlock against the other thread or crash it mid-drawing. Our window being unknown to the
// server means another client destroyed it (a window manager, xkill -id, xdotool windowclose):
// nothing can be drawn any more, so the program ends as on a lost display. Any other error is
// reported once for its kind (error code and request) and otherwise ignored.
int on_x_error(Display *, XErrorEvent *error)
{
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && is_our_window(error->resourceid))
        end_for_destroyed_window();

    static std::atomic<uint32_t> reported[65536 / 32];
    const unsigned kind = error->error_code * 256u + error->request_code;
    const uint32_t bit = 1u << (kind % 32);
    if (reported[kind / 32].fetch_or(bit) & bit)
        return 0;
    // The core protocol's names; an extension's errors by number.
    static const char *const kNames[] = {
        nullptr,    "BadRequest", "BadValue",    "BadWindow", "BadPixmap", "BadAtom",
        "BadCursor", "BadFont",   "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
        "BadColor",  "BadGC",     "BadIDChoice", "BadName",   "BadLength", "BadImplementation"};
    if (error->error_code > 0 && error->error_code <= BadImplementation)
        fprintf(stderr, "Kavrel: ignoring an X error: %s (request %d.%d).\n", kNames[error->error_code],
                error->request_code, error->minor_code);
    else
        fprintf(stderr, "Kavrel: ignoring an X error: error %d (request %d.%d).\n", error->error_code,
                error->request_code, error->minor_code);
    return 0;
}

// The host clock's time of the last question about the window.
int64_t window_asked_at = 0;
bool window_asked = false;

}  // namespace

void catch_ending_signals()
{
    struct sigaction action = {};
    action.sa_handler = on_ending_signal;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : kEndingSignals)
        sigaction(signal_number, &action, nullptr);
    // A write to a closed connection is an error its writer reports, never the program's end.
    signal(SIGPIPE, SIG_IGN);
    // A write past the file-size limit (ulimit -f) then fails with EFBIG, as one on a full disk
    // fails with ENOSPC, instead of killing the program: a save or a snapshot is not made, a
    // recording stops, and the game goes on.
    signal(SIGXFSZ, SIG_IGN);
}

void install_ending_handlers()
{
    catch_ending_signals();
    set_close_button_callback(on_close_button);
    XSetIOErrorHandler(on_display_lost);
    XSetErrorHandler(on_x_error);
}

void adopt_window()
{
    XSetErrorHandler(on_x_error);
    if (!_xwin.display)
        return;  // no X window (the tests' system driver)
    // Once the server has handled everything sent so far, it has attached the segment too.
    XLOCK();
    XSync(_xwin.display, False);
    XUNLOCK();
    release_window_memory();
}

void end_for_destroyed_window()
{
    end_at_once("Kavrel: the window was destroyed; ending.\n");
}

void watch_window()
{
    if (!_xwin.display || _xwin.window == None || input_pump_on())
        return;
    const int64_t now = clock_now();
    if (window_asked && now - window_asked_at < kSecond / 10)
        return;
    window_asked = true;
    window_asked_at = now;
    // A destroyed window makes this a BadWindow (or BadDrawable) error: on_x_error ends there.
    Window root;
    int x, y;
    unsigned int width, height, border, depth;
    XLOCK();
    XGetGeometry(_xwin.display, _xwin.window, &root, &x, &y, &width, &height, &border, &depth);
    XUNLOCK();
}

void request_ending(int status)
{
    int none = kNoEnding;
    ending_request.compare_exchange_strong(none, status);
}

int requested_ending()
{
    return ending_request.load(std::memory_order_relaxed);
}

void end_if_requested()
{
    const int status = requested_ending();
    if (status != kNoEnding)
        exit_kavrel(status);
}

void rest_unless_ending(unsigned int ms)
{
    const int64_t until = clock_now() + int64_t{ms} * kMillisecond;
    for (int64_t now = clock_now(); now < until && !ending_requested(); now = clock_now())
        clock_sleep_until(std::min(until, now + 10 * kMillisecond));
}

void forget_ending_request_for_tests()
{
    ending_request.store(kNoEnding);
}
