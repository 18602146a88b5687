// The Z80 core: one register file, one set of counters, all module-level. Time is counted in
// instructions (Z80), or, when a board is run at its real speed, in clock cycles (Z80Cycles).
// The core reaches memory, ports and interrupt sources only through the driver record.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "register pairs are laid out low byte first on a little-endian host");

// A register pair, readable and writable as a 16-bit word (W) and as its two bytes (B.l, B.h).
union Z80Pair {
    uint16_t W;
    struct {
        uint8_t l, h;
    } B;
};

// 26 bytes, no gaps: F A C B E D L H, IX, IY, PC, SP (each low byte first), F' A' C' B' E' D'
// L' H', IFF, I. The state file stores exactly these bytes.
struct Z80Regs {
    Z80Pair AF, BC, DE, HL, IX, IY, PC, SP;
    Z80Pair AFalt, BCalt, DEalt, HLalt;
    uint8_t IFF;
    uint8_t I;
};
static_assert(sizeof(Z80Regs) == 26);
static_assert(offsetof(Z80Regs, AF) == 0 && offsetof(Z80Regs, BC) == 2);
static_assert(offsetof(Z80Regs, DE) == 4 && offsetof(Z80Regs, HL) == 6);
static_assert(offsetof(Z80Regs, IX) == 8 && offsetof(Z80Regs, IY) == 10);
static_assert(offsetof(Z80Regs, PC) == 12 && offsetof(Z80Regs, SP) == 14);
static_assert(offsetof(Z80Regs, AFalt) == 16 && offsetof(Z80Regs, BCalt) == 18);
static_assert(offsetof(Z80Regs, DEalt) == 20 && offsetof(Z80Regs, HLalt) == 22);
static_assert(offsetof(Z80Regs, IFF) == 24 && offsetof(Z80Regs, I) == 25);
static_assert(offsetof(Z80Pair, B.l) == 0 && offsetof(Z80Pair, B.h) == 1);

// IFF bits
constexpr uint8_t IFF_ENABLED = 0x01;  // maskable interrupts accepted (IFF1)
constexpr uint8_t IFF_MODE1 = 0x02;
constexpr uint8_t IFF_MODE2 = 0x04;    // tested before IFF_MODE1; neither set is mode 0
constexpr uint8_t IFF_SAVED = 0x40;    // IFF_ENABLED as it was at the last acceptance
constexpr uint8_t IFF_HALTED = 0x80;

// F bits
constexpr uint8_t S_FLAG = 0x80, Z_FLAG = 0x40, H_FLAG = 0x10, P_FLAG = 0x04, V_FLAG = 0x04,
                  N_FLAG = 0x02, C_FLAG = 0x01;

// Vectors returned by the driver's interrupt operation
constexpr uint16_t VECTOR_NONE = 0xFFFF;
constexpr uint16_t VECTOR_NMI = 0x0066;

// Flag tables indexed by an 8-bit result: parity, zero/sign, and both. Built at compile time.
using Z80FlagTable = std::array<uint8_t, 256>;

constexpr Z80FlagTable make_z80_flag_table(bool parity, bool zero_sign)
{
    Z80FlagTable t{};
    for (int v = 0; v < 256; v++) {
        uint8_t f = 0;
        if (parity) {
            int ones = 0;
            for (int b = 0; b < 8; b++)
                ones += (v >> b) & 1;
            if (ones % 2 == 0)
                f |= P_FLAG;
        }
        if (zero_sign) {
            if (v == 0)
                f |= Z_FLAG;
            if (v & 0x80)
                f |= S_FLAG;
        }
        t[v] = f;
    }
    return t;
}

inline constexpr Z80FlagTable PTable = make_z80_flag_table(true, false);
inline constexpr Z80FlagTable ZSTable = make_z80_flag_table(false, true);
inline constexpr Z80FlagTable PZSTable = make_z80_flag_table(true, true);

extern Z80Regs R;          // the working register file
extern int32_t IPeriod;    // loaded into ICount at entry and after every tick (10000)
extern int32_t ICount;     // countdown to the next tick, one per instruction
extern uint8_t IntSync;    // when non-zero, every tick raises a request by itself
extern std::atomic<uint8_t> IFlag;  // request pending; set from the host timer thread too
extern std::atomic<uint8_t> IType;  // not used by the core: the board driver's vector toggle
extern uint8_t TrapBadOps; // report unrecognised ED/DD/FD sequences on standard output
extern uint8_t CPURunning; // the loop returns as soon as it finds this 0
extern uint16_t IHeld;     // Z80Cycles, and Z80 with HoldRequests: a refused maskable request,
                           // kept until interrupts are enabled (VECTOR_NONE when there is none)
extern uint8_t HoldRequests; // Z80: keep a refused maskable request in IHeld instead of
                             // dropping it (a board whose interrupt line stays asserted until
                             // the processor takes the request); chosen once before the run

// Direct memory, part of the bus. The core sees the 64 KiB address space as 256 pages of 256
// bytes (page = address >> 8). A driver may hand a run a table that names, for each page, 256
// bytes that reads of the page come straight from (read) and 256 bytes that writes to it go
// straight into (write): the core then reads read[page][address & 0xFF], or stores into
// write[page][address & 0xFF], itself instead of calling the driver record's rdmem or wrmem.
// Every access counts: opcode fetches, operands, data, stack, interrupt-mode-2 vectors. A page
// without a pointer goes through rdmem or wrmem. A driver gives a pointer only where its own
// operation would do exactly the same (rdmem returning that byte; wrmem storing the value
// there and doing nothing else), so a run behaves the same with or without the table. The core
// takes the table as it is when the run starts: the table must not change during the run, and
// the table and the buffers must live as long as it. When every page is read from one buffer
// (read[page] == read[0] + 256 * page), reads go straight into that buffer by address.
struct Z80Memory {
    const uint8_t *read[256];
    uint8_t *write[256];
};

// Puts the record into the reset state (PC 0, SP 0xF000, everything else 0).
void ResetZ80(Z80Regs *regs);

// Copies regs into R and runs until CPURunning is cleared; returns PC at that moment. memory,
// when given, is the direct-memory table for this run; without it every access goes through
// the driver record.
uint16_t Z80(Z80Regs regs, const Z80Memory *memory = nullptr);

// The same run, counting clock cycles instead of instructions (costs in cpu/z80/cycles.h):
// ICount starts at until_event and falls by each instruction's cycles; whenever it has run
// out, event is called (in place of the driver's nmi) and returns the cycles until it is due
// again, which are added to ICount. A maskable request refused because interrupts are
// disabled is held in IHeld and accepted when they are enabled; an accepted interrupt costs
// 11 cycles. The driver's interrupt operation is polled whenever IFlag is set, as in Z80.
uint16_t Z80Cycles(Z80Regs regs, int32_t until_event, int32_t (*event)(),
                   const Z80Memory *memory = nullptr);

// Prefix groups: each fetches its own further bytes at PC and works on R. They are called by
// the loop; calling one directly executes one prefixed instruction (without the loop's count).
void CodesCB();
void CodesED();
void CodesDD();
void CodesFD();
// The four-byte DD CB d op and FD CB d op forms, called by CodesDD and CodesFD.
void CodesDDCB();
void CodesFDCB();
