#include "drivers/8080bw/8080bw.h"

#include <cstdio>
#include <cstdlib>

#include "catalogue/roms.h"
#include "cpu/z80/z80.h"
#include "host/msdos.h"

uint8_t *RAM = nullptr;

int init_invaders(const RomEntry *roms)
{
    RAM = static_cast<uint8_t *>(malloc(0x10000));
    if (!RAM) {
        exit_msg();
        printf("ERROR: Too low on memory to continue.\r\n");
        return 1;
    }
    if (loadRoms(roms) != 0) {
        free(RAM);
        RAM = nullptr;
        return 1;
    }
    return 0;
}

// The rest of the board comes with the core; until then these do nothing.
void start_invaders() {}

void shutdown_invaders()
{
    free(RAM);
    RAM = nullptr;
}

uint16_t interrupt_invaders() { return VECTOR_NONE; }
void NMI_invaders() {}
uint8_t rdmem_invaders(uint16_t address) { return RAM[address]; }
void wrmem_invaders(uint16_t, uint8_t) {}
void wrmem_lupin3(uint16_t, uint8_t) {}
uint8_t doin_invaders(uint8_t) { return 0; }
void doout_invaders(uint8_t, uint8_t) {}
