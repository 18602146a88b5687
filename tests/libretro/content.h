// Content for the libretro core in the tests: one of our board test programs (assembled at
// build time) laid out as a game's ROM set, loose in the game's folder or as its zip archive.
#pragma once

#include <string>

namespace retro_test {

// The assembled program `program` ("boardtest", "upright", ...), padded with zeros.
std::string program_image(const std::string &program);

// Writes the program as `game`'s ROM images under `roms_folder`: roms_folder/<game>.zip when
// `zipped`, else loose files roms_folder/<game>/<file>. Each image holds the program's bytes of
// its region. Another game's files that the list names go into that game's folder or archive,
// replacing an archive that is there. Returns the content path to give the core (the archive, or the game's first image).
std::string install_game(const std::string &roms_folder, const std::string &game, const std::string &program,
                         bool zipped);

// A fresh temporary directory, removed at destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

}  // namespace retro_test
