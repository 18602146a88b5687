/*
 * Presents joysticks as held keys, so that a game can read them like the keyboard. start_joysticks
 * finds how many are in use and which buttons mean coin and start, and set_joystick_keys gives
 * each joystick its key codes. joystick_holds refreshes Allegro's state when it is due and
 * compares a code with the map of each joystick in use; add_joystick_keys merges the answers into
 * a table of held keys. Until a joystick is started, in_use is 0 and joystick_holds answers false.
 */
#include "host/joystick.h"

#include <allegro.h>
#include <sys/stat.h>

#include <cstdio>
#include <initializer_list>

#include "host/clock.h"

namespace {

JoystickKeys mapped[kJoysticksUsed];
int in_use = 0;
bool polling = false;  // false in tests: the state is the test's
int coin_index = 1, start_index = 2;  // buttons, from 0
int64_t last_poll = 0;

// The device is polled at most once in this time; queries in between are answered from the state
// already in joy.
constexpr int64_t kPollInterval = 4 * kMillisecond;

// Where Allegro's Linux driver looks for the first joystick.
bool joystick_device_present()
{
    struct stat st;
    return stat("/dev/input/js0", &st) == 0 || stat("/dev/js0", &st) == 0;
}

bool button_held(const JOYSTICK_INFO &j, int index)
{
    // A button number the joystick lacks is simply not held: button 10 on a four-button pad, or
    // button 0, which becomes index -1.
    return index >= 0 && index < j.num_buttons && j.button[index].b;
}

// The directions of every stick (an analogue stick, a digital pad or a hat), as Allegro reports
// them: axis 0 left (d1) and right (d2), axis 1 up (d1) and down (d2).
bool direction_held(const JOYSTICK_INFO &j, int axis, bool second)
{
    for (int s = 0; s < j.num_sticks && s < MAX_JOYSTICK_STICKS; s++) {
        const JOYSTICK_STICK_INFO &stick = j.stick[s];
        if (axis < stick.num_axis && (second ? stick.axis[axis].d2 : stick.axis[axis].d1))
            return true;
    }
    return false;
}

}  // namespace

void set_joystick_keys(int index, const JoystickKeys &keys)
{
    if (index >= 0 && index < kJoysticksUsed)
        mapped[index] = keys;
}

void start_joysticks(int coin_button, int start_button)
{
    coin_index = coin_button - 1;
    start_index = start_button - 1;
    // Looking for the device first keeps the failure message below from players who have no
    // joystick.
    if (!joystick_device_present())
        return;  // no joystick: nothing changes
    if (install_joystick(JOY_TYPE_AUTODETECT) != 0 || num_joysticks == 0) {
        printf("The joystick could not be started (%s); playing with the keyboard.\r\n",
               allegro_error[0] ? allegro_error : "no joystick found");
        fflush(stdout);
        return;
    }
    // The cap keeps the loops over in_use inside mapped.
    in_use = num_joysticks < kJoysticksUsed ? num_joysticks : kJoysticksUsed;
    polling = true;
}

int joysticks_in_use()
{
    return in_use;
}

bool joystick_holds(int key)
{
    // Code 0 is turned away here, so a map entry of 0 matches no query.
    if (in_use == 0 || key == 0)
        return false;
    if (polling) {
        const int64_t now = clock_now();
        if (now - last_poll >= kPollInterval) {
            poll_joystick();
            last_poll = now;
        }
    }
    for (int i = 0; i < in_use; i++) {
        const JoystickKeys &k = mapped[i];
        const JOYSTICK_INFO &j = joy[i];
        if ((key == k.left && direction_held(j, 0, false)) || (key == k.right && direction_held(j, 0, true)) ||
            (key == k.up && direction_held(j, 1, false)) || (key == k.down && direction_held(j, 1, true)) ||
            (key == k.fire && button_held(j, 0)) || (key == k.coin && button_held(j, coin_index)) ||
            (key == k.start && button_held(j, start_index)))
            return true;
    }
    return false;
}

void add_joystick_keys(char *held, int count)
{
    for (int i = 0; i < in_use; i++) {
        const JoystickKeys &k = mapped[i];
        // Entries are only ever set, so a key already held on the keyboard stays held.
        for (int code : {k.up, k.down, k.left, k.right, k.fire, k.coin, k.start})
            if (code > 0 && code < count && joystick_holds(code))
                held[code] = 1;
    }
}

void use_joystick_state_for_tests(int count, int coin_button, int start_button)
{
    in_use = count;
    polling = false;
    coin_index = coin_button - 1;
    start_index = start_button - 1;
}
