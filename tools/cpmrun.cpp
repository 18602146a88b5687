// cpmrun: runs a CP/M program (a .COM file) on the Z80 core, on a 64 KiB memory of its own.
//
//   cpmrun FILE.COM
//
// The program is loaded at 0x0100 and started there. The two BDOS functions that test
// programs use are served at 0x0005 -- 2 (print the character in E) and 9 (print the string at
// DE up to '$') -- and the console output goes to standard output. A jump to 0x0000 (warm
// boot) ends the run. At the end one line on standard error gives the number of instructions
// executed, the seconds taken and the millions of instructions per second.
//
// Both entry points hold ED FE, the core's hook into the driver record's patch operation, so
// the bench costs nothing on the core's accesses: 0x0005 jumps to BDOS_ENTRY, where ED FE is
// followed by RET. No interrupts are raised: nmi only counts the core's ticks, interrupt has
// no vector and IntSync stays 0.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "catalogue/driver.h"
#include "cpu/z80/z80.h"

namespace {

constexpr uint16_t LOAD_ADDRESS = 0x0100;
constexpr uint16_t BDOS_ENTRY = 0xFE00;  // also the top of usable memory, read from 0x0006

uint8_t memory[0x10000];
uint64_t ticks = 0;
bool warm_boot = false;

uint8_t rdmem_cpm(uint16_t address) { return memory[address]; }
void wrmem_cpm(uint16_t address, uint8_t value) { memory[address] = value; }
uint8_t doin_cpm(uint8_t) { return 0xFF; }
void doout_cpm(uint8_t, uint8_t) {}
uint16_t interrupt_cpm() { return VECTOR_NONE; }
void nmi_cpm() { ticks++; }

// ED FE at 0x0000 (warm boot) or at BDOS_ENTRY (a BDOS call); PC is past the two bytes.
void patch_cpm(Z80Regs *regs)
{
    if (regs->PC.W == static_cast<uint16_t>(BDOS_ENTRY + 2)) {
        switch (regs->BC.B.l) {
        case 0:  // system reset
            break;
        case 2:
            putchar(regs->DE.B.l);
            return;
        case 9:
            for (uint16_t a = regs->DE.W; memory[a] != '$'; a++)
                putchar(memory[a]);
            return;
        default:  // other functions are not served
            return;
        }
    }
    warm_boot = true;
    CPURunning = 0;
}

Driver cpm_driver = {
    nullptr,   nullptr,    nullptr,        doin_cpm, doout_cpm, rdmem_cpm, wrmem_cpm,
    patch_cpm, interrupt_cpm, nmi_cpm,   nullptr,  nullptr,   {},
};

// Reads the file into memory at LOAD_ADDRESS; false with a message on failure.
bool load_program(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "cpmrun: cannot open '%s': %s\n", path, strerror(errno));
        return false;
    }
    constexpr size_t room = BDOS_ENTRY - LOAD_ADDRESS;
    size_t n = fread(memory + LOAD_ADDRESS, 1, room + 1, f);
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) {
        fprintf(stderr, "cpmrun: cannot read '%s'\n", path);
        return false;
    }
    if (n > room) {
        fprintf(stderr, "cpmrun: '%s' is too large (at most %zu bytes)\n", path, room);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: cpmrun FILE.COM\n");
        return 2;
    }
    if (!load_program(argv[1]))
        return 1;

    // 0x0000: ED FE (warm boot); 0x0005: JP BDOS_ENTRY; BDOS_ENTRY: ED FE, RET.
    memory[0x0000] = 0xED;
    memory[0x0001] = 0xFE;
    memory[0x0005] = 0xC3;
    memory[0x0006] = BDOS_ENTRY & 0xFF;
    memory[0x0007] = BDOS_ENTRY >> 8;
    memory[BDOS_ENTRY] = 0xED;
    memory[BDOS_ENTRY + 1] = 0xFE;
    memory[BDOS_ENTRY + 2] = 0xC9;

    driver = &cpm_driver;
    IntSync = 0;
    Z80Regs regs;
    ResetZ80(&regs);
    regs.PC.W = LOAD_ADDRESS;
    regs.SP.W = BDOS_ENTRY;
    // A CCP would have left the return address 0x0000 on the stack.
    regs.SP.W -= 2;
    memory[regs.SP.W] = 0x00;
    memory[regs.SP.W + 1] = 0x00;

    auto start = std::chrono::steady_clock::now();
    Z80(regs);
    auto end = std::chrono::steady_clock::now();
    fflush(stdout);

    // Every tick stands for IPeriod + 1 instructions; the last instruction ended the run
    // before the loop counted it.
    uint64_t executed = ticks * (static_cast<uint64_t>(IPeriod) + 1) +
                        static_cast<uint64_t>(IPeriod - ICount) + 1;
    double seconds = std::chrono::duration<double>(end - start).count();
    fprintf(stderr, "%llu instructions in %.2f s: %.1f MIPS\n",
            static_cast<unsigned long long>(executed), seconds,
            seconds > 0 ? executed / seconds / 1e6 : 0.0);
    return warm_boot ? 0 : 1;
}
