// z80bench: speed of the Z80 core on a CP/M program, over a fixed number of instructions.
//
//   z80bench FILE.COM [MILLIONS]
//
// Runs the program as cpmrun does (loaded at 0x0100, console output discarded) until it ends
// or until about MILLIONS million instructions (default 2000) have run, and prints the number
// of instructions, the wall-clock and processor seconds and the rate per second of each. The
// processor-time figure is the steadier one on a shared machine.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "catalogue/driver.h"
#include "cpu/z80/z80.h"

namespace {

constexpr uint16_t BDOS_ENTRY = 0xFE00;

uint8_t memory[0x10000];
uint64_t ticks = 0;
uint64_t tick_budget = 0;

uint8_t rdmem_bench(uint16_t address) { return memory[address]; }
void wrmem_bench(uint16_t address, uint8_t value) { memory[address] = value; }
uint8_t doin_bench(uint8_t) { return 0xFF; }
void doout_bench(uint8_t, uint8_t) {}
uint16_t interrupt_bench() { return VECTOR_NONE; }

void nmi_bench()
{
    if (++ticks >= tick_budget)
        CPURunning = 0;
}

// BDOS calls return at once (output is not wanted); the warm boot ends the run.
void patch_bench(Z80Regs *regs)
{
    if (regs->PC.W != BDOS_ENTRY + 2 || regs->BC.B.l == 0)
        CPURunning = 0;
}

Driver bench_driver = {
    nullptr,     nullptr,         nullptr,   doin_bench, doout_bench, rdmem_bench, wrmem_bench,
    patch_bench, interrupt_bench, nmi_bench, nullptr,    nullptr,     {},
};

double cpu_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: z80bench FILE.COM [MILLIONS]\n");
        return 2;
    }
    FILE *f = fopen(argv[1], "rb");
    if (!f) {
        fprintf(stderr, "z80bench: cannot open '%s'\n", argv[1]);
        return 1;
    }
    size_t n = fread(memory + 0x100, 1, BDOS_ENTRY - 0x100, f);
    fclose(f);
    if (n == 0) {
        fprintf(stderr, "z80bench: '%s' is empty\n", argv[1]);
        return 1;
    }
    uint64_t millions = argc == 3 ? strtoull(argv[2], nullptr, 10) : 2000;

    memory[0x0000] = 0xED;
    memory[0x0001] = 0xFE;
    memory[0x0005] = 0xC3;
    memory[0x0006] = BDOS_ENTRY & 0xFF;
    memory[0x0007] = BDOS_ENTRY >> 8;
    memory[BDOS_ENTRY] = 0xED;
    memory[BDOS_ENTRY + 1] = 0xFE;
    memory[BDOS_ENTRY + 2] = 0xC9;

    driver = &bench_driver;
    IntSync = 0;
    tick_budget = millions * 1000000 / (static_cast<uint64_t>(IPeriod) + 1) + 1;
    Z80Regs regs;
    ResetZ80(&regs);
    regs.PC.W = 0x0100;
    regs.SP.W = BDOS_ENTRY - 2;

    double cpu0 = cpu_seconds();
    auto wall0 = std::chrono::steady_clock::now();
    Z80(regs);
    auto wall1 = std::chrono::steady_clock::now();
    double cpu = cpu_seconds() - cpu0;
    double wall = std::chrono::duration<double>(wall1 - wall0).count();

    uint64_t executed = ticks * (static_cast<uint64_t>(IPeriod) + 1) +
                        static_cast<uint64_t>(IPeriod - ICount);
    printf("%llu instructions: %.2f s wall, %.1f MIPS; %.2f s processor, %.1f MIPS\n",
           static_cast<unsigned long long>(executed), wall, executed / wall / 1e6, cpu,
           executed / cpu / 1e6);
    return 0;
}
