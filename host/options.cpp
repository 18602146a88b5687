/*
 * Turns the command line into the global host_options, driven by one table of option words.
 * read_host_options resets the options and walks the table in order: flags go through FindOption,
 * while settings and key words have loops of their own because they accumulate over several words.
 * The remaining kinds share a loop that keeps one agreed value. Each value passes value_problem
 * before it is stored, so the later parsing steps rely on text already checked. A refusal prints
 * one line and returns false, leaving whatever was stored up to then. keys_in_force and
 * option_files_free read host_options, so they belong after a successful read.
 */
#include "host/options.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "catalogue/driver.h"
#include "catalogue/files.h"
#include "catalogue/game_keys.h"
#include "drivers/8080bw/boards.h"
#include "host/msdos.h"
#include "host/wavfile.h"

HostOptions host_options;

namespace {

// The order of rows matters: read_host_options fills the fields from top to bottom, and the "dip"
// step reads host_options.board, so "board" has to stay above "dip". Rows that leave out the last
// member get a null file pointer.
const OptionWord words[] = {
    {"sound", OptionValue::none, nullptr, nullptr, 0, 0, nullptr, nullptr},
    {"realspeed", OptionValue::none, &HostOptions::realspeed, nullptr, 0, 0, nullptr, nullptr},
    {"board", OptionValue::none, &HostOptions::board, nullptr, 0, 0, nullptr, nullptr},
    {"scale", OptionValue::number, nullptr, &HostOptions::scale, 1, 8,
     "the scale must be a whole number from 1 to 8", "3"},
    {"framelog", OptionValue::file, nullptr, nullptr, 0, 0, nullptr, nullptr, &HostOptions::frame_log},
    {"wavwrite", OptionValue::file, nullptr, nullptr, 0, 0, nullptr, nullptr, &HostOptions::wav_path},
    {"rompath", OptionValue::folders, nullptr, nullptr, 0, 0, nullptr, nullptr, &HostOptions::rom_path},
    {"samplepath", OptionValue::folders, nullptr, nullptr, 0, 0, nullptr, nullptr, &HostOptions::sample_path},
    // Allegro numbers at most 32 buttons on a joystick.
    {"joy_coin", OptionValue::number, nullptr, &HostOptions::joy_coin, 1, 32,
     "the joystick's coin button must be a whole number from 1 to 32", "2"},
    {"joy_start", OptionValue::number, nullptr, &HostOptions::joy_start, 1, 32,
     "the joystick's start button must be a whole number from 1 to 32", "3"},
    {"dip", OptionValue::dips, nullptr, nullptr, 0, 0, nullptr, nullptr},
    // Keys moved to other keys.
    {"key", OptionValue::keys, nullptr, nullptr, 0, 0, nullptr, nullptr},
    // A recorded game (host/replay.h).
    {"record", OptionValue::file, nullptr, nullptr, 0, 0, nullptr, nullptr, &HostOptions::record_path},
    {"playback", OptionValue::recording, nullptr, nullptr, 0, 0, nullptr, nullptr, &HostOptions::playback_path},
    {"verify", OptionValue::none, &HostOptions::verify, nullptr, 0, 0, nullptr, nullptr},
    {"snapat", OptionValue::frames, nullptr, nullptr, 0, 0, nullptr, nullptr, &HostOptions::snap_frames},
};

const char *const commands[] = {"-keys", "-dips", "-noini", "-list", "-h", "--help", "-showkeys"};

}  // namespace

std::span<const char *const> command_words()
{
    return commands;
}

std::span<const OptionWord> option_words()
{
    return words;
}

std::string dashed(const OptionWord &o)
{
    std::string word("-");
    return word += o.name;
}

// The pointer leads into the static table, so it stays valid for the whole run. The "-dip" and
// "-key" readers dereference the result without a test, which holds as long as both words keep
// their rows.
const OptionWord *find_option_word(std::string_view name)
{
    for (const OptionWord &o : option_words())
        if (name == o.name)
            return &o;
    return nullptr;
}

namespace {

// Digits only, no leading zero, from low to high: "2x", "08", "+3" or "two" are not numbers.
bool read_number(const char *text, int low, int high, int &n)
{
    // Demanding 1 to 9 first refuses the empty string, signs and leading zeros in one test. It
    // also means that 0 can never be read, even by a row whose low is 0.
    if (text[0] < '1' || text[0] > '9')
        return false;
    long v = 0;
    for (const char *p = text; *p; p++) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
        // Testing inside the loop stops a long run of digits before v can overflow: with high 8,
        // "12" gives 1, then 12, and is refused there.
        if (v > high)
            return false;
    }
    if (v < low)
        return false;
    // Written only on success, so a refused text leaves the caller's number as it was.
    n = static_cast<int>(v);
    return true;
}

std::string capitalised(std::string s)
{
    // An empty string means "no problem" to the callers and must come back empty. The cast keeps
    // characters above 127 from reaching toupper as negative values.
    if (!s.empty())
        s[0] = static_cast<char>(toupper(static_cast<unsigned char>(s[0])));
    return s;
}

}  // namespace

std::string value_problem(const OptionWord &o, const char *value, const char *dash)
{
    std::string named(dash);
    named += o.name;
    switch (o.value) {
    case OptionValue::none:
        return value ? named + " takes no value" : "";
    case OptionValue::number: {
        int n;
        if (value && read_number(value, o.low, o.high, n))
            return "";
        return std::string(o.must) + ", as in " + named + " " + o.example;
    }
    case OptionValue::dips:
        if (!value || !*value)
            return named + " needs the settings, as in " + named + " lives=5";
        if (value[0] == '-')
            return named + " needs the settings, not the option '" + name_for_message(value) + "'";
        return "";
    case OptionValue::file:
        if (!value || !*value)  // an empty word names no file, as an empty line does
            return named + " needs the name of a file to write";
        if (value[0] == '-')
            return named + " needs the name of a file to write, not the option '" + name_for_message(value) + "'";
        return "";
    case OptionValue::folders:
        if (!value || !*value)
            return named + " needs folders separated by ;";
        if (value[0] == '-')
            return named + " needs folders separated by ;, not the option '" + name_for_message(value) + "'";
        return "";
    case OptionValue::keys: {
        if (!value || !*value)
            return named + " needs an action and its keys, as in " + named + " fire=lcontrol";
        if (value[0] == '-')
            return named + " needs an action and its keys, not the option '" + name_for_message(value) + "'";
        // The parsed binding is thrown away here, since only the message is wanted; read_key_words
        // parses the same text again to keep it.
        KeyBinding binding;
        const std::string problem = read_key_binding(value, binding);
        return problem;
    }
    case OptionValue::recording:
        if (!value || !*value)
            return named + " needs the name of a recording to play";
        if (value[0] == '-')
            return named + " needs the name of a recording to play, not the option '" + name_for_message(value) + "'";
        return "";
    case OptionValue::frames: {
        // Frame numbers: digits, no leading zero but for 0 itself, separated by single commas.
        bool fine = value && *value;
        for (const char *p = value; fine && *p; p++) {
            // A number starts at the first character or just after a comma. The comparison with
            // value comes first, so p[-1] is never read before the start of the text.
            const bool starts = p == value || p[-1] == ',';
            // A comma must follow a digit and have something after it, which refuses ",5", "5,"
            // and "5,,6". In "0,60" the comma at index 1 passes because the character before it is
            // 0 and the next is 6.
            if (*p == ',')
                fine = !starts && p[1] != '\0';
            else if (*p < '0' || *p > '9' || (starts && *p == '0' && p[1] >= '0' && p[1] <= '9'))
                fine = false;
            else if (starts && strspn(p, "0123456789") > 9)
                fine = false;  // below a billion frames: half a year
        }
        return fine ? "" : named + " needs frame numbers separated by commas, as in " + named + " 0,60,600";
    }
    }
    return "";
}

namespace {

// Every "-dip" word, for the game named first: settings may be given in several words, each
// setting once or again with the same value. For a game that is not in the catalogue (or
// "-list") only the words' form is checked: the lookup refuses the game itself.
bool read_dip_words(int argc, char **argv)
{
    const char *game = argc > 1 ? argv[1] : "";
    // An unknown name skips read_dips, so no settings are stored for it and the board check below
    // has nothing to look at.
    const bool known = find_game(game) >= 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-dip") != 0)
            continue;
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        std::string problem = capitalised(value_problem(*find_option_word("dip"), value, "-"));
        // Reached only when value_problem found nothing, so value is not null here. Each word adds
        // to the same list, which is how settings from several "-dip" words come together.
        if (problem.empty() && known)
            problem = read_dips(game, value, host_options.dips);  // starts with the game's name
        if (!problem.empty()) {
            printf("%s.\r\n", problem.c_str());
            return false;
        }
    }
    // Checked after the loop because it concerns the settings as a whole. The own board counts
    // only when "-board" was given and the game has one.
    if (!host_options.dips.empty()) {
        const std::string problem = dips_board_problem(game, host_options.board && board_of(game));
        if (!problem.empty()) {
            printf("%s.\r\n", problem.c_str());
            return false;
        }
    }
    return true;
}

// "lcontrol,space" of "fire=lcontrol,space".
std::string keys_text(const KeyBinding &binding)
{
    const std::string text = binding_text(binding);
    // Without an '=' find returns npos, and adding 1 wraps to 0, so the whole text would be
    // returned.
    return text.substr(text.find('=') + 1);
}

// Every "-key" word: one action each, or the same action again with the same keys.
bool read_key_words(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-key") != 0)
            continue;
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        const std::string problem = capitalised(value_problem(*find_option_word("key"), value, "-"));
        if (!problem.empty()) {
            printf("%s.\r\n", problem.c_str());
            return false;
        }
        KeyBinding binding;
        // The result can be ignored: value_problem has just run the same parser on this value and
        // found no fault.
        read_key_binding(value, binding);
        auto earlier = std::find_if(host_options.keys.begin(), host_options.keys.end(),
                                    [&binding](const KeyBinding &b) { return b.action == binding.action; });
        if (earlier == host_options.keys.end()) {
            // A repeated action with an equal binding falls through both branches, so the list
            // holds one entry per action.
            host_options.keys.push_back(binding);
        } else if (*earlier != binding) {
            printf("-key %s is given twice with different keys: %s and %s.\r\n", binding.action.c_str(),
                   keys_text(*earlier).c_str(), keys_text(binding).c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

std::string keys_in_force(const char *game, bool own_board, std::vector<Action> &actions)
{
    // The game's default actions are fetched afresh, replacing what the caller passed in, before
    // the "-key" bindings are applied to them.
    actions = game_actions(keys_read_by(game, own_board && board_of(game)));
    return bind_keys(game, actions, host_options.keys);
}

bool read_host_options(int argc, char **argv)
{
    // Starting from the defaults matters because dips and keys are appended to: a second call
    // would otherwise mix in the words of the first.
    host_options = HostOptions{};

    for (const OptionWord &o : option_words()) {
        if (o.flag) {
            // FindOption returns a position counted from 1, so any non-zero result means that the
            // flag is present.
            host_options.*o.flag = FindOption(dashed(o).c_str(), 0, 0, 0, argc, argv) != 0;
            continue;
        }
        // Catches "sound", which takes no value and has no field to fill.
        if (o.value == OptionValue::none)
            continue;
        const std::string word = dashed(o);
        if (o.value == OptionValue::dips) {
            if (!read_dip_words(argc, argv))
                return false;
            continue;
        }
        if (o.value == OptionValue::keys) {
            if (!read_key_words(argc, argv))
                return false;
            continue;
        }
        const char *chosen = nullptr;
        for (int i = 1; i < argc; i++) {  // every word, as FindOption searches them
            if (word != argv[i])
                continue;
            const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
            const std::string problem = value_problem(o, value, "-");
            if (!problem.empty()) {
                printf("%s.\r\n", capitalised(problem).c_str());
                return false;
            }
            // value cannot be null here, as value_problem refuses a missing value for the kinds
            // that reach this loop. "-scale 2 -scale 2" passes, while "-scale 2 -scale 3" ends
            // with the message.
            if (chosen && strcmp(chosen, value) != 0) {
                printf("%s is given twice with different values: %s and %s.\r\n", word.c_str(),
                       name_for_message(chosen).c_str(), name_for_message(value).c_str());
                return false;
            }
            chosen = value;
        }
        // When the option is absent chosen stays null and the default remains, for instance a
        // scale of 1. The text was checked in the loop, so read_number succeeds and its result is
        // not tested.
        if (chosen && o.number)
            read_number(chosen, o.low, o.high, host_options.*o.number);
        else if (chosen && o.file)
            host_options.*o.file = chosen;
    }
    return true;
}

bool option_files_free()
{
    const std::string &wav = host_options.wav_path;
    // An empty path means that no sound file was asked for, and the test is skipped. A non-null
    // result from wav_in_use is the reason that gets printed.
    if (const char *why = wav.empty() ? nullptr : wav_in_use(wav.c_str())) {
        printf("Unable to write the sound file '%s': %s.\r\n", name_for_message(wav).c_str(), why);
        return false;
    }
    return true;
}
