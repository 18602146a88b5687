#include "drivers/8080bw/frame.h"

#include "cpu/z80/z80.h"
#include "drivers/8080bw/board_sounds.h"
#include "machine/front_end.h"

namespace {

enum class Beam { BeforeMidScreen, BeforeVblank, InVblank };

Beam beam = Beam::BeforeMidScreen;
int64_t pace_base = 0;    // when the frame count started
int64_t pace_frames = 0;  // frames ended since then

int64_t due_after(int64_t frames)
{
    return pace_base + frames * kFrameNanosTimes39 / 39;
}

// The board's interrupt line: the vector of the line reached, and a request for the core.
void raise(uint8_t line_type)
{
    IType.store(line_type);
    IFlag.store(1);
}

}  // namespace

int32_t frame_restart()
{
    beam = Beam::BeforeMidScreen;
    pace_base = front_end.now();
    pace_frames = 0;
    front_end.frame_started();
    return kMidScreenCycle;
}

int32_t frame_event()
{
    switch (beam) {
    case Beam::BeforeMidScreen:
        raise(1);
        beam = Beam::BeforeVblank;
        return kVblankCycle - kMidScreenCycle;
    case Beam::BeforeVblank:
        raise(2);
        front_end.present();  // the finished picture goes to the window
        sound_frame();     // and the frame's sound to where it goes
        beam = Beam::InVblank;
        return kFrameCycles - kVblankCycle;
    case Beam::InVblank:
        break;
    }
    frame_pace();
    beam = Beam::BeforeMidScreen;
    return kMidScreenCycle;
}

void frame_pace()
{
    pace_frames++;
    const int64_t due = due_after(pace_frames);
    const int64_t now = front_end.now();
    if (now < due) {
        front_end.sleep_until(due);
    } else if (now - due > due_after(1) - pace_base) {
        pace_base = now;
        pace_frames = 0;
    }
    front_end.frame_started();
}

void frame_pace_from_now()
{
    pace_base = front_end.now();
    pace_frames = 0;
}

int64_t frame_due()
{
    return due_after(pace_frames + 1);
}

uint8_t frame_beam()
{
    return static_cast<uint8_t>(beam);
}

void frame_resume(uint8_t place)
{
    beam = place == 1 ? Beam::BeforeVblank : place == 2 ? Beam::InVblank : Beam::BeforeMidScreen;
    pace_base = front_end.now();
    pace_frames = 0;
    front_end.frame_started();
}
