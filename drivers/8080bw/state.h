// One slot of saved machine state in "kavrel.sav": memory 0x2000-0x3FFF (work RAM and the first
// 7 KiB of video memory), the 26 bytes of the processor's register file, 36 reserved bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cpu/z80/z80.h"

constexpr int kStateMemory = 8192;
constexpr int kStateReserved = 36;
constexpr int kStateFileSize = kStateMemory + 26 + kStateReserved;  // 8254

struct StateRecord {
    uint8_t *ram;                   // the memory image; its length is passed beside the record
    Z80Regs regs;
    uint8_t extra[kStateReserved];  // reserved: the short name of the game that saved the
                                    // state, NUL-padded; all zeros in files from before that
                                    // (of the common board only)
};

// Writes "kavrel.sav" as a whole or not at all (host/savefile.h): the state goes into a new
// file beside it, which replaces it only once every byte is written and flushed. Returns 0 when
// written; 1 when not, after a line saying why (at most one a second), with any previous
// "kavrel.sav" untouched.
int save_state(const StateRecord *record, int length);

// Reads "kavrel.sav" into a new record (free it with free_state). Returns none when there is no
// such file (silently), or when it is not a regular file of exactly the state's size or cannot
// be read (with a line saying why, at most one a second). Never waits on the file: a FIFO or a
// device of that name is refused at once.
StateRecord *load_state(int length);

void free_state(StateRecord *record);

// The board driver's save and load operations (keys F5 and F6). The load takes only a state
// whose reserved block names the bound game or, on the common board, is all zeros; any other
// it refuses with a line. On a game's own board it also refuses, with a line, a part of the
// board's that holds a value out of its range (8080bw.h). After a load the whole picture is
// drawn again from the loaded video memory.
void save_state_invaders();
void load_state_invaders();

// The bytes save_state_invaders writes, and their number for the bound game and board.
std::vector<uint8_t> state_bytes();
size_t state_size();
// Where loaded state bytes come from: the state file (F6), or a buffer a front end hands over.
enum class StateFrom { file, buffer };
// The work of load_state_invaders on the bytes of a state of state_size(): false, with nothing
// changed, when it refuses them, with a line saying why: the line load_state_invaders shows
// for the file, and the same reason naming no file for a buffer.
bool load_state_bytes(const std::vector<uint8_t> &bytes, StateFrom from);
