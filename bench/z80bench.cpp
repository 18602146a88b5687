// z80bench: speed of the Z80 core on a CP/M program, over a fixed number of instructions.
//
//   z80bench FILE.COM [MILLIONS]
//
// Runs the program as cpmrun does, with its console output discarded, until it ends or until
// about MILLIONS million instructions (default 2000) have run, and prints the number of
// instructions, the wall-clock and processor seconds and the rate per second of each. The
// processor-time figure is the steadier one on a shared machine.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "cpm_machine.h"

namespace {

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
    if (!cpm::load(argv[1], "z80bench"))
        return 1;
    const uint64_t millions = argc == 3 ? strtoull(argv[2], nullptr, 10) : 2000;
    Z80Regs regs = cpm::prepare(false, millions * 1000000);

    const double cpu0 = cpu_seconds();
    const auto wall0 = std::chrono::steady_clock::now();
    Z80(regs, cpm::direct());
    const auto wall1 = std::chrono::steady_clock::now();
    const double cpu = cpu_seconds() - cpu0;
    const double wall = std::chrono::duration<double>(wall1 - wall0).count();

    const uint64_t executed = cpm::executed();
    printf("%llu instructions: %.2f s wall, %.1f MIPS; %.2f s processor, %.1f MIPS\n",
           static_cast<unsigned long long>(executed), wall, executed / wall / 1e6, cpu,
           executed / cpu / 1e6);
    return 0;
}
