// The emulated board end to end: the board test program (tests/e2e/boardtest) runs as the
// invaders ROM set under the real program.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "texts.h"
#include "wav_reader.h"
#include "zip_writer.h"

using namespace e2e;

namespace {

const Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kWhite{255, 255, 255};

enum Row { kRst1 = 30, kRst2 = 28, kPort1 = 22, kPort2 = 20, kPort4 = 12, kPresses = 10, kCoins = 8, kSound = 4 };

// Checks the parts of the picture that never change: the fixed pattern over the overlay zones
// and the sprite drawn through the shift register.
void expect_static_picture(const Image &img)
{
    ASSERT_EQ(img.width, 256);
    ASSERT_EQ(img.height, 256);
    // Byte row 0 fully lit: white patch, green band, white patch.
    for (int x = 0; x < 256; x++) {
        Rgb want = (x <= 15 || x >= 136) ? kWhite : kGreen;
        for (int y = 248; y <= 255; y++)
            ASSERT_EQ(img.at(x, y), want) << x << "," << y;
        // Byte row 1 holds 0x55: bits 0, 2, 4, 6 lit (rows 247, 245, 243, 241).
        ASSERT_EQ(img.at(x, 247), want) << x;
        ASSERT_EQ(img.at(x, 246), kBlack) << x;
    }
    // The bars at both edges, through the green, white, red and white zones.
    for (int x : {0, 3, 252, 255}) {
        for (int y = 0; y <= 239; y++) {
            Rgb want = y >= 192 ? kGreen : (y >= 32 && y <= 63) ? kRed : kWhite;
            ASSERT_EQ(img.at(x, y), want) << x << "," << y;
        }
    }
    ASSERT_EQ(img.at(4, 100), kBlack);
    // The sprite 0xB7 shifted by n: byte row 26 (screen rows 40-47) holds the low byte,
    // byte row 27 (rows 32-39) the high byte, in red.
    for (int n = 0; n < 8; n++) {
        const int word = 0xB7 << n;
        for (int bit = 0; bit < 16; bit++) {
            int y = bit < 8 ? 47 - bit : 39 - (bit - 8);
            Rgb want = (word >> bit) & 1 ? kRed : kBlack;
            ASSERT_EQ(img.at(64 + 8 * n + 1, y), want) << "amount " << n << " bit " << bit;
        }
    }
}

class BoardProgram : public ::testing::Test {
protected:
    void SetUp() override { program = install_board_program(dir, KAVREL_BOARDTEST_BIN); }

    static constexpr const char *kFiles[] = {"invaders.h", "invaders.g", "invaders.f", "invaders.e"};

    std::unique_ptr<Kavrel> start(std::vector<std::string> args = {"invaders"})
    {
        if (real_speed)
            args.push_back("-realspeed");
        auto k = std::make_unique<Kavrel>(dir, args, &x);
        EXPECT_TRUE(k->wait_window()) << k->output() << k->errors();
        return k;
    }

    static void quit(Kavrel &k)
    {
        k.hold_key("Escape");
        Exit e = k.wait(10000);
        EXPECT_TRUE(e.exited) << "signal " << e.signal << (e.timed_out ? " (timed out)" : "");
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(k.output(), kBanner);
    }

    // The board test program has booted: its picture is drawn, no key is held, and both
    // interrupt counters keep moving.
    static void expect_running_program(Kavrel &k)
    {
        Image img = wait_screen(k, [](const Image &i) { return bit_display(i, kPort1) == 0x81; });
        expect_static_picture(img);
        EXPECT_EQ(bit_display(img, kPort1), 0x81);
        EXPECT_EQ(bit_display(img, kPort2), 0x00);
        EXPECT_EQ(bit_display(img, kPort4), 0x81);
        EXPECT_EQ(bit_display(img, kPresses), 0x00);
        const int rst1 = bit_display(img, kRst1), rst2 = bit_display(img, kRst2);
        Image later = wait_screen(k, [&](const Image &i) {
            return bit_display(i, kRst1) != rst1 && bit_display(i, kRst2) != rst2;
        });
        EXPECT_NE(bit_display(later, kRst1), rst1);
        EXPECT_NE(bit_display(later, kRst2), rst2);
    }

    // The system keys, run as fast as the host allows or, with real_speed, at the arcade
    // machine's pace, where the program reads the window's input itself once a frame.
    void f12_writes_a_snapshot_of_the_picture();
    void f5_saves_and_f6_restores_the_machine();
    void p_freezes_the_picture_until_another_key();
    void the_key_that_ends_a_pause_only_resumes();

    XServer x;
    WorkDir dir;
    std::string program;  // the four ROM images, 0x2000 bytes
    bool real_speed = false;  // every start adds "-realspeed"
};

TEST_F(BoardProgram, BootsDrawsAndTakesInterruptsOnBothVectors)
{
    auto k = start();
    expect_running_program(*k);
    quit(*k);
}

// The same program kept as people keep ROM sets: zipped as roms/invaders.zip with lower-case
// members and no roms/invaders/ folder, or as loose files with upper-case names.
TEST_F(BoardProgram, BootsFromAZipArchiveAndFromUpperCaseFiles)
{
    for (bool zipped : {true, false}) {
        SCOPED_TRACE(zipped ? "roms/invaders.zip" : "upper-case files");
        std::filesystem::remove_all(dir.path() + "/roms");
        std::vector<ZipMember> members;
        for (int i = 0; i < 4; i++) {
            const std::string image = program.substr(i * 0x800, 0x800);
            std::string upper = kFiles[i];
            for (char &c : upper)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            if (zipped)
                members.push_back({kFiles[i], image});
            else
                dir.write("roms/invaders/" + upper, image);
        }
        if (zipped)
            write_zip(dir.path() + "/roms/invaders.zip", members);
        ASSERT_EQ(dir.exists("roms/invaders"), !zipped);
        ASSERT_FALSE(dir.exists("roms/invaders/invaders.h"));

        auto k = start();
        expect_running_program(*k);
        quit(*k);
    }
}

TEST_F(BoardProgram, GameKeysReachTheInputPorts)
{
    auto k = start();
    struct Case {
        const char *keysym;
        int port1, port2, port4;
    };
    const Case cases[] = {
        {"1", 0x85, 0x00, 0x85},     {"3", 0x80, 0x00, 0x80},    {"space", 0x91, 0x10, 0x91},
        {"Left", 0xA1, 0x20, 0xC1},  {"Right", 0xC1, 0x40, 0xA1}, {"t", 0x81, 0x04, 0x81},
        {"g", 0x81, 0x00, 0x89},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keysym);
        k->key_down(c.keysym);
        Image held = wait_screen(*k, [&](const Image &i) {
            return bit_display(i, kPort1) == c.port1 && bit_display(i, kPort2) == c.port2 && bit_display(i, kPort4) == c.port4;
        });
        k->key_up(c.keysym);
        EXPECT_EQ(bit_display(held, kPort1), c.port1);
        EXPECT_EQ(bit_display(held, kPort2), c.port2);
        EXPECT_EQ(bit_display(held, kPort4), c.port4);
        Image released = wait_screen(*k, [](const Image &i) {
            return bit_display(i, kPort1) == 0x81 && bit_display(i, kPort2) == 0 && bit_display(i, kPort4) == 0x81;
        });
        EXPECT_EQ(bit_display(released, kPort1), 0x81);
    }
    // The one press of 1 above was counted once.
    EXPECT_EQ(bit_display(k->screenshot(), kPresses), 1);
    quit(*k);
}

// A bare tap (xdotool key), far shorter than a frame, is seen by the game: each tap of 3 is a
// coin, each tap of 1 a press of the start button, at the machine's own pace and as fast as the
// host allows.
TEST_F(BoardProgram, ABareTapIsSeenByTheGame)
{
    for (bool realspeed : {true, false}) {
        SCOPED_TRACE(realspeed ? "-realspeed" : "as fast as the host allows");
        auto k = realspeed ? start({"invaders", "-realspeed"}) : start();
        ASSERT_EQ(bit_display(wait_screen(*k, [](const Image &i) { return bit_display(i, kPort1) == 0x81; }), kCoins), 0);
        for (int n = 1; n <= 3; n++) {
            k->tap_key("3");
            auto coins = [n](const Image &i) { return bit_display(i, kCoins) == n; };
            EXPECT_EQ(bit_display(wait_screen(*k, coins), kCoins), n) << k->errors();
            sleep_ms(100);
        }
        k->tap_key("1");
        EXPECT_EQ(bit_display(wait_screen(*k, [](const Image &i) { return bit_display(i, kPresses) == 1; }), kPresses), 1);
        sleep_ms(300);
        const Image after = k->screenshot();
        EXPECT_EQ(bit_display(after, kCoins), 3);  // each tap counted once
        EXPECT_EQ(bit_display(after, kPresses), 1);
        quit(*k);
    }
}

void BoardProgram::f12_writes_a_snapshot_of_the_picture()
{
    auto k = start();
    wait_screen(*k, [](const Image &i) { return bit_display(i, kPort1) == 0x81; });
    // Held for a second: one snapshot. Pressed again: the next.
    k->hold_key("F12", 1000);
    for (int i = 0; i < 100 && !dir.exists("snap0000.bmp"); i++)
        sleep_ms(50);
    sleep_ms(300);  // let the file be written out
    EXPECT_EQ(dir.list("snap"), std::vector<std::string>{"snap0000.bmp"});
    k->hold_key("F12");
    for (int i = 0; i < 100 && !dir.exists("snap0001.bmp"); i++)
        sleep_ms(50);
    sleep_ms(300);
    quit(*k);
    EXPECT_EQ(dir.list("snap"), (std::vector<std::string>{"snap0000.bmp", "snap0001.bmp"}));
    ASSERT_TRUE(dir.exists("snap0000.bmp"));
    Image snap = load_image(dir.path() + "/snap0000.bmp");
    expect_static_picture(snap);
    EXPECT_EQ(bit_display(snap, kPort1), 0x81);
    EXPECT_EQ(bit_display(snap, kPort4), 0x81);
    // An 8-bit BMP with a palette.
    std::string header = dir.read("snap0000.bmp").substr(0, 30);
    ASSERT_EQ(header.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(header[28]), 8);
}

TEST_F(BoardProgram, F12WritesASnapshotOfThePicture)
{
    f12_writes_a_snapshot_of_the_picture();
}

TEST_F(BoardProgram, F12WritesASnapshotOfThePictureAtRealSpeed)
{
    real_speed = true;
    f12_writes_a_snapshot_of_the_picture();
}

void BoardProgram::f5_saves_and_f6_restores_the_machine()
{
    auto k = start();
    wait_screen(*k, [](const Image &i) { return bit_display(i, kPort1) == 0x81; });
    k->hold_key("1");
    EXPECT_EQ(bit_display(wait_screen(*k, [](const Image &i) { return bit_display(i, kPresses) == 1; }), kPresses), 1);

    k->hold_key("F5");
    for (int i = 0; i < 100 && dir.size("kavrel.sav") != 8254; i++)
        sleep_ms(50);
    EXPECT_EQ(dir.size("kavrel.sav"), 8254);

    k->hold_key("1");
    EXPECT_EQ(bit_display(wait_screen(*k, [](const Image &i) { return bit_display(i, kPresses) == 2; }), kPresses), 2);

    k->hold_key("F6");
    Image restored = wait_screen(*k, [](const Image &i) { return bit_display(i, kPresses) == 1; });
    EXPECT_EQ(bit_display(restored, kPresses), 1);
    expect_static_picture(restored);
    quit(*k);
}

TEST_F(BoardProgram, F5SavesAndF6RestoresTheMachine)
{
    f5_saves_and_f6_restores_the_machine();
}

TEST_F(BoardProgram, F5SavesAndF6RestoresTheMachineAtRealSpeed)
{
    real_speed = true;
    f5_saves_and_f6_restores_the_machine();
}

void BoardProgram::p_freezes_the_picture_until_another_key()
{
    auto k = start();
    Image before = wait_screen(*k, [](const Image &i) { return bit_display(i, kPort1) == 0x81; });
    // The picture is alive before the pause...
    const int rst1 = bit_display(before, kRst1);
    ASSERT_NE(bit_display(wait_screen(*k, [&](const Image &i) { return bit_display(i, kRst1) != rst1; }), kRst1), rst1);
    EXPECT_EQ(paused_pixels(before), 0);

    k->hold_key("p");
    Image paused = wait_screen(*k, [](const Image &i) { return paused_pixels(i) > 40; });
    EXPECT_GT(paused_pixels(paused), 40);
    // ...and stands still during it.
    sleep_ms(400);
    Image still = k->screenshot();
    EXPECT_TRUE(still.same_pixels(paused));

    k->hold_key("a");
    Image resumed = wait_screen(*k, [](const Image &i) { return paused_pixels(i) == 0; });
    EXPECT_EQ(paused_pixels(resumed), 0);
    expect_static_picture(resumed);
    const int frozen = bit_display(resumed, kRst1);
    EXPECT_NE(bit_display(wait_screen(*k, [&](const Image &i) { return bit_display(i, kRst1) != frozen; }), kRst1), frozen);
    quit(*k);
}

TEST_F(BoardProgram, PFreezesThePictureUntilAnotherKey)
{
    p_freezes_the_picture_until_another_key();
}

TEST_F(BoardProgram, PFreezesThePictureUntilAnotherKeyAtRealSpeed)
{
    real_speed = true;
    p_freezes_the_picture_until_another_key();
}

// The key that ends a pause only resumes: held on, F12 takes no snapshot, F5 saves nothing and
// Escape does not quit; pressed anew, each acts.
void BoardProgram::the_key_that_ends_a_pause_only_resumes()
{
    auto k = start();
    wait_screen(*k, [](const Image &i) { return bit_display(i, kPort1) == 0x81; });
    for (const char *resume : {"F12", "F5", "Escape"}) {
        SCOPED_TRACE(resume);
        k->hold_key("p");
        Image paused = wait_screen(*k, [](const Image &i) { return paused_pixels(i) > 40; });
        ASSERT_GT(paused_pixels(paused), 40);
        k->hold_key(resume, 600);
        Image resumed = wait_screen(*k, [](const Image &i) { return paused_pixels(i) == 0; });
        EXPECT_EQ(paused_pixels(resumed), 0);
        const int rst1 = bit_display(resumed, kRst1);
        EXPECT_NE(bit_display(wait_screen(*k, [&](const Image &i) { return bit_display(i, kRst1) != rst1; }), kRst1),
                  rst1);
        ASSERT_TRUE(k->running());
        EXPECT_TRUE(dir.list("snap").empty());
        EXPECT_FALSE(dir.exists("kavrel.sav"));
    }
    EXPECT_EQ(k->output(), "");
    k->hold_key("F12");
    for (int i = 0; i < 100 && !dir.exists("snap0000.bmp"); i++)
        sleep_ms(50);
    EXPECT_EQ(dir.list("snap"), std::vector<std::string>{"snap0000.bmp"});

    // A game's key that ends a pause only resumes too: Space held on does not fire (port 1
    // stays at rest) until it is let go and pressed anew.
    k->hold_key("p");
    ASSERT_GT(paused_pixels(wait_screen(*k, [](const Image &i) { return paused_pixels(i) > 40; })), 40);
    k->key_down("space");
    const Image resumed = wait_screen(*k, [](const Image &i) { return paused_pixels(i) == 0; });
    EXPECT_EQ(paused_pixels(resumed), 0);
    sleep_ms(300);
    EXPECT_EQ(bit_display(k->screenshot(), kPort1), 0x81);
    k->key_up("space");
    sleep_ms(100);
    k->key_down("space");
    EXPECT_EQ(bit_display(wait_screen(*k, [](const Image &i) { return bit_display(i, kPort1) == 0x91; }), kPort1), 0x91);
    k->key_up("space");
    quit(*k);
}

TEST_F(BoardProgram, TheKeyThatEndsAPauseOnlyResumes)
{
    the_key_that_ends_a_pause_only_resumes();
}

TEST_F(BoardProgram, TheKeyThatEndsAPauseOnlyResumesAtRealSpeed)
{
    real_speed = true;
    the_key_that_ends_a_pause_only_resumes();
}

TEST_F(BoardProgram, SoundWithOurSamplesAndWithoutAny)
{
    for (bool samples : {true, false}) {
        SCOPED_TRACE(samples ? "samples present" : "samples missing");
        if (samples)
            for (const char *f : {"0.wav", "1.wav", "2.wav", "3.wav", "9.wav"})
                dir.copy_in(std::string(KAVREL_BUILD_DIR) + "/samples/invaders/" + f,
                            std::string("samples/invaders/") + f);
        else
            std::filesystem::remove_all(dir.path() + "/samples");
        auto k = start({"invaders", "-sound"});
        // Let the program step the sound port for a while.
        Image img = wait_screen(*k, [](const Image &i) { return bit_display(i, kSound) != 0x01; }, 8000);
        ASSERT_TRUE(k->running()) << k->output() << k->errors();
        expect_static_picture(img);
        quit(*k);
    }
}

// Sample files far larger than any sound (sparse files of 1 GB and 4 GB) are silent like
// missing ones: they are not read, so the game starts as it does without them and does not take
// the memory they would.
TEST_F(BoardProgram, HugeSampleFilesAreSilentAndNotRead)
{
    for (const char *f : {"1.wav", "3.wav", "9.wav"})
        dir.copy_in(std::string(KAVREL_BUILD_DIR) + "/samples/invaders/" + f, std::string("samples/invaders/") + f);
    for (auto [f, size] : {std::pair{"0.wav", uintmax_t{1} << 30}, std::pair{"2.wav", uintmax_t{4} << 30}}) {
        dir.write(std::string("samples/invaders/") + f, "");
        std::filesystem::resize_file(dir.path() + "/samples/invaders/" + f, size);
    }
    const auto started = std::chrono::steady_clock::now();
    auto k = start({"invaders", "-sound"});
    Image img = wait_screen(*k, [](const Image &i) { return bit_display(i, kPort1) == 0x81; });
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    const long peak = peak_memory_kib(k->pid());
    printf("with samples of 1 GB and 4 GB: picture up after %lld ms, peak memory %ld KiB\n",
           static_cast<long long>(ms), peak);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 200 * 1024) << "KiB: the large samples were read";
    expect_static_picture(img);
    quit(*k);
}

// A tmpfs mounted over a working directory of its own for one test (which needs root), with
// the board test program installed in it, unmounted at the end.
class SmallWorkDir {
public:
    explicit SmallWorkDir(const char *size)
    {
        options_ = std::string("size=") + size;
        mounted_ = mount("tmpfs", dir.path().c_str(), "tmpfs", 0, options_.c_str()) == 0;
        if (mounted_)
            install_board_program(dir, KAVREL_BOARDTEST_BIN);
    }
    ~SmallWorkDir()
    {
        if (mounted_)
            umount2(dir.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    bool make_read_only()
    {
        return mount("tmpfs", dir.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
    }
    WorkDir dir;

private:
    std::string options_;
    bool mounted_ = false;
};

// A snapshot that cannot be written, on a full disk and on a read-only one, leaves no file at
// all, cut or empty; it says why in one line, and the game goes on.
TEST_F(BoardProgram, FailingSnapshotsLeaveNoFileAndSayWhy)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    SmallWorkDir small("32k");  // the ROM images take 4 pages of 8; a snapshot takes 17
    if (!small.mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    Kavrel k(small.dir, {"invaders"}, &x);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    wait_screen(k, [](const Image &i) { return bit_display(i, kPort1) == 0x81; });
    std::string lines;
    for (const char *reason : {"No space left on device", "Read-only file system"}) {
        SCOPED_TRACE(reason);
        if (std::string(reason) == "Read-only file system") {
            ASSERT_TRUE(small.make_read_only());
        }
        const std::string line = std::string("Unable to save the snapshot 'snap0000.bmp': ") + reason + ".\r\n";
        const size_t before = k.output().size();
        k.hold_key("F12", 1500);
        for (int i = 0; i < 100 && k.output().size() == before; i++)
            sleep_ms(50);
        sleep_ms(300);
        // Held for a second and a half: one snapshot tried, one line.
        const std::string said = k.output().substr(before);
        EXPECT_EQ(said, line);
        lines += said;
        EXPECT_TRUE(small.dir.list("snap").empty()) << small.dir.list("snap").front();
        const int rst1 = bit_display(k.screenshot(), kRst1);
        Image later = wait_screen(k, [&](const Image &i) { return bit_display(i, kRst1) != rst1; });
        EXPECT_NE(bit_display(later, kRst1), rst1) << "the game stopped";
        sleep_ms(1100);  // past this line's second
    }
    k.hold_key("Escape");
    Exit e = k.wait(10000);
    EXPECT_TRUE(e.exited) << "signal " << e.signal << (e.timed_out ? " (timed out)" : "");
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(k.output(), lines + kBanner);
}

// A file-size limit (ulimit -f) is met as a full disk is: the recording stops with its line and
// keeps a valid file, the frame log ends, a state save and a snapshot fail with their lines and
// leave no file, cut or unfinished, and the game goes on until Escape.
TEST_F(BoardProgram, AFileSizeLimitIsMetAsAFullDiskIs)
{
    constexpr rlim_t kLimit = 4096;  // a header and two frames of sound; less than a state or a snapshot
    rlimit ours;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &ours), 0);
    ASSERT_GE(ours.rlim_max, kLimit);
    // The program inherits the limit; this process holds it only while starting the program.
    rlimit limited = ours;
    limited.rlim_cur = kLimit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Kavrel k(dir, {"invaders", "-wavwrite", "sound.wav", "-framelog", "frames.log"}, &x);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &ours), 0);
    ASSERT_TRUE(k.wait_window()) << k.output() << k.errors();
    wait_screen(k, [](const Image &i) { return bit_display(i, kPort1) == 0x81; });

    struct Step {
        const char *key;  // nullptr: none, the recording meets the limit by itself
        std::string line;
    };
    const Step steps[] = {
        {nullptr, "Unable to write the sound file 'sound.wav': File too large; the recording stops here.\r\n"},
        {"F5", "Unable to save the state in 'kavrel.sav': File too large.\r\n"},
        {"F12", "Unable to save the snapshot 'snap0000.bmp': File too large.\r\n"},
    };
    std::string lines;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.line);
        const size_t before = lines.size();
        if (step.key)
            k.hold_key(step.key);
        for (int i = 0; i < 100 && k.output().size() == before; i++)
            sleep_ms(50);
        EXPECT_EQ(k.output().substr(before), step.line);
        lines += step.line;
        const int rst1 = bit_display(k.screenshot(), kRst1);
        Image later = wait_screen(k, [&](const Image &i) { return bit_display(i, kRst1) != rst1; });
        EXPECT_NE(bit_display(later, kRst1), rst1) << "the game stopped";
    }
    EXPECT_EQ(dir.list("kavrel.sav"), std::vector<std::string>{});
    EXPECT_EQ(dir.list("snap"), std::vector<std::string>{});
    k.hold_key("Escape");
    const Exit e = k.wait(10000);
    EXPECT_TRUE(e.exited) << "signal " << e.signal << (e.timed_out ? " (timed out)" : "");
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(k.output(), lines + kBanner);

    const WavContents wav = read_wav(dir.read("sound.wav"), 44100);
    EXPECT_EQ(wav.problem, "");
    EXPECT_GE(wav.samples.size(), 740u) << "a frame of sound at least";
    EXPECT_GT(dir.size("frames.log"), 0);
    EXPECT_LE(dir.size("frames.log"), static_cast<long>(kLimit));
}

// ---- State files made by the test ----

// A state in which the machine idles in work RAM with interrupts off (JP 0x2100 at 0x2100,
// SP 0x2400), over a picture of its own in video memory 0x2400-0x3FFF.
std::string idle_state(const std::string &reserved)
{
    std::string s(8192, '\0');
    s[0x100] = '\xC3';
    s[0x102] = '\x21';
    for (int i = 0x400; i < 0x2000; i++)
        s[i] = static_cast<char>((i * 7) ^ ((i >> 5) * 13));
    std::string regs(26, '\0');
    regs[13] = '\x21';  // PC 0x2100
    regs[15] = '\x24';  // SP 0x2400
    return s + regs + reserved;
}

std::string named(const std::string &game)
{
    return game + std::string(36 - game.size(), '\0');
}

// Pixels that differ from what the idle state's video memory shows under the overlay. Columns
// 224-255 (0x4000-0x43FF) are not part of a state: they keep what the board program drew there,
// byte row 0 full, byte row 1 0x55, and the bars in columns 252-255.
int differences_from(const Image &img, const std::string &state)
{
    if (img.width != 256 || img.height != 256)
        return -1;
    int n = 0;
    for (int x = 0; x < 256; x++) {
        for (int y = 0; y < 256; y++) {
            const int row = (255 - y) / 8;
            uint8_t value;
            if (x < 224)
                value = static_cast<uint8_t>(state[0x400 + 32 * x + row]);
            else
                value = row == 0 ? 0xFF : row == 1 ? 0x55 : x >= 252 ? 0xFF : 0x00;
            Rgb want = kBlack;
            if ((value >> ((255 - y) % 8)) & 1)
                want = (y >= 32 && y <= 63)                  ? kRed
                       : (y >= 240 && (x <= 15 || x >= 136)) ? kWhite
                       : y >= 192                            ? kGreen
                                                             : kWhite;
            n += !(img.at(x, y) == want);
        }
    }
    return n;
}

// F6 shows the loaded machine's picture at once, not the old one until the game redraws it
// (this state's machine never draws); F5 then writes that machine back, naming its game.
TEST_F(BoardProgram, F6ShowsTheLoadedPictureAndF5SavesThatMachineBack)
{
    auto k = start();
    wait_screen(*k, [](const Image &i) { return bit_display(i, kPort1) == 0x81; });
    const std::string state = idle_state(std::string(36, '\0'));  // from before states named a game
    dir.write("kavrel.sav", state);
    k->hold_key("F6");
    Image loaded = wait_screen(*k, [&](const Image &i) { return differences_from(i, state) == 0; });
    EXPECT_EQ(differences_from(loaded, state), 0);

    std::filesystem::remove(dir.path() + "/kavrel.sav");
    k->hold_key("F5");
    for (int i = 0; i < 100 && dir.size("kavrel.sav") != 8254; i++)
        sleep_ms(50);
    const std::string saved = dir.read("kavrel.sav");
    ASSERT_EQ(saved.size(), 8254u);
    EXPECT_TRUE(saved.compare(0, 8218, state, 0, 8218) == 0);
    EXPECT_EQ(saved.substr(8218), named("invaders"));
    quit(*k);
}

// State keys that cannot do their work say why in one line, and the game goes on as it was.
TEST_F(BoardProgram, FailingStateKeysSayWhyAndTheGameGoesOn)
{
    const std::string cannot_load = "Unable to load the state from 'kavrel.sav': ";
    struct Case {
        const char *what;
        std::function<void(const WorkDir &)> make;
        const char *key;
        std::string line;
    };
    const Case cases[] = {
        {"another game's state", [](const WorkDir &d) { d.write("kavrel.sav", idle_state(named("sitv"))); }, "F6",
         "The state in 'kavrel.sav' belongs to another game (sitv); not loaded.\r\n"},
        {"a FIFO", [](const WorkDir &d) { ASSERT_EQ(mkfifo((d.path() + "/kavrel.sav").c_str(), 0644), 0); },
         "F6", cannot_load + "Not a regular file.\r\n"},
        {"a short file", [](const WorkDir &d) { d.write("kavrel.sav", std::string(100, 'x')); }, "F6",
         cannot_load + "100 bytes instead of 8254.\r\n"},
        {"a directory in the way", [](const WorkDir &d) { d.write("kavrel.sav/older", "x"); }, "F5",
         "Unable to save the state in 'kavrel.sav': Is a directory.\r\n"},
    };
    auto k = start();
    wait_screen(*k, [](const Image &i) { return bit_display(i, kPort1) == 0x81; });
    std::string lines;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.path() + "/kavrel.sav");
        c.make(dir);
        const size_t before = k->output().size();
        k->hold_key(c.key);
        for (int i = 0; i < 100 && k->output().size() == before; i++)
            sleep_ms(50);
        // One line per second at most; the key was held for a fraction of one.
        EXPECT_EQ(k->output().substr(before), c.line);
        lines += c.line;
        const int rst1 = bit_display(k->screenshot(), kRst1);
        Image later = wait_screen(*k, [&](const Image &i) { return bit_display(i, kRst1) != rst1; });
        EXPECT_NE(bit_display(later, kRst1), rst1);
        expect_static_picture(later);
        sleep_ms(1100);  // past this line's second
    }
    k->hold_key("Escape");
    Exit e = k->wait(10000);
    EXPECT_TRUE(e.exited) << "signal " << e.signal << (e.timed_out ? " (timed out)" : "");
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(k->output(), lines + kBanner);
}

}  // namespace
