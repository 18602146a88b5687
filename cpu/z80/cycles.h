// Clock cycles of each instruction, for the core's cycle-counting run (Z80Cycles).
//
// The boards carry 8080 code, so an unprefixed opcode costs its Intel 8080 states; the opcodes
// that only the Z80 has (DJNZ, JR, EX AF,AF', EXX and the CB, ED, DD and FD groups) cost their
// Z80 T-states. Each table holds the cost of the instruction as a whole, with conditional
// instructions at their not-taken cost; the core adds the rest when a branch is taken, a block
// instruction repeats or an interrupt is accepted (the constants below).
#pragma once

#include <array>
#include <cstdint>

using Z80CycleTable = std::array<uint8_t, 256>;

namespace z80cycles {

// What a taken branch costs on top of the table.
constexpr int kCallTaken8080 = 6;   // CALL cc: 11 not taken, 17 taken
constexpr int kCallTakenZ80 = 7;    // CALL cc under a DD / FD prefix: 10 and 17
constexpr int kRetTaken = 6;        // RET cc: 5 and 11
constexpr int kRelativeTaken = 5;   // JR cc 7 and 12, DJNZ 8 and 13
constexpr int kBlockRepeat = 21;    // each step of LDIR and its kin but the last (16)
constexpr int kInterrupt = 11;      // an accepted interrupt: the RST the board puts on the bus

// Unprefixed opcodes as the 8080 runs them; the four prefix bytes cost nothing here, their
// groups charge the whole instruction.
constexpr Z80CycleTable make_unprefixed()
{
    Z80CycleTable t{};
    for (int op = 0; op < 256; op++) {
        const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
        int c = 0;
        if (x == 0) {
            if (z == 0)
                c = y == 0 ? 4 : y == 1 ? 4 : y == 2 ? 8 : y == 3 ? 12 : 7;  // NOP, EX AF, DJNZ, JR, JR cc
            else if (z == 1)
                c = 10;                                  // LXI, DAD
            else if (z == 2)
                c = p <= 1 ? 7 : p == 2 ? 16 : 13;       // STAX/LDAX, SHLD/LHLD, STA/LDA
            else if (z == 3)
                c = 5;                                   // INX, DCX
            else if (z == 4 || z == 5)
                c = y == 6 ? 10 : 5;                     // INR, DCR (M 10)
            else if (z == 6)
                c = y == 6 ? 10 : 7;                     // MVI (M 10)
            else
                c = 4;                                   // rotates, DAA, CMA, STC, CMC
        } else if (x == 1) {
            c = op == 0x76 ? 7 : (y == 6 || z == 6) ? 7 : 5;  // HLT, MOV with M, MOV r,r
        } else if (x == 2) {
            c = z == 6 ? 7 : 4;                          // ALU M, ALU r
        } else {
            if (z == 0)
                c = 5;                                   // Rcc, not taken
            else if (z == 1)
                c = q == 0 ? 10 : p == 0 ? 10 : p == 1 ? 4 : 5;  // POP, RET, EXX, PCHL, SPHL
            else if (z == 2)
                c = 10;                                  // Jcc
            else if (z == 3)
                c = y == 0 ? 10 : y == 1 ? 0 : y <= 3 ? 10 : y == 4 ? 18 : 4;  // JMP, CB, OUT/IN, XTHL, XCHG/DI/EI
            else if (z == 4)
                c = 11;                                  // Ccc, not taken
            else if (z == 5)
                c = q == 0 ? 11 : p == 0 ? 17 : 0;       // PUSH, CALL, DD/ED/FD
            else if (z == 6)
                c = 7;                                   // ALU immediate
            else
                c = 11;                                  // RST
        }
        t[op] = static_cast<uint8_t>(c);
    }
    return t;
}

// Unprefixed opcodes as the Z80 runs them (the base of the DD and FD groups).
constexpr Z80CycleTable make_z80_unprefixed()
{
    Z80CycleTable t{};
    for (int op = 0; op < 256; op++) {
        const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
        int c = 0;
        if (x == 0) {
            if (z == 0)
                c = y <= 1 ? 4 : y == 2 ? 8 : y == 3 ? 12 : 7;
            else if (z == 1)
                c = q == 0 ? 10 : 11;                    // LD rr,nn; ADD HL,rr
            else if (z == 2)
                c = p <= 1 ? 7 : p == 2 ? 16 : 13;
            else if (z == 3)
                c = 6;                                   // INC rr, DEC rr
            else if (z == 4 || z == 5)
                c = y == 6 ? 11 : 4;
            else if (z == 6)
                c = y == 6 ? 10 : 7;
            else
                c = 4;
        } else if (x == 1) {
            c = op == 0x76 ? 4 : (y == 6 || z == 6) ? 7 : 4;
        } else if (x == 2) {
            c = z == 6 ? 7 : 4;
        } else {
            if (z == 0)
                c = 5;
            else if (z == 1)
                c = q == 0 ? 10 : p == 0 ? 10 : p == 1 ? 4 : p == 2 ? 4 : 6;  // POP, RET, EXX, JP (HL), LD SP,HL
            else if (z == 2)
                c = 10;
            else if (z == 3)
                c = y == 0 ? 10 : y == 1 ? 0 : y <= 3 ? 11 : y == 4 ? 19 : 4;
            else if (z == 4)
                c = 10;
            else if (z == 5)
                c = q == 0 ? 11 : p == 0 ? 17 : 0;
            else if (z == 6)
                c = 7;
            else
                c = 11;
        }
        t[op] = static_cast<uint8_t>(c);
    }
    return t;
}

// The second byte after DD or FD: 4 for the prefix and the Z80 cost of the instruction, with
// (IX+d) in place of (HL) costing 8 more (LD (IX+d),n 5 more). DD CB is charged by its own
// table; DD ED and a repeated prefix cost what the dropped bytes cost.
constexpr Z80CycleTable make_index()
{
    const Z80CycleTable base = make_z80_unprefixed();
    Z80CycleTable t{};
    for (int op = 0; op < 256; op++) {
        const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        int c = 4 + base[op];
        const bool memory = (x == 1 && op != 0x76 && (y == 6 || z == 6)) || (x == 2 && z == 6) ||
                            op == 0x34 || op == 0x35;
        if (memory)
            c += 8;
        if (op == 0x36)
            c += 5;
        if (op == 0xCB)
            c = 0;
        if (op == 0xED)
            c = 8;
        if (op == 0xDD || op == 0xFD)
            c = 4;
        t[op] = static_cast<uint8_t>(c);
    }
    return t;
}

// The second byte after CB: 8 on a register, 15 on (HL), BIT b,(HL) 12.
constexpr Z80CycleTable make_cb()
{
    Z80CycleTable t{};
    for (int op = 0; op < 256; op++)
        t[op] = static_cast<uint8_t>((op & 7) != 6 ? 8 : (op >> 6) == 1 ? 12 : 15);
    return t;
}

// DD CB d op and FD CB d op, by op: BIT 20, everything else 23.
constexpr Z80CycleTable make_index_cb()
{
    Z80CycleTable t{};
    for (int op = 0; op < 256; op++)
        t[op] = static_cast<uint8_t>((op >> 6) == 1 ? 20 : 23);
    return t;
}

// The second byte after ED. Bytes the core does not recognise pass as two no-operations (8).
constexpr Z80CycleTable make_ed()
{
    Z80CycleTable t{};
    for (int op = 0; op < 256; op++) {
        const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        int c = 8;
        if (x == 1) {
            if (z == 0)
                c = 12;                                  // IN r,(C)
            else if (z == 1 && y != 6)
                c = 12;                                  // OUT (C),r
            else if (z == 2)
                c = 15;                                  // SBC HL,rr; ADC HL,rr
            else if (z == 3)
                c = 20;                                  // LD (nn),rr; LD rr,(nn)
            else if (op == 0x45 || op == 0x4D)
                c = 14;                                  // RETN, RETI
            else if (z == 7 && y <= 3)
                c = 9;                                   // LD I,A; LD R,A; LD A,I; LD A,R
            else if (op == 0x67 || op == 0x6F)
                c = 18;                                  // RRD, RLD
        } else if (x == 2 && y >= 4 && z <= 3) {
            c = 16;                                      // block instructions, one step
        } else if (op == 0xED) {
            c = 4;                                       // repeated prefix: the dropped byte
        }
        t[op] = static_cast<uint8_t>(c);
    }
    return t;
}

inline constexpr Z80CycleTable kUnprefixed = make_unprefixed();
inline constexpr Z80CycleTable kIndex = make_index();
inline constexpr Z80CycleTable kCB = make_cb();
inline constexpr Z80CycleTable kIndexCB = make_index_cb();
inline constexpr Z80CycleTable kED = make_ed();

}  // namespace z80cycles
