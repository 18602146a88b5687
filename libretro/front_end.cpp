// The front-end record of the libretro core. The frame-step library fills the record in for
// itself while a game is loaded (machine/machine.h) and puts this one back at the unload; in
// between nothing of the emulation runs, so every entry here is inert: no key held, no sound,
// no time passing, nothing saved.
#include <cerrno>

#include "machine/front_end.h"
#include "machine/keys.h"

static const char no_keys[kKeyMax + 1] = {};

static void say_nothing(Notice &, const char *, ...) {}

FrontEnd front_end = {
    .key_held = [](int) { return 0; },
    .mouse_motion = [](MouseAxis) { return 0; },
    .set_joystick_keys = [](int, const JoystickKeys &) {},
    .joysticks_in_use = [] { return 0; },
    .add_joystick_keys = [](char *, int) {},
    .key_table = []() -> const volatile char * { return no_keys; },
    .key_typed = [] { return false; },
    .take_typed_key = [] { return 0; },
    .set_colour = [](int, int, int, int) {},
    .present = [] {},
    .present_due = [] {},
    .open_sound_device = [] { return 0; },
    .close_sound_device = [] {},
    .sample_from_wav = [](const std::vector<uint8_t> &) -> SAMPLE * { return nullptr; },
    .free_sample = [](SAMPLE *) {},
    .play_sample = [](SAMPLE *, int, int) {},
    .stop_sample = [](SAMPLE *) {},
    .sound_out_open = [](const char *, bool) -> const char * { return nullptr; },
    .sound_out_active = [] { return false; },
    .sound_out_recording = [] { return false; },
    .sound_out_write = [](const int16_t *, size_t) {},
    .sound_out_close = [] {},
    .sound_on = [] { return false; },
    .real_speed = [] { return true; },
    .sound_file = [] { return ""; },
    .sound_recorded = [] { return false; },
    .sample_folders = [] { return std::vector<std::string>{}; },
    .start_ticks = [](void (*)()) { return 0; },
    .poll_system_keys = [] {},
    .ending_requested = [] { return false; },
    .leave_screen = [] {},
    .rest = [](unsigned int) {},
    .retrace_count = [] { return 0; },
    .yield = [] {},
    .waiting_screen_shown = [] {},
    .now = [] { return int64_t{0}; },
    .sleep_until = [](int64_t) {},
    .log_frame = [](int64_t) {},
    .frame_started = [] {},
    .controls_now = [] { return int64_t{0}; },
    .notify = say_nothing,
    .save_whole_file = [](SaveKind &, const char *, const void *, size_t) { return ENOSYS; },
};
