#include "cpm_machine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "catalogue/driver.h"

namespace cpm {

namespace {

uint8_t memory[0x10000];
bool echo_output = true;
uint64_t ticks = 0;
uint64_t tick_budget = 0;  // 0: no limit
bool ended_by_warm_boot = false;

uint8_t rdmem_cpm(uint16_t address) { return memory[address]; }
void wrmem_cpm(uint16_t address, uint8_t value) { memory[address] = value; }
uint8_t doin_cpm(uint8_t) { return 0xFF; }
void doout_cpm(uint8_t, uint8_t) {}
uint16_t interrupt_cpm() { return VECTOR_NONE; }

void nmi_cpm()
{
    if (++ticks == tick_budget)
        CPURunning = 0;
}

// ED FE at 0x0000 (warm boot) or at BDOS_ENTRY (a BDOS call); PC is past the two bytes.
void patch_cpm(Z80Regs *regs)
{
    if (regs->PC.W == static_cast<uint16_t>(BDOS_ENTRY + 2)) {
        switch (regs->BC.B.l) {
        case 0:  // system reset
            break;
        case 2:
            if (echo_output)
                putchar(regs->DE.B.l);
            return;
        case 9:
            if (echo_output)
                for (uint16_t a = regs->DE.W; memory[a] != '$'; a++)
                    putchar(memory[a]);
            return;
        default:  // other functions are not served
            return;
        }
    }
    ended_by_warm_boot = true;
    CPURunning = 0;
}

// All of memory is plain: the core reads and writes it directly.
Z80Memory direct_memory;

Driver cpm_driver = {
    nullptr,   nullptr,       nullptr, doin_cpm, doout_cpm, rdmem_cpm, wrmem_cpm,
    patch_cpm, interrupt_cpm, nmi_cpm, nullptr,  nullptr,   {},
};

}  // namespace

bool load(const char *path, const char *tool)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "%s: cannot open '%s': %s\n", tool, path, strerror(errno));
        return false;
    }
    constexpr size_t room = BDOS_ENTRY - LOAD_ADDRESS;
    size_t n = fread(memory + LOAD_ADDRESS, 1, room + 1, f);
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) {
        fprintf(stderr, "%s: cannot read '%s'\n", tool, path);
        return false;
    }
    if (n > room) {
        fprintf(stderr, "%s: '%s' is too large (at most %zu bytes)\n", tool, path, room);
        return false;
    }
    return true;
}

Z80Regs prepare(bool echo, uint64_t instruction_budget)
{
    echo_output = echo;
    ticks = 0;
    ended_by_warm_boot = false;
    tick_budget = instruction_budget ? instruction_budget / (static_cast<uint64_t>(IPeriod) + 1) + 1 : 0;

    memory[0x0000] = 0xED;  // ED FE: warm boot
    memory[0x0001] = 0xFE;
    memory[0x0005] = 0xC3;  // JP BDOS_ENTRY
    memory[0x0006] = BDOS_ENTRY & 0xFF;
    memory[0x0007] = BDOS_ENTRY >> 8;
    memory[BDOS_ENTRY] = 0xED;  // ED FE, RET: a BDOS call
    memory[BDOS_ENTRY + 1] = 0xFE;
    memory[BDOS_ENTRY + 2] = 0xC9;

    driver = &cpm_driver;
    for (int page = 0; page < 256; page++) {
        direct_memory.read[page] = memory + page * 256;
        direct_memory.write[page] = memory + page * 256;
    }
    IntSync = 0;
    Z80Regs regs;
    ResetZ80(&regs);
    regs.PC.W = LOAD_ADDRESS;
    // A CCP would have left the return address 0x0000 on the stack.
    regs.SP.W = BDOS_ENTRY - 2;
    memory[regs.SP.W] = 0x00;
    memory[regs.SP.W + 1] = 0x00;
    return regs;
}

const Z80Memory *direct()
{
    return &direct_memory;
}

bool warm_boot()
{
    return ended_by_warm_boot;
}

uint64_t executed()
{
    // Every tick stands for IPeriod + 1 instructions. A run ended by a tick stops right after
    // it; a run ended by warm boot stops after the ED FE, before the loop counted it.
    const uint64_t period = static_cast<uint64_t>(IPeriod) + 1;
    if (!ended_by_warm_boot)
        return ticks * period;
    return ticks * period + static_cast<uint64_t>(IPeriod - ICount) + 1;
}

}  // namespace cpm
