// The Allegro program as the front end of the emulation (machine/front_end.h).
#include "machine/front_end.h"

#include <allegro.h>

#include "host/canvas.h"
#include "host/clock.h"
#include "host/ending.h"
#include "host/framelog.h"
#include "host/joystick.h"
#include "host/mouse.h"
#include "host/msdos.h"
#include "host/options.h"
#include "host/samples.h"
#include "host/savefile.h"
#include "host/sound_out.h"

FrontEnd front_end = {
    .key_held = get_keyboard,
    .mouse_motion = [](MouseAxis axis) { return mouse_motion(axis); },
    .set_joystick_keys = set_joystick_keys,
    .joysticks_in_use = joysticks_in_use,
    .add_joystick_keys = add_joystick_keys,
    .set_colour = pal,
    .present = canvas_present,
    .present_due = canvas_present_due,
    .open_sound_device = init_sound,
    .close_sound_device = shutdown_sound,
    .sample_from_wav = sample_from_wav,
    .free_sample = destroy_sample,
    .play_sample = sample_start,
    .stop_sample = sample_stop,
    .record_sample_start = sample_record_start,
    .record_sample_stop = sample_record_stop,
    .mix_recorded_samples = samples_mix,
    .forget_recorded_samples = samples_forget_recorded,
    .sound_out_open = sound_out_open,
    .sound_out_active = sound_out_active,
    .sound_out_recording = sound_out_recording,
    .sound_out_write = sound_out_write,
    .sound_out_close = sound_out_close,
    .sound_on = [] { return sound_enable != 0; },
    .real_speed = [] { return host_options.realspeed; },
    .sound_file = [] { return host_options.wav_path.c_str(); },
    .start_ticks = machine_init,
    .poll_system_keys = sys_interrupt,
    .ending_requested = ending_requested,
    .leave_screen = exit_msg,
    .rest = rest_unless_ending,
    .now = [] { return clock_now(); },
    .sleep_until = [](int64_t when) { clock_sleep_until(when); },
    .log_frame = log_frame,
    .notify = notify,
    .save_whole_file = save_whole_file,
};
