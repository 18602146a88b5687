// The boards and their games. Ports are IN n / OUT n; the facts come from the games' own
// programs (every IN and OUT, and the bits the code tests). Where a fact is not known the
// choice made is said beside it.
#include "drivers/8080bw/boards.h"


#include <algorithm>
#include <cstring>

namespace {

constexpr Polarity kHigh = Polarity::ActiveHigh;
constexpr Polarity kLow = Polarity::ActiveLow;
constexpr bool kToggles = true;  // a switch that each press flips

constexpr int kCoin = kCoinKey, kStart1 = kPlayerOne.start, kStart2 = kPlayerTwo.start;
constexpr const PlayerKeys &kP1 = kPlayerOne;
constexpr const PlayerKeys &kP2 = kPlayerTwo;
constexpr const PlayerKeys &kP3 = kPlayerThree;
constexpr const PlayerKeys &kP4 = kPlayerFour;

// A trackball's counters turn by about 12 counts a video frame while a key is held (59.54
// frames a second): a game that calls a slow roll a foul wants at least 8.
constexpr uint16_t kTrackballCounts = 720;

// The boards' sounds (board_sounds.h) are made in the program: which latch starts which sound
// was traced from the games, but not how the circuits sounded, so each effect is ours. Levels
// leave room for a few sounds at once. A coin is the same two bell notes on every board.
constexpr Sound kCoinChime{.generator = Generator::Chime, .hz = 1318.5f, .to_hz = 1760, .seconds = 0.6f,
                           .decay = 0.15f, .level = 0.3f};

// ---- Sea Wolf ------------------------------------------------------------------------------
// Upright. IN 0 returns the shift register's result with its bits in reverse order: the game
// draws right to left through it. Inputs active-high, at rest 0. IN 2: b0 coin (a coin also
// starts the game), b1 start, b2-b3 coins per credit (0), b4 0, b5-b7 0 (all three set run the
// ROM test). IN 1: b0-b4 the periscope's place p (0-31) in Gray code, p ^ (p >> 1); b5 fire;
// b6-b7 game time (0). A lower p aims further left.

constexpr Switch kSeawolfSwitches[] = {
    {2, 0x01, kHigh, kCoin},
    {2, 0x02, kHigh, kStart1},
    {1, 0x20, kHigh, kP1.fire},
};
constexpr Position kSeawolfPositions[] = {
    {.port = 1, .low = 0, .bits = 5, .lowest = 0, .highest = 31, .rest = 16, .travel = Travel::Stays,
     .less = kP1.left, .more = kP1.right, .coding = Coding::Gray},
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
constexpr KeyName kSeawolfNames[] = {
    {kP1.left, "Periscope left"},
    {kP1.right, "Periscope right"},
    {kP1.fire, "Fire torpedo"},
    {kCoin, "Coin (starts)"},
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
    .key_names = kSeawolfNames,
};

// ---- Gun Fight -----------------------------------------------------------------------------
// Upright, under one yellow overlay. Inputs active-high, at rest 0. IN 2: b6 coin (a coin also
// starts the game), b7 start, b0-b3 coinage and b4-b5 game time (0). IN 0, the left gunman: b0
// up, b1 down, b2 left, b3 right, b4-b6 the gun's angle, b7 fire. IN 1: the right gunman, the
// same bits. The angle is one of seven codes, from steepest down to steepest up 1, 5, 7, 3
// (level), 2, 6, 4; the game ignores 0.

constexpr uint8_t kGunfightAngles[] = {1, 5, 7, 3, 2, 6, 4};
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
// The guns start level.
constexpr Position kGunfightPositions[] = {
    {.port = 0, .low = 4, .bits = 3, .lowest = 0, .highest = 6, .rest = 3, .travel = Travel::Stays,
     .less = kP1.lower, .more = kP1.raise, .coding = Coding::Table, .codes = kGunfightAngles},
    {.port = 1, .low = 4, .bits = 3, .lowest = 0, .highest = 6, .rest = 3, .travel = Travel::Stays,
     .less = kP2.lower, .more = kP2.raise, .coding = Coding::Table, .codes = kGunfightAngles},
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
constexpr KeyName kGunfightNames[] = {
    {kP1.raise, "Gun up"},
    {kP1.lower, "Gun down"},
    {kP2.raise, "Gun up"},
    {kP2.lower, "Gun down"},
    {kCoin, "Coin (starts)"},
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
    .key_names = kGunfightNames,
};

// ---- Space Encounters ----------------------------------------------------------------------
// Upright, no shift register; OUT 2 is the watchdog. Inputs active-low. IN 0: b7 coin, b6
// start and fire, b0-b5 the flight yoke's turn; IN 1 b0-b5 its push and pull. Each axis reads
// the complement of the 6-bit Gray code of its place p. The turn uses p 12-47, 47 far left and
// 12 far right, centred at 30; the push and pull p 22-41, centred at 32: held towards 22 it
// moves the ship down the screen, towards 41 up, so Up raises p. IN 2, the settings
// (dips.cpp), at rest 0: b0-b1 bonus, b2-b3 coinage, b4-b5 mode (set, test screens), b6-b7
// game time.

constexpr PortAtRest kSpcenctrAtRest[] = {{0, 0xC0}};
constexpr Switch kSpcenctrSwitches[] = {
    {0, 0x80, kLow, kCoin},
    {0, 0x40, kLow, kStart1},
    {0, 0x40, kLow, kP1.fire},
};
constexpr Position kSpcenctrPositions[] = {
    {.port = 0, .low = 0, .bits = 6, .lowest = 12, .highest = 47, .rest = 30, .travel = Travel::Springs,
     .less = kP1.right, .more = kP1.left, .coding = Coding::Gray, .complemented = true},
    {.port = 1, .low = 0, .bits = 6, .lowest = 22, .highest = 41, .rest = 32, .travel = Travel::Springs,
     .less = kP1.down, .more = kP1.up, .coding = Coding::Gray, .complemented = true},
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
constexpr KeyName kSpcenctrNames[] = {
    {kP1.left, "Yoke left"},
    {kP1.right, "Yoke right"},
    {kP1.up, "Yoke up"},
    {kP1.down, "Yoke down"},
    {kP1.fire, "Fire / start"},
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
    .key_names = kSpcenctrNames,
};

// ---- Bowling Alley -------------------------------------------------------------------------
// Turned the other way. The shift register's result is complemented. OUT 4 is the watchdog.
// IN 4: b0 coin, active-low (a coin opens the REGULATION / FLASH choice of scoring); b2 start
// and b3 select (the scoring), active-high. Then the start button starts the game (or more
// coins, one bowler each). IN 5 and IN 6: the trackball's two counters, which the game
// reads once a frame and differences: a rising IN 5 rolls the ball up the lane, IN 6 moves it
// across. IN 2, the settings: b7 0 (set, it starts the test).

constexpr PortAtRest kBowlerAtRest[] = {{4, 0x01}};
constexpr Switch kBowlerSwitches[] = {
    {4, 0x01, kLow, kCoin},
    {4, 0x04, kHigh, kStart1},
    {4, 0x08, kHigh, kP1.second},
};
// Which way across the lane a rising IN 6 moves the ball is not known: Right raises it.
constexpr Position kBowlerPositions[] = {
    {.port = 5, .low = 0, .bits = 8, .lowest = 0, .highest = 255, .rest = 0, .travel = Travel::Wraps,
     .less = kP1.down, .more = kP1.up, .per_second = kTrackballCounts},
    {.port = 6, .low = 0, .bits = 8, .lowest = 0, .highest = 255, .rest = 0, .travel = Travel::Wraps,
     .less = kP1.left, .more = kP1.right, .per_second = kTrackballCounts},
};
constexpr KeyName kBowlerNames[] = {
    {kP1.up, "Trackball up (roll)"},
    {kP1.down, "Trackball down"},
    {kP1.left, "Trackball left"},
    {kP1.right, "Trackball right"},
    {kP1.second, "Select scoring"},
};
constexpr BoardKind kBowler{
    .name = "Bowling Alley",
    .screen = Screen::TurnedOther,
    .tint = Tint::White,
    .shift = {.fitted = true, .data = 2, .amount = 1, .result = 1, .complemented = true},
    .at_rest = kBowlerAtRest,
    .switches = kBowlerSwitches,
    .positions = kBowlerPositions,
    .key_names = kBowlerNames,
};

// ---- Laguna Racer --------------------------------------------------------------------------
// Turned the other way. OUT 7 is the watchdog. IN 0: b6 coin, active-low (the attract sequence
// starts a game once there is a credit); b0-b3 the pedal and b4 the gear shift (1: high gear),
// used in play.
// IN 1: b4-b7 the steering wheel, a higher value steering left. IN 2, the settings: b0-b1
// coinage (0), b6-b7 0 (set, they start test modes).

// The gear is a toggle, each press of Space shifting it; the pedal springs back to 0 and the
// wheel to its centre when released.
constexpr PortAtRest kLagunarAtRest[] = {{0, 0x40}};
constexpr Switch kLagunarSwitches[] = {
    {0, 0x40, kLow, kCoin},
    {0, 0x10, kHigh, kP1.fire, kToggles},
};
constexpr Position kLagunarPositions[] = {
    {.port = 0, .low = 0, .bits = 4, .lowest = 0, .highest = 15, .rest = 0, .travel = Travel::Springs,
     .less = kP1.down, .more = kP1.up},
    {.port = 1, .low = 4, .bits = 4, .lowest = 0, .highest = 15, .rest = 8, .travel = Travel::Springs,
     .less = kP1.right, .more = kP1.left},
};
// OUT 2: b0-b3 the engine's pitch from the pedal (read from the code), b4 set in high gear and
// clear in low gear. OUT 5: b1 set in the attract mode and at game over, clear while a game
// runs, when the engine sounds (in either gear, also with the pedal up); b5 a coin. Low gear
// lowers the engine's range as 280zzzap's does, to 45/70 of high gear's.
constexpr Sound kRacerHighGear{.generator = Generator::Engine, .hz = 40, .to_hz = 160, .level = 0.35f};
constexpr Sound kRacerLowGear{.generator = Generator::Engine, .hz = 40 * 45.0f / 70, .to_hz = 160 * 45.0f / 70,
                              .level = 0.35f};
constexpr SoundLatch kLagunarSounds[] = {
    enabled_while(value(2, 0x0F, kRacerHighGear, 0x10, 0x10), 5, 0x02, 0x00),
    enabled_while(value(2, 0x0F, kRacerLowGear, 0x10, 0x00), 5, 0x02, 0x00),
    pulse(5, 0x20, kCoinChime),
};
constexpr KeyName kLagunarNames[] = {
    {kP1.left, "Steer left"},
    {kP1.right, "Steer right"},
    {kP1.up, "Pedal"},
    {kP1.down, "Pedal back"},
    {kP1.fire, "Gear"},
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
    .key_names = kLagunarNames,
};

// ---- M-4 -----------------------------------------------------------------------------------
// Upright. IN 2 b4 reads 1: otherwise the game runs its self-test and stops there. Inputs
// active-low. IN 1, player one: b0 coin, b2 one-player start, b6 two-player start; b1, b3 and
// b4 are the tank's lever up and down and fire, b5 the reload button. IN 0: player two's b1,
// b3, b4 and b5.

// Which of b1, b3 and b4 is which is not confirmed: b1 is taken as up, b3 as down, b4 as fire.
constexpr PortAtRest kM4AtRest[] = {{0, 0x3A}, {1, 0x7F}, {2, 0x10}};
constexpr Switch kM4Switches[] = {
    {1, 0x01, kLow, kCoin},
    {1, 0x04, kLow, kStart1},
    {1, 0x40, kLow, kStart2},
    {1, 0x02, kLow, kP1.up},
    {1, 0x08, kLow, kP1.down},
    {1, 0x10, kLow, kP1.fire},
    {1, 0x20, kLow, kP1.second},
    {0, 0x02, kLow, kP2.up},
    {0, 0x08, kLow, kP2.down},
    {0, 0x10, kLow, kP2.fire},
    {0, 0x20, kLow, kP2.second},
};
constexpr KeyName kM4Names[] = {
    {kP1.up, "Lever up"},
    {kP1.down, "Lever down"},
    {kP1.second, "Reload"},
    {kP2.up, "Lever up"},
    {kP2.down, "Lever down"},
    {kP2.second, "Reload"},
};
constexpr BoardKind kM4{
    .name = "M-4",
    .screen = Screen::Upright,
    .tint = Tint::White,
    .shift = {.fitted = true, .data = 2, .amount = 1, .result = 3},
    .at_rest = kM4AtRest,
    .switches = kM4Switches,
    .positions = {},
    .key_names = kM4Names,
};

// ---- Galaxy Wars ---------------------------------------------------------------------------
// Turned, no shift register; OUT 6 is the watchdog. IN 0 always reads 0x40: the program checks
// it at reset and starts again otherwise. Inputs active-high, at rest 0: IN 1 b0 coin, b2
// one-player start, b1 two-player start, b4 fire, b5 left, b6 right; IN 2 the same controls for
// the cocktail player, and b7 coinage (0). The two players take turns, and on player two's
// turn the game reads IN 2 only: player one's keys work it too, so that one person can play
// both turns.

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
    {2, 0x10, kHigh, kP1.fire},
    {2, 0x20, kHigh, kP1.left},
    {2, 0x40, kHigh, kP1.right},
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
// boost button, active-high. Colour memory at 0xC400-0xDFFF: the colour byte of the video byte
// at V is at (V & ~0x0060) + 0xA000, address bits 5 and 6 not decoded, so one colour byte serves
// 4 consecutive lines of one byte: a cell 4 pixels wide and 8 high, 56 x 32 cells. The game
// writes codes 0-7 and 0xFF, meaning the low 3 bits: maze walls 6; dots, text and the playfield
// 0xFF; "SCORE-1" and the "FUEL" label 4; the maker's name 5; "SCORE-2" 3; the fuel bar 1; the
// player's ship 3; the missile 5; the whole screen 1 when the ship is hit.

// The colours of the codes are a reading of descriptions of the game (blue maze walls, a red
// screen when the ship explodes, a purple missile), not a measurement: bit 0 red, bit 1 green,
// bit 2 blue. A correction is one line.
constexpr Colour kRedGreenBlueCodes[] = {
    {0, 0, 0},        // 0 black
    {255, 0, 0},      // 1 red
    {0, 255, 0},      // 2 green
    {255, 255, 0},    // 3 yellow
    {0, 0, 255},      // 4 blue
    {255, 0, 255},    // 5 magenta
    {0, 255, 255},    // 6 cyan
    {255, 255, 255},  // 7 white
};
constexpr ColourMemory kSchaserColourMemory{
    .first = 0xC400, .last = 0xDFFF, .undecoded = 0x0060, .offset = 0xA000, .code_bits = 0x07,
    .colours = kRedGreenBlueCodes,
};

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
constexpr KeyName kSchaserNames[] = {
    {kP1.fire, "Boost"},
};
constexpr BoardKind kSchaser{
    .name = "Space Chaser",
    .screen = Screen::Turned,
    .tint = Tint::ColourMemory,
    .shift = {.fitted = true, .data = 4, .amount = 2, .result = 3},
    .at_rest = kSchaserAtRest,
    .switches = kSchaserSwitches,
    .positions = {},
    .colour_memory = &kSchaserColourMemory,
    .key_names = kSchaserNames,
};

// ---- Rolling Crash -------------------------------------------------------------------------
// Turned, no shift register; OUT 6 is the watchdog. IN 0 b1 and b2 read 1 (the program checks
// them at every vertical blank). IN 1: b0 coin, active-low; b2 one-player start and b1
// two-player start, active-high; b4 accelerate, b5 and b6 steer, active-high. IN 2 the same for
// player two, read alone on player two's turn: player one's keys work it too. Colour memory at
// 0xA400-0xBFFF: the colour byte of the video byte at V is at (V & ~0x00E0) | 0x8000, address
// bits 5-7 not decoded, so one colour byte serves 8 consecutive lines of one byte, an 8 x 8 cell
// (the title text routine writes one colour byte a character). Codes are 4 bits: lane lines and
// text 15, walls 2, dots 11, the player's car 14, the other car 12, a cell a car has left 0. The
// game also writes a second plane at 0xE400-0xFFFF (video | 0xC000, 1-15 behind the score
// panels) whose meaning is not known: it is plain memory, not drawn.

// The colours of the codes are a reading of descriptions of the game (a yellow car chased by a
// red one), not a measurement: the low 3 bits, bit 0 blue, bit 1 green, bit 2 red. A correction
// is one line.
constexpr Colour kBlueGreenRedCodes[] = {
    {0, 0, 0},        // 0 black
    {0, 0, 255},      // 1 blue
    {0, 255, 0},      // 2 green
    {0, 255, 255},    // 3 cyan
    {255, 0, 0},      // 4 red
    {255, 0, 255},    // 5 magenta
    {255, 255, 0},    // 6 yellow
    {255, 255, 255},  // 7 white
};
constexpr ColourMemory kRollingcColourMemory{
    .first = 0xA400, .last = 0xBFFF, .undecoded = 0x00E0, .offset = 0x8000, .code_bits = 0x07,
    .colours = kBlueGreenRedCodes,
};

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
    {2, 0x10, kHigh, kP1.fire},
    {2, 0x20, kHigh, kP1.left},
    {2, 0x40, kHigh, kP1.right},
};
constexpr KeyName kRollingcNames[] = {
    {kP1.left, "Steer left"},
    {kP1.right, "Steer right"},
    {kP1.fire, "Accelerate"},
    {kP2.left, "Steer left"},
    {kP2.right, "Steer right"},
    {kP2.fire, "Accelerate"},
};
constexpr BoardKind kRollingc{
    .name = "Rolling Crash",
    .screen = Screen::Turned,
    .tint = Tint::ColourMemory,
    .shift = {},
    .at_rest = kRollingcAtRest,
    .switches = kRollingcSwitches,
    .positions = {},
    .colour_memory = &kRollingcColourMemory,
    .key_names = kRollingcNames,
};

// ---- Lupin III -----------------------------------------------------------------------------
// Turned. The common board's input ports, shift register and sound port, and program ROM at
// 0x4000-0x5FFF as well as below 0x2000. The same colour memory as Space Chaser's, at
// 0xC400-0xDFFF with address bits 5 and 6 not decoded; the game writes codes 0-6, read the
// same way.

constexpr MemoryRange kLupin3Rom[] = {{0x4000, 0x5FFF}};
constexpr BoardKind kLupin3{
    .name = "Lupin III",
    .screen = Screen::Turned,
    .tint = Tint::ColourMemory,
    .shift = {},
    .at_rest = {},
    .switches = {},
    .positions = {},
    .colour_memory = &kSchaserColourMemory,
    .rom = kLupin3Rom,
    .common_ports = true,
};

// ---- Solar Fight / Ozma Wars ---------------------------------------------------------------
// Turned, no shift register (OUT 2-5 are sound latches, OUT 6 the watchdog). Inputs
// active-high, at rest 0: IN 1 b0 coin, b2 one-player start, b1 two-player start, b4 fire, b5
// left, b6 right; IN 2 the same for player two, read alone on player two's turn, and b7
// coinage and b0-b1 lives (0).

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

// A tune's notes (dogpatch, einnings, boothill): OUT 5 and OUT 6 divide the processor's clock
// (board_sounds.h), OUT 5 being the low byte and 0 on it a rest.
constexpr Sound kTuneNote{.generator = Generator::Tone, .hz = 440, .level = 0.3f};

// ---- 280-ZZZAP -----------------------------------------------------------------------------
// Upright. Shift register: data OUT 3, amount OUT 4, result IN 3. OUT 7 is the watchdog, OUT 2
// and OUT 5 sound. IN 0, at rest 0xC0: b0-b3 the pedal, 0 released to 15 floored; b4 the gear,
// 0 low and 1 high, a lever that stays; b6 coin and b7 start, active-low (a coin in the attract
// mode starts a game at once; start only spends credits left over). IN 1: the steering wheel,
// an absolute place centred on 0x80, useful from 0x41 to 0xC0; above 0x80 steers left. IN 2,
// the settings, 0 (b2 set with b3 clear runs the self-test at reset).

constexpr PortAtRest kZzzapAtRest[] = {{0, 0xC0}};
constexpr Switch kZzzapSwitches[] = {
    {0, 0x40, kLow, kCoin},
    {0, 0x80, kLow, kStart1},
    {0, 0x10, kHigh, kP1.fire, kToggles},
};
constexpr Position kZzzapPositions[] = {
    {.port = 0, .low = 0, .bits = 4, .lowest = 0, .highest = 15, .rest = 0, .travel = Travel::Springs,
     .less = kP1.down, .more = kP1.up},
    {.port = 1, .low = 0, .bits = 8, .lowest = 0x41, .highest = 0xC0, .rest = 0x80, .travel = Travel::Springs,
     .less = kP1.right, .more = kP1.left},
};
// OUT 2: b0-b3 the engine's pitch from the pedal, b4 set in high gear and b5 in low gear, 0
// with the engine off. OUT 5: 0x22 a coin, 0x04 a skid, 0x03 a crash.
constexpr Sound kEngineHighGear{.generator = Generator::Engine, .hz = 70, .to_hz = 280, .level = 0.35f};
constexpr Sound kEngineLowGear{.generator = Generator::Engine, .hz = 45, .to_hz = 180, .level = 0.35f};
constexpr Sound kSkid{.generator = Generator::Sweep, .hz = 1900, .to_hz = 1500, .seconds = 0.6f, .decay = 0.3f,
                      .noise = 0.6f, .level = 0.35f};
constexpr Sound kCrash{.generator = Generator::Noise, .hz = 700, .seconds = 1.5f, .decay = 0.45f, .level = 0.7f};
constexpr SoundLatch kZzzapSounds[] = {
    value(2, 0x0F, kEngineHighGear, 0x10, 0x10), value(2, 0x0F, kEngineLowGear, 0x20, 0x20),
    pulse_on_value(5, 0x22, kCoinChime),          pulse_on_value(5, 0x04, kSkid),
    pulse_on_value(5, 0x03, kCrash),
};
constexpr KeyName kZzzapNames[] = {
    {kP1.left, "Steer left"},
    {kP1.right, "Steer right"},
    {kP1.up, "Pedal"},
    {kP1.down, "Pedal back"},
    {kP1.fire, "Gear"},
    {kCoin, "Coin (starts)"},
};
constexpr BoardKind kZzzap{
    .name = "280-ZZZAP",
    .screen = Screen::Upright,
    .tint = Tint::White,
    .shift = {.fitted = true, .data = 3, .amount = 4, .result = 3},
    .at_rest = kZzzapAtRest,
    .switches = kZzzapSwitches,
    .positions = kZzzapPositions,
    .sounds = kZzzapSounds,
    .key_names = kZzzapNames,
};

// ---- Blue Shark ----------------------------------------------------------------------------
// Upright. Shift register: data OUT 2, amount OUT 1, result IN 3; IN 0 returns the same result
// with its bits in reverse order. OUT 4 is the watchdog, OUT 3 sound. IN 2, at rest 0x8B: b0
// fire and b1 coin, active-low (a coin starts the game); b3 1 (0 shows TILT); b7 1 (0 runs the
// speargun test); b5-b6 the replay score (0). IN 1: the speargun, a potentiometer read raw, 0x08
// at the left edge and 0x7F at the right. The game draws sprites into 0x4000-0x45FF, below the
// picture, and reads them back.

// The speargun starts in the middle of its travel.
constexpr PortAtRest kBlueshrkAtRest[] = {{2, 0x8B}};
constexpr Switch kBlueshrkSwitches[] = {
    {2, 0x02, kLow, kCoin},
    {2, 0x01, kLow, kP1.fire},
};
constexpr Position kBlueshrkPositions[] = {
    {.port = 1, .low = 0, .bits = 8, .lowest = 0x08, .highest = 0x7F, .rest = 0x44, .travel = Travel::Stays,
     .less = kP1.left, .more = kP1.right},
};
// OUT 3: b1 while a spear is in flight, b2 a spear hits, b5 a short ping (every 104 frames and
// after a shot).
constexpr Sound kSpearInFlight{.generator = Generator::Sweep, .hz = 900, .to_hz = 400, .glide = 0.4f, .noise = 0.5f,
                               .level = 0.25f};
constexpr Sound kSpearHits{.generator = Generator::Noise, .hz = 600, .seconds = 0.5f, .decay = 0.15f, .level = 0.6f};
constexpr Sound kSonarPing{.generator = Generator::Chime, .hz = 1568, .seconds = 0.5f, .decay = 0.15f, .level = 0.25f};
constexpr SoundLatch kBlueshrkSounds[] = {
    level(3, 0x02, kSpearInFlight),
    pulse(3, 0x04, kSpearHits),
    pulse(3, 0x20, kSonarPing),
};
constexpr KeyName kBlueshrkNames[] = {
    {kP1.left, "Speargun left"},
    {kP1.right, "Speargun right"},
    {kP1.fire, "Fire speargun"},
    {kCoin, "Coin (starts)"},
};
constexpr BoardKind kBlueshrk{
    .name = "Blue Shark",
    .screen = Screen::Upright,
    .tint = Tint::White,
    .shift = {.fitted = true, .data = 2, .amount = 1, .result = 3, .reversed = 0},
    .at_rest = kBlueshrkAtRest,
    .switches = kBlueshrkSwitches,
    .positions = kBlueshrkPositions,
    .sounds = kBlueshrkSounds,
    .key_names = kBlueshrkNames,
};

// ---- Boot Hill -----------------------------------------------------------------------------
// Upright. Shift register: data OUT 2, amount OUT 1 b0-b2; OUT 1 b3 set makes IN 3 return the
// result with its bits in reverse order. OUT 4 is the watchdog; OUT 3, 5 and 6 sound. Every
// control is active-low; IN 0 and IN 1 rest at 0xFF, IN 2 at 0xE0. IN 2: b6 coin, b5
// one-player start, b7 two-player start; b4 must read 0 (1 runs the RAM test); b0-b1 coinage
// and b2-b3 game time (0). IN 0 the left gunfighter, IN 1 the right one: b0 up, b1 down, b2
// left, b3 right, b7 trigger, and b4-b6 the aim stick, seven places whose raw b6 b5 b4 are,
// from lowest to highest, 000, 100, 110, 111 (level, at rest), 011, 001, 101. A one-player game
// reads only IN 1 (the computer plays the left man), so player one is the right gunfighter.

constexpr uint8_t kBoothillAims[] = {0, 4, 6, 7, 3, 1, 5};
constexpr PortAtRest kBoothillAtRest[] = {{0, 0xFF}, {1, 0xFF}, {2, 0xE0}};
constexpr Switch kBoothillSwitches[] = {
    {2, 0x40, kLow, kCoin},
    {2, 0x20, kLow, kStart1},
    {2, 0x80, kLow, kStart2},
    {1, 0x01, kLow, kP1.up},
    {1, 0x02, kLow, kP1.down},
    {1, 0x04, kLow, kP1.left},
    {1, 0x08, kLow, kP1.right},
    {1, 0x80, kLow, kP1.fire},
    {0, 0x01, kLow, kP2.up},
    {0, 0x02, kLow, kP2.down},
    {0, 0x04, kLow, kP2.left},
    {0, 0x08, kLow, kP2.right},
    {0, 0x80, kLow, kP2.fire},
};
constexpr Position kBoothillPositions[] = {
    {.port = 1, .low = 4, .bits = 3, .lowest = 0, .highest = 6, .rest = 3, .travel = Travel::Springs,
     .less = kP1.lower, .more = kP1.raise, .coding = Coding::Table, .codes = kBoothillAims},
    {.port = 0, .low = 4, .bits = 3, .lowest = 0, .highest = 6, .rest = 3, .travel = Travel::Springs,
     .less = kP2.lower, .more = kP2.raise, .coding = Coding::Table, .codes = kBoothillAims},
};
// OUT 3: b4 the left gunfighter fires, b5 the right one, b6 or b7 a cowboy is hit; OUT 5 and
// OUT 6 the tune after a coin and after a death.
constexpr SoundLatch kBoothillSounds[] = {
    pulse(3, 0x10, kLeftShot),  pulse(3, 0x20, kRightShot), pulse(3, 0x40, kGunmanHit),
    pulse(3, 0x80, kGunmanHit), note_pair(5, 6, kTuneClock, kTuneNote),
};
constexpr KeyName kBoothillNames[] = {
    {kP1.raise, "Aim up"},
    {kP1.lower, "Aim down"},
    {kP2.raise, "Aim up"},
    {kP2.lower, "Aim down"},
};
constexpr BoardKind kBoothill{
    .name = "Boot Hill",
    .screen = Screen::Upright,
    .tint = Tint::White,
    .shift = {.fitted = true, .data = 2, .amount = 1, .result = 3, .mirror = 0x08},
    .at_rest = kBoothillAtRest,
    .switches = kBoothillSwitches,
    .positions = kBoothillPositions,
    .sounds = kBoothillSounds,
    .key_names = kBoothillNames,
};

// ---- Checkmate -----------------------------------------------------------------------------
// Upright, no shift register. OUT 2 is the watchdog, OUT 1 sound. Inputs active-high, at rest
// 0. IN 3: b7 coin; b0, b1, b2 and b3 start a game of one, two, three and four players (three
// or four cost two credits). IN 0 b0-b3 player one and b4-b7 player two, IN 1 b0-b3 player
// three and b4-b7 player four: in each, up, down, left, right from the lowest bit. IN 2, the
// settings, 0 (b5-b6 choose message tables this ROM set lacks; b7 runs the RAM test).

constexpr Switch kCheckmatSwitches[] = {
    {3, 0x80, kHigh, kCoin},
    {3, 0x01, kHigh, kP1.start},
    {3, 0x02, kHigh, kP2.start},
    {3, 0x04, kHigh, kP3.start},
    {3, 0x08, kHigh, kP4.start},
    {0, 0x01, kHigh, kP1.up},
    {0, 0x02, kHigh, kP1.down},
    {0, 0x04, kHigh, kP1.left},
    {0, 0x08, kHigh, kP1.right},
    {0, 0x10, kHigh, kP2.up},
    {0, 0x20, kHigh, kP2.down},
    {0, 0x40, kHigh, kP2.left},
    {0, 0x80, kHigh, kP2.right},
    {1, 0x01, kHigh, kP3.up},
    {1, 0x02, kHigh, kP3.down},
    {1, 0x04, kHigh, kP3.left},
    {1, 0x08, kHigh, kP3.right},
    {1, 0x10, kHigh, kP4.up},
    {1, 0x20, kHigh, kP4.down},
    {1, 0x40, kHigh, kP4.left},
    {1, 0x80, kHigh, kP4.right},
};
// OUT 1 makes every sound of the game (a coin, the count-in, the movement ticks, the game's
// end): its high nibble sets the pitch while the low nibble reads 9; 0 is silence.
constexpr Sound kCheckmatTone{.generator = Generator::Tone, .hz = 150, .to_hz = 1500, .level = 0.25f};
constexpr SoundLatch kCheckmatSounds[] = {
    value(1, 0xF0, kCheckmatTone, 0x0F, 0x09),
};
constexpr BoardKind kCheckmat{
    .name = "Checkmate",
    .screen = Screen::Upright,
    .tint = Tint::White,
    .shift = {},
    .at_rest = {},
    .switches = kCheckmatSwitches,
    .positions = {},
    .sounds = kCheckmatSounds,
};

// ---- Dog Patch -----------------------------------------------------------------------------
// Upright. Shift register: data OUT 2, amount OUT 1, result IN 3. OUT 4 is the watchdog, OUT 3,
// 5 and 6 sound. Inputs active-high. IN 0: b0 coin (counted on press), b2 one-player start, b1
// two-player start; b4-b6 the left gunman's aim and b7 his fire. IN 1: b4-b6 the right gunman's
// aim and b7 his fire. Player one is the right gunman (the computer plays the left one in a
// one-player game). Each aim is a knob of seven places whose b4-b6, clockwise, are 0x70, 0x60,
// 0x40, 0x50, 0x10, 0x00, 0x20. IN 2 at rest 0x20 (b5 must be 1, 0 runs the self-test); b0-b1
// time, b2-b3 coinage, b4, b6-b7 (0). The program keeps interrupts disabled except while it
// waits for one. It draws sprites into 0x4000-0x45FF and reads them back.

// Right turns the knob clockwise; the knobs start at the fourth place (0x50).
constexpr uint8_t kDogpatchAims[] = {7, 6, 4, 5, 1, 0, 2};
constexpr PortAtRest kDogpatchAtRest[] = {{2, 0x20}};
constexpr Switch kDogpatchSwitches[] = {
    {0, 0x01, kHigh, kCoin},
    {0, 0x04, kHigh, kStart1},
    {0, 0x02, kHigh, kStart2},
    {1, 0x80, kHigh, kP1.fire},
    {0, 0x80, kHigh, kP2.fire},
};
constexpr Position kDogpatchPositions[] = {
    {.port = 1, .low = 4, .bits = 3, .lowest = 0, .highest = 6, .rest = 3, .travel = Travel::Stays,
     .less = kP1.left, .more = kP1.right, .coding = Coding::Table, .codes = kDogpatchAims},
    {.port = 0, .low = 4, .bits = 3, .lowest = 0, .highest = 6, .rest = 3, .travel = Travel::Stays,
     .less = kP2.left, .more = kP2.right, .coding = Coding::Table, .codes = kDogpatchAims},
};
// OUT 3: b4 the left gun fires, b5 the right gun, b6 a can is hit; OUT 5 and OUT 6 the tune.
constexpr Sound kCanHit{.generator = Generator::Chime, .hz = 2093, .seconds = 0.35f, .decay = 0.07f, .level = 0.35f};
constexpr SoundLatch kDogpatchSounds[] = {
    pulse(3, 0x10, kLeftShot), pulse(3, 0x20, kRightShot), pulse(3, 0x40, kCanHit),
    note_pair(5, 6, kTuneClock, kTuneNote),
};
constexpr KeyName kDogpatchNames[] = {
    {kP1.left, "Aim knob anticlockwise"},
    {kP1.right, "Aim knob clockwise"},
    {kP2.left, "Aim knob anticlockwise"},
    {kP2.right, "Aim knob clockwise"},
};
constexpr BoardKind kDogpatch{
    .name = "Dog Patch",
    .screen = Screen::Upright,
    .tint = Tint::White,
    .shift = {.fitted = true, .data = 2, .amount = 1, .result = 3},
    .at_rest = kDogpatchAtRest,
    .switches = kDogpatchSwitches,
    .positions = kDogpatchPositions,
    .sounds = kDogpatchSounds,
    .key_names = kDogpatchNames,
};

// ---- Extra Innings -------------------------------------------------------------------------
// Upright. Shift register: data OUT 2, amount OUT 1, result IN 3. OUT 4 is the watchdog, OUT 3,
// 5 and 6 sound. IN 2 at rest 0xC0: b7 coin, active-low; b6 must be 1 (0 runs the self-test);
// b0-b2 price and b3-b4 options (0). IN 0 and IN 1 rest at 0xFF, every bit active-low: IN 0 b7
// one-player start, IN 1 b7 two-player start. In play the game reads one of the two at a time:
// IN 1 while the visitors bat, IN 0 while the home side bats. On that port b0 is the batter's
// swing, b1 and b2 move the fielding side's outfielders left and right, and b3-b6 start a pitch
// of one of four kinds. Player one is the visitors (the computer pitches in a one-player game):
// they swing on IN 1 b0 and pitch and field on IN 0 b1-b6; player two swings on IN 0 b0 and
// pitches and fields on IN 1 b1-b6. The game draws sprites into 0x4000-0x45FF and reads them
// back.

// Each player's fire key both swings and throws the first kind of pitch (the game reads only
// one of the two ports at a time); up, down and the second button throw the other three.
constexpr PortAtRest kEinningsAtRest[] = {{0, 0xFF}, {1, 0xFF}, {2, 0xC0}};
constexpr Switch kEinningsSwitches[] = {
    {2, 0x80, kLow, kCoin},
    {0, 0x80, kLow, kStart1},
    {1, 0x80, kLow, kStart2},
    {1, 0x01, kLow, kP1.fire},
    {0, 0x02, kLow, kP1.left},
    {0, 0x04, kLow, kP1.right},
    {0, 0x08, kLow, kP1.fire},
    {0, 0x10, kLow, kP1.up},
    {0, 0x20, kLow, kP1.down},
    {0, 0x40, kLow, kP1.second},
    {0, 0x01, kLow, kP2.fire},
    {1, 0x02, kLow, kP2.left},
    {1, 0x04, kLow, kP2.right},
    {1, 0x08, kLow, kP2.fire},
    {1, 0x10, kLow, kP2.up},
    {1, 0x20, kLow, kP2.down},
    {1, 0x40, kLow, kP2.second},
};
// OUT 5 and OUT 6 the tunes; OUT 3 b4 and b5 together a coin.
constexpr SoundLatch kEinningsSounds[] = {
    note_pair(5, 6, kTuneClock, kTuneNote),
    pulse(3, 0x30, kCoinChime),
};
constexpr KeyName kEinningsNames[] = {
    {kP1.fire, "Swing / pitch"},
    {kP1.up, "Pitch 2"},
    {kP1.down, "Pitch 3"},
    {kP1.second, "Pitch 4"},
    {kP1.left, "Outfielders left"},
    {kP1.right, "Outfielders right"},
    {kP2.fire, "Swing / pitch"},
    {kP2.up, "Pitch 2"},
    {kP2.down, "Pitch 3"},
    {kP2.second, "Pitch 4"},
    {kP2.left, "Outfielders left"},
    {kP2.right, "Outfielders right"},
};
constexpr BoardKind kEinnings{
    .name = "Extra Innings",
    .screen = Screen::Upright,
    .tint = Tint::White,
    .shift = {.fitted = true, .data = 2, .amount = 1, .result = 3},
    .at_rest = kEinningsAtRest,
    .switches = kEinningsSwitches,
    .positions = {},
    .sounds = kEinningsSounds,
    .key_names = kEinningsNames,
};

// ---- Amazing Maze --------------------------------------------------------------------------
// Upright, no shift register. OUT 2 is the watchdog, OUT 1 the coin counter; no sound. Inputs
// active-high, at rest 0. IN 1: b3 coin (a coin takes a credit at once and draws a maze, then
// asks for a start); b0 one-player start, b1 two-player start; b7 must read 0 (1 runs the RAM
// test); b4-b6 settings (0). IN 0 b0-b3 player one (the marker at the right entrance; the
// computer runs the left one in a one-player game): left, right, down, up from the lowest bit;
// b4-b7 player two, the same.

constexpr Switch kMazeSwitches[] = {
    {1, 0x08, kHigh, kCoin},
    {1, 0x01, kHigh, kStart1},
    {1, 0x02, kHigh, kStart2},
    {0, 0x01, kHigh, kP1.left},
    {0, 0x02, kHigh, kP1.right},
    {0, 0x04, kHigh, kP1.down},
    {0, 0x08, kHigh, kP1.up},
    {0, 0x10, kHigh, kP2.left},
    {0, 0x20, kHigh, kP2.right},
    {0, 0x40, kHigh, kP2.down},
    {0, 0x80, kHigh, kP2.up},
};
constexpr BoardKind kMaze{
    .name = "Amazing Maze",
    .screen = Screen::Upright,
    .tint = Tint::White,
    .shift = {},
    .at_rest = {},
    .switches = kMazeSwitches,
    .positions = {},
};

// ---- Phantom II ----------------------------------------------------------------------------
// Upright. Shift register: data OUT 2, amount OUT 1, result IN 3. OUT 4 is the watchdog, OUT 5
// and 6 sound. IN 1, at rest 0x1F: b0 up, b1 down, b2 left, b3 right, b4 fire, active-low; b5
// coin, active-high (a coin starts the game: there is no start button). IN 2 at rest 0x20 (b5
// must be 1, 0 runs the self-test); b1-b2 game time, b0 coinage. The clouds came from a circuit
// of their own, drawn from the pclouds image, which the processor does not see; they are not
// shown.

constexpr PortAtRest kPhantom2AtRest[] = {{1, 0x1F}, {2, 0x20}};
constexpr Switch kPhantom2Switches[] = {
    {1, 0x20, kHigh, kCoin},
    {1, 0x01, kLow, kP1.up},
    {1, 0x02, kLow, kP1.down},
    {1, 0x04, kLow, kP1.left},
    {1, 0x08, kLow, kP1.right},
    {1, 0x10, kLow, kP1.fire},
};
// OUT 5 b0 changes with each shot, b2 is set only while a game runs; OUT 6 b5-b7 the engine's
// pitch from the plane's speed. The engine sounds while a game runs and b5-b7 are not 0.
constexpr Sound kPlaneGun{.generator = Generator::Noise, .hz = 2500, .seconds = 0.12f, .decay = 0.04f, .level = 0.5f};
constexpr Sound kPlaneEngine{.generator = Generator::Engine, .hz = 50, .to_hz = 150, .level = 0.3f};
constexpr SoundLatch kPhantom2Sounds[] = {
    on_change(5, 0x01, kPlaneGun),
    enabled_while(value(6, 0xE0, kPlaneEngine), 5, 0x04, 0x04),
};
constexpr KeyName kPhantom2Names[] = {
    {kCoin, "Coin (starts)"},
};
constexpr BoardKind kPhantom2{
    .name = "Phantom II",
    .screen = Screen::Upright,
    .tint = Tint::White,
    .shift = {.fitted = true, .data = 2, .amount = 1, .result = 3},
    .at_rest = kPhantom2AtRest,
    .switches = kPhantom2Switches,
    .positions = {},
    .sounds = kPhantom2Sounds,
    .key_names = kPhantom2Names,
};

// ---- Shuffleboard --------------------------------------------------------------------------
// Turned the other way. Shift register: data OUT 2, amount OUT 1, result IN 1. OUT 4 is the
// watchdog, OUT 5 and 6 sound. Only the vertical-blank interrupt does work. IN 4 at rest 0x0E:
// b0 coin, active-high; b1 one-player start, b2 two-player start, b3 game select, active-low.
// IN 5 and IN 6: the trackball's counters, read once a frame and differenced: a falling IN 5
// pushes the puck up the court, a rising IN 6 moves it left. IN 2 at rest 0x80 (b7 must be 1,
// 0 runs the self-test); b0-b1 language, b2-b3 points, b4-b5 price, b6 time limit. The game
// draws sprites into 0x4000-0x45FF and reads them back.

constexpr PortAtRest kShuffleAtRest[] = {{2, 0x80}, {4, 0x0E}};
constexpr Switch kShuffleSwitches[] = {
    {4, 0x01, kHigh, kCoin},
    {4, 0x02, kLow, kStart1},
    {4, 0x04, kLow, kStart2},
    {4, 0x08, kLow, kP1.second},
};
constexpr Position kShufflePositions[] = {
    {.port = 5, .low = 0, .bits = 8, .lowest = 0, .highest = 255, .rest = 0, .travel = Travel::Wraps,
     .less = kP1.up, .more = kP1.down, .per_second = kTrackballCounts},
    {.port = 6, .low = 0, .bits = 8, .lowest = 0, .highest = 255, .rest = 0, .travel = Travel::Wraps,
     .less = kP1.right, .more = kP1.left, .per_second = kTrackballCounts},
};
// OUT 5 b3, b4 and b5: a puck hits a puck.
constexpr Sound kPuckClack{.generator = Generator::Noise, .hz = 3500, .seconds = 0.12f, .decay = 0.025f, .level = 0.6f};
constexpr SoundLatch kShuffleSounds[] = {
    pulse(5, 0x08, kPuckClack),
    pulse(5, 0x10, kPuckClack),
    pulse(5, 0x20, kPuckClack),
};
constexpr KeyName kShuffleNames[] = {
    {kP1.up, "Trackball up (shoot)"},
    {kP1.down, "Trackball down"},
    {kP1.left, "Trackball left"},
    {kP1.right, "Trackball right"},
    {kP1.second, "Game select"},
};
constexpr BoardKind kShuffle{
    .name = "Shuffleboard",
    .screen = Screen::TurnedOther,
    .tint = Tint::White,
    .shift = {.fitted = true, .data = 2, .amount = 1, .result = 1},
    .at_rest = kShuffleAtRest,
    .switches = kShuffleSwitches,
    .positions = kShufflePositions,
    .sounds = kShuffleSounds,
    .key_names = kShuffleNames,
};

// ---- Space Invaders II (cocktail) ----------------------------------------------------------
// Turned the other way: player two's base is at the top. The common board's shift register
// (data OUT 4, amount OUT 2, result IN 3). OUT 6 is the watchdog; OUT 1, 3, 5, 7 and OUT 0 b2
// sound and the coin counter. IN 0 reads 0x01 (b0 0 runs the self-test for ever). Inputs
// active-high. IN 1, player one: b0 coin; b2 one-player start, b1 two-player start (two
// credits); b4 fire (a shot on each press), b5 moves the base right on the screen and b6 left.
// IN 2, player two: b4-b6 the same; b3 clear turns the text of the top half to face player two;
// b0-b1 coinage, b7 bonus (0).

// IN 2 b3 rests at 1: one screen seen from one side, all its text facing player one.
constexpr PortAtRest kInvad2ctAtRest[] = {{0, 0x01}, {2, 0x08}};
constexpr Switch kInvad2ctSwitches[] = {
    {1, 0x01, kHigh, kCoin},
    {1, 0x04, kHigh, kStart1},
    {1, 0x02, kHigh, kStart2},
    {1, 0x10, kHigh, kP1.fire},
    {1, 0x20, kHigh, kP1.right},
    {1, 0x40, kHigh, kP1.left},
    {2, 0x10, kHigh, kP2.fire},
    {2, 0x20, kHigh, kP2.right},
    {2, 0x40, kHigh, kP2.left},
};
// OUT 3 b1 player one's shot, b2 player one's base explodes; OUT 1 b1 and b2 the same for player
// two; OUT 5 and OUT 7 b0-b3 each fleet's four-note march, taken in bit order.
constexpr Sound kCannonShot{.generator = Generator::Sweep, .hz = 1200, .to_hz = 300, .seconds = 0.25f,
                            .decay = 0.12f, .noise = 0.3f, .level = 0.4f};
constexpr Sound kBaseExplodes{.generator = Generator::Noise, .hz = 600, .seconds = 1.2f, .decay = 0.4f, .level = 0.7f};
constexpr SoundLatch kInvad2ctSounds[] = {
    pulse(3, 0x02, kCannonShot), pulse(3, 0x04, kBaseExplodes), pulse(1, 0x02, kCannonShot),
    pulse(1, 0x04, kBaseExplodes), level(5, 0x01, kMarch1),     level(5, 0x02, kMarch2),
    level(5, 0x04, kMarch3),     level(5, 0x08, kMarch4),       level(7, 0x01, kMarch1),
    level(7, 0x02, kMarch2),     level(7, 0x04, kMarch3),       level(7, 0x08, kMarch4),
};
constexpr BoardKind kInvad2ct{
    .name = "Space Invaders II",
    .screen = Screen::TurnedOther,
    .tint = Tint::White,
    .shift = {.fitted = true, .data = 4, .amount = 2, .result = 3},
    .at_rest = kInvad2ctAtRest,
    .switches = kInvad2ctSwitches,
    .positions = {},
    .sounds = kInvad2ctSounds,
};

// ---- Yosaku to Donbei ----------------------------------------------------------------------
// Turned, white on black, no shift register. OUT 6 is the watchdog, OUT 3 and 5 sound. Inputs
// active-high, at rest 0 (the common board's IN 1 rests at 0x81, and the game counts that b0 as
// a coin at power-on). IN 1: b0 coin, b2 one-player start, b1 two-player start, b4 fire, b5
// left, b6 right. IN 2: player two's b4-b6; b0-b1 lives (0).

constexpr Switch kYosakdonSwitches[] = {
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
// OUT 3: b2 a shot, b1 a crow is hit, b3 the man is killed.
constexpr Sound kStoneThrown{.generator = Generator::Sweep, .hz = 1500, .to_hz = 400, .seconds = 0.2f,
                             .decay = 0.1f, .level = 0.4f};
constexpr Sound kCrowHit{.generator = Generator::Sweep, .hz = 900, .to_hz = 1400, .seconds = 0.3f, .decay = 0.15f,
                         .noise = 0.3f, .level = 0.4f};
constexpr Sound kManKilled{.generator = Generator::Sweep, .hz = 800, .to_hz = 80, .seconds = 1.2f, .decay = 0.6f,
                           .level = 0.45f};
constexpr SoundLatch kYosakdonSounds[] = {
    pulse(3, 0x04, kStoneThrown),
    pulse(3, 0x02, kCrowHit),
    pulse(3, 0x08, kManKilled),
};
constexpr BoardKind kYosakdon{
    .name = "Yosaku to Donbei",
    .screen = Screen::Turned,
    .tint = Tint::White,
    .shift = {},
    .at_rest = {},
    .switches = kYosakdonSwitches,
    .positions = {},
    .sounds = kYosakdonSounds,
};

constexpr GameBoard kGameBoards[] = {
    {"seawolf", &kSeawolf},   {"gunfight", &kGunfight}, {"lagunar", &kLagunar},
    {"m4", &kM4},             {"spcenctr", &kSpcenctr}, {"bowler", &kBowler},
    {"galxwars", &kGalxwars}, {"rollingc", &kRollingc}, {"solfight", &kSolfight},
    {"ozmawars", &kSolfight}, {"schaser", &kSchaser},   {"280zzzap", &kZzzap},
    {"blueshrk", &kBlueshrk}, {"boothill", &kBoothill}, {"checkmat", &kCheckmat},
    {"dogpatch", &kDogpatch}, {"einnings", &kEinnings}, {"maze", &kMaze},
    {"phantom2", &kPhantom2}, {"shuffle", &kShuffle},   {"invad2ct", &kInvad2ct},
    {"yosakdon", &kYosakdon}, {"lupin3", &kLupin3},
};

// Every kind's data fits the board driver's room for it, and every position's rest and codes
// lie within its range and its field.
constexpr bool kinds_fit()
{
    for (const GameBoard &g : kGameBoards) {
        if (g.kind->positions.size() > kMaxPositions || g.kind->switches.size() > kMaxSwitches ||
            g.kind->sounds.size() > kMaxSoundLatches)
            return false;
        for (const Position &p : g.kind->positions) {
            if (p.travel != Travel::Wraps && (p.lowest >= p.highest || p.rest < p.lowest || p.rest > p.highest ||
                                              p.highest > field_max(p)))
                return false;
            if (p.coding == Coding::Table && p.codes.size() != static_cast<size_t>(p.highest - p.lowest + 1))
                return false;
            for (uint8_t c : p.codes)
                if (c > field_max(p))
                    return false;
        }
        // A colour memory covers the colour byte of every video byte, and every code has a colour.
        if ((g.kind->tint == Tint::ColourMemory) != (g.kind->colour_memory != nullptr))
            return false;
        if (const ColourMemory *m = g.kind->colour_memory) {
            if (colour_byte_of(*m, 0x2400) < m->first || colour_byte_of(*m, 0x3FFF) > m->last ||
                m->colours.size() != static_cast<size_t>(m->code_bits) + 1)
                return false;
        }
        // A sound played once has a length; one held by a latch needs none. Only a held sound
        // has an enable.
        for (const SoundLatch &l : g.kind->sounds) {
            const bool once = l.drive == Drive::Pulse || l.drive == Drive::Change;
            if (once && (!(l.sound->seconds > 0) || l.enable_mask))
                return false;
        }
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

std::vector<int> board_keys(const BoardKind &kind)
{
    std::vector<int> keys;
    auto add = [&keys](int key) {
        if (key && std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    };
    if (kind.common_ports)
        return keys;
    for (const Switch &s : kind.switches)
        add(s.key);
    for (const Position &p : kind.positions) {
        add(p.less);
        add(p.more);
    }
    return keys;
}
