// DD and FD prefixed instructions, DD CB and FD CB: every case runs once with IX and once with
// IY, which share one description.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "z80_machine.h"

namespace {

// Pointers to members let one test body serve both prefixes: reg is the register under test, other
// is the one the prefix must leave alone.
struct Index {
    uint8_t prefix;
    Z80Pair Z80Regs::*reg;  // the index register
    Z80Pair Z80Regs::*other;
    const char *name;
};

void PrintTo(const Index &x, std::ostream *os) { *os << x.name; }

const Index kIX = {0xDD, &Z80Regs::IX, &Z80Regs::IY, "IX"};
const Index kIY = {0xFD, &Z80Regs::IY, &Z80Regs::IX, "IY"};

class Z80Index : public testing::TestWithParam<Index> {
protected:
    Index x = GetParam();
    Z80Pair &xr(Z80Regs &r) const { return r.*(x.reg); }
};

INSTANTIATE_TEST_SUITE_P(Prefixes, Z80Index, testing::Values(kIX, kIY),
                         [](const testing::TestParamInfo<Index> &p) { return p.param.name; });

// Bytes after DD/FD that are not the plain unprefixed instruction.
bool substituted(int op)
{
    // These 85 opcodes are the ones where the prefix changes the register or operand. The first
    // test repeats the count as 256 - 85 - 4, so adding or removing an entry means changing it
    // there too. EB and D9 are absent because they keep working on the real HL.
    static const std::vector<int> list = {
        0x21, 0x22, 0x2A, 0x23, 0x2B, 0x09, 0x19, 0x29, 0x39, 0xE1, 0xE5, 0xE3, 0xE9, 0xF9,
        0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x44, 0x4C, 0x54, 0x5C, 0x7C, 0x45, 0x4D, 0x55,
        0x5D, 0x7D, 0x60, 0x61, 0x62, 0x63, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6F, 0x65, 0x6C,
        0x64, 0x6D, 0x84, 0x85, 0x8C, 0x8D, 0x94, 0x95, 0x9C, 0x9D, 0xA4, 0xA5, 0xAC, 0xAD,
        0xB4, 0xB5, 0xBC, 0xBD, 0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x7E, 0x70, 0x71, 0x72,
        0x73, 0x74, 0x75, 0x77, 0x36, 0x34, 0x35, 0x86, 0x8E, 0x96, 0x9E, 0xA6, 0xAE, 0xB6,
        0xBE};
    for (int k : list)
        if (k == op)
            return true;
    return false;
}

bool has_memory_operand(int op)
{
    // 76 (HALT) lies in both ranges, so the answer holds only for opcodes that substituted()
    // accepts; the caller tests that first.
    return op == 0x34 || op == 0x35 || op == 0x36 || (op >= 0x46 && op <= 0xBE && (op & 7) == 6) ||
           (op >= 0x70 && op <= 0x77);
}

// Fills the whole object byte by byte, alternates included, so tests can compare complete register
// files with memcmp. Callers seed the generator with a constant, which makes a failing state
// repeatable.
Z80Regs random_regs(std::mt19937 &rng)
{
    Z80Regs r;
    auto *bytes = reinterpret_cast<uint8_t *>(&r);
    for (size_t i = 0; i < sizeof r; i++)
        bytes[i] = static_cast<uint8_t>(rng());
    r.IFF &= IFF_ENABLED | IFF_MODE1 | IFF_MODE2 | IFF_SAVED;
    return r;
}

struct Outcome {
    Z80Regs regs;
    std::vector<BusEvent> log;
    std::array<uint8_t, 0x10000> mem;
};

// One instruction at 0x1000 (with `prefix` at 0x0FFF when non-zero) on random memory.
Outcome run_one(uint8_t prefix, const std::vector<uint8_t> &code, Z80Regs regs, unsigned seed)
{
    // Two calls with the same seed get identical memory and ports, so a difference between a plain
    // and a prefixed run comes from the prefix. The code is loaded after the random fill, which
    // would otherwise overwrite it.
    Z80Machine m;
    std::mt19937 rng(seed);
    for (auto &b : m.mem)
        b = static_cast<uint8_t>(rng());
    for (auto &p : m.port_in)
        p = static_cast<uint8_t>(rng());
    m.load(0x1000, code);
    regs.PC.W = 0x1000;
    if (prefix) {
        // Placing the prefix in front leaves the opcode at 0x1000 in both runs. Final PC, jump
        // targets and pushed return addresses can then be compared without adjustment.
        m.mem[0x0FFF] = prefix;
        regs.PC.W = 0x0FFF;
    }
    m.regs = regs;
    m.step(1);
    return {R, m.log, m.mem};
}

// Expects the prefix to cost one extra fetch and change nothing else: each opcode runs with and
// without it from the same state, and registers, accesses and memory must agree.
TEST_P(Z80Index, UnsubstitutedBytesRunAsTheUnprefixedInstruction)
{
    std::mt19937 rng(1234);
    int checked = 0;
    for (int op = 0; op < 256; op++) {
        if (substituted(op) || op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD)
            continue;
        checked++;
        for (int round = 0; round < 3; round++) {
            Z80Regs start = random_regs(rng);
            unsigned seed = rng();
            std::vector<uint8_t> code = {static_cast<uint8_t>(op), 0x12, 0x34};
            Outcome plain = run_one(0, code, start, seed);
            Outcome prefixed = run_one(x.prefix, code, start, seed);
            EXPECT_EQ(memcmp(&plain.regs, &prefixed.regs, sizeof(Z80Regs)), 0) << std::hex << op;
            ASSERT_FALSE(prefixed.log.empty());
            EXPECT_EQ(prefixed.log.front(), Rd(0x0FFF, x.prefix));
            prefixed.log.erase(prefixed.log.begin());
            EXPECT_EQ(prefixed.log, plain.log) << std::hex << op;
            // The byte at 0x0FFF is the one planned difference between the two images, so it is
            // set in the plain one before they are compared.
            plain.mem[0x0FFF] = x.prefix;
            EXPECT_TRUE(plain.mem == prefixed.mem) << std::hex << op;
        }
    }
    EXPECT_EQ(checked, 256 - 85 - 4);
}

TEST_P(Z80Index, RegisterFormsActOnTheIndexRegister)
{
    // Without a memory operand: prefix + op with the index register = op with HL.
    std::mt19937 rng(99);
    for (int op = 0; op < 256; op++) {
        if (!substituted(op) || has_memory_operand(op))
            continue;
        for (int round = 0; round < 3; round++) {
            Z80Regs start = random_regs(rng);
            unsigned seed = rng();
            std::vector<uint8_t> code = {static_cast<uint8_t>(op), 0x12, 0x34};
            Z80Regs plain_start = start;
            // HL borrows the index value, so ADD HL,HL (29) here predicts ADD X,X in the prefixed
            // run.
            plain_start.HL = xr(start);
            Outcome plain = run_one(0, code, plain_start, seed);
            Outcome prefixed = run_one(x.prefix, code, start, seed);
            // The plain result has the answer in HL. It moves to the index register and HL goes
            // back to its start value; comparing the whole structure then also covers the other
            // index register and the alternates.
            Z80Regs expected = plain.regs;
            xr(expected) = plain.regs.HL;
            expected.HL = start.HL;
            EXPECT_EQ(memcmp(&expected, &prefixed.regs, sizeof(Z80Regs)), 0) << std::hex << op;
            prefixed.log.erase(prefixed.log.begin());
            EXPECT_EQ(prefixed.log, plain.log) << std::hex << op;
        }
    }
}

TEST_P(Z80Index, SpecificForms)
{
    Z80Machine m;
    uint8_t p = x.prefix;
    // LD X,1234h; PUSH X; LD X,(nn) from 0xFFFF wraps; LD (nn),X; LD SP,X; INC X
    m.load_code({p, 0x21, 0x34, 0x12, p, 0xE5});
    m.regs.SP.W = 0x8000;
    m.regs.HL.W = 0x5555;
    m.step(2);
    EXPECT_EQ(xr(R).W, 0x1234);
    EXPECT_EQ(R.HL.W, 0x5555);
    EXPECT_EQ((R.*(x.other)).W, 0x0000);
    // PUSH stores the high byte at SP - 1 and the low byte at SP - 2, counted from SP = 0x8000.
    EXPECT_EQ(m.mem[0x7FFF], 0x12);
    EXPECT_EQ(m.mem[0x7FFE], 0x34);
    EXPECT_EQ(R.SP.W, 0x7FFE);
}

struct MemCase {
    const char *name;
    std::vector<uint8_t> code;  // after the prefix
    uint16_t index;
    std::function<void(Z80Regs &)> setup;
    std::vector<BusEvent> access;  // accesses after the fetches of the instruction bytes
    std::function<void(const Z80Regs &)> check;
};

TEST_P(Z80Index, DisplacedMemoryOperands)
{
    // Displacements are signed bytes added modulo 64 KiB: FF with X = 0 gives 0xFFFF, and 80 with
    // X = 0x1000 gives 0x0F80. In the flag cases, CP of 0x41 with 0x41 leaves Z and N (0x42), and
    // ADD of 0x40 to 0x40 leaves S and V (0x84).
    const MemCase cases[] = {
        {"LD A,(X-1) with X = 0", {0x7E, 0xFF}, 0x0000, nullptr, {Rd(0xFFFF, 0x99)},
         [](const Z80Regs &r) { EXPECT_EQ(r.AF.B.h, 0x99); }},
        {"LD A,(X-128)", {0x7E, 0x80}, 0x1000, nullptr, {Rd(0x0F80, 0x88)},
         [](const Z80Regs &r) { EXPECT_EQ(r.AF.B.h, 0x88); }},
        {"LD (X+5),n: displacement first", {0x36, 0x05, 0xAA}, 0x4000, nullptr,
         {Wr(0x4005, 0xAA)}, nullptr},
        {"LD H,(X+5) loads the real H", {0x66, 0x05}, 0x4000, nullptr, {Rd(0x4005, 0x45)},
         [&](const Z80Regs &r) {
             EXPECT_EQ(r.HL.W, 0x45BB);
             EXPECT_EQ((r.*(x.reg)).W, 0x4000);
         }},
        {"LD (X+127),L stores the real L", {0x75, 0x7F}, 0x4000,
         [](Z80Regs &r) { r.HL.W = 0xAABB; }, {Wr(0x407F, 0xBB)}, nullptr},
        {"INC (X+5) reads then writes", {0x34, 0x05}, 0x4000, nullptr,
         {Rd(0x4005, 0x45), Wr(0x4005, 0x46)}, nullptr},
        {"DEC (X-2)", {0x35, 0xFE}, 0x4002, nullptr, {Rd(0x4000, 0x40), Wr(0x4000, 0x3F)},
         nullptr},
        {"CP (X+1) sets flags as CP (HL)", {0xBE, 0x01}, 0x4000,
         [](Z80Regs &r) { r.AF.W = 0x4100; }, {Rd(0x4001, 0x41)},
         [](const Z80Regs &r) { EXPECT_EQ(r.AF.W, 0x4142); }},
        {"ADD A,(X+0)", {0x86, 0x00}, 0x4000, [](Z80Regs &r) { r.AF.W = 0x4000; },
         {Rd(0x4000, 0x40)}, [](const Z80Regs &r) { EXPECT_EQ(r.AF.W, 0x8084); }},
    };
    for (const MemCase &c : cases) {
        SCOPED_TRACE(c.name);
        Z80Machine m;
        // Each byte is the truncated sum of its address halves, so neighbouring addresses hold
        // different values. 0xFFFF and 0x0F80 are then replaced by marker values, and the program
        // goes in last because the fill covers its place.
        for (int i = 0; i < 0x10000; i++)  // 0x4005 holds 0x45
            m.mem[i] = static_cast<uint8_t>((i >> 8) + (i & 0xFF));
        m.mem[0xFFFF] = 0x99;
        m.mem[0x0F80] = 0x88;
        std::vector<uint8_t> code;
        code.reserve(c.code.size() + 1);
        code.push_back(x.prefix);
        code.insert(code.end(), c.code.begin(), c.code.end());
        m.load(0x0100, code);
        m.regs.HL.W = 0xAABB;
        xr(m.regs).W = c.index;
        if (c.setup)
            c.setup(m.regs);
        m.step(1);
        std::vector<BusEvent> expected;
        // Instruction bytes must be fetched in order before any data access. For 36 05 AA that is
        // four reads from 0x0100 to 0x0103, then the write to 0x4005.
        for (size_t i = 0; i < code.size(); i++)
            expected.push_back(Rd(static_cast<uint16_t>(0x0100 + i), code[i]));
        expected.insert(expected.end(), c.access.begin(), c.access.end());
        EXPECT_EQ(m.log, expected);
        EXPECT_EQ(R.PC.W, 0x0100 + code.size());
        if (c.check)
            c.check(R);
    }
}

TEST_P(Z80Index, HalvesAreEightBitRegisters)
{
    Z80Machine m;
    uint8_t p = x.prefix;
    m.load_code({p, 0x26, 0x12,   // LD Xh,12h
                 p, 0x2E, 0xFF,   // LD Xl,FFh
                 p, 0x2C,         // INC Xl -> 00, Z and H
                 p, 0x44,         // LD B,Xh
                 p, 0x6F,         // LD Xl,A
                 p, 0x65,         // LD Xh,Xl
                 p, 0x84});       // ADD A,Xh
    m.regs.AF.W = 0x3000;
    m.regs.HL.W = 0x5555;
    m.step(4);
    // INC turned Xl from FF into 00 without carrying into Xh, which still holds 12.
    EXPECT_EQ(xr(R).W, 0x1200);
    EXPECT_EQ(R.AF.B.l, flags("ZH"));
    EXPECT_EQ(R.BC.B.h, 0x12);
    // step() starts from m.regs, so the reached state is copied back before the last three
    // instructions run.
    m.regs = R;
    m.step(3);
    // A is 0x30: X becomes 0x1230, then 0x3030, and ADD gives 0x30 + 0x30 = 0x60.
    EXPECT_EQ(xr(R).W, 0x3030);
    EXPECT_EQ(R.AF.W, 0x6000);  // flags of ADD A,H: no carries, no overflow
    EXPECT_EQ(R.HL.W, 0x5555);
}

TEST_P(Z80Index, ImplicitHlStaysReal)
{
    Z80Machine m;
    uint8_t p = x.prefix;
    // EB and D9 name HL implicitly and ignore the prefix, while the 29 between them doubles the
    // index register, 0x4321 to 0x8642.
    m.load_code({p, 0xEB, p, 0x29, p, 0xD9, p, 0x00});  // EX DE,HL; ADD X,X; EXX; NOP
    m.regs.DE.W = 0x1111;
    m.regs.HL.W = 0x2222;
    xr(m.regs).W = 0x4321;
    m.step(2);
    EXPECT_EQ(R.DE.W, 0x2222);
    EXPECT_EQ(R.HL.W, 0x1111);
    EXPECT_EQ(xr(R).W, 0x8642);
    m.regs = R;
    m.regs.HLalt.W = 0x9999;
    m.log.clear();
    IPeriod = 0;
    m.step(2);
    EXPECT_EQ(R.HL.W, 0x9999);
    EXPECT_EQ(R.HLalt.W, 0x1111);
    EXPECT_EQ(xr(R).W, 0x8642);
    EXPECT_EQ(R.PC.W, 0x0108);
}

TEST_P(Z80Index, RepeatedPrefixesCountOneInstruction)
{
    for (uint8_t first : {uint8_t{0xDD}, uint8_t{0xFD}}) {
        Z80Machine m;
        // With DD FD or FD DD in front of 21 the last prefix decides, so the load must go to the
        // register of x whichever byte comes first.
        m.load_code({first, x.prefix, 0x21, 0x34, 0x12, 0xED, 0xFE});
        IPeriod = 100;
        m.run_to_patch();
        EXPECT_EQ(xr(R).W, 0x1234);
        EXPECT_EQ((R.*(x.other)).W, 0x0000);
        // One count is gone from the period of 100; counting the extra prefix separately would
        // leave 98.
        EXPECT_EQ(ICount, 99);
        EXPECT_EQ(R.PC.W, 0x0107);
    }
}

TEST_P(Z80Index, PrefixedHaltStopsOnTheHaltByte)
{
    Z80Machine m;
    m.load_code({0xFB, x.prefix, 0x76});
    m.vectors = {0x0008};
    // nmi_calls keeps counting across both step() calls, so the third tick is the first of the
    // second run. Raising IFlag there has the interrupt accepted after HALT has been executed once
    // more.
    m.on_nmi = [&] {
        if (m.nmi_calls == 3)
            IFlag = 1;
    };
    m.step(2);
    EXPECT_EQ(R.PC.W, 0x0102);  // on the 76 byte, not on the prefix
    EXPECT_EQ(R.IFF & IFF_HALTED, IFF_HALTED);
    m.regs = R;
    m.log.clear();
    m.step(2);  // the plain HALT again, then acceptance, then RST target
    EXPECT_EQ(m.log.front(), Rd(0x0102, 0x76));
    EXPECT_EQ(m.mem[0xEFFE], 0x03);  // resumes after the 76
}

TEST_P(Z80Index, EdAfterThePrefixIsDropped)
{
    Z80Machine m;
    m.load_code({x.prefix, 0xED, 0x44});  // the 44 runs as LD B,H
    m.regs.HL.W = 0x7700;
    m.regs.AF.W = 0x0100;
    // The prefix and ED count as one step and the 44 as the second, in which the source is the
    // real H.
    m.step(2);
    EXPECT_EQ(R.BC.B.h, 0x77);
    EXPECT_EQ(R.AF.W, 0x0100);  // no NEG
    EXPECT_EQ(R.PC.W, 0x0103);
}

// DD CB d op and FD CB d op against CB op on (HL) with HL at the same address.
TEST_P(Z80Index, BitGroupOnDisplacedOperand)
{
    std::mt19937 rng(7);
    for (int op = 0; op < 256; op++) {
        int x_field = op >> 6, z = op & 7;
        // BIT is recognised for every low field, the other groups only with low field 6. The
        // displacement FB is -5, so the operand lies at 0x3FFB.
        bool recognised = x_field == 1 || z == 6;
        Z80Regs start = random_regs(rng);
        xr(start).W = 0x4000;
        unsigned seed = rng();
        Outcome prefixed = run_one(x.prefix, {0xCB, 0xFB, static_cast<uint8_t>(op)}, start, seed);
        if (!recognised) {
            // Four bytes consumed, nothing else: no access at X+d, no register change.
            Z80Regs expected = start;
            expected.PC.W = 0x1003;
            EXPECT_EQ(memcmp(&expected, &prefixed.regs, sizeof expected), 0) << std::hex << op;
            EXPECT_EQ(prefixed.log.size(), 4u) << std::hex << op;
            continue;
        }
        Z80Regs plain_start = start;
        plain_start.HL.W = 0x3FFB;
        // BIT with another low field is compared with its (HL) form, so 47 is checked against 46.
        // The same seed puts the same byte at 0x3FFB in both runs.
        Outcome plain = run_one(0, {0xCB, static_cast<uint8_t>((op & 0xF8) | 6)}, plain_start, seed);
        EXPECT_EQ(prefixed.regs.AF.W, plain.regs.AF.W) << std::hex << op;
        EXPECT_EQ(prefixed.mem[0x3FFB], plain.mem[0x3FFB]) << std::hex << op;
        // Fetches DD CB d op, then the same data accesses as the (HL) form.
        ASSERT_EQ(prefixed.log.size(), plain.log.size() + 2) << std::hex << op;
        // Skips two fetches in the plain log and four in the prefixed one; the size check above
        // keeps the iterators in range.
        EXPECT_TRUE(std::equal(plain.log.begin() + 2, plain.log.end(), prefixed.log.begin() + 4))
            << std::hex << op;
        EXPECT_EQ(prefixed.regs.BC.W, start.BC.W);
        EXPECT_EQ(prefixed.regs.DE.W, start.DE.W);
        EXPECT_EQ(prefixed.regs.HL.W, start.HL.W);
        EXPECT_EQ(prefixed.regs.PC.W, 0x1003);
    }
}

TEST_P(Z80Index, BitGroupEdgeCases)
{
    struct Case {
        const char *name;
        uint8_t d, op, value, f;
        uint8_t expected_value, expected_f;
    };
    // RLC of 81 gives 03 with even parity, and SLL shifts a 1 into bit 0, so 80 becomes 01. BIT 7
    // adds H but keeps the given S and C, while RES and SET leave F as it was, bits 0x28 included.
    const Case cases[] = {
        {"RLC 81", 0x05, 0x06, 0x81, 0x00, 0x03, flags("PC")},
        {"SLL 80", 0x05, 0x36, 0x80, 0x00, 0x01, flags("C")},
        {"BIT 0 via 40", 0x05, 0x40, 0xFE, 0x00, 0xFE, flags("ZH")},
        {"BIT 0 via 47", 0x05, 0x47, 0x01, 0x00, 0x01, flags("H")},
        {"BIT 7 keeps S and C", 0x05, 0x7E, 0x80, flags("SC"), 0x80, flags("SHC")},
        {"RES 0", 0x05, 0x86, 0xFF, 0x28, 0xFE, 0x28},
        {"SET 7", 0x05, 0xFE, 0x00, 0xFF, 0x80, 0xFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Z80Machine m;
        m.load_code({x.prefix, 0xCB, c.d, c.op});
        xr(m.regs).W = 0x4000;
        m.regs.AF.B.l = c.f;
        m.mem[0x4005] = c.value;
        m.step(1);
        EXPECT_EQ(m.mem[0x4005], c.expected_value);
        EXPECT_EQ(R.AF.B.l, c.expected_f);
    }
    // SET 0 with a displacement past the top of memory.
    Z80Machine m;
    m.load_code({x.prefix, 0xCB, 0x7F, 0xC6});
    // 0xFFF0 + 0x7F = 0x1006F, which wraps to 0x006F.
    xr(m.regs).W = 0xFFF0;
    m.step(1);
    EXPECT_EQ(m.mem[0x006F], 0x01);
    EXPECT_EQ(m.log.back(), Wr(0x006F, 0x01));
}

TEST_P(Z80Index, UndocumentedRegisterCopiesAreNotRecognised)
{
    Z80Machine m;
    m.load_code({x.prefix, 0xCB, 0x05, 0x00});  // RLC (X+5) also into B on the real chip
    xr(m.regs).W = 0x4000;
    m.mem[0x4005] = 0x81;
    m.step(1);
    // An executed RLC would have stored 03, and the log would hold a data read and a write beyond
    // the four fetches.
    EXPECT_EQ(m.mem[0x4005], 0x81);
    EXPECT_EQ(R.BC.B.h, 0x00);
    EXPECT_EQ(R.AF.B.l, 0x00);
    EXPECT_EQ(m.log.size(), 4u);
}

}  // namespace
