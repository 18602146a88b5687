#include "games/pong.h"

// The game itself is still to come: for now it starts and ends at once.
int init_pong(const RomEntry *) { return 0; }
void start_pong() {}
void shutdown_pong() {}
uint16_t interrupt_pong() { return 0; }
uint8_t doin_pong(uint8_t) { return 0; }
void doout_pong(uint8_t, uint8_t) {}
uint8_t rdmem_pong(uint16_t) { return 0; }
void wrmem_pong(uint16_t, uint8_t) {}
void NMI_pong() {}
