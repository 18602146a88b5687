// Shared fixtures for the unit tests: Allegro runs with SYSTEM_NONE (no display), and
// `screen` is an 8-bit memory bitmap of the window's size, which is also the canvas.
#pragma once

#include <allegro.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/files.h"

// Clears key[] and the screen; call at the start of a test that uses them.
void reset_allegro_state();

// A fresh temporary directory, removed at destruction; optionally made the working directory
// for the object's lifetime.
class TempDir {
public:
    explicit TempDir(bool enter = false);
    ~TempDir();
    const std::string &path() const { return path_; }
    // Writes a file (creating directories) below the temporary directory.
    void write(const std::string &relative, const std::string &bytes) const;
    bool exists(const std::string &relative) const;
    std::string read(const std::string &relative) const;

private:
    std::string path_;
    std::string old_cwd_;
};

// A command line for the functions that take argc and argv: words[0] is the program's name.
struct Args {
    std::vector<std::string> words;
    std::vector<char *> argv;
    explicit Args(std::vector<std::string> w) : words(std::move(w))
    {
        for (auto &s : words)
            argv.push_back(s.data());
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
    char **v() { return argv.data(); }
};

// The command line's option marks (FindOption's) cleared, as before a fresh command line.
void clear_marks();

// read_host_options on a fresh command line, and what it printed.
bool read_options(const std::vector<std::string> &words, std::string &printed);

// A tmpfs of a few pages at `where`, mounted for one test (which needs root), made the working
// directory while mounted, and unmounted at destruction.
class SmallFileSystem {
public:
    SmallFileSystem(std::string where, std::string options);
    ~SmallFileSystem();
    bool mounted() const { return mounted_; }
    bool make_read_only();

private:
    std::string where_, options_;
    bool mounted_ = false;
};

// Runs `fn` as a user without the power to read what the permissions forbid, and returns what
// it returned: as root, in a child process that has become the user nobody (root reads every
// file, whatever its permissions say); otherwise right here. Nothing when root could not
// become nobody.
std::optional<std::string> as_unprivileged_user(const std::function<std::string()> &fn);

// Counts the opens and reads of the program's file access (file_io, catalogue/files.h) for its
// lifetime; `on_read` runs after each read with the number of reads so far.
class FileIoCounter {
public:
    FileIoCounter();
    ~FileIoCounter();
    FileIoCounter(const FileIoCounter &) = delete;
    FileIoCounter &operator=(const FileIoCounter &) = delete;

    std::map<std::string, int> opens;  // by path as opened
    int reads = 0;
    std::function<void(int)> on_read;

private:
    static inline FileIoCounter *current = nullptr;
    FileIo saved_;
};
