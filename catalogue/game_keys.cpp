/*
 * Looks a game up in gameList and collects the key codes it reads, telling the three paddle games
 * apart by comparing the entry's init function. Other games get board keys: the common set, or
 * with own_board those of the game's own board when that board does not use the common ports. An
 * unknown name returns with found false and no keys.
 */
#include "catalogue/game_keys.h"

#include <string>

#include "catalogue/driver.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/boards.h"
#include "games/hockeytv.h"
#include "games/pong.h"
#include "games/pongdbls.h"
#include "machine/keys.h"

GameKeys keys_read_by(std::string_view game, bool own_board)
{
    GameKeys g;
    const int row = find_game(game);
    if (row < 0)
        return g;
    g.found = true;
    const GameEntry &e = gameList[row];
    // A paddle game's paddles, each side's up key before its down key, then the start key and
    // the key typed to end a match.
    auto paddles = [&g](std::initializer_list<const int *> ups, std::initializer_list<const int *> downs) {
        g.paddle = true;
        for (int side = 0; side < 2; side++) {
            auto up = ups.begin();
            auto down = downs.begin();
            // Only ups is tested for its end, so both lists must be equally long. For pongdbls,
            // side 0 gives upkey2, downkey2, upkey4, downkey4.
            for (; up != ups.end(); ++up, ++down) {
                g.keys.push_back((*up)[side]);
                g.keys.push_back((*down)[side]);
            }
        }
        g.keys.push_back(kKey1);
        g.keys.push_back(kKeyEscape);
    };
    if (e.init == init_pong) {
        paddles({pong::upkey}, {pong::downkey});
    } else if (e.init == init_pongdbls) {
        paddles({pongdbls::upkey2, pongdbls::upkey4}, {pongdbls::downkey2, pongdbls::downkey4});
    } else if (e.init == init_hockeytv) {
        paddles({hockeytv::upkey3}, {hockeytv::downkey3});
    } else {
        const std::string name(game);
        const BoardKind *kind = own_board ? board_of(name.c_str()) : nullptr;
        if (kind && !kind->common_ports) {
            g.keys = board_keys(*kind);
        } else {
            const std::span<const int> common = common_board_keys();
            g.keys.assign(common.begin(), common.end());
        }
    }
    return g;
}
