// The command line, the lookup's failure paths and the exits, byte for byte.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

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
        std::string path = x.display().substr(1);  // ":N"
        path.insert(0, "/tmp/.X11-unix/X");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path + 1, path.data(), path.size());  // the abstract socket
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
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
