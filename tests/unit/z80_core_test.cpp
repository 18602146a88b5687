// The Z80 core's frame: register layout, flag tables, reset, the loop's tick, interrupt
// acceptance in every mode, HALT and the run flag.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "z80_machine.h"

namespace {

TEST(Z80Regs, ByteLayoutIsLowByteFirstWithoutGaps)
{
    Z80Regs r{};
    r.AF.W = 0x0201;
    r.BC.W = 0x0403;
    r.DE.W = 0x0605;
    r.HL.W = 0x0807;
    r.IX.W = 0x0A09;
    r.IY.W = 0x0C0B;
    r.PC.W = 0x0E0D;
    r.SP.W = 0x100F;
    r.AFalt.W = 0x1211;
    r.BCalt.W = 0x1413;
    r.DEalt.W = 0x1615;
    r.HLalt.W = 0x1817;
    r.IFF = 0x19;
    r.I = 0x1A;
    uint8_t bytes[26];
    memcpy(bytes, &r, sizeof bytes);
    for (int i = 0; i < 26; i++)
        EXPECT_EQ(bytes[i], i + 1) << "byte " << i;

    // The single registers are the halves of the pairs: F A C B E D L H.
    EXPECT_EQ(r.AF.B.l, 0x01);
    EXPECT_EQ(r.AF.B.h, 0x02);
    EXPECT_EQ(r.HL.B.h, 0x08);
    r.BC.B.h = 0xAB;
    r.IX.B.l = 0xCD;
    EXPECT_EQ(r.BC.W, 0xAB03);
    EXPECT_EQ(r.IX.W, 0x0ACD);
}

TEST(Z80Tables, ParityZeroAndSignForEveryByte)
{
    for (int v = 0; v < 256; v++) {
        uint8_t p = (__builtin_popcount(v) % 2 == 0) ? 0x04 : 0x00;
        uint8_t zs = (v == 0 ? 0x40 : 0) | (v & 0x80);
        EXPECT_EQ(PTable[v], p) << v;
        EXPECT_EQ(ZSTable[v], zs) << v;
        EXPECT_EQ(PZSTable[v], p | zs) << v;
    }
    EXPECT_EQ(PZSTable[0x00], 0x44);
    EXPECT_EQ(PZSTable[0xFF], 0x84);
}

TEST(Z80Reset, ResetStateTouchesOnlyTheRecord)
{
    Z80Regs r;
    memset(&r, 0xA5, sizeof r);
    Z80Regs before_R = R;
    int32_t before_count = ICount;
    ResetZ80(&r);
    uint8_t expected[26] = {};
    expected[14] = 0x00;  // SP low
    expected[15] = 0xF0;  // SP high
    EXPECT_EQ(memcmp(&r, expected, sizeof expected), 0);
    EXPECT_EQ(memcmp(&R, &before_R, sizeof R), 0);
    EXPECT_EQ(ICount, before_count);
}

TEST(Z80Loop, ResetThenRunFetchesFromZeroAndPushesBelowF000)
{
    Z80Machine m;
    ResetZ80(&m.regs);
    m.load(0x0000, {0xC7 + 0x08});  // RST 08h
    m.step(1);
    std::vector<BusEvent> expected = {Rd(0x0000, 0xCF), Wr(0xEFFF, 0x00), Wr(0xEFFE, 0x01)};
    EXPECT_EQ(m.log, expected);
    EXPECT_EQ(R.PC.W, 0x0008);
}

TEST(Z80Loop, DirectPagesAreAccessedWithoutTheDriverAndOnlyForThatRun)
{
    Z80Machine m;
    m.load_code({0x3A, 0x00, 0x50,   // LD A,(5000h)   driver
                 0x32, 0x00, 0x40,   // LD (4000h),A   direct write page
                 0x32, 0x00, 0x41,   // LD (4100h),A   driver
                 0x3A, 0x00, 0x42,   // LD A,(4200h)   direct read page
                 0x32, 0x01, 0x41,   // LD (4101h),A   driver
                 0xED, 0xFE});
    m.mem[0x5000] = 0x33;
    m.mem[0x4200] = 0x11;
    m.on_patch = [](Z80Regs *) { CPURunning = 0; };
    uint8_t read_page[256] = {0x77};
    uint8_t write_page[256] = {};
    Z80Memory table{};
    table.read[0x01] = m.mem.data() + 0x0100;  // the program
    table.read[0x42] = read_page;
    table.write[0x40] = write_page;

    Z80(m.regs, &table);
    EXPECT_EQ(R.PC.W, 0x0111);
    EXPECT_EQ(m.log, (std::vector<BusEvent>{Rd(0x5000, 0x33), Wr(0x4100, 0x33), Wr(0x4101, 0x77)}));
    EXPECT_EQ(write_page[0], 0x33);
    EXPECT_EQ(m.mem[0x4000], 0x00);

    // The next run without a table goes through the driver again.
    m.log.clear();
    Z80(m.regs);
    EXPECT_EQ(m.log.size(), 5 * (3 + 1) + 2u);  // every fetch and access, and ED FE
    EXPECT_EQ(m.mem[0x4000], 0x33);
    EXPECT_EQ(m.mem[0x4101], 0x11);
}

// Memory writes and port writes that note R as they find it; the port write also moves HL.
struct RegisterSpy {
    static inline std::vector<Z80Regs> seen;
    static inline void (*write)(uint16_t, uint8_t) = nullptr;
    static void wr(uint16_t a, uint8_t v)
    {
        seen.push_back(R);
        write(a, v);
    }
    static void out(uint8_t, uint8_t)
    {
        seen.push_back(R);
        R.HL.W = 0x1234;
    }
};

// A memory or port operation called in the middle of an instruction sees R as it stands at
// that moment, and what it leaves in R is what the core goes on with.
TEST(Z80Loop, BusOperationsSeeAndMayChangeTheCurrentRegisters)
{
    Z80Machine m;
    m.load_code({0x06, 0x12,         // LD B,12h
                 0xCD, 0x00, 0x02,   // CALL 0200h
                 0xED, 0xFE});
    m.load(0x0200, {0xD3, 0x07,      // OUT (7),A
                    0x7E,            // LD A,(HL)
                    0xC9});          // RET
    m.mem[0x1234] = 0x5C;
    RegisterSpy::seen.clear();
    RegisterSpy::write = driver->wrmem;
    driver->wrmem = RegisterSpy::wr;
    driver->doout = RegisterSpy::out;
    m.run_to_patch();

    const std::vector<Z80Regs> &seen = RegisterSpy::seen;
    ASSERT_EQ(seen.size(), 3u);
    // The two bytes of the return address: SP already lowered for each, PC past the CALL.
    EXPECT_EQ(seen[0].SP.W, 0xEFFF);
    EXPECT_EQ(seen[1].SP.W, 0xEFFE);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(seen[i].PC.W, 0x0105);
        EXPECT_EQ(seen[i].BC.B.h, 0x12);
    }
    // The OUT: PC past its operand. The HL it left is the one LD A,(HL) used.
    EXPECT_EQ(seen[2].PC.W, 0x0202);
    EXPECT_EQ(seen[2].SP.W, 0xEFFE);
    EXPECT_EQ(R.AF.B.h, 0x5C);
    EXPECT_EQ(R.HL.W, 0x1234);
    EXPECT_EQ(R.PC.W, 0x0107);
}

TEST(Z80Loop, TickAfterEvery10001Instructions)
{
    Z80Machine m;  // memory full of NOPs: one read per instruction
    std::vector<size_t> at;
    m.on_nmi = [&] {
        at.push_back(m.log.size());
        if (at.size() == 3)
            CPURunning = 0;
    };
    m.run_to_patch();
    EXPECT_EQ(at, (std::vector<size_t>{10001, 20002, 30003}));
    EXPECT_EQ(m.returned_pc, static_cast<uint16_t>(Z80Machine::ORIGIN + 30003));
    EXPECT_EQ(m.interrupt_calls, 0);
}

TEST(Z80Loop, HaltedLoopKeepsTicking)
{
    Z80Machine m;
    m.load_code({0xFB, 0x76});  // EI; HALT
    std::vector<size_t> at;
    m.on_nmi = [&] {
        at.push_back(m.log.size());
        if (at.size() == 2)
            CPURunning = 0;
    };
    m.run_to_patch();
    EXPECT_EQ(at, (std::vector<size_t>{10001, 20002}));
    // Every execution fetches the HALT again; PC stays on it.
    EXPECT_EQ(m.log.back(), Rd(0x0101, 0x76));
    EXPECT_EQ(R.PC.W, 0x0101);
    EXPECT_EQ(R.IFF & IFF_HALTED, IFF_HALTED);
}

TEST(Z80Loop, RunFlagClearedInsideNmiReturnsAtOnce)
{
    Z80Machine m;
    m.on_nmi = [&] {
        IFlag = 1;  // must not be looked at any more
        CPURunning = 0;
    };
    uint16_t pc = m.run_to_patch();
    EXPECT_EQ(pc, Z80Machine::ORIGIN + 10001);
    EXPECT_EQ(ICount, -1);  // not reloaded
    EXPECT_EQ(m.interrupt_calls, 0);
    EXPECT_EQ(IFlag, 1);
}

TEST(Z80Loop, RunFlagClearedByAnAccessEndsAfterThatInstruction)
{
    Z80Machine m;
    m.load_code({0x00, 0xD3, 0x07, 0x00});  // NOP; OUT (7),A; NOP
    struct Stopper {
        static void out(uint8_t, uint8_t) { CPURunning = 0; }
    };
    driver->doout = Stopper::out;
    uint16_t pc = Z80(m.regs);
    EXPECT_EQ(pc, 0x0103);
    EXPECT_EQ(ICount, 9999);  // the OUT itself is not counted
}

TEST(Z80Loop, RequestPendingAtEntryIsDropped)
{
    Z80Machine m;
    m.regs.IFF = IFF_ENABLED;
    m.vectors = {0x0008};
    IFlag = 1;
    m.step(3);
    EXPECT_EQ(m.interrupt_calls, 0);
    EXPECT_EQ(R.PC.W, 0x0103);
}

TEST(Z80Loop, IntSyncRaisesARequestAtEveryTick)
{
    Z80Machine m;
    IntSync = 1;
    m.step(4);  // the run stops inside the fourth tick, before its poll
    EXPECT_EQ(m.interrupt_calls, 3);
}

// One request raised by the tick after the first instruction; checks the state afterwards.
struct AcceptCase {
    const char *name;
    uint8_t iff;
    uint8_t i;
    uint16_t sp;
    uint16_t vector;
    bool accepted;
    uint16_t new_pc;
    uint8_t new_iff;
    std::vector<BusEvent> bus;  // accesses of the acceptance
};

TEST(Z80Interrupts, AcceptanceByModeAndVector)
{
    const AcceptCase cases[] = {
        {"none", IFF_ENABLED, 0, 0x8000, VECTOR_NONE, false, 0x0101, IFF_ENABLED, {}},
        {"maskable while disabled is dropped", 0, 0, 0x8000, 0x0008, false, 0x0101, 0, {}},
        {"mode 0 jumps to the vector", IFF_ENABLED, 0, 0x8000, 0x0010, true, 0x0010, IFF_SAVED,
         {Wr(0x7FFF, 0x01), Wr(0x7FFE, 0x01)}},
        {"mode 1 ignores the vector", IFF_ENABLED | IFF_MODE1, 0, 0x8000, 0x1234, true, 0x0038,
         IFF_SAVED | IFF_MODE1, {Wr(0x7FFF, 0x01), Wr(0x7FFE, 0x01)}},
        {"mode 2 reads the table low byte first", IFF_ENABLED | IFF_MODE2, 0x20, 0x8000, 0x000F,
         true, 0xBBAA, IFF_SAVED | IFF_MODE2,
         {Wr(0x7FFF, 0x01), Wr(0x7FFE, 0x01), Rd(0x200E, 0xAA), Rd(0x200F, 0xBB)}},
        {"mode 2 at the top of memory, bit 0 of the vector ignored", IFF_ENABLED | IFF_MODE2 | IFF_MODE1, 0xFF, 0x8000,
         0x00FF, true, 0xDDCC, IFF_SAVED | IFF_MODE2 | IFF_MODE1,
         {Wr(0x7FFF, 0x01), Wr(0x7FFE, 0x01), Rd(0xFFFE, 0xCC), Rd(0xFFFF, 0xDD)}},
        {"non-maskable while disabled", IFF_MODE1, 0, 0x8000, VECTOR_NMI, true, 0x0066,
         IFF_MODE1, {Wr(0x7FFF, 0x01), Wr(0x7FFE, 0x01)}},
        {"non-maskable while enabled", IFF_ENABLED | IFF_MODE2, 0, 0x8000, VECTOR_NMI, true,
         0x0066, IFF_SAVED | IFF_MODE2, {Wr(0x7FFF, 0x01), Wr(0x7FFE, 0x01)}},
        {"stack wraps below zero", IFF_ENABLED, 0, 0x0000, 0x0008, true, 0x0008, IFF_SAVED,
         {Wr(0xFFFF, 0x01), Wr(0xFFFE, 0x01)}},
        {"saved copy is overwritten", IFF_SAVED, 0, 0x8000, VECTOR_NMI, true, 0x0066, 0,
         {Wr(0x7FFF, 0x01), Wr(0x7FFE, 0x01)}},
    };
    for (const AcceptCase &c : cases) {
        SCOPED_TRACE(c.name);
        Z80Machine m;
        m.mem[0x200E] = 0xAA;
        m.mem[0x200F] = 0xBB;
        m.mem[0xFFFE] = 0xCC;
        m.mem[0xFFFF] = 0xDD;
        m.regs.IFF = c.iff;
        m.regs.I = c.i;
        m.regs.SP.W = c.sp;
        m.vectors = {c.vector};
        m.on_nmi = [&] {
            if (m.nmi_calls == 1)
                IFlag = 1;
        };
        m.step(2);  // NOP, acceptance (or not), then the instruction at the new PC
        EXPECT_EQ(m.interrupt_calls, 1);
        std::vector<BusEvent> expected = {Rd(0x0100, 0x00)};
        expected.insert(expected.end(), c.bus.begin(), c.bus.end());
        expected.push_back(Rd(c.new_pc, m.mem[c.new_pc]));
        EXPECT_EQ(m.log, expected);
        EXPECT_EQ(R.IFF, c.new_iff);
        EXPECT_EQ(R.SP.W, static_cast<uint16_t>(c.accepted ? c.sp - 2 : c.sp));
        EXPECT_EQ(IFlag, 0);
    }
}

TEST(Z80Interrupts, DroppedRequestIsNotServedAfterEi)
{
    Z80Machine m;
    m.load_code({0x00, 0xFB, 0x00, 0x00});  // NOP; EI; NOP; NOP
    m.vectors = {0x0008};
    m.on_nmi = [&] {
        if (m.nmi_calls == 1)
            IFlag = 1;
    };
    m.step(4);
    EXPECT_EQ(m.interrupt_calls, 1);
    EXPECT_EQ(R.PC.W, 0x0104);
    EXPECT_EQ(R.SP.W, 0xF000);
}

TEST(Z80Interrupts, WithHoldRequestsARefusedRequestIsServedAtEi)
{
    // A board whose interrupt line stays asserted: the request refused while interrupts are
    // disabled is taken as soon as EI enables them, and only once.
    Z80Machine m;
    HoldRequests = 1;
    m.load_code({0x00, 0xFB, 0x00, 0x00});  // NOP; EI; NOP; NOP
    m.vectors = {0x0008};
    m.on_nmi = [&] {
        if (m.nmi_calls == 1)
            IFlag = 1;
    };
    m.step(4);
    HoldRequests = 0;
    EXPECT_EQ(m.interrupt_calls, 1);
    EXPECT_EQ(R.SP.W, 0xEFFE);
    EXPECT_EQ(m.mem[0xEFFE], 0x02);  // returns to the NOP after EI
    EXPECT_EQ(m.mem[0xEFFF], 0x01);
    EXPECT_EQ(R.PC.W, 0x000A);       // two NOPs run at the vector
    EXPECT_EQ(IHeld, VECTOR_NONE);
}

TEST(Z80Interrupts, EiTakesEffectAtOnce)
{
    Z80Machine m;
    m.load_code({0xFB, 0x00});  // EI; NOP
    m.vectors = {0x0010};
    IFlag = 0;
    m.on_nmi = [&] {
        if (m.nmi_calls == 1)
            IFlag = 1;  // pending at the end of EI
    };
    m.step(2);
    // The request is accepted before the NOP: the second instruction runs at 0x0010.
    EXPECT_EQ(m.log[1], Wr(0xEFFF, 0x01));
    EXPECT_EQ(m.log[2], Wr(0xEFFE, 0x01));
    EXPECT_EQ(m.log[3], Rd(0x0010, 0x00));
}

TEST(Z80Interrupts, HaltResumesAfterTheHalt)
{
    Z80Machine m;
    m.load_code({0xFB, 0x76, 0x00});  // EI; HALT
    m.vectors = {0x0008};
    m.on_nmi = [&] {
        if (m.nmi_calls == 5)
            IFlag = 1;
    };
    m.step(6);
    // EI, four executions of the HALT (the request comes with the fifth tick), then the
    // instruction at the vector.
    int halts = 0;
    for (const BusEvent &e : m.log)
        halts += e == Rd(0x0101, 0x76);
    EXPECT_EQ(halts, 4);
    EXPECT_EQ(m.mem[0xEFFF], 0x01);
    EXPECT_EQ(m.mem[0xEFFE], 0x02);  // h + 1
    EXPECT_EQ(R.IFF & (IFF_HALTED | IFF_ENABLED), 0);
    EXPECT_EQ(R.PC.W, 0x0009);
}

TEST(Z80Interrupts, HaltWithInterruptsDisabledContinues)
{
    Z80Machine m;
    m.load_code({0x76, 0x3C});  // HALT; INC A
    m.step(2);
    EXPECT_EQ(R.AF.B.h, 1);
    EXPECT_EQ(R.IFF, 0);
    EXPECT_EQ(R.PC.W, 0x0102);
}

TEST(Z80Interrupts, RetnRestoresTheSavedStateAndRetiDoesNot)
{
    struct Case {
        const char *name;
        uint8_t iff;
        uint16_t vector;
        uint8_t second;  // ED 45 RETN or ED 4D RETI
        uint8_t enabled_after;
    };
    const Case cases[] = {
        {"RETN after maskable", IFF_ENABLED, 0x0008, 0x45, IFF_ENABLED},
        {"RETN after NMI while disabled", 0, VECTOR_NMI, 0x45, 0},
        {"RETN after NMI while enabled", IFF_ENABLED, VECTOR_NMI, 0x45, IFF_ENABLED},
        {"RETI after maskable", IFF_ENABLED, 0x0008, 0x4D, 0},
        {"RETI after NMI", 0, VECTOR_NMI, 0x4D, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Z80Machine m;
        m.load(0x0008, {0xED, c.second});
        m.load(0x0066, {0xED, c.second});
        m.regs.IFF = c.iff;
        m.vectors = {c.vector};
        m.on_nmi = [&] {
            if (m.nmi_calls == 1)
                IFlag = 1;
        };
        m.step(2);  // NOP, then the handler's return
        EXPECT_EQ(R.PC.W, 0x0101);
        EXPECT_EQ(R.SP.W, 0xF000);
        EXPECT_EQ(R.IFF & IFF_ENABLED, c.enabled_after);
    }
}

TEST(Z80Interrupts, DriverMayReplaceTheRegistersWhilePolled)
{
    Z80Machine m;
    m.load(0x4000, {0x3C});  // INC A
    m.on_interrupt = [&] {
        Z80Regs r;
        ResetZ80(&r);
        r.PC.W = 0x4000;
        r.AF.B.h = 0x41;
        R = r;
    };
    m.on_nmi = [&] {
        if (m.nmi_calls == 1)
            IFlag = 1;
    };
    m.step(2);
    EXPECT_EQ(R.PC.W, 0x4001);
    EXPECT_EQ(R.AF.B.h, 0x42);
}

// A memory read that raises an interrupt request when one address is read.
struct RaiseOnRead {
    static inline uint16_t address = 0;
    static inline uint8_t (*saved)(uint16_t) = nullptr;
    static uint8_t rd(uint16_t a)
    {
        if (a == address)
            IFlag = 1;
        return saved(a);
    }
};

TEST(Z80Interrupts, RequestBetweenRepeatedPrefixesReturnsToTheSecondPrefix)
{
    Z80Machine m;
    m.load_code({0xDD, 0xFD, 0x21, 0x34, 0x12});  // DD FD: LD IY,1234h
    m.load(0x0038, {0xC9});                       // RET
    m.regs.IFF = IFF_ENABLED | IFF_MODE1;
    m.vectors = {0x00FF};
    // The request comes while the first prefix is fetched.
    RaiseOnRead::address = 0x0100;
    RaiseOnRead::saved = driver->rdmem;
    driver->rdmem = RaiseOnRead::rd;
    m.load(0x0105, {0xED, 0xFE});
    m.run_to_patch();
    EXPECT_EQ(m.interrupt_calls, 1);
    // Return address: the FD byte, fetched again afterwards.
    EXPECT_EQ(m.mem[0xEFFE], 0x01);
    EXPECT_EQ(m.mem[0xEFFF], 0x01);
    EXPECT_EQ(R.IY.W, 0x1234);
    EXPECT_EQ(R.IX.W, 0x0000);
    EXPECT_EQ(R.PC.W, 0x0107);
}

}  // namespace
