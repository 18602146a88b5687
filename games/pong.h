// The built-in paddle game "pong": two players, one paddle each, first to ten points.
// It runs its own frame loop on the host; no processor core, ROM or machine memory.
#pragma once

#include <cstdint>
#include <span>

#include "games/paddle.h"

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

// The game's tables and state, index 0 the left player and 1 the right one. The standalone program plays
// one match a process and never resets any of this; the frame-step library resets it at a load.
namespace pong {

extern const int x[2];        // left edge of each paddle
extern const int upkey[2];    // kKeyW, kKeyPad8
extern const int downkey[2];  // kKeyS, kKeyPad2

extern int y[2];       // top of each paddle's 40-row hit span
extern int dy[2];      // paddle velocity, quarter pixels per frame
extern int score[2];
extern int lastWinner; // side that won the last point; 11 after Escape
extern int lastClock;  // retrace count of the last frame

void DrawPaddle(int i, int colour);
void DrawBall(int x, int y, int colour);

// One frame of play after the pacing: both paddles, the ball against the walls and paddles,
// scoring, and the drawing. `held` is a key-state table indexed by key codes (machine/keys.h).
void play_frame(paddle::Ball &b, const volatile char *held);
// The end of a frame: the readkey() codes typed since the last frame. Escape ends the match.
void read_keys(paddle::Ball &b, std::span<const int> buffered);

// Puts every state variable back to its initial value, as a fresh process has it (the
// frame-step library does at every load).
void reset_state();
inline void reset_state_for_tests() { reset_state(); }

}  // namespace pong
