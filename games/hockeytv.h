// The built-in paddle game "hockeytv": each player steers a forward near the middle; each goal
// is closed by an upper and a lower wall around the goal mouth and guarded by a goalie.
#pragma once

#include <cstdint>
#include <span>

#include "games/paddle.h"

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

// The game's tables and state, index 0 belonging to the left player (who defends the left
// goal) and 1 to the right one. The standalone program plays one match a process and never
// resets any of this; the frame-step library resets it at a load.
namespace hockeytv {

extern const int x3[2];         // left edge of each goalie
extern const int x5[2];         // left edge of each forward
extern const int Barrierx[2];   // left edge of each upper wall
extern const int Barrierx2[2];  // left edge of each lower wall
extern const int upkey3[2];     // kKeyW, kKeyUp: the forwards' keys
extern const int downkey3[2];   // kKeyS, kKeyDown

extern int y3[2], dy3[2];              // goalies: top of the hit span, velocity
extern int y5[2], dy5[2];              // forwards
extern int Barriery[2], bary[2];       // upper walls
extern int Barriery2[2], bary2[2];     // lower walls
extern int score3[2];
extern int lastwinner3;  // side that won the last point; 11 after Escape
extern int lastclock3;   // retrace count of the last frame

void DrawPaddle3(int i, int colour);   // goalie, 10 x 24
void DrawPaddle5(int i, int colour);   // forward, 10 x 34
void DrawBarrier(int i, int colour);   // upper wall, 3 x 84
void DrawBarrier2(int i, int colour);  // lower wall, 3 x 109
void DrawBall3(int x, int y, int colour);

// One frame of play after the pacing; `held` is a key-state table indexed by key codes (machine/keys.h).
void play_frame(paddle::Ball &b, const volatile char *held);
// The end of a frame: the readkey() codes typed since the last frame. Escape ends the match.
void read_keys(paddle::Ball &b, std::span<const int> buffered);

// Puts every state variable back to its initial value, as a fresh process has it (the
// frame-step library does at every load).
void reset_state();
inline void reset_state_for_tests() { reset_state(); }

}  // namespace hockeytv
