// kavrel_libretro.so in the real RetroArch (Debian's 1.14), headless: null video, input and
// audio drivers, no DISPLAY, a HOME of its own. Its last frame is saved with --max-frames-ss
// (the core's own picture, video_gpu_screenshot off), and a running RetroArch is driven frame by
// frame through its network commands (pause, frame advance, states, memory reads) and its
// network RetroPad (the buttons of player one).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

using namespace e2e;

namespace {

// A UDP port no other socket holds now (each test takes its own, so tests run in parallel).
int free_udp_port()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// RetroArch with the core and one content file, run from `dir` with its own HOME, its
// configuration, states and screenshots there.
class RetroArch {
public:
    RetroArch(const WorkDir &dir, const std::string &content, const std::vector<std::string> &args)
        : dir_(dir), command_port_(free_udp_port()), pad_port_(free_udp_port())
    {
        std::filesystem::create_directories(dir.path() + "/home/.config");
        std::filesystem::create_directories(dir.path() + "/states");
        std::filesystem::create_directories(dir.path() + "/shots");
        std::ofstream cfg(dir.path() + "/retroarch.cfg");
        cfg << "video_driver = \"null\"\n"
               "input_driver = \"null\"\n"
               "joypad_driver = \"null\"\n"
               "audio_driver = \"null\"\n"
               "video_gpu_screenshot = \"false\"\n"
               "libretro_directory = \"" KAVREL_BUILD_DIR "\"\n"
               "libretro_info_path = \"" KAVREL_BUILD_DIR "\"\n"
               "core_info_cache_enable = \"false\"\n"
               "network_cmd_enable = \"true\"\n"
            << "network_cmd_port = \"" << command_port_ << "\"\n"
            << "network_remote_enable = \"true\"\n"
               "network_remote_enable_user_p1 = \"true\"\n"
            << "network_remote_base_port = \"" << pad_port_ << "\"\n"
            << "quit_press_twice = \"false\"\n"
               "config_save_on_exit = \"false\"\n"
               "history_list_enable = \"false\"\n"
               "savestate_auto_save = \"false\"\n"
               "savestate_auto_load = \"false\"\n"
               "savestate_thumbnail_enable = \"false\"\n"
               "rewind_enable = \"false\"\n"
               "run_ahead_enabled = \"false\"\n"
            << "savestate_directory = \"" << dir.path() << "/states\"\n"
            << "savefile_directory = \"" << dir.path() << "/states\"\n"
            << "screenshot_directory = \"" << dir.path() << "/shots\"\n"
            << "log_verbosity = \"true\"\n";
        cfg.close();

        std::string command = "cd '" + dir.path() + "' && exec env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + dir.path() +
                              "/home' XDG_CONFIG_HOME='" + dir.path() +
                              "/home/.config' dbus-run-session -- retroarch --config='" + dir.path() +
                              "/retroarch.cfg' -L " KAVREL_CORE " '" + content + "'";
        for (const std::string &a : args)
            command += " '" + a + "'";
        command += " >'" + dir.path() + "/retroarch.log' 2>&1";
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        socket_ = socket(AF_INET, SOCK_DGRAM, 0);
        timeval tv{2, 0};
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }

    ~RetroArch()
    {
        if (pid_ > 0 && !reaped_) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(socket_);
    }

    // Sends a network command; with `reply`, returns RetroArch's answer ("" when none came).
    std::string command(const std::string &c, bool reply = false)
    {
        send_to(command_port_, c.data(), c.size());
        if (!reply)
            return "";
        char buf[4096];
        const ssize_t n = recv(socket_, buf, sizeof buf, 0);
        std::string r = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
        while (!r.empty() && r.back() == '\n')
            r.pop_back();
        return r;
    }

    // Waits until RetroArch answers commands: the core is loaded and running.
    bool wait_running(int timeout_ms = 20000)
    {
        for (int waited = 0; waited < timeout_ms; waited += 200) {
            if (command("GET_STATUS", true).find("PLAYING") != std::string::npos)
                return true;
            if (!running())
                return false;
            sleep_ms(200);
        }
        return false;
    }

    // Player one's RetroPad button `id` pressed or let go, through the network RetroPad (a
    // packet of the port, the device, the index, the id and the state).
    void pad(unsigned id, bool down)
    {
        struct {
            int32_t port, device, index, id;
            uint16_t state;
            uint16_t padding;
        } message{0, RETRO_DEVICE_JOYPAD_ID, 0, static_cast<int32_t>(id), static_cast<uint16_t>(down), 0};
        send_to(pad_port_, &message, sizeof message);
        sleep_ms(100);
    }

    // Advances a paused RetroArch by about `n` frames. RetroArch acts on a command key
    // (FRAMEADVANCE) when a pass of its loop sees it go down; a paused RetroArch makes a pass
    // every frame or so, so the keys are sent 80 ms apart, each seen down and then up.
    void advance(int n)
    {
        for (int i = 0; i < n; i++) {
            command("FRAMEADVANCE");
            sleep_ms(80);
        }
        command("GET_STATUS", true);
    }

    // Advances a paused RetroArch by exactly `n` frames of the board test program, which counts
    // its vertical-blank interrupts, one a frame, in work RAM: each step waits until the count
    // has moved. False when a step did not move it within two seconds.
    bool advance_exactly(int n)
    {
        for (int i = 0; i < n; i++) {
            const int before = work_ram(kVblankCount);
            command("FRAMEADVANCE");
            int waited = 0;
            while (work_ram(kVblankCount) == before && waited < 2000) {
                sleep_ms(20);
                waited += 20;
            }
            if (waited >= 2000)
                return false;
            sleep_ms(40);  // a pass that sees the key up
        }
        return true;
    }

    // RetroArch 1.14 takes SAVE_STATE and LOAD_STATE only while running: a paused RetroArch
    // runs for a moment for them (frames no input reaches), and is paused again.
    void while_running(const std::string &c)
    {
        command("PAUSE_TOGGLE");
        sleep_ms(200);
        command(c);
        sleep_ms(500);
        command("PAUSE_TOGGLE");
        sleep_ms(300);
    }

    // A byte of work RAM (its offset from 0x2000), read with READ_CORE_RAM; -1 for no answer.
    int work_ram(int offset)
    {
        char c[64];
        snprintf(c, sizeof c, "READ_CORE_RAM %x 1", offset);
        const std::string r = command(c, true);
        const size_t space = r.rfind(' ');
        if (r.rfind("READ_CORE_RAM", 0) != 0 || space == std::string::npos || r.substr(space + 1) == "-1")
            return -1;
        return static_cast<int>(strtol(r.c_str() + space + 1, nullptr, 16));
    }

    // A screenshot of the current frame (SCREENSHOT), moved to `name` in the directory once
    // RetroArch has written it.
    std::string screenshot(const std::string &name)
    {
        command("SCREENSHOT");
        const std::string shots = dir_.path() + "/shots";
        for (int i = 0; i < 100; i++) {
            sleep_ms(100);
            for (const auto &e : std::filesystem::directory_iterator(shots)) {
                long size = -1;
                while (std::filesystem::file_size(e.path()) != static_cast<uintmax_t>(size)) {
                    size = static_cast<long>(std::filesystem::file_size(e.path()));
                    sleep_ms(200);
                }
                const std::string to = dir_.path() + "/" + name;
                std::filesystem::rename(e.path(), to);
                sleep_ms(300);
                return to;
            }
        }
        return "";
    }

    bool running()
    {
        if (reaped_)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            exit_ = {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                     WIFSIGNALED(status) ? WTERMSIG(status) : 0, false};
            return false;
        }
        return true;
    }

    Exit wait(int timeout_ms = 60000)
    {
        for (int waited = 0; waited < timeout_ms && running(); waited += 50)
            sleep_ms(50);
        if (running()) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            reaped_ = true;
            exit_.timed_out = true;
        }
        return exit_;
    }

    // Sends a signal to RetroArch itself (not to the session bus around it).
    void signal(int signal_number)
    {
        const std::string pids = capture("pgrep -x -g " + std::to_string(pid_) + " retroarch");
        for (const char *p = pids.c_str(); *p;) {
            char *end = nullptr;
            const long pid = strtol(p, &end, 10);
            if (end == p)
                break;
            kill(static_cast<pid_t>(pid), signal_number);
            p = end;
        }
    }

    std::string log() const { return dir_.read("retroarch.log"); }

    // The board test program's count of vertical-blank interrupts (its low byte).
    static constexpr int kVblankCount = 0x02;

private:
    static constexpr int RETRO_DEVICE_JOYPAD_ID = 1;

    void send_to(int port, const void *data, size_t size)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(socket_, data, size, 0, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }

    const WorkDir &dir_;
    int command_port_, pad_port_;
    int socket_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    Exit exit_;
};

constexpr unsigned kSelect = 2;  // RETRO_DEVICE_ID_JOYPAD_SELECT

// The pixels of two pictures that differ, as ImageMagick counts them; -1 when they cannot be
// compared (another size, a file missing).
long differing_pixels(const std::string &a, const std::string &b)
{
    const std::string out = capture("compare -metric AE '" + a + "' '" + b + "' null: 2>&1");
    char *end = nullptr;
    const double n = strtod(out.c_str(), &end);
    return end == out.c_str() ? -1 : static_cast<long>(n);
}

// The standalone program's snapshot (F12) of a game, once it shows `ready`.
std::string standalone_snapshot(const WorkDir &dir, const std::vector<std::string> &args,
                                const std::function<bool(const Image &)> &ready)
{
    XServer x(320, 320);
    Kavrel k(dir, args, &x);
    EXPECT_TRUE(k.wait_window()) << k.output() << k.errors();
    wait_screen(k, ready);
    sleep_ms(500);  // the picture is still
    k.hold_key("F12");
    for (int i = 0; i < 100 && !dir.exists("snap0000.bmp"); i++)
        sleep_ms(50);
    sleep_ms(300);
    k.hold_key("Escape");
    k.wait(10000);
    return dir.path() + "/snap0000.bmp";
}

struct Picture {
    const char *name;
    std::vector<std::string> standalone;  // the program's arguments
    std::string binary;
    std::vector<RomFile> roms;
};

// Our programs' pictures after N frames in RetroArch are the standalone program's, pixel for
// pixel: seawolf's own board (upright, white), schaser's (turned, colour memory) and gunfight's
// (upright, yellow), each of which draws a still picture.
class RetroArchPicture : public ::testing::TestWithParam<Picture> {};

TEST_P(RetroArchPicture, TheFrameAfterNFramesIsTheStandalonesSnapshot)
{
    const Picture &p = GetParam();
    WorkDir dir;
    install_program(dir, p.binary, p.roms);
    const std::string snapshot = standalone_snapshot(dir, p.standalone, [](const Image &i) { return !i.empty(); });
    ASSERT_TRUE(dir.exists("snap0000.bmp"));

    const std::string content = dir.path() + "/roms/" + p.roms[0].name;
    RetroArch ra(dir, content, {"--max-frames=120", "--max-frames-ss", "--max-frames-ss-path=" + dir.path() + "/ra.png"});
    const Exit e = ra.wait();
    EXPECT_TRUE(e.exited) << ra.log();
    EXPECT_EQ(e.status, 0) << ra.log();
    ASSERT_TRUE(dir.exists("ra.png")) << ra.log();
    EXPECT_EQ(differing_pixels(dir.path() + "/ra.png", snapshot), 0);
    const Image shown = load_image(dir.path() + "/ra.png");
    EXPECT_EQ(shown.width, load_image(snapshot).width);
}

const std::vector<RomFile> kSeawolfRoms{{"seawolf/sw0041.h", 0x0000, 0x400},
                                        {"seawolf/sw0042.g", 0x0400, 0x400},
                                        {"seawolf/sw0043.f", 0x0800, 0x400},
                                        {"seawolf/sw0044.e", 0x0C00, 0x400}};

INSTANTIATE_TEST_SUITE_P(
    Boards, RetroArchPicture,
    ::testing::Values(Picture{"seawolf", {"seawolf", "-board"}, KAVREL_BUILD_DIR "/upright.bin", kSeawolfRoms},
                      Picture{"schaser",
                              {"schaser", "-board"},
                              KAVREL_BUILD_DIR "/colschaser.bin",
                              {{"schaser/rt13.bin", 0x0000, 0x400},
                               {"schaser/rt14.bin", 0x0400, 0x400},
                               {"schaser/rt15.bin", 0x0800, 0x400},
                               {"schaser/rt16.bin", 0x0C00, 0x400},
                               {"schaser/rt17.bin", 0x1000, 0x400},
                               {"schaser/rt18.bin", 0x1400, 0x400},
                               {"schaser/rt19.bin", 0x1800, 0x400},
                               {"schaser/rt20.bin", 0x1C00, 0x400},
                               {"schaser/rt21.bin", 0x4000, 0x400},
                               {"schaser/rt22.bin", 0x4400, 0x400}}},
                      Picture{"gunfight",
                              {"gunfight", "-board"},
                              KAVREL_BUILD_DIR "/upright.bin",
                              {{"gunfight/7609h.bin", 0x0000, 0x800},
                               {"gunfight/7609g.bin", 0x0400, 0x800},
                               {"gunfight/7609f.bin", 0x0800, 0x800},
                               {"gunfight/7609e.bin", 0x0C00, 0x800}}}),
    [](const ::testing::TestParamInfo<Picture> &info) { return std::string(info.param.name); });

// The board test program on the Space Invaders board, from its zip archive: its picture after
// 300 frames is the standalone's under the overlay, but for the rows that count interrupts and
// step the sound port, which move with time.
TEST(RetroArch, TheBoardTestProgramsPictureIsTheStandalonesUnderTheOverlay)
{
    WorkDir dir;
    const std::string image = install_board_program(dir, KAVREL_BOARDTEST_BIN);
    auto ready = [](const Image &i) { return bit_display(i, 22) == 0x81; };
    const std::string snapshot = standalone_snapshot(dir, {"invaders"}, ready);
    ASSERT_TRUE(dir.exists("snap0000.bmp"));

    RetroArch ra(dir, dir.path() + "/roms/invaders/invaders.h",
                 {"--max-frames=300", "--max-frames-ss", "--max-frames-ss-path=" + dir.path() + "/ra.png"});
    const Exit e = ra.wait();
    EXPECT_EQ(e.status, 0) << ra.log();
    const Image shown = load_image(dir.path() + "/ra.png"), standalone = load_image(snapshot);
    ASSERT_EQ(shown.width, 256);
    ASSERT_EQ(shown.height, 256);
    ASSERT_TRUE(standalone.width == 256 && standalone.height == 256);
    int compared = 0;
    for (int y = 0; y < 256; y++) {
        const int byte_row = (255 - y) / 8;
        if (byte_row == 30 || byte_row == 28 || byte_row == 4)
            continue;
        for (int x = 0; x < 256; x++, compared++)
            ASSERT_EQ(shown.at(x, y), standalone.at(x, y)) << x << "," << y;
    }
    EXPECT_EQ(compared, 256 * 232);
    EXPECT_EQ(bit_display(shown, 22), 0x81);
}

// A coin through player one's RetroPad raises the credit byte, read from work RAM; a state
// saved and loaded through RetroArch brings it back; SIGINT ends RetroArch as it always does
// (the core took no signal handler).
TEST(RetroArch, APadsCoinRaisesTheCreditAndAStateLoadBringsItBack)
{
    WorkDir dir;
    const std::string image = install_board_program(dir, KAVREL_BOARDTEST_BIN);
    RetroArch ra(dir, dir.path() + "/roms/invaders/invaders.h", {});
    ASSERT_TRUE(ra.wait_running()) << ra.log();
    EXPECT_NE(ra.command("GET_STATUS", true).find(",invaders,"), std::string::npos);
    ra.command("PAUSE_TOGGLE");
    sleep_ms(300);
    ASSERT_NE(ra.command("GET_STATUS", true).find("PAUSED"), std::string::npos);
    ra.advance(2);
    constexpr int kCoins = 0x0B;
    EXPECT_EQ(ra.work_ram(kCoins), 0);

    // The coin held for exactly three frames: one coin.
    const int frames = ra.work_ram(RetroArch::kVblankCount);
    ra.pad(kSelect, true);
    ASSERT_TRUE(ra.advance_exactly(3));
    ra.pad(kSelect, false);
    ASSERT_TRUE(ra.advance_exactly(3));
    EXPECT_EQ(ra.work_ram(RetroArch::kVblankCount), (frames + 6) & 0xFF);
    EXPECT_EQ(ra.work_ram(kCoins), 1);

    ra.while_running("SAVE_STATE");
    ra.pad(kSelect, true);
    ASSERT_TRUE(ra.advance_exactly(3));
    ra.pad(kSelect, false);
    ASSERT_TRUE(ra.advance_exactly(3));
    EXPECT_EQ(ra.work_ram(kCoins), 2);
    ra.while_running("LOAD_STATE");
    ra.advance(1);
    EXPECT_EQ(ra.work_ram(kCoins), 1) << ra.log();

    ra.signal(SIGINT);
    const Exit e = ra.wait(20000);
    EXPECT_TRUE(e.exited) << "signal " << e.signal << (e.timed_out ? " (timed out)" : "");
    EXPECT_EQ(e.status, 0);
}

// A state loaded through RetroArch goes on as the machine did: the same inputs after it give
// the same picture. The program, on a game's own board, counts coins on the screen.
TEST(RetroArch, AStateLoadOnAnOwnBoardContinuesIdentically)
{
    WorkDir dir;
    install_program(dir, KAVREL_BUILD_DIR "/ownstate.bin", kSeawolfRoms);
    RetroArch ra(dir, dir.path() + "/roms/seawolf/sw0041.h", {});
    ASSERT_TRUE(ra.wait_running()) << ra.log();
    ra.command("PAUSE_TOGGLE");
    sleep_ms(300);
    ra.advance(10);
    ra.while_running("SAVE_STATE");
    auto play = [&] {
        ra.pad(kSelect, true);
        ra.advance(3);
        ra.pad(kSelect, false);
        ra.advance(5);
    };
    play();
    const std::string first = ra.screenshot("first.png");
    ra.while_running("LOAD_STATE");
    const std::string loaded = ra.screenshot("loaded.png");
    play();
    const std::string again = ra.screenshot("again.png");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(differing_pixels(first, again), 0);
    EXPECT_GT(differing_pixels(first, loaded), 0);  // the coin's count was not there yet
    ra.command("QUIT");
    const Exit e = ra.wait(20000);
    EXPECT_EQ(e.status, 0) << ra.log();
}

// Content that is not a game: RetroArch says why in its log, from the core.
TEST(RetroArch, ContentThatIsNoGameFailsWithTheReasonInTheLog)
{
    WorkDir dir;
    dir.write("roms/nosuchgame.zip", "");
    RetroArch ra(dir, dir.path() + "/roms/nosuchgame.zip", {"--max-frames=10"});
    ra.wait();
    EXPECT_NE(ra.log().find("[Kavrel] Game not supported"), std::string::npos) << ra.log();
}

}  // namespace

namespace {

constexpr unsigned kStart = 3;  // RETRO_DEVICE_ID_JOYPAD_START

// A paddle game, its content a file named after it: the waiting screen stands still until
// player one's Start, and then the match moves.
TEST(RetroArch, APaddleGameStartsWithThePadsStart)
{
    WorkDir dir;
    dir.write("pong.zip", "");
    RetroArch ra(dir, dir.path() + "/pong.zip", {});
    ASSERT_TRUE(ra.wait_running()) << ra.log();
    EXPECT_NE(ra.command("GET_STATUS", true).find(",pong,"), std::string::npos);
    ra.command("PAUSE_TOGGLE");
    sleep_ms(300);
    ra.advance(2);
    const std::string waiting = ra.screenshot("waiting.png");
    ra.advance(10);
    const std::string still = ra.screenshot("still.png");
    // A loaded machine may lose a frame advance now and then: each step goes on until the
    // picture has moved, for a while.
    ra.pad(kStart, true);
    std::string playing;
    for (int tries = 0; tries < 20; tries++) {
        ra.advance(3);
        playing = ra.screenshot("playing.png");
        if (!playing.empty() && differing_pixels(waiting, playing) > 0)
            break;
    }
    ra.pad(kStart, false);
    ASSERT_GT(differing_pixels(waiting, playing), 0) << "the match never started";
    std::string later;
    for (int tries = 0; tries < 20; tries++) {
        ra.advance(5);
        later = ra.screenshot("later.png");
        if (!later.empty() && differing_pixels(playing, later) > 0)
            break;
    }
    ASSERT_FALSE(later.empty());
    const Image shown = load_image(waiting);
    EXPECT_EQ(shown.width, 256);
    EXPECT_EQ(differing_pixels(waiting, still), 0);
    EXPECT_GT(differing_pixels(playing, later), 0);
    EXPECT_NE(ra.log().find("[Kavrel] pong runs built in"), std::string::npos);
    ra.command("QUIT");
    EXPECT_EQ(ra.wait(20000).status, 0);
}

}  // namespace
