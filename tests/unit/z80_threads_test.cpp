// The host-timer pattern: a second thread raises interrupt requests every few milliseconds
// while the core runs, as the board's tick handler does from the timer. Run under
// ThreadSanitizer by the sanitizer build.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "z80_machine.h"

namespace {

// What a board's tick handler does: mark a request and flip the vector toggle.
void host_tick()
{
    IFlag.store(1);
    IType.fetch_xor(1);
}

TEST(Z80Threads, TimerThreadRaisesRequestsWhileTheCoreRuns)
{
    Z80Machine m;
    m.logging = false;
    m.access_limit = UINT64_MAX;  // runs until the timer thread stops it
    m.load(0x0100, {0xED, 0x56,         // IM 1
                    0xFB,               // EI
                    0x21, 0x00, 0x40,   // LD HL,4000h
                    0x34,               // loop: INC (HL)
                    0x18, 0xFD});       // JR loop
    m.load(0x0038, {0xE5,               // PUSH HL
                    0x2A, 0x00, 0x50,   // LD HL,(5000h)
                    0x23,               // INC HL
                    0x22, 0x00, 0x50,   // LD (5000h),HL
                    0xE1,               // POP HL
                    0xFB,               // EI
                    0xED, 0x4D});       // RETI
    std::atomic<bool> stop{false};
    m.on_nmi = [&] {
        host_tick();  // the core's own tick calls the same handler
        if (stop.load())
            CPURunning = 0;
    };
    m.on_interrupt = [&] { m.vectors = {0x00FF}; };
    uint8_t itype_before = IType.load();

    int timer_ticks = 0;
    std::thread timer([&] {
        for (int i = 0; i < 40; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            host_tick();
            timer_ticks++;
        }
        stop.store(true);
    });
    Z80(m.regs);
    timer.join();

    int served = m.mem[0x5000] | m.mem[0x5001] << 8;
    EXPECT_GT(served, 0);  // requests were accepted and served
    EXPECT_GE(m.interrupt_calls, served);
    EXPECT_EQ(R.IFF & IFF_MODE1, IFF_MODE1);
    // Every flip is one atomic read-modify-write: none is lost between the two threads.
    EXPECT_EQ(IType.load(), itype_before ^ ((timer_ticks + m.nmi_calls) & 1));
    IType = itype_before;
}

}  // namespace

namespace {

// A request raised by another thread is seen while the core runs straight through direct
// memory, with no driver operation to return from and no tick or clock event due for a long
// time (the tick, should it come first, ends the run without the request served).
TEST(Z80Threads, ARequestFromAnotherThreadIsSeenWithoutATickOrADriverCall)
{
    for (bool cycles : {false, true}) {
        SCOPED_TRACE(cycles ? "Z80Cycles" : "Z80");
        Z80Machine m;
        m.load(0x0100, {0x18, 0xFE});  // JR $
        Z80Memory memory{};
        for (int page = 0; page < 256; page++)
            memory.read[page] = memory.write[page] = m.mem.data() + page * 256;
        IPeriod = 50'000'000;
        std::atomic<bool> served{false}, ended{false};
        m.on_interrupt = [&] {
            served.store(true);
            CPURunning = 0;
        };
        m.on_nmi = [] { CPURunning = 0; };
        // Requests raised before the run starts are dropped at entry, so keep raising them.
        std::thread timer([&] {
            while (!ended.load()) {
                IFlag.store(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        if (cycles)
            Z80Cycles(m.regs, 2'000'000'000, [] {
                CPURunning = 0;
                return 1;
            }, &memory);
        else
            Z80(m.regs, &memory);
        ended.store(true);
        timer.join();
        EXPECT_TRUE(served.load());
        EXPECT_EQ(m.nmi_calls, 0);
    }
}

}  // namespace
