// The command line, the lookup's failure paths and the exits, byte for byte.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_display.h"
#include "harness.h"
#include "texts.h"
#include "zip_writer.h"

using namespace e2e;

namespace {

const std::string kUsage =
    "\r\n"
    "Kavrel v0.20 Win32\r\n"
    "     Grown from an earlier arcade emulator and the work of its author\r\n"
    "     Z80 core written by the Kavrel developers\r\n"
    "     6502 core written by the Kavrel developers\r\n"
    "     Current authors:\r\n"
    "        The Kavrel developers\r\n"
    "\r\n"
    " Usage:    kavrel gamename [options]\r\n"
    " Options:  -sound     : enable sound\r\n"
    "           -keys      : display default key config\r\n"
    "\r\n";

const std::string kKeys =
    "\r\nKavrel v0.20\r\n"
    "\r\n  1               Player 1\r\n"
    "  2               Player 2\r\n"
    "  3               Insert Coin\r\n"
    "  CTRL            Fire\r\n"
    "  Up/Down         Up/Down\r\n"
    "  Left/Right      Left/Right\r\n"
    "  F5              Save State\r\n"
    "  F6              Load State\r\n"
    "  F12             Save Screenshot\r\n";

void expect_exit(const Run &r, int status, const std::string &out)
{
    EXPECT_TRUE(r.exit.exited) << "signal " << r.exit.signal << (r.exit.timed_out ? " (timed out)" : "");
    EXPECT_EQ(r.exit.status, status);
    EXPECT_EQ(r.out, out);
}

TEST(Startup, UsageAndKeyListingNeedNoDisplay)
{
    WorkDir dir;
    expect_exit(run(dir, {}, nullptr), 1, kUsage);
    expect_exit(run(dir, {"-keys"}, nullptr), 1, kKeys);
    expect_exit(run(dir, {"invaders", "-keys"}, nullptr), 1, kKeys);
    expect_exit(run(dir, {"invaders", "-sound", "-keys", "x"}, nullptr), 1, kKeys);
}

// In the game name's place only: after a game name they are unknown options, which are ignored.
TEST(Startup, HelpOptionsPrintTheUsage)
{
    WorkDir dir;
    for (const char *help : {"-h", "--help"}) {
        SCOPED_TRACE(help);
        expect_exit(run(dir, {help}, nullptr), 1, kUsage);
        expect_exit(run(dir, {help, "-keys"}, nullptr), 1, kUsage);
        expect_exit(run(dir, {help, "invaders"}, nullptr), 1, kUsage);
    }
    // Not in the first place: the name is looked up as usual (without a display here).
    expect_exit(run(dir, {"pong", "-h"}, nullptr), 99, kNoWindow);
}

TEST(Startup, UnknownGamesAreNotSupported)
{
    XServer x;
    WorkDir dir;
    // Names match case-sensitively; beaminv and tester stay outside the table; the game
    // name must come first.
    for (const char *name : {"Invaders", "beaminv", "tester", "-sound", "nosuchgame"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> args = {name};
        if (std::string(name) == "-sound")
            args.push_back("invaders");
        expect_exit(run(dir, args, &x), 99, kBanner + "Game not supported\r\n");
    }
}

// Takes every client slot of an X server: plain connections that never finish their setup,
// until the server turns new clients away, as a busy server does.
class FullServer {
public:
    explicit FullServer(const XServer &x)
    {
        sockaddr_un address;
        const socklen_t length = display_socket(std::stoi(x.display().substr(1)), address);  // ":N"
        while (sockets_.size() < 2000 && !full(x)) {
            for (int i = 0; i < 64; i++) {
                const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (connect(fd, reinterpret_cast<sockaddr *>(&address), length) != 0) {
                    close(fd);
                    break;
                }
                sockets_.push_back(fd);
            }
            sleep_ms(100);  // for the server to take them
        }
    }
    ~FullServer() { release(); }
    bool filled(const XServer &x) const { return full(x); }
    void release()
    {
        for (int fd : sockets_)
            close(fd);
        sockets_.clear();
    }

private:
    static bool full(const XServer &x)
    {
        return capture("xdpyinfo -display " + x.display() + " 2>&1 >/dev/null").find("Maximum number of clients") !=
               std::string::npos;
    }
    std::vector<int> sockets_;
};

// A display that is there but turns clients away for a moment is tried again, for about two
// seconds; one that stays so is named busy, not missing.
TEST(Startup, ABusyDisplayIsTriedAgainForAWhile)
{
    XServer x;
    WorkDir dir;
    {
        FullServer full(x);
        ASSERT_TRUE(full.filled(x));
        Kavrel k(dir, {"pong", "-noini"}, &x);
        sleep_ms(700);
        EXPECT_TRUE(k.running()) << k.output() << k.errors();
        full.release();
        EXPECT_TRUE(k.wait_window()) << k.output() << k.errors();
        EXPECT_EQ(k.output(), "");
        EXPECT_NE(k.errors().find("Maximum number of clients reached"), std::string::npos);  // Xlib's own line
    }
    FullServer full(x);
    ASSERT_TRUE(full.filled(x));
    const auto start = std::chrono::steady_clock::now();
    expect_exit(run(dir, {"pong", "-noini"}, &x), 99,
                "Unable to open the game window: the X display is busy (it turned the connection away for 2 "
                "seconds).\r\n");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GT(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::seconds(6));
    full.release();
    // No server at all: given up at once, as before.
    char nowhere[16];  // a display no server has
    snprintf(nowhere, sizeof nowhere, ":%d", 9000 + getpid() % 900);
    const auto again = std::chrono::steady_clock::now();
    expect_exit(run(dir, {"pong", "-noini"}, nullptr, 15000, nowhere), 99, kNoWindow);
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(1500));
}

const std::string kBusyDisplay =
    "Unable to open the game window: the X display is busy (it turned the connection away for 2 seconds).\r\n";
const std::string kSilentDisplay = "Unable to open the game window: the X display does not answer.\r\n";

// A socket where a display number of its own points, that is no X server: it never takes a
// connection (with room in its queue, or with the queue full), or it takes every connection
// and closes it at once.
class FakeDisplay {
public:
    enum Kind { kNeverTakes, kQueueFull, kHangsUp };
    explicit FakeDisplay(Kind kind)
    {
        int number = 0;
        listener_ = listen_as_display(kind == kQueueFull ? 0 : 64, 7000 + getpid() % 1000, number);
        display_ = ":";
        display_ += std::to_string(number);
        if (kind == kQueueFull)
            fill_display_queue(number, queued_);
        if (kind == kHangsUp)
            closer_ = std::thread([this] {
                while (!done_) {
                    pollfd p = {listener_, POLLIN, 0};
                    if (poll(&p, 1, 50) == 1) {
                        // Never inherited by a program started meanwhile, which would keep it open.
                        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                        if (fd >= 0)
                            close(fd);
                    }
                }
            });
    }
    ~FakeDisplay()
    {
        done_ = true;
        if (closer_.joinable())
            closer_.join();
        for (int fd : queued_)
            close(fd);
        close(listener_);
    }
    bool listening() const { return listener_ >= 0; }
    const std::string &display() const { return display_; }

private:
    int listener_ = -1;
    std::string display_;
    std::vector<int> queued_;
    std::atomic<bool> done_{false};
    std::thread closer_;
};

// Xlib waits on a display without a limit. One that takes the connection and never answers (a
// stopped server, a socket nobody accepts on) or whose queue of connections stays full is
// given up after about two seconds in all, with one line saying which.
TEST(Startup, ADisplayThatNeverAnswersIsGivenUpAfterTwoSeconds)
{
    XServer stopped;
    stopped.stop();
    FakeDisplay never_takes(FakeDisplay::kNeverTakes), queue_full(FakeDisplay::kQueueFull);
    ASSERT_TRUE(never_takes.listening() && queue_full.listening());
    struct Case {
        const char *what;
        std::string display;
        const std::string &line;
    };
    const Case cases[] = {
        {"a stopped X server", stopped.display(), kSilentDisplay},
        {"a socket nobody accepts on", never_takes.display(), kSilentDisplay},
        {"a socket with its queue full", queue_full.display(), kBusyDisplay},
    };
    WorkDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        expect_exit(run(dir, {"pong", "-noini"}, nullptr, 10000, c.display), 99, c.line);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GT(took, std::chrono::milliseconds(1900));
        EXPECT_LT(took, std::chrono::seconds(10));
    }
}

// A signal while the program waits on a silent or full display ends it as everywhere else,
// with 128 + the signal's number, at its own moment in the wait.
TEST(Startup, ASignalDuringTheWaitOnTheDisplayEndsTheProgram)
{
    XServer stopped;
    stopped.stop();
    FakeDisplay queue_full(FakeDisplay::kQueueFull);
    ASSERT_TRUE(queue_full.listening());
    WorkDir dir;
    int moment = 0;
    for (const std::string &display : {stopped.display(), queue_full.display()}) {
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(display + " " + strsignal(signal_number));
            Kavrel k(dir, {"pong", "-noini"}, nullptr, display);
            sleep_ms(300 + (moment++ % 4) * 300);
            k.send_signal(signal_number);
            const Exit e = k.wait(5000);
            EXPECT_TRUE(e.exited) << "signal " << e.signal << (e.timed_out ? " (timed out)" : "");
            EXPECT_EQ(e.status, 128 + signal_number);
            EXPECT_EQ(k.output(), "");
        }
    }
}

// A display that takes each connection and closes it at once is busy; however its hang-up
// falls against the program's own writes, it never ends the program by SIGPIPE. Starts side
// by side, round after round, so that the race shows.
TEST(Startup, ADisplayThatHangsUpIsBusyAndNeverEndsTheProgramBySigpipe)
{
    FakeDisplay hangs_up(FakeDisplay::kHangsUp);
    ASSERT_TRUE(hangs_up.listening());
    WorkDir dir;
    for (int round = 0; round < 4; round++) {
        std::vector<std::unique_ptr<Kavrel>> programs;
        for (int i = 0; i < 8; i++)
            programs.push_back(std::make_unique<Kavrel>(dir, std::vector<std::string>{"pong", "-noini"}, nullptr,
                                                        hangs_up.display()));
        for (auto &k : programs) {
            const Exit e = k->wait(10000);
            EXPECT_TRUE(e.exited) << "signal " << e.signal << (e.timed_out ? " (timed out)" : "");
            EXPECT_EQ(e.status, 99);
            EXPECT_EQ(k->output(), kBusyDisplay);
        }
    }
}

// A screen the server does not have is named at once, not taken for a busy display; the
// screen it has opens as before.
TEST(Startup, AScreenTheDisplayDoesNotHaveIsNamedAtOnce)
{
    XServer x;
    WorkDir dir;
    const auto start = std::chrono::steady_clock::now();
    expect_exit(run(dir, {"pong", "-noini"}, nullptr, 10000, x.display() + ".1"), 99,
                "Unable to open the game window: the X display has no screen 1.\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    Kavrel k(dir, {"pong", "-noini"}, &x, x.display() + ".0");
    EXPECT_TRUE(k.wait_window()) << k.output() << k.errors();
}

TEST(Startup, MissingRomFilesFailTheDriver)
{
    XServer x;
    WorkDir dir;
    expect_exit(run(dir, {"invaders"}, &x), 99,
                "Unable to open 'invaders/invaders.h'.\n" + kBanner +
                    "An error occured Initializing driver\r\n");

    // Three of the four files: the message names the fourth; unknown options are ignored.
    for (const char *f : {"invaders.h", "invaders.g", "invaders.f"})
        dir.write(std::string("roms/invaders/") + f, std::string(0x800, '\0'));
    expect_exit(run(dir, {"invaders", "-whatever"}, &x), 99,
                "Unable to open 'invaders/invaders.e'.\n" + kBanner +
                    "An error occured Initializing driver\r\n");
}

// The set kept as roms/invaders.zip: a member it lacks is named like a missing file, and an
// archive that cannot be read is named with its problem.
TEST(Startup, IncompleteOrBrokenArchiveFailsTheDriver)
{
    XServer x;
    WorkDir dir;
    const std::string zip = dir.path() + "/roms/invaders.zip";
    write_zip(zip, {{"invaders.h", std::string(0x800, '\0')},
                    {"invaders.g", std::string(0x800, '\0')},
                    {"invaders.f", std::string(0x800, '\0')}});
    expect_exit(run(dir, {"invaders"}, &x), 99,
                "Unable to open 'invaders/invaders.e'.\n" + kBanner + "An error occured Initializing driver\r\n");

    dir.write("roms/invaders.zip", dir.read("roms/invaders.zip").substr(0, 100));
    expect_exit(run(dir, {"invaders"}, &x), 99,
                "Unable to read 'roms/invaders.zip': Not a zip archive.\r\n" + kBanner +
                    "An error occured Initializing driver\r\n");
}

TEST(Startup, NoDisplayGivesOneClearLineAndStatus99)
{
    WorkDir dir;
    expect_exit(run(dir, {"invaders"}, nullptr), 99, kNoWindow);
    // DISPLAY naming a server that does not exist.
    expect_exit(run(dir, {"pong"}, nullptr, 15000, ":4242"), 99, kNoWindow);
}

}  // namespace
