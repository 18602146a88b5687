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

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SAMPLE;

enum class MouseAxis { X, Y };  // x grows to the right, y downwards

// The keys a joystick stands in for (key codes (machine/keys.h); 0 for none): its four directions, its
// first button, and the buttons that insert a coin and start a game.
struct JoystickKeys {
    int up = 0, down = 0, left = 0, right = 0;
    int fire = 0;
    int coin = 0, start = 0;
};

// A line saying why something failed, shown at most once a second.
struct Notice {
    bool shown = false;
    int64_t at = 0;  // the clock's time of the last line
};

// One kind of file saved at a key press (the state file, the snapshots).
struct SaveKind {
    bool (*is_name)(std::string_view name);  // whether a file name is one of this kind's
    bool swept = false;                      // left-overs of dead processes looked for
    int64_t swept_at = 0;                    // the clock's time of that, at most once a second
};

struct FrontEnd {
    // ---- The controls
    // Non-zero while the key (an key code (machine/keys.h)) is held.
    int (*key_held)(int key);
    // The mouse's motion along `axis` since the last look at that axis, in mickeys (a trackball).
    int (*mouse_motion)(MouseAxis axis);
    // Which keys joystick `index` (0: player one, 1: player two) stands in for.
    void (*set_joystick_keys)(int index, const JoystickKeys &keys);
    // How many joysticks are in use.
    int (*joysticks_in_use)();
    // Marks in `held` (`count` entries indexed by key code) every key a joystick holds now.
    void (*add_joystick_keys)(char *held, int count);
    // The table of held keys (kKeyMax entries indexed by key code, non-zero while held), which
    // the paddle games read where they look at a key.
    const volatile char *(*key_table)();
    // The keys typed and not yet taken, oldest first: whether there is one, and the next one
    // as a code with the key code in bits 8 and up (the character, if any, below).
    bool (*key_typed)();
    int (*take_typed_key)();

    // ---- The picture
    // Sets palette entry `index` of the picture to the colour r, g, b (each 0 to 255).
    void (*set_colour)(int index, int r, int g, int b);
    // Shows the finished picture now; shows it unless it was shown less than 1/60 s ago.
    void (*present)();
    void (*present_due)();

    // ---- Sound
    // Starts and stops the sound device.
    int (*open_sound_device)();
    void (*close_sound_device)();
    // Samples: made of a WAV file held in memory (nullptr when it is not one), freed, played
    // aloud (volume 0-255) and stopped. (The board mixes the same starts and stops into its
    // own sound itself when it is recorded: drivers/8080bw/recorded_samples.h.)
    SAMPLE *(*sample_from_wav)(const std::vector<uint8_t> &wav);
    void (*free_sample)(SAMPLE *sample);
    void (*play_sample)(SAMPLE *sample, int volume, int loop);
    void (*stop_sample)(SAMPLE *sample);
    // Where the board's mixed sound goes, a frame at a time: opened to the file `wav_path`
    // ("" for none) and to the device when `live` (nullptr, or why the file cannot be written),
    // whether anything takes it, whether it is recorded, the next `n` samples, closed.
    const char *(*sound_out_open)(const char *wav_path, bool live);
    bool (*sound_out_active)();
    bool (*sound_out_recording)();
    void (*sound_out_write)(const int16_t *pcm, size_t n);
    void (*sound_out_close)();

    // ---- The options the game was started with
    bool (*sound_on)();          // the board's sounds play aloud
    bool (*real_speed)();        // the board runs at the arcade machine's pace, frame by frame
    const char *(*sound_file)();  // where the board's sound is recorded; "" for nowhere
    // Whether the board's sound is recorded (a sound file, or the frames of the frame-step
    // library), so that its samples are loaded to be mixed into it.
    bool (*sound_recorded)();
    // The folders the common board's samples are found in, searched in order (the standalone
    // program's sample path: "samples" of the working directory first).
    std::vector<std::string> (*sample_folders)();

    // ---- The run
    // Starts the tick that calls `tick` every 8 ms on the host's timer; non-zero on failure.
    int (*start_ticks)(void (*tick)());
    // The system keys (pause, quit, snapshot, state), polled at every interrupt request.
    void (*poll_system_keys)();
    // Whether the program has been asked to end (a signal, the window's close button).
    bool (*ending_requested)();
    // Leaves the picture for the console, before a message that ends the run (whose status the
    // front end chooses when the operation returns).
    void (*leave_screen)();
    // Waits `ms` milliseconds, returning early when the program is asked to end.
    void (*rest)(unsigned int ms);

    // ---- The paddle games' pace: one frame of play per step of a count of the screen's
    // refreshes, and the waiting screen drawn pass after pass until the start key.
    int (*retrace_count)();
    // Hands the processor back while the count has not moved.
    void (*yield)();
    // One pass of the waiting screen has been drawn and presented.
    void (*waiting_screen_shown)();

    // ---- Time
    int64_t (*now)();                   // a monotonic clock, in nanoseconds
    void (*sleep_until)(int64_t when);  // returns at `when` or later
    // Records a served vertical-blank interrupt at `microseconds` of that clock.
    void (*log_frame)(int64_t microseconds);
    // A video frame of the arcade machine's pace ("-realspeed") starts: after the wait for it
    // (or its skip), and when the frame clock starts afresh or goes on from a loaded state.
    void (*frame_started)();
    // The clock the position controls (wheels, knobs, trackballs) move by, in nanoseconds: the
    // same as `now`, unless the front end replays the controls frame by frame.
    int64_t (*controls_now)();

    // ---- Saved files
    // Prints the line (printf's format) unless this notice showed one less than a second ago.
    void (*notify)(Notice &notice, const char *format, ...);
    // Writes `size` bytes as the file `name` of the working directory, whole or not at all;
    // 0, or the errno value of the step that failed.
    int (*save_whole_file)(SaveKind &kind, const char *name, const void *data, size_t size);
};

extern FrontEnd front_end;

// Lengths of time on the front end's clock.
constexpr int64_t kMillisecond = 1'000'000;
constexpr int64_t kSecond = 1'000'000'000;
