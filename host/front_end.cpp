// The Allegro program as the front end of the emulation (machine/front_end.h).
#include "machine/front_end.h"

#include <allegro.h>

#include "host/folders.h"

#include "host/canvas.h"
#include "host/clock.h"
#include "host/ending.h"
#include "host/framelog.h"
#include "host/input_pump.h"
#include "host/joystick.h"
#include "host/key_map.h"
#include "host/mouse.h"
#include "host/msdos.h"
#include "host/options.h"
#include "host/samples.h"
#include "host/savefile.h"
#include "host/sound_out.h"
#include "machine/keys.h"

// The emulation names keys by these codes; they are the keyboard's, as Allegro reports them.
static_assert(kKeyA == KEY_A);
// These checks stop the build if a code differs from Allegro's. They matter because codes cross
// over untranslated: key_held passes the emulation's code straight on, and key_table can hand out
// Allegro's own key array, to be indexed by it.
static_assert(kKeyD == KEY_D);
static_assert(kKeyF == KEY_F);
static_assert(kKeyG == KEY_G);
static_assert(kKeyH == KEY_H);
static_assert(kKeyI == KEY_I);
static_assert(kKeyJ == KEY_J);
static_assert(kKeyK == KEY_K);
static_assert(kKeyL == KEY_L);
static_assert(kKeyO == KEY_O);
static_assert(kKeyP == KEY_P);
static_assert(kKeyQ == KEY_Q);
static_assert(kKeyR == KEY_R);
static_assert(kKeyS == KEY_S);
static_assert(kKeyT == KEY_T);
static_assert(kKeyU == KEY_U);
static_assert(kKeyW == KEY_W);
static_assert(kKeyY == KEY_Y);
static_assert(kKey1 == KEY_1);
static_assert(kKey2 == KEY_2);
static_assert(kKey3 == KEY_3);
static_assert(kKey4 == KEY_4);
static_assert(kKey5 == KEY_5);
// The keypad's digits have codes of their own, so kKeyPad2 and kKey2 are different keys and each
// needs its own check.
static_assert(kKeyPad0 == KEY_0_PAD);
static_assert(kKeyPad2 == KEY_2_PAD);
static_assert(kKeyPad3 == KEY_3_PAD);
static_assert(kKeyPad4 == KEY_4_PAD);
static_assert(kKeyPad6 == KEY_6_PAD);
static_assert(kKeyPad8 == KEY_8_PAD);
static_assert(kKeyPad9 == KEY_9_PAD);
static_assert(kKeyEscape == KEY_ESC);
static_assert(kKeyEnter == KEY_ENTER);
static_assert(kKeyColon == KEY_COLON);
static_assert(kKeySpace == KEY_SPACE);
static_assert(kKeyPageUp == KEY_PGUP);
static_assert(kKeyPageDown == KEY_PGDN);
static_assert(kKeyLeft == KEY_LEFT);
static_assert(kKeyRight == KEY_RIGHT);
static_assert(kKeyUp == KEY_UP);
static_assert(kKeyDown == KEY_DOWN);
static_assert(kKeyPadDel == KEY_DEL_PAD);
static_assert(kKeyLeftControl == KEY_LCONTROL);
static_assert(kKeyMax == KEY_MAX);

// The emulation reaches the host through this table. Small lambdas stand where a variable or an
// option has to be read at each call, so a key map or an option set after start-up still takes
// effect. The designators must keep the order in which FrontEnd declares its members.
// take_typed_key waits in readkey when the key buffer is empty, so key_typed is the one to ask
// first. sound_file returns a pointer into host_options.wav_path, good only until that string
// changes.
FrontEnd front_end = {
    .key_held = get_keyboard,
    .mouse_motion = [](MouseAxis axis) { return mouse_motion(axis); },
    .set_joystick_keys = set_joystick_keys,
    .joysticks_in_use = joysticks_in_use,
    .add_joystick_keys = add_joystick_keys,
    // Keys moved to other keys are read through their map (host/key_map.h).
    .key_table = []() -> const volatile char * { return key_map_in_use() ? mapped_key_table(key) : key; },
    .key_typed = [] { return keypressed() != 0; },
    .take_typed_key = [] { return key_map_in_use() ? mapped_typed_key(readkey()) : readkey(); },
    .set_colour = pal,
    // A finished frame goes to the window, and at real speed the window's input is read then.
    .present = [] {
        // The picture goes first, because the pump's read also flushes what is queued for the X
        // server; the other way round, the drawing could sit in the queue until a later flush.
        canvas_present();
        // This does nothing while the pump is off, and it may not return when the window has been
        // destroyed.
        pump_input();
    },
    .present_due = canvas_present_due,
    .open_sound_device = init_sound,
    .close_sound_device = shutdown_sound,
    .sample_from_wav = sample_from_wav,
    .free_sample = destroy_sample,
    .play_sample = sample_start,
    .stop_sample = sample_stop,
    .sound_out_open = sound_out_open,
    .sound_out_active = sound_out_active,
    .sound_out_recording = sound_out_recording,
    .sound_out_write = sound_out_write,
    .sound_out_close = sound_out_close,
    .sound_on = [] { return sound_enable != 0; },
    .real_speed = [] { return host_options.realspeed; },
    .sound_file = [] { return host_options.wav_path.c_str(); },
    .sound_recorded = [] { return !host_options.wav_path.empty(); },
    .sample_folders = [] { return sample_path; },
    .start_ticks = machine_init,
    .poll_system_keys = sys_interrupt,
    .ending_requested = ending_requested,
    .leave_screen = exit_msg,
    .rest = rest_unless_ending,
    .retrace_count = []() -> int { return retrace_count; },
    .yield = [] {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // Allegro marks this call as deprecated; the warning is silenced around this line alone,
        // so that other such uses are still reported.
        yield_timeslice();
#pragma GCC diagnostic pop
    },
    .waiting_screen_shown = [] {},  // the waiting screen is redrawn as fast as the machine allows
    .now = [] { return clock_now(); },
    .sleep_until = [](int64_t when) { clock_sleep_until(when); },
    .log_frame = log_frame,
    .frame_started = [] {},  // a recording or a playback puts its own here (host/replay.h)
    .controls_now = [] { return clock_now(); },
    .notify = notify,
    .save_whole_file = save_whole_file,
};
