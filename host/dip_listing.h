// "kavrel GAME -dips": the game's operator settings (drivers/8080bw/dips.h), one line each with
// its values, its default and the value in force, with the settings files applied.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "drivers/8080bw/dips.h"

// The listing's lines (each ending in CR LF) for `game`, with `chosen` in force. A game whose
// settings are its own board's says so when it does not run there (`on_own_board` false); a
// game without settings says that in one line.
std::string dip_listing(std::string_view game, const std::vector<DipChoice> &chosen, bool on_own_board);
