// The games' operator settings as data, beside the boards' table: the settings of each game
// that has them (dips.cpp reads and applies them). The facts were found by tracing the games'
// own programs: each setting was run with its bits changed and its effect read back from the
// program's memory or its screen ("code": read from the program only). Ports are IN n.
#include "drivers/8080bw/dips.h"

#include <bit>

namespace {

// ---- Values shared by several games -------------------------------------------------------

constexpr DipValue kLives3to6[] = {{"3", 0}, {"4", 1}, {"5", 2}, {"6", 3}};
constexpr DipValue kOnOff[] = {{"off", 0}, {"on", 1}};
// A coin-information text in the attract mode: shown at 0.
constexpr DipValue kShownHidden[] = {{"on", 0}, {"off", 1}};
// Credits for one player and for two: 0 = 1/2, 1 = 1/1, 2 = 2/4, 3 = 2/2.
constexpr DipValue kPrice1p2p[] = {{"1/2", 0}, {"1/1", 1}, {"2/4", 2}, {"2/2", 3}};
// Coins for credits: 0 = 1 coin 1 credit, 1 = 1 coin 2 credits, 2 = 2 coins 1 credit, 3 = 2 coins 3 credits.
constexpr DipValue kCoinage1c2c[] = {{"1c1c", 0}, {"1c2c", 1}, {"2c1c", 2}, {"2c3c", 3}};
// Steps of 15 seconds from 45, while the table below takes steps of 10 from 60. Both end at 90,
// but they are not interchangeable: field 2 is 75 here and 80 there.
constexpr DipValue kTime45to90[] = {{"45", 0}, {"60", 1}, {"75", 2}, {"90", 3}};
constexpr DipValue kTime60to90[] = {{"60", 0}, {"70", 1}, {"80", 2}, {"90", 3}};
constexpr DipValue kCredits1or2[] = {{"1", 0}, {"2", 1}};

// The 0 before the value table is today's field, the value in force when nothing is changed, so
// this is three lives. Fields 0 to 3 fill mask 0x03, and the number of lives is the field plus 3.
constexpr Dip kLives{"lives", "lives at the start", 2, 0x03, 0, kLives3to6};
// Value tables hold the field as counted from the mask's lowest bit, not as port bits: "off" is
// field 1, which under mask 0x80 is bit 7 set, 0x80 on the port.
constexpr Dip kCoinInfo{"coininfo", "coin information in the attract mode", 2, 0x80, 0, kShownHidden};

// ---- The common board's games ---------------------------------------------------------------

constexpr DipValue kBonus1500or1000[] = {{"1500", 0}, {"1000", 1}};
// The same bits and values as kLives; only the description differs, because these games call a
// life a base.
constexpr Dip kBases{"lives", "bases at the start", 2, 0x03, 0, kLives3to6};
// The set bit gives the lower score: b3 clear is 1500, b3 set is 1000.
constexpr Dip kExtraBase{"bonus", "an extra base at this score", 2, 0x08, 0, kBonus1500or1000};

// invaders, invader1, sicv, jspectr2
constexpr Dip kInvaders[] = {kBases, kExtraBase, kCoinInfo};

// Here the second value makes a credit dearer; kCoinage1c1cOr1c2c further down gives the same
// field the opposite effect, so check which one a game needs before sharing it.
constexpr DipValue kCoinage1c1cOr2c1c[] = {{"1c1c", 0}, {"2c1c", 1}};
constexpr DipValue kDifficulty[] = {{"normal", 0}, {"hard", 1}};
// b7 of IN 2 is the coinage here, where kInvaders has the coin information. kCoinInfo therefore
// cannot join this list: two settings of one game sharing a bit fail dips_sound.
constexpr Dip kSpaceat2[] = {
    kBases,
    kExtraBase,
    {"coinage", "coins per credit, with its attract text", 2, 0x80, 0, kCoinage1c1cOr2c1c},
    {"difficulty", "hard: faster invader shots from the first rack", 0, 0x04, 0, kDifficulty},
};

// Read at a one-player start; each game has a high score of its own. IN 1 b7 rests at 1.
constexpr DipValue kGameAB[] = {{"a", 0}, {"b", 1}};
// Today's field is 1, not 0, because b7 of IN 1 rests set; the game as it stands is therefore game
// B.
constexpr Dip kJspecter[] = {
    kBases,
    kExtraBase,
    {"game", "game A or game B", 1, 0x80, 1, kGameAB},
};

constexpr DipValue kLives3or4[] = {{"3", 0}, {"4", 1}};
constexpr DipValue kPresetMode[] = {{"game", 0}, {"preset", 1, true}};
// The lives field is a single bit here, so it cannot use kLives3to6: fields 2 and 3 would not fit
// mask 0x01. b3 selects the mode instead of the extra base's score.
constexpr Dip kInvadpt2[] = {
    {"lives", "bases at the start", 2, 0x01, 0, kLives3or4},
    kCoinInfo,
    {"mode", "preset: before each game the operator picks the starting wave (2P start), fire starts", 2, 0x08, 0,
     kPresetMode},
};

constexpr Dip kLrescue[] = {{"lives", "ships at the start", 2, 0x03, 0, kLives3to6}};
constexpr Dip kBallbomb[] = {kLives};

constexpr DipValue kEnglishJapanese[] = {{"english", 0}, {"japanese", 1}};
constexpr DipValue kMusic[] = {{"on", 0}, {"off", 1}};
// The music bit is on IN 0 while the other two settings are on IN 2. Its sense is inverted: b1
// clear plays the music, b1 set (0x02) turns it off.
constexpr Dip kLupin3[] = {
    kLives,
    {"language", "the title's language", 2, 0x10, 0, kEnglishJapanese},
    {"music", "the music", 0, 0x02, 0, kMusic},
};

constexpr DipValue kBonus1000or1500[] = {{"1000", 0}, {"1500", 1}};
// The same bit as kExtraBase with the scores the other way round: b3 clear is 1000 here and 1500
// there, so that setting cannot be reused.
constexpr Dip kYosakdon[] = {
    kLives,
    {"bonus", "an extra life at this score", 2, 0x08, 0, kBonus1000or1500},
};

// ---- Own boards -----------------------------------------------------------------------------

// IN 2 b3 stays 1: the text faces player one.
constexpr DipValue kBonus2000or1500[] = {{"2000", 0}, {"1500", 1}};
constexpr Dip kInvad2ct[] = {
    {"price", "credits for one player / two players", 2, 0x03, 0, kPrice1p2p},
    {"bonus", "an extra base at this score", 2, 0x80, 0, kBonus2000or1500},
};

// b4 resets the high score while it is on: a momentary action, not offered.
constexpr DipValue kSeawolfTime[] = {{"61", 0}, {"71", 1}, {"81", 2}, {"91", 3}};
// Fields 1 and 2 are swapped against kCoinage1c2c: field 1 is 2c1c here and 1c2c there. Using the
// other table would still compile but would show the wrong price.
constexpr DipValue kSeawolfCoinage[] = {{"1c1c", 0}, {"2c1c", 1}, {"1c2c", 2}, {"2c3c", 3}};
// A three-bit field with all eight values in use. Fields 1 to 6 stand for (field + 1) x 1000
// points, so 3 is 4000; field 7, all of mask 0xE0 set, is the self-test.
constexpr DipValue kSeawolfExtend[] = {{"none", 0}, {"2000", 1}, {"3000", 2}, {"4000", 3},
                                       {"5000", 4}, {"6000", 5}, {"7000", 6}, {"selftest", 7, true}};
// The masks 0xC0 and 0xE0 overlap without a clash, since the time is on IN 1 and the extension on
// IN 2; bits are compared only within one port.
constexpr Dip kSeawolf[] = {
    {"time", "game time, seconds", 1, 0xC0, 0, kSeawolfTime},
    {"coinage", "coins per credit", 2, 0x0C, 0, kSeawolfCoinage},
    {"extend", "20 seconds more at this score (selftest: the self-test at power-on)", 2, 0xE0, 0, kSeawolfExtend},
};

// Coins per batch 1 + b0-b1, credits per batch 1 + b2-b3.
constexpr DipValue kGunfightCoinage[] = {
    {"1c1c", 0x0}, {"2c1c", 0x1}, {"3c1c", 0x2}, {"4c1c", 0x3}, {"1c2c", 0x4}, {"2c2c", 0x5},
    {"3c2c", 0x6}, {"4c2c", 0x7}, {"1c3c", 0x8}, {"2c3c", 0x9}, {"3c3c", 0xA}, {"4c3c", 0xB},
    {"1c4c", 0xC}, {"2c4c", 0xD}, {"3c4c", 0xE}, {"4c4c", 0xF},
};
// For the coinage, field 0x6 has b0-b1 = 2 and b2-b3 = 1, which is 3 coins for 2 credits, "3c2c".
// For the time, field 2 under mask 0x30 is 0x20 on the port, 80 seconds.
constexpr Dip kGunfight[] = {
    {"coinage", "coins per batch of credits", 2, 0x0F, 0, kGunfightCoinage},
    {"time", "game time, seconds", 2, 0x30, 0, kTime60to90},
};

// The value names the first of three scores: 3000 gives bonuses at 3000, 6000 and 12000.
constexpr DipValue kSpcenctrBonus[] = {{"2000", 0}, {"3000", 1}, {"4000", 2}, {"5000", 3}};
constexpr DipValue kSpcenctrCoinage[] = {{"1c1c", 0}, {"2c1c", 1}, {"1c3c", 2}, {"2c3c", 3}};
constexpr DipValue kSpcenctrMode[] = {
    {"game", 0}, {"test", 1, true}, {"crosshatch", 2, true}, {"nobonus", 3}};
// Four two-bit fields take up all eight bits of IN 2, so there is no room for another setting on
// this port.
constexpr Dip kSpcenctr[] = {
    {"bonus", "bonuses at this score, twice it and four times it", 2, 0x03, 0, kSpcenctrBonus},
    {"coinage", "coins per credit", 2, 0x0C, 0, kSpcenctrCoinage},
    {"mode", "test: ROM and RAM test; crosshatch: a crosshatch screen; nobonus: the game without bonus", 2, 0x30, 0,
     kSpcenctrMode},
    {"time", "game time, seconds", 2, 0xC0, 0, kTime45to90},
};

// IN 2 b4 stays 1; b0 not offered.
constexpr Dip kM4[] = {
    {"price", "credits per player", 2, 0x02, 0, kCredits1or2},
    {"time", "game time, seconds", 2, 0x0C, 0, kTime60to90},
};

// German is 2 and 3; 2 is offered.
constexpr DipValue kEnglishFrenchGerman[] = {{"english", 0}, {"french", 1}, {"german", 2}};
// The mask covers both language bits although field 3 is not listed. dips_sound accepts a field
// with values left out, provided today's value is among those listed.
constexpr Dip kBowler[] = {
    {"language", "the language", 2, 0x03, 0, kEnglishFrenchGerman},
    {"price", "credits per player", 2, 0x10, 0, kCredits1or2},
};

constexpr DipValue kLagunarExtendAt[] = {{"350", 0}, {"400", 1}, {"450", 2}, {"500", 3}};
constexpr DipValue kLagunarMode[] = {
    {"game", 0}, {"ramtest", 1, true}, {"controltest", 2, true}, {"noextend", 3}};
constexpr Dip kLagunar[] = {
    {"coinage", "coins per credit", 2, 0x03, 0, kCoinage1c2c},
    {"time", "game time, seconds (the extended time is half of it: 22, 30, 37, 45)", 2, 0x0C, 0, kTime45to90},
    {"extend", "extended time at this distance, miles", 2, 0x30, 0, kLagunarExtendAt},
    {"mode", "ramtest, controltest: test screens; noextend: the game without extended time", 2, 0xC0, 0,
     kLagunarMode},
};

constexpr DipValue kLives2to5[] = {{"2", 0}, {"3", 1}, {"4", 2}, {"5", 3}};
constexpr DipValue kBonus3000or5000[] = {{"3000", 0}, {"5000", 1}};
constexpr DipValue kCoinage1c1cOr1c2c[] = {{"1c1c", 0}, {"1c2c", 1}};
// Field 0 is two ships, unlike the tables that start at three, so today's game begins with two.
constexpr Dip kGalxwars[] = {
    {"lives", "ships at the start", 2, 0x03, 0, kLives2to5},
    {"bonus", "an extra ship at this score", 2, 0x08, 0, kBonus3000or5000},
    {"coinage", "coins per credit", 2, 0x80, 0, kCoinage1c1cOr1c2c},
};

// b2 changes the enemies' movement, in a way not established: not offered.
constexpr DipValue kEnergy[] = {{"1500", 0}, {"2000", 1}, {"2500", 2}, {"3500", 3}};
constexpr DipValue kDocking[] = {{"1500", 0}, {"1000", 1}};
// Solfight and ozmawars share this setting and the next one; a change here reaches both games.
constexpr Dip kStartEnergy{"energy", "energy at the start", 2, 0x03, 0, kEnergy};
constexpr Dip kDockingEnergy{"docking", "energy added at a docking (code)", 2, 0x08, 0, kDocking};
constexpr Dip kSolfight[] = {
    kStartEnergy,
    kDockingEnergy,
    {"coinage", "coins per credit", 2, 0x80, 0, kCoinage1c1cOr2c1c},
};
// Differs from kSolfight only in the coinage: b7 set means two coins for a credit there, two
// credits for a coin here.
constexpr Dip kOzmawars[] = {
    kStartEnergy,
    kDockingEnergy,
    {"coinage", "coins per credit", 2, 0x80, 0, kCoinage1c1cOr1c2c},
};

constexpr Dip kSchaser[] = {kLives};

// IN 2 rests at 0x01: four cars.
constexpr DipValue kBonus5000or3000[] = {{"5000", 0}, {"3000", 1}};
// Today's field is the resting port value under the mask: 0x01 & 0x03 = 1, which is "4". b3 rests
// at 0, so the extra car comes at 5000.
constexpr Dip kRollingc[] = {
    {"lives", "cars at the start", 2, 0x03, 1, kLives3to6},
    {"bonus", "an extra car at this score", 2, 0x08, 0, kBonus5000or3000},
};

// Listed by field, not by length: 99 seconds is field 2, or 0x08 under mask 0x0C, and field 1 in
// between is not a time at all.
constexpr DipValue kZzzapTime[] = {{"80", 0}, {"selftest", 1, true}, {"99", 2}, {"60", 3}};
constexpr DipValue kZzzapExtendAt[] = {{"2.50", 0}, {"2.00", 1}, {"never", 2}};
constexpr DipValue kFourLanguages[] = {{"english", 0}, {"german", 1}, {"french", 2}, {"spanish", 3}};
constexpr Dip kZzzap[] = {
    {"coinage", "coins per credit", 2, 0x03, 0, kCoinage1c2c},
    {"time", "game time, seconds (extended: half of it; selftest: the self-test)", 2, 0x0C, 0, kZzzapTime},
    {"extend", "extended time at this score", 2, 0x30, 0, kZzzapExtendAt},
    {"language", "the language", 2, 0xC0, 0, kFourLanguages},
};

// IN 2 rests at 0x8B.
constexpr DipValue kReplay[] = {{"none", 0}, {"1400", 1}, {"1800", 2}, {"2200", 3}};
constexpr DipValue kSpeargunTest[] = {{"test", 0, true}, {"game", 1}};
// From the resting 0x8B, b5-b6 are 0, so no free game, and b7 is 1, so the ordinary game. The test
// is the clear bit, which is why today's mode is 1.
constexpr Dip kBlueshrk[] = {
    {"replay", "a free game at this score", 2, 0x60, 0, kReplay},
    {"mode", "test: the speargun test", 2, 0x80, 1, kSpeargunTest},
};

constexpr DipValue kBoothillTime[] = {{"64", 0}, {"74", 1}, {"84", 2}, {"94", 3}};
constexpr Dip kBoothill[] = {
    {"price", "credits for one player / two players", 2, 0x03, 0, kPrice1p2p},
    {"time", "game time, seconds", 2, 0x0C, 0, kBoothillTime},
};

constexpr DipValue kCheckmatPrice[] = {{"1/1/2/2", 0}, {"1/1/1/1", 1}};
constexpr DipValue kRounds[] = {{"2", 0}, {"3", 1}, {"4", 2}, {"5", 3}};
constexpr Dip kCheckmat[] = {
    {"price", "credits for one / two / three / four players", 2, 0x01, 0, kCheckmatPrice},
    {"rounds", "rounds per game", 2, 0x0C, 0, kRounds},
};

// IN 2 b5 stays 1.
constexpr DipValue kDogpatchTime[] = {{"25", 0}, {"20", 1}, {"15", 2}, {"10", 3}};
constexpr DipValue kExtensionLength[] = {{"5", 0}, {"3", 1}};
constexpr DipValue kDogpatchExtendAt[] = {{"275", 0}, {"225", 1}, {"175", 2}, {"150", 3}};
// The price is kPrice1p2p again, two bits higher up: field 2, "2/4", is 0x08 on the port here but
// 0x02 in kBoothill.
constexpr Dip kDogpatch[] = {
    {"time", "game time, units", 2, 0x03, 0, kDogpatchTime},
    {"price", "credits for one player / two players", 2, 0x0C, 0, kPrice1p2p},
    {"extendtime", "the extension's length, units", 2, 0x10, 0, kExtensionLength},
    {"extend", "the extension at this score", 2, 0xC0, 0, kDogpatchExtendAt},
};

// Credits for a one-inning / a three-inning game (two credits: two innings); 4 and 5 repeat 1
// and 3; b3 and b4 not offered.
constexpr DipValue kEinningsPrice[] = {{"1/3", 0}, {"1/2", 1}, {"2/6", 2}, {"2/4", 3}};
// The field is three bits wide although the listed values stop at 3; for all of them b2 is 0.
constexpr Dip kEinnings[] = {
    {"price", "credits for a one-inning / a three-inning game", 2, 0x07, 0, kEinningsPrice},
};

constexpr DipValue kMazeCoinage[] = {{"1c1c", 0}, {"2c1c", 1}, {"1c2c", 2}, {"2c3c", 3}};
constexpr DipValue kMazeTime[] = {{"6", 0}, {"4", 1}};
// Both settings are on IN 1, not IN 2: coinage field 2, "1c2c", is 0x20 there.
constexpr Dip kMaze[] = {
    {"coinage", "coins per credit (2c3c from the code)", 1, 0x30, 0, kMazeCoinage},
    {"time", "two-player game time, minutes", 1, 0x40, 0, kMazeTime},
};

// The time field starts at b1, directly above the price bit: field 3 is 0x06 on the port, 90
// seconds.
constexpr Dip kPhantom2[] = {
    {"price", "credits per game", 2, 0x01, 0, kCredits1or2},
    {"time", "game time, seconds", 2, 0x06, 0, kTime45to90},
};

constexpr DipValue kPoints[] = {{"25", 0}, {"35", 1}, {"40", 2}, {"50", 3}};
constexpr DipValue kShufflePrice[] = {{"1/1", 0}, {"1/2", 1}, {"2/2", 2}, {"2/4", 3}};
constexpr Dip kShuffle[] = {
    {"language", "the language", 2, 0x03, 0, kEnglishFrenchGerman},
    {"points", "points to win (game 2)", 2, 0x0C, 0, kPoints},
    {"price", "credits for one player / two players", 2, 0x30, 0, kShufflePrice},
    {"timelimit", "a time limit", 2, 0x40, 0, kOnOff},
};

// Games with identical settings name the same array, so editing kInvaders changes four games at
// once. The flag is false for the games of the common board's section above and true for those of
// the own boards' section.
constexpr GameDips kGameDips[] = {
    {"invaders", false, kInvaders},   {"invader1", false, kInvaders},  {"sicv", false, kInvaders},
    {"jspectr2", false, kInvaders},   {"spaceat2", false, kSpaceat2},  {"jspecter", false, kJspecter},
    {"invadpt2", false, kInvadpt2},   {"invaddlx", false, kInvadpt2},  {"lrescue", false, kLrescue},
    {"grescue", false, kLrescue},     {"ballbomb", false, kBallbomb},  {"lupin3", false, kLupin3},
    {"yosakdon", false, kYosakdon},   {"invad2ct", true, kInvad2ct},   {"seawolf", true, kSeawolf},
    {"gunfight", true, kGunfight},    {"spcenctr", true, kSpcenctr},   {"m4", true, kM4},
    {"bowler", true, kBowler},        {"lagunar", true, kLagunar},     {"galxwars", true, kGalxwars},
    {"solfight", true, kSolfight},    {"ozmawars", true, kOzmawars},   {"schaser", true, kSchaser},
    {"rollingc", true, kRollingc},    {"280zzzap", true, kZzzap},      {"blueshrk", true, kBlueshrk},
    {"boothill", true, kBoothill},    {"checkmat", true, kCheckmat},   {"dogpatch", true, kDogpatch},
    {"einnings", true, kEinnings},    {"maze", true, kMaze},           {"phantom2", true, kPhantom2},
    {"shuffle", true, kShuffle},
};

// Every setting is one field of a port the board reads, every value fits its field and is
// named once, and today's value is one of them; one game's settings have names of their own and
// share no bit.
constexpr bool same(const char *a, const char *b)
{
    // Stops at the end of a or at the first difference. If b is the shorter, its terminating zero
    // differs from a's character, so neither string is read past its end.
    while (*a && *a == *b)
        a++, b++;
    // Equal only if both stopped on their terminators: "1c1c" and "1c2c" stop at the third
    // character, '1' against '2', and give false.
    return *a == *b;
}

// Walks the whole table and returns false at the first broken rule. It is constexpr so that the
// static_assert below can run it during the build, at no cost to the running program.
constexpr bool dips_sound()
{
    for (const GameDips &g : kGameDips) {
        for (size_t i = 0; i < g.dips.size(); i++) {
            const Dip &d = g.dips[i];
            // A zero mask has no lowest bit to count the field from, so it is refused before the
            // shift below is worked out.
            if (d.port >= kDipPorts || d.mask == 0)
                return false;
            const unsigned low = static_cast<unsigned>(std::countr_zero(d.mask));
            const unsigned field_max = d.mask >> low;
            // A run of ones plus 1 shares no bit with itself: mask 0x30 gives 3, and 3 & 4 is 0. A
            // mask with a gap, such as 0x50, gives 5, and 5 & 6 is 4, so it is refused.
            if ((field_max & (field_max + 1)) != 0)  // not one run of bits
                return false;
            bool today = false;
            for (size_t v = 0; v < d.values.size(); v++) {
                if (d.values[v].field > field_max)
                    return false;
                today = today || d.values[v].field == d.today;
                // Comparing with the earlier values alone covers each pair once and keeps a value
                // from being compared with itself.
                for (size_t w = 0; w < v; w++)
                    if (same(d.values[v].shown, d.values[w].shown) || d.values[v].field == d.values[w].field)
                        return false;
            }
            // This also refuses a setting with an empty value list, since nothing could then have
            // matched.
            if (!today)
                return false;
            // Clashes are sought within one game only; different games may reuse names and bits
            // freely, and do.
            for (size_t j = 0; j < i; j++)
                if (same(d.name, g.dips[j].name) || (d.port == g.dips[j].port && (d.mask & g.dips[j].mask)))
                    return false;
        }
    }
    return true;
}
// A bad row stops the build here. The assertion does not tell which row failed, so look first at
// the one last edited.
static_assert(dips_sound());

}  // namespace

// Defined outside the unnamed namespace so that other files can use the table. The span only
// refers to kGameDips, which has static storage and so stays valid for the whole run.
const std::span<const GameDips> gameDips = kGameDips;
