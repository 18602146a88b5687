#include "games/pongdbls.h"

// The game itself is still to come: for now it starts and ends at once.
int init_pongdbls(const RomEntry *) { return 0; }
void start_pongdbls() {}
void shutdown_pongdbls() {}
uint16_t interrupt_pongdbls() { return 0; }
uint8_t doin_pongdbls(uint8_t) { return 0; }
void doout_pongdbls(uint8_t, uint8_t) {}
uint8_t rdmem_pongdbls(uint16_t) { return 0; }
void wrmem_pongdbls(uint16_t, uint8_t) {}
void NMI_pongdbls() {}
