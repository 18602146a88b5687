// The built-in paddle game "pongdbls": pong for two teams of two. Each side has an outer
// paddle at the edge and an inner paddle further in, each with its own pair of keys.
#pragma once

#include <cstdint>
#include <span>

#include "games/paddle.h"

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

// The game's tables and state, index 0 the left team and 1 the right one. The standalone program plays
// one match a process and never resets any of this; the frame-step library resets it at a load.
namespace pongdbls {

extern const int x2[2];        // left edge of each outer paddle
extern const int upkey2[2];    // kKeyW, kKeyPad8
extern const int downkey2[2];  // kKeyS, kKeyPad2
extern const int x4[2];        // left edge of each inner paddle
extern const int upkey4[2];    // kKeyY, kKeyP
extern const int downkey4[2];  // kKeyH, kKeyColon

extern int y2[2], dy2[2];  // outer paddles: top of the hit span, velocity
extern int y4[2], dy4[2];  // inner paddles
extern int score2[2];
extern int lastwinner2;    // side that won the last point; 11 after Escape
extern int lastclock2;     // retrace count of the last frame

void DrawPaddle2(int i, int colour);
void DrawPaddle4(int i, int colour);
void DrawBall2(int x, int y, int colour);

// One frame of play after the pacing; `held` is a key-state table indexed by key codes (machine/keys.h).
void play_frame(paddle::Ball &b, const volatile char *held);
// The end of a frame: the readkey() codes typed since the last frame. Escape ends the match.
void read_keys(paddle::Ball &b, std::span<const int> buffered);

// Puts every state variable back to its initial value, as a fresh process has it (the
// frame-step library does at every load).
void reset_state();
inline void reset_state_for_tests() { reset_state(); }

}  // namespace pongdbls
