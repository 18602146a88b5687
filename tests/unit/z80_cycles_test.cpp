// The core counting clock cycles (Z80Cycles): what each instruction costs, taken and untaken
// branches, the interrupt's own cost and requests held while interrupts are disabled.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "z80_machine.h"

namespace {

// The Intel 8080 data sheet's states for every opcode, by row (high nibble) and column. The
// opcodes that only the Z80 has carry their Z80 T-states: 08 EX AF,AF' 4, 10 DJNZ 8/13,
// 18 JR 12, 20/28/30/38 JR cc 7/12, D9 EXX 4. Conditional CALL and RET are given not taken.
// The prefix bytes CB, DD, ED and FD (0 here) are instructions of their own, tested below.
// clang-format off
constexpr int k8080States[256] = {
//  0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
    4, 10,  7,  5,  5,  5,  7,  4,  4, 10,  7,  5,  5,  5,  7,  4,  // 0
    8, 10,  7,  5,  5,  5,  7,  4, 12, 10,  7,  5,  5,  5,  7,  4,  // 1
    7, 10, 16,  5,  5,  5,  7,  4,  7, 10, 16,  5,  5,  5,  7,  4,  // 2
    7, 10, 13,  5, 10, 10, 10,  4,  7, 10, 13,  5,  5,  5,  7,  4,  // 3
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7,  5,  // 4
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7,  5,  // 5
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7,  5,  // 6
    7,  7,  7,  7,  7,  7,  7,  7,  5,  5,  5,  5,  5,  5,  7,  5,  // 7
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 8
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 9
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // A
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // B
    5, 10, 10, 10, 11, 11,  7, 11,  5, 10, 10,  0, 11, 17,  7, 11,  // C
    5, 10, 10, 10, 11, 11,  7, 11,  5,  4, 10, 10, 11,  0,  7, 11,  // D
    5, 10, 10, 18, 11, 11,  7, 11,  5,  5, 10,  4, 11,  0,  7, 11,  // E
    5, 10, 10,  4, 11, 11,  7, 11,  5,  5, 10,  4, 11,  0,  7, 11,  // F
};
// clang-format on

// F that makes condition code cc (NZ Z NC C PO PE P M) false.
uint8_t untaken_flags(int cc)
{
    constexpr uint8_t f[8] = {Z_FLAG, 0, C_FLAG, 0, P_FLAG, 0, S_FLAG, 0};
    return f[cc];
}

// The bytes of an instruction in hexadecimal, for the trace of a failing case.
std::string bytes(const std::vector<uint8_t> &code)
{
    std::string text;
    char hex[4];
    for (uint8_t b : code) {
        snprintf(hex, sizeof hex, "%02X ", b);
        text += hex;
    }
    return text;
}

// The cycles of the one instruction at the machine's origin: the clock event falls due right
// after it and ends the run.
int32_t cycles_of_instruction(Z80Machine &m)
{
    static int32_t left;
    Z80Cycles(m.regs, 1, [] {
        left = ICount;
        CPURunning = 0;
        return 1;
    });
    return 1 - left;
}

TEST(Z80Cycles, EveryUnprefixedOpcodeCostsIts8080States)
{
    for (int op = 0; op < 256; op++) {
        if (k8080States[op] == 0)
            continue;
        SCOPED_TRACE(::testing::Message() << "opcode " << std::hex << op);
        Z80Machine m;
        m.logging = false;
        m.load_code({static_cast<uint8_t>(op), 0x00, 0x00});
        const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        if (x == 3 && (z == 0 || z == 2 || z == 4))
            m.regs.AF.B.l = untaken_flags(y);  // RET cc, JP cc, CALL cc
        if (x == 0 && z == 0 && y >= 4)
            m.regs.AF.B.l = untaken_flags(y - 4);  // JR cc
        m.regs.BC.B.h = 1;  // DJNZ falls through
        EXPECT_EQ(cycles_of_instruction(m), k8080States[op]);
    }
}

TEST(Z80Cycles, TakenBranchesCostMore)
{
    struct Case {
        std::vector<uint8_t> code;
        uint8_t f, b;
        int cycles;
    };
    const Case cases[] = {
        {{0xC4, 0x00, 0x20}, Z_FLAG, 0, 11},  // CALL NZ, not taken
        {{0xC4, 0x00, 0x20}, 0, 0, 17},       // taken
        {{0xFC, 0x00, 0x20}, S_FLAG, 0, 17},  // CALL M, taken
        {{0xC0}, Z_FLAG, 0, 5},               // RET NZ, not taken
        {{0xC0}, 0, 0, 11},                   // taken
        {{0xE8}, P_FLAG, 0, 11},              // RET PE, taken
        {{0xC2, 0x00, 0x20}, Z_FLAG, 0, 10},  // JP NZ costs the same either way
        {{0xC2, 0x00, 0x20}, 0, 0, 10},
        {{0x20, 0x05}, Z_FLAG, 0, 7},         // JR NZ
        {{0x20, 0x05}, 0, 0, 12},
        {{0x10, 0x05}, 0, 1, 8},              // DJNZ with B = 1 falls through
        {{0x10, 0x05}, 0, 2, 13},             // with B = 2 it jumps
        {{0xDD, 0xC4, 0x00, 0x20}, Z_FLAG, 0, 14},  // the Z80's CALL cc under a prefix: 4 + 10
        {{0xDD, 0xC4, 0x00, 0x20}, 0, 0, 21},       // 4 + 17
        {{0xDD, 0xC0}, Z_FLAG, 0, 9},               // 4 + 5
        {{0xDD, 0xC0}, 0, 0, 15},                   // 4 + 11
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << bytes(c.code) << " F " << int(c.f) << " B " << int(c.b));
        Z80Machine m;
        m.load(Z80Machine::ORIGIN, c.code);
        m.regs.AF.B.l = c.f;
        m.regs.BC.B.h = c.b;
        EXPECT_EQ(cycles_of_instruction(m), c.cycles);
    }
}

TEST(Z80Cycles, ZilogOnlyInstructionsCostTheirTStates)
{
    struct Case {
        std::vector<uint8_t> code;
        uint16_t bc;
        uint8_t a;
        int cycles;
    };
    const Case cases[] = {
        {{0xCB, 0x00}, 0, 0, 8},                // RLC B
        {{0xCB, 0x06}, 0, 0, 15},               // RLC (HL)
        {{0xCB, 0x46}, 0, 0, 12},               // BIT 0,(HL)
        {{0xCB, 0xC6}, 0, 0, 15},               // SET 0,(HL)
        {{0xED, 0x44}, 0, 0, 8},                // NEG
        {{0xED, 0x4A}, 0, 0, 15},               // ADC HL,BC
        {{0xED, 0x43, 0x00, 0x30}, 0, 0, 20},   // LD (nn),BC
        {{0xED, 0x7B, 0x00, 0x30}, 0, 0, 20},   // LD SP,(nn)
        {{0xED, 0x45}, 0, 0, 14},               // RETN
        {{0xED, 0x56}, 0, 0, 8},                // IM 1
        {{0xED, 0x5F}, 0, 0, 9},                // LD A,R
        {{0xED, 0x78}, 0, 0, 12},               // IN A,(C)
        {{0xED, 0x67}, 0, 0, 18},               // RRD
        {{0xED, 0xA0}, 5, 0, 16},               // LDI
        {{0xED, 0xB0}, 1, 0, 16},               // LDIR of one byte
        {{0xED, 0xB0}, 3, 0, 58},               // LDIR of three: 21 + 21 + 16
        {{0xED, 0xB1}, 5, 0x00, 16},            // CPIR that matches at once (memory holds 0)
        {{0xED, 0xB1}, 3, 0x77, 58},            // CPIR through three bytes without a match
        {{0xED, 0xB3}, 0x0200, 0, 37},          // OTIR of two: 21 + 16
        {{0xED, 0x00}, 0, 0, 8},                // not an instruction: two no-operations
        {{0xED, 0x4C}, 0, 0, 8},
        {{0xDD, 0x21, 0x34, 0x12}, 0, 0, 14},   // LD IX,nn
        {{0xDD, 0x22, 0x00, 0x30}, 0, 0, 20},   // LD (nn),IX
        {{0xDD, 0x23}, 0, 0, 10},               // INC IX
        {{0xDD, 0x09}, 0, 0, 15},               // ADD IX,BC
        {{0xDD, 0x7E, 0x05}, 0, 0, 19},         // LD A,(IX+d)
        {{0xDD, 0x77, 0x05}, 0, 0, 19},         // LD (IX+d),A
        {{0xDD, 0x36, 0x05, 0xAA}, 0, 0, 19},   // LD (IX+d),n
        {{0xDD, 0x34, 0x05}, 0, 0, 23},         // INC (IX+d)
        {{0xDD, 0x86, 0x05}, 0, 0, 19},         // ADD A,(IX+d)
        {{0xDD, 0xE3}, 0, 0, 23},               // EX (SP),IX
        {{0xDD, 0xE5}, 0, 0, 15},               // PUSH IX
        {{0xDD, 0xE9}, 0, 0, 8},                // JP (IX)
        {{0xDD, 0x24}, 0, 0, 8},                // INC IXh
        {{0xDD, 0x26, 0x12}, 0, 0, 11},         // LD IXh,n
        {{0xDD, 0x00}, 0, 0, 8},                // a prefix without effect: 4 + NOP
        {{0xDD, 0x78}, 0, 0, 8},                // LD A,B: 4 + the Z80's 4
        {{0xFD, 0x21, 0x34, 0x12}, 0, 0, 14},   // LD IY,nn
        {{0xDD, 0xCB, 0x05, 0x06}, 0, 0, 23},   // RLC (IX+d)
        {{0xDD, 0xCB, 0x05, 0x46}, 0, 0, 20},   // BIT 0,(IX+d)
        {{0xFD, 0xCB, 0x05, 0xC6}, 0, 0, 23},   // SET 0,(IY+d)
        {{0xDD, 0xDD, 0x21, 0x00, 0x00}, 0, 0, 4},  // a dropped prefix is a step of its own
        {{0xDD, 0xED}, 0, 0, 8},                // DD ED: both bytes pass as no-operations
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(bytes(c.code));
        Z80Machine m;
        m.logging = false;
        m.load(Z80Machine::ORIGIN, c.code);
        m.regs.BC.W = c.bc;
        m.regs.AF.B.h = c.a;
        m.regs.HL.W = 0x3000;
        m.regs.DE.W = 0x3800;
        EXPECT_EQ(cycles_of_instruction(m), c.cycles);
    }
}

TEST(Z80Cycles, AnAcceptedInterruptCostsTheRstOnTheBus)
{
    Z80Machine m;
    m.load_code({0xFB, 0x00, 0x00});  // EI, NOP, NOP
    m.load(0x0008, {0xED, 0xFE});      // the handler ends the run
    m.on_patch = [](Z80Regs *) { CPURunning = 0; };
    m.regs.SP.W = 0x2000;
    // The clock event falls due after EI and raises a request, served with RST 1 at once.
    m.vectors = {0x0008};
    static int events;
    events = 0;
    Z80Cycles(m.regs, 4, [] {
        IFlag = 1;
        ++events;
        return 1000;
    });
    ASSERT_EQ(events, 1);
    EXPECT_EQ(R.PC.W, 0x000A);  // stopped on the handler's ED FE
    // 4 for EI, then 1000 until the next event: 11 for the interrupt and 8 for ED FE spent.
    EXPECT_EQ(ICount, 1000 - 11 - 8);
    EXPECT_EQ(m.mem[0x1FFE] | m.mem[0x1FFF] << 8, Z80Machine::ORIGIN + 1);
}

TEST(Z80Cycles, ARequestRefusedWhileInterruptsAreDisabledIsHeldUntilEi)
{
    Z80Machine m;
    // DI, then NOPs with EI at 0x0120, far after both requests.
    m.load_code({0xF3});
    m.load(0x0120, {0xFB, 0x00});
    m.load(0x0010, {0xED, 0xFE});
    m.on_patch = [](Z80Regs *) { CPURunning = 0; };
    m.regs.SP.W = 0x2000;
    m.vectors = {0x0008, 0x0010};  // what the two polls answer: the later line wins
    static int events;
    events = 0;
    Z80Cycles(m.regs, 8, [] {
        // Two requests, 8 and 16 cycles in: both meet interrupts disabled.
        IFlag = 1;
        return ++events < 2 ? 8 : 1'000'000;
    });
    EXPECT_EQ(m.interrupt_calls, 2);  // each request was polled once (the system keys)
    EXPECT_EQ(R.PC.W, 0x0012);        // served with the held 0x0010 ...
    EXPECT_EQ(m.mem[0x1FFE] | m.mem[0x1FFF] << 8, 0x0121);  // ... right after the EI
    EXPECT_EQ(IHeld, VECTOR_NONE);
}

}  // namespace
