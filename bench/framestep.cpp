// framestep: the speed of the frame-step library on one of our board test programs. Loads the
// game `invaders` from ROMDIR (the program as its ROM images), runs FRAMES frames (10,000 unless
// given) with the board's sound on and no window, and prints frames per second and
// microseconds per frame, of wall-clock time and of this process's processor time.
//
//   framestep ROMDIR [FRAMES] [SAMPLEDIR]
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "machine/machine.h"

namespace {

double seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: framestep ROMDIR [FRAMES] [SAMPLEDIR]\n");
        return 2;
    }
    const int frames = argc > 2 ? atoi(argv[2]) : 10000;
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "framestep: Allegro cannot start\n");
        return 1;
    }
    MachineOptions options{.sound = true};
    if (argc > 3)
        options.sample_folder = argv[3];
    if (const Failure f = machine_load("invaders", argv[1], options)) {
        fprintf(stderr, "framestep: %s", f.message.c_str());
        return 1;
    }
    machine_run_frame();  // the thread started, the first frame's work done
    const double wall0 = seconds(CLOCK_MONOTONIC), cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < frames; i++)
        machine_run_frame();
    const double wall = seconds(CLOCK_MONOTONIC) - wall0, cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    machine_unload();
    printf("%d frames: wall %.3f s, %.1f frames/s, %.2f us/frame; processor %.3f s, %.2f us/frame\n", frames, wall,
           frames / wall, 1e6 * wall / frames, cpu, 1e6 * cpu / frames);
    return 0;
}
