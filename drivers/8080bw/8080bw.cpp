// The 8080 black-and-white board driver.
#include "drivers/8080bw/8080bw.h"

#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/driver.h"
#include "catalogue/roms.h"
#include "drivers/8080bw/board_sounds.h"
#include "drivers/8080bw/boards.h"
#include "drivers/8080bw/controls.h"
#include "drivers/8080bw/dips.h"
#include "drivers/8080bw/frame.h"
#include "catalogue/files.h"
#include "machine/canvas.h"
#include "machine/keys.h"
#include "machine/failure.h"
#include "drivers/8080bw/recorded_samples.h"
#include "machine/front_end.h"

uint8_t *RAM = nullptr;
Z80Regs invadersRegs;

uint8_t bShiftValue = 0;
uint8_t bBitmap = 0;
uint8_t bBitmapPrevious = 0;

SAMPLE *saucer = nullptr;
SAMPLE *shot = nullptr;
SAMPLE *basehit = nullptr;
SAMPLE *invaderhit = nullptr;
SAMPLE *bonus = nullptr;
int kavrel_volume = 0;
uint8_t bSound1 = 0;

namespace {

// The game's own board under "-board", or nullptr: the common board.
const BoardKind *own_board = nullptr;
PositionState positions[kMaxPositions];
SwitchState switches[kMaxSwitches];

// The own board's read-only memory, one bit an address: where the game's ROM list places an
// image (but in work RAM), and the program ROM at 0x0000-0x1FFF always.
uint8_t own_rom[0x10000 / 8];

bool own_rom_at(unsigned address)
{
    return (own_rom[address >> 3] >> (address & 7)) & 1;
}

void protect(unsigned first, unsigned last)
{
    for (unsigned a = first; a <= last && a <= 0xFFFF; a++)
        own_rom[a >> 3] = static_cast<uint8_t>(own_rom[a >> 3] | 1u << (a & 7));
}

// What the game's ROM list places outside work RAM is ROM: writes there are ignored.
void protect_rom_list(const RomEntry *roms)
{
    for (int i = 0; i < roms[0].count; i++) {
        if (roms[i].length <= 0)
            continue;
        const unsigned first = static_cast<unsigned>(roms[i].offset);
        const unsigned last = first + static_cast<unsigned>(roms[i].length) - 1;
        if (first < 0x2000)
            protect(first, last < 0x1FFF ? last : 0x1FFF);
        if (last > 0x3FFF)
            protect(first > 0x4000 ? first : 0x4000, last);
    }
}

// Palette entry of a yellow-tinted board's lit pixels, and the first of the entries of a colour
// memory's codes (one an entry, from code 0 up).
constexpr uint8_t kYellow = 4;
constexpr uint8_t kFirstCodeColour = 16;

}  // namespace

// ---- Memory and video ----------------------------------------------------------------------
//
// Video memory is 256 columns of 32 bytes from 0x2400. The monitor is turned through 90
// degrees: a column is a screen column (x = column), byte row 0 is at the bottom of the screen
// and bit 0 of a byte is its lowest pixel. A transparent overlay in front of the monitor tints
// the picture by region; it depends only on the byte's place, never on its value.

namespace {

// Palette entries: 0 black, 1 red, 2 green, 3 white.
constexpr uint8_t overlay_colour(int column, int row)
{
    uint8_t colour = 3;
    if (row <= 7)
        colour = 2;  // green band at the bottom
    if (row >= 24 && row <= 27)
        colour = 1;  // red band near the top
    if (row <= 1 && column <= 15)
        colour = 3;  // white patches in the lowest 16 screen rows
    if (row <= 1 && column >= 136)
        colour = 3;
    return colour;
}

// lupin3: white, with four red strips.
constexpr uint8_t lupin3_colour(int column, int row)
{
    if ((row == 21 || row == 24) &&
        ((column >= 24 && column <= 103) || (column >= 120 && column <= 199)))
        return 1;
    return 3;
}

template <uint8_t (*colour_of)(int, int)>
struct OverlayTable {
    uint8_t colour[8192];
    constexpr OverlayTable() : colour()
    {
        for (int o = 0; o < 8192; o++)
            colour[o] = colour_of(o >> 5, o & 31);
    }
};
constexpr OverlayTable<overlay_colour> kInvadersOverlay;
constexpr OverlayTable<lupin3_colour> kLupin3Overlay;

// Draws the eight pixels of the video byte at offset o, one pixel per call.
inline void draw_video_byte(unsigned o, uint8_t value, uint8_t colour)
{
    const int x = static_cast<int>(o >> 5);
    const int bottom = 255 - 8 * static_cast<int>(o & 31);
    for (int b = 0; b < 8; b++)
        putpixel(canvas, x, bottom - b, (value >> b) & 1 ? colour : 0);
}

}  // namespace

uint8_t rdmem_invaders(uint16_t address)
{
    return RAM[address];
}

void wrmem_invaders(uint16_t address, uint8_t value)
{
    if (address <= 0x1FFF)
        return;  // program ROM
    RAM[address] = value;
    if (address < 0x2400 || address > 0x43FF)
        return;
    const unsigned o = address - 0x2400u;
    draw_video_byte(o, value, kInvadersOverlay.colour[o]);
}

void wrmem_lupin3(uint16_t address, uint8_t value)
{
    // This board has program ROM at 0x4000-0x5FFF as well.
    if (address <= 0x1FFF || (address >= 0x4000 && address <= 0x5FFF))
        return;
    RAM[address] = value;
    if (address < 0x2400 || address > 0x43FF)
        return;
    const unsigned o = address - 0x2400u;
    draw_video_byte(o, value, kLupin3Overlay.colour[o]);
}

// ---- Direct memory for the core ------------------------------------------------------------
//
// Every read is a plain read of RAM, so the core reads all pages itself. It writes itself only
// where a write is a plain store; protected ROM and drawn video memory keep the write operation.

namespace {

struct AddressRange {
    unsigned first, last;
};

// What the bound write operation does where: a write to a protected range is dropped, one to
// the drawn range is stored and drawn, any other is a plain store.
struct WriteMap {
    AddressRange drawn;
    AddressRange protected_ranges[2];  // an unused slot is empty (first > last)
};

constexpr WriteMap kInvadersWrites = {{0x2400, 0x43FF}, {{0x0000, 0x1FFF}, {1, 0}}};
constexpr WriteMap kLupin3Writes = {{0x2400, 0x3FFF}, {{0x0000, 0x1FFF}, {0x4000, 0x5FFF}}};
constexpr WriteMap kOwnBoardWrites = {{0x2400, 0x3FFF}, {{0x0000, 0x1FFF}, {1, 0}}};

Z80Memory board_memory;

bool overlaps(AddressRange range, unsigned first, unsigned last)
{
    return range.first <= last && first <= range.last;
}

}  // namespace

const Z80Memory *board_direct_memory()
{
    const WriteMap *map = driver->wrmem == wrmem_invaders    ? &kInvadersWrites
                          : driver->wrmem == wrmem_lupin3    ? &kLupin3Writes
                          : driver->wrmem == wrmem_own_board ? &kOwnBoardWrites
                                                             : nullptr;
    const bool plain_reads = driver->rdmem == rdmem_invaders;
    for (unsigned page = 0; page < 256; page++) {
        const unsigned first = page << 8, last = first | 0xFF;
        bool plain_writes = map && !overlaps(map->drawn, first, last);
        for (int i = 0; map && i < 2; i++)
            plain_writes = plain_writes && !overlaps(map->protected_ranges[i], first, last);
        if (map == &kOwnBoardWrites) {  // and whatever else is ROM, and colour memory
            for (unsigned a = first; a <= last && plain_writes; a += 8)
                plain_writes = own_rom[a >> 3] == 0;
            if (const ColourMemory *m = own_board->colour_memory)
                plain_writes = plain_writes && !overlaps({m->first, m->last}, first, last);
        }
        board_memory.read[page] = plain_reads ? RAM + first : nullptr;
        board_memory.write[page] = plain_writes ? RAM + first : nullptr;
    }
    return &board_memory;
}

void redraw_video()
{
    for (unsigned address = 0x2400; address <= 0x43FF; address++)
        driver->wrmem(static_cast<uint16_t>(address), RAM[address]);
}

// ---- Ports ---------------------------------------------------------------------------------
//
// Inputs are sampled from the host keyboard at every read and shaped by the row's input
// configuration bytes: [1] coin (active low), [2] fire, [6] and [7] the start buttons, [8] and
// [9] the directions, [12] the whole of port 2 while T is held, [13] one more bit of port 4.

namespace {

// The shift register: the newest byte written to port 4 is the high half of a 16-bit window,
// the one before it the low half; port 3 reads the 8 bits starting `amount` bits below the top.
uint8_t shift_register_result(uint8_t amount = bShiftValue)
{
    const uint32_t window = (static_cast<uint32_t>(bBitmap) << 8) | bBitmapPrevious;
    const uint32_t shifted = (window << (amount % 32)) & 0xFFFF;
    return static_cast<uint8_t>(shifted >> 8);
}

// Port 3: each of bits 0 to 4 starts its sample when it goes from 0 to 1; bits 0 (the looping
// saucer) and 2 (the base explosion) also stop theirs when they go back to 0. In bit order, a
// bit's start before its stop.
struct SampleBit {
    uint8_t mask;
    SAMPLE **slot;
    int loop;
    bool stops;  // the bit going back to 0 stops the sample
};
const SampleBit kSampleBits[] = {
    {0x01, &saucer, 1, true},     {0x02, &shot, 0, false}, {0x04, &basehit, 0, true},
    {0x08, &invaderhit, 0, false}, {0x10, &bonus, 0, false},
};

// With "-sound" the samples play aloud; with "-wavwrite" the same starts and stops are recorded.
void sound_port(uint8_t value)
{
    const uint8_t previous = bSound1;
    const bool recording = front_end.sound_out_recording();
    if (front_end.sound_on() || recording) {
        const uint8_t rising = value & ~previous;
        const uint8_t falling = previous & ~value;
        for (const SampleBit &b : kSampleBits) {
            if (rising & b.mask) {
                if (front_end.sound_on())
                    front_end.play_sample(*b.slot, kavrel_volume, b.loop);
                if (recording)
                    sample_record_start(*b.slot, b.loop);
            }
            if (b.stops && (falling & b.mask)) {
                if (front_end.sound_on())
                    front_end.stop_sample(*b.slot);
                if (recording)
                    sample_record_stop(*b.slot);
            }
        }
    }
    bSound1 = value;
}

// A loaded state's sound port: the saucer's loop follows the loaded value, a sample that its
// bit going to 0 stops stops where the loaded value has the bit clear, and nothing that plays
// once plays again.
void load_sound_port(uint8_t loaded)
{
    uint8_t looping = 0;
    for (const SampleBit &b : kSampleBits)
        if (b.loop)
            looping |= b.mask;
    sound_port(static_cast<uint8_t>((loaded & looping) | (bSound1 & loaded & ~looping)));
    bSound1 = loaded;
}

}  // namespace

uint8_t doin_invaders(uint8_t port)
{
    const uint8_t *in = driver->inputs;
    uint8_t v;
    switch (port) {
    case 0:
        return with_dips(0, 0x00);
    case 1:
        v = with_dips(1, 0x81);
        if (front_end.key_held(kKey1))
            v |= in[6];
        if (front_end.key_held(kKey2))
            v |= in[7];
        if (front_end.key_held(kKey3))
            v &= static_cast<uint8_t>(~in[1]);
        if (front_end.key_held(kKeyLeft))
            v |= in[8];
        if (front_end.key_held(kKeyRight))
            v |= in[9];
        if (front_end.key_held(kKeySpace))
            v |= in[2];
        return v;
    case 2:
        // With operator settings given the port starts from them, and T sets its tilt bit on
        // top of them instead of replacing the whole value.
        v = with_dips(2, 0x00);
        if (front_end.key_held(kKeyT))
            v = dips_bound() ? static_cast<uint8_t>(v | in[12]) : in[12];
        if (front_end.key_held(kKeyLeft))
            v |= in[8];
        if (front_end.key_held(kKeyRight))
            v |= in[9];
        if (front_end.key_held(kKeySpace))
            v |= in[2];
        return v;
    case 3:
        return shift_register_result();
    case 4:
        // The direction bits pair the other way round on this port.
        v = 0x81;
        if (front_end.key_held(kKey1))
            v |= in[6];
        if (front_end.key_held(kKey3))
            v &= static_cast<uint8_t>(~in[1]);
        if (front_end.key_held(kKeyRight))
            v |= in[8];
        if (front_end.key_held(kKeyLeft))
            v |= in[9];
        if (front_end.key_held(kKeySpace))
            v |= in[2];
        if (front_end.key_held(kKeyG))
            v |= in[13];
        return v;
    case 5:
        return front_end.key_held(kKeyLeft) ? 0xFF : 0x00;
    case 6:
        return front_end.key_held(kKeyRight) ? 0xFF : 0x00;
    default:
        return 0x00;
    }
}

std::span<const int> common_board_keys()
{
    static constexpr int keys[] = {kKeyLeft, kKeyRight, kKeySpace, kKey3, kKey1, kKey2, kKeyT, kKeyG};
    return keys;
}

void doout_invaders(uint8_t port, uint8_t value)
{
    switch (port) {
    case 2:
        bShiftValue = value;
        break;
    case 3:
        sound_port(value);
        break;
    case 4:
        bBitmapPrevious = bBitmap;
        bBitmap = value;
        break;
    default:
        break;
    }
}

// ---- A game's own board ("-board") --------------------------------------------------------------
//
// The same memory as the common board, but only the 224 lines of 0x2400-0x3FFF are video
// memory, drawn as the board's monitor faced; the ports are the board record's.

namespace {

// The eight pixels of the video byte at offset o: where bit 0 goes and which way the bits run
// depend on how the monitor faced, and are worked out once for the byte.
void draw_own_board_byte(unsigned o, uint8_t value, uint8_t colour)
{
    const int line = static_cast<int>(o >> 5);
    const int first = 8 * static_cast<int>(o & 31);
    int x = line, y = 255 - first, dx = 0, dy = -1;  // turned: up the column
    if (own_board->screen == Screen::Upright) {
        x = first, y = line, dx = 1, dy = 0;  // along the row
    } else if (own_board->screen == Screen::TurnedOther) {
        x = 223 - line, y = first, dx = 0, dy = 1;  // down the column
    }
    if (dy == 0) {
        // A row: its eight pixels through one look-up of the row, as putpixel writes them
        // (the canvas learns that the row changed).
        uint8_t *row = reinterpret_cast<uint8_t *>(bmp_write_line(canvas, y));
        for (int b = 0; b < 8; b++)
            row[x + b] = (value >> b) & 1 ? colour : 0;
        bmp_unwrite_line(canvas);
        return;
    }
    for (int b = 0; b < 8; b++, x += dx, y += dy)
        putpixel(canvas, x, y, (value >> b) & 1 ? colour : 0);
}

uint8_t reversed_bits(uint8_t v)
{
    uint8_t r = 0;
    for (int b = 0; b < 8; b++)
        r = static_cast<uint8_t>(r | ((v >> b) & 1) << (7 - b));
    return r;
}

// The palette entry of the lit pixels of the video byte at `address`.
uint8_t own_board_colour(unsigned address)
{
    switch (own_board->tint) {
    case Tint::White:
        break;
    case Tint::Yellow:
        return kYellow;
    case Tint::ColourMemory: {
        const ColourMemory &m = *own_board->colour_memory;
        return static_cast<uint8_t>(kFirstCodeColour + (RAM[colour_byte_of(m, static_cast<uint16_t>(address))] & m.code_bits));
    }
    }
    return 3;
}

// A colour byte was written: draws its cell again, the video bytes whose address differs from
// the first one's only in the bits the colour memory does not decode.
void recolour_cell(const ColourMemory &m, unsigned address)
{
    const unsigned first = address - m.offset;
    if ((first & m.undecoded) != 0)
        return;  // no video byte takes its colour from here
    const uint8_t colour = own_board_colour(first);
    for (unsigned lines = 0;; lines = (lines - m.undecoded) & m.undecoded) {
        const unsigned video = first | lines;
        if (video >= 0x2400 && video <= 0x3FFF)
            draw_own_board_byte(video - 0x2400u, RAM[video], colour);
        if (lines == m.undecoded)
            break;
    }
}

}  // namespace

void wrmem_own_board(uint16_t address, uint8_t value)
{
    if (own_rom_at(address))
        return;
    RAM[address] = value;
    if (address >= 0x2400 && address <= 0x3FFF) {
        draw_own_board_byte(address - 0x2400u, value, own_board_colour(address));
        return;
    }
    const ColourMemory *m = own_board->colour_memory;
    if (m && address >= m->first && address <= m->last)
        recolour_cell(*m, address);
}

uint8_t doin_own_board(uint8_t port)
{
    const BoardKind &b = *own_board;
    if (b.shift.fitted) {
        if (port == b.shift.result) {
            // With a mirror bit, the amount is the bits below it, and the bit set reverses the
            // result.
            const uint8_t mirror = b.shift.mirror;
            const uint8_t amount = mirror ? static_cast<uint8_t>(bShiftValue & (mirror - 1)) : bShiftValue;
            uint8_t v = shift_register_result(amount);
            if (bShiftValue & mirror)
                v = reversed_bits(v);
            return b.shift.complemented ? static_cast<uint8_t>(~v) : v;
        }
        if (port == b.shift.reversed)
            return reversed_bits(shift_register_result());
    }
    uint8_t v = with_dips(port, port_at_rest(b, port));
    for (size_t i = 0; i < b.switches.size(); i++) {
        const Switch &s = b.switches[i];
        if (s.port != port || !switch_active(s, switches[i]))
            continue;
        if (s.polarity == Polarity::ActiveHigh)
            v |= s.mask;
        else
            v &= static_cast<uint8_t>(~s.mask);
    }
    for (size_t i = 0; i < b.positions.size(); i++) {
        const Position &p = b.positions[i];
        if (p.port != port)
            continue;
        const unsigned number = position_read(p, positions[i], front_end.controls_now());
        v = static_cast<uint8_t>((v & ~(field_max(p) << p.low)) | position_field(p, number));
    }
    return v;
}

void doout_own_board(uint8_t port, uint8_t value)
{
    const ShiftPorts &s = own_board->shift;
    if (s.fitted && port == s.data) {
        bBitmapPrevious = bBitmap;
        bBitmap = value;
    } else if (s.fitted && port == s.amount) {
        bShiftValue = value;
    }
    // Every OUT reaches the sound latches; other ports (the watchdog, lamps) have no effect.
    board_sounds_out(port, value);
}

void run_on_own_board(const BoardKind *kind)
{
    own_board = kind;
    // The board's interrupt line stays asserted until the processor takes the request.
    HoldRequests = kind ? 1 : 0;
    bind_board_sounds(kind ? kind->sounds : std::span<const SoundLatch>{});
    if (!kind)
        return;
    for (size_t i = 0; i < kind->positions.size(); i++)
        position_reset(kind->positions[i], positions[i]);
    for (SwitchState &s : switches)
        s = SwitchState{};
    memset(own_rom, 0, sizeof own_rom);
    protect(0x0000, 0x1FFF);  // program ROM, as on every board of the family
    for (const MemoryRange &r : kind->rom)
        protect(r.first, r.last);
    if (!kind->common_ports) {
        driver->doin = doin_own_board;
        driver->doout = doout_own_board;
    }
    driver->wrmem = wrmem_own_board;
}

const BoardKind *running_on_own_board()
{
    return own_board;
}

// ---- An own board's state ------------------------------------------------------------------
//
// The part after the common layout, little-endian: a mark with the layout's version; memory
// 0x4000-0xFFFF; the shift register's amount, newest and previous data bytes; the place of
// each position control (8 bytes, kMaxPositions of them, 0 where the board has none); whether
// each toggle is on (one byte, kMaxSwitches of them); the vector toggle; the held request (2
// bytes); whether the frame clock ran (1 byte), the beam's place in the frame and the cycles
// until its next event (4 bytes); the sound latches (kBoardSoundsStateSize bytes); the common
// board's sound port (1 byte, for a board with the common ports). Version 1 had no sounds: its
// files are shorter, and refused.

namespace {

constexpr uint8_t kOwnStateMark[8] = {'K', 'V', 'B', 'O', 'A', 'R', 'D', '2'};
constexpr unsigned kOwnStateFrom = 0x4000;
constexpr size_t kOwnStateSize = sizeof kOwnStateMark + (0x10000 - kOwnStateFrom) + 3 + 8 * kMaxPositions +
                                 kMaxSwitches + 1 + 2 + 1 + 1 + 4 + kBoardSoundsStateSize + 1;

void put(uint8_t *&out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        *out++ = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t take(const uint8_t *&in, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; i++)
        value |= static_cast<uint64_t>(*in++) << (8 * i);
    return value;
}

}  // namespace

size_t own_board_state_size()
{
    return kOwnStateSize;
}

void save_own_board_state(uint8_t *out)
{
    memcpy(out, kOwnStateMark, sizeof kOwnStateMark);
    out += sizeof kOwnStateMark;
    memcpy(out, RAM + kOwnStateFrom, 0x10000 - kOwnStateFrom);
    out += 0x10000 - kOwnStateFrom;
    put(out, bShiftValue, 1);
    put(out, bBitmap, 1);
    put(out, bBitmapPrevious, 1);
    for (size_t i = 0; i < kMaxPositions; i++)
        put(out, i < own_board->positions.size() ? static_cast<uint64_t>(positions[i].at) : 0, 8);
    for (const SwitchState &s : switches)
        put(out, s.on, 1);
    put(out, IType.load(), 1);
    put(out, IHeld, 2);
    put(out, front_end.real_speed(), 1);
    put(out, front_end.real_speed() ? frame_beam() : 0, 1);
    put(out, static_cast<uint32_t>(ICount), 4);
    save_board_sounds(out);
    out += kBoardSoundsStateSize;
    put(out, bSound1, 1);
}

const char *load_own_board_state(const uint8_t *in)
{
    if (memcmp(in, kOwnStateMark, sizeof kOwnStateMark) != 0)
        return "Not a state of a game's own board";
    in += sizeof kOwnStateMark;
    const uint8_t *memory = in;
    in += 0x10000 - kOwnStateFrom;
    const uint8_t *shift = in;
    in += 3;
    // Every value is taken and checked before anything changes.
    int64_t places[kMaxPositions];
    for (size_t i = 0; i < kMaxPositions; i++) {
        places[i] = static_cast<int64_t>(take(in, 8));
        if (i < own_board->positions.size() && !position_at_fits(own_board->positions[i], places[i]))
            return "A position control out of its range";
    }
    bool toggles[kMaxSwitches];
    for (bool &on : toggles) {
        const uint64_t value = take(in, 1);
        if (value > 1)
            return "A toggle neither on nor off";
        on = value == 1;
    }
    const uint64_t type = take(in, 1);
    const uint16_t held = static_cast<uint16_t>(take(in, 2));
    if ((type != 1 && type != 2) || (held != VECTOR_NONE && held != 0x0008 && held != 0x0010))
        return "An interrupt out of its range";
    // The cycles until the frame clock's next event are at most those from the beam's place to
    // it; without the clock they are the instruction count, which a load does not take.
    const uint64_t clocked = take(in, 1);
    const uint64_t beam = take(in, 1);
    const int64_t until_event = static_cast<int32_t>(take(in, 4));
    const int32_t longest[] = {kMidScreenCycle, kVblankCycle - kMidScreenCycle, kFrameCycles - kVblankCycle};
    if (clocked > 1 || beam > 2 || (clocked && (until_event <= 0 || until_event > longest[beam])))
        return "The frame's clock out of its range";
    const uint8_t *sounds = in;
    in += kBoardSoundsStateSize;
    const uint8_t sound_port_value = static_cast<uint8_t>(take(in, 1));

    for (unsigned a = kOwnStateFrom; a <= 0xFFFF; a++, memory++)
        if (!own_rom_at(a))
            RAM[a] = *memory;
    bShiftValue = shift[0];
    bBitmap = shift[1];
    bBitmapPrevious = shift[2];
    for (size_t i = 0; i < own_board->positions.size(); i++) {
        positions[i].at = places[i];
        positions[i].looked = false;
    }
    for (size_t i = 0; i < kMaxSwitches; i++)
        switches[i] = {.on = toggles[i], .held = false};
    IType.store(static_cast<uint8_t>(type));
    IHeld = held;
    // At real speed the frame goes on from where the state was saved at real speed, else it
    // starts afresh.
    if (front_end.real_speed()) {
        if (clocked) {
            frame_resume(static_cast<uint8_t>(beam));
            ICount = static_cast<int32_t>(until_event);
        } else {
            ICount = frame_restart();
        }
    }
    load_board_sounds(sounds);
    if (own_board->common_ports)
        load_sound_port(sound_port_value);
    return nullptr;
}

// ---- Interrupts ----------------------------------------------------------------------------
//
// One tick handler, called by the host timer every 8 ms and by the core every 10001
// instructions: it raises a request and flips the half-frame toggle. The request is served
// with RST 1 (0x0008) or RST 2 (0x0010) according to the toggle when the core polls.
//
// At real speed the frame clock (frame.h) raises the requests from the cycle count instead,
// and the tick handler, which the host timer still calls, does nothing.

void NMI_invaders()
{
    if (front_end.real_speed())
        return;
    IFlag.store(1);
    uint8_t old = IType.load();
    while (!IType.compare_exchange_weak(old, old == 1 ? 2 : 1)) {
    }
}

uint16_t interrupt_invaders()
{
    front_end.poll_system_keys();
    if (!front_end.real_speed())
        front_end.present_due();  // at real speed the frame clock presents at vertical blank
    if (IType.load() == 1)
        return 0x0008;
    front_end.log_frame(front_end.now() / 1000);
    if (!front_end.real_speed())
        sound_frame();  // at real speed the frame clock makes the sound at vertical blank
    return 0x0010;
}

// ---- Life cycle ----------------------------------------------------------------------------

namespace {

// One of the board's samples from invaders/ in the samples folder (the standalone program's
// "samples"), loose, in any letter case or in invaders.zip there, of 16 MiB at most. One found nowhere, too large or unreadable leaves
// its slot empty: that sound is silent.
SAMPLE *load_board_sample(KeptFiles &samples, const char *file)
{
    const FileContents wav = samples.read_whole(std::string("invaders/") + file, max_archive_member);
    return wav.status == FileStatus::found ? front_end.sample_from_wav(wav.bytes) : nullptr;
}

void load_samples()
{
    KeptFiles samples(front_end.sample_folders(), front_end.ending_requested);
    saucer = load_board_sample(samples, "0.wav");
    shot = load_board_sample(samples, "1.wav");
    basehit = load_board_sample(samples, "2.wav");
    invaderhit = load_board_sample(samples, "3.wav");
    bonus = load_board_sample(samples, "9.wav");
}

// Whether the board plays the samples: the common board, and an own board that has its ports.
bool has_samples()
{
    return !own_board || own_board->common_ports;
}

void release_samples()
{
    samples_forget_recorded();
    for (SAMPLE **slot : {&saucer, &shot, &basehit, &invaderhit, &bonus}) {
        if (*slot)
            front_end.free_sample(*slot);
        *slot = nullptr;
    }
}

}  // namespace

int init_invaders(const RomEntry *roms)
{
    // Zero-filled, so that whatever no ROM image covers reads as 0 rather than as stale heap
    // bytes, for the core and for the state file alike.
    RAM = static_cast<uint8_t *>(calloc(0x10000, 1));
    if (!RAM) {
        front_end.leave_screen();
        printf("ERROR: Too low on memory to continue.\r\n");
        return 1;
    }
    if (loadRoms(roms) != 0) {
        free(RAM);
        RAM = nullptr;
        // Asked to end during the loading: the front end ends as Escape would.
        return front_end.ending_requested() ? kInitGivenUp : 1;
    }
    if (own_board)
        protect_rom_list(roms);
    // The samples are the common board's sounds, loaded to play them ("-sound") or to record
    // them ("-wavwrite"); a game's own board makes its sounds in the program (board_sounds.h),
    // unless it has the common board's ports.
    if (front_end.sound_on())
        front_end.open_sound_device();
    if (has_samples() && (front_end.sound_on() || front_end.sound_recorded()))
        load_samples();
    if (front_end.sound_on() && has_samples())
        kavrel_volume = 255;
    map_joysticks_to_players();
    front_end.set_colour(1, 255, 0, 0);
    front_end.set_colour(2, 0, 255, 0);
    front_end.set_colour(3, 255, 255, 255);
    if (own_board && own_board->tint == Tint::Yellow)
        front_end.set_colour(kYellow, 255, 255, 0);
    if (own_board && own_board->colour_memory) {
        int entry = kFirstCodeColour;
        for (const Colour &c : own_board->colour_memory->colours)
            front_end.set_colour(entry++, c.r, c.g, c.b);
    }
    ResetZ80(&invadersRegs);
    return 0;
}

void start_invaders()
{
    // The recording starts with the game, so that a start refused earlier leaves no file.
    start_failure = {};
    if (const char *why = start_board_sound()) {
        start_failure.message = "Unable to write the sound file '" + name_for_message(front_end.sound_file()) + "': " +
                                why + ".\r\n";
        return;
    }
    const Z80Memory *memory = board_direct_memory();
    if (front_end.real_speed())
        Z80Cycles(invadersRegs, frame_restart(), frame_event, memory);
    else
        Z80(invadersRegs, memory);
}

void shutdown_invaders()
{
    stop_board_sound();
    free(RAM);
    RAM = nullptr;
    release_samples();
    if (front_end.sound_on())
        front_end.close_sound_device();
}
