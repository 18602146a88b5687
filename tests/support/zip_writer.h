// Zip archives for the tests, written with libzip.
#pragma once

#include <string>
#include <vector>

struct ZipMember {
    std::string name;   // may hold folders: "invaders/invaders.h"
    std::string bytes;
};

// Writes an archive holding the members in this order, creating its directory. Members are
// deflated, or stored as they are when `store` is set (so that their bytes can be found in the
// archive and damaged). Aborts the test program when libzip fails.
void write_zip(const std::string &path, const std::vector<ZipMember> &members, bool store = false);
