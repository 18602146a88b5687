#include "host/keytaps.h"

#include <allegro.h>

#include <atomic>
#include <limits>

#include "host/key_map.h"

namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::min();

// Written by the keyboard handler.
std::atomic<int64_t> pressed_at[KEY_MAX];  // the press not yet read, kNever for none
std::atomic<bool> down[KEY_MAX];
std::atomic<unsigned> presses{0};

// The reading thread's own: until when a tap that has been read reads as held.
int64_t held_until[KEY_MAX];

struct Start {
    Start()
    {
        for (int k = 0; k < KEY_MAX; k++) {
            pressed_at[k] = kNever;
            held_until[k] = kNever;
        }
    }
} start;

bool valid(int keycode)
{
    return keycode > 0 && keycode < KEY_MAX;
}

// A keyboard key's press or release counts for the key code it stands for (host/key_map.h).
void on_key_event(int scancode)
{
    const int code = code_of_key(scancode & 0x7F);
    if (scancode & 0x80)
        tap_released(code);
    else
        tap_pressed(code);
}

}  // namespace

void tap_pressed(int keycode)
{
    if (!valid(keycode) || down[keycode].exchange(true))
        return;
    pressed_at[keycode] = clock_now();
    presses++;
}

void tap_released(int keycode)
{
    if (valid(keycode))
        down[keycode] = false;
}

bool tap_holds(int keycode, bool held)
{
    if (!valid(keycode))
        return false;
    const int64_t pressed = pressed_at[keycode].exchange(kNever);
    if (held) {
        held_until[keycode] = kNever;
        return false;
    }
    if (pressed == kNever && held_until[keycode] == kNever)
        return false;  // the usual case, without a look at the clock
    const int64_t now = clock_now();
    if (pressed != kNever && now - pressed <= kTapForgottenAfter) {
        held_until[keycode] = now + kTapHeldFor;
        return true;
    }
    if (held_until[keycode] != kNever && now < held_until[keycode])
        return true;
    held_until[keycode] = kNever;
    return false;
}

void forget_taps()
{
    for (int k = 0; k < KEY_MAX; k++) {
        pressed_at[k] = kNever;
        held_until[k] = kNever;
    }
}

unsigned taps_reported()
{
    return presses;
}

void report_taps()
{
    keyboard_lowlevel_callback = on_key_event;
}
