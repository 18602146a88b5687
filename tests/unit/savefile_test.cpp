// Saving a file whole or not at all: what a killed save left is cleared by a later one.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "fake_clock.h"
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

}  // namespace
