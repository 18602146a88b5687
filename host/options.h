// The options that come on top of the game name, "-sound" and "-keys". They are read once at
// start-up, before any window opens; without them every game runs exactly as it always has.
// The same words, without the dash, are what a settings file may set (host/settings.h).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/8080bw/dips.h"
#include "host/key_map.h"

struct HostOptions {
    bool realspeed = false;     // "-realspeed": emulated boards run at the arcade machine's pace
    int scale = 1;              // "-scale N": the window is 256·N square, N from 1 to 8
    std::string frame_log;      // "-framelog FILE": one line per vertical-blank interrupt served
                                // (host/framelog.h); empty without
    bool board = false;         // "-board": games that have their own board run on it
    int joy_coin = 2;           // "-joy_coin N": the joystick button (from 1) that inserts a coin
    int joy_start = 3;          // "-joy_start N": the joystick button that starts a one-player game
    std::string wav_path;       // "-wavwrite FILE": the emulated board's sound is recorded there,
                                // from the moment the game starts (drivers/8080bw/board_sounds.h)
    std::vector<DipChoice> dips;  // "-dip NAME=VALUE[,...]": the game's operator settings
                                  // (drivers/8080bw/dips.h); empty without
    std::string rom_path;       // "-rompath DIRS": the ROM folders, separated by ';' (host/folders.h);
                                // empty for the default path
    std::string sample_path;    // "-samplepath DIRS": the samples' folders, likewise
    // ---- Keys moved to other keys
    std::vector<KeyBinding> keys;  // "-key ACTION=KEY[,KEY...]", one per action (host/key_map.h);
                                   // empty without

    // A recorded game (host/replay.h).
    std::string record_path;    // "-record FILE": the run's inputs are recorded there
    std::string playback_path;  // "-playback FILE": the run replays the inputs recorded there
    bool verify = false;        // "-verify": the playback runs unpaced and ends at the recording's
                                // end with the comparison's status
    std::string snap_frames;    // "-snapat FRAMES": snapshots at the start of these frames
};

extern HostOptions host_options;

// How an option takes its value.
enum class OptionValue {
    none,    // a flag: named or not
    number,  // a whole number from `low` to `high`, written without leading zeros
    file,    // the name of a file to write
    dips,    // operator settings, NAME=VALUE[,NAME=VALUE...]: may be given again, for other settings
    folders, // folders separated by ';' (host/folders.h)
    keys,    // an action and its keys, ACTION=KEY[,KEY...]: may be given again, for other actions
    recording,  // the name of a recording to play back
    frames,     // frame numbers separated by ','
};

// One option, named without its dash. A flag, a number or a file's name goes straight into its
// field of HostOptions; "sound" has none (the game lookup reads "-sound" itself). A file is
// only named here: a game that starts opens it (the frame log, the sound file), so that a
// refused start leaves none.
struct OptionWord {
    const char *name;
    OptionValue value;
    bool HostOptions::*flag;
    int HostOptions::*number;
    int low, high;
    const char *must;     // a number's rule: "the scale must be a whole number from 1 to 8"
    const char *example;  // a good value of a number, for the message: "3"
    std::string HostOptions::*file = nullptr;  // where a file's name or the folders go
};

// Every option a settings file may set: all but "-keys" and "-noini".
std::span<const OptionWord> option_words();

// The words the start-up reads itself, beside those of option_words(): "-keys" and "-noini",
// which no settings file may set, and what may stand in the game name's place ("-list", "-h",
// "--help"). Every word a user may type, with option_words(), for the manual page's test.
std::span<const char *const> command_words();

// The option as the command line has it: "-scale".
std::string dashed(const OptionWord &o);

// The option of that name (without the dash), or nullptr.
const OptionWord *find_option_word(std::string_view name);

// What is wrong with `value` (nullptr: there is none) as the value of option `o`, as the end of
// a sentence naming the option with `dash` before it: "-framelog needs the name of a file to
// write", for an empty name (-framelog '') too. Empty when the value is fine. A file's name
// cannot start with a dash, so that an option word after "-framelog" is never taken for its
// file (./-name is such a file).
std::string value_problem(const OptionWord &o, const char *value, const char *dash);

// Reads the options from the command line: each option at most once, or again with the same
// value. False, after printing one line saying why, when one of them cannot be used; the
// program then ends with status 99.
bool read_host_options(int argc, char **argv);

// The keys in force for `game` (on its own board with `own_board`) after the "-key" words: its
// actions (host/key_map.h) in `actions`. Returns "" or one line (without its end) when a key is
// given to two of the game's actions.
std::string keys_in_force(const char *game, bool own_board, std::vector<Action> &actions);

// Whether the files the options name may be written, as far as can be told before a window
// opens and without writing any: a sound file that another Kavrel is recording to is refused.
// False, after printing one line saying why; the program then ends with status 99.
bool option_files_free();
