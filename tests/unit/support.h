// Shared fixtures for the unit tests: Allegro runs with SYSTEM_NONE (no display), and
// `screen` is an 8-bit memory bitmap of the window's size, which is also the canvas.
#pragma once

#include <allegro.h>

#include <string>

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
