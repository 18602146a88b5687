// The Allegro program as the front end of the emulation (machine/front_end.h).
#include "machine/front_end.h"

#include "host/clock.h"
#include "host/ending.h"
#include "host/framelog.h"
#include "host/mouse.h"
#include "host/msdos.h"
#include "host/options.h"

FrontEnd front_end = {
    .key_held = get_keyboard,
    .mouse_motion = [](MouseAxis axis) { return mouse_motion(axis); },
    .set_colour = pal,
    .sound_on = [] { return sound_enable != 0; },
    .real_speed = [] { return host_options.realspeed; },
    .own_board = [] { return host_options.board; },
    .sound_file = [] { return host_options.wav_path.c_str(); },
    .start_ticks = machine_init,
    .poll_system_keys = sys_interrupt,
    .ending_requested = ending_requested,
    .end_if_requested = end_if_requested,
    .leave_screen = exit_msg,
    .end_run = exit_kavrel,
    .rest = rest_unless_ending,
    .now = [] { return clock_now(); },
    .sleep_until = [](int64_t when) { clock_sleep_until(when); },
    .log_frame = log_frame,
};
