// Saving a file whole or not at all: what a killed save left is cleared by a later one, and an
// immediate ending removes the file being written.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <allegro.h>
#include <xalleg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fake_clock.h"
#include "host/ending.h"
#include "host/files.h"
#include "host/savefile.h"
#include "support.h"

namespace {

bool is_note(std::string_view name)
{
    return name == "note.txt";
}

// The pid of a process that has come and gone.
std::string gone_pid()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return std::to_string(pid);
}

std::vector<std::string> listing()
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator("."))
        names.push_back(e.path().filename().string());
    return names;
}

TEST(SaveFile, LeftOversOfItsKindWhoseProcessIsGoneAreRemoved)
{
    TempDir dir(true);
    FakeClock clock(FakeClock::fresh_start());
    const std::string gone = gone_pid(), ours = std::to_string(getpid()), alive = std::to_string(getppid());
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {"note.txt." + gone + ".0", true},
        {"note.txt." + gone + ".4294967295", true},
        {"note.txt." + ours + ".3", true},  // a process before us had our pid
        {"note.txt." + alive + ".1", false},
        {"note.txt." + gone, false},
        {"note.txt." + gone + ".1x", false},
        {"note.txt.x" + gone + ".1", false},
        {"note.txt.." + gone + ".1", false},
        {"other.txt." + gone + ".1", false},  // another kind's
    };
    for (const Case &c : cases)
        dir.write(c.name, "left over");
    SaveKind notes{is_note};
    ASSERT_EQ(save_whole_file(notes, "note.txt", "new", 3), 0);
    for (const Case &c : cases)
        EXPECT_EQ(dir.exists(c.name), !c.removed) << c.name;
    EXPECT_EQ(dir.read("note.txt"), "new");

    // Looked for at most once a second, however often the key repeats the save.
    const std::string later = "note.txt." + gone + ".7";
    dir.write(later, "left over");
    clock.now += 999 * kMillisecond;
    ASSERT_EQ(save_whole_file(notes, "note.txt", "newer", 5), 0);
    EXPECT_TRUE(dir.exists(later));
    clock.now += kMillisecond;
    ASSERT_EQ(save_whole_file(notes, "note.txt", "newest", 6), 0);
    EXPECT_FALSE(dir.exists(later));
    EXPECT_EQ(dir.read("note.txt"), "newest");
}

// The display lost or the window destroyed while a save is half written: the program ends at
// once, and the new file goes with it. The older file stays as it was.
TEST(SaveFile, AnEndingAtOnceRemovesTheFileBeingWritten)
{
    struct Case {
        const char *what;
        void (*end)();
        const char *line;
    };
    const Case cases[] = {
        {"display lost",
         [] {
             XIOErrorHandler handler = XSetIOErrorHandler(nullptr);
             handler(nullptr);
         },
         "Kavrel: the display was lost; ending.\n"},
        {"window destroyed",
         [] {
             _xwin.window = 0x400003;
             XErrorEvent error{};
             error.error_code = BadDrawable;
             error.resourceid = _xwin.window;
             XErrorHandler handler = XSetErrorHandler(nullptr);
             handler(nullptr, &error);
         },
         "Kavrel: the window was destroyed; ending.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir(true);
        dir.write("note.txt", "older");
        EXPECT_EXIT(
            {
                static std::atomic<bool> writing{false};
                file_io.write = [](int, const void *, size_t) -> ssize_t {
                    writing = true;
                    for (;;)
                        pause();
                };
                std::thread([] {
                    SaveKind notes{is_note};
                    save_whole_file(notes, "note.txt", "new", 3);
                }).detach();
                while (!writing)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (listing().size() != 2)
                    _exit(3);  // no new file beside the older one: nothing to show
                install_ending_handlers();
                c.end();
            },
            ::testing::ExitedWithCode(99), ::testing::Matcher<const std::string &>(c.line));
        EXPECT_EQ(listing(), std::vector<std::string>{"note.txt"});
        EXPECT_EQ(dir.read("note.txt"), "older");
    }
}

}  // namespace
