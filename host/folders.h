// Where the program looks for ROM sets and samples: a path of folders, searched in order, each
// as the one folder "roms" (or "samples") of the working directory is searched (loose files, any
// letter case, zip archives: catalogue/files.h), so that a set may be split across them. A
// folder that does not exist is passed over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The folders of `text`, separated by ';' and in its order; empty parts (a ';' at either end, or
// doubled) name none. A folder "~" or starting "~/" is under `home`; without a home it is kept
// as written.
std::vector<std::string> folder_path(std::string_view text, const char *home);

// Where the user's own data goes: xdg_data_home when it is an absolute path, else
// home/.local/share; empty when neither gives a place.
std::string user_data_folder(const char *xdg_data_home, const char *home);

// The path when no option gives one: `working` under the working directory ("roms",
// "samples"), then kavrel/`working` under the user's data folder, then `installed` when given.
std::vector<std::string> default_folder_path(const char *working, const char *xdg_data_home, const char *home,
                                             const char *installed = nullptr);

// One line for each folder of `folders` that is there but cannot be read (a folder without
// read permission, a file where a folder should be), naming it and why: "Unable to read the
// folder '/x/roms': Permission denied.". A folder that does not exist is passed over silently.
std::vector<std::string> unreadable_folders(const std::vector<std::string> &folders);

// The samples' folders the program searches (host/front_end.cpp gives them to the board).
extern std::vector<std::string> sample_path;

// Chooses both paths at start-up, from -rompath and -samplepath (host/options.h) or the
// defaults: the ROM folders of the loader and of -list (catalogue/roms.h), and sample_path.
// Each folder that cannot be read is named once, on standard output, but for the working
// directory's own "roms" and "samples" (whose unreadable files the loader and -list name as they
// always have); the samples' folders only when `samples_wanted`.
void choose_folders(const char *xdg_data_home, const char *home, bool samples_wanted);
