// CB-prefixed instructions: every case runs on each of the eight operands B C D E H L (HL) A.
#include <gtest/gtest.h>

#include <vector>

#include "z80_machine.h"

namespace {

// Runs each CB-prefixed case on all eight operand encodings and checks result, flags, bus traffic
// and PC. The tests hand tables of cases to run_cb_cases, which ORs the operand index into the low
// three bits of the opcode, sets up a new machine, and steps one instruction. Start values go into
// m.regs; results are read from the core's global R.
struct CbCase {
    const char *name;
    uint8_t op;  // with operand field 0 (B)
    uint8_t value, f;
    uint8_t expected, expected_f;
};

// Index 6 means memory at (HL) and must be handled by the caller: here it would fall into the
// default and yield A, like 7.
uint8_t &operand(Z80Regs &r, int index)
{
    switch (index) {
    case 0: return r.BC.B.h;
    case 1: return r.BC.B.l;
    case 2: return r.DE.B.h;
    case 3: return r.DE.B.l;
    case 4: return r.HL.B.h;
    case 5: return r.HL.B.l;
    default: return r.AF.B.h;
    }
}

void run_cb_cases(const std::vector<CbCase> &cases)
{
    for (const CbCase &c : cases) {
        for (int index = 0; index < 8; index++) {
            SCOPED_TRACE(testing::Message() << c.name << ", operand " << index);
            Z80Machine m;
            uint8_t op = static_cast<uint8_t>(c.op | index);
            m.load_code({0xCB, op});
            m.regs.AF.B.l = c.f;
            m.regs.HL.W = 0x4000;
            m.regs.BC.W = 0x1111;  // other registers must not change
            if (index == 6)
                m.mem[0x4000] = c.value;
            else
                operand(m.regs, index) = c.value;
            // Taken after the operand is set, so it holds the exact state the instruction starts
            // from.
            Z80Regs before = m.regs;
            m.step(1);
            // The top two opcode bits pick the group: 0x78 & 0xC0 is 0x40, a BIT, which reads (HL)
            // but never writes it back.
            bool is_bit = (c.op & 0xC0) == 0x40;
            if (index == 6) {
                std::vector<BusEvent> expected = {Rd(0x0100, 0xCB), Rd(0x0101, op),
                                                  Rd(0x4000, c.value)};
                if (!is_bit)
                    expected.push_back(Wr(0x4000, c.expected));
                EXPECT_EQ(m.log, expected);
            } else {
                EXPECT_EQ(operand(R, index), c.expected);
                // Just the two opcode fetches; a register operand causes no data access.
                EXPECT_EQ(m.log.size(), 2u);
                // Every other register is unchanged.
                operand(before, index) = c.expected;
            }
            // Compared for every operand, since F must not depend on where the value lives.
            EXPECT_EQ(R.AF.B.l, c.expected_f) << std::hex << "F=" << int(R.AF.B.l);
            // For index 7, A is the operand and was compared above.
            if (index != 7) {
                EXPECT_EQ(R.AF.B.h, before.AF.B.h);
            }
            if (index != 6) {
                EXPECT_EQ(R.BC.W, before.BC.W);
                EXPECT_EQ(R.DE.W, before.DE.W);
                EXPECT_EQ(R.HL.W, before.HL.W);
            }
            EXPECT_EQ(R.PC.W, 0x0102);
        }
    }
}

TEST(Z80Cb, RotatesAndShiftsRebuildF)
{
    // "RL takes the carry": 0x40 shifted left is 0x80, the old carry fills bit 0 to give 0x81, and
    // the 0 leaving bit 7 clears C. Two set bits give P.
    run_cb_cases({
        {"RLC 80", 0x00, 0x80, 0x00, 0x01, flags("C")},
        {"RLC clears 0x28 and H N", 0x00, 0x11, 0xFF, 0x22, flags("P")},
        {"RRC 01", 0x08, 0x01, 0x00, 0x80, flags("SC")},
        {"RL 80 without carry", 0x10, 0x80, 0x00, 0x00, flags("ZPC")},
        {"RL takes the carry", 0x10, 0x40, flags("C"), 0x81, flags("SP")},
        {"RR 01 with carry", 0x18, 0x01, flags("C"), 0x80, flags("SC")},
        {"SLA", 0x20, 0xC1, 0x00, 0x82, flags("SPC")},
        {"SRA keeps bit 7", 0x28, 0x81, 0x00, 0xC0, flags("SPC")},
        {"SLL sets bit 0", 0x30, 0x00, 0x00, 0x01, 0x00},
        {"SLL 80", 0x30, 0x80, 0x00, 0x01, flags("C")},
        {"SRL 01", 0x38, 0x01, 0x00, 0x00, flags("ZPC")},
        {"SRL 80", 0x38, 0x80, flags("C"), 0x40, 0x00},
    });
}

TEST(Z80Cb, BitKeepsSPvCAndBits28)
{
    // The bit number sits in bits 3-5, so 0x78 is 0x40 + 7 * 8. Expected equals value throughout,
    // because BIT changes only F.
    run_cb_cases({
        {"BIT 7 of 00 keeps S and C", 0x78, 0x00, flags("SC"), 0x00, flags("SZHC")},
        {"BIT 7 of 80 leaves S as it was", 0x78, 0x80, 0x00, 0x80, flags("H")},
        {"BIT 7 of 80 with S and C", 0x78, 0x80, flags("SC"), 0x80, flags("SHC")},
        {"BIT 0 of FE clears N, keeps P and 28", 0x40, 0xFE, flags("NP", 0x28), 0xFE,
         flags("ZHP", 0x28)},
        {"BIT 3 of 08", 0x58, 0x08, flags("Z"), 0x08, flags("H")},
    });
}

TEST(Z80Cb, ResAndSetLeaveFAlone)
{
    // F goes in and comes out identical. "SET 7 already set" still expects the write to (HL),
    // though the byte stays 0x80.
    run_cb_cases({
        {"RES 0", 0x80, 0xFF, 0xFF, 0xFE, 0xFF},
        {"RES 7", 0xB8, 0x80, 0x28, 0x00, 0x28},
        {"SET 0", 0xC0, 0x00, 0x00, 0x01, 0x00},
        {"SET 5", 0xE8, 0x00, 0x2A, 0x20, 0x2A},
        {"SET 7 already set", 0xF8, 0x80, 0xD7, 0x80, 0xD7},
    });
}

}  // namespace
