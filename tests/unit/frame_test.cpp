// The board at real speed: the frame clock's interrupt schedule on the cycle-counting core,
// the pacing of frames to the host clock, and what a state load and a pause do to them.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/driver.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/frame.h"
#include "drivers/8080bw/state.h"
#include "fake_clock.h"
#include "host/msdos.h"
#include "host/options.h"
#include "support.h"
#include "z80_machine.h"

namespace {

constexpr int64_t kStart = 1'000 * kSecond;

int64_t frames_later(int64_t base, int64_t frames)
{
    return base + frames * kFrameNanosTimes39 / 39;
}

// The frame clock as the core's clock event, keeping count of the cycles it has scheduled.
int64_t scheduled = 0;
int32_t counted_frame_event()
{
    const int32_t n = frame_event();
    scheduled += n;
    return n;
}

// Cycles run since the frame clock was started.
int64_t elapsed()
{
    return scheduled - ICount;
}

class FrameClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_allegro_state();  // no system key held: the polls only return the vector
        host_options = HostOptions{};
        host_options.realspeed = true;
        // The machine's memory is all NOPs (4 cycles each), so every poll comes right at the
        // cycle where its request was raised.
        m.regs.SP.W = 0x2000;
        m.logging = false;
        m.on_interrupt = [this] {
            const uint16_t vector = interrupt_invaders();
            m.vectors.push_back(vector);
            polls.emplace_back(elapsed(), vector);
        };
    }
    void TearDown() override { host_options = HostOptions{}; }

    void run()
    {
        scheduled = frame_restart();
        Z80Cycles(m.regs, static_cast<int32_t>(scheduled), counted_frame_event);
    }

    FakeClock clock{kStart};
    Z80Machine m;
    std::vector<std::pair<int64_t, uint16_t>> polls;  // cycle of each poll, vector answered
};

TEST_F(FrameClock, RaisesRst1AtLine96AndRst2AtLine224EveryFrameAndPacesEachFrame)
{
    clock.on_sleep = [](int frames) {
        if (frames == 3)
            CPURunning = 0;
    };
    run();

    std::vector<std::pair<int64_t, uint16_t>> expected;
    for (int64_t frame = 0; frame < 3; frame++) {
        expected.emplace_back(frame * 33536 + 12288, 0x0008);
        expected.emplace_back(frame * 33536 + 28672, 0x0010);
    }
    EXPECT_EQ(polls, expected);  // interrupts disabled: each request polled once, none taken
    EXPECT_EQ(elapsed(), 3 * 33536);
    EXPECT_EQ(clock.sleeps, (std::vector<int64_t>{frames_later(kStart, 1), frames_later(kStart, 2),
                                                  frames_later(kStart, 3)}));
}

TEST_F(FrameClock, AHeldRequestIsServedAtEiWithTheLatestLine)
{
    // EI after 7500 NOPs (30,000 cycles): past both lines of the first frame.
    m.mem[Z80Machine::ORIGIN + 7500] = 0xFB;
    m.mem[0x0010] = 0xED;  // the RST 2 handler ends the run
    m.mem[0x0011] = 0xFE;
    m.on_patch = [](Z80Regs *) { CPURunning = 0; };
    run();

    ASSERT_EQ(polls.size(), 2u);
    EXPECT_EQ(R.PC.W, 0x0012);
    EXPECT_EQ(m.mem[0x1FFE] | m.mem[0x1FFF] << 8, Z80Machine::ORIGIN + 7501);
    EXPECT_EQ(elapsed(), 30000 + 4 + 11 + 8);  // EI, the RST on the bus, ED FE
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST(FramePacing, SleepsUntilEachFrameIsDue)
{
    FakeClock clock{kStart};
    frame_restart();
    for (int i = 0; i < 5; i++) {
        clock.now += 3 * kMillisecond;  // the emulation of a frame takes a little time
        frame_pace();
    }
    std::vector<int64_t> due;
    for (int frame = 1; frame <= 5; frame++)
        due.push_back(frames_later(kStart, frame));
    EXPECT_EQ(clock.sleeps, due);
    // 59.54 frames a second.
    EXPECT_NEAR(1e9 / static_cast<double>(due[1] - due[0]), 59.54, 0.005);
}

TEST(FramePacing, ALittleLateKeepsTheSchedule)
{
    FakeClock clock{kStart};
    frame_restart();
    clock.now = frames_later(kStart, 1) + 5 * kMillisecond;  // the first frame ends late
    frame_pace();
    EXPECT_TRUE(clock.sleeps.empty());
    frame_pace();  // the second is due where it always was
    EXPECT_EQ(clock.sleeps, std::vector<int64_t>{frames_later(kStart, 2)});
}

TEST(FramePacing, FallingBehindStartsAfreshInsteadOfRacing)
{
    FakeClock clock{kStart};
    frame_restart();
    frame_pace();
    // A stall of half a second (a loaded machine, a pause, a debugger).
    const int64_t stalled = clock.now + 500 * kMillisecond;
    clock.now = stalled;
    frame_pace();
    ASSERT_EQ(clock.sleeps.size(), 1u);  // this frame is late and does not sleep...
    for (int i = 0; i < 3; i++)
        frame_pace();  // ...but the next ones keep the pace from the stall on: no burst
    EXPECT_EQ(clock.sleeps, (std::vector<int64_t>{frames_later(kStart, 1), frames_later(stalled, 1),
                                                  frames_later(stalled, 2), frames_later(stalled, 3)}));
}

TEST(FramePacing, AStateLoadStartsTheFrameAfresh)
{
    TempDir dir(true);
    FakeClock clock{kStart};
    host_options = HostOptions{};
    host_options.realspeed = true;
    RAM = static_cast<uint8_t *>(calloc(0x10000, 1));
    Driver board{};
    board.wrmem = wrmem_invaders;  // the load redraws the picture through it
    Driver *saved_driver = driver;
    driver = &board;
    dir.write("kavrel.sav", std::string(kStateFileSize, '\0'));

    frame_restart();
    clock.now += 10 * kSecond;
    ICount = 5;
    IHeld = 0x0008;
    load_state_invaders();
    EXPECT_EQ(ICount, kMidScreenCycle);  // RST 1 is the next request, a whole line 96 away
    EXPECT_EQ(IHeld, VECTOR_NONE);
    EXPECT_EQ(frame_due(), frames_later(clock.now, 1));

    driver = saved_driver;
    free(RAM);
    RAM = nullptr;
    host_options = HostOptions{};
}

}  // namespace
