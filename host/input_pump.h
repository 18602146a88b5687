// The X input pump: at real speed the main thread reads the window's input itself, once a
// frame at vertical blank and in every wait, instead of Allegro's background thread waking a
// thousand times a second to look for it.
//
// While the pump is on, Allegro's background thread is held (it sleeps without waking) and
// the pump hands every waiting event to Allegro's own X input handler, so that the keys, the
// key buffer, the mouse, the close button and focus changes reach the program exactly as they
// did from that thread. The window's destruction by another client is read from the events as
// well (DestroyNotify), and a lost connection shows in the pump's read, so that nothing has to
// ask the X server about the window. A frame with no event costs no round trip: the pump only
// sends what the frame queued and looks whether anything came back.
//
// The pump stays off where Allegro's thread has other work: with a sound device playing (its
// mixing may depend on that thread), and outside real speed.
#pragma once

// Turns the pump on when the program runs an emulated board at real speed and no sound device
// plays; otherwise it stays off and nothing changes. Registers its own undoing at exit too.
void input_pump_start();

// Gives Allegro's background thread back; Allegro joins it when it shuts down, so this comes
// before allegro_exit on every path that shuts Allegro down.
void input_pump_stop();

// Whether the main thread pumps the input.
bool input_pump_on();

// Sends what is queued to the X server and hands any event waiting to Allegro's input handler;
// ends the program, as on a lost display, when the window has been destroyed. Nothing to do
// while the pump is off.
void pump_input();

// pump_input, unless the input was read less than a frame (1/60 s) ago on the host clock: for
// the system-key poll, so that a machine kept from reaching vertical blank (a state loaded at
// every poll while F6 is held goes back to where the beam was) still sees its keys let go.
void pump_input_due();
