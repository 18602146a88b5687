// Choosing the games' operator settings and putting them in force (their rows are in
// boards_dips.cpp).
#include "drivers/8080bw/dips.h"

#include <bit>

// The match is exact, case included. The pointer returned is to the table's own row, and choices
// are later compared by such addresses, so rows must not be copied.
const GameDips *dips_of(std::string_view game)
{
    for (const GameDips &g : gameDips)
        if (game == g.game)
            return &g;
    return nullptr;
}

// A setting's list of values must not be empty, since the fallback takes its first entry.
const DipValue &dip_today(const Dip &dip)
{
    for (const DipValue &v : dip.values)
        if (v.field == dip.today)
            return v;
    return dip.values[0];  // never: every setting's today is one of its values
}

namespace {

std::string joined(std::span<const DipValue> values)
{
    std::string s;
    // The last pair is joined by "or" and the earlier ones by commas: 3, 4, 5 gives "3, 4 or 5",
    // and a single value stands alone.
    for (size_t i = 0; i < values.size(); i++)
        s += (i == 0 ? "" : i + 1 == values.size() ? " or " : ", ") + std::string(values[i].shown);
    return s;
}

std::string names(const GameDips &g)
{
    std::string s;
    for (size_t i = 0; i < g.dips.size(); i++)
        s += (i == 0 ? "" : i + 1 == g.dips.size() ? " and " : ", ") + std::string(g.dips[i].name);
    return s;
}

// A name or value for a message: printable ASCII, the rest as '?', at most 40 characters.
std::string shown(std::string_view s)
{
    std::string out;
    for (char c : s.substr(0, 40))
        out += c >= 0x20 && c < 0x7F ? c : '?';
    return s.size() > 40 ? out + "..." : out;
}

}  // namespace

// Each item joins `choices` as soon as it passes its checks, so when a later item fails the
// earlier ones are already in the list.
std::string read_dips(std::string_view game, std::string_view text, std::vector<DipChoice> &choices)
{
    const GameDips *g = dips_of(game);
    if (!g)
        return std::string(shown(game)) + " has no operator settings";
    // The example in the message uses the first setting and its last value, so a game's row needs
    // at least one setting, and that setting at least one value.
    if (text.empty())
        return "operator settings are written NAME=VALUE, as in " + std::string(g->dips[0].name) + "=" +
               g->dips[0].values.back().shown + "; " + std::string(game) + " has " + names(*g);
    while (true) {
        // With no comma left, `comma` is npos and substr takes the whole rest. A trailing comma
        // leaves an empty item for the next turn, which is refused as malformed.
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const size_t equals = item.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return "operator settings are written NAME=VALUE[,NAME=VALUE...], not '" + shown(item) + "'; " +
                   std::string(game) + " has " + names(*g);
        // Only the first '=' divides the item: "a=b=c" is the name "a" and the value "b=c".
        const std::string_view name = item.substr(0, equals), value = item.substr(equals + 1);
        const Dip *dip = nullptr;
        for (const Dip &d : g->dips)
            if (name == d.name)
                dip = &d;
        if (!dip)
            return std::string(game) + " has no setting '" + shown(name) + "': its settings are " + names(*g);
        const DipValue *chosen = nullptr;
        for (const DipValue &v : dip->values)
            if (value == v.shown)
                chosen = &v;
        if (!chosen)
            return "the setting " + std::string(dip->name) + " of " + std::string(game) + " cannot be '" + shown(value) +
                   "': it can be " + joined(dip->values);
        bool known = false;
        // Settings and values are compared by address, as both point into the game's table.
        // Repeating the same pair is accepted but not stored twice.
        for (const DipChoice &c : choices) {
            if (c.dip != dip)
                continue;
            if (c.value != chosen)
                return "the setting " + std::string(dip->name) + " is given twice with different values: " + c.value->shown + " and " +
                       chosen->shown;
            known = true;
        }
        if (!known)
            choices.push_back({dip, chosen});
        if (comma == std::string_view::npos)
            return "";
        text.remove_prefix(comma + 1);
    }
}

std::string dips_text(const std::vector<DipChoice> &choices)
{
    std::string s;
    for (const DipChoice &c : choices)
    {
        if (!s.empty())
            s += ',';
        s.append(c.dip->name).append("=").append(c.value->shown);
    }
    return s;
}

// `dip` must be the table's row itself, since a copy with equal contents would match no choice.
const DipValue &dip_in_force(const Dip &dip, const std::vector<DipChoice> &choices)
{
    for (const DipChoice &c : choices)
        if (c.dip == &dip)
            return *c.value;
    return dip_today(dip);
}

// Both arrays start at zero, so with_dips returns a port's value unchanged until bind_dips runs.
uint8_t dip_masks[kDipPorts];
uint8_t dip_bits[kDipPorts];

namespace {
bool bound = false;
}

void bind_dips(const std::vector<DipChoice> &choices)
{
    // Clearing every port first keeps the settings of an earlier call from lingering.
    for (unsigned p = 0; p < kDipPorts; p++)
        dip_masks[p] = dip_bits[p] = 0;
    for (const DipChoice &c : choices) {
        // The field's value is moved up to the mask's lowest bit: with mask 0x30, `low` is 4, and
        // field 2 becomes 0x20.
        const unsigned low = static_cast<unsigned>(std::countr_zero(c.dip->mask));
        dip_masks[c.dip->port] |= c.dip->mask;
        // The field's old bits are cleared before the new ones go in, so other settings on the
        // same port keep theirs. The port must be below kDipPorts.
        dip_bits[c.dip->port] = static_cast<uint8_t>((dip_bits[c.dip->port] & ~c.dip->mask) |
                                                     ((c.value->field << low) & c.dip->mask));
    }
    // This is true even when each chosen value equals the one at rest.
    bound = !choices.empty();
}

bool dips_bound()
{
    return bound;
}

// A game without settings gives "" here; read_dips is what refuses it.
std::string dips_board_problem(std::string_view game, bool on_own_board)
{
    const GameDips *g = dips_of(game);
    if (!g || !g->own_board || on_own_board)
        return "";
    return std::string(game) + "'s settings are those of its own board: it needs -board";
}
