// Unprefixed instructions: flag rules with their departures, memory and port access order,
// conditional transfers, stack and exchanges.
#include <gtest/gtest.h>

#include <vector>

#include "z80_machine.h"

namespace {

// One instruction on A (and B as the operand), checked by its A and F.
struct AccCase {
    const char *name;
    std::vector<uint8_t> code;
    uint8_t a, f, b;
    uint8_t expected_a, expected_f;
};

// A fresh machine per case keeps state from leaking between them. The PC check takes the size of
// code as the instruction length, so an operand byte missed or taken twice shows.
void run_acc_cases(const std::vector<AccCase> &cases)
{
    for (const AccCase &c : cases) {
        SCOPED_TRACE(c.name);
        Z80Machine m;
        m.load(Z80Machine::ORIGIN, c.code);
        m.regs.AF.B.h = c.a;
        m.regs.AF.B.l = c.f;
        m.regs.BC.B.h = c.b;
        m.step(1);
        EXPECT_EQ(R.AF.B.h, c.expected_a);
        EXPECT_EQ(R.AF.B.l, c.expected_f) << std::hex << "F=" << int(R.AF.B.l);
        EXPECT_EQ(R.PC.W, Z80Machine::ORIGIN + c.code.size());
    }
}

TEST(Z80Alu, EightBitArithmeticAndLogic)
{
    // 7F + 01 = 80 leaves the signed range, so V comes with S and H but no C. 10 - 0F - 1 = 00
    // borrows from the high digit, hence H beside Z. AND sets H, CP leaves A alone, and INC and
    // DEC keep the incoming C. Start values of F such as FF or 2A show that old bits, 0x28 among
    // them, do not survive.
    run_acc_cases({
        {"ADD A,B overflow", {0x80}, 0x7F, 0x00, 0x01, 0x80, flags("SHV")},
        {"ADD A,B carry and zero", {0x80}, 0xFF, 0x00, 0x01, 0x00, flags("ZHC")},
        {"ADD clears 0x28 and N", {0x80}, 0x01, 0x2A, 0x01, 0x02, 0x00},
        {"ADC A,B with carry in", {0x88}, 0x0F, flags("C"), 0x00, 0x10, flags("H")},
        {"ADC A,n overflow from carry", {0xCE, 0x00}, 0x7F, flags("C"), 0, 0x80, flags("SHV")},
        {"SUB B overflow", {0x90}, 0x80, 0x00, 0x01, 0x7F, flags("HVN")},
        {"SUB A", {0x97}, 0x55, 0xFF, 0, 0x00, flags("ZN")},
        {"SBC A,A without carry", {0x9F}, 0x37, 0x00, 0, 0x00, flags("ZN")},
        {"SBC A,A with carry", {0x9F}, 0x37, flags("C"), 0, 0xFF, flags("SHNC")},
        {"SBC A,B borrow in", {0x98}, 0x10, flags("C"), 0x0F, 0x00, flags("ZHN")},
        {"CP B keeps A", {0xB8}, 0x01, 0x00, 0x02, 0x01, flags("SHNC")},
        {"CP A", {0xBF}, 0x9C, 0x28, 0, 0x9C, flags("ZN")},
        {"CP n", {0xFE, 0x40}, 0x40, 0x00, 0, 0x40, flags("ZN")},
        {"AND B sets H and parity", {0xA0}, 0xF0, 0xFF, 0x0F, 0x00, flags("ZHP")},
        {"AND n", {0xE6, 0x81}, 0xFF, 0x00, 0, 0x81, flags("SHP")},
        {"XOR A", {0xAF}, 0x5A, 0xFF, 0, 0x00, flags("ZP")},
        {"XOR B odd parity", {0xA8}, 0x01, 0x00, 0x03, 0x02, 0x00},
        {"OR B", {0xB0}, 0x80, flags("HNC"), 0x01, 0x81, flags("SP")},
        {"INC A to 80", {0x3C}, 0x7F, flags("C"), 0, 0x80, flags("SHVC")},
        {"INC A to 00 keeps C clear", {0x3C}, 0xFF, 0x28, 0, 0x00, flags("ZH")},
        {"DEC A to 7F", {0x3D}, 0x80, flags("C"), 0, 0x7F, flags("HVNC")},
        {"DEC A to 00", {0x3D}, 0x01, 0x00, 0, 0x00, flags("ZN")},
        {"INC B leaves A", {0x04}, 0x11, 0x00, 0x0F, 0x11, flags("H")},
    });
}

TEST(Z80Alu, RotatesAndSingleFlagInstructionsKeepBits28)
{
    // S, Z, P and the bits 0x28 come through unchanged. RLCA from F = FF drops only H and N, which
    // gives ED. CPL adds H and N, so 29 becomes 3B. CCF moves the old carry into H and inverts C:
    // 29 becomes 38, and 3A becomes 29.
    run_acc_cases({
        {"RLCA", {0x07}, 0x81, 0xFF, 0, 0x03, 0xED},
        {"RRCA", {0x0F}, 0x01, 0x00, 0, 0x80, flags("C")},
        {"RLA takes the old carry", {0x17}, 0x80, flags("C", 0x28), 0, 0x01, 0x29},
        {"RRA takes the old carry", {0x1F}, 0x01, flags("SZPHN", 0x01), 0, 0x80, flags("SZPC")},
        {"CPL", {0x2F}, 0x5A, 0x29, 0, 0xA5, 0x3B},
        {"SCF", {0x37}, 0x00, 0xFE, 0, 0x00, 0xED},
        {"CCF with carry", {0x3F}, 0x00, 0x29, 0, 0x00, 0x38},
        {"CCF without carry", {0x3F}, 0x00, 0x3A, 0, 0x00, 0x29},
    });
}

TEST(Z80Alu, DaaTakesEveryRowOfItsTable)
{
    auto f = [](const char *in) { return flags(in); };
    // After an addition the correction is 06 for a low digit above 9 or H, and 60 for a value
    // above 99 or C. 9B takes both: 9B + 66 = 101, leaving 01 with C. With N set the amounts are
    // subtracted: 00 - 66 = 9A when H and C are set. P is the parity of the result, so 66 with
    // four bits set has it and 97 with five does not.
    run_acc_cases({
        // After an addition: the digits and H, C choose the correction.
        {"lo<=9, A<=9F", {0x27}, 0x45, 0x00, 0, 0x45, f("")},
        {"lo<=9, A>=A0", {0x27}, 0xA5, 0x00, 0, 0x05, f("PC")},
        {"lo>=A, A<=8F", {0x27}, 0x4B, 0x00, 0, 0x51, f("")},
        {"lo>=A, A>=90", {0x27}, 0x9B, 0x00, 0, 0x01, f("C")},
        {"H, A<=9F", {0x27}, 0x91, f("H"), 0, 0x97, f("S")},
        {"H, A>=A0", {0x27}, 0xA1, f("H"), 0, 0x07, f("C")},
        {"C, lo<=9", {0x27}, 0x15, f("C"), 0, 0x75, f("C")},
        {"C, lo>=A", {0x27}, 0x1C, f("C"), 0, 0x82, f("SPC")},
        {"C and H", {0x27}, 0x00, f("HC"), 0, 0x66, f("PC")},
        // After a subtraction only H and C count, whatever the digits; H always ends clear.
        {"N, digits ignored", {0x27}, 0x4F, f("N"), 0, 0x4F, f("N")},
        {"N, H", {0x27}, 0x4F, f("NH"), 0, 0x49, f("N")},
        {"N, C", {0x27}, 0xC0, f("NC"), 0, 0x60, f("NPC")},
        {"N, H, C", {0x27}, 0x00, f("NHC"), 0, 0x9A, f("SPNC")},
        {"clears 0x28", {0x27}, 0x00, 0x28, 0, 0x00, f("ZP")},
    });
}

TEST(Z80Alu, DaaAfterAddition)
{
    Z80Machine m;
    m.load_code({0x80, 0x27});  // ADD A,B; DAA
    m.regs.AF.B.h = 0x15;
    m.regs.BC.B.h = 0x27;
    // 15 + 27 gives 3C, and the correction by 06 gives the decimal sum 42.
    m.step(2);
    EXPECT_EQ(R.AF.B.h, 0x42);
    EXPECT_EQ(R.AF.B.l & (H_FLAG | C_FLAG | N_FLAG), 0);
}

TEST(Z80Alu, AddHlSetsOnlyHNAndC)
{
    struct Case {
        uint8_t op;
        uint16_t hl, rr, sp;
        uint8_t f;
        uint16_t expected;
        uint8_t expected_f;
    };
    // H is the carry out of bit 11 and C the carry out of bit 15: 0FFF + 0001 sets only H, 8000 +
    // 8000 only C, and 8800 + 8800 = 11000 both. S, Z, P and 0x28 pass through and N is cleared,
    // as the first case shows.
    const Case cases[] = {
        {0x19, 0x0FFF, 0x0001, 0, flags("SZPN", 0x28), 0x1000, flags("SZPH", 0x28)},
        {0x19, 0x8000, 0x8000, 0, 0x00, 0x0000, flags("C")},
        {0x29, 0x8800, 0, 0, flags("C"), 0x1000, flags("HC")},  // ADD HL,HL
        {0x39, 0xFFFF, 0, 0x0001, 0x00, 0x0000, flags("HC")},   // ADD HL,SP
        {0x09, 0x1234, 0x1111, 0, 0x00, 0x2345, 0x00},          // ADD HL,BC (rr in BC)
    };
    for (const Case &c : cases) {
        Z80Machine m;
        m.load_code({c.op});
        m.regs.HL.W = c.hl;
        // The operand goes into both DE and BC, so the same field serves opcodes 19 and 09.
        m.regs.DE.W = c.rr;
        m.regs.BC.W = c.rr;
        m.regs.SP.W = c.sp;
        m.regs.AF.B.l = c.f;
        m.step(1);
        EXPECT_EQ(R.HL.W, c.expected) << std::hex << int(c.op);
        EXPECT_EQ(R.AF.B.l, c.expected_f) << std::hex << int(c.op);
    }
}

TEST(Z80Alu, PopAfLoadsAllEightBitsAndRegisterOpsClearTheUnusedOnes)
{
    Z80Machine m;
    m.load_code({0xF1, 0x37, 0xF5, 0x80});  // POP AF; SCF; PUSH AF; ADD A,B
    m.regs.SP.W = 0x8000;
    m.mem[0x8000] = 0xFE;  // F
    m.mem[0x8001] = 0x12;  // A
    // POP and PUSH bring SP back to 0x8000, so the pushed F replaces the FE that was loaded from
    // there.
    m.step(3);
    EXPECT_EQ(m.mem[0x8000], 0xED);  // SCF kept 0x28 loaded by POP AF
    // Running ADD on its own from the reached state isolates its effect on F: it clears the two
    // bits that SCF kept.
    m.regs = R;
    m.log.clear();
    m.step(1);
    EXPECT_EQ(R.AF.B.l & 0x28, 0);
}

// One instruction, checked by its exact bus accesses (the opcode fetch included).
struct BusCase {
    const char *name;
    std::vector<uint8_t> code;
    std::function<void(Z80Regs &)> setup;
    std::vector<BusEvent> expected;
    uint16_t next_pc;
};

void run_bus_cases(const std::vector<BusCase> &cases)
{
    for (const BusCase &c : cases) {
        SCOPED_TRACE(c.name);
        Z80Machine m;
        // Defaults shared by the cases: SP points at the word 0x1234, used as return address and
        // as popped data, and 0x4000 and port 0x42 hold recognisable bytes. setup runs after them
        // and may override the registers.
        m.load(0x1000, c.code);
        m.regs.PC.W = 0x1000;
        m.regs.SP.W = 0x8000;
        m.mem[0x8000] = 0x34;
        m.mem[0x8001] = 0x12;
        m.mem[0x4000] = 0x7E;
        m.port_in[0x42] = 0x99;
        if (c.setup)
            c.setup(m.regs);
        m.step(1);
        EXPECT_EQ(m.log, c.expected);
        EXPECT_EQ(R.PC.W, c.next_pc);
    }
}

// An untaken jump, call or DJNZ must move PC past the operand without reading it, so its log holds
// the opcode fetch alone.
TEST(Z80Bus, TransfersReadOperandsOnlyWhenTaken)
{
    auto zf = [](Z80Regs &r) { r.AF.B.l = Z_FLAG; };
    // Relative jumps count from the following instruction: FC is -4, so 0x1002 - 4 = 0x0FFE. DJNZ
    // decrements before testing, so B = 0 becomes FF and jumps to 0x1012. Calls push the high byte
    // first, 10 then 03, and with SP = 1 the second byte wraps to 0xFFFF. The conditional cases
    // with a null setup rely on F being clear after reset.
    run_bus_cases({
        {"JP NZ not taken", {0xC2, 0x00, 0x20}, zf, {Rd(0x1000, 0xC2)}, 0x1003},
        {"JP Z taken", {0xCA, 0x00, 0x20}, zf,
         {Rd(0x1000, 0xCA), Rd(0x1001, 0x00), Rd(0x1002, 0x20)}, 0x2000},
        {"CALL NZ not taken", {0xC4, 0x00, 0x20}, zf, {Rd(0x1000, 0xC4)}, 0x1003},
        {"CALL Z taken",
         {0xCC, 0x00, 0x20},
         zf,
         {Rd(0x1000, 0xCC), Rd(0x1001, 0x00), Rd(0x1002, 0x20), Wr(0x7FFF, 0x10),
          Wr(0x7FFE, 0x03)},
         0x2000},
        {"CALL with SP = 1 wraps",
         {0xCD, 0x00, 0x20},
         [](Z80Regs &r) { r.SP.W = 0x0001; },
         {Rd(0x1000, 0xCD), Rd(0x1001, 0x00), Rd(0x1002, 0x20), Wr(0x0000, 0x10),
          Wr(0xFFFF, 0x03)},
         0x2000},
        {"RET NZ not taken", {0xC0}, zf, {Rd(0x1000, 0xC0)}, 0x1001},
        {"RET Z taken", {0xC8}, zf, {Rd(0x1000, 0xC8), Rd(0x8000, 0x34), Rd(0x8001, 0x12)}, 0x1234},
        {"JR NZ not taken", {0x20, 0x10}, zf, {Rd(0x1000, 0x20)}, 0x1002},
        {"JR Z back", {0x28, 0xFC}, zf, {Rd(0x1000, 0x28), Rd(0x1001, 0xFC)}, 0x0FFE},
        {"JR C not taken", {0x38, 0x10}, nullptr, {Rd(0x1000, 0x38)}, 0x1002},
        {"JP PE taken", {0xEA, 0x00, 0x20}, [](Z80Regs &r) { r.AF.B.l = P_FLAG; },
         {Rd(0x1000, 0xEA), Rd(0x1001, 0x00), Rd(0x1002, 0x20)}, 0x2000},
        {"JP M not taken", {0xFA, 0x00, 0x20}, nullptr, {Rd(0x1000, 0xFA)}, 0x1003},
        {"JP P taken", {0xF2, 0x00, 0x20}, nullptr,
         {Rd(0x1000, 0xF2), Rd(0x1001, 0x00), Rd(0x1002, 0x20)}, 0x2000},
        {"JP PO not taken", {0xE2, 0x00, 0x20}, [](Z80Regs &r) { r.AF.B.l = P_FLAG; },
         {Rd(0x1000, 0xE2)}, 0x1003},
        {"DJNZ to zero falls through", {0x10, 0x10}, [](Z80Regs &r) { r.BC.B.h = 1; },
         {Rd(0x1000, 0x10)}, 0x1002},
        {"DJNZ from zero jumps", {0x10, 0x10}, [](Z80Regs &r) { r.BC.B.h = 0; },
         {Rd(0x1000, 0x10), Rd(0x1001, 0x10)}, 0x1012},
        {"RST 38h", {0xFF}, nullptr, {Rd(0x1000, 0xFF), Wr(0x7FFF, 0x10), Wr(0x7FFE, 0x01)}, 0x0038},
        {"JP (HL)", {0xE9}, [](Z80Regs &r) { r.HL.W = 0x4000; }, {Rd(0x1000, 0xE9)}, 0x4000},
    });
}

TEST(Z80Bus, MemoryAndPortAccessOrder)
{
    auto hl = [](Z80Regs &r) {
        r.HL.W = 0x4000;
        r.AF.B.h = 0x2F;
    };
    // LD (nn),HL at 0xFFFF writes the low byte there and wraps to 0x0000 for the high byte. EX
    // (SP),HL finishes the low byte, read then write, before it touches the high one. PUSH stores
    // the high byte first because SP moves down.
    run_bus_cases({
        {"INC (HL) reads then writes", {0x34}, hl, {Rd(0x1000, 0x34), Rd(0x4000, 0x7E), Wr(0x4000, 0x7F)}, 0x1001},
        {"DEC (HL)", {0x35}, hl, {Rd(0x1000, 0x35), Rd(0x4000, 0x7E), Wr(0x4000, 0x7D)}, 0x1001},
        {"LD (HL),n", {0x36, 0x55}, hl, {Rd(0x1000, 0x36), Rd(0x1001, 0x55), Wr(0x4000, 0x55)}, 0x1002},
        {"LD (HL),A", {0x77}, hl, {Rd(0x1000, 0x77), Wr(0x4000, 0x2F)}, 0x1001},
        {"ADD A,(HL)", {0x86}, hl, {Rd(0x1000, 0x86), Rd(0x4000, 0x7E)}, 0x1001},
        {"LD (nn),HL low byte first",
         {0x22, 0xFF, 0xFF},
         hl,
         {Rd(0x1000, 0x22), Rd(0x1001, 0xFF), Rd(0x1002, 0xFF), Wr(0xFFFF, 0x00), Wr(0x0000, 0x40)},
         0x1003},
        {"LD HL,(nn)", {0x2A, 0x00, 0x80}, nullptr,
         {Rd(0x1000, 0x2A), Rd(0x1001, 0x00), Rd(0x1002, 0x80), Rd(0x8000, 0x34), Rd(0x8001, 0x12)},
         0x1003},
        {"LD (nn),A", {0x32, 0x00, 0x40}, hl,
         {Rd(0x1000, 0x32), Rd(0x1001, 0x00), Rd(0x1002, 0x40), Wr(0x4000, 0x2F)}, 0x1003},
        {"LD A,(DE)", {0x1A}, [](Z80Regs &r) { r.DE.W = 0x4000; }, {Rd(0x1000, 0x1A), Rd(0x4000, 0x7E)}, 0x1001},
        {"LD (BC),A", {0x02}, [](Z80Regs &r) { r.BC.W = 0x4000; r.AF.B.h = 3; },
         {Rd(0x1000, 0x02), Wr(0x4000, 0x03)}, 0x1001},
        {"PUSH AF: A first, then F",
         {0xF5},
         [](Z80Regs &r) { r.AF.W = 0xA1F2; },
         {Rd(0x1000, 0xF5), Wr(0x7FFF, 0xA1), Wr(0x7FFE, 0xF2)},
         0x1001},
        {"POP BC: low byte first", {0xC1}, nullptr, {Rd(0x1000, 0xC1), Rd(0x8000, 0x34), Rd(0x8001, 0x12)}, 0x1001},
        {"EX (SP),HL",
         {0xE3},
         [](Z80Regs &r) { r.HL.W = 0xBBAA; },
         {Rd(0x1000, 0xE3), Rd(0x8000, 0x34), Wr(0x8000, 0xAA), Rd(0x8001, 0x12), Wr(0x8001, 0xBB)},
         0x1001},
        {"OUT (n),A puts only n on the port", {0xD3, 0x05}, hl, {Rd(0x1000, 0xD3), Rd(0x1001, 0x05), Out(0x05, 0x2F)}, 0x1002},
        {"IN A,(n)", {0xDB, 0x42}, hl, {Rd(0x1000, 0xDB), Rd(0x1001, 0x42), In(0x42, 0x99)}, 0x1002},
    });
}

TEST(Z80Main, ExchangesAndStackPointer)
{
    Z80Machine m;
    // EX AF,AF'; EXX; EX DE,HL; LD SP,HL; EX (SP),HL; INC SP; DEC BC
    m.load_code({0x08, 0xD9, 0xEB, 0xF9, 0xE3, 0x33, 0x0B});
    m.regs.AF.W = 0x1111;
    m.regs.BC.W = 0x2222;
    m.regs.DE.W = 0x3333;
    m.regs.HL.W = 0x4444;
    m.regs.AFalt.W = 0x5555;
    // Becomes BC through EXX, so the final DEC BC wraps from 0x0000 to 0xFFFF.
    m.regs.BCalt.W = 0x0000;
    m.regs.DEalt.W = 0x7777;
    m.regs.HLalt.W = 0x8000;
    m.mem[0x7777] = 0xCD;
    m.mem[0x7778] = 0xAB;
    // EXX brings 0x8000 to HL and 0x7777 to DE, EX DE,HL swaps them, and SP becomes 0x7777. EX
    // (SP),HL then fetches ABCD from there and leaves 7777 in memory, before INC SP moves on to
    // 0x7778.
    m.step(7);
    EXPECT_EQ(R.AF.W, 0x5555);
    EXPECT_EQ(R.AFalt.W, 0x1111);
    EXPECT_EQ(R.BC.W, 0xFFFF);
    EXPECT_EQ(R.BCalt.W, 0x2222);
    EXPECT_EQ(R.DE.W, 0x8000);
    EXPECT_EQ(R.HL.W, 0xABCD);
    EXPECT_EQ(R.DEalt.W, 0x3333);
    EXPECT_EQ(R.HLalt.W, 0x4444);
    EXPECT_EQ(R.SP.W, 0x7778);
    EXPECT_EQ(m.mem[0x7777], 0x77);
    EXPECT_EQ(m.mem[0x7778], 0x77);
}

TEST(Z80Main, LoadsBetweenRegistersAndImmediates)
{
    Z80Machine m;
    // LD B,n; LD C,B; LD D,C; LD E,D; LD H,E; LD L,H; LD A,L; LD BC,nn; LD SP,nn
    m.load_code({0x06, 0x5A, 0x48, 0x51, 0x5A, 0x63, 0x6C, 0x7D, 0x01, 0x34, 0x12, 0x31, 0x78,
                 0x56});
    // 5A passes from B through C, D, E, H and L to A, each load feeding the next, so a wrong copy
    // shows further down the chain. BC is overwritten afterwards by 0x1234, whose low byte comes
    // first in the code.
    m.step(9);
    EXPECT_EQ(R.DE.W, 0x5A5A);
    EXPECT_EQ(R.HL.W, 0x5A5A);
    EXPECT_EQ(R.AF.B.h, 0x5A);
    EXPECT_EQ(R.BC.W, 0x1234);
    EXPECT_EQ(R.SP.W, 0x5678);
    EXPECT_EQ(R.AF.B.l, 0x00);  // no load touches F
}

TEST(Z80Main, DiAndEiChangeOnlyTheEnableBit)
{
    Z80Machine m;
    m.load_code({0xF3, 0xFB});
    // The saved and mode bits start set, so a DI that cleared more than the enable bit would show.
    m.regs.IFF = IFF_ENABLED | IFF_SAVED | IFF_MODE2;
    m.step(1);
    EXPECT_EQ(R.IFF, IFF_SAVED | IFF_MODE2);
    m.regs.IFF = IFF_MODE1;
    // Points at the EI byte, with a new IFF in which the saved bit is clear and must stay clear.
    m.regs.PC.W = 0x0101;
    m.step(1);
    EXPECT_EQ(R.IFF, IFF_ENABLED | IFF_MODE1);
}

}  // namespace
