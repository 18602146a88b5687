// End-to-end harness: the real program, started in a temporary working directory under a
// private Xvfb server, driven with xdotool and looked at through X screenshots.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

// Runs a shell command and returns its standard output.
std::string capture(const std::string &command);

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool empty() const { return width == 0; }
    Rgb at(int x, int y) const
    {
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    bool same_pixels(const Image &o) const { return width == o.width && height == o.height && rgb == o.rgb; }
};

// Decodes any image file ImageMagick reads (BMP, PNG, ...).
Image load_image(const std::string &path);

// A private X server on a free display, started with -noreset and ready when constructed.
class XServer {
public:
    explicit XServer(int width = 320, int height = 320);
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    const std::string &display() const { return display_; }
    // Ends the server at once (SIGKILL), as a crash would; its clients lose their connection.
    void crash();
    // Stops the server (SIGSTOP), as a hung one: the system still queues connections to it, but
    // it answers nothing until resumed (SIGCONT). The destructor resumes it too.
    void stop();
    void resume();

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A temporary working directory, removed at destruction.
class WorkDir {
public:
    WorkDir();
    ~WorkDir();
    const std::string &path() const { return path_; }
    void write(const std::string &relative, const std::string &bytes) const;
    void copy_in(const std::string &source, const std::string &relative) const;
    bool exists(const std::string &relative) const;
    std::string read(const std::string &relative) const;
    long size(const std::string &relative) const;  // -1 when absent
    std::vector<std::string> list(const std::string &prefix) const;  // sorted file names

private:
    std::string path_;
};

// The ids of the program's windows (titled "Kavrel ...") on the server, as xdotool prints them.
std::vector<std::string> kavrel_windows(const XServer &x);

// Presses the close button of these windows the way a window manager does (WM_DELETE_WINDOW);
// false when a window is gone or does not take part in that protocol.
bool press_close_button(const XServer &x, const std::vector<std::string> &windows);

// Destroys these windows as another client can (xdotool windowclose: XDestroyWindow), the way a
// window manager or xkill -id may.
void destroy_windows(const XServer &x, const std::vector<std::string> &windows);

// The number of SysV shared-memory segments that these processes created and that still exist
// (ipcs -m -p lists each segment with its creator's pid).
int shm_segments_of(const std::vector<pid_t> &pids);

// A process's peak resident memory in KiB (VmHWM), or -1 once it is gone.
long peak_memory_kib(pid_t pid);

// Puts a window on top of the others: the server keeps no contents of covered windows, so only
// the top one of several programs on one server shows its picture.
void raise_window(const XServer &x, const std::string &window);

// The contents of one window.
Image screenshot_of(const XServer &x, const std::string &window);

// Presses a key in one window and keeps it down.
void key_down_in(const XServer &x, const std::string &window, const std::string &keysym);

// Holds a key (an X keysym name such as "F12", "space", "Left", "1") in one window for a while.
void hold_key_in(const XServer &x, const std::string &window, const std::string &keysym, int ms = 200);

// Pixels of the word "Paused" that the pause writes (white, 8-pixel font, centred on x 128,
// top at y 108), in a picture at the given scale; -1 for an image too small to hold them.
int paused_pixels(const Image &img, int scale = 1);

struct Exit {
    bool exited = false;   // false: killed by a signal or still running at the timeout
    int status = -1;       // exit status when exited
    int signal = 0;        // terminating signal, if any
    bool timed_out = false;
};

// The real build/kavrel with the given arguments. With no X server, DISPLAY is unset. Core
// files are allowed (as large as the system lets them be), so that a crash leaves one in the
// working directory. HOME and XDG_CONFIG_HOME name an empty directory of the program's own,
// removed with it, so that the settings file of whoever runs the tests never reaches it.
class Kavrel {
public:
    // display_override, when given, is put into DISPLAY instead of the server's name;
    // config_home, when given, into XDG_CONFIG_HOME (the user's settings file is then
    // config_home/kavrel/kavrel.ini).
    Kavrel(const WorkDir &dir, const std::vector<std::string> &args, const XServer *x,
           const std::string &display_override = "", const std::string &config_home = "");
    ~Kavrel();
    Kavrel(const Kavrel &) = delete;
    Kavrel &operator=(const Kavrel &) = delete;

    // Waits for the program's window (titled "Kavrel ...") to appear; false on timeout or exit.
    bool wait_window(int timeout_ms = 10000);
    // Holds a key (an X keysym name such as "F12", "space", "Left", "1") for a while.
    void hold_key(const std::string &keysym, int ms = 200);
    void key_down(const std::string &keysym);
    void key_up(const std::string &keysym);
    // A bare tap (xdotool key): down and up at once, far quicker than any frame.
    void tap_key(const std::string &keysym);
    // Puts the mouse pointer at (x, y) in the window.
    void point_at(int x, int y);
    // Moves the mouse pointer by (dx, dy) pixels in `steps` equal moves.
    void move_mouse(int dx, int dy, int steps = 1);
    // The window's contents.
    Image screenshot();
    bool running();
    pid_t pid() const { return pid_; }
    void send_signal(int signal_number);
    // Presses the window's close button (press_close_button); false when that failed.
    bool close_window();
    Exit wait(int timeout_ms = 10000);
    std::string output();  // standard output so far (all of it once wait() has returned)
    std::string errors();  // standard error so far

private:
    const XServer *x_;
    WorkDir home_;  // HOME, with an empty .config for XDG_CONFIG_HOME
    std::string window_;
    pid_t pid_ = -1;
    int out_fd_ = -1, err_fd_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string out_, err_;
    Exit exit_;
    bool reaped_ = false;
};

// Runs the program to completion without a window to interact with.
struct Run {
    Exit exit;
    std::string out;
};
Run run(const WorkDir &dir, const std::vector<std::string> &args, const XServer *x,
        int timeout_ms = 15000, const std::string &display_override = "",
        const std::string &config_home = "");

void sleep_ms(int ms);

// One file of a game's ROM list: its name below roms/ and the region of memory it fills.
struct RomFile {
    std::string name;  // "seawolf/sw0041.h"
    int offset, length;
};

// Installs one of our programs (an assembled image) as a game's ROM set in a working directory:
// each file of the list holds the image's bytes of its region, zero-padded. Returns the image,
// padded to the end of the highest region.
std::string install_program(const WorkDir &dir, const std::string &image_path,
                            const std::vector<RomFile> &files);

// Installs one of our board programs as the invaders ROM set: its 8 KiB, zero-padded, cut into
// roms/invaders/invaders.h, .g, .f and .e. Returns the 8 KiB.
std::string install_board_program(const WorkDir &dir, const std::string &image_path);

// A recording's layout ("-record FILE"), as its bytes give it, its checks not looked at: where
// its header ends (the mark, the format version and four texts with their lengths), the first
// frame of its last chunk, and the frames its chunks cover.
size_t recording_header_size(const std::string &bytes);
uint32_t recording_last_chunk_first(const std::string &bytes);
uint32_t recording_frames(const std::string &bytes);
// A little-endian 32-bit number at `at`.
uint32_t le32(const std::string &bytes, size_t at);

// Takes screenshots of the program's window until one satisfies `ok` or the time is up;
// returns the last one.
Image wait_screen(Kavrel &k, const std::function<bool(const Image &)> &ok, int timeout_ms = 5000);

// Reads the value a bit display of our board programs shows in a byte row: bit i lights
// columns 64+8i to 69+8i of the byte row (screen rows 248-8r to 255-8r). -1 for an image too
// small to hold the picture, such as a failed screenshot.
int bit_display(const Image &img, int byte_row);

}  // namespace e2e
