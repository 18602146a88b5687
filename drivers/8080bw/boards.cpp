// The boards and their games. Ports are IN n / OUT n; the facts come from the games' own
// programs (every IN and OUT, and the bits the code tests). Where a fact is not known the
// choice made is said beside it.
#include "drivers/8080bw/boards.h"

#include <allegro.h>

#include <cstring>

namespace {

constexpr Polarity kHigh = Polarity::ActiveHigh;
constexpr Polarity kLow = Polarity::ActiveLow;

constexpr int kCoin = kCoinKey, kStart1 = kPlayerOne.start, kStart2 = kPlayerTwo.start;
constexpr const PlayerKeys &kP1 = kPlayerOne;
constexpr const PlayerKeys &kP2 = kPlayerTwo;

// The boards' sounds (board_sounds.h) are made in the program: which latch starts which sound
// was traced from the games, but not how the circuits sounded, so each effect is ours. Levels
// leave room for a few sounds at once. A coin is the same two bell notes on every board.
constexpr Sound kCoinChime{.generator = Generator::Chime, .hz = 1318.5f, .to_hz = 1760, .seconds = 0.6f,
                           .decay = 0.15f, .level = 0.3f};

// ---- Sea Wolf ------------------------------------------------------------------------------
// Upright. IN 0 returns the shift register's result with its bits in reverse order: the game
// draws right to left through it. Inputs active-high, at rest 0. IN 2: b0 coin (a coin also
// starts the game), b1 start, b2-b3 coins per credit (0), b4 0, b5-b7 0 (all three set run the
// ROM test). IN 1: b0-b4 the periscope, b5 fire, b6-b7 game time (0).

constexpr Switch kSeawolfSwitches[] = {
    {2, 0x01, kHigh, kCoin},
    {2, 0x02, kHigh, kStart1},
    {1, 0x20, kHigh, kP1.fire},
};
// Which end of the periscope's travel is left is not known: Left lowers the number.
constexpr Position kSeawolfPositions[] = {
    {.port = 1, .low = 0, .bits = 5, .complemented = false, .travel = Travel::Stays,
     .less = kP1.left, .more = kP1.right, .start = 16},
};
// OUT 5: b0 a ship is hit, b1 a torpedo is launched, b2 a PT boat enters, b3 the torpedoes are
// reloaded, b4 a torpedo hits a mine, b5 a coin. OUT 1 and OUT 2 light the scope's lamps
// (torpedoes left, ready, RELOAD, the explosion's place), which are neither sounds nor drawn.
constexpr Sound kShipHit{.generator = Generator::Noise, .hz = 350, .seconds = 2.0f, .decay = 0.6f, .level = 0.7f};
constexpr Sound kTorpedoLaunch{.generator = Generator::Sweep, .hz = 300, .to_hz = 120, .seconds = 0.6f,
                               .decay = 0.3f, .noise = 0.7f, .level = 0.5f};
constexpr Sound kPtBoat{.generator = Generator::Engine, .hz = 90, .seconds = 2.5f, .decay = 1.2f, .level = 0.35f};
constexpr Sound kReloaded{.generator = Generator::Chime, .hz = 523.25f, .to_hz = 784, .seconds = 0.5f,
                          .decay = 0.12f, .level = 0.3f};
constexpr Sound kMineHit{.generator = Generator::Noise, .hz = 900, .seconds = 1.0f, .decay = 0.3f, .level = 0.6f};
constexpr SoundLatch kSeawolfSounds[] = {
    pulse(5, 0x01, kShipHit),  pulse(5, 0x02, kTorpedoLaunch), pulse(5, 0x04, kPtBoat),
    pulse(5, 0x08, kReloaded), pulse(5, 0x10, kMineHit),       pulse(5, 0x20, kCoinChime),
};
constexpr BoardKind kSeawolf{
    .name = "Sea Wolf",
    .screen = Screen::Upright,
    .tint = Tint::White,
    .shift = {.fitted = true, .data = 3, .amount = 4, .result = 3, .reversed = 0},
    .at_rest = {},
    .switches = kSeawolfSwitches,
    .positions = kSeawolfPositions,
    .sounds = kSeawolfSounds,
};

// ---- Gun Fight -----------------------------------------------------------------------------
// Upright, under one yellow overlay. Inputs active-high, at rest 0. IN 2: b6 coin (a coin also
// starts the game), b7 start, b0-b3 coinage and b4-b5 game time (0). IN 0, the left gunman: b0
// up, b1 down, b2 left, b3 right, b4-b6 the gun's angle, b7 fire. IN 1: the right gunman, the
// same bits.

constexpr Switch kGunfightSwitches[] = {
    {2, 0x40, kHigh, kCoin},
    {2, 0x80, kHigh, kStart1},
    {0, 0x01, kHigh, kP1.up},
    {0, 0x02, kHigh, kP1.down},
    {0, 0x04, kHigh, kP1.left},
    {0, 0x08, kHigh, kP1.right},
    {0, 0x80, kHigh, kP1.fire},
    {1, 0x01, kHigh, kP2.up},
    {1, 0x02, kHigh, kP2.down},
    {1, 0x04, kHigh, kP2.left},
    {1, 0x08, kHigh, kP2.right},
    {1, 0x80, kHigh, kP2.fire},
};
// The guns start half way up their travel.
constexpr Position kGunfightPositions[] = {
    {.port = 0, .low = 4, .bits = 3, .complemented = false, .travel = Travel::Stays,
     .less = kP1.lower, .more = kP1.raise, .start = 4},
    {.port = 1, .low = 4, .bits = 3, .complemented = false, .travel = Travel::Stays,
     .less = kP2.lower, .more = kP2.raise, .start = 4},
};
// OUT 1 holds a whole value for about two frames: 0xE2 the left gunman fires, 0xD2 the right
// one, 0xC2 a gunman is hit, 0xB2 a bullet hits an obstacle, 0x04 a coin.
constexpr Sound kLeftShot{.generator = Generator::Noise, .hz = 3000, .seconds = 0.35f, .decay = 0.07f, .level = 0.7f};
constexpr Sound kRightShot{.generator = Generator::Noise, .hz = 2200, .seconds = 0.35f, .decay = 0.08f, .level = 0.7f};
constexpr Sound kGunmanHit{.generator = Generator::Sweep, .hz = 700, .to_hz = 140, .seconds = 0.6f, .decay = 0.4f,
                           .noise = 0.2f, .level = 0.4f};
constexpr Sound kRicochet{.generator = Generator::Sweep, .hz = 2800, .to_hz = 1100, .seconds = 0.35f,
                          .decay = 0.2f, .level = 0.3f};
constexpr SoundLatch kGunfightSounds[] = {
    pulse_on_value(1, 0xE2, kLeftShot), pulse_on_value(1, 0xD2, kRightShot), pulse_on_value(1, 0xC2, kGunmanHit),
    pulse_on_value(1, 0xB2, kRicochet), pulse_on_value(1, 0x04, kCoinChime),
};
constexpr BoardKind kGunfight{
    .name = "Gun Fight",
    .screen = Screen::Upright,
    .tint = Tint::Yellow,
    .shift = {.fitted = true, .data = 4, .amount = 2, .result = 3},
    .at_rest = {},
    .switches = kGunfightSwitches,
    .positions = kGunfightPositions,
    .sounds = kGunfightSounds,
};

// ---- Space Encounters ----------------------------------------------------------------------
// Upright, no shift register; OUT 2 is the watchdog. Inputs active-low. IN 0: b7 coin, b6
// start and fire, b0-b5 the flight yoke's turn, read complemented. IN 1: b0-b5 its push and
// pull, read complemented. IN 2, the settings: b0-b1 bonus and b2-b3 coinage (0: their values
// are not known), b4-b5 0 (set, they start test modes).

constexpr PortAtRest kSpcenctrAtRest[] = {{0, 0xC0}};
constexpr Switch kSpcenctrSwitches[] = {
    {0, 0x80, kLow, kCoin},
    {0, 0x40, kLow, kStart1},
    {0, 0x40, kLow, kP1.fire},
};
// Which of the two positions is the turn and which the push and pull is not known, nor which
// way each runs: Left and Right work IN 0's, Down and Up IN 1's, each raising the number with
// the second key.
constexpr Position kSpcenctrPositions[] = {
    {.port = 0, .low = 0, .bits = 6, .complemented = true, .travel = Travel::Centres,
     .less = kP1.left, .more = kP1.right, .start = 0},
    {.port = 1, .low = 0, .bits = 6, .complemented = true, .travel = Travel::Centres,
     .less = kP1.down, .more = kP1.up, .start = 0},
};
// OUT 9 b5 the player fires; an explosion comes in two parts, OUT 1 b2 (with OUT 9 b4) for 16
// frames and then OUT 11 b2 and b3 for 48; OUT 0 b0 a coin; OUT 9 b0-b3 a pitch, read from the
// code and not heard in the traces: taken as a tone that sounds while the value is not 0.
constexpr Sound kLaser{.generator = Generator::Sweep, .hz = 1800, .to_hz = 350, .seconds = 0.3f, .decay = 0.15f,
                       .level = 0.35f};
constexpr Sound kBlastFlash{.generator = Generator::Noise, .hz = 2500, .seconds = 0.27f, .decay = 0.12f, .level = 0.6f};
constexpr Sound kBlastRumble{.generator = Generator::Noise, .hz = 400, .seconds = 0.8f, .decay = 0.35f, .level = 0.7f};
constexpr Sound kSpcenctrTone{.generator = Generator::Tone, .hz = 100, .to_hz = 1000, .level = 0.2f};
constexpr SoundLatch kSpcenctrSounds[] = {
    pulse(9, 0x20, kLaser),         pulse(1, 0x04, kBlastFlash), pulse(11, 0x0C, kBlastRumble),
    pulse(0, 0x01, kCoinChime),     value(9, 0x0F, kSpcenctrTone),
};
constexpr BoardKind kSpcenctr{
    .name = "Space Encounters",
    .screen = Screen::Upright,
    .tint = Tint::White,
    .shift = {},
    .at_rest = kSpcenctrAtRest,
    .switches = kSpcenctrSwitches,
    .positions = kSpcenctrPositions,
    .sounds = kSpcenctrSounds,
};

// ---- Bowling Alley -------------------------------------------------------------------------
// Turned the other way. The shift register's result is complemented. OUT 4 is the watchdog.
// IN 4: b0 coin, active-low (a coin starts a one-player game); b2 and b3 the two game buttons.
// IN 5 and IN 6: the trackball's two counters, which the game reads complemented, taking the
// difference from one interrupt to the next. IN 2, the settings: b7 0 (set, it starts the test).

// What the two buttons do and which level they read while pressed is not known: they are taken
// to be active-low like the coin beside them.
constexpr PortAtRest kBowlerAtRest[] = {{4, 0x0D}};
constexpr Switch kBowlerSwitches[] = {
    {4, 0x01, kLow, kCoin},
    {4, 0x04, kLow, kP1.fire},
    {4, 0x08, kLow, KEY_ENTER},
};
// Which counter is the ball's roll across and which along the lane is not known: Left and Right
// turn IN 5's, Down and Up IN 6's.
constexpr Position kBowlerPositions[] = {
    {.port = 5, .low = 0, .bits = 8, .complemented = false, .travel = Travel::Wraps,
     .less = kP1.left, .more = kP1.right, .start = 0},
    {.port = 6, .low = 0, .bits = 8, .complemented = false, .travel = Travel::Wraps,
     .less = kP1.down, .more = kP1.up, .start = 0},
};
constexpr BoardKind kBowler{
    .name = "Bowling Alley",
    .screen = Screen::TurnedOther,
    .tint = Tint::White,
    .shift = {.fitted = true, .data = 2, .amount = 1, .result = 1, .complemented = true},
    .at_rest = kBowlerAtRest,
    .switches = kBowlerSwitches,
    .positions = kBowlerPositions,
};

// ---- Laguna Racer --------------------------------------------------------------------------
// Turned the other way. OUT 7 is the watchdog. IN 0: b6 coin, active-low (the attract sequence
// starts a game once there is a credit); b0-b3 a number and b4 a switch, both used in play.
// IN 1: b4-b7 the steering wheel. IN 2, the settings: b0-b1 coinage (0), b6-b7 0 (set, they
// start test modes).

// The number and the switch are the pedal and the gear shift, not yet known which is which:
// Down and Up set the number, which stays where it is left; Space holds the switch at 1.
constexpr PortAtRest kLagunarAtRest[] = {{0, 0x40}};
constexpr Switch kLagunarSwitches[] = {
    {0, 0x40, kLow, kCoin},
    {0, 0x10, kHigh, kP1.fire},
};
constexpr Position kLagunarPositions[] = {
    {.port = 0, .low = 0, .bits = 4, .complemented = false, .travel = Travel::Stays,
     .less = kP1.down, .more = kP1.up, .start = 0},
    {.port = 1, .low = 4, .bits = 4, .complemented = false, .travel = Travel::Centres,
     .less = kP1.left, .more = kP1.right, .start = 0},
};
// OUT 2: b4 the engine runs, b0-b3 its pitch from the pedal (read from the code); OUT 5 b5 a
// coin.
constexpr Sound kRacerEngine{.generator = Generator::Engine, .hz = 40, .to_hz = 160, .level = 0.35f};
constexpr SoundLatch kLagunarSounds[] = {
    value(2, 0x0F, kRacerEngine, 0x10, 0x10),
    pulse(5, 0x20, kCoinChime),
};
constexpr BoardKind kLagunar{
    .name = "Laguna Racer",
    .screen = Screen::TurnedOther,
    .tint = Tint::White,
    .shift = {.fitted = true, .data = 3, .amount = 4, .result = 3},
    .at_rest = kLagunarAtRest,
    .switches = kLagunarSwitches,
    .positions = kLagunarPositions,
    .sounds = kLagunarSounds,
};

// ---- M-4 -----------------------------------------------------------------------------------
// Upright. IN 2 b4 reads 1: otherwise the game runs its self-test and stops there. Inputs
// active-low. IN 1, player one: b0 coin, b2 one-player start, b6 two-player start; b1, b3 and
// b4 are the tank's lever up and down and fire. IN 0: player two's b1, b3 and b4.

// Which of b1, b3 and b4 is which is not confirmed: b1 is taken as up, b3 as down, b4 as fire.
constexpr PortAtRest kM4AtRest[] = {{0, 0x1A}, {1, 0x5F}, {2, 0x10}};
constexpr Switch kM4Switches[] = {
    {1, 0x01, kLow, kCoin},
    {1, 0x04, kLow, kStart1},
    {1, 0x40, kLow, kStart2},
    {1, 0x02, kLow, kP1.up},
    {1, 0x08, kLow, kP1.down},
    {1, 0x10, kLow, kP1.fire},
    {0, 0x02, kLow, kP2.up},
    {0, 0x08, kLow, kP2.down},
    {0, 0x10, kLow, kP2.fire},
};
constexpr BoardKind kM4{
    .name = "M-4",
    .screen = Screen::Upright,
    .tint = Tint::White,
    .shift = {.fitted = true, .data = 2, .amount = 1, .result = 3},
    .at_rest = kM4AtRest,
    .switches = kM4Switches,
    .positions = {},
};

// ---- Galaxy Wars ---------------------------------------------------------------------------
// Turned, no shift register; OUT 6 is the watchdog. IN 0 always reads 0x40: the program checks
// it at reset and starts again otherwise. Inputs active-high, at rest 0: IN 1 b0 coin, b2
// one-player start, b1 two-player start, b4 fire, b5 left, b6 right; IN 2 the same controls for
// the cocktail player, and b7 coinage (0).

// The controls of Galaxy Wars and of Solar Fight (below), wired alike.
constexpr Switch kCocktailSwitches[] = {
    {1, 0x01, kHigh, kCoin},
    {1, 0x04, kHigh, kStart1},
    {1, 0x02, kHigh, kStart2},
    {1, 0x10, kHigh, kP1.fire},
    {1, 0x20, kHigh, kP1.left},
    {1, 0x40, kHigh, kP1.right},
    {2, 0x10, kHigh, kP2.fire},
    {2, 0x20, kHigh, kP2.left},
    {2, 0x40, kHigh, kP2.right},
};
constexpr PortAtRest kGalxwarsAtRest[] = {{0, 0x40}};
// OUT 3: b0 the player's missile is in flight, b2 the player's ship explodes.
constexpr Sound kMissile{.generator = Generator::Sweep, .hz = 1500, .to_hz = 500, .glide = 0.7f, .level = 0.25f};
constexpr Sound kShipExplodes{.generator = Generator::Noise, .hz = 500, .seconds = 1.8f, .decay = 0.6f, .level = 0.7f};
constexpr SoundLatch kGalxwarsSounds[] = {
    level(3, 0x01, kMissile),
    pulse(3, 0x04, kShipExplodes),
};
constexpr BoardKind kGalxwars{
    .name = "Galaxy Wars",
    .screen = Screen::Turned,
    .tint = Tint::White,
    .shift = {},
    .at_rest = kGalxwarsAtRest,
    .switches = kCocktailSwitches,
    .positions = {},
    .sounds = kGalxwarsSounds,
};

// ---- Space Chaser --------------------------------------------------------------------------
// Turned, the common board's shift register; OUT 6 is the watchdog. IN 1: b7 coin, active-low;
// b6 one-player start and b5 two-player start, active-high; b0-b3 the four directions and b4 the
// boost button, active-high. The game also writes colour codes to 0xC400-0xDFFF beside video
// memory; how they map to colours is not known, so the picture keeps the common overlay.

// Which of b0-b3 is which direction is not confirmed: b0 up, b1 left, b2 down, b3 right.
constexpr PortAtRest kSchaserAtRest[] = {{1, 0x80}};
constexpr Switch kSchaserSwitches[] = {
    {1, 0x80, kLow, kCoin},
    {1, 0x40, kHigh, kStart1},
    {1, 0x20, kHigh, kStart2},
    {1, 0x01, kHigh, kP1.up},
    {1, 0x02, kHigh, kP1.left},
    {1, 0x04, kHigh, kP1.down},
    {1, 0x08, kHigh, kP1.right},
    {1, 0x10, kHigh, kP1.fire},
};
constexpr BoardKind kSchaser{
    .name = "Space Chaser",
    .screen = Screen::Turned,
    .tint = Tint::Overlay,
    .shift = {.fitted = true, .data = 4, .amount = 2, .result = 3},
    .at_rest = kSchaserAtRest,
    .switches = kSchaserSwitches,
    .positions = {},
};

// ---- Rolling Crash -------------------------------------------------------------------------
// Turned, no shift register; OUT 6 is the watchdog. IN 0 b1 and b2 read 1 (the program checks
// them at every vertical blank). IN 1: b0 coin, active-low; b2 one-player start and b1
// two-player start, active-high; b4 accelerate, b5 and b6 steer, active-high. IN 2 the same for
// player two. The game writes colour codes to 0xA400-0xBFFF; the picture keeps the common
// overlay.

// b5 is taken as left and b6 as right, as on the boards beside it; IN 2 b0, player two's coin
// bit by the same layout, rests at 1.
constexpr PortAtRest kRollingcAtRest[] = {{0, 0x06}, {1, 0x01}, {2, 0x01}};
constexpr Switch kRollingcSwitches[] = {
    {1, 0x01, kLow, kCoin},
    {1, 0x04, kHigh, kStart1},
    {1, 0x02, kHigh, kStart2},
    {1, 0x10, kHigh, kP1.fire},
    {1, 0x20, kHigh, kP1.left},
    {1, 0x40, kHigh, kP1.right},
    {2, 0x10, kHigh, kP2.fire},
    {2, 0x20, kHigh, kP2.left},
    {2, 0x40, kHigh, kP2.right},
};
constexpr BoardKind kRollingc{
    .name = "Rolling Crash",
    .screen = Screen::Turned,
    .tint = Tint::Overlay,
    .shift = {},
    .at_rest = kRollingcAtRest,
    .switches = kRollingcSwitches,
    .positions = {},
};

// ---- Solar Fight / Ozma Wars ---------------------------------------------------------------
// Turned, no shift register (OUT 2-5 are sound latches, OUT 6 the watchdog). Inputs
// active-high, at rest 0: IN 1 b0 coin, b2 one-player start, b1 two-player start, b4 fire, b5
// left, b6 right; IN 2 the same for player two, and b7 coinage and b0-b1 lives (0).

// OUT 5 b0, b2, b1 and b3, set in turn, are the fleet's four-step march, each step a low note
// falling from the one before; OUT 3 b1 the player fires.
constexpr Sound kMarch1{.generator = Generator::Tone, .hz = 110, .decay = 0.12f, .level = 0.5f};
constexpr Sound kMarch2{.generator = Generator::Tone, .hz = 98, .decay = 0.12f, .level = 0.5f};
constexpr Sound kMarch3{.generator = Generator::Tone, .hz = 87.3f, .decay = 0.12f, .level = 0.5f};
constexpr Sound kMarch4{.generator = Generator::Tone, .hz = 82.4f, .decay = 0.12f, .level = 0.5f};
constexpr Sound kSolfightShot{.generator = Generator::Sweep, .hz = 2200, .to_hz = 600, .seconds = 0.25f,
                              .decay = 0.12f, .level = 0.3f};
constexpr SoundLatch kSolfightSounds[] = {
    level(5, 0x01, kMarch1), level(5, 0x04, kMarch2), level(5, 0x02, kMarch3), level(5, 0x08, kMarch4),
    pulse(3, 0x02, kSolfightShot),
};
constexpr BoardKind kSolfight{
    .name = "Solar Fight",
    .screen = Screen::Turned,
    .tint = Tint::White,
    .shift = {},
    .at_rest = {},
    .switches = kCocktailSwitches,
    .positions = {},
    .sounds = kSolfightSounds,
};

constexpr GameBoard kGameBoards[] = {
    {"seawolf", &kSeawolf},   {"gunfight", &kGunfight}, {"lagunar", &kLagunar},
    {"m4", &kM4},             {"spcenctr", &kSpcenctr}, {"bowler", &kBowler},
    {"galxwars", &kGalxwars}, {"rollingc", &kRollingc}, {"solfight", &kSolfight},
    {"ozmawars", &kSolfight}, {"schaser", &kSchaser},
};

// Every kind's data fits the board driver's room for it.
constexpr bool kinds_fit()
{
    for (const GameBoard &g : kGameBoards) {
        if (g.kind->positions.size() > kMaxPositions || g.kind->sounds.size() > kMaxSoundLatches)
            return false;
        // A sound played once has a length; one held by a latch needs none.
        for (const SoundLatch &l : g.kind->sounds)
            if ((l.drive == Drive::Pulse || l.drive == Drive::Change) && !(l.sound->seconds > 0))
                return false;
    }
    return true;
}
static_assert(kinds_fit());

}  // namespace

const std::span<const GameBoard> gameBoards = kGameBoards;

const BoardKind *board_of(const char *game)
{
    for (const GameBoard &g : kGameBoards)
        if (strcmp(g.game, game) == 0)
            return g.kind;
    return nullptr;
}

uint8_t port_at_rest(const BoardKind &kind, uint8_t port)
{
    uint8_t value = 0;
    for (const PortAtRest &p : kind.at_rest)
        if (p.port == port)
            value = p.value;
    return value;
}
