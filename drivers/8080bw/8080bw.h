// The 8080 black-and-white board: memory map and rotated video, input ports and the hardware
// shift register, the sound port, the interrupt source and the driver's life cycle. One set
// of operations serves every emulated game of the catalogue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "cpu/z80/z80.h"

struct BoardKind;
struct RomEntry;
struct SAMPLE;

extern uint8_t *RAM;           // 64 KiB machine memory, indexed by the bus address
extern Z80Regs invadersRegs;   // the register file handed to the core at start

// Shift register: amount (port 2), newest data byte and the one before it (port 4).
extern uint8_t bShiftValue;
extern uint8_t bBitmap;
extern uint8_t bBitmapPrevious;

// Sound: one sample per bit of port 3, the playback volume and the last value written.
extern SAMPLE *saucer, *shot, *basehit, *invaderhit, *bonus;
extern int kavrel_volume;
extern uint8_t bSound1;

int init_invaders(const RomEntry *roms);
void start_invaders();
void shutdown_invaders();
uint16_t interrupt_invaders();
void NMI_invaders();

// Draws all of video memory again through the bound game's write operation, which stores each
// byte back unchanged: the picture then shows exactly what video memory holds, under the
// game's overlay. For after a state load, which changes memory without drawing.
void redraw_video();

// The core's direct-memory table for the bound game's read and write operations, over RAM:
// every page is read straight from RAM, and written straight into it where a write is a plain
// store (not protected, not drawn). Pages the bound operations do not describe go through them.
const Z80Memory *board_direct_memory();

uint8_t rdmem_invaders(uint16_t address);
void wrmem_invaders(uint16_t address, uint8_t value);
void wrmem_lupin3(uint16_t address, uint8_t value);

uint8_t doin_invaders(uint8_t port);
// The keys doin_invaders reads (key codes, machine/keys.h): the start buttons 1 and 2, the
// coin 3, Left, Right, Space, T (the tilt) and G (port 4's extra bit).
std::span<const int> common_board_keys();
void doout_invaders(uint8_t port, uint8_t value);

// "-board": the bound game runs on the board it was made for (boards.h) instead of the common
// board. Called by the lookup once the game's row is bound and before its init: puts the board's
// port and memory-write operations into the driver record. The picture is then the board's own
// size, and only 0x2400-0x3FFF is video memory. nullptr forgets the choice (for tests; the
// record keeps its operations).
void run_on_own_board(const BoardKind *kind);
// The board chosen by run_on_own_board, or nullptr when the game runs on the common board.
const BoardKind *running_on_own_board();

// An own board's state goes beyond the common board's state file: after that file's layout,
// its file carries everything else the game can see, in own_board_state_size() bytes: memory
// from 0x4000 up, the shift register, where the position controls are, the toggles, the
// phase of the interrupts and the sound latches. The load leaves ROM as it is; it returns nullptr,
// or, with nothing changed, why the bytes are not such a part: not its mark, or a value out of
// its range (a position control, a toggle, the interrupts, the frame's clock).
size_t own_board_state_size();
void save_own_board_state(uint8_t *out);
const char *load_own_board_state(const uint8_t *in);

uint8_t doin_own_board(uint8_t port);
void doout_own_board(uint8_t port, uint8_t value);
void wrmem_own_board(uint16_t address, uint8_t value);
