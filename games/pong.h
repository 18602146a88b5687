// The built-in paddle game "pong": its own complete set of driver operations.
#pragma once

#include <cstdint>

struct RomEntry;

int init_pong(const RomEntry *roms);
void start_pong();
void shutdown_pong();
uint16_t interrupt_pong();
uint8_t doin_pong(uint8_t port);
void doout_pong(uint8_t port, uint8_t value);
uint8_t rdmem_pong(uint16_t address);
void wrmem_pong(uint16_t address, uint8_t value);
void NMI_pong();
