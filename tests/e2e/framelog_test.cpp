// The frame log of -framelog (or "framelog" in a settings file): opened only by a game that runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "texts.h"

using namespace e2e;

namespace {

// The times of a log, one a line.
std::vector<long long> times_of(const std::string &log)
{
    std::istringstream in(log);
    std::vector<long long> times;
    for (long long us; in >> us;)
        times.push_back(us);
    return times;
}

void expect_rising(const std::vector<long long> &times)
{
    for (size_t i = 1; i < times.size(); i++)
        ASSERT_GE(times[i], times[i - 1]) << "line " << i + 1;
}

// -list and every refused start leave a file by the log's name as it was, and a FIFO by that
// name keeps none of them waiting.
TEST(FrameLog, ListAndRefusedStartsLeaveItUntouchedAndDoNotWaitForAFifo)
{
    XServer x;
    WorkDir dir;
    ASSERT_EQ(mkfifo((dir.path() + "/frames.fifo").c_str(), 0644), 0);
    struct Case {
        const char *what;
        std::vector<std::string> args;  // the log's name follows
        bool display;
        int status;
        std::string out;  // "" for -list, whose 78 lines are not compared
    };
    const Case cases[] = {
        {"-list", {"-list", "-framelog"}, false, 0, ""},
        {"-list with a display", {"-list", "-board", "-framelog"}, true, 0, ""},
        {"an unknown game", {"nosuchgame", "-framelog"}, true, 99, kBanner + "Game not supported\r\n"},
        {"a missing ROM image", {"invaders", "-framelog"}, true, 99,
         "Unable to open 'invaders/invaders.h'.\n" + kBanner + "An error occured Initializing driver\r\n"},
        {"no display", {"pong", "-framelog"}, false, 99, kNoWindow},
        {"a bad option", {"pong", "-scale", "9", "-framelog"}, true, 99,
         "The scale must be a whole number from 1 to 8, as in -scale 3.\r\n"},
    };
    for (const char *log : {"frames.log", "frames.fifo"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + log);
            dir.write("frames.log", "an older log\n");
            std::vector<std::string> args = c.args;
            args.push_back(log);
            const auto start = std::chrono::steady_clock::now();
            const e2e::Run r = run(dir, args, c.display ? &x : nullptr, 10000);
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_TRUE(r.exit.exited) << (r.exit.timed_out ? "still waiting after 10 s" : "killed");
            EXPECT_EQ(r.exit.status, c.status);
            if (c.out.empty())
                EXPECT_NE(r.out.find("invaders   "), std::string::npos) << r.out;
            else
                EXPECT_EQ(r.out, c.out);
            EXPECT_LT(took, std::chrono::seconds(5));
            EXPECT_EQ(dir.read("frames.log"), "an older log\n");
            struct stat st;
            ASSERT_EQ(stat((dir.path() + "/frames.fifo").c_str(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
    }
    // Named by the settings file, for -list as for a start.
    dir.write("kavrel.ini", "framelog frames.fifo\n");
    e2e::Run r = run(dir, {"-list"}, nullptr, 10000);
    EXPECT_TRUE(r.exit.exited && r.exit.status == 0) << (r.exit.timed_out ? "still waiting after 10 s" : "");
    dir.write("kavrel.ini", "framelog frames.log\n");
    r = run(dir, {"invaders"}, &x, 10000);
    EXPECT_TRUE(r.exit.exited && r.exit.status == 99);
    EXPECT_EQ(dir.read("frames.log"), "an older log\n");
}

// A game that runs empties the file and writes a line per frame; a FIFO is written as a stream,
// once it has a reader.
TEST(FrameLog, ARunningGameWritesItIntoAFileOrAFifo)
{
    XServer x;
    WorkDir dir;
    install_board_program(dir, KAVREL_BOARDTEST_BIN);
    dir.write("frames.log", "an older log\n");
    {
        Kavrel k(dir, {"invaders", "-framelog", "frames.log"}, &x);
        ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
        sleep_ms(1000);
        k.hold_key("Escape");
        const Exit e = k.wait(10000);
        EXPECT_TRUE(e.exited);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(k.output(), kBanner);
        const std::vector<long long> times = times_of(dir.read("frames.log"));
        EXPECT_GT(times.size(), 30u);
        expect_rising(times);
    }

    ASSERT_EQ(mkfifo((dir.path() + "/frames.fifo").c_str(), 0644), 0);
    Kavrel k(dir, {"invaders", "-framelog", "frames.fifo"}, &x);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    const std::string waiting = "Waiting for a reader of the frame log 'frames.fifo'.\r\n";
    for (int i = 0; i < 100 && k.output() != waiting; i++)
        sleep_ms(50);
    EXPECT_EQ(k.output(), waiting);
    EXPECT_TRUE(k.running());

    // Read for a second as the lines come.
    const int reader = open((dir.path() + "/frames.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string log;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p = {reader, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = read(reader, chunk, sizeof chunk);
        if (n > 0)
            log.append(chunk, static_cast<size_t>(n));
    }
    const std::vector<long long> times = times_of(log);
    EXPECT_GT(times.size(), 30u);
    expect_rising(times);
    EXPECT_EQ(log.back(), '\n');

    // The reader goes away: the game goes on, and ends as ever.
    close(reader);
    sleep_ms(300);
    EXPECT_TRUE(k.running());
    k.hold_key("Escape");
    const Exit e = k.wait(10000);
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(k.output(), waiting + kBanner);
}

}  // namespace
