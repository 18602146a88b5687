/*
 * Turns an assembled test program into a game's ROM set on disk. The program becomes one 32 KB
 * image, and the game's ROM list says which slice of it goes into which file. Slices are gathered
 * by file name first, then written loose or grouped into one archive per folder.
 */
#include "content.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "catalogue/driver.h"
#include "catalogue/roms.h"
#include "zip_writer.h"

namespace retro_test {

std::string program_image(const std::string &program)
{
    std::ifstream in(KAVREL_TEST_PROGRAM_DIR "/" + program + ".bin", std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The image is 32 KB whatever the file's size: a shorter program gains zeros, a longer one is
    // cut.
    image.resize(0x8000, '\0');
    return image;
}

std::string install_game(const std::string &roms_folder, const std::string &game, const std::string &program,
                         bool zipped)
{
    const std::string image = program_image(program);
    const RomEntry *roms = gameList[find_game(game)].roms;
    // A list may name a file twice, or another game's file: each file once, its last region.
    std::map<std::string, std::string> files;
    std::vector<std::string> order;
    for (int i = 0; i < roms[0].count; i++) {
        const std::string name = roms[i].filename;
        if (!files.count(name))
            order.push_back(name);
        files[name] = image.substr(static_cast<size_t>(roms[i].offset), static_cast<size_t>(roms[i].length));
    }
    std::map<std::string, std::vector<ZipMember>> archives;  // by the folder a file names
    std::string first;
    for (const std::string &name : order) {
        const std::string folder = name.substr(0, name.find('/'));
        const std::filesystem::path loose = std::filesystem::path(roms_folder) / name;
        if (zipped) {
            // invaders/invaders.h becomes the member invaders.h of invaders.zip.
            archives[folder].push_back({name.substr(name.find('/') + 1), files[name]});
        } else {
            std::filesystem::create_directories(loose.parent_path());
            std::ofstream(loose, std::ios::binary) << files[name];
            // Files of another game's folder are passed over here, so sitv never returns a path
            // under invaders/.
            if (first.empty() && folder == game)
                first = loose.string();
        }
    }
    for (const auto &[folder, members] : archives)
        write_zip(roms_folder + "/" + folder + ".zip", members);
    return zipped ? roms_folder + "/" + game + ".zip" : first;
}

TempFolder::TempFolder()
{
    // mkdtemp writes the name it chose over the X's, so the pattern must be a writable array.
    char pattern[] = "/tmp/kavrel-retro-XXXXXX";
    if (!mkdtemp(pattern))
        abort();
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::filesystem::remove_all(path_);
}

}  // namespace retro_test
