// The boards the games were made for, as data ("-board"). The common board is the Space
// Invaders board, on which every game runs by default. Several games of the catalogue were made
// for other boards of the same family: the same processor, memory and interrupts, but the
// monitor faced another way and the controls, the shift register and the settings sit on other
// ports. Each such board is one BoardKind; each game that runs on one is a row of gameBoards
// naming its kind, so another game of a known board is one more row.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "drivers/8080bw/board_sounds.h"
#include "drivers/8080bw/controls.h"

// How the monitor faced, which decides how the 224 lines of 32 bytes of video memory at
// 0x2400-0x3FFF become the picture. Bit 0 of a byte is the first of its 8 pixels.
enum class Screen : uint8_t {
    Turned,       // line L is screen column L, byte 0 at the bottom, bit 0 lowest: 224 x 256
    Upright,      // line L is screen row L, byte 0 at the left, bit 0 leftmost: 256 x 224
    TurnedOther,  // the turned picture rotated by 180 degrees: line L is column 223 - L,
                  // byte 0 at the top, bit 0 highest: 224 x 256
};

constexpr int picture_width(Screen s)
{
    return s == Screen::Upright ? 256 : 224;
}

constexpr int picture_height(Screen s)
{
    return s == Screen::Upright ? 224 : 256;
}

// The colour of a lit pixel.
enum class Tint : uint8_t {
    White,
    Yellow,        // one yellow overlay over the whole screen
    ColourMemory,  // the colour of its cell's code in the board's colour memory
};

// A colour as the monitor shows it, 0-255 a component.
struct Colour {
    uint8_t r, g, b;
};

// A colour memory beside video memory: each of its bytes holds the colour code of one cell of
// the picture, the same byte of a few consecutive lines. The colour byte of the video byte at V
// is at (V & ~undecoded) + offset: the address bits in `undecoded` are not decoded, so the video
// bytes that differ only in them share one colour byte. A lit pixel takes the colour of its
// cell's code, read through `code_bits`; an unlit pixel stays black. A write to a colour byte
// recolours its cell at once. The memory is plain RAM for the program.
struct ColourMemory {
    uint16_t first, last;            // where it lies
    uint16_t undecoded;
    uint16_t offset;
    uint8_t code_bits;
    std::span<const Colour> colours;  // by code & code_bits
};

// The colour byte of the video byte at `video`.
constexpr uint16_t colour_byte_of(const ColourMemory &m, uint16_t video)
{
    return static_cast<uint16_t>((video & ~m.undecoded) + m.offset);
}

// A range of addresses.
struct MemoryRange {
    uint16_t first, last;
};

// The shift register: the same circuit as the common board's, on other ports.
struct ShiftPorts {
    bool fitted = false;
    uint8_t data = 0;             // OUT: the next data byte
    uint8_t amount = 0;           // OUT: the shift amount
    uint8_t result = 0;           // IN: the shifted byte
    bool complemented = false;    // the result port returns the byte complemented
    int16_t reversed = -1;        // IN: the same result with its 8 bits in reverse order, or -1
    uint8_t mirror = 0;           // a bit of the amount port that, set, makes the result port
                                  // return the byte with its 8 bits in reverse order; the
                                  // amount is then the bits below it (0: no such bit)
};

// The value an input port reads with no control held: the controls at rest, the operator
// settings and any bits the board wires to a fixed level. A port not listed reads 0.
struct PortAtRest {
    uint8_t port;
    uint8_t value;
};

// Of the output ports that are not the shift register's, the sound latches play the board's
// sounds (board_sounds.h); the others (the watchdog, lamps) have no effect.
//
// Beside what the record says, every such board differs from the common board in two ways:
// a write to an address where the game's ROM list places an image is ignored wherever that is
// (an image placed in work RAM, 0x2000-0x3FFF, excepted), and an interrupt request that finds
// interrupts disabled stays pending until the processor takes it.
struct BoardKind {
    const char *name;
    Screen screen;
    Tint tint;
    ShiftPorts shift;
    std::span<const PortAtRest> at_rest;
    std::span<const Switch> switches;
    std::span<const Position> positions;
    const ColourMemory *colour_memory = nullptr;  // with Tint::ColourMemory
    std::span<const MemoryRange> rom = {};       // ROM beside what the game's ROM list places
    bool common_ports = false;  // the input ports, shift register and sound port are the
                                // common board's (the record's shift, ports and controls unused)
    std::span<const SoundLatch> sounds = {};  // none: the board is silent
    std::span<const KeyName> key_names = {};    // the keys whose control has a name of its own
};

constexpr size_t kMaxPositions = 4;
constexpr size_t kMaxSwitches = 32;

struct GameBoard {
    const char *game;  // the game's short name
    const BoardKind *kind;
};

extern const std::span<const GameBoard> gameBoards;

// The board `game` was made for, or nullptr for a game of the common board.
const BoardKind *board_of(const char *game);

// The keys the board's controls read (key codes, machine/keys.h): its switches' and its
// positions' keys, each once, in the order the tables give them. A board with the common
// board's ports has none of its own (common_board_keys in 8080bw.h).
std::vector<int> board_keys(const BoardKind &kind);

// The value of input port `port` on this board with no control held.
uint8_t port_at_rest(const BoardKind &kind, uint8_t port);
