// The built-in paddle game "pongdbls": its own complete set of driver operations.
#pragma once

#include <cstdint>

struct RomEntry;

int init_pongdbls(const RomEntry *roms);
void start_pongdbls();
void shutdown_pongdbls();
uint16_t interrupt_pongdbls();
uint8_t doin_pongdbls(uint8_t port);
void doout_pongdbls(uint8_t port, uint8_t value);
uint8_t rdmem_pongdbls(uint16_t address);
void wrmem_pongdbls(uint16_t address, uint8_t value);
void NMI_pongdbls();
