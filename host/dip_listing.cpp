/*
 * Builds the listing as one string in two passes over the game's settings: the first finds each
 * column's widest cell, the second pads the cells to those widths. Both passes take their text
 * from the same calls, so a change to a cell's text must be made in both or the columns drift.
 */
#include "host/dip_listing.h"

#include <algorithm>

namespace {

// The values of `dip`, a mode marked with a star: "none 2000 3000 selftest*".
std::string values_of(const Dip &dip)
{
    std::string s;
    for (const DipValue &v : dip.values) {
        if (!s.empty())
            s += ' ';
        s += v.shown;
        if (v.mode)
            s += '*';
    }
    return s;
}

// Text already at or over `width` comes back uncut; the test also keeps the unsigned subtraction
// from wrapping.
std::string padded(std::string s, size_t width)
{
    if (s.size() < width)
        s.append(width - s.size(), ' ');
    return s;
}

}  // namespace

std::string dip_listing(std::string_view game, const std::vector<DipChoice> &chosen, bool on_own_board)
{
    const GameDips *g = dips_of(game);
    if (!g)
        return std::string(game) + " has no operator settings.\r\n";

    std::string out = "Operator settings of " + std::string(game) + " (-dip NAME=VALUE[,NAME=VALUE...]):\r\n";
    if (g->own_board && !on_own_board)
        out += "(they are read on the game's own board: with -board)\r\n";
    // The starting widths are the headings' own lengths ("name" 4, "in force" 8); values reading
    // "none 2000 3000 selftest*" widen theirs from 6 to 24.
    size_t name_width = 4, values_width = 6, default_width = 7, force_width = 8;
    for (const Dip &d : g->dips) {
        name_width = std::max(name_width, std::string(d.name).size());
        values_width = std::max(values_width, values_of(d).size());
        default_width = std::max(default_width, std::string(dip_today(d).shown).size());
        force_width = std::max(force_width, std::string(dip_in_force(d, chosen).shown).size());
    }
    out += "  " + padded("name", name_width) + "  " + padded("values", values_width) + "  " +
           padded("default", default_width) + "  " + padded("in force", force_width) + "  what\r\n";
    bool modes = false;
    for (const Dip &d : g->dips) {
        // `what` comes last, so it needs no width.
        std::string line = "  " + padded(d.name, name_width) + "  " + padded(values_of(d), values_width) + "  " +
                           padded(dip_today(d).shown, default_width) + "  " +
                           padded(dip_in_force(d, chosen).shown, force_width) + "  " + d.what;
        out += line + "\r\n";
        // One starred value in any setting is enough for the single footnote below.
        for (const DipValue &v : d.values)
            modes = modes || v.mode;
    }
    if (modes)
        out += "* a test or service mode the operator can choose, not a way to play\r\n";
    return out;
}
