// Saving a file whole or not at all: what a killed save left is cleared by a later one, and an
// immediate ending removes the file being written.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <allegro.h>
#include <xalleg.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fake_clock.h"
#include "host/ending.h"
#include "catalogue/files.h"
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

bool is_numbered_note(std::string_view name)
{
    return name.size() > 8 && name.substr(0, 4) == "note" && name.substr(name.size() - 4) == ".txt";
}

std::string numbered_note(int n)
{
    return "note" + std::to_string(n) + ".txt";
}

// A numbered file takes the first free number and replaces no file: a name that another process
// takes between the look and the claim, or that a dangling link holds, is passed over, on a file
// system with hard links and on one without (where a rename that replaces nothing claims it).
TEST(SaveFile, ANewFileTakesTheFirstFreeNumberAndReplacesNone)
{
    static const char *taken_meanwhile = nullptr;  // made by "another process" at the claim
    static int link_error = 0;                     // 0: the file system has hard links
    struct Case {
        const char *what;
        std::vector<std::string> present;
        const char *meanwhile;
        int link_error;
        std::string taken;
    };
    const Case cases[] = {
        {"none yet", {}, nullptr, 0, "note0.txt"},
        {"the gap first", {"note0.txt", "note2.txt"}, nullptr, 0, "note1.txt"},
        {"after the last", {"note0.txt", "note1.txt"}, nullptr, 0, "note2.txt"},
        {"taken meanwhile", {"note0.txt"}, "note1.txt", 0, "note2.txt"},
        {"without hard links", {"note0.txt"}, nullptr, EPERM, "note1.txt"},
        {"without hard links, taken meanwhile", {}, "note0.txt", EPERM, "note1.txt"},
        {"links not supported", {}, "note0.txt", EOPNOTSUPP, "note1.txt"},
        {"a dangling link", {"@note0.txt"}, nullptr, 0, "note1.txt"},
    };
    const FileIo saved = file_io;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir(true);
        for (const std::string &p : c.present) {
            if (p[0] == '@')
                ASSERT_EQ(symlink("nowhere", p.c_str() + 1), 0);
            else
                dir.write(p, "older " + p);
        }
        taken_meanwhile = c.meanwhile;
        link_error = c.link_error;
        file_io.link = [](const char *existing, const char *new_name) {
            if (taken_meanwhile && std::string_view(new_name) == taken_meanwhile) {
                const int fd = open(taken_meanwhile, O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (fd < 0 || write(fd, "theirs", 6) != 6)
                    abort();
                close(fd);
            }
            if (link_error) {
                errno = link_error;
                return -1;
            }
            return link(existing, new_name);
        };
        SaveKind notes{is_numbered_note};
        std::string name;
        EXPECT_EQ(save_new_file(notes, numbered_note, "new", 3, name), 0);
        file_io = saved;
        EXPECT_EQ(name, c.taken);
        EXPECT_EQ(dir.read(c.taken), "new");
        for (const std::string &p : c.present) {
            if (p[0] != '@') {
                EXPECT_EQ(dir.read(p), "older " + p);
            }
        }
        if (c.meanwhile) {
            EXPECT_EQ(dir.read(c.meanwhile), "theirs");
        }
        std::vector<std::string> expected = {c.taken};
        for (const std::string &p : c.present)
            expected.push_back(p[0] == '@' ? p.substr(1) : p);
        if (c.meanwhile)
            expected.push_back(c.meanwhile);
        std::vector<std::string> names = listing();
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);  // nothing else, no new file left beside
    }
}

// A numbered file that cannot be written leaves nothing and names the number it tried.
TEST(SaveFile, ANewFileThatFailsLeavesNothing)
{
    TempDir dir(true);
    dir.write("note0.txt", "older");
    const FileIo saved = file_io;
    file_io.write = [](int, const void *, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    SaveKind notes{is_numbered_note};
    std::string name;
    EXPECT_EQ(save_new_file(notes, numbered_note, "new", 3, name), EIO);
    EXPECT_EQ(name, "note1.txt");
    file_io = saved;
    file_io.link = [](const char *, const char *) {
        errno = EXDEV;
        return -1;
    };
    EXPECT_EQ(save_new_file(notes, numbered_note, "new", 3, name), EXDEV);
    file_io = saved;
    EXPECT_EQ(listing(), std::vector<std::string>{"note0.txt"});
    EXPECT_EQ(dir.read("note0.txt"), "older");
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
