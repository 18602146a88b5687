// Shared fixtures for the unit tests: Allegro runs with SYSTEM_NONE (no display), and
// `screen` is an 8-bit memory bitmap of the window's size, which is also the canvas.
#pragma once

#include <allegro.h>

#include <string>
#include <utility>
#include <vector>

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
