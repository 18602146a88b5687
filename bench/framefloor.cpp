// The floor under the program's CPU at real speed: the board's frames run back to back on this
// thread exactly as the program runs them (the same lookup, board, frame clock and canvas), but
// the clock never sleeps and the window is a memory bitmap, so that what is measured is the
// emulation and its drawing alone. With "nodraw" the video writes only store their byte and
// nothing is presented: the emulation alone.
//
//   framefloor GAME [-board] SCALE draw|nodraw [FRAMES]
//
// Prints the thread's CPU per frame in microseconds and as a share of a core at the board's
// 59.54 frames a second.
#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "catalogue/driver.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/frame.h"
#include "host/canvas.h"
#include "host/clock.h"
#include "host/msdos.h"
#include "host/options.h"
#include "machine/front_end.h"

namespace {

int frames_to_measure = 3000;
constexpr int kWarmUp = 120;
int frames = 0;
int64_t cpu_at_start = 0;
std::string label;

int64_t thread_cpu()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kSecond + ts.tv_nsec;
}

// Called at every vertical-blank interrupt the board serves.
void count_frame(int64_t)
{
    frames++;
    if (frames == kWarmUp)
        cpu_at_start = thread_cpu();
    if (frames < kWarmUp + frames_to_measure)
        return;
    const double per_frame = static_cast<double>(thread_cpu() - cpu_at_start) / frames_to_measure;
    const double rate = static_cast<double>(kCpuClock) / kFrameCycles;
    printf("%-40s %8.1f us a frame  %6.3f %% of a core at %.2f frames/s\n", label.c_str(), per_frame / 1000,
           100 * per_frame * rate / kSecond, rate);
    fflush(stdout);
    _exit(0);
}

void (*board_wrmem)(uint16_t, uint8_t) = nullptr;

// The board's write without the drawing: video memory only keeps its byte.
void wrmem_without_drawing(uint16_t address, uint8_t value)
{
    if (address >= 0x2400 && address <= 0x43FF) {
        RAM[address] = value;
        return;
    }
    board_wrmem(address, value);
}

// The "window": a memory bitmap of the mode's size.
int memory_window(int, int w, int h, int, int)
{
    if (screen)
        destroy_bitmap(screen);
    screen = create_bitmap_ex(8, w, h);
    return screen ? 0 : -1;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: framefloor GAME [-board] SCALE draw|nodraw [FRAMES]\n");
        return 2;
    }
    int a = 1;
    std::string game = argv[a++];
    if (strcmp(argv[a], "-board") == 0) {
        host_options.board = true;
        a++;
    }
    if (a + 1 >= argc) {
        fprintf(stderr, "framefloor: SCALE and draw|nodraw are needed\n");
        return 2;
    }
    host_options.scale = atoi(argv[a++]);
    const bool draw = a < argc && strcmp(argv[a++], "draw") == 0;
    if (a < argc)
        frames_to_measure = atoi(argv[a]);
    host_options.realspeed = true;
    label = game + (host_options.board ? " -board" : "") + ", scale " + std::to_string(host_options.scale) +
            (draw ? ", drawing" : ", not drawing");

    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    set_color_depth(8);
    host_set_gfx_mode = memory_window;
    host_install_int = [](void (*)(), long) { return 0; };
    host_clock.sleep_until = [](int64_t) {};  // back to back
    front_end.log_frame = count_frame;
    if (!draw)
        front_end.present = [] {};

    driver = static_cast<Driver *>(calloc(1, sizeof(Driver)));
    char name[] = "kavrel";
    char *args[] = {name, game.data(), nullptr};
    check_roms(2, args);
    if (!draw) {
        board_wrmem = driver->wrmem;
        driver->wrmem = wrmem_without_drawing;
    }
    driver->start();
    return 1;
}
