/*
 * Works out, at start-up, the ordered lists of folders searched for ROM sets and samples.
 * choose_folders drives the rest: for each list it splits the option's text with folder_path or,
 * when that option is empty, takes the usual places from default_folder_path, and stores the
 * result in rom_folders or sample_path. It then tries to open the chosen folders and prints a line
 * for those that fail. It reads host_options, so the options have to be settled before it is
 * called.
 */
#include "host/folders.h"

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "catalogue/files.h"

#include "catalogue/roms.h"
#include "host/options.h"

#ifndef KAVREL_INSTALLED_SAMPLES
#define KAVREL_INSTALLED_SAMPLES ""
#endif

std::vector<std::string> sample_path = {"samples"};

namespace {

// An absolute directory without its trailing slashes ("/" becomes "").
std::string without_trailing_slashes(std::string s)
{
    while (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

}  // namespace

std::vector<std::string> folder_path(std::string_view text, const char *home)
{
    std::vector<std::string> folders;
    while (true) {
        const size_t end = text.find(';');
        std::string folder(text.substr(0, end));
        // Only the tilde is cut off, so its slash joins the two parts: with home "/home/u/",
        // "~/roms" becomes "/home/u" + "/roms". A name such as "~bob/roms" is kept as written.
        if (home && *home && (folder == "~" || folder.starts_with("~/")))
            folder = without_trailing_slashes(home) + folder.substr(1);
        if (!folder.empty())
            folders.push_back(folder);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return folders;
}

std::string user_data_folder(const char *xdg_data_home, const char *home)
{
    if (xdg_data_home && xdg_data_home[0] == '/')
        return without_trailing_slashes(xdg_data_home);
    if (home && home[0] == '/')
        return without_trailing_slashes(home) + "/.local/share";
    return "";
}

std::vector<std::string> default_folder_path(const char *working, const char *xdg_data_home, const char *home,
                                             const char *installed)
{
    std::vector<std::string> folders = {working};
    const std::string data = user_data_folder(xdg_data_home, home);
    // An xdg_data_home of "/" is stripped to an empty string yet is a real place, giving
    // "/kavrel/roms"; the second test tells it from having no place at all.
    if (!data.empty() || (xdg_data_home && xdg_data_home[0] == '/'))
        folders.push_back(data + "/kavrel/" + working);
    if (installed && *installed)
        folders.push_back(installed);
    return folders;
}

std::vector<std::string> unreadable_folders(const std::vector<std::string> &folders)
{
    std::vector<std::string> lines;
    for (const std::string &folder : folders) {
        // Opening is the test itself, so a plain file in a folder's place fails here too, with
        // ENOTDIR.
        DIR *d = opendir(folder.c_str());
        if (d) {
            closedir(d);
            continue;
        }
        if (errno == ENOENT)
            continue;
        lines.push_back("Unable to read the folder '" + name_for_message(folder) + "': " + strerror(errno) + ".");
    }
    return lines;
}

namespace {

void name_unreadable(std::vector<std::string> folders, const char *own)
{
    // The list is a copy, so dropping the working directory's own folder silences its message
    // without taking it out of the search.
    if (!folders.empty() && folders.front() == own)
        folders.erase(folders.begin());
    for (const std::string &line : unreadable_folders(folders))
        printf("%s\r\n", line.c_str());
}

}  // namespace

void choose_folders(const char *xdg_data_home, const char *home, bool samples_wanted)
{
    rom_folders = host_options.rom_path.empty() ? default_folder_path("roms", xdg_data_home, home)
                                                : folder_path(host_options.rom_path, home);
    sample_path = host_options.sample_path.empty()
                      ? default_folder_path("samples", xdg_data_home, home, KAVREL_INSTALLED_SAMPLES)
                      : folder_path(host_options.sample_path, home);
    name_unreadable(rom_folders, host_options.rom_path.empty() ? "roms" : "");
    if (samples_wanted)
        name_unreadable(sample_path, host_options.sample_path.empty() ? "samples" : "");
}
