/*
 * Runs the program under test in a child process, on its own Xvfb server and in its own temporary
 * folder, and gives the tests its output, windows and screenshots. Keys, mouse moves and
 * screenshots go through command-line tools pointed at the server's display. A server and a folder
 * come first, then the program; its window must be found by wait_window before keys are pressed or
 * pictures taken. A thread gathers stdout and stderr under a mutex until both pipes close, so the
 * text is complete once wait has returned. The last part installs ROM files cut from an image and
 * decodes recordings and test pictures.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace e2e {

void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Runs a shell command and returns its stdout up to end of file. The exit status is dropped, so a
// command that fails without printing looks the same as one with nothing to say: callers get an
// empty string and must treat that as failure where it matters.
std::string capture(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

namespace {

// In a child about to become an X server or the program: it is killed when the test process
// dies, so that a crashed test leaves nothing running to load the machine.
void end_with_the_tests()
{
    // The setting outlives the exec that follows, so it is made in the child between fork and
    // exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// Wraps a string in single quotes for the shell. A single quote inside closes the quoting, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Parses a binary PPM (P6, maxval 255).
Image parse_ppm(const std::string &data)
{
    Image img;
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    in >> magic >> img.width >> img.height >> maxval;
    // An empty string, as from a failed command, leaves magic empty and ends here too, so callers
    // get an empty Image rather than an error.
    if (magic != "P6" || maxval != 255 || img.width <= 0 || img.height <= 0)
        return Image{};
    // Exactly one whitespace byte separates maxval from the pixels. Skipping more could eat a
    // first pixel byte that happens to equal a space or newline.
    in.get();
    img.rgb.resize(static_cast<size_t>(img.width) * img.height * 3);
    in.read(reinterpret_cast<char *>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
    // A picture cut short, for instance by a tool that was timed out, is refused whole.
    if (static_cast<size_t>(in.gcount()) != img.rgb.size())
        return Image{};
    return img;
}

}  // namespace

Image load_image(const std::string &path)
{
    return parse_ppm(capture("convert " + quote(path) + " -depth 8 ppm:- 2>/dev/null"));
}

// Starts Xvfb and returns once it has reported its display number, or throws if no number came.
// The server picks the number itself, so tests running side by side do not collide.
XServer::XServer(int width, int height)
{
    const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
        end_with_the_tests();
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // The pipe's write end stays open across exec under the same number, which is what the
        // server is told to write to.
        std::string fd = std::to_string(fds[1]);
        // -displayfd picks a free display and reports it once the server accepts clients.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp",
               "-screen", "0", geometry.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    // The parent must drop its own write end: otherwise a child that fails to start would never
    // cause end of file, and the loop below would run to its 20-second deadline.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (poll(&p, 1, 200) > 0) {
            char c;
            // One byte at a time, up to the newline that ends the number. End of file before it
            // means the server has gone.
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0)
                break;
            if (c == '\n')
                break;
            number += c;
        }
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start");
    }
    display_ = ":" + number;
}

// Kills the server at once, as its clients would see a crash. Setting pid_ to -1 turns stop,
// resume and the destructor into no-ops, so the reaped process id is not signalled again.
void XServer::crash()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

// Freezes the server without closing its connections: clients stay connected but get no answers
// until resume.
void XServer::stop()
{
    if (pid_ > 0)
        kill(pid_, SIGSTOP);
}

void XServer::resume()
{
    if (pid_ > 0)
        kill(pid_, SIGCONT);
}

XServer::~XServer()
{
    if (pid_ > 0) {
        // A server left frozen by stop would not act on SIGTERM until continued.
        resume();
        kill(pid_, SIGTERM);
        // Up to 50 polls 20 ms apart give the server about a second to end by itself before it is
        // killed.
        for (int i = 0; i < 50; i++) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_)
                return;
            sleep_ms(20);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

WorkDir::WorkDir()
{
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/kavrel-e2e-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made)
        throw std::runtime_error("mkdtemp");
    path_ = made;
}

WorkDir::~WorkDir()
{
    // The error code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// Replaces the file if it exists and creates the folders above it, so callers can write
// "roms/invaders/x" into an empty folder.
void WorkDir::write(const std::string &relative, const std::string &bytes) const
{
    fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WorkDir::copy_in(const std::string &source, const std::string &relative) const
{
    fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    fs::copy_file(source, p, fs::copy_options::overwrite_existing);
}

bool WorkDir::exists(const std::string &relative) const
{
    return fs::exists(fs::path(path_) / relative);
}

// A missing file reads as an empty string, just like an empty one; use exists or size to tell them
// apart.
std::string WorkDir::read(const std::string &relative) const
{
    std::ifstream in(fs::path(path_) / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

long WorkDir::size(const std::string &relative) const
{
    std::error_code ec;
    auto n = fs::file_size(fs::path(path_) / relative, ec);
    return ec ? -1 : static_cast<long>(n);
}

// Names of the entries directly in the folder that start with prefix; an empty prefix matches them
// all. Sorted, because directory order is unspecified.
std::vector<std::string> WorkDir::list(const std::string &prefix) const
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(path_)) {
        std::string n = e.path().filename().string();
        if (n.rfind(prefix, 0) == 0)
            names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

Kavrel::Kavrel(const WorkDir &dir, const std::vector<std::string> &args, const XServer *x,
               const std::string &display_override, const std::string &config_home)
    : x_(x)
{
    const std::string home = home_.path();
    const std::string config = config_home.empty() ? home + "/.config" : config_home;
    fs::create_directories(home + "/.config");
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
        end_with_the_tests();
        if (chdir(dir.path().c_str()) != 0)
            _exit(126);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        rlimit core;
        if (getrlimit(RLIMIT_CORE, &core) == 0) {
            // Raises the soft limit to the hard one, so a crash may leave a core dump where the
            // system allows it.
            core.rlim_cur = core.rlim_max;
            setrlimit(RLIMIT_CORE, &core);
        }
        if (!display_override.empty())
            setenv("DISPLAY", display_override.c_str(), 1);
        else if (x)
            setenv("DISPLAY", x->display().c_str(), 1);
        else
            unsetenv("DISPLAY");
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // Nor do the system's settings (an installed Kavrel's /etc/xdg/kavrel/kavrel.ini) or
        // the user's data folder change a test.
        setenv("XDG_CONFIG_DIRS", (home + "/no-system-settings").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        std::vector<char *> argv;
        std::string bin = KAVREL_BIN;
        argv.push_back(bin.data());
        std::vector<std::string> copy = args;
        // execv wants writable char pointers, so the arguments are copied; copy must not change
        // after this loop, as argv points into its strings.
        for (auto &a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    // With the parent's write ends closed, the reader thread sees end of file when the last
    // process holding the child's ends is gone.
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    reader_ = std::thread([this] {
        pollfd p[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
        int open_fds = 2;
        char buf[4096];
        while (open_fds > 0) {
            if (poll(p, 2, -1) < 0)
                break;
            for (int i = 0; i < 2; i++) {
                if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                ssize_t n = read(p[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    // poll skips negative descriptors, so a finished pipe is no longer watched
                    // while the other is still read. The descriptor itself is closed in the
                    // destructor.
                    p[i].fd = -1;
                    open_fds--;
                    continue;
                }
                std::lock_guard<std::mutex> lock(mutex_);
                (i == 0 ? out_ : err_).append(buf, static_cast<size_t>(n));
            }
        }
    });
}

// Order matters: the child is killed first so that its pipes close, which lets the reader thread
// end and be joined; only then are the descriptors it was reading closed.
Kavrel::~Kavrel()
{
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable())
        reader_.join();
    if (out_fd_ >= 0)
        close(out_fd_);
    if (err_fd_ >= 0)
        close(err_fd_);
}

// Polls the child without blocking. The first call that finds it ended also reaps it and records
// exit_; reaped_ then keeps later calls from waiting on or signalling a process id the system may
// have reused.
bool Kavrel::running()
{
    if (reaped_)
        return false;
    int st;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        reaped_ = true;
        exit_.exited = WIFEXITED(st);
        exit_.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        exit_.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
        return false;
    }
    return true;
}

void Kavrel::send_signal(int signal_number)
{
    if (!reaped_)
        kill(pid_, signal_number);
}

bool Kavrel::close_window()
{
    return x_ && !window_.empty() && press_close_button(*x_, {window_});
}

// Waits for the program to end and kills it at the deadline, in which case only timed_out is set
// on a fresh Exit. Joining the reader afterwards ensures that output and errors hold everything
// that was printed.
Exit Kavrel::wait(int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            reaped_ = true;
            exit_ = Exit{};
            exit_.timed_out = true;
            break;
        }
        sleep_ms(10);
    }
    if (reader_.joinable())
        reader_.join();
    return exit_;
}

std::string Kavrel::output()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return out_;
}

std::string Kavrel::errors()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return err_;
}

// The ids of windows whose title starts with Kavrel, as xdotool prints them. No match, a dead
// server and a frozen one that runs into the 10-second limit all give an empty list.
std::vector<std::string> kavrel_windows(const XServer &x)
{
    std::istringstream in(
        capture("DISPLAY=" + x.display() + " timeout 10 xdotool search --name '^Kavrel' 2>/dev/null"));
    std::vector<std::string> ids;
    for (std::string id; in >> id;)
        ids.push_back(id);
    return ids;
}

bool press_close_button(const XServer &x, const std::vector<std::string> &windows)
{
    std::string command = "DISPLAY=" + x.display() + " timeout 10 " + quote(KAVREL_CLOSEWINDOW_BIN);
    for (const std::string &w : windows) {
        command += ' ';
        command += quote(w);
    }
    return system(command.c_str()) == 0;
}

namespace {

// Runs xdotool to completion before returning, so successive calls reach the server in order.
// Failures are silent; tests notice them by their missing effect.
void xdotool(const XServer &x, const std::string &args)
{
    capture("DISPLAY=" + x.display() + " timeout 10 xdotool " + args + " >/dev/null 2>&1");
}

// Released without focusing: the window may be gone already (Escape), and a key left down in
// the server would reach the next program started on it.
void key_up_in(const XServer &x, const std::string &keysym)
{
    xdotool(x, "keyup " + quote(keysym));
}

}  // namespace

void key_down_in(const XServer &x, const std::string &window, const std::string &keysym)
{
    xdotool(x, "windowfocus --sync " + window + " keydown " + quote(keysym));
}

// Chains one windowclose per window into a single xdotool call. The list must not be empty, as the
// leading space is cut off the arguments.
void destroy_windows(const XServer &x, const std::vector<std::string> &windows)
{
    std::string args;
    for (const std::string &w : windows)
        args += " windowclose " + w;
    xdotool(x, args.substr(1));
}

int shm_segments_of(const std::vector<pid_t> &pids)
{
    // "shmid owner cpid lpid" after a few heading lines.
    std::istringstream in(capture("ipcs -m -p 2>/dev/null"));
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, owner;
        long creator = 0;
        // Heading lines drop out here because their third word is not a number.
        if (fields >> id >> owner >> creator && std::find(pids.begin(), pids.end(), creator) != pids.end())
            count++;
    }
    return count;
}

// The peak resident memory from the VmHWM line of /proc, in KiB; stol skips the padding and stops
// before the unit. Ask while the process is alive: without that line the answer is -1.
long peak_memory_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void raise_window(const XServer &x, const std::string &window)
{
    xdotool(x, "windowraise " + window);
}

void hold_key_in(const XServer &x, const std::string &window, const std::string &keysym, int ms)
{
    key_down_in(x, window, keysym);
    sleep_ms(ms);
    key_up_in(x, keysym);
}

// Counts pure white pixels in a box 48 wide and 8 high, scaled with the window. At scale 3 that is
// columns 312 to 455 and rows 324 to 347, so the picture must be at least 456 by 348.
int paused_pixels(const Image &img, int scale)
{
    if (img.width < 152 * scale || img.height < 116 * scale)
        return -1;  // no picture at all (a failed screenshot)
    const Rgb white{255, 255, 255};
    int n = 0;
    for (int y = 108 * scale; y < 116 * scale; y++)
        for (int x = 104 * scale; x < 152 * scale; x++)
            n += img.at(x, y) == white;
    return n;
}

// Finds the program's window and remembers it for the key, mouse and screenshot methods. Gives up
// early if the program ends, and without an X server at once.
bool Kavrel::wait_window(int timeout_ms)
{
    if (!x_)
        return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline && running()) {
        const std::vector<std::string> ids = kavrel_windows(*x_);
        if (!ids.empty()) {
            window_ = ids.front();
            // Give the program a moment to map and draw after the title appears.
            sleep_ms(300);
            return true;
        }
        sleep_ms(50);
    }
    return false;
}

void Kavrel::key_down(const std::string &keysym)
{
    if (x_ && !window_.empty())
        key_down_in(*x_, window_, keysym);
}

void Kavrel::key_up(const std::string &keysym)
{
    if (x_)
        key_up_in(*x_, keysym);
}

void Kavrel::tap_key(const std::string &keysym)
{
    if (x_)
        xdotool(*x_, "windowfocus --sync " + window_ + " key --delay 0 " + quote(keysym));
}

void Kavrel::point_at(int x, int y)
{
    if (x_)
        xdotool(*x_, "windowfocus --sync " + window_ + " mousemove --window " + window_ + " " + std::to_string(x) +
                         " " + std::to_string(y));
}

void Kavrel::move_mouse(int dx, int dy, int steps)
{
    if (!x_)
        return;
    for (int i = 0; i < steps; i++) {
        sleep_ms(20);
        // Integer division drops the remainder: dx 100 in 8 steps moves 12 each time, 96 in all.
        // The "--" keeps negative distances from being read as options.
        xdotool(*x_, "mousemove_relative -- " + std::to_string(dx / steps) + " " + std::to_string(dy / steps));
    }
}

void Kavrel::hold_key(const std::string &keysym, int ms)
{
    key_down(keysym);
    sleep_ms(ms);
    key_up(keysym);
}

Image screenshot_of(const XServer &x, const std::string &window)
{
    return parse_ppm(capture("timeout 10 import -display " + x.display() + " -window " + window +
                             " -depth 8 ppm:- 2>/dev/null"));
}

Image Kavrel::screenshot()
{
    if (!x_ || window_.empty())
        return Image{};
    return screenshot_of(*x_, window_);
}

// Cuts the image into ROM files under roms/ and returns the image as installed, which may be
// longer than the file on disk.
std::string install_program(const WorkDir &dir, const std::string &image_path,
                            const std::vector<RomFile> &files)
{
    std::ifstream in(image_path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string image = s.str();
    if (image.empty())
        throw std::runtime_error("no board program at " + image_path);
    size_t end = 0;
    for (const RomFile &f : files)
        end = std::max(end, static_cast<size_t>(f.offset + f.length));
    // Pads with zeros up to the end of the furthest ROM, so that each file gets its full length.
    // The board program's four ROMs end at 0x2000, so a 5000-byte image grows to 8192 bytes; a
    // longer image keeps its size.
    image.resize(std::max(end, image.size()), '\0');
    for (const RomFile &f : files)
        dir.write("roms/" + f.name, image.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length)));
    return image;
}

std::string install_board_program(const WorkDir &dir, const std::string &image_path)
{
    return install_program(dir, image_path,
                           {{"invaders/invaders.h", 0x0000, 0x800},
                            {"invaders/invaders.g", 0x0800, 0x800},
                            {"invaders/invaders.f", 0x1000, 0x800},
                            {"invaders/invaders.e", 0x1800, 0x800}});
}

uint32_t le32(const std::string &b, size_t at)
{
    uint32_t v = 0;
    // The lowest byte comes first: 10 27 00 00 in hex gives 0x2710, or 10000. The cast through
    // uint8_t stops bytes from 0x80 up being sign-extended. The caller must make sure that four
    // bytes are there.
    for (int i = 0; i < 4; i++)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return v;
}

// Skips 10 fixed bytes, then four fields that each start with a 16-bit little-endian length. With
// lengths 3, 0, 0 and 0 the header is 10 + 5 + 2 + 2 + 2 = 21 bytes.
size_t recording_header_size(const std::string &b)
{
    size_t at = 8 + 2;
    for (int i = 0; i < 4; i++)
        at += 2 + (static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
    return at;
}

namespace {

// Each chunk: its mark, first frame, number of frames and events' length (4 bytes each), the
// events, the memory hash (8) and the CRC-32 (4). Calls `each(first, count)` for every chunk.
template <typename Each>
void for_each_chunk(const std::string &b, Each each)
{
    // The step is 16 bytes of head, the events and 12 bytes of hash and CRC: 20 bytes of events
    // make a chunk of 48. Neither the mark nor the sums are checked here.
    for (size_t at = recording_header_size(b); at + 16 <= b.size(); at += 16 + le32(b, at + 12) + 12)
        each(le32(b, at + 4), le32(b, at + 8));
}

}  // namespace

uint32_t recording_last_chunk_first(const std::string &b)
{
    uint32_t first = 0;
    for_each_chunk(b, [&](uint32_t f, uint32_t) { first = f; });
    return first;
}

// The end of the last chunk, not a sum: chunks of 600 frames from 0 and 250 from 600 give 850.
// Without chunks it is 0.
uint32_t recording_frames(const std::string &b)
{
    uint32_t end = 0;
    for_each_chunk(b, [&](uint32_t f, uint32_t n) { end = f + n; });
    return end;
}

// Takes at least one screenshot, even with a timeout of 0. At the deadline it returns the last
// picture although ok refused it, or an empty one, so callers must test the result again.
Image wait_screen(Kavrel &k, const std::function<bool(const Image &)> &ok, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    Image img;
    do {
        img = k.screenshot();
        if (!img.empty() && ok(img))
            return img;
        sleep_ms(50);
    } while (std::chrono::steady_clock::now() < deadline);
    return img;
}

int bit_display(const Image &img, int byte_row)
{
    if (img.width < 256 || img.height < 256)
        return -1;  // no picture (the screenshot failed): nothing to read
    // Byte row 0 is read at y 251 and row 31 at y 3, counting upwards from the bottom in 8-pixel
    // cells. Bit 0 is the leftmost, sampled at x 66, and bit 7 is at x 122; a pixel that is not
    // black counts as 1.
    const int y = 255 - 8 * byte_row - 4;
    int v = 0;
    for (int bit = 0; bit < 8; bit++)
        if (!(img.at(64 + 8 * bit + 2, y) == Rgb{0, 0, 0}))
            v |= 1 << bit;
    return v;
}

Run run(const WorkDir &dir, const std::vector<std::string> &args, const XServer *x, int timeout_ms,
        const std::string &display_override, const std::string &config_home)
{
    Kavrel k(dir, args, x, display_override, config_home);
    Run r;
    r.exit = k.wait(timeout_ms);
    r.out = k.output();
    return r;
}


}  // namespace e2e
