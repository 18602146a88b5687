// "kavrel -list": every game of the catalogue and whether the ROM images under roms/ let it run.
#pragma once

#include <string>

struct GameEntry;
class KeptFiles;

// What one game's line says after its name: "built in" for a game that needs no ROM images,
// "ready" when every image of its list is found (loose, in another letter case or in its zip
// archive, as the loader looks for them), "missing N of M: first/missing" (N of its M distinct
// files), or "cannot read " and the problem of an archive that cannot be read. With `board`, a
// game that has a board of its own adds "; on its own board". Reads no image further than
// needed to know it can be read.
std::string listing_line(const GameEntry &game, KeptFiles &roms, bool board);

// Prints every game in table order, one line each: its short name, then its listing_line.
void list_games(bool board);
