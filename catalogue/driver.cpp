// The game table and its lookup.
#include "catalogue/driver.h"

#include <cstdio>
#include <cstring>

#include "catalogue/roms.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/boards.h"
#include "drivers/8080bw/state.h"
#include "games/hockeytv.h"
#include "games/pong.h"
#include "games/pongdbls.h"
#include "machine/failure.h"
#include "machine/front_end.h"

// Builds the table of games and binds a chosen row to the shared record through which the rest of
// the program reaches the machine-specific functions. Small compile-time helpers expand each short
// table line into a full row, so a line names just what differs from its family. At start-up a
// name is turned into a row number by find_game, and setup_driver copies that row's functions into
// the record. The record must be allocated before binding, because setup_driver writes through
// this pointer, which starts null.
Driver *driver = nullptr;

Failure start_failure;

// Null until setup_driver runs; afterwards it points into gameList, which has static storage, so
// it stays valid for the rest of the run.
static const GameEntry *bound_game = nullptr;

namespace {

// Wrapping the array in a struct lets a whole pattern be a named constant and a default argument.
struct Inputs {
    // The length has to agree with the inputs array of GameEntry and with the copy loop in
    // make_row. The patterns list 14 values, so elements 14 to 21 are zero.
    uint8_t b[22];
};

// Input configuration bytes, read by index by the board's input ports: coin mask [1], fire [2],
// player-one start [6], player-two start [7], the direction bits [8] and [9], the tilt value
// of port 2 [12] and the extra bit of port 4 [13].
constexpr Inputs kPatternA = {{0, 0x01, 0x10, 0, 0, 0, 0x04, 0x02, 0x20, 0x40, 0, 0, 0x04, 0x08}};
// The same with [12] and [13] cleared.
constexpr Inputs kPatternB = {{0, 0x01, 0x10, 0, 0, 0, 0x04, 0x02, 0x20, 0x40, 0, 0, 0, 0}};

constexpr GameEntry make_row(const char *name, const RomEntry *roms, int (*init)(const RomEntry *),
                             void (*start)(), void (*shutdown)(), uint16_t (*interrupt)(),
                             uint8_t (*doin)(uint8_t), void (*doout)(uint8_t, uint8_t),
                             uint8_t (*rdmem)(uint16_t), void (*wrmem)(uint16_t, uint8_t),
                             void (*nmi)(), const Inputs &in)
{
    // The values are matched to GameEntry's fields by position. Neighbours such as start and
    // shutdown, or nmi, save and load, share one type, so swapping two of them would still compile
    // and bind the wrong function. Every row gets the same save and load functions and a size of
    // 256 by 256.
    GameEntry e{name,  roms,  init,  start,   shutdown, interrupt, doin, doout, rdmem, wrmem, nmi,
                save_state_invaders, load_state_invaders, 256, 256, {}};
    // A C++ array member cannot be initialised from another array, so inputs starts zeroed by the
    // empty braces above and is filled one element at a time.
    for (int i = 0; i < 22; i++)
        e.inputs[i] = in.b[i];
    return e;
}

// A row of the 8080 board driver.
constexpr GameEntry board_row(const char *name, const RomEntry *roms,
                              void (*wrmem)(uint16_t, uint8_t) = wrmem_invaders,
                              const Inputs &in = kPatternA)
{
    // Only the name, the ROM list, the memory write and the inputs can vary between these rows.
    // Because wrmem comes before the inputs, a row that wants other inputs has to spell out
    // wrmem_invaders too, as schaser does to reach kPatternB.
    return make_row(name, roms, init_invaders, start_invaders, shutdown_invaders,
                    interrupt_invaders, doin_invaders, doout_invaders, rdmem_invaders, wrmem,
                    NMI_invaders, in);
}

// A paddle game: its own operations, except the board's state operations in save and load.
constexpr GameEntry paddle_row(const char *name, const RomEntry *roms, int (*init)(const RomEntry *),
                               void (*start)(), void (*shutdown)(), uint16_t (*interrupt)(),
                               uint8_t (*doin)(uint8_t), void (*doout)(uint8_t, uint8_t),
                               uint8_t (*rdmem)(uint16_t), void (*wrmem)(uint16_t, uint8_t),
                               void (*nmi)())
{
    // There is no inputs parameter here, so each paddle game carries kPatternA.
    return make_row(name, roms, init, start, shutdown, interrupt, doin, doout, rdmem, wrmem, nmi,
                    kPatternA);
}

}  // namespace

// A row's position is its number: find_game returns it and setup_driver takes it, so "ace" is 0
// and "pong" is 1. Names should be unique, since the search stops at the first match and a later
// duplicate could not be found by name.
const GameEntry gameList[] = {
    board_row("ace", aceRom),
    paddle_row("pong", pongRom, init_pong, start_pong, shutdown_pong, interrupt_pong,
               doin_pong, doout_pong, rdmem_pong, wrmem_pong, NMI_pong),
    paddle_row("pongdbls", pongdblsRom, init_pongdbls, start_pongdbls, shutdown_pongdbls, interrupt_pongdbls,
               doin_pongdbls, doout_pongdbls, rdmem_pongdbls, wrmem_pongdbls, NMI_pongdbls),
    paddle_row("hockeytv", hockeytvRom, init_hockeytv, start_hockeytv, shutdown_hockeytv, interrupt_hockeytv,
               doin_hockeytv, doout_hockeytv, rdmem_hockeytv, wrmem_hockeytv, NMI_hockeytv),
    board_row("seawolf", seawolfRom),
    board_row("gunfight", gunfightRom),
    board_row("tornbase", tornbaseRom),
    board_row("maze", mazeRom),
    board_row("boothill", boothillRom),
    board_row("checkmat", checkmatRom),
    board_row("desertgu", desertguRom),
    board_row("dplay", dplayRom),
    board_row("lagunar", lagunarRom),
    board_row("gmissile", gmissileRom),
    board_row("m4", m4Rom),
    board_row("clowns", clownsRom),
    board_row("clowns1", clowns1Rom),
    board_row("einnings", einningsRom),
    board_row("shuffle", shuffleRom),
    board_row("dogpatch", dogpatchRom),
    board_row("spcenctr", spcenctrRom),
    board_row("phantom2", phantom2Rom),
    board_row("bowler", bowlerRom),
    board_row("280zzzap", zzzapRom),
    board_row("blueshrk", blueshrkRom),
    board_row("invad2ct", invad2ctRom),
    board_row("invaddlx", invaddlxRom),
    board_row("sitv", sitvRom),
    board_row("sicv", sicvRom),
    board_row("sisv2", sisv2Rom),
    board_row("sisv", sisvRom),
    board_row("sinvzen", sinvzenRom),
    board_row("spaceat2", spaceat2Rom),
    board_row("spaceatt", spaceattRom),
    board_row("earthinv", earthinvRom),
    board_row("sfeverbw", sfeverbwRom),
    board_row("spacefev", spacefevRom),
    board_row("helifire", helifireRom),
    board_row("helifira", helifiraRom),
    board_row("bandido", bandidoRom),
    board_row("sheriff", sheriffRom),
    board_row("ballbomb", ballbombRom),
    board_row("polaris", polarisRom),
    board_row("polarisa", polarisaRom),
    board_row("schasrcv", schasrcvRom),
    board_row("invadpt2", invadpt2Rom),
    board_row("desterth", desterthRom),
    board_row("grescue", grescueRom),
    board_row("lrescue", lrescueRom),
    board_row("starw", starwRom),
    board_row("galxwars", galxwarsRom),
    board_row("galxwar2", galxwar2Rom),
    board_row("galxwart", galxwartRom),
    board_row("sinvemag", sinvemagRom),
    board_row("alieninv", alieninvRom),
    board_row("spceking", spcekingRom),
    board_row("spcewars", spcewarsRom),
    board_row("spcewr3", spcewr3Rom),
    board_row("invader1", invader1Rom),
    board_row("jspecter", jspecterRom),
    board_row("jspectr2", jspectr2Rom),
    board_row("cosmicmo", cosmicmoRom),
    board_row("superinv", superinvRom),
    board_row("sstrangr", sstrangrRom),
    board_row("sstrngr2", sstrngr2Rom),
    board_row("moonbase", moonbaseRom),
    board_row("spcewar1", spcewar1Rom),
    board_row("rollingc", rollingcRom),
    board_row("solfight", solfightRom),
    board_row("spaceph", spacephRom),
    board_row("invaders", invadersRom),
    board_row("yosakdon", yosakdonRom),
    board_row("lupin3", lupin3Rom, wrmem_lupin3),
    board_row("spckavrel", spckavrelRom),
    board_row("ozmawars", ozmawarsRom),
    board_row("ozmawar2", ozmawar2Rom),
    board_row("schaser", schaserRom, wrmem_invaders, kPatternB),
    board_row("kavrel", kavrelRom),
};
// Derived from the array, so adding a row needs no other change. It has to be computed here,
// because the header declares gameList without a size.
const int gameCount = sizeof gameList / sizeof gameList[0];

// The row must lie between 0 and gameCount - 1, as it is used unchecked; a caller has to rule out
// find_game's -1 first.
void setup_driver(int row)
{
    const GameEntry &g = gameList[row];
    bound_game = &g;
    // The timer calls the row's nmi directly, never through the record, so it may start
    // before the record is filled.
    front_end.start_ticks(g.nmi);
    // Fields are assigned by name because the row and the record order them differently. Binding
    // overwrites these pointers, so a replacement such as the frame benchmark's own wrmem has to
    // be installed afterwards.
    driver->init = g.init;
    driver->start = g.start;
    driver->shutdown = g.shutdown;
    driver->doin = g.doin;
    driver->doout = g.doout;
    driver->rdmem = g.rdmem;
    driver->wrmem = g.wrmem;
    // Rows have no patch field, so the hook is cleared explicitly.
    driver->patch = nullptr;
    driver->interrupt = g.interrupt;
    driver->nmi = g.nmi;
    driver->save = g.save;
    driver->load = g.load;
}

const char *bound_game_name()
{
    // The pointer is the row's own name, not a copy, so the caller must not free it.
    return bound_game ? bound_game->name : nullptr;
}

int find_game(std::string_view name)
{
    // Comparing a string_view checks length as well as letters, so "pon" does not match "pong",
    // and an empty name matches no row.
    for (int i = 0; i < gameCount; i++)
        if (name == gameList[i].name)
            return i;
    return -1;
}
