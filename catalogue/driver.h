// The driver record: every piece of machine-specific code is reached through it, so the host
// shell and the Z80 core never name a game. The game table binds one row to it at start-up.
#pragma once

#include <cstdint>
#include <string_view>

struct Z80Regs;
struct RomEntry;

struct Driver {
    int (*init)(const RomEntry *roms);
    void (*start)();
    void (*shutdown)();
    uint8_t (*doin)(uint8_t port);
    void (*doout)(uint8_t port, uint8_t value);
    uint8_t (*rdmem)(uint16_t address);
    void (*wrmem)(uint16_t address, uint8_t value);
    void (*patch)(Z80Regs *regs);  // optional hook for ED FE; no game supplies one
    uint16_t (*interrupt)();
    void (*nmi)();
    void (*save)();
    void (*load)();
    uint8_t inputs[22];
};

// One row of the game table. Note the operation order differs from the record's: interrupt
// comes right after shutdown here.
struct GameEntry {
    const char *name;
    const RomEntry *roms;
    int (*init)(const RomEntry *roms);
    void (*start)();
    void (*shutdown)();
    uint16_t (*interrupt)();
    uint8_t (*doin)(uint8_t port);
    void (*doout)(uint8_t port, uint8_t value);
    uint8_t (*rdmem)(uint16_t address);
    void (*wrmem)(uint16_t address, uint8_t value);
    void (*nmi)();
    void (*save)();
    void (*load)();
    int width;
    int height;
    uint8_t inputs[22];
};

extern Driver *driver;

// What init returns besides 0 (started) and 1 (failed, having said why): the loading was given
// up because the program is asked to end.
constexpr int kInitGivenUp = 2;

extern const GameEntry gameList[];
extern const int gameCount;

// The row of the game table named `name`, matched as the lookup matches argv[1]: the whole name
// in its letter case. -1 when no game has that name.
int find_game(std::string_view name);

// Binds gameList[row] to the driver record and the host timer.
void setup_driver(int row);

// The short name of the bound game ("invaders"), or nullptr before setup_driver.
const char *bound_game_name();
