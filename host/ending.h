// How the program ends when it is asked to from outside the game: a terminating signal
// (SIGINT, SIGTERM, SIGHUP), the window's close button, or the X display going away.
//
// A signal or the close button only leaves a request here, from whatever thread it arrives on.
// The running game notices the request where it already looks at its keys (an emulated game
// at every interrupt poll and in both waits of the pause; a paddle game on its waiting screen,
// in its frame pacing, in the pause after a point and after every frame) and ends as Escape
// ends it, with the request's status: 0 for the close button, 128 + the signal's number for a
// signal. A lost display or a window destroyed by another client cannot wait for that, since
// nothing can be drawn or closed any more: the program says so in one line on standard error
// and ends at once with status 99. That immediate ending runs no clean-up that could block; it
// only removes what would outlive the process: a file half saved (host/savefile.h) and the
// window's shared-memory segment.
#pragma once

inline constexpr int kNoEnding = -1;  // no request

// Installs the handlers of SIGINT, SIGTERM and SIGHUP, which only leave a request, and ignores
// SIGPIPE and SIGXFSZ. A write to a closed connection (an X server that hangs up while it is
// connected to, a dead X connection later) is then an error that the writer reports, never the
// program's end; a file that reaches the file-size limit fails as on a full disk. Allegro saves
// the handlers it finds when it is installed and puts them back when it shuts down, so start-up
// calls this before opening the display (ours are then back while the program closes) and
// install_ending_handlers after it.
void catch_ending_signals();

// Once Allegro is up: takes SIGINT, SIGTERM and SIGHUP back from Allegro's own handlers, keeps
// SIGPIPE ignored (a dead X connection then reaches the X I/O error handler), and installs the
// close-button callback and the X I/O and X error handlers.
void install_ending_handlers();

// After every change of graphics mode: puts our X error handler back in place, should the mode
// change have set another, and marks the window's MIT-SHM segment for removal once the X server
// has attached it. The system then frees the segment when the last process using it lets go,
// however the program ends (Escape, a signal, a lost display, SIGKILL); it stays usable meanwhile.
void adopt_window();

// Asks the X server about the window, at most ten times a second on the host clock, so that a
// window destroyed while nothing is drawn (a pause, a still picture) is noticed too: the answer
// that it is gone ends the program as a drawing call into the destroyed window would. Called
// where the program may go on without drawing: the system-key poll and the pause. While the
// main thread pumps the input (host/input_pump.h) the window's destruction comes as an event
// and nothing is asked.
void watch_window();

// The end when the window has been destroyed by another client: one line, status 99, at once.
[[noreturn]] void end_for_destroyed_window();

// Asks the program to end with `status`; the first request stands. Safe in a signal handler
// and on any thread.
void request_ending(int status);

// The status the program has been asked to end with, or kNoEnding.
int requested_ending();

inline bool ending_requested()
{
    return requested_ending() != kNoEnding;
}

// For an emulated game, which ends from inside the running core: when there is a request,
// ends the process through exit_kavrel with its status (graphics mode left, closing banner),
// as Escape does.
void end_if_requested();

// Waits `ms` milliseconds on the host clock, in short sleeps, and returns early when the
// program is asked to end.
void rest_unless_ending(unsigned int ms);

// For tests only: forgets the request.
void forget_ending_request_for_tests();
