// A small machine for the Z80 core's tests: 64 KiB of memory, 256 input ports, and a driver
// record of its own that logs every bus access (opcode fetches included) in order.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "catalogue/driver.h"
#include "cpu/z80/z80.h"

struct BusEvent {
    char kind;  // 'R' memory read, 'W' memory write, 'I' port in, 'O' port out
    uint16_t address;  // or port
    uint8_t value;
    bool operator==(const BusEvent &) const = default;
};
std::ostream &operator<<(std::ostream &os, const BusEvent &e);

// Shorthands for expected logs.
inline BusEvent Rd(uint16_t a, uint8_t v) { return {'R', a, v}; }
inline BusEvent Wr(uint16_t a, uint8_t v) { return {'W', a, v}; }
inline BusEvent In(uint8_t p, uint8_t v) { return {'I', p, v}; }
inline BusEvent Out(uint8_t p, uint8_t v) { return {'O', p, v}; }

// Installs its own driver record for its lifetime and restores the previous record and the
// core's settings (IPeriod, IntSync, TrapBadOps, IFlag) afterwards. One at a time.
class Z80Machine {
public:
    static constexpr uint16_t ORIGIN = 0x0100;  // where load_code puts a program

    Z80Machine();
    ~Z80Machine();
    Z80Machine(const Z80Machine &) = delete;
    Z80Machine &operator=(const Z80Machine &) = delete;

    std::array<uint8_t, 0x10000> mem{};
    std::array<uint8_t, 256> port_in{};  // what doin returns for each port
    std::vector<BusEvent> log;
    bool logging = true;

    // Registers handed to Z80 by step and run: ResetZ80's state with PC = ORIGIN.
    Z80Regs regs{};

    // Interrupt source: interrupt() returns the next queued vector, VECTOR_NONE when empty.
    std::deque<uint16_t> vectors;
    int interrupt_calls = 0;
    int nmi_calls = 0;
    // Optional extra behaviour of the operations (called after the bookkeeping above).
    std::function<void()> on_nmi;
    std::function<void()> on_interrupt;
    std::function<void(Z80Regs *)> on_patch;

    void load(uint16_t at, std::initializer_list<uint8_t> bytes);
    void load(uint16_t at, const std::vector<uint8_t> &bytes);
    // Puts bytes at ORIGIN.
    void load_code(std::initializer_list<uint8_t> bytes) { load(ORIGIN, bytes); }

    // Runs exactly `count` instructions from `regs` (IPeriod 0: the tick after every
    // instruction stops the run). Not for instructions that adjust ICount themselves.
    uint16_t step(int count = 1);
    // Runs from `regs` until the program reaches ED FE (the patch hook), which ends the run;
    // the two bytes of ED FE are not logged. IPeriod is left as it is.
    uint16_t run_to_patch();

    // Set by step and run_to_patch: the value Z80 returned.
    uint16_t returned_pc = 0;

    // A run that makes more bus accesses than this is stopped and reported as a failure (a
    // core whose tick or stop never comes must not hang the tests).
    uint64_t access_limit = 20'000'000;
    uint64_t accesses = 0;

private:
    Driver record_{};
    Driver *old_driver_;
    int32_t old_iperiod_;
    uint8_t old_intsync_, old_trap_;
    int steps_left_ = 0;
    bool stop_on_patch_ = false;

    static uint8_t rdmem(uint16_t a);
    static void wrmem(uint16_t a, uint8_t v);
    static uint8_t doin(uint8_t p);
    static void doout(uint8_t p, uint8_t v);
    static void patch(Z80Regs *regs);
    static uint16_t interrupt();
    static void nmi();
    static void count_access();
};

// Flag byte from letters, e.g. flags("SZHC") == 0xD1 ('P' and 'V' both mean 0x04), plus the
// bits of `extra` (for F bits 0x20 and 0x08).
uint8_t flags(const char *letters, uint8_t extra = 0);
