// The settings files: a person's usual options, so that they need not be typed at every start.
//
// Two files are read, when they exist: "kavrel.ini" in the working directory and
// kavrel/kavrel.ini in the user's configuration directory ($XDG_CONFIG_HOME, or ~/.config when
// that is unset). Each holds one option a line, written as on the command line without its dash
// ("realspeed", "scale 3", "framelog frames.log"); blank lines and lines starting with '#' are
// skipped. A line "[game]" starts a section whose lines apply to that game only, and names a
// game of the catalogue exactly as the game lookup matches it ("[SeaWolf]" or "[-list]" is a
// bad line); the lines before any section apply to every game. "-list", which is no game, takes
// those lines only.
//
// The files only add to the command line: an option the command line names is never taken from
// a file; otherwise the working directory's file comes before the user's, and within a file the
// game's section before the lines outside any section. A flag set in any of them is set.
// "-noini" on the command line leaves both files unread. Every line of a file is checked, in
// every section, and one problem ends the start with one line naming the file and the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One option a file sets, by its name without the dash ("scale") and its value ("3"; empty for
// a flag).
struct Setting {
    std::string option;
    std::string value;
    bool operator==(const Setting &) const = default;
};

// The file in the working directory, and the largest settings file read.
inline constexpr char kWorkingSettingsFile[] = "kavrel.ini";
inline constexpr long kLargestSettingsFile = 1024 * 1024;

// The user's settings file: kavrel/kavrel.ini under xdg_config_home, or under home/.config when
// that is unset, empty or not an absolute path (as the XDG base directories have it); empty when
// neither gives a place.
std::string user_settings_path(const char *xdg_config_home, const char *home);

// The system-wide settings files, read after the user's: kavrel/kavrel.ini in each absolute
// folder of xdg_config_dirs (separated by ':', the most important first), or in /etc/xdg when
// that is unset or empty.
std::vector<std::string> system_settings_paths(const char *xdg_config_dirs);

// Reads the settings file at `path` into `text`. A file that does not exist is no problem:
// `found` is then false. Returns one line naming the file and saying what is wrong, or "" when it
// could be read: a directory, a FIFO or a device by that name is wrong (and never waited for),
// and so is a file that cannot be read or is larger than kLargestSettingsFile.
std::string load_settings_file(const std::string &path, bool &found, std::string &text);

// Parses the text of a settings file called `name` in messages: what it sets for `game`, in the
// order of option_words. Returns "" or one line naming the file, the line number and the
// problem: a line that is not a known option, a bad value, a malformed section header, a section
// that names no game of the catalogue, or an option given twice in one section (or twice before any section) with different values.
std::string parse_settings(std::string_view text, const std::string &name, std::string_view game,
                           std::vector<Setting> &settings);

// The command line with what the files set (`files` from the highest precedence down): the
// words of argv, then each option that the command line does not name, as it would be typed
// ("-scale", "3"), from the first file that sets it.
std::vector<std::string> with_settings(int argc, char **argv, const std::vector<std::vector<Setting>> &files);

// All of it, at start-up: the effective command line in `words` (argv itself with "-noini").
// False after printing one line when a file cannot be used; the program then ends with status 99.
// The system-wide files (system_settings_paths) come after the user's.
bool read_settings(int argc, char **argv, const char *xdg_config_home, const char *home,
                   std::vector<std::string> &words, const std::vector<std::string> &system_files = {});
