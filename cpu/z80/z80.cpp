// The Z80 core: the register file and counters, the execution loop with its periodic tick and
// interrupt acceptance, and the four instruction groups (unprefixed, CB, ED, DD/FD with DD CB
// and FD CB).
//
// Every instruction group is one 256-way dispatch with a case per byte value, generated from one
// description per group: exec_op<X, op> describes the unprefixed set, parameterised by the
// register that stands for HL (HL itself, IX after DD, IY after FD), cb_op<op> the CB group,
// ed_op<op> the ED group and xycb_op<X, op> the DD CB / FD CB group. The prefix groups are
// switches; the unprefixed group, the hot path, is a table of labels in the loop itself (see
// run). The opcode fields follow the usual Z80 decoding: x = bits 7-6, y = bits 5-3,
// z = bits 2-0, p = bits 5-4, q = bit 3.
//
// Time is counted in instructions: the loop lowers ICount once per instruction, and the driver
// record's nmi runs every IPeriod + 1 instructions. A board run at its real speed uses the same
// groups generated a second time, counting clock cycles (Timing::Cycles, costs in cycles.h).
//
// While the loop runs, the registers the instructions use most (A, F, BC, DE, HL, IX, IY, SP,
// PC) and the counter live in a Core object local to the loop, so that the compiler keeps them
// in machine registers; R holds the rest (the alternate set, IFF, I). Before every call out of
// the core (a memory access through the driver, a port, the patch hook, the tick, the
// interrupt poll) the core writes them back into R and ICount, and afterwards takes them from
// there again, so that every driver operation sees and may change the current state, as if
// the core worked on R itself. Memory on the pages of the run's direct-memory table is read
// and written without a call.
#include "cpu/z80/z80.h"

#include <cstdio>
#include <type_traits>

#include "catalogue/driver.h"
#include "cpu/z80/cycles.h"

Z80Regs R;
int32_t IPeriod = 10000;
int32_t ICount = 0;
uint8_t IntSync = 0;
std::atomic<uint8_t> IFlag{0};
std::atomic<uint8_t> IType{1};
uint8_t TrapBadOps = 0;
uint8_t CPURunning = 0;

#define Z80_INLINE [[gnu::always_inline]] inline

uint16_t IHeld = VECTOR_NONE;
uint8_t HoldRequests = 0;

namespace {

// How the loop keeps time: one count per instruction (Z80), or clock cycles (Z80Cycles). Every
// instruction group is generated for both; the instruction-counting code has no trace of cycles.
enum class Timing { Instructions, Cycles };

// ---------------------------------------------------------------------------------------------
// Bus. The loop caches the record's four access operations at entry (the record does not
// change while a game runs), with the run's direct-memory table: a memory access to a page the
// table names is a plain array access, every other access calls the driver's operation.

const Z80Memory all_through_driver{};

struct Bus {
    uint8_t (*rdmem)(uint16_t);
    void (*wrmem)(uint16_t, uint8_t);
    uint8_t (*doin)(uint8_t);
    void (*doout)(uint8_t, uint8_t);
    const Z80Memory *direct = &all_through_driver;
    const uint8_t *flat = nullptr;
};
Bus bus;

void load_bus(const Z80Memory *memory = nullptr)
{
    bus.rdmem = driver->rdmem;
    bus.wrmem = driver->wrmem;
    bus.doin = driver->doin;
    bus.doout = driver->doout;
    bus.direct = memory ? memory : &all_through_driver;
    // One buffer behind every read page (a machine whose reads are all plain): a read is then
    // one access by address, without looking at its page.
    bus.flat = bus.direct->read[0];
    for (int page = 1; page < 256 && bus.flat; page++)
        if (bus.direct->read[page] != bus.flat + page * 256)
            bus.flat = nullptr;
}

// The calls through the driver, kept out of line and marked cold so that the compiler moves
// the code around them out of the instructions' fast paths.
[[gnu::cold, gnu::noinline]] uint8_t read_through_driver(uint16_t a) { return bus.rdmem(a); }
[[gnu::cold, gnu::noinline]] void write_through_driver(uint16_t a, uint8_t v) { bus.wrmem(a, v); }
[[gnu::noinline]] uint8_t port_in(uint8_t port) { return bus.doin(port); }
[[gnu::noinline]] void port_out(uint8_t port, uint8_t v) { bus.doout(port, v); }
[[gnu::cold, gnu::noinline]] void call_patch()
{
    if (driver->patch)
        driver->patch(&R);
}

// ---------------------------------------------------------------------------------------------
// Diagnostics for unrecognised sequences (only when TrapBadOps is set); pc is PC after the
// bytes read so far.

// Which register stands for HL: HL itself in the unprefixed group, IX after DD, IY after FD.
enum class Ix { HL, IX, IY };

[[gnu::cold, gnu::noinline]] void report_ed(uint8_t op, uint16_t pc)
{
    printf("Unrecognized instruction: ED %X at PC=%hX\n", static_cast<unsigned>(op),
           static_cast<unsigned short>(pc - 2));
}

template <Ix X>
[[gnu::cold, gnu::noinline]] void report_index(uint8_t op, uint16_t pc)
{
    const char *fmt = X == Ix::IX ? "Unrecognized instruction: DD %X at PC=%hX\n"
                                   : "Unrecognized instruction: FD %X at PC=%hX\n";
    printf(fmt, static_cast<unsigned>(op), static_cast<unsigned short>(pc - 2));
}

template <Ix X>
[[gnu::cold, gnu::noinline]] void report_index_cb(uint8_t d, uint8_t op, uint16_t pc)
{
    const char *fmt = X == Ix::IX ? "Unrecognized instruction: DD CB %X %X at PC=%hX\n"
                                   : "Unrecognized instruction: FD CB %X %X at PC=%hX\n";
    printf(fmt, static_cast<unsigned>(d), static_cast<unsigned>(op),
           static_cast<unsigned short>(pc - 4));
}

// ---------------------------------------------------------------------------------------------
// One 256-way dispatch per group, a case per byte value, generated from the group's description.

// Z80_R256(M) expands M(0x00) M(0x01) ... M(0xFF).
#define Z80_R16(M, h)                                                                          \
    M(h##0) M(h##1) M(h##2) M(h##3) M(h##4) M(h##5) M(h##6) M(h##7) M(h##8) M(h##9) M(h##A)  \
        M(h##B) M(h##C) M(h##D) M(h##E) M(h##F)
#define Z80_R256(M)                                                                            \
    Z80_R16(M, 0x0) Z80_R16(M, 0x1) Z80_R16(M, 0x2) Z80_R16(M, 0x3) Z80_R16(M, 0x4)            \
        Z80_R16(M, 0x5) Z80_R16(M, 0x6) Z80_R16(M, 0x7) Z80_R16(M, 0x8) Z80_R16(M, 0x9)        \
            Z80_R16(M, 0xA) Z80_R16(M, 0xB) Z80_R16(M, 0xC) Z80_R16(M, 0xD) Z80_R16(M, 0xE)    \
                Z80_R16(M, 0xF)

// F bits 0x20 and 0x08 are never computed: rules that build F from the tables leave them 0,
// rules that change single flags keep them.
constexpr uint8_t KEEP_SZP = S_FLAG | Z_FLAG | P_FLAG | 0x28;  // H, N and C recomputed

bool tick_and_poll(bool tick_due);
bool clocked_tick_and_poll();

// The loop's test after every instruction (see Core): the longest stretch between two looks
// at IFlag, and the limit that makes the test fail at once.
constexpr int32_t kPollInstructions = 1024;
constexpr int32_t kPollCycles = 1024;
constexpr int32_t kLookNow = INT32_MAX;

// ---------------------------------------------------------------------------------------------
// The running processor: the registers the instructions use most and the counter, and every
// instruction, as members. A Core is a local object of the loop (and of the few entry points
// that execute something outside it); all its members are inlined, so that none of its
// fields needs a memory address of its own.

template <Timing T>
struct Core {
    uint16_t PC, SP, BC, DE, HL, IX, IY;
    uint8_t A, F;
    int32_t icount;           // ICount while the loop runs
    int32_t limit;            // the loop stops to look when icount falls below (see below)
    const Z80Memory *memory;  // the run's direct-memory table
    const uint8_t *flat;      // the one buffer every page is read from, when there is one

    // R and ICount into the Core, and back.
    Z80_INLINE void load()
    {
        PC = R.PC.W;
        SP = R.SP.W;
        BC = R.BC.W;
        DE = R.DE.W;
        HL = R.HL.W;
        IX = R.IX.W;
        IY = R.IY.W;
        A = R.AF.B.h;
        F = R.AF.B.l;
        icount = ICount;
    }

    Z80_INLINE void store()
    {
        R.PC.W = PC;
        R.SP.W = SP;
        R.BC.W = BC;
        R.DE.W = DE;
        R.HL.W = HL;
        R.IX.W = IX;
        R.IY.W = IY;
        R.AF.B.h = A;
        R.AF.B.l = F;
        ICount = icount;
    }

    // A call out of the core: it sees R and ICount as they stand, and whatever it leaves in
    // them is taken up again. What it did (cleared the run flag, raised a request, changed
    // the counter) is looked at when the instruction ends.
    template <class Call>
    Z80_INLINE auto call_out(Call call)
    {
        store();
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            load();
            limit = kLookNow;
        } else {
            auto result = call();
            load();
            limit = kLookNow;
            return result;
        }
    }

    // Charges clock cycles in a cycle-counting run; nothing in an instruction-counting one.
    Z80_INLINE void spend(int cycles)
    {
        if constexpr (T == Timing::Cycles)
            icount -= cycles;
    }

    // ---- Bus

    Z80_INLINE uint8_t rd(uint16_t address)
    {
        if (flat) [[likely]]
            return flat[address];
        if (const uint8_t *page = memory->read[address >> 8])
            return page[address & 0xFF];
        return call_out([address] { return read_through_driver(address); });
    }

    Z80_INLINE void wr(uint16_t address, uint8_t v)
    {
        if (uint8_t *page = memory->write[address >> 8]) [[likely]]
            page[address & 0xFF] = v;
        else
            call_out([address, v] { write_through_driver(address, v); });
    }

    Z80_INLINE uint8_t in(uint8_t port)
    {
        return call_out([port] { return port_in(port); });
    }

    Z80_INLINE void out(uint8_t port, uint8_t v)
    {
        call_out([port, v] { port_out(port, v); });
    }

    // The byte at PC, then PC + 1.
    Z80_INLINE uint8_t fetch()
    {
        uint16_t pc = PC;
        uint8_t b = rd(pc);
        PC = static_cast<uint16_t>(pc + 1);
        return b;
    }

    // A 16-bit operand at PC, low byte first.
    Z80_INLINE uint16_t fetch16()
    {
        uint8_t lo = fetch();
        uint8_t hi = fetch();
        return static_cast<uint16_t>(lo | hi << 8);
    }

    Z80_INLINE uint16_t rd16(uint16_t address)
    {
        uint8_t lo = rd(address);
        uint8_t hi = rd(static_cast<uint16_t>(address + 1));
        return static_cast<uint16_t>(lo | hi << 8);
    }

    Z80_INLINE void wr16(uint16_t address, uint16_t v)
    {
        wr(address, static_cast<uint8_t>(v));
        wr(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(v >> 8));
    }

    // High byte at SP - 1 first, low byte at SP - 2 second.
    Z80_INLINE void push(uint16_t v)
    {
        uint16_t sp = static_cast<uint16_t>(SP - 1);
        SP = sp;
        wr(sp, static_cast<uint8_t>(v >> 8));
        sp = static_cast<uint16_t>(sp - 1);
        SP = sp;
        wr(sp, static_cast<uint8_t>(v));
    }

    // Low byte at SP first, high byte at SP + 1 second.
    Z80_INLINE uint16_t pop()
    {
        uint16_t sp = SP;
        uint8_t lo = rd(sp);
        uint8_t hi = rd(static_cast<uint16_t>(sp + 1));
        SP = static_cast<uint16_t>(sp + 2);
        return static_cast<uint16_t>(lo | hi << 8);
    }

    // ---- Registers

    template <Ix X>
    Z80_INLINE uint16_t &xreg()
    {
        if constexpr (X == Ix::HL)
            return HL;
        else if constexpr (X == Ix::IX)
            return IX;
        else
            return IY;
    }

    Z80_INLINE static uint8_t high(uint16_t pair) { return static_cast<uint8_t>(pair >> 8); }
    Z80_INLINE static uint8_t low(uint16_t pair) { return static_cast<uint8_t>(pair); }
    Z80_INLINE static void set_high(uint16_t &pair, uint8_t v)
    {
        pair = static_cast<uint16_t>((pair & 0x00FF) | v << 8);
    }
    Z80_INLINE static void set_low(uint16_t &pair, uint8_t v)
    {
        pair = static_cast<uint16_t>((pair & 0xFF00) | v);
    }

    // The 8-bit register of an r field: B C D E H L - A (6 is the memory operand, handled by
    // the instructions themselves). Under a prefix H and L are the halves of the index register.
    template <Ix X, int r>
    Z80_INLINE uint8_t get8()
    {
        static_assert(r != 6 && r >= 0 && r <= 7);
        if constexpr (r == 0)
            return high(BC);
        else if constexpr (r == 1)
            return low(BC);
        else if constexpr (r == 2)
            return high(DE);
        else if constexpr (r == 3)
            return low(DE);
        else if constexpr (r == 4)
            return high(xreg<X>());
        else if constexpr (r == 5)
            return low(xreg<X>());
        else
            return A;
    }

    template <Ix X, int r>
    Z80_INLINE void set8(uint8_t v)
    {
        static_assert(r != 6 && r >= 0 && r <= 7);
        if constexpr (r == 0)
            set_high(BC, v);
        else if constexpr (r == 1)
            set_low(BC, v);
        else if constexpr (r == 2)
            set_high(DE, v);
        else if constexpr (r == 3)
            set_low(DE, v);
        else if constexpr (r == 4)
            set_high(xreg<X>(), v);
        else if constexpr (r == 5)
            set_low(xreg<X>(), v);
        else
            A = v;
    }

    // Register pairs of a p field: BC DE HL SP (rp) and BC DE HL AF (rp2).
    template <Ix X, int p>
    Z80_INLINE uint16_t &rp()
    {
        if constexpr (p == 0)
            return BC;
        else if constexpr (p == 1)
            return DE;
        else if constexpr (p == 2)
            return xreg<X>();
        else
            return SP;
    }

    template <Ix X, int p>
    Z80_INLINE uint16_t get_rp2()
    {
        if constexpr (p == 3)
            return static_cast<uint16_t>(A << 8 | F);
        else
            return rp<X, p>();
    }

    template <Ix X, int p>
    Z80_INLINE void set_rp2(uint16_t v)
    {
        if constexpr (p == 3) {
            A = high(v);
            F = low(v);
        } else {
            rp<X, p>() = v;
        }
    }

    // Address of the memory operand: (HL), or (IX+d) / (IY+d) with d fetched here.
    template <Ix X>
    Z80_INLINE uint16_t mem_addr()
    {
        if constexpr (X == Ix::HL) {
            return HL;
        } else {
            int8_t d = static_cast<int8_t>(fetch());
            return static_cast<uint16_t>(xreg<X>() + d);
        }
    }

    // Condition codes NZ Z NC C PO PE P M.
    template <int cc>
    Z80_INLINE bool cond()
    {
        constexpr uint8_t mask[8] = {Z_FLAG, Z_FLAG, C_FLAG, C_FLAG,
                                     P_FLAG, P_FLAG, S_FLAG, S_FLAG};
        bool set = (F & mask[cc]) != 0;
        return (cc & 1) ? set : !set;
    }

    // ---- Arithmetic and flags

    Z80_INLINE void add8(uint8_t v, unsigned carry)
    {
        unsigned a = A;
        unsigned r = a + v + carry;
        F = static_cast<uint8_t>(ZSTable[r & 0xFF] | ((a ^ v ^ r) & H_FLAG) |
                                 (((a ^ r) & (v ^ r) & 0x80) >> 5) | (r >> 8));
        A = static_cast<uint8_t>(r);
    }

    // SUB, SBC and CP; CP leaves A alone.
    template <bool store>
    Z80_INLINE void sub8(uint8_t v, unsigned carry)
    {
        unsigned a = A;
        unsigned r = a - v - carry;
        F = static_cast<uint8_t>(ZSTable[r & 0xFF] | ((a ^ v ^ r) & H_FLAG) |
                                 (((a ^ v) & (a ^ r) & 0x80) >> 5) | N_FLAG | ((r >> 8) & C_FLAG));
        if constexpr (store)
            A = static_cast<uint8_t>(r);
    }

    // ADD ADC SUB SBC AND XOR OR CP, by the y field.
    template <int op>
    Z80_INLINE void alu(uint8_t v)
    {
        if constexpr (op == 0) {
            add8(v, 0);
        } else if constexpr (op == 1) {
            add8(v, F & C_FLAG);
        } else if constexpr (op == 2) {
            sub8<true>(v, 0);
        } else if constexpr (op == 3) {
            sub8<true>(v, F & C_FLAG);
        } else if constexpr (op == 4) {
            A &= v;
            F = PZSTable[A] | H_FLAG;
        } else if constexpr (op == 5) {
            A ^= v;
            F = PZSTable[A];
        } else if constexpr (op == 6) {
            A |= v;
            F = PZSTable[A];
        } else {
            sub8<false>(v, 0);
        }
    }

    Z80_INLINE uint8_t inc8(uint8_t v)
    {
        uint8_t r = static_cast<uint8_t>(v + 1);
        F = static_cast<uint8_t>((F & C_FLAG) | ZSTable[r] | ((r & 0x0F) ? 0 : H_FLAG) |
                                 (r == 0x80 ? V_FLAG : 0));
        return r;
    }

    Z80_INLINE uint8_t dec8(uint8_t v)
    {
        uint8_t r = static_cast<uint8_t>(v - 1);
        F = static_cast<uint8_t>((F & C_FLAG) | N_FLAG | ZSTable[r] |
                                 ((r & 0x0F) == 0x0F ? H_FLAG : 0) | (r == 0x7F ? V_FLAG : 0));
        return r;
    }

    // ADD HL,rr (and ADD IX,rr / ADD IY,rr): H from bit 11, C from bit 15, S Z P/V kept.
    Z80_INLINE void add16(uint16_t &d, uint16_t v)
    {
        unsigned a = d;
        unsigned r = a + v;
        F = static_cast<uint8_t>((F & KEEP_SZP) | (((a ^ v ^ r) >> 8) & H_FLAG) | (r >> 16));
        d = static_cast<uint16_t>(r);
    }

    Z80_INLINE void adc16(uint16_t v)
    {
        unsigned hl = HL;
        unsigned sum = hl + v + (F & C_FLAG);
        unsigned r = sum & 0xFFFF;
        F = static_cast<uint8_t>(((sum >> 16) & C_FLAG) | (((~(hl ^ v) & (v ^ r)) >> 13) & V_FLAG) |
                                 (((hl ^ v ^ r) >> 8) & H_FLAG) | ((r >> 8) & S_FLAG) |
                                 (r ? 0 : Z_FLAG));
        HL = static_cast<uint16_t>(r);
    }

    Z80_INLINE void sbc16(uint16_t v)
    {
        unsigned hl = HL;
        unsigned diff = hl - v - (F & C_FLAG);
        unsigned r = diff & 0xFFFF;
        F = static_cast<uint8_t>(((diff >> 16) & C_FLAG) | N_FLAG |
                                 ((((hl ^ v) & (hl ^ r)) >> 13) & V_FLAG) |
                                 (((hl ^ v ^ r) >> 8) & H_FLAG) | ((r >> 8) & S_FLAG) |
                                 (r ? 0 : Z_FLAG));
        HL = static_cast<uint16_t>(r);
    }

    // DAA: H is always cleared and N kept; after a subtraction only H and C choose the correction.
    Z80_INLINE void daa()
    {
        uint8_t a = A;
        uint8_t f = F;
        unsigned lo = a & 0x0F;
        uint8_t add, carry;
        if (!(f & N_FLAG)) {
            if (f & C_FLAG) {
                add = (f & H_FLAG) || lo > 9 ? 0x66 : 0x60;
                carry = 1;
            } else if (f & H_FLAG) {
                carry = a >= 0xA0;
                add = carry ? 0x66 : 0x06;
            } else if (lo <= 9) {
                carry = a >= 0xA0;
                add = carry ? 0x60 : 0x00;
            } else {
                carry = a >= 0x90;
                add = carry ? 0x66 : 0x06;
            }
        } else {
            static constexpr uint8_t sub_add[4] = {0x00, 0xFA, 0xA0, 0x9A};  // by C, H
            carry = f & C_FLAG;
            add = sub_add[(carry << 1) | ((f & H_FLAG) ? 1 : 0)];
        }
        a = static_cast<uint8_t>(a + add);
        A = a;
        F = static_cast<uint8_t>(PZSTable[a] | (f & N_FLAG) | carry);
    }

    // Rotates and shifts of the CB groups, by the y field: RLC RRC RL RR SLA SRA SLL SRL.
    // F becomes the new carry plus S, Z and parity of the result.
    template <int kind>
    Z80_INLINE uint8_t rot(uint8_t v)
    {
        unsigned r, c;
        if constexpr (kind == 0) {
            c = v >> 7;
            r = (v << 1) | c;
        } else if constexpr (kind == 1) {
            c = v & 1;
            r = (v >> 1) | (c << 7);
        } else if constexpr (kind == 2) {
            c = v >> 7;
            r = (v << 1) | (F & C_FLAG);
        } else if constexpr (kind == 3) {
            c = v & 1;
            r = (v >> 1) | ((F & C_FLAG) << 7);
        } else if constexpr (kind == 4) {
            c = v >> 7;
            r = v << 1;
        } else if constexpr (kind == 5) {
            c = v & 1;
            r = (v >> 1) | (v & 0x80);
        } else if constexpr (kind == 6) {
            c = v >> 7;
            r = (v << 1) | 1;
        } else {
            c = v & 1;
            r = v >> 1;
        }
        uint8_t result = static_cast<uint8_t>(r);
        F = static_cast<uint8_t>(PZSTable[result] | c);
        return result;
    }

    // BIT b: Z is the inverse of the bit, H set, N clear; S, P/V, C and bits 0x20/0x08 kept.
    template <int b>
    Z80_INLINE void bit(uint8_t v)
    {
        F = static_cast<uint8_t>((F & 0xBD) | H_FLAG | ((v & (1 << b)) ? 0 : Z_FLAG));
    }

    // ---- Instructions shared by several groups

    Z80_INLINE void halt()
    {
        // Re-executed until an interrupt is accepted; a no-operation with interrupts disabled.
        if (R.IFF & IFF_ENABLED) {
            PC--;
            R.IFF |= IFF_HALTED;
        }
    }

    // A prefix followed by another prefix: the first one is dropped, the loop fetches the second
    // again, and the run still counts as one instruction.
    Z80_INLINE void repeat_prefix()
    {
        PC--;
        if constexpr (T == Timing::Instructions)
            icount++;
    }

    // Charge of the repeating block instructions, before their loop. Counting instructions: n
    // elements at once, never below 1. Counting cycles: 21 for every step but the last, whose 16
    // the ED table has charged.
    Z80_INLINE void charge(int32_t n, int32_t steps)
    {
        if constexpr (T == Timing::Instructions) {
            if (icount > n)
                icount -= n;
            else
                icount = 1;
        } else {
            icount -= z80cycles::kBlockRepeat * (steps - 1);
        }
    }

    // Unprefixed instructions, and their DD / FD forms: X names the register standing for HL.
    // Under a prefix, H, L and HL become the index halves and the index register, and (HL) becomes
    // (IX+d) -- except that an instruction with a memory operand names the real H and L, and
    // EX DE,HL and EXX keep the real HL.

    template <Ix X, int op>
    Z80_INLINE void exec_op()
    {
        constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
        constexpr bool prefixed = X != Ix::HL;

        if constexpr (x == 0) {
            if constexpr (z == 0) {
                if constexpr (y == 0) {
                    // NOP
                } else if constexpr (y == 1) {  // EX AF,AF'
                    uint16_t t = get_rp2<X, 3>();
                    set_rp2<X, 3>(R.AFalt.W);
                    R.AFalt.W = t;
                } else if constexpr (y == 2) {  // DJNZ e
                    set_high(BC, static_cast<uint8_t>(high(BC) - 1));
                    if (high(BC) != 0) {
                        spend(z80cycles::kRelativeTaken);
                        int8_t e = static_cast<int8_t>(fetch());
                        PC = static_cast<uint16_t>(PC + e);
                    } else {
                        PC++;
                    }
                } else if constexpr (y == 3) {  // JR e
                    int8_t e = static_cast<int8_t>(fetch());
                    PC = static_cast<uint16_t>(PC + e);
                } else {  // JR cc,e
                    if (cond<y - 4>()) {
                        spend(z80cycles::kRelativeTaken);
                        int8_t e = static_cast<int8_t>(fetch());
                        PC = static_cast<uint16_t>(PC + e);
                    } else {
                        PC++;
                    }
                }
            } else if constexpr (z == 1) {
                if constexpr (q == 0)  // LD rr,nn
                    rp<X, p>() = fetch16();
                else  // ADD HL,rr
                    add16(xreg<X>(), rp<X, p>());
            } else if constexpr (z == 2) {
                if constexpr (q == 0) {
                    if constexpr (p == 0) {
                        wr(BC, A);
                    } else if constexpr (p == 1) {
                        wr(DE, A);
                    } else if constexpr (p == 2) {
                        uint16_t a = fetch16();
                        wr16(a, xreg<X>());
                    } else {
                        uint16_t a = fetch16();
                        wr(a, A);
                    }
                } else {
                    if constexpr (p == 0) {
                        A = rd(BC);
                    } else if constexpr (p == 1) {
                        A = rd(DE);
                    } else if constexpr (p == 2) {
                        uint16_t a = fetch16();
                        xreg<X>() = rd16(a);
                    } else {
                        uint16_t a = fetch16();
                        A = rd(a);
                    }
                }
            } else if constexpr (z == 3) {  // INC rr, DEC rr
                if constexpr (q == 0)
                    rp<X, p>()++;
                else
                    rp<X, p>()--;
            } else if constexpr (z == 4 || z == 5) {  // INC r, DEC r
                if constexpr (y == 6) {
                    uint16_t a = mem_addr<X>();
                    uint8_t v = rd(a);
                    v = z == 4 ? inc8(v) : dec8(v);
                    wr(a, v);
                } else {
                    uint8_t r = get8<X, y>();
                    set8<X, y>(z == 4 ? inc8(r) : dec8(r));
                }
            } else if constexpr (z == 6) {  // LD r,n
                if constexpr (y == 6) {
                    uint16_t a = mem_addr<X>();  // the displacement comes before n
                    uint8_t n = fetch();
                    wr(a, n);
                } else {
                    set8<X, y>(fetch());
                }
            } else {
                if constexpr (y == 0) {  // RLCA
                    uint8_t a = A;
                    A = static_cast<uint8_t>((a << 1) | (a >> 7));
                    F = static_cast<uint8_t>((F & KEEP_SZP) | (a >> 7));
                } else if constexpr (y == 1) {  // RRCA
                    uint8_t a = A;
                    A = static_cast<uint8_t>((a >> 1) | (a << 7));
                    F = static_cast<uint8_t>((F & KEEP_SZP) | (a & 1));
                } else if constexpr (y == 2) {  // RLA
                    uint8_t a = A;
                    A = static_cast<uint8_t>((a << 1) | (F & C_FLAG));
                    F = static_cast<uint8_t>((F & KEEP_SZP) | (a >> 7));
                } else if constexpr (y == 3) {  // RRA
                    uint8_t a = A;
                    A = static_cast<uint8_t>((a >> 1) | ((F & C_FLAG) << 7));
                    F = static_cast<uint8_t>((F & KEEP_SZP) | (a & 1));
                } else if constexpr (y == 4) {
                    daa();
                } else if constexpr (y == 5) {  // CPL
                    A = static_cast<uint8_t>(~A);
                    F |= H_FLAG | N_FLAG;
                } else if constexpr (y == 6) {  // SCF
                    F = static_cast<uint8_t>((F & KEEP_SZP) | C_FLAG);
                } else {  // CCF
                    uint8_t c = F & C_FLAG;
                    F = static_cast<uint8_t>((F & KEEP_SZP) | (c << 4) | (c ^ 1));
                }
            }
        } else if constexpr (x == 1) {
            if constexpr (op == 0x76) {
                halt();
            } else if constexpr (z == 6) {  // LD r,(HL): the real H and L
                uint16_t a = mem_addr<X>();
                set8<Ix::HL, y>(rd(a));
            } else if constexpr (y == 6) {  // LD (HL),r
                uint16_t a = mem_addr<X>();
                wr(a, get8<Ix::HL, z>());
            } else {
                set8<X, y>(get8<X, z>());
            }
        } else if constexpr (x == 2) {
            if constexpr (z == 6)
                alu<y>(rd(mem_addr<X>()));
            else
                alu<y>(get8<X, z>());
        } else {
            if constexpr (z == 0) {  // RET cc
                if (cond<y>()) {
                    spend(z80cycles::kRetTaken);
                    PC = pop();
                }
            } else if constexpr (z == 1) {
                if constexpr (q == 0) {  // POP rr
                    set_rp2<X, p>(pop());
                } else if constexpr (p == 0) {  // RET
                    PC = pop();
                } else if constexpr (p == 1) {  // EXX
                    uint16_t t = BC;
                    BC = R.BCalt.W;
                    R.BCalt.W = t;
                    t = DE;
                    DE = R.DEalt.W;
                    R.DEalt.W = t;
                    t = HL;
                    HL = R.HLalt.W;
                    R.HLalt.W = t;
                } else if constexpr (p == 2) {  // JP (HL)
                    PC = xreg<X>();
                } else {  // LD SP,HL
                    SP = xreg<X>();
                }
            } else if constexpr (z == 2) {  // JP cc,nn
                if (cond<y>())
                    PC = fetch16();
                else
                    PC = static_cast<uint16_t>(PC + 2);
            } else if constexpr (z == 3) {
                if constexpr (y == 0) {  // JP nn
                    PC = fetch16();
                } else if constexpr (y == 1) {
                    if constexpr (prefixed)
                        index_cb_group<X>();
                    else
                        cb_group();
                } else if constexpr (y == 2) {  // OUT (n),A
                    uint8_t n = fetch();
                    out(n, A);
                } else if constexpr (y == 3) {  // IN A,(n)
                    uint8_t n = fetch();
                    A = in(n);
                } else if constexpr (y == 4) {  // EX (SP),HL
                    uint16_t sp = SP;
                    uint8_t l = rd(sp);
                    wr(sp, low(xreg<X>()));
                    set_low(xreg<X>(), l);
                    uint8_t h = rd(static_cast<uint16_t>(sp + 1));
                    wr(static_cast<uint16_t>(sp + 1), high(xreg<X>()));
                    set_high(xreg<X>(), h);
                } else if constexpr (y == 5) {  // EX DE,HL
                    uint16_t t = DE;
                    DE = HL;
                    HL = t;
                } else if constexpr (y == 6) {  // DI
                    R.IFF &= static_cast<uint8_t>(~IFF_ENABLED);
                } else {  // EI, effective at once
                    R.IFF |= IFF_ENABLED;
                }
            } else if constexpr (z == 4) {  // CALL cc,nn
                if (cond<y>()) {
                    spend(prefixed ? z80cycles::kCallTakenZ80 : z80cycles::kCallTaken8080);
                    uint16_t nn = fetch16();
                    push(PC);
                    PC = nn;
                } else {
                    PC = static_cast<uint16_t>(PC + 2);
                }
            } else if constexpr (z == 5) {
                if constexpr (q == 0) {  // PUSH rr
                    push(get_rp2<X, p>());
                } else if constexpr (p == 0) {  // CALL nn
                    uint16_t nn = fetch16();
                    push(PC);
                    PC = nn;
                } else if constexpr (p == 2) {  // ED
                    if constexpr (prefixed) {
                        // DD ED is not an instruction: both bytes are consumed, nothing else
                        if (TrapBadOps)
                            report_index<X>(0xED, PC);
                    } else {
                        ed_group();
                    }
                } else {  // DD, FD
                    if constexpr (prefixed)
                        repeat_prefix();
                    else
                        index_group<p == 1 ? Ix::IX : Ix::IY>();
                }
            } else if constexpr (z == 6) {  // ALU A,n
                alu<y>(fetch());
            } else {  // RST
                push(PC);
                PC = y * 8;
            }
        }
    }

    // ---- CB group: rotates and shifts, BIT, RES, SET on a register or on (HL).

    template <int op>
    Z80_INLINE void cb_op()
    {
        constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        if constexpr (z == 6) {
            uint16_t a = HL;
            uint8_t v = rd(a);
            if constexpr (x == 0)
                wr(a, rot<y>(v));
            else if constexpr (x == 1)
                bit<y>(v);
            else if constexpr (x == 2)
                wr(a, static_cast<uint8_t>(v & ~(1 << y)));
            else
                wr(a, static_cast<uint8_t>(v | (1 << y)));
        } else {
            uint8_t r = get8<Ix::HL, z>();
            if constexpr (x == 0)
                set8<Ix::HL, z>(rot<y>(r));
            else if constexpr (x == 1)
                bit<y>(r);
            else if constexpr (x == 2)
                set8<Ix::HL, z>(static_cast<uint8_t>(r & ~(1 << y)));
            else
                set8<Ix::HL, z>(static_cast<uint8_t>(r | (1 << y)));
        }
    }

    Z80_INLINE void cb_group()
    {
        uint8_t op = fetch();
        spend(z80cycles::kCB[op]);
        switch (op) {
#define Z80_CASE(n) \
        case (n):       \
            cb_op<(n)>(); \
            break;
            Z80_R256(Z80_CASE)
#undef Z80_CASE
        }
    }

    // ---- DD CB d op / FD CB d op: the CB operations on (IX+d), (IY+d). Only the forms whose
    // low three bits are 6 are recognised, and every BIT encoding; no result is copied into a
    // register.

    template <Ix X, int op>
    Z80_INLINE void xycb_op(uint16_t a, uint8_t d)
    {
        constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        if constexpr (x == 1) {
            bit<y>(rd(a));
        } else if constexpr (z != 6) {
            if (TrapBadOps)
                report_index_cb<X>(d, op, PC);
        } else {
            uint8_t v = rd(a);
            if constexpr (x == 0)
                wr(a, rot<y>(v));
            else if constexpr (x == 2)
                wr(a, static_cast<uint8_t>(v & ~(1 << y)));
            else
                wr(a, static_cast<uint8_t>(v | (1 << y)));
        }
    }

    template <Ix X>
    Z80_INLINE void index_cb_group()
    {
        uint8_t d = fetch();
        uint8_t op = fetch();
        spend(z80cycles::kIndexCB[op]);
        uint16_t a = static_cast<uint16_t>(xreg<X>() + static_cast<int8_t>(d));
        switch (op) {
#define Z80_CASE(n)             \
        case (n):                   \
            xycb_op<X, (n)>(a, d); \
            break;
            Z80_R256(Z80_CASE)
#undef Z80_CASE
        }
    }

    // ---- DD / FD groups: the unprefixed description with IX or IY for HL.

    template <Ix X>
    Z80_INLINE void index_group()
    {
        uint8_t op = fetch();
        spend(z80cycles::kIndex[op]);
        switch (op) {
#define Z80_CASE(n)        \
        case (n):              \
            exec_op<X, (n)>(); \
            break;
            Z80_R256(Z80_CASE)
#undef Z80_CASE
        }
    }

    // ---- ED group

    // Single steps of the block instructions; dir is +1 or -1.
    template <int dir>
    Z80_INLINE void ld_step()
    {
        uint8_t b = rd(HL);
        HL = static_cast<uint16_t>(HL + dir);
        wr(DE, b);
        DE = static_cast<uint16_t>(DE + dir);
        BC--;
    }

    // Also sets F by the CPI rule; the caller reads Z for a match.
    template <int dir>
    Z80_INLINE void cp_step()
    {
        uint8_t b = rd(HL);
        HL = static_cast<uint16_t>(HL + dir);
        uint8_t a = A;
        uint8_t d = static_cast<uint8_t>(a - b);
        BC--;
        F = static_cast<uint8_t>((F & C_FLAG) | N_FLAG | ZSTable[d] | ((a ^ b ^ d) & H_FLAG) |
                                 (BC ? V_FLAG : 0));
    }

    template <int dir>
    Z80_INLINE void in_step()
    {
        uint8_t b = in(low(BC));
        wr(HL, b);
        HL = static_cast<uint16_t>(HL + dir);
        set_high(BC, static_cast<uint8_t>(high(BC) - 1));
    }

    template <int dir>
    Z80_INLINE void out_step()
    {
        uint8_t b = rd(HL);
        HL = static_cast<uint16_t>(HL + dir);
        out(low(BC), b);
        set_high(BC, static_cast<uint8_t>(high(BC) - 1));
    }

    // y = 4 (I), 5 (D), 6 (IR), 7 (DR); z = 0 LD, 1 CP, 2 IN, 3 OUT.
    template <int y, int z>
    Z80_INLINE void block()
    {
        constexpr int dir = (y & 1) ? -1 : 1;
        constexpr bool repeat = y >= 6;
        constexpr uint8_t KEEP_LD = S_FLAG | Z_FLAG | C_FLAG | 0x28;
        if constexpr (z == 0) {
            if constexpr (repeat) {
                charge(BC, BC ? BC : 0x10000);
                do
                    ld_step<dir>();
                while (BC != 0);
                F &= KEEP_LD;
            } else {
                ld_step<dir>();
                F = static_cast<uint8_t>((F & KEEP_LD) | (BC ? V_FLAG : 0));
            }
        } else if constexpr (z == 1) {
            if constexpr (repeat) {
                int32_t steps = 0;  // CPIR and CPDR may stop early, so they charge after their loop
                do {
                    cp_step<dir>();
                    steps++;
                } while (BC != 0 && !(F & Z_FLAG));
                spend(z80cycles::kBlockRepeat * (steps - 1));
            } else {
                cp_step<dir>();
            }
        } else {
            if constexpr (repeat) {
                charge(high(BC), high(BC) ? high(BC) : 0x100);
                do {
                    if constexpr (z == 2)
                        in_step<dir>();
                    else
                        out_step<dir>();
                } while (high(BC) != 0);
            } else {
                if constexpr (z == 2)
                    in_step<dir>();
                else
                    out_step<dir>();
            }
            F = static_cast<uint8_t>(N_FLAG | (high(BC) ? 0 : Z_FLAG));
        }
    }

    template <int op>
    Z80_INLINE void ed_op()
    {
        constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
        constexpr bool known_x1 =
            x == 1 && !(z == 1 && y == 6) && !(z == 4 && op != 0x44) &&
            !(z == 5 && op != 0x45 && op != 0x4D) &&
            !(z == 6 && op != 0x46 && op != 0x56 && op != 0x5E) &&
            !(z == 7 && y >= 6);

        if constexpr (known_x1) {
            if constexpr (z == 0) {  // IN r,(C); IN (C) sets flags only
                uint8_t b = in(low(BC));
                if constexpr (y != 6)
                    set8<Ix::HL, y>(b);
                F = static_cast<uint8_t>((F & C_FLAG) | PZSTable[b]);
            } else if constexpr (z == 1) {  // OUT (C),r
                out(low(BC), get8<Ix::HL, y>());
            } else if constexpr (z == 2) {
                if constexpr (q == 0)
                    sbc16(rp<Ix::HL, p>());
                else
                    adc16(rp<Ix::HL, p>());
            } else if constexpr (z == 3) {
                uint16_t a = fetch16();
                if constexpr (q == 0)
                    wr16(a, rp<Ix::HL, p>());
                else
                    rp<Ix::HL, p>() = rd16(a);
            } else if constexpr (z == 4) {  // NEG
                uint8_t v = A;
                uint8_t r = static_cast<uint8_t>(0 - v);
                F = static_cast<uint8_t>(ZSTable[r] | ((v ^ r) & H_FLAG) |
                                         (v == 0x80 ? V_FLAG : 0) | N_FLAG |
                                         (v != 0 ? C_FLAG : 0));
                A = r;
            } else if constexpr (z == 5) {
                if constexpr (op == 0x45)  // RETN
                    R.IFF = static_cast<uint8_t>((R.IFF & ~IFF_ENABLED) |
                                                 ((R.IFF & IFF_SAVED) ? IFF_ENABLED : 0));
                PC = pop();  // RETI only returns
            } else if constexpr (z == 6) {  // IM 0, 1, 2
                uint8_t iff = R.IFF & static_cast<uint8_t>(~(IFF_MODE1 | IFF_MODE2));
                if constexpr (op == 0x56)
                    iff |= IFF_MODE1;
                else if constexpr (op == 0x5E)
                    iff |= IFF_MODE2;
                R.IFF = iff;
            } else {
                if constexpr (y == 0) {  // LD I,A
                    R.I = A;
                } else if constexpr (y == 1) {
                    // LD R,A: there is no refresh register to write
                } else if constexpr (y == 2 || y == 3) {  // LD A,I; LD A,R
                    if constexpr (y == 2)
                        A = R.I;
                    else
                        A = static_cast<uint8_t>(0 - static_cast<uint8_t>(icount));
                    F = static_cast<uint8_t>((F & C_FLAG) | ZSTable[A] |
                                             ((R.IFF & IFF_ENABLED) ? V_FLAG : 0));
                } else if constexpr (y == 4) {  // RRD
                    uint16_t a = HL;
                    uint8_t m = rd(a);
                    wr(a, static_cast<uint8_t>((m >> 4) | (A << 4)));
                    A = static_cast<uint8_t>((A & 0xF0) | (m & 0x0F));
                    F = static_cast<uint8_t>((F & C_FLAG) | PZSTable[A]);
                } else {  // RLD
                    uint16_t a = HL;
                    uint8_t m = rd(a);
                    wr(a, static_cast<uint8_t>((m << 4) | (A & 0x0F)));
                    A = static_cast<uint8_t>((A & 0xF0) | (m >> 4));
                    F = static_cast<uint8_t>((F & C_FLAG) | PZSTable[A]);
                }
            }
        } else if constexpr (x == 2 && y >= 4 && z <= 3) {
            block<y, z>();
        } else if constexpr (op == 0xED) {
            repeat_prefix();
        } else if constexpr (op == 0xFE) {
            // Hook into the board driver; without one a two-byte no-operation.
            call_out(call_patch);
        } else {
            if (TrapBadOps)
                report_ed(op, PC);
        }
    }

    Z80_INLINE void ed_group()
    {
        uint8_t op = fetch();
        spend(z80cycles::kED[op]);
        switch (op) {
#define Z80_CASE(n)     \
        case (n):           \
            ed_op<(n)>();   \
            break;
            Z80_R256(Z80_CASE)
#undef Z80_CASE
        }
    }

    // ---- Between instructions
    //
    // After an instruction the loop makes one test: the count (lowered by one, or by the
    // instruction's cycles) against limit. Only when it fails does the loop stop and look at
    // the run flag, the tick or clock event, IFlag and a held request. limit is set so that
    // the test fails
    // - when the tick or the clock event is due (the count runs out), as before;
    // - after every call out of the core (kLookNow), so that a stop or a request made by a
    //   driver operation on this thread is seen at the very next instruction boundary;
    // - while a cycle-counting run holds a refused request, after every instruction;
    // - at the latest kPollInstructions instructions (kPollCycles cycles) after the last
    //   look, for a request raised by another thread (the host timer).
    // Looking when nothing is due changes nothing.

    Z80_INLINE void set_limit()
    {
        if constexpr (T == Timing::Instructions)
            limit = IHeld != VECTOR_NONE         ? kLookNow
                    : icount >= kPollInstructions ? icount - kPollInstructions + 1
                                                  : 0;
        else
            limit = IHeld != VECTOR_NONE     ? kLookNow
                    : icount > kPollCycles ? icount - kPollCycles
                                           : 0;
    }

    // The one test after every instruction: true when the loop has to stop and look.
    Z80_INLINE bool end_of_instruction()
    {
        if constexpr (T == Timing::Instructions)
            return --icount < limit;
        else
            return icount <= limit;
    }

    // The run flag, the tick and the interrupt poll; false when the run must return.
    Z80_INLINE bool between_instructions()
    {
        if constexpr (T == Timing::Instructions) {
            if (!CPURunning) {
                icount++;  // the instruction during which the run was stopped is not counted
                return false;
            }
            if (icount < 0 || IFlag.load(std::memory_order_relaxed) || IHeld != VECTOR_NONE) {
                if (!call_out([tick_due = icount == -1] { return tick_and_poll(tick_due); }))
                    return false;
            }
        } else {
            if (!CPURunning)
                return false;
            if (icount <= 0 || IFlag.load(std::memory_order_relaxed) || IHeld != VECTOR_NONE) {
                if (!call_out(clocked_tick_and_poll))
                    return false;
            }
        }
        set_limit();
        return true;
    }
};

// ---------------------------------------------------------------------------------------------
// The loop

// Accepts the interrupt named by vector, or drops it: a maskable request with interrupts
// disabled is not kept. True when accepted. Works on R, between two instructions.
bool accept_interrupt(uint16_t vector)
{
    if (vector == VECTOR_NONE || (vector != VECTOR_NMI && !(R.IFF & IFF_ENABLED)))
        return false;
    Core<Timing::Instructions> core;
    core.memory = bus.direct;
    core.flat = bus.flat;
    core.load();
    uint8_t iff = R.IFF;
    iff = static_cast<uint8_t>((iff & ~(IFF_SAVED | IFF_ENABLED)) |
                               ((iff & IFF_ENABLED) ? IFF_SAVED : 0));
    if (iff & IFF_HALTED) {
        core.PC++;
        iff &= static_cast<uint8_t>(~IFF_HALTED);
    }
    R.IFF = iff;
    core.push(core.PC);
    if (vector == VECTOR_NMI) {
        core.PC = VECTOR_NMI;
    } else if (R.IFF & IFF_MODE2) {
        uint16_t table = static_cast<uint16_t>(R.I << 8 | (vector & 0xFE));
        core.PC = core.rd16(table);
    } else if (R.IFF & IFF_MODE1) {
        core.PC = 0x0038;
    } else {
        core.PC = vector;  // mode 0: the vector is the address
    }
    core.store();
    return true;
}

// The tick (when it is due) and the interrupt poll, on R and ICount; out of line, as both are
// rare. False when Z80 must return. A maskable request that finds interrupts disabled is
// dropped, or, with HoldRequests, held in IHeld until they are enabled, as Z80Cycles does.
[[gnu::noinline]] bool tick_and_poll(bool tick_due)
{
    if (tick_due) {
        driver->nmi();
        if (!CPURunning)
            return false;
        ICount = IPeriod;
        if (IntSync)
            IFlag.store(1, std::memory_order_relaxed);
    }
    if (IFlag.load(std::memory_order_acquire)) {
        IFlag.store(0, std::memory_order_relaxed);
        const uint16_t vector = driver->interrupt();
        if (accept_interrupt(vector)) {
            if (vector != VECTOR_NMI)
                IHeld = VECTOR_NONE;
        } else if (HoldRequests && vector != VECTOR_NONE) {
            IHeld = vector;
        }
    } else if (IHeld != VECTOR_NONE && (R.IFF & IFF_ENABLED)) {
        accept_interrupt(IHeld);
        IHeld = VECTOR_NONE;
    }
    return true;
}

// A cycle-counting run's clock event: called whenever ICount has run out, it returns the
// cycles until it is due again.
int32_t (*clock_event)() = nullptr;

// The clock events that have fallen due and the interrupt poll of a cycle-counting run. As on
// an 8080 board, whose interrupt line stays asserted until the processor acknowledges it, a
// maskable request that finds interrupts disabled is held (the latest one wins) and accepted
// as soon as they are enabled. An accepted interrupt costs the RST the board puts on the bus.
[[gnu::noinline]] bool clocked_tick_and_poll()
{
    while (ICount <= 0) {
        ICount += clock_event();  // an instruction that ran past the moment is not lost
        if (!CPURunning)
            return false;
    }
    uint16_t vector = VECTOR_NONE;
    if (IFlag.load(std::memory_order_acquire)) {
        IFlag.store(0, std::memory_order_relaxed);
        vector = driver->interrupt();
        if (vector != VECTOR_NONE && vector != VECTOR_NMI && !(R.IFF & IFF_ENABLED)) {
            IHeld = vector;
            return true;
        }
    } else if (IHeld != VECTOR_NONE && (R.IFF & IFF_ENABLED)) {
        vector = IHeld;
    }
    if (accept_interrupt(vector)) {
        if (vector != VECTOR_NMI)
            IHeld = VECTOR_NONE;
        ICount -= z80cycles::kInterrupt;
    }
    return true;
}

// The loop, from R as it stands until the run flag is cleared.
template <Timing T>
uint16_t run()
{
    // The unprefixed group is dispatched through a table of 256 labels, and every instruction
    // ends with its own copy of the loop's test and of the dispatch of the next opcode (a GNU
    // extension, also in Clang). The copies keep the branch history of each opcode apart, which
    // predicts the next opcode better than one shared dispatch point (about a tenth faster on
    // the instruction exerciser).
#define Z80_LABEL(n) &&op_##n,
    static void *const dispatch[256] = {Z80_R256(Z80_LABEL)};
#undef Z80_LABEL

    Core<T> core;
    core.memory = bus.direct;
    core.flat = bus.flat;
    core.load();
    core.set_limit();
    goto *dispatch[core.fetch()];

#define Z80_OPCODE(n)                                \
    op_##n:                                          \
    core.template exec_op<Ix::HL, n>();              \
    core.spend(z80cycles::kUnprefixed[n]);           \
    if (core.end_of_instruction()) [[unlikely]]      \
        goto between;                                \
    goto *dispatch[core.fetch()];
    Z80_R256(Z80_OPCODE)
#undef Z80_OPCODE

between:
    if (!core.between_instructions()) {
        core.store();
        return R.PC.W;
    }
    goto *dispatch[core.fetch()];
}

// Runs one prefix group outside the loop, on R and ICount, with the driver record as it is now.
template <class Group>
void run_group(Group group)
{
    load_bus();
    Core<Timing::Instructions> core;
    core.memory = bus.direct;
    core.flat = bus.flat;
    core.load();
    group(core);
    core.store();
}

}  // namespace

void ResetZ80(Z80Regs *regs)
{
    *regs = Z80Regs{};
    regs->SP.W = 0xF000;
}

uint16_t Z80(Z80Regs regs, const Z80Memory *memory)
{
    R = regs;
    CPURunning = 1;
    ICount = IPeriod;
    IFlag.store(0, std::memory_order_relaxed);
    IHeld = VECTOR_NONE;
    load_bus(memory);
    return run<Timing::Instructions>();
}

uint16_t Z80Cycles(Z80Regs regs, int32_t until_event, int32_t (*event)(), const Z80Memory *memory)
{
    R = regs;
    CPURunning = 1;
    ICount = until_event;
    IFlag.store(0, std::memory_order_relaxed);
    IHeld = VECTOR_NONE;
    clock_event = event;
    load_bus(memory);
    return run<Timing::Cycles>();
}

void CodesCB()
{
    run_group([](auto &core) { core.cb_group(); });
}

void CodesED()
{
    run_group([](auto &core) { core.ed_group(); });
}

void CodesDD()
{
    run_group([](auto &core) { core.template index_group<Ix::IX>(); });
}

void CodesFD()
{
    run_group([](auto &core) { core.template index_group<Ix::IY>(); });
}

void CodesDDCB()
{
    run_group([](auto &core) { core.template index_cb_group<Ix::IX>(); });
}

void CodesFDCB()
{
    run_group([](auto &core) { core.template index_cb_group<Ix::IY>(); });
}
