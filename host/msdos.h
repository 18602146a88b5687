// The host shell: start-up, the command line, the graphics-library helpers the rest of the
// program uses, every exit path, and the system keys of a running emulated game.
#pragma once

#include <vector>

#include "host/mouse.h"    // mouse_motion
#include "host/samples.h"  // init_sound, shutdown_sound

struct BITMAP;

extern const char kavrel_version[];  // "0.20"

extern int msdos_set;     // a graphics mode is up that the exit path must close
extern int sound_enable;  // "-sound" was given
extern std::vector<int> t;  // FindOption's marks, one per argument position of the longest
                            // command line it has searched

// What main does; returns the process exit status.
int kavrel_main(int argc, char **argv);

// The lookup: binds the game named by argv[1] (catalogue/driver.h), opens its window and runs
// its init. Returns only on success; otherwise it ends the process with status 99.
void check_roms(int argc, char **argv);

void usage();
void print_keys();  // the "-keys" listing (without ending the process)

// Finds an option among all the words of the command line (from position 1 to argc - 1, with
// no limit on their number). next_free: the lowest unmarked position, or 0. has_value: the
// value after the option as a number (hex or decimal), marking both positions; 0 when absent
// or last. Plain: the option's position, marked; 0 when absent.
int FindOption(const char *name, int has_value, int hex, int next_free, int argc, char **argv);

// 0 when the window is open; non-zero when the graphics driver refused it.
int machine_gfx(int width, int height);
int machine_init(void (*handler)());
void pal(int index, int r, int g, int b);
void clear(BITMAP *bitmap);
// Non-zero while the key is held (or a joystick holds it, host/joystick.h), and for one frame
// from the first read after a press too short to be seen held (host/keytaps.h). The key that
// ended a pause reads 0 until it has been let go: it only resumed.
int get_keyboard(int keycode);
void exit_msg();
[[noreturn]] void exit_kavrel(int status);

// The system keys of a running emulated game, polled at every interrupt request: P pauses,
// Escape quits, F12 writes a snapshot, F5 saves and F6 loads the machine state. Only the first
// key found held that may act does so. F5 and F6 act at every poll while they are held; F12
// acts once per press (it must be let go before it takes the next snapshot). A request to end
// the program (a signal, the close button: host/ending.h) comes before any key, and also ends
// a pause.
void sys_interrupt();
// Freezes the game until a key is pressed. The key that ends the pause only resumes: like any
// system key held at that moment, it acts again only once it has been let go and pressed anew.
void pause_kavrel();
// Writes the canvas into the first free snapNNNN.bmp, whole or not at all, replacing no file: a
// number another program takes meanwhile is passed over (host/savefile.h). A failure says why
// in one line, at most once a second. Returns 0.
int snapshot();

// One line saying why the window could not be opened: Allegro's reason, else our own words.
void print_window_error();

// Calls into Allegro that need a real system driver go through these, so that tests can run
// the catalogue under SYSTEM_NONE.
extern int (*host_install_int)(void (*handler)(), long ms);
extern int (*host_set_gfx_mode)(int card, int w, int h, int v_w, int v_h);
