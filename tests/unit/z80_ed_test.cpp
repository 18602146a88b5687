// ED-prefixed instructions: 16-bit arithmetic, NEG, ports through C, interrupt and refresh
// registers, RRD/RLD, the block instructions with their instruction-count charge, the repeated
// prefix, the patch hook and the unrecognised second bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "z80_machine.h"

namespace {

// Runs ED op directly through CodesED, as the loop would, with R taken from regs (PC on the
// second byte) and ICount preset. The log holds the fetch of op and what follows.
void run_ed(Z80Machine &m, uint8_t op, const Z80Regs &regs, int32_t icount = 100)
{
    m.mem[0x0100] = 0xED;
    m.mem[0x0101] = op;
    R = regs;
    R.PC.W = 0x0101;
    ICount = icount;
    m.log.clear();
    CodesED();
}

TEST(Z80Ed, SixteenBitAddAndSubtractWithCarry)
{
    struct Case {
        const char *name;
        uint8_t op;
        uint16_t hl, bc;
        uint8_t f;
        uint16_t expected;
        uint8_t expected_f;
    };
    const Case cases[] = {
        {"ADC HL,BC overflow", 0x4A, 0x7FFF, 0x0000, flags("C"), 0x8000, flags("SHV")},
        {"ADC HL,BC carry out", 0x4A, 0xFFFF, 0x0001, 0x28, 0x0000, flags("ZHC")},
        {"ADC HL,BC plain", 0x4A, 0x1000, 0x0234, flags("N"), 0x1234, 0x00},
        {"ADC HL,HL", 0x6A, 0x8000, 0, 0x00, 0x0000, flags("ZVC")},
        {"SBC HL,HL without carry", 0x62, 0x1234, 0, 0x00, 0x0000, flags("ZN")},
        {"SBC HL,HL with carry", 0x62, 0x1234, 0, flags("C"), 0xFFFF, flags("SHNC")},
        {"SBC HL,BC overflow", 0x42, 0x8000, 0x0001, 0x00, 0x7FFF, flags("HVN")},
        {"SBC HL,BC borrow", 0x42, 0x0000, 0x0001, 0x28, 0xFFFF, flags("SHNC")},
        {"SBC HL,BC carry in makes zero", 0x42, 0x1235, 0x1234, flags("C"), 0x0000, flags("ZN")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Z80Machine m;
        Z80Regs r = m.regs;
        r.HL.W = c.hl;
        r.BC.W = c.bc;
        r.AF.B.l = c.f;
        run_ed(m, c.op, r);
        EXPECT_EQ(R.HL.W, c.expected);
        EXPECT_EQ(R.AF.B.l, c.expected_f) << std::hex << int(R.AF.B.l);
    }
}

TEST(Z80Ed, AdcAndSbcWithSp)
{
    Z80Machine m;
    Z80Regs r = m.regs;
    r.HL.W = 0x0001;
    r.SP.W = 0x0002;
    run_ed(m, 0x72, r);  // SBC HL,SP
    EXPECT_EQ(R.HL.W, 0xFFFF);
    r = R;
    run_ed(m, 0x7A, r);  // ADC HL,SP with the carry just set
    EXPECT_EQ(R.HL.W, 0x0002);
}

TEST(Z80Ed, Neg)
{
    struct Case {
        uint8_t a, f, expected_a, expected_f;
    };
    const Case cases[] = {
        {0x00, flags("C", 0x28), 0x00, flags("ZN")},
        {0x80, 0x00, 0x80, flags("SVNC")},
        {0x01, 0x00, 0xFF, flags("SHNC")},
        {0x10, 0x00, 0xF0, flags("SNC")},
    };
    for (const Case &c : cases) {
        Z80Machine m;
        Z80Regs r = m.regs;
        r.AF.B.h = c.a;
        r.AF.B.l = c.f;
        run_ed(m, 0x44, r);
        EXPECT_EQ(R.AF.B.h, c.expected_a);
        EXPECT_EQ(R.AF.B.l, c.expected_f) << std::hex << int(c.a);
    }
}

TEST(Z80Ed, PortsThroughCUseOnlyC)
{
    // IN B,(C) ... IN A,(C), IN (C): port C, S Z P from the byte, H N clear, C kept.
    const uint8_t ins[] = {0x40, 0x48, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78};
    for (int i = 0; i < 8; i++) {
        Z80Machine m;
        m.port_in[0x34] = 0x00;
        Z80Regs r = m.regs;
        r.BC.W = 0x1234;
        r.AF.B.l = flags("HNC", 0x28);
        Z80Regs before = r;
        run_ed(m, ins[i], r);
        EXPECT_EQ(m.log, (std::vector<BusEvent>{Rd(0x0101, ins[i]), In(0x34, 0x00)}));
        EXPECT_EQ(R.AF.B.l, flags("ZPC")) << i;
        uint8_t *regs[8] = {&R.BC.B.h, &R.BC.B.l, &R.DE.B.h, &R.DE.B.l,
                            &R.HL.B.h, &R.HL.B.l, nullptr,   &R.AF.B.h};
        if (regs[i])
            EXPECT_EQ(*regs[i], 0x00) << i;
        else  // IN (C) stores the byte nowhere
            EXPECT_EQ(memcmp(&R.BC, &before.BC, 6), 0);
    }
    {
        Z80Machine m;
        m.port_in[0x34] = 0x81;
        Z80Regs r = m.regs;
        r.BC.W = 0x1234;
        run_ed(m, 0x78, r);
        EXPECT_EQ(R.AF.W, 0x8184);  // S, and P/V: 0x81 has an even number of bits
    }

    const uint8_t outs[] = {0x41, 0x49, 0x51, 0x59, 0x61, 0x69, 0x79};
    const uint8_t values[] = {0x12, 0x34, 0xDD, 0xEE, 0x88, 0x99, 0xAA};
    for (int i = 0; i < 7; i++) {
        Z80Machine m2;
        Z80Regs r2 = m2.regs;
        r2.BC.W = 0x1234;
        r2.DE.W = 0xDDEE;
        r2.HL.W = 0x8899;
        r2.AF.W = 0xAA55;
        run_ed(m2, outs[i], r2);
        EXPECT_EQ(m2.log, (std::vector<BusEvent>{Rd(0x0101, outs[i]), Out(0x34, values[i])}));
        EXPECT_EQ(R.AF.B.l, 0x55);
    }
}

TEST(Z80Ed, SixteenBitLoadsThroughMemory)
{
    Z80Machine m;
    Z80Regs r = m.regs;
    r.DE.W = 0xBEEF;
    m.mem[0x0102] = 0xFF;
    m.mem[0x0103] = 0xFF;
    run_ed(m, 0x53, r);  // LD (FFFF),DE
    EXPECT_EQ(m.log, (std::vector<BusEvent>{Rd(0x0101, 0x53), Rd(0x0102, 0xFF), Rd(0x0103, 0xFF),
                                            Wr(0xFFFF, 0xEF), Wr(0x0000, 0xBE)}));
    EXPECT_EQ(R.PC.W, 0x0104);
    const uint8_t loads[] = {0x4B, 0x5B, 0x6B, 0x7B};  // LD BC/DE/HL/SP,(nn)
    Z80Pair Z80Regs::*pairs[] = {&Z80Regs::BC, &Z80Regs::DE, &Z80Regs::HL, &Z80Regs::SP};
    for (int i = 0; i < 4; i++) {
        m.mem[0x0102] = 0x00;
        m.mem[0x0103] = 0x40;
        m.mem[0x4000] = 0x78;
        m.mem[0x4001] = 0x56;
        run_ed(m, loads[i], m.regs);
        EXPECT_EQ((R.*pairs[i]).W, 0x5678) << i;
        EXPECT_EQ(m.log[3], Rd(0x4000, 0x78));
    }
    r = m.regs;
    r.SP.W = 0x1357;
    run_ed(m, 0x73, r);  // LD (4000),SP
    EXPECT_EQ(m.mem[0x4000], 0x57);
    EXPECT_EQ(m.mem[0x4001], 0x13);
}

TEST(Z80Ed, InterruptModesAndRegisters)
{
    Z80Machine m;
    Z80Regs r = m.regs;
    r.IFF = IFF_ENABLED | IFF_SAVED | IFF_HALTED;
    run_ed(m, 0x5E, r);  // IM 2
    EXPECT_EQ(R.IFF, IFF_ENABLED | IFF_SAVED | IFF_HALTED | IFF_MODE2);
    run_ed(m, 0x56, R);  // IM 1
    EXPECT_EQ(R.IFF, IFF_ENABLED | IFF_SAVED | IFF_HALTED | IFF_MODE1);
    run_ed(m, 0x5E, R);
    run_ed(m, 0x46, R);  // IM 0
    EXPECT_EQ(R.IFF, IFF_ENABLED | IFF_SAVED | IFF_HALTED);

    // LD I,A; LD A,I with interrupts enabled: P/V reports IFF_ENABLED.
    r = m.regs;
    r.AF.W = 0x8001;
    r.IFF = IFF_ENABLED;
    run_ed(m, 0x47, r);
    EXPECT_EQ(R.I, 0x80);
    R.AF.W = 0x00FF;
    run_ed(m, 0x57, R);
    EXPECT_EQ(R.AF.W, 0x8085);  // S, P/V, C kept; H N and 0x28 cleared
    R.I = 0;
    R.IFF = IFF_SAVED;  // the saved copy does not count
    run_ed(m, 0x57, R);
    EXPECT_EQ(R.AF.W, 0x0040 | 0x0001);
}

TEST(Z80Ed, RefreshRegisterComesFromTheInstructionCount)
{
    Z80Machine m;
    Z80Regs r = m.regs;
    run_ed(m, 0x5F, r, 0x0123);  // LD A,R: 0 - 0x23
    EXPECT_EQ(R.AF.B.h, 0xDD);
    EXPECT_EQ(R.AF.B.l, flags("S"));
    run_ed(m, 0x5F, R, 0x0200);
    EXPECT_EQ(R.AF.B.h, 0x00);
    EXPECT_EQ(R.AF.B.l, flags("Z"));

    // Through the loop: two reads in a row step up by one; LD R,A is not read back.
    m.load_code({0xED, 0x5F, 0x47, 0xED, 0x5F, 0x3E, 0x77, 0xED, 0x4F, 0xED, 0x5F});
    m.regs.PC.W = 0x0100;
    IPeriod = 10000;
    m.load(0x010B, {0xED, 0xFE});
    m.run_to_patch();
    EXPECT_EQ(R.BC.B.h, static_cast<uint8_t>(0 - (10000 & 0xFF)));
    // LD A,R; LD B,A; LD A,R; LD A,77h; LD R,A; LD A,R: the last read follows the count.
    EXPECT_EQ(R.AF.B.h, static_cast<uint8_t>(0 - ((10000 - 5) & 0xFF)));
    EXPECT_NE(R.AF.B.h, 0x77);
}

TEST(Z80Ed, LdRADoesNothing)
{
    Z80Machine m;
    Z80Regs r = m.regs;
    r.AF.W = 0x12FF;
    run_ed(m, 0x4F, r);
    Z80Regs expected = r;
    expected.PC.W = 0x0102;
    EXPECT_EQ(memcmp(&R, &expected, sizeof R), 0);
}

TEST(Z80Ed, RrdAndRldReadOnceAndWriteOnce)
{
    Z80Machine m;
    Z80Regs r = m.regs;
    r.HL.W = 0x4000;
    r.AF.W = 0x8429;  // F: 0x28 and C
    m.mem[0x4000] = 0x20;
    run_ed(m, 0x67, r);  // RRD
    EXPECT_EQ(m.log, (std::vector<BusEvent>{Rd(0x0101, 0x67), Rd(0x4000, 0x20), Wr(0x4000, 0x42)}));
    EXPECT_EQ(R.AF.W, 0x8081);  // A = 80: S, odd parity, C kept
    m.mem[0x4000] = 0x31;
    R.AF.W = 0x7A00;
    run_ed(m, 0x6F, R);  // RLD
    EXPECT_EQ(m.log, (std::vector<BusEvent>{Rd(0x0101, 0x6F), Rd(0x4000, 0x31), Wr(0x4000, 0x1A)}));
    EXPECT_EQ(R.AF.W, 0x7300);  // A = 73: five bits set, odd parity
}

TEST(Z80Ed, SingleBlockSteps)
{
    Z80Machine m;
    m.mem[0x4000] = 0x55;
    m.port_in[0x10] = 0x66;
    Z80Regs r = m.regs;
    r.HL.W = 0x4000;
    r.DE.W = 0x5000;
    r.BC.W = 0x0210;
    r.AF.W = 0x55FF;

    run_ed(m, 0xA0, r);  // LDI
    EXPECT_EQ(m.log, (std::vector<BusEvent>{Rd(0x0101, 0xA0), Rd(0x4000, 0x55), Wr(0x5000, 0x55)}));
    EXPECT_EQ(R.HL.W, 0x4001);
    EXPECT_EQ(R.DE.W, 0x5001);
    EXPECT_EQ(R.BC.W, 0x020F);
    EXPECT_EQ(R.AF.B.l, 0xED);  // S Z C and 0x28 kept, H N cleared, P/V: BC not 0
    EXPECT_EQ(ICount, 100);

    run_ed(m, 0xA8, r);  // LDD
    EXPECT_EQ(R.HL.W, 0x3FFF);
    EXPECT_EQ(R.DE.W, 0x4FFF);

    r.BC.W = 0x0001;
    run_ed(m, 0xA1, r);  // CPI: match, BC now 0
    EXPECT_EQ(R.AF.B.l, flags("ZNC"));
    EXPECT_EQ(R.HL.W, 0x4001);
    EXPECT_EQ(R.BC.W, 0x0000);
    r.AF.W = 0x5000;
    r.BC.W = 0x0002;
    run_ed(m, 0xA9, r);  // CPD: 50 - 55
    EXPECT_EQ(R.AF.B.l, flags("SHVN"));
    EXPECT_EQ(R.AF.B.h, 0x50);
    EXPECT_EQ(R.HL.W, 0x3FFF);

    r.AF.W = 0x00FF;
    r.BC.W = 0x0210;
    run_ed(m, 0xA2, r);  // INI: C flag cleared as well
    EXPECT_EQ(m.log, (std::vector<BusEvent>{Rd(0x0101, 0xA2), In(0x10, 0x66), Wr(0x4000, 0x66)}));
    EXPECT_EQ(R.BC.W, 0x0110);
    EXPECT_EQ(R.HL.W, 0x4001);
    EXPECT_EQ(R.AF.B.l, flags("N"));
    r.BC.W = 0x0110;
    run_ed(m, 0xAA, r);  // IND to B = 0
    EXPECT_EQ(R.AF.B.l, flags("ZN"));
    EXPECT_EQ(R.HL.W, 0x3FFF);

    m.mem[0x4000] = 0x77;
    r.BC.W = 0x0110;
    run_ed(m, 0xA3, r);  // OUTI with B = 1
    EXPECT_EQ(m.log, (std::vector<BusEvent>{Rd(0x0101, 0xA3), Rd(0x4000, 0x77), Out(0x10, 0x77)}));
    EXPECT_EQ(R.BC.W, 0x0010);
    EXPECT_EQ(R.AF.B.l, 0x42);
    r.BC.W = 0x0210;
    run_ed(m, 0xAB, r);  // OUTD with B = 2
    EXPECT_EQ(R.AF.B.l, 0x02);
    EXPECT_EQ(R.HL.W, 0x3FFF);
}

TEST(Z80Ed, RepeatingBlocksChargeTheInstructionCount)
{
    struct Case {
        const char *name;
        uint8_t op;
        uint16_t bc;
        int32_t icount, expected_icount;
        size_t steps;  // bus events after the fetch of op
    };
    const Case cases[] = {
        {"LDIR fits", 0xB0, 3, 100, 97, 3 * 2},
        {"LDIR longer than the period", 0xB0, 5, 2, 1, 5 * 2},
        {"LDIR exactly the period", 0xB0, 5, 5, 1, 5 * 2},
        {"LDDR", 0xB8, 4, 100, 96, 4 * 2},
        {"LDIR from BC = 0 copies 65536 bytes", 0xB0, 0, 100, 100, 65536 * 2},
        {"INIR charges B only", 0xB2, 0x0310, 100, 97, 3 * 2},
        {"INDR from B = 0: 256 reads", 0xBA, 0x0010, 100, 100, 256 * 2},
        {"OTIR", 0xB3, 0x0210, 100, 98, 2 * 2},
        {"OTDR longer than the period", 0xBB, 0x0810, 3, 1, 8 * 2},
        {"CPIR does not charge", 0xB1, 3, 100, 100, 3},
        {"CPDR does not charge", 0xB9, 3, 100, 100, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Z80Machine m;
        m.mem.fill(0x11);
        Z80Regs r = m.regs;
        r.HL.W = 0x4000;
        r.DE.W = 0x8000;
        r.BC.W = c.bc;
        r.AF.W = 0x00FF;
        run_ed(m, c.op, r, c.icount);
        EXPECT_EQ(ICount, c.expected_icount);
        EXPECT_EQ(m.log.size() - 1, c.steps);
    }
}

TEST(Z80Ed, RepeatingBlocksEndStates)
{
    Z80Machine m;
    for (int i = 0; i < 3; i++)
        m.mem[0x4000 + i] = static_cast<uint8_t>(0xA0 + i);
    Z80Regs r = m.regs;
    r.HL.W = 0x4000;
    r.DE.W = 0x8000;
    r.BC.W = 3;
    r.AF.W = 0x00FF;
    run_ed(m, 0xB0, r);  // LDIR
    EXPECT_EQ(R.BC.W, 0);
    EXPECT_EQ(R.HL.W, 0x4003);
    EXPECT_EQ(R.DE.W, 0x8003);
    EXPECT_EQ(R.AF.B.l, 0xE9);  // H, P/V, N cleared
    EXPECT_EQ(m.mem[0x8002], 0xA2);
    EXPECT_EQ(R.PC.W, 0x0102);  // never moved back

    r.AF.W = 0xA000;  // CPIR finds A at the first byte
    r.BC.W = 5;
    run_ed(m, 0xB1, r);
    EXPECT_EQ(R.BC.W, 4);
    EXPECT_EQ(R.HL.W, 0x4001);
    EXPECT_EQ(R.AF.B.l, flags("ZVN"));
    r.AF.W = 0xA201;  // CPIR finds A at the last byte
    r.BC.W = 3;
    run_ed(m, 0xB1, r);
    EXPECT_EQ(R.BC.W, 0);
    EXPECT_EQ(R.AF.B.l, flags("ZNC"));
    r.AF.W = 0x0000;  // CPIR finds nothing
    r.BC.W = 3;
    run_ed(m, 0xB1, r);
    EXPECT_EQ(R.BC.W, 0);
    EXPECT_EQ(R.HL.W, 0x4003);
    EXPECT_EQ(R.AF.B.l, flags("HN"));  // from the last compare, 00 - A2
    r.HL.W = 0x4002;  // CPDR backwards, found after two steps
    r.AF.W = 0xA100;
    r.BC.W = 0;       // BC = 0 allows up to 65536 steps
    run_ed(m, 0xB9, r);
    EXPECT_EQ(R.BC.W, 0xFFFE);
    EXPECT_EQ(R.HL.W, 0x4000);
    EXPECT_EQ(R.AF.B.l, flags("ZVN"));

    m.port_in[0x10] = 0x5A;
    r.HL.W = 0x6000;
    r.BC.W = 0x0310;
    r.AF.W = 0x00FF;
    run_ed(m, 0xB2, r);  // INIR
    EXPECT_EQ(R.BC.W, 0x0010);
    EXPECT_EQ(R.HL.W, 0x6003);
    EXPECT_EQ(m.mem[0x6002], 0x5A);
    EXPECT_EQ(R.AF.B.l, 0x42);
    r.HL.W = 0x4002;
    r.BC.W = 0x0310;
    run_ed(m, 0xBB, r);  // OTDR
    EXPECT_EQ(m.log.back(), Out(0x10, 0xA0));
    EXPECT_EQ(R.HL.W, 0x3FFF);
    EXPECT_EQ(R.AF.B.l, 0x42);
}

TEST(Z80Ed, BlockCostThroughTheLoop)
{
    Z80Machine m;
    m.load_code({0xED, 0xB0});  // LDIR, then ED FE
    m.load(0x0102, {0xED, 0xFE});
    m.regs.BC.W = 3;
    m.regs.HL.W = 0x4000;
    m.regs.DE.W = 0x5000;
    IPeriod = 100;
    m.run_to_patch();
    EXPECT_EQ(ICount, 96);  // three elements and the instruction itself
}

TEST(Z80Ed, RepeatedPrefixCountsOneInstruction)
{
    Z80Machine m;
    m.load_code({0xED, 0xED, 0xED, 0x44, 0xED, 0xFE});  // ED ED ED 44: one NEG
    m.regs.AF.B.h = 0x01;
    IPeriod = 100;
    m.run_to_patch();
    EXPECT_EQ(R.AF.B.h, 0xFF);
    EXPECT_EQ(ICount, 99);
    // Each dropped ED is fetched again as the prefix of the next pass.
    EXPECT_EQ(m.log, (std::vector<BusEvent>{Rd(0x0100, 0xED), Rd(0x0101, 0xED), Rd(0x0101, 0xED),
                                            Rd(0x0102, 0xED), Rd(0x0102, 0xED), Rd(0x0103, 0x44)}));
}

TEST(Z80Ed, PatchHookGetsTheRegisterFile)
{
    Z80Machine m;
    Z80Regs *seen = nullptr;
    m.on_patch = [&](Z80Regs *regs) {
        seen = regs;
        regs->BC.W = 0xCAFE;
    };
    m.load_code({0xED, 0xFE, 0x00});
    m.step(2);
    EXPECT_EQ(seen, &R);
    EXPECT_EQ(R.BC.W, 0xCAFE);
    EXPECT_EQ(R.PC.W, 0x0103);

    // Without a patch operation: two bytes, nothing else.
    driver->patch = nullptr;
    m.log.clear();
    m.step(1);
    EXPECT_EQ(R.PC.W, 0x0102);
    EXPECT_EQ(m.log.size(), 2u);
    EXPECT_EQ(R.BC.W, 0x0000);
}

// Second bytes with a meaning; everything else is a two-byte no-operation.
bool ed_known(int op)
{
    static const std::vector<int> known = {
        0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4D, 0x4F,
        0x50, 0x51, 0x52, 0x53, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5E, 0x5F, 0x60, 0x61,
        0x62, 0x63, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6F, 0x70, 0x72, 0x73, 0x78, 0x79, 0x7A,
        0x7B, 0xA0, 0xA1, 0xA2, 0xA3, 0xA8, 0xA9, 0xAA, 0xAB, 0xB0, 0xB1, 0xB2, 0xB3, 0xB8,
        0xB9, 0xBA, 0xBB, 0xED, 0xFE};
    for (int k : known)
        if (k == op)
            return true;
    return false;
}

TEST(Z80Ed, UnrecognisedSecondBytesDoNothing)
{
    int unrecognised = 0;
    for (int op = 0; op < 256; op++) {
        if (ed_known(op))
            continue;
        unrecognised++;
        Z80Machine m;
        m.on_patch = [](Z80Regs *) { ADD_FAILURE(); };
        Z80Regs r = m.regs;
        r.AF.W = 0x8001;
        r.BC.W = 0x0102;
        r.HL.W = 0x4000;
        r.SP.W = 0x8000;
        r.I = 0x12;
        r.IFF = IFF_ENABLED | IFF_SAVED;
        run_ed(m, static_cast<uint8_t>(op), r);
        Z80Regs expected = r;
        expected.PC.W = 0x0102;
        EXPECT_EQ(memcmp(&R, &expected, sizeof R), 0) << std::hex << op;
        EXPECT_EQ(m.log.size(), 1u) << std::hex << op;
        EXPECT_EQ(ICount, 100) << std::hex << op;
    }
    EXPECT_EQ(unrecognised, 256 - 61);
}

TEST(Z80Ed, DuplicateEncodingsAreNotRecognised)
{
    Z80Machine m;
    m.load_code({0xED, 0x4C, 0xED, 0x4E, 0xED, 0x55, 0xED, 0x71});  // NEG, IM, RETN, OUT (C),0
    m.regs.AF.B.h = 0x01;
    m.regs.IFF = IFF_MODE1;
    m.step(4);
    EXPECT_EQ(R.AF.B.h, 0x01);
    EXPECT_EQ(R.IFF, IFF_MODE1);
    EXPECT_EQ(R.PC.W, 0x0108);
    EXPECT_EQ(R.SP.W, 0xF000);
    for (const BusEvent &e : m.log)
        EXPECT_EQ(e.kind, 'R');
}

}  // namespace
