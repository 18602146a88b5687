/*
 * Turns a game and its board into a list of pad buttons, each tied to a key code, and turns
 * libretro's keyboard codes into the same key codes. pad_layout picks one of three builders: the
 * paddle games' fixed pairs, the common board's fixed controls, or the slots whose keys the given
 * board reads. Whichever ran, the axis names are then derived from the finished buttons. Nothing
 * is kept between calls.
 */
#include "libretro/pads.h"

#include <libretro.h>

#include <algorithm>

#include "drivers/8080bw/boards.h"
#include "drivers/8080bw/controls.h"
#include "machine/keys.h"

namespace {

// Indexed by port, so port 0 takes kPlayerOne.
constexpr const PlayerKeys *kPlayers[4] = {&kPlayerOne, &kPlayerTwo, &kPlayerThree, &kPlayerFour};

// A button of the pad, the key it stands for on a player's set and that key's plain name.
struct Slot {
    unsigned id;
    // A pointer to member lets one table serve all four players: keys.*s.key picks the code from
    // whichever set is at hand.
    int PlayerKeys::*key;
    const char *name;
};
constexpr Slot kSlots[] = {
    {RETRO_DEVICE_ID_JOYPAD_UP, &PlayerKeys::up, "Up"},
    {RETRO_DEVICE_ID_JOYPAD_DOWN, &PlayerKeys::down, "Down"},
    {RETRO_DEVICE_ID_JOYPAD_LEFT, &PlayerKeys::left, "Left"},
    {RETRO_DEVICE_ID_JOYPAD_RIGHT, &PlayerKeys::right, "Right"},
    {RETRO_DEVICE_ID_JOYPAD_B, &PlayerKeys::fire, "Fire"},
    {RETRO_DEVICE_ID_JOYPAD_A, &PlayerKeys::second, "Button 2"},
    {RETRO_DEVICE_ID_JOYPAD_L, &PlayerKeys::raise, "Raise"},
    {RETRO_DEVICE_ID_JOYPAD_R, &PlayerKeys::lower, "Lower"},
    {RETRO_DEVICE_ID_JOYPAD_START, &PlayerKeys::start, "Start"},
};

bool board_reads(const BoardKind &b, int key)
{
    // A key counts if a switch uses it or if it is either direction of a position.
    return std::any_of(b.switches.begin(), b.switches.end(), [key](const Switch &s) { return s.key == key; }) ||
           std::any_of(b.positions.begin(), b.positions.end(),
                       [key](const Position &p) { return p.less == key || p.more == key; });
}

std::string board_name_of(const BoardKind &b, int key, const char *plain)
{
    // The first entry for the key wins; a key without one keeps the plain name.
    for (const KeyName &n : b.key_names)
        if (n.key == key)
            return n.name;
    return plain;
}

// The result points into l.buttons, so it holds only until that vector changes; nullptr means the
// pad lacks the button.
const PadButton *find(const PadLayout &l, unsigned port, unsigned id)
{
    for (const PadButton &b : l.buttons)
        if (b.port == port && b.id == id)
            return &b;
    return nullptr;
}

// "Steer left / Steer right": an axis named by the buttons it works.
std::string axis_name(const PadLayout &l, unsigned port, unsigned less, unsigned more)
{
    const PadButton *a = find(l, port, less), *b = find(l, port, more);
    if (a && b)
        return a->name + " / " + b->name;
    // With one button present the axis takes that name alone; with neither it stays empty.
    return a ? a->name : b ? b->name : "";
}

// Looks the names up among the buttons already in the layout, so it must run after the last one is
// added. In pong, port 0 gets "Left paddle up / Left paddle down" as left_y, while left_x and
// right_y stay empty.
void name_axes(PadLayout &l)
{
    for (unsigned port = 0; port < 4; port++) {
        PadLayout::Axes &a = l.axes[port];
        a.left_x = axis_name(l, port, RETRO_DEVICE_ID_JOYPAD_LEFT, RETRO_DEVICE_ID_JOYPAD_RIGHT);
        a.left_y = axis_name(l, port, RETRO_DEVICE_ID_JOYPAD_UP, RETRO_DEVICE_ID_JOYPAD_DOWN);
        a.right_y = axis_name(l, port, RETRO_DEVICE_ID_JOYPAD_L, RETRO_DEVICE_ID_JOYPAD_R);
    }
}

// The common board: two players take turns on one set of controls, so both pads work it.
PadLayout common_layout()
{
    PadLayout l;
    // Ports 2 and 3 get no buttons here.
    for (unsigned port = 0; port < 2; port++) {
        l.buttons.push_back({port, RETRO_DEVICE_ID_JOYPAD_SELECT, kCoinKey, "Coin"});
        // Start is the one button that differs between the pads: port 0 holds key 1, port 1 key 2.
        l.buttons.push_back({port, RETRO_DEVICE_ID_JOYPAD_START, port == 0 ? kKey1 : kKey2,
                             port == 0 ? "1 Player Start" : "2 Players Start"});
        l.buttons.push_back({port, RETRO_DEVICE_ID_JOYPAD_LEFT, kKeyLeft, "Left"});
        l.buttons.push_back({port, RETRO_DEVICE_ID_JOYPAD_RIGHT, kKeyRight, "Right"});
        l.buttons.push_back({port, RETRO_DEVICE_ID_JOYPAD_B, kKeySpace, "Fire"});
    }
    return l;
}

PadLayout own_board_layout(const BoardKind &b)
{
    PadLayout l;
    for (unsigned port = 0; port < 4; port++) {
        const PlayerKeys &keys = *kPlayers[port];
        bool any = false;
        for (const Slot &s : kSlots) {
            const int key = keys.*s.key;
            // Skipping unread keys keeps dead buttons off the pad.
            if (!board_reads(b, key))
                continue;
            l.buttons.push_back({port, s.id, key, board_name_of(b, key, s.name)});
            any = true;
        }
        // Port 0 can insert a coin even if none of its slots matched; a later port gets the coin
        // button only beside another control.
        if (port == 0 || any)
            l.buttons.push_back({port, RETRO_DEVICE_ID_JOYPAD_SELECT, kCoinKey, board_name_of(b, kCoinKey, "Coin")});
    }
    // One wrapping position is enough to make this a trackball layout.
    l.trackball = std::any_of(b.positions.begin(), b.positions.end(),
                              [](const Position &p) { return p.travel == Travel::Wraps; });
    return l;
}

// The paddle games: one paddle a pad (pongdbls: the outer paddles on pads 1 and 2, the inner
// ones on 3 and 4), up and down on the D-pad; Start (the key 1) starts a match.
PadLayout paddle_layout(const std::string &game)
{
    struct Paddle {
        int up, down;
        const char *side;
    };
    std::vector<Paddle> paddles;
    // A paddle's place in the list becomes its port. pad_layout passes just three names, so the
    // last branch serves hockeytv.
    if (game == "pong")
        paddles = {{kKeyW, kKeyS, "Left paddle"}, {kKeyPad8, kKeyPad2, "Right paddle"}};
    else if (game == "pongdbls")
        paddles = {{kKeyW, kKeyS, "Left outer paddle"},
                   {kKeyPad8, kKeyPad2, "Right outer paddle"},
                   {kKeyY, kKeyH, "Left inner paddle"},
                   {kKeyP, kKeyColon, "Right inner paddle"}};
    else
        paddles = {{kKeyW, kKeyS, "Left forward"}, {kKeyUp, kKeyDown, "Right forward"}};
    PadLayout l;
    unsigned port = 0;
    for (const Paddle &p : paddles) {
        const std::string side = p.side;
        l.buttons.push_back({port, RETRO_DEVICE_ID_JOYPAD_UP, p.up, side + " up"});
        l.buttons.push_back({port, RETRO_DEVICE_ID_JOYPAD_DOWN, p.down, side + " down"});
        l.buttons.push_back({port, RETRO_DEVICE_ID_JOYPAD_START, kKey1, "Start"});
        port++;
    }
    return l;
}

}  // namespace

PadLayout pad_layout(const std::string &game, const BoardKind *board)
{
    PadLayout l;
    // The paddle games are matched by name first, so board is not looked at for them. Otherwise
    // the null test must come before common_ports is read.
    if (game == "pong" || game == "pongdbls" || game == "hockeytv")
        l = paddle_layout(game);
    else if (!board || board->common_ports)
        l = common_layout();
    else
        l = own_board_layout(*board);
    name_axes(l);
    return l;
}

int key_of_retrok(unsigned k)
{
    // RETROK_c gives 1 + 2 = 3.
    if (k >= RETROK_a && k <= RETROK_z)
        return kKeyA + static_cast<int>(k - RETROK_a);  // the letters are in order
    // RETROK_1 gives 28 - 1 + 1 = 28, which is kKey1; RETROK_0 gives 27.
    if (k >= RETROK_0 && k <= RETROK_9)
        return kKey1 - 1 + static_cast<int>(k - RETROK_0);  // and so are the digits, 0 first
    // RETROK_KP8 gives 37 + 8 = 45, which is kKeyPad8.
    if (k >= RETROK_KP0 && k <= RETROK_KP9)
        return kKeyPad0 + static_cast<int>(k - RETROK_KP0);
    switch (k) {
    case RETROK_RETURN: return kKeyEnter;
    case RETROK_SEMICOLON: return kKeyColon;  // the key right of L
    case RETROK_SPACE: return kKeySpace;
    case RETROK_PAGEUP: return kKeyPageUp;
    case RETROK_PAGEDOWN: return kKeyPageDown;
    case RETROK_LEFT: return kKeyLeft;
    case RETROK_RIGHT: return kKeyRight;
    case RETROK_UP: return kKeyUp;
    case RETROK_DOWN: return kKeyDown;
    case RETROK_KP_PERIOD: return kKeyPadDel;
    case RETROK_LCTRL: return kKeyLeftControl;
    default: return -1;
    }
}
