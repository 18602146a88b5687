#include "games/hockeytv.h"

// The game itself is still to come: for now it starts and ends at once.
int init_hockeytv(const RomEntry *) { return 0; }
void start_hockeytv() {}
void shutdown_hockeytv() {}
uint16_t interrupt_hockeytv() { return 0; }
uint8_t doin_hockeytv(uint8_t) { return 0; }
void doout_hockeytv(uint8_t, uint8_t) {}
uint8_t rdmem_hockeytv(uint16_t) { return 0; }
void wrmem_hockeytv(uint16_t, uint8_t) {}
void NMI_hockeytv() {}
