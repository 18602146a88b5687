/*
 * Tells for each game of the table whether its images can be found, without loading them:
 * list_games builds one KeptFiles and passes it to listing_line for every game, which probes each
 * distinct file and sums up the results in a phrase.
 */
#include "catalogue/listing.h"

#include <cstdio>
#include <set>
#include <string>

#include "catalogue/driver.h"
#include "catalogue/roms.h"
#include "drivers/8080bw/boards.h"
#include "catalogue/files.h"

std::string listing_line(const GameEntry &game, KeptFiles &roms, bool board)
{
    const int count = game.roms[0].count;
    if (count == 0)
        return "built in";

    // A list may load one file at several places: each file counts once.
    std::set<std::string> seen;
    int files = 0, missing = 0;
    std::string first_missing, broken;
    for (int i = 0; i < count; i++) {
        const std::string file = game.roms[i].filename;
        if (!seen.insert(file).second)
            continue;
        files++;
        const FileContents c = roms.probe(file);
        if (c.status == FileStatus::bad_archive && broken.empty())
            broken = c.problem;
        if (c.status != FileStatus::found) {
            missing++;
            if (first_missing.empty())
                first_missing = name_for_message(file) + (c.status == FileStatus::unreadable ? " (unreadable)" : "");
        }
    }

    std::string line;
    // A broken archive outranks the missing count, although its files were counted as missing too.
    if (!broken.empty())
        line = "cannot read " + broken;
    else if (missing > 0)
        line = "missing " + std::to_string(missing) + " of " + std::to_string(files) + ": " + first_missing;
    else
        line = "ready";
    if (board && board_of(game.name))
        line += "; on its own board";
    return line;
}

void list_games(bool board)
{
    // Sharing one object keeps each archive open across games, so one that several lists borrow
    // from is opened once.
    KeptFiles roms(rom_folders);
    for (int i = 0; i < gameCount; i++)
        printf("%-10s %s\r\n", gameList[i].name, listing_line(gameList[i], roms, board).c_str());
    fflush(stdout);
}
