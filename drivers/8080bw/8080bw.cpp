// The 8080 black-and-white board driver.
#include "drivers/8080bw/8080bw.h"

#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue/driver.h"
#include "catalogue/roms.h"
#include "drivers/8080bw/boards.h"
#include "drivers/8080bw/controls.h"
#include "drivers/8080bw/frame.h"
#include "host/canvas.h"
#include "host/clock.h"
#include "host/ending.h"
#include "host/files.h"
#include "host/framelog.h"
#include "host/msdos.h"
#include "host/options.h"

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

// Palette entry of a yellow-tinted board's lit pixels.
constexpr uint8_t kYellow = 4;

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
uint8_t shift_register_result()
{
    const uint32_t window = (static_cast<uint32_t>(bBitmap) << 8) | bBitmapPrevious;
    const uint32_t shifted = (window << (bShiftValue % 32)) & 0xFFFF;
    return static_cast<uint8_t>(shifted >> 8);
}

// Port 3: each of bits 0 to 4 starts its sample when it goes from 0 to 1; bits 0 (the looping
// saucer) and 2 (the base explosion) also stop theirs when they go back to 0.
void sound_port(uint8_t value)
{
    const uint8_t previous = bSound1;
    if (sound_enable) {
        const uint8_t rising = value & ~previous;
        const uint8_t falling = previous & ~value;
        if (rising & 0x01)
            sample_start(saucer, kavrel_volume, 1);
        if (falling & 0x01)
            sample_stop(saucer);
        if (rising & 0x02)
            sample_start(shot, kavrel_volume, 0);
        if (rising & 0x04)
            sample_start(basehit, kavrel_volume, 0);
        if (falling & 0x04)
            sample_stop(basehit);
        if (rising & 0x08)
            sample_start(invaderhit, kavrel_volume, 0);
        if (rising & 0x10)
            sample_start(bonus, kavrel_volume, 0);
    }
    bSound1 = value;
}

}  // namespace

uint8_t doin_invaders(uint8_t port)
{
    const uint8_t *in = driver->inputs;
    uint8_t v;
    switch (port) {
    case 1:
        v = 0x81;
        if (get_keyboard(KEY_1))
            v |= in[6];
        if (get_keyboard(KEY_2))
            v |= in[7];
        if (get_keyboard(KEY_3))
            v &= static_cast<uint8_t>(~in[1]);
        if (get_keyboard(KEY_LEFT))
            v |= in[8];
        if (get_keyboard(KEY_RIGHT))
            v |= in[9];
        if (get_keyboard(KEY_SPACE))
            v |= in[2];
        return v;
    case 2:
        v = 0x00;
        if (get_keyboard(KEY_T))
            v = in[12];
        if (get_keyboard(KEY_LEFT))
            v |= in[8];
        if (get_keyboard(KEY_RIGHT))
            v |= in[9];
        if (get_keyboard(KEY_SPACE))
            v |= in[2];
        return v;
    case 3:
        return shift_register_result();
    case 4:
        // The direction bits pair the other way round on this port.
        v = 0x81;
        if (get_keyboard(KEY_1))
            v |= in[6];
        if (get_keyboard(KEY_3))
            v &= static_cast<uint8_t>(~in[1]);
        if (get_keyboard(KEY_RIGHT))
            v |= in[8];
        if (get_keyboard(KEY_LEFT))
            v |= in[9];
        if (get_keyboard(KEY_SPACE))
            v |= in[2];
        if (get_keyboard(KEY_G))
            v |= in[13];
        return v;
    case 5:
        return get_keyboard(KEY_LEFT) ? 0xFF : 0x00;
    case 6:
        return get_keyboard(KEY_RIGHT) ? 0xFF : 0x00;
    default:
        return 0x00;
    }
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

}  // namespace

void wrmem_own_board(uint16_t address, uint8_t value)
{
    if (address <= 0x1FFF)
        return;  // program ROM
    RAM[address] = value;
    if (address < 0x2400 || address > 0x3FFF)
        return;
    const unsigned o = address - 0x2400u;
    uint8_t colour = 3;
    if (own_board->tint == Tint::Overlay)
        colour = kInvadersOverlay.colour[o];
    else if (own_board->tint == Tint::Yellow)
        colour = kYellow;
    draw_own_board_byte(o, value, colour);
}

uint8_t doin_own_board(uint8_t port)
{
    const BoardKind &b = *own_board;
    if (b.shift.fitted) {
        if (port == b.shift.result) {
            const uint8_t v = shift_register_result();
            return b.shift.complemented ? static_cast<uint8_t>(~v) : v;
        }
        if (port == b.shift.reversed)
            return reversed_bits(shift_register_result());
    }
    uint8_t v = port_at_rest(b, port);
    for (const Switch &s : b.switches) {
        if (s.port != port || !control_held(s.key))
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
        const unsigned max = position_max(p);
        unsigned value = position_read(p, positions[i], clock_now());
        if (p.complemented)
            value = ~value & max;
        v = static_cast<uint8_t>((v & ~(max << p.low)) | value << p.low);
    }
    return v;
}

void doout_own_board(uint8_t port, uint8_t value)
{
    const ShiftPorts &s = own_board->shift;
    if (!s.fitted)
        return;
    if (port == s.data) {
        bBitmapPrevious = bBitmap;
        bBitmap = value;
    } else if (port == s.amount) {
        bShiftValue = value;
    }
    // Any other port (the watchdog, sound and lamp latches) has no effect.
}

void run_on_own_board(const BoardKind *kind)
{
    own_board = kind;
    if (!kind)
        return;
    for (size_t i = 0; i < kind->positions.size(); i++)
        position_reset(kind->positions[i], positions[i]);
    driver->doin = doin_own_board;
    driver->doout = doout_own_board;
    driver->wrmem = wrmem_own_board;
}

const BoardKind *running_on_own_board()
{
    return own_board;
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
    if (host_options.realspeed)
        return;
    IFlag.store(1);
    uint8_t old = IType.load();
    while (!IType.compare_exchange_weak(old, old == 1 ? 2 : 1)) {
    }
}

uint16_t interrupt_invaders()
{
    sys_interrupt();
    if (!host_options.realspeed)
        canvas_present_due();  // at real speed the frame clock presents at vertical blank
    if (IType.load() == 1)
        return 0x0008;
    log_frame(clock_now() / 1000);
    return 0x0010;
}

// ---- Life cycle ----------------------------------------------------------------------------

namespace {

// One of the board's samples from samples/invaders/, loose, in any letter case or in
// samples/invaders.zip, of 16 MiB at most. One found nowhere, too large or unreadable leaves
// its slot empty: that sound is silent.
SAMPLE *load_board_sample(KeptFiles &samples, const char *file)
{
    const FileContents wav = samples.read_whole(std::string("invaders/") + file, max_archive_member);
    return wav.status == FileStatus::found ? sample_from_wav(wav.bytes) : nullptr;
}

void load_samples()
{
    KeptFiles samples("samples", ending_requested);
    saucer = load_board_sample(samples, "0.wav");
    shot = load_board_sample(samples, "1.wav");
    basehit = load_board_sample(samples, "2.wav");
    invaderhit = load_board_sample(samples, "3.wav");
    bonus = load_board_sample(samples, "9.wav");
}

void release_samples()
{
    for (SAMPLE **slot : {&saucer, &shot, &basehit, &invaderhit, &bonus}) {
        if (*slot)
            destroy_sample(*slot);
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
        exit_msg();
        printf("ERROR: Too low on memory to continue.\r\n");
        return 1;
    }
    if (loadRoms(roms) != 0) {
        free(RAM);
        RAM = nullptr;
        end_if_requested();  // asked to end during the loading: end as Escape would
        return 1;
    }
    // The samples are the common board's sounds; the other boards' sounds are not emulated.
    if (sound_enable && !own_board) {
        init_sound();
        load_samples();
        kavrel_volume = 255;
    }
    map_joysticks_to_players();
    pal(1, 255, 0, 0);
    pal(2, 0, 255, 0);
    pal(3, 255, 255, 255);
    if (own_board && own_board->tint == Tint::Yellow)
        pal(kYellow, 255, 255, 0);
    ResetZ80(&invadersRegs);
    return 0;
}

void start_invaders()
{
    const Z80Memory *memory = board_direct_memory();
    if (host_options.realspeed)
        Z80Cycles(invadersRegs, frame_restart(), frame_event, memory);
    else
        Z80(invadersRegs, memory);
}

void shutdown_invaders()
{
    free(RAM);
    RAM = nullptr;
    if (sound_enable && !own_board) {
        release_samples();
        shutdown_sound();
    }
}
