// cpmrun: runs a CP/M program (a .COM file) on the Z80 core.
//
//   cpmrun FILE.COM
//
// The program's console output goes to standard output. At the end one line on standard error
// gives the number of instructions executed, the seconds taken and the millions of
// instructions per second. Exit status 0 when the program ended by warm boot.
#include <chrono>
#include <cstdio>

#include "cpm_machine.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: cpmrun FILE.COM\n");
        return 2;
    }
    if (!cpm::load(argv[1], "cpmrun"))
        return 1;
    Z80Regs regs = cpm::prepare(true);

    auto start = std::chrono::steady_clock::now();
    Z80(regs, cpm::direct());
    auto end = std::chrono::steady_clock::now();
    fflush(stdout);

    const uint64_t executed = cpm::executed();
    const double seconds = std::chrono::duration<double>(end - start).count();
    fprintf(stderr, "%llu instructions in %.2f s: %.1f MIPS\n",
            static_cast<unsigned long long>(executed), seconds,
            seconds > 0 ? executed / seconds / 1e6 : 0.0);
    return cpm::warm_boot() ? 0 : 1;
}
