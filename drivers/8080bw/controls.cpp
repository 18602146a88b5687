#include "drivers/8080bw/controls.h"

#include <initializer_list>

#include "host/clock.h"
#include "host/joystick.h"
#include "host/msdos.h"

namespace {

// The longest time one look may count: the game reads its controls many times a frame, so a
// longer gap means the machine stood still (a pause, a state load, a stalled host).
constexpr int64_t kLongestStep = 100 * kMillisecond;

constexpr int64_t kCentre = kSecond / 2;

// floor(a / b) for b > 0.
int64_t floor_div(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

void map_joysticks_to_players()
{
    int index = 0;
    for (const PlayerKeys &p : {kPlayerOne, kPlayerTwo})
        set_joystick_keys(index++, {.up = p.up, .down = p.down, .left = p.left, .right = p.right, .fire = p.fire,
                                    .coin = kCoinKey, .start = p.start});
}

bool control_held(int key)
{
    return get_keyboard(key) != 0;
}

void position_reset(const Position &p, PositionState &s)
{
    const unsigned max = position_max(p);
    switch (p.travel) {
    case Travel::Centres:
        s.at = kCentre;
        break;
    case Travel::Stays:
        s.at = static_cast<int64_t>(p.start) * kSecond / max;
        break;
    case Travel::Wraps:
        s.at = static_cast<int64_t>(p.start) * kSecond / (max + 1);
        break;
    }
    s.looked = false;
}

unsigned position_read(const Position &p, PositionState &s, int64_t now)
{
    int64_t step = s.looked ? now - s.seen : 0;
    if (step < 0)
        step = 0;
    if (step > kLongestStep)
        step = kLongestStep;
    s.seen = now;
    s.looked = true;

    const bool less = control_held(p.less), more = control_held(p.more);
    if (less != more)
        s.at += more ? step : -step;
    else if (!less && p.travel == Travel::Centres)
        s.at = kCentre;

    const int64_t max = position_max(p);
    if (p.travel == Travel::Wraps) {
        s.at -= floor_div(s.at, kSecond) * kSecond;  // a whole turn of the counter is no change
        return static_cast<unsigned>(s.at * (max + 1) / kSecond);
    }
    if (s.at < 0)
        s.at = 0;
    if (s.at > kSecond)
        s.at = kSecond;
    return static_cast<unsigned>((s.at * max + kSecond / 2) / kSecond);
}
