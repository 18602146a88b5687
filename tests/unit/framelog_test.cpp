// The frame log: a file emptied and written once the game runs, or a FIFO written as a stream.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "fake_clock.h"
#include "host/ending.h"
#include "host/framelog.h"
#include "support.h"

namespace {

// open_frame_log, and what it printed.
bool open_log(const std::string &path, std::string &printed)
{
    ::testing::internal::CaptureStdout();
    const bool ok = open_frame_log(path);
    printed = ::testing::internal::GetCapturedStdout();
    return ok;
}

TEST(FrameLog, AFileIsEmptiedAndGetsOneLinePerFrame)
{
    TempDir dir(true);
    dir.write("frames.log", "an older log\n");
    std::string printed;
    ASSERT_TRUE(open_log("frames.log", printed));
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(frame_log_open());
    EXPECT_EQ(dir.read("frames.log"), "");
    log_frame(1000);
    log_frame(17666);
    close_frame_log();
    EXPECT_FALSE(frame_log_open());
    EXPECT_EQ(dir.read("frames.log"), "1000\n17666\n");
    log_frame(1);  // without a log: nothing
    EXPECT_EQ(dir.read("frames.log"), "1000\n17666\n");

    ASSERT_TRUE(open_log("new.log", printed));
    close_frame_log();
    EXPECT_TRUE(dir.exists("new.log"));
}

TEST(FrameLog, WhatCannotBeWrittenIsSaidAndNotWaitedFor)
{
    TempDir dir(true);
    ASSERT_EQ(mkdir("folder", 0755), 0);
    // A socket's file opens with the error a FIFO without a reader gives, but has no reader to
    // wait for.
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, "socket");
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    FakeClock clock(FakeClock::fresh_start());
    struct Case {
        std::string path, printed;
    };
    const Case cases[] = {
        {"/nonexistent/frames.log", "Unable to write the frame log '/nonexistent/frames.log'.\r\n"},
        {"folder", "Unable to write the frame log 'folder'.\r\n"},
        {"socket", "Unable to write the frame log 'socket'.\r\n"},
        {"bad\nname/x", "Unable to write the frame log 'bad\\nname/x'.\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string printed;
        EXPECT_FALSE(open_log(c.path, printed));
        EXPECT_EQ(printed, c.printed);
        EXPECT_FALSE(frame_log_open());
    }
    EXPECT_TRUE(clock.sleeps.empty());
    close(s);
}

// A FIFO without a reader is waited for, in sleeps on the host clock, and then written a line
// at a time; a reader that goes away ends the log and nothing else.
TEST(FrameLog, AFifoIsWaitedForThenWrittenAsAStream)
{
    TempDir dir(true);
    ASSERT_EQ(mkfifo("frames.fifo", 0644), 0);
    FakeClock clock(FakeClock::fresh_start());
    static int reader = -1;
    clock.on_sleep = [](int sleeps) {
        if (sleeps == 3)
            reader = open("frames.fifo", O_RDONLY | O_NONBLOCK);
    };
    std::string printed;
    ASSERT_TRUE(open_log("frames.fifo", printed));
    ASSERT_GE(reader, 0);
    EXPECT_EQ(printed, "Waiting for a reader of the frame log 'frames.fifo'.\r\n");
    ASSERT_EQ(clock.sleeps.size(), 3u);
    EXPECT_EQ(clock.sleeps[2] - clock.sleeps[1], 10 * kMillisecond);

    // Each line reaches the reader as it is written.
    char got[64] = {};
    log_frame(123);
    EXPECT_EQ(read(reader, got, sizeof got - 1), 4);
    EXPECT_STREQ(got, "123\n");
    log_frame(4567);
    memset(got, 0, sizeof got);
    EXPECT_EQ(read(reader, got, sizeof got - 1), 5);
    EXPECT_STREQ(got, "4567\n");

    // The reader goes away: the next line ends the log (as in the program, SIGPIPE is ignored).
    close(reader);
    struct sigaction ignore = {}, saved = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    log_frame(8);
    EXPECT_FALSE(frame_log_open());
    log_frame(9);
    sigaction(SIGPIPE, &saved, nullptr);

    // A FIFO that has its reader already is not waited for.
    reader = open("frames.fifo", O_RDONLY | O_NONBLOCK);
    clock.sleeps.clear();
    clock.on_sleep = nullptr;
    ASSERT_TRUE(open_log("frames.fifo", printed));
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(clock.sleeps.empty());
    close_frame_log();
    close(reader);
}

// Asked to end while it waits for the FIFO's reader, the program ends as the request says.
TEST(FrameLog, ARequestToEndEndsTheWaitForAReader)
{
    TempDir dir(true);
    ASSERT_EQ(mkfifo("frames.fifo", 0644), 0);
    EXPECT_EXIT(
        {
            FakeClock clock(FakeClock::fresh_start());
            clock.on_sleep = [](int sleeps) {
                if (sleeps == 5)
                    request_ending(130);
            };
            open_frame_log("frames.fifo");
            _exit(1);
        },
        ::testing::ExitedWithCode(130), "");
}

}  // namespace
