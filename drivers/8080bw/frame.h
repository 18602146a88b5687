// The board's video timing at the arcade machine's real speed ("-realspeed"). The CPU runs at
// 1,996,800 cycles a second and a video frame is 262 lines of 128 cycles. The frame clock is
// the cycle-counting core's clock event: it raises RST 1 when the beam reaches line 96 and
// RST 2 at line 224, the start of vertical blank, and after each frame's cycles it waits on
// the host clock until the frame is due. Each frame's start is told to the front end
// (front_end.frame_started), after the wait.
#pragma once

#include <cstdint>

constexpr int32_t kCpuClock = 1'996'800;                      // cycles a second
constexpr int32_t kLineCycles = 128;
constexpr int32_t kFrameLines = 262;
constexpr int32_t kFrameCycles = kFrameLines * kLineCycles;   // 33,536: 59.54 frames a second
constexpr int32_t kMidScreenCycle = 96 * kLineCycles;         // 12,288: RST 1 (vector 0x0008)
constexpr int32_t kVblankCycle = 224 * kLineCycles;           // 28,672: RST 2 (vector 0x0010)

// A frame lasts kFrameCycles / kCpuClock seconds: 655,000,000 / 39 ns, about 16.79 ms.
constexpr int64_t kFrameNanosTimes39 = 655'000'000;

// Starts a frame afresh at this moment: the next request is RST 1, kMidScreenCycle cycles from
// now, and the pacing counts from now. Returns the cycles until the clock's first event.
int32_t frame_restart();

// The clock event (Z80Cycles): raises the request of the line the beam has reached, or ends
// the frame and waits until it is due. Returns the cycles until the next event.
int32_t frame_event();

// Waits until the frame just ended is due. A host that has fallen more than a frame behind (a
// loaded machine, a pause, a debugger) starts counting afresh instead of racing to catch up.
void frame_pace();

// The pacing counts afresh from now, the beam staying where it is (a run that went faster than
// the pace and now keeps to it).
void frame_pace_from_now();

// The time at which the next frame is due (for the tests).
int64_t frame_due();

// Where the beam is in the frame, for a saved state: 0 before line 96, 1 before line 224, 2 in
// vertical blank. frame_resume goes on from such a place (the cycles until its next event are
// the core's ICount), with the pacing counting from now.
uint8_t frame_beam();
void frame_resume(uint8_t beam);
