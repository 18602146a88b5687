// The built-in paddle game "hockeytv": its own complete set of driver operations.
#pragma once

#include <cstdint>

struct RomEntry;

int init_hockeytv(const RomEntry *roms);
void start_hockeytv();
void shutdown_hockeytv();
uint16_t interrupt_hockeytv();
uint8_t doin_hockeytv(uint8_t port);
void doout_hockeytv(uint8_t port, uint8_t value);
uint8_t rdmem_hockeytv(uint16_t address);
void wrmem_hockeytv(uint16_t address, uint8_t value);
void NMI_hockeytv();
