// A bare CP/M machine for the Z80 core, shared by the test bench and the benchmark: 64 KiB of
// memory of its own (plain, so the core reads and writes all of it directly), the program at
// 0x0100, BDOS functions 2 and 9 served at 0x0005, and a jump to 0x0000 (warm boot) ending the
// run. No interrupts are raised.
//
// Both entry points hold ED FE, the core's hook into the driver record's patch operation, so
// serving them costs the core's memory accesses nothing: 0x0000 holds ED FE, 0x0005 jumps to
// BDOS_ENTRY, where ED FE is followed by RET. 0x0006-0x0007 therefore read BDOS_ENTRY, the top
// of usable memory, as CP/M programs expect.
#pragma once

#include <cstdint>

#include "cpu/z80/z80.h"

namespace cpm {

constexpr uint16_t LOAD_ADDRESS = 0x0100;
constexpr uint16_t BDOS_ENTRY = 0xFE00;

// Reads the program into memory at LOAD_ADDRESS; false, with a message naming `tool` on
// standard error, when it cannot be read or does not fit.
bool load(const char *path, const char *tool);

// Sets up the entry points and the driver record and returns the registers to start with.
// With echo false the console output is discarded; with a budget, the run also ends after
// about that many instructions.
Z80Regs prepare(bool echo, uint64_t instruction_budget = 0);

// The direct-memory table to run the core with (all of memory is plain).
const Z80Memory *direct();

// After the run: whether it ended by warm boot, and the instructions executed.
bool warm_boot();
uint64_t executed();

}  // namespace cpm
