#include "host/ending.h"

#include <allegro.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "host/clock.h"
#include "host/msdos.h"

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

// Xlib calls this when the connection to the server breaks, on whichever thread met the
// break (often Allegro's own). Nothing of Allegro or Xlib can be used any more, and exit()'s
// clean-up would shut Allegro down through that dead connection and may wait for ever on the
// X lock: say so and end at once.
int on_display_lost(Display *)
{
    static const char line[] = "Kavrel: the display was lost; ending.\n";
    ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    static_cast<void>(written);
    _exit(99);
}

}  // namespace

void catch_ending_signals()
{
    struct sigaction action = {};
    action.sa_handler = on_ending_signal;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : kEndingSignals)
        sigaction(signal_number, &action, nullptr);
}

void install_ending_handlers()
{
    catch_ending_signals();
    signal(SIGPIPE, SIG_IGN);
    set_close_button_callback(on_close_button);
    XSetIOErrorHandler(on_display_lost);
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
