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

// Writes an archive of the members, stored, followed by `empty_members` empty ones named
// "pad/0", "pad/1", ... (in the ZIP64 format when there are more than 65534 in all). Written
// directly rather than through libzip, which takes many seconds for a few hundred thousand
// members. Aborts the test program when the file cannot be written.
void write_zip_with_many_members(const std::string &path, const std::vector<ZipMember> &members,
                                 size_t empty_members);
