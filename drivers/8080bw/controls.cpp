#include "drivers/8080bw/controls.h"

#include <initializer_list>

#include "machine/front_end.h"

namespace {

// The longest time one look may count: the game reads its controls many times a frame, so a
// longer gap means the machine stood still (a pause, a state load, a stalled host).
constexpr int64_t kLongestStep = 100 * kMillisecond;

// floor(a / b) for b > 0.
int64_t floor_div(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The places of a ranged position's travel, or of a counter's turn.
int64_t places(const Position &p)
{
    return p.travel == Travel::Wraps ? static_cast<int64_t>(field_max(p)) + 1 : p.highest - p.lowest;
}

int64_t rest_at(const Position &p)
{
    return p.travel == Travel::Wraps ? static_cast<int64_t>(p.rest) * kSecond
                                     : static_cast<int64_t>(p.rest - p.lowest) * kSecond;
}

// How the mouse turns a counter: along the axis of its keys, if they are player one's arrow
// keys, the way its `more` key would (up is -y); a sign of 0 for none.
struct MouseRoll {
    MouseAxis axis;
    int sign;
};

MouseRoll mouse_roll(const Position &p)
{
    const PlayerKeys &k = kPlayerOne;
    if (p.less == k.left && p.more == k.right)
        return {MouseAxis::X, 1};
    if (p.less == k.right && p.more == k.left)
        return {MouseAxis::X, -1};
    if (p.less == k.up && p.more == k.down)
        return {MouseAxis::Y, 1};
    if (p.less == k.down && p.more == k.up)
        return {MouseAxis::Y, -1};
    return {MouseAxis::X, 0};
}

// A trackball's counter, `step` after the last look (`gap`: that look was long ago, or none),
// at a full rate of `rate` counts a second.
void turn_counter(const Position &p, PositionState &s, int64_t step, bool gap, int64_t rate, bool less, bool more)
{
    const int way = (more ? 1 : 0) - (less ? 1 : 0);
    if (way != s.way)
        s.held_for = 0;
    s.way = static_cast<int8_t>(way);
    if (way) {
        const int64_t travel = trackball_travel(s.held_for + step, rate) - trackball_travel(s.held_for, rate);
        s.held_for += step;
        s.at += way * travel;
    }
    if (const MouseRoll roll = mouse_roll(p); roll.sign) {
        const int mickeys = front_end.mouse_motion(roll.axis);  // read even after a gap, to drop it
        if (!gap)
            s.at += static_cast<int64_t>(roll.sign) * mickeys * kSecond;
    }
}

}  // namespace

int64_t trackball_travel(int64_t held, int64_t rate)
{
    constexpr int64_t kSlow = kTrackballSlowRate, kRamp = kTrackballFullAfter - kTrackballSlowFor;
    if (held <= kTrackballSlowFor)
        return kSlow * held;
    const int64_t before = kSlow * kTrackballSlowFor;
    if (held <= kTrackballFullAfter) {
        // The rate rises evenly from kSlow to `rate` over the ramp.
        const __int128 r = held - kTrackballSlowFor;
        return before + kSlow * static_cast<int64_t>(r) + static_cast<int64_t>((rate - kSlow) * r * r / (2 * kRamp));
    }
    return before + kSlow * kRamp + (rate - kSlow) * kRamp / 2 + rate * (held - kTrackballFullAfter);
}

void map_joysticks_to_players()
{
    int index = 0;
    for (const PlayerKeys &p : {kPlayerOne, kPlayerTwo})
        front_end.set_joystick_keys(index++, {.up = p.up, .down = p.down, .left = p.left, .right = p.right, .fire = p.fire,
                                    .coin = kCoinKey, .start = p.start});
}

bool control_held(int key)
{
    return front_end.key_held(key) != 0;
}

void position_reset(const Position &p, PositionState &s)
{
    s = PositionState{};
    s.at = rest_at(p);
}

unsigned position_read(const Position &p, PositionState &s, int64_t now)
{
    int64_t step = s.looked ? now - s.seen : 0;
    const bool gap = !s.looked || step > kLongestStep;
    if (step < 0)
        step = 0;
    if (step > kLongestStep)
        step = kLongestStep;
    s.seen = now;
    s.looked = true;

    const int64_t span = places(p);
    const int64_t rate = p.per_second ? p.per_second : span;  // places a second
    const bool less = control_held(p.less), more = control_held(p.more);
    if (p.travel == Travel::Wraps)
        turn_counter(p, s, step, gap, rate, less, more);
    else if (less != more)
        s.at += (more ? step : -step) * rate;
    else if (!less && p.travel == Travel::Springs)
        s.at = rest_at(p);

    if (p.travel == Travel::Wraps) {
        s.at -= floor_div(s.at, span * kSecond) * span * kSecond;  // a whole turn is no change
        return static_cast<unsigned>(s.at / kSecond);
    }
    if (s.at < 0)
        s.at = 0;
    if (s.at > span * kSecond)
        s.at = span * kSecond;
    return p.lowest + static_cast<unsigned>((s.at + kSecond / 2) / kSecond);
}

bool position_at_fits(const Position &p, int64_t at)
{
    const int64_t end = places(p) * kSecond;
    return at >= 0 && (p.travel == Travel::Wraps ? at < end : at <= end);
}

uint8_t position_field(const Position &p, unsigned number)
{
    unsigned code = number;
    switch (p.coding) {
    case Coding::Plain:
        break;
    case Coding::Gray:
        code = number ^ (number >> 1);
        break;
    case Coding::Table: {
        const unsigned i = number - p.lowest;
        code = i < p.codes.size() ? p.codes[i] : 0;
        break;
    }
    }
    if (p.complemented)
        code = ~code;
    return static_cast<uint8_t>((code & field_max(p)) << p.low);
}

bool switch_active(const Switch &s, SwitchState &state)
{
    const bool held = control_held(s.key);
    if (!s.toggles)
        return held;
    if (held && !state.held)
        state.on = !state.on;
    state.held = held;
    return state.on;
}
