// What a running machine needs from the program that runs it (the Allegro program in host/, a
// test bench, another front end): the keys held, the colours of the picture, the sound switch,
// the system keys, time, the frame log and the ways a run ends. The emulation (cpu/, drivers/,
// catalogue/, games/) reaches the program around it only through this record and never
// includes host/; the front end fills the record in (host/front_end.cpp). Every field is set:
// the emulation calls them without looking.
//
// Each is a plain call through a pointer; none allocates, so they may sit where direct calls
// were, on a port read or at an interrupt.
#pragma once

#include <cstdint>

enum class MouseAxis { X, Y };  // x grows to the right, y downwards

struct FrontEnd {
    // ---- The controls
    // Non-zero while the key (an Allegro key code) is held.
    int (*key_held)(int key);
    // The mouse's motion along `axis` since the last look at that axis, in mickeys (a trackball).
    int (*mouse_motion)(MouseAxis axis);

    // ---- The picture
    // Sets palette entry `index` of the picture to the colour r, g, b (each 0 to 255).
    void (*set_colour)(int index, int r, int g, int b);

    // ---- The options the game was started with
    bool (*sound_on)();          // the board's sounds play aloud
    bool (*real_speed)();        // the board runs at the arcade machine's pace, frame by frame
    bool (*own_board)();         // a game that has its own board runs on it
    const char *(*sound_file)();  // where the board's sound is recorded; "" for nowhere

    // ---- The run
    // Starts the tick that calls `tick` every 8 ms on the host's timer; non-zero on failure.
    int (*start_ticks)(void (*tick)());
    // The system keys (pause, quit, snapshot, state), polled at every interrupt request.
    void (*poll_system_keys)();
    // Whether the program has been asked to end (a signal, the window's close button).
    bool (*ending_requested)();
    // Ends the run as the quit key does, when the program has been asked to end.
    void (*end_if_requested)();
    // Leaves the picture for the console, before a message that ends the run.
    void (*leave_screen)();
    // Ends the run with `status`.
    void (*end_run)(int status);  // does not return
    // Waits `ms` milliseconds, returning early when the program is asked to end.
    void (*rest)(unsigned int ms);

    // ---- Time
    int64_t (*now)();                   // a monotonic clock, in nanoseconds
    void (*sleep_until)(int64_t when);  // returns at `when` or later
    // Records a served vertical-blank interrupt at `microseconds` of that clock.
    void (*log_frame)(int64_t microseconds);
};

extern FrontEnd front_end;

// Lengths of time on the front end's clock.
constexpr int64_t kMillisecond = 1'000'000;
constexpr int64_t kSecond = 1'000'000'000;
