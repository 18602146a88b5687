// The state file "kavrel.sav": its exact bytes, a round trip, and files that must change nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/driver.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/board_sounds.h"
#include "drivers/8080bw/boards.h"
#include "drivers/8080bw/frame.h"
#include "drivers/8080bw/state.h"
#include "catalogue/roms.h"
#include "fake_clock.h"
#include "host/clock.h"
#include "host/msdos.h"
#include "host/samples.h"
#include "support.h"

namespace {

// The time the state module sees; each test starts far from any earlier line's second.
int64_t fake_now = 0;
int64_t fake_clock_now()
{
    return fake_now;
}

// Compares two files' contents without printing thousands of bytes when they differ.
testing::AssertionResult same_bytes(const std::string &got, const std::string &want)
{
    if (got == want)
        return testing::AssertionSuccess();
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        i++;
    return testing::AssertionFailure() << got.size() << " bytes instead of " << want.size()
                                       << ", first difference at offset " << i;
}

// Binds a game of the table to a fresh driver record, without a host timer.
void bind_game(const char *name)
{
    const auto saved = host_install_int;
    host_install_int = [](void (*)(), long) { return 0; };
    for (int i = 0; i < gameCount; i++)
        if (strcmp(gameList[i].name, name) == 0)
            setup_driver(i);
    host_install_int = saved;
    ASSERT_STREQ(bound_game_name(), name);
}

class StateFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_clock_ = host_clock;
        host_clock.now = fake_clock_now;
        fake_now += 3600 * kSecond;
        driver = static_cast<Driver *>(calloc(1, sizeof(Driver)));
        bind_game("invaders");
        RAM = static_cast<uint8_t *>(malloc(0x10000));
        for (int a = 0; a < 0x10000; a++)
            RAM[a] = static_cast<uint8_t>(a * 13 + (a >> 8));
        // Every register byte distinct: F=0x01, A=0x02, C=0x03, ... I=0x1A.
        uint8_t *bytes = reinterpret_cast<uint8_t *>(&R);
        for (int i = 0; i < 26; i++)
            bytes[i] = static_cast<uint8_t>(i + 1);
        R.PC.W = 0x1234;
    }
    void TearDown() override
    {
        free(RAM);
        RAM = nullptr;
        free(driver);
        driver = nullptr;
        host_clock = saved_clock_;
    }
    // A file of the working directory, which is not always the temporary directory itself.
    static std::string read_here(const std::string &name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The names in the working directory.
    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator("."))
            names.push_back(e.path().filename().string());
        return names;
    }
    TempDir dir{true};
    HostClock saved_clock_{};
};

TEST_F(StateFile, SaveWritesMemoryRegistersAndTheGamesNameAtTheirOffsets)
{
    save_state_invaders();
    std::string f = dir.read("kavrel.sav");
    ASSERT_EQ(f.size(), 8254u);
    EXPECT_EQ(memcmp(f.data(), RAM + 0x2000, 8192), 0);
    struct Byte {
        int offset;
        uint8_t value;
        const char *what;
    };
    const Byte regs[] = {
        {8192, 0x01, "F"},      {8193, 0x02, "A"},      {8194, 0x03, "C"},  {8195, 0x04, "B"},
        {8196, 0x05, "E"},      {8197, 0x06, "D"},      {8198, 0x07, "L"},  {8199, 0x08, "H"},
        {8200, 0x09, "IX lo"},  {8201, 0x0A, "IX hi"},  {8202, 0x0B, "IY lo"}, {8203, 0x0C, "IY hi"},
        {8204, 0x34, "PC lo"},  {8205, 0x12, "PC hi"},  {8206, 0x0F, "SP lo"}, {8207, 0x10, "SP hi"},
        {8208, 0x11, "F'"},     {8209, 0x12, "A'"},     {8210, 0x13, "C'"}, {8211, 0x14, "B'"},
        {8212, 0x15, "E'"},     {8213, 0x16, "D'"},     {8214, 0x17, "L'"}, {8215, 0x18, "H'"},
        {8216, 0x19, "IFF"},    {8217, 0x1A, "I"},
    };
    for (const Byte &b : regs)
        EXPECT_EQ(static_cast<uint8_t>(f[b.offset]), b.value) << b.what;
    // The reserved block names the game that saved the state.
    EXPECT_EQ(f.substr(8218), std::string("invaders") + std::string(28, '\0'));
}

TEST_F(StateFile, LoadRestoresMemoryAndRegistersOnly)
{
    save_state_invaders();
    const std::string saved_memory(reinterpret_cast<char *>(RAM + 0x2000), 8192);
    const Z80Regs saved_regs = R;

    memset(RAM, 0xC3, 0x10000);
    memset(&R, 0x77, sizeof R);
    bShiftValue = 5;
    bBitmap = 6;
    load_state_invaders();

    EXPECT_EQ(std::string(reinterpret_cast<char *>(RAM + 0x2000), 8192), saved_memory);
    EXPECT_EQ(memcmp(&R, &saved_regs, sizeof R), 0);
    // Everything outside the state keeps its current value.
    EXPECT_EQ(RAM[0x1FFF], 0xC3);
    EXPECT_EQ(RAM[0x4000], 0xC3);
    EXPECT_EQ(RAM[0xFFFF], 0xC3);
    EXPECT_EQ(bShiftValue, 5);
    EXPECT_EQ(bBitmap, 6);
}

TEST_F(StateFile, MissingShortOrEmptyFileChangesNothing)
{
    save_state_invaders();
    const std::string whole = dir.read("kavrel.sav");
    const std::string cases[] = {"(missing)", "", whole.substr(0, 8192), whole.substr(0, 8253)};
    for (const std::string &c : cases) {
        SCOPED_TRACE(c.size());
        if (c == "(missing)")
            std::remove("kavrel.sav");
        else
            dir.write("kavrel.sav", c);
        memset(RAM, 0xC3, 0x10000);
        memset(&R, 0x77, sizeof R);
        load_state_invaders();
        for (int a = 0; a < 0x10000; a++)
            ASSERT_EQ(RAM[a], 0xC3) << a;
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&R);
        for (int i = 0; i < 26; i++)
            EXPECT_EQ(bytes[i], 0x77) << i;
    }
}

TEST_F(StateFile, SaveIntoAnUnwritablePlaceReportsFailure)
{
    dir.write("kavrel.sav/inside", "a directory stands where the file should be");
    StateRecord record{RAM + 0x2000, R, {}};
    EXPECT_EQ(save_state(&record, 8192), 1);
    EXPECT_EQ(load_state(8192), nullptr);
}

}  // namespace

namespace {

const char kSaveFailed[] = "Unable to save the state in 'kavrel.sav': ";

TEST_F(StateFile, ASaveReplacesTheOlderFileWholeWithPlainPermissions)
{
    dir.write("kavrel.sav", std::string(20000, 'x'));  // larger than a state
    const mode_t mask = umask(022);
    testing::internal::CaptureStdout();
    save_state_invaders();
    umask(mask);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string f = dir.read("kavrel.sav");
    ASSERT_EQ(f.size(), 8254u);
    EXPECT_EQ(memcmp(f.data(), RAM + 0x2000, 8192), 0);
    EXPECT_EQ(listing(), std::vector<std::string>{"kavrel.sav"});  // nothing left beside it
    struct stat st;
    ASSERT_EQ(stat("kavrel.sav", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

enum class Obstacle { ReadOnlyDirectory, ReadOnlyFileSystem, FullFileSystem, DirectoryInTheWay };

class StateSaveFailure : public StateFile, public testing::WithParamInterface<Obstacle> {};

// Whatever stops a save, the state saved before stays whole, nothing is left beside it, and
// one line says why.
TEST_P(StateSaveFailure, LeavesTheOlderStateByteForByteAndSaysWhy)
{
    const Obstacle obstacle = GetParam();
    const bool root = geteuid() == 0;
    std::unique_ptr<SmallFileSystem> fs;
    if (obstacle == Obstacle::ReadOnlyDirectory && root)
        GTEST_SKIP() << "root may write into a directory without write permission";
    if (obstacle == Obstacle::ReadOnlyFileSystem || obstacle == Obstacle::FullFileSystem) {
        if (!root)
            GTEST_SKIP() << "mounting a small file system needs root";
        // 16 KiB: room for the 3 pages of one state, not for a second one beside it.
        fs = std::make_unique<SmallFileSystem>(dir.path() + "/small", "size=16k");
        if (!fs->mounted())
            GTEST_SKIP() << "a tmpfs cannot be mounted here";
    }

    // The older state, saved from other memory.
    std::string kept = "kavrel.sav";
    if (obstacle == Obstacle::DirectoryInTheWay) {
        std::filesystem::create_directory("kavrel.sav");
        kept = "kavrel.sav/older";
        dir.write(kept, "a directory stands where the file should be");
    } else {
        memset(RAM + 0x2000, 0x11, 8192);
        save_state_invaders();
    }
    const std::string older = read_here(kept);
    ASSERT_FALSE(older.empty());

    const char *reason = "";
    switch (obstacle) {
    case Obstacle::ReadOnlyDirectory:
        ASSERT_EQ(chmod(".", 0555), 0);
        reason = "Permission denied";
        break;
    case Obstacle::ReadOnlyFileSystem:
        ASSERT_TRUE(fs->make_read_only());
        reason = "Read-only file system";
        break;
    case Obstacle::FullFileSystem:
        reason = "No space left on device";
        break;
    case Obstacle::DirectoryInTheWay:
        reason = "Is a directory";
        break;
    }
    memset(RAM + 0x2000, 0x22, 8192);
    testing::internal::CaptureStdout();
    save_state_invaders();
    const std::string out = testing::internal::GetCapturedStdout();
    chmod(".", 0755);

    EXPECT_EQ(out, kSaveFailed + std::string(reason) + ".\r\n");
    EXPECT_TRUE(same_bytes(read_here(kept), older));
    EXPECT_EQ(listing(), std::vector<std::string>{"kavrel.sav"});
}

std::string obstacle_name(const testing::TestParamInfo<Obstacle> &info)
{
    static const char *const names[] = {"ReadOnlyDirectory", "ReadOnlyFileSystem", "FullFileSystem",
                                        "DirectoryInTheWay"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Obstacles, StateSaveFailure,
                         testing::Values(Obstacle::ReadOnlyDirectory, Obstacle::ReadOnlyFileSystem,
                                         Obstacle::FullFileSystem, Obstacle::DirectoryInTheWay),
                         obstacle_name);

// A held state key whose action keeps failing: it is tried at every poll, but the reason is
// given at most once a second. Saving and loading each have their own second.
TEST_F(StateFile, AHeldStateKeyThatKeepsFailingSaysWhyOnceASecond)
{
    struct Key {
        const char *name;
        void (*action)();
        const char *in_the_way;  // kavrel.sav/<this> makes a directory, else kavrel.sav is this
        std::string line;
    };
    const Key keys[] = {
        {"F5", save_state_invaders, "older", std::string(kSaveFailed) + "Is a directory.\r\n"},
        {"F6", load_state_invaders, nullptr,
         "Unable to load the state from 'kavrel.sav': 100 bytes instead of 8254.\r\n"},
    };
    struct Poll {
        int64_t ms;
        bool line;
    };
    const Poll polls[] = {{0, true},     {8, false},    {500, false}, {999, false},
                          {1000, true},  {1008, false}, {1999, false}, {2600, true}};
    for (const Key &k : keys) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove_all("kavrel.sav");
        if (k.in_the_way)
            dir.write(std::string("kavrel.sav/") + k.in_the_way, "in the way");
        else
            dir.write("kavrel.sav", std::string(100, 'x'));
        fake_now += 10 * kSecond;
        const int64_t start = fake_now;
        for (const Poll &p : polls) {
            SCOPED_TRACE(p.ms);
            fake_now = start + p.ms * kMillisecond;
            testing::internal::CaptureStdout();
            k.action();
            EXPECT_EQ(testing::internal::GetCapturedStdout(), p.line ? k.line : "");
        }
        EXPECT_EQ(listing(), std::vector<std::string>{"kavrel.sav"});
    }
    // The other key's line is not held back by the last one of this key.
    std::filesystem::remove_all("kavrel.sav");
    std::filesystem::create_directory("kavrel.sav");
    testing::internal::CaptureStdout();
    save_state_invaders();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), keys[0].line);
    // Once the way is clear, the next poll saves, at once and without a word.
    std::filesystem::remove_all("kavrel.sav");
    fake_now += 10 * kMillisecond;
    testing::internal::CaptureStdout();
    save_state_invaders();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(dir.read("kavrel.sav").size(), 8254u);
}

// ---- Loading ----

// A whole state file: memory of 0x66, PC 0x4321, and the given reserved block.
std::string state_file(const std::string &reserved)
{
    std::string f(8192, '\x66');
    Z80Regs regs{};
    regs.PC.W = 0x4321;
    f.append(reinterpret_cast<const char *>(&regs), sizeof regs);
    return f + reserved;
}

std::string block(const std::string &start)
{
    return start + std::string(36 - start.size(), '\0');
}

// What a refused load must leave: memory of 0xC3 and registers of 0x77 everywhere.
void prepare_machine()
{
    memset(RAM, 0xC3, 0x10000);
    memset(&R, 0x77, sizeof R);
}

// F6 on a machine prepared so, a while after any earlier line: what it printed.
std::string load_on_prepared_machine()
{
    prepare_machine();
    fake_now += 2 * kSecond;
    testing::internal::CaptureStdout();
    load_state_invaders();
    return testing::internal::GetCapturedStdout();
}

testing::AssertionResult machine_untouched()
{
    for (int a = 0; a < 0x10000; a++)
        if (RAM[a] != 0xC3)
            return testing::AssertionFailure() << "memory changed at " << a;
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&R);
    for (size_t i = 0; i < sizeof R; i++)
        if (bytes[i] != 0x77)
            return testing::AssertionFailure() << "register byte " << i << " changed";
    return testing::AssertionSuccess();
}

TEST_F(StateFile, ALoadTakesOnlyThisGamesStateOrOneThatNamesNoGame)
{
    const std::string refused = "The state in 'kavrel.sav' belongs to another game";
    struct Case {
        const char *what;
        std::string reserved;
        std::string line;  // empty: loaded
    };
    const Case cases[] = {
        {"saved before states named their game", block(""), ""},
        {"saved by invaders", block("invaders"), ""},
        {"saved by sitv", block("sitv"), refused + " (sitv); not loaded.\r\n"},
        {"a longer name that starts like ours", block("invaders2"), refused + " (invaders2); not loaded.\r\n"},
        {"the start of our name", block("inv"), refused + " (inv); not loaded.\r\n"},
        {"a name filling the block", std::string(36, 'z'), refused + " (" + std::string(36, 'z') + "); not loaded.\r\n"},
        {"our name followed by more", block("invaders").replace(20, 1, "\x01"), refused + "; not loaded.\r\n"},
        {"bytes that are no name", block("\x01\xff\x1b[2J"), refused + "; not loaded.\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.reserved.size(), 36u);
        dir.write("kavrel.sav", state_file(c.reserved));
        prepare_machine();
        fake_now += 2 * kSecond;
        testing::internal::CaptureStdout();
        load_state_invaders();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        if (!c.line.empty()) {
            EXPECT_TRUE(machine_untouched());
            continue;
        }
        EXPECT_EQ(R.PC.W, 0x4321);
        EXPECT_EQ(RAM[0x2000], 0x66);
        EXPECT_EQ(RAM[0x3FFF], 0x66);
        EXPECT_EQ(RAM[0x4000], 0xC3);
    }
}

// Runs F6's load on another thread and gives it a few seconds: a load that waits on the file
// fails the test instead of hanging it. Returns what the load printed.
std::string load_with_deadline()
{
    testing::internal::CaptureStdout();
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread loader([&done] {
        load_state_invaders();
        done.set_value();
    });
    if (finished.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the load is still waiting on the file";
        // A writer lets a reader stuck on a FIFO go on: its open returns, then its read ends.
        const int writer = open("kavrel.sav", O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
    }
    loader.join();
    return testing::internal::GetCapturedStdout();
}

TEST_F(StateFile, UnfitFilesAreRefusedAtOnceAndChangeNothing)
{
    const std::string why = "Unable to load the state from 'kavrel.sav': ";
    const std::string whole = state_file(block("invaders"));
    struct Case {
        const char *what;
        std::function<void()> make;
        std::string line;
        bool root_can_read = false;  // root ignores permissions: no case for it
    };
    const Case cases[] = {
        {"no file", [] {}, ""},
        {"a FIFO", [] { ASSERT_EQ(mkfifo("kavrel.sav", 0644), 0); }, why + "Not a regular file.\r\n"},
        {"a device", [] { ASSERT_EQ(symlink("/dev/zero", "kavrel.sav"), 0); }, why + "Not a regular file.\r\n"},
        {"a directory", [] { std::filesystem::create_directory("kavrel.sav"); }, why + "Not a regular file.\r\n"},
        {"an empty file", [&] { dir.write("kavrel.sav", ""); }, why + "0 bytes instead of 8254.\r\n"},
        {"a byte short", [&] { dir.write("kavrel.sav", whole.substr(1)); }, why + "8253 bytes instead of 8254.\r\n"},
        {"a byte long", [&] { dir.write("kavrel.sav", whole + "x"); }, why + "8255 bytes instead of 8254.\r\n"},
        {"an unreadable file",
         [&] {
             dir.write("kavrel.sav", whole);
             chmod("kavrel.sav", 0);
         },
         why + "Permission denied.\r\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.root_can_read && geteuid() == 0)
            continue;
        std::filesystem::remove_all("kavrel.sav");
        c.make();
        prepare_machine();
        fake_now += 2 * kSecond;
        EXPECT_EQ(load_with_deadline(), c.line);
        EXPECT_TRUE(machine_untouched());
    }
}

// ---- A game's own board ----

// The same machine on a game's own board ("-board"), with the game's ROM list loaded by init so
// that its images above 0x3FFF are ROM: Extra Innings (ei.b at 0x5000-0x57FF) by default.
class OwnBoardState : public StateFile {
protected:
    void use(const char *game, const RomEntry *roms)
    {
        bind_game(game);
        run_on_own_board(board_of(game));
        for (int i = 0; i < roms[0].count; i++)
            dir.write(std::string("roms/") + roms[i].filename, std::string(static_cast<size_t>(roms[i].length), 'R'));
        free(RAM);
        RAM = nullptr;
        ASSERT_EQ(init_invaders(roms), 0);
        for (int a = 0x2000; a < 0x10000; a++)
            if (a < 0x5000 || a > 0x57FF)
                RAM[a] = static_cast<uint8_t>(a * 7 + (a >> 8));
    }
    void SetUp() override
    {
        StateFile::SetUp();
        use("einnings", einningsRom);
        reset_allegro_state();
    }
    void TearDown() override
    {
        run_on_own_board(nullptr);
        IType.store(1);
        IHeld = VECTOR_NONE;
        StateFile::TearDown();
    }
};

TEST_F(OwnBoardState, TheFileStartsWithTheCommonLayoutAndCarriesTheRestAfterIt)
{
    save_state_invaders();
    const std::string f = dir.read("kavrel.sav");
    ASSERT_EQ(f.size(), 8254u + own_board_state_size());
    EXPECT_EQ(memcmp(f.data(), RAM + 0x2000, 8192), 0);
    EXPECT_EQ(memcmp(f.data() + 8192, &R, 26), 0);
    EXPECT_EQ(f.substr(8218, 36), block("einnings"));
    // Memory from 0x4000 up follows the mark of the board's part.
    EXPECT_EQ(f.substr(8254, 8), "KVBOARD2");
    EXPECT_EQ(memcmp(f.data() + 8262, RAM + 0x4000, 0xC000), 0);
}

TEST_F(OwnBoardState, ALoadBringsBackEverythingTheGameCanSeeButRom)
{
    use("280zzzap", zzzapRom);  // a pedal, a wheel and a toggled gear
    FakeClock clock;
    key[KEY_UP] = 1;
    key[KEY_LEFT] = 1;
    key[KEY_SPACE] = 1;
    for (int i = 0; i < 30; i++, clock.now += 10 * kMillisecond) {
        driver->doin(0);
        driver->doin(1);
    }
    key[KEY_SPACE] = 0;
    const uint8_t in0 = driver->doin(0), in1 = driver->doin(1);  // keys still held: 0xDF-ish
    EXPECT_EQ(in0 & 0x10, 0x10);  // the gear is high
    driver->doout(4, 3);
    driver->doout(3, 0x81);
    driver->doout(3, 0x42);
    const uint8_t shifted = driver->doin(3);
    IType.store(2);
    IHeld = 0x0008;
    const std::vector<uint8_t> memory(RAM + 0x2000, RAM + 0x10000);
    const Z80Regs regs = R;
    save_state_invaders();

    // Everything changes: memory, registers, the shift register, the controls, the phase.
    for (int a = 0x2000; a < 0x10000; a++)
        RAM[a] = 0xC3;
    memset(&R, 0x77, sizeof R);
    driver->doout(4, 7);
    driver->doout(3, 0x00);
    driver->doout(3, 0x00);
    key[KEY_SPACE] = 1;
    driver->doin(0);  // the gear back to low
    key[KEY_SPACE] = 0;
    key[KEY_UP] = 0;
    key[KEY_LEFT] = 0;
    driver->doin(0);
    driver->doin(1);
    IType.store(1);
    IHeld = VECTOR_NONE;

    load_state_invaders();
    EXPECT_EQ(std::vector<uint8_t>(RAM + 0x2000, RAM + 0x10000), memory);
    EXPECT_EQ(memcmp(&R, &regs, sizeof R), 0);
    EXPECT_EQ(driver->doin(3), shifted);
    EXPECT_EQ(IType.load(), 2);
    EXPECT_EQ(IHeld, 0x0008);
    // The controls where they were, the keys held as they were then.
    key[KEY_UP] = 1;
    key[KEY_LEFT] = 1;
    EXPECT_EQ(driver->doin(0), in0);
    EXPECT_EQ(driver->doin(1), in1);
}

TEST_F(OwnBoardState, ALoadLeavesTheRomListsImagesAsTheyAre)
{
    save_state_invaders();
    std::string f = dir.read("kavrel.sav");
    // The part's image of 0x5000 (ROM here) and of 0x5800 (RAM) both say 0xEE.
    f[8262 + 0x1000] = '\xEE';
    f[8262 + 0x1800] = '\xEE';
    dir.write("kavrel.sav", f);
    load_state_invaders();
    EXPECT_EQ(RAM[0x5000], 'R');
    EXPECT_EQ(RAM[0x5800], 0xEE);
}

TEST_F(OwnBoardState, EachKindOfBoardRefusesTheOthersFileWithOneLine)
{
    const std::string why = "The state in 'kavrel.sav' was saved on ";
    // An own board's state on the common board, and the common board's on an own board.
    save_state_invaders();
    const std::string own_file = dir.read("kavrel.sav");
    run_on_own_board(nullptr);
    save_state_invaders();
    const std::string common_file = dir.read("kavrel.sav");
    ASSERT_EQ(common_file.size(), 8254u);

    struct Case {
        const char *what;
        bool own;
        std::string file, line;
    };
    const Case cases[] = {
        {"the common board loads an own board's", false, own_file,
         why + "a game's own board (-board); not loaded.\r\n"},
        {"an own board loads the common board's", true, common_file,
         why + "the Space Invaders board (without -board); not loaded.\r\n"},
        {"an own board's part without its mark", true, common_file + std::string(own_board_state_size(), '\0'),
         "Unable to load the state from 'kavrel.sav': Not a state of a game's own board.\r\n"},
        {"an own board's state a byte short", true, own_file.substr(1),
         "Unable to load the state from 'kavrel.sav': " + std::to_string(own_file.size() - 1) + " bytes instead of " +
             std::to_string(own_file.size()) + ".\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run_on_own_board(c.own ? board_of("einnings") : nullptr);
        dir.write("kavrel.sav", c.file);
        EXPECT_EQ(load_on_prepared_machine(), c.line);
        EXPECT_TRUE(machine_untouched());
        EXPECT_EQ(dir.read("kavrel.sav"), c.file);
    }
}

// Where the values of an own board's part are in its file: after the common layout, the part's
// mark and memory from 0x4000 up, the shift register's three bytes, then these, little-endian.
constexpr size_t kPositionsAt = 8254 + 8 + 0xC000 + 3;            // 8 bytes each
constexpr size_t kTogglesAt = kPositionsAt + 8 * kMaxPositions;   // 1 byte each
constexpr size_t kVectorToggleAt = kTogglesAt + kMaxSwitches;
constexpr size_t kHeldRequestAt = kVectorToggleAt + 1;            // 2 bytes
constexpr size_t kClockedAt = kHeldRequestAt + 2;
constexpr size_t kBeamAt = kClockedAt + 1;
constexpr size_t kUntilEventAt = kBeamAt + 1;                     // 4 bytes

void put_value(std::string &file, size_t at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        file[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// An own board's file names its game: a blank name block is refused as another game's is. And
// every value its part holds is checked before anything changes: one out of its range refuses
// the file with one line, and the machine goes on as it was, its controls and its interrupts
// included, never reading a control from a place it cannot be.
TEST_F(OwnBoardState, AFileOfNoGameOrWithAValueOutOfItsRangeIsRefusedWithOneLine)
{
    const std::string why = "Unable to load the state from 'kavrel.sav': ";
    const std::string position = why + "A position control out of its range.\r\n";
    const std::string clock = why + "The frame's clock out of its range.\r\n";
    struct Case {
        const char *what;
        const char *game;
        const RomEntry *roms;
        std::function<void(std::string &)> craft;
        std::string line;
    };
    const auto at = [](size_t offset, uint64_t value, int bytes) {
        return [=](std::string &f) { put_value(f, offset, value, bytes); };
    };
    const auto clocked = [](uint8_t beam, uint32_t until_event) {
        return [=](std::string &f) {
            put_value(f, kClockedAt, 1, 1);
            put_value(f, kBeamAt, beam, 1);
            put_value(f, kUntilEventAt, until_event, 4);
        };
    };
    const Case cases[] = {
        {"a blank name block", "einnings", einningsRom, at(8218, 0, 8),
         "The state in 'kavrel.sav' belongs to another game; not loaded.\r\n"},
        {"a trackball at INT64_MIN", "bowler", bowlerRom, at(kPositionsAt, 0x8000'0000'0000'0000, 8), position},
        {"a trackball a whole turn on", "bowler", bowlerRom, at(kPositionsAt + 8, 256 * kSecond, 8), position},
        {"a pedal below its range", "280zzzap", zzzapRom, at(kPositionsAt, static_cast<uint64_t>(-1), 8), position},
        {"a wheel beyond its range", "280zzzap", zzzapRom, at(kPositionsAt + 8, (0xC0 - 0x41) * kSecond + 1, 8),
         position},
        {"a toggle of 2", "280zzzap", zzzapRom, at(kTogglesAt, 2, 1), why + "A toggle neither on nor off.\r\n"},
        {"an interrupt toggle of 0", "280zzzap", zzzapRom, at(kVectorToggleAt, 0, 1),
         why + "An interrupt out of its range.\r\n"},
        {"a held request of no interrupt", "280zzzap", zzzapRom, at(kHeldRequestAt, 0x1234, 2),
         why + "An interrupt out of its range.\r\n"},
        {"a frame clock that ran twice", "280zzzap", zzzapRom, at(kClockedAt, 2, 1), clock},
        {"the beam beyond vertical blank", "280zzzap", zzzapRom, clocked(3, 100), clock},
        {"no cycles to the beam's next line", "280zzzap", zzzapRom, clocked(0, 0), clock},
        {"more cycles than vertical blank has", "280zzzap", zzzapRom, clocked(2, kFrameCycles - kVblankCycle + 1),
         clock},
        {"cycles beyond the frame", "280zzzap", zzzapRom, clocked(0, 0x8000'0000), clock},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        use(c.game, c.roms);
        IType.store(1);
        IHeld = VECTOR_NONE;
        save_state_invaders();
        std::string f = dir.read("kavrel.sav");
        c.craft(f);
        dir.write("kavrel.sav", f);
        std::vector<uint8_t> inputs;
        for (int port = 0; port < 8; port++)
            inputs.push_back(driver->doin(static_cast<uint8_t>(port)));
        EXPECT_EQ(load_on_prepared_machine(), c.line);
        EXPECT_TRUE(machine_untouched());
        EXPECT_EQ(IType.load(), 1);
        EXPECT_EQ(IHeld, VECTOR_NONE);
        for (int port = 0; port < 8; port++)
            EXPECT_EQ(driver->doin(static_cast<uint8_t>(port)), inputs[static_cast<size_t>(port)]) << "IN " << port;
    }
}

// A loaded state brings the sounds of the loaded machine: a held sound sounds while the loaded
// latches have it on and stops while they have it off, a sound played once is not played again,
// and the latches go on from the loaded values, so that the game writing them again as they
// were changes nothing. 280zzzap: the engine in high gear (latch 0) while OUT 2 b4 is set, its
// pitch from b0-b3; the coin's chime (latch 2) as OUT 5 comes to 0x22.
TEST_F(OwnBoardState, ALoadBringsTheSoundsOfTheLoadedMachine)
{
    use("280zzzap", zzzapRom);
    enum class Engine { Stops, Starts, GoesOn };
    struct Case {
        const char *what;
        uint8_t saved_out2, saved_out5;  // at the save
        uint8_t out2, out5;              // then, before the load
        Engine engine;                   // once loaded
    };
    const Case cases[] = {
        {"saved in the attract mode, loaded while the engine runs", 0x00, 0x00, 0x1F, 0x22, Engine::Stops},
        {"saved while the engine ran and the chime sounded, loaded in silence", 0x15, 0x22, 0x00, 0x00, Engine::Starts},
        {"saved and loaded while the engine runs", 0x15, 0x00, 0x1F, 0x00, Engine::GoesOn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run_on_own_board(board_of("280zzzap"));
        driver->doout(2, c.saved_out2);
        driver->doout(5, c.saved_out5);
        save_state_invaders();
        driver->doout(2, c.out2);
        driver->doout(5, c.out5);
        const Voice &engine = board_sound_voice(0), &chime = board_sound_voice(2);
        float mix[100] = {};
        board_sounds_mix(mix, 100);  // the voices have sounded a while

        load_state_invaders();
        const bool runs = c.engine != Engine::Stops;
        EXPECT_EQ(engine.sounding && !engine.releasing, runs);
        if (runs) {
            const Sound &high_gear = *board_of("280zzzap")->sounds[0].sound;
            EXPECT_NEAR(engine.pitch, high_gear.hz + (high_gear.to_hz - high_gear.hz) / 3, 0.01);  // 5 of 15
            EXPECT_EQ(engine.elapsed == 0, c.engine == Engine::Starts);
        }
        EXPECT_FALSE(chime.sounding && !chime.releasing) << "the chime of the machine before the load";
        // The game writes its latches again as they were saved: nothing starts anew.
        board_sounds_mix(mix, 100);
        driver->doout(2, c.saved_out2);
        driver->doout(5, c.saved_out5);
        EXPECT_EQ(engine.sounding && !engine.releasing, runs);
        EXPECT_NE(engine.elapsed, 0u);
        EXPECT_FALSE(chime.sounding && !chime.releasing) << "the loaded chime played again";
    }
}

// lupin3's own board has the common board's sound port, whose latch comes with the state too:
// the saucer's loop follows it, a base explosion it has clear stops, and nothing that plays once
// is played again.
TEST_F(OwnBoardState, TheCommonSoundPortOfAnOwnBoardComesWithTheState)
{
    use("lupin3", lupin3Rom);
    static char stand_ins[5];
    SAMPLE *const samples[] = {saucer, shot, basehit, invaderhit, bonus};
    static std::vector<std::string> events;
    static const auto named = [](SAMPLE *s) {
        const char *const names[] = {"saucer", "shot", "basehit", "invaderhit", "bonus"};
        return std::string(names[reinterpret_cast<char *>(s) - stand_ins]);
    };
    const auto saved_play = host_play_sample;
    const auto saved_stop = host_stop_sample;
    host_play_sample = [](SAMPLE *s, int, int, int, int loop) { events.push_back("play " + named(s) + (loop ? " looping" : "")); };
    host_stop_sample = [](SAMPLE *s) { events.push_back("stop " + named(s)); };
    SAMPLE **slots[] = {&saucer, &shot, &basehit, &invaderhit, &bonus};
    for (int i = 0; i < 5; i++)
        *slots[i] = reinterpret_cast<SAMPLE *>(&stand_ins[i]);
    sound_enable = 1;

    struct Case {
        const char *what;
        uint8_t saved, now;
        std::vector<std::string> events;  // of the load
    };
    const Case cases[] = {
        {"saved in silence, loaded under the saucer and a base explosion", 0x00, 0x05, {"stop saucer", "stop basehit"}},
        {"saved under the saucer and a shot, loaded in silence", 0x03, 0x00, {"play saucer looping"}},
        {"saved and loaded under the saucer", 0x01, 0x01, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        driver->doout(3, c.saved);
        save_state_invaders();
        driver->doout(3, c.now);
        events.clear();
        load_state_invaders();
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(bSound1, c.saved);
        // The game writes the port again as it was saved: nothing starts anew.
        events.clear();
        driver->doout(3, c.saved);
        EXPECT_EQ(events, std::vector<std::string>{});
    }
    sound_enable = 0;
    for (int i = 0; i < 5; i++)
        *slots[i] = samples[i];
    host_play_sample = saved_play;
    host_stop_sample = saved_stop;
}

}  // namespace
