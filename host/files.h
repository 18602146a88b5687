// Finding a ROM image or a sample the way people keep them: as a loose file, under any letter
// case, or as a member of a zip archive named after the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class FileStatus {
    found,        // bytes holds the file's contents
    missing,      // nothing by that name in any of the places
    unreadable,   // a loose regular file that exists but cannot be opened or read
    bad_archive,  // the archive that would hold it cannot be read; message says why
};

struct FileContents {
    FileStatus status = FileStatus::missing;
    std::vector<uint8_t> bytes;
    std::string message;  // for bad_archive: one line naming the archive and the problem
};

// The largest archive member read, so that a hostile archive cannot exhaust memory.
constexpr size_t max_archive_member = 16 * 1024 * 1024;

// Reads `path` ("dir/file") below the directory `root` ("roms", "samples") from the first of
// these places that has it:
//   1. root/dir/file, exactly;
//   2. a file in root/dir/ whose name equals `file` ignoring letter case (of several, the first
//      in sorted order);
//   3. a member of root/dir.zip whose name, without any folder inside the archive, equals
//      `file` ignoring letter case (of several, the first in sorted order).
// Only regular files count: a directory or a FIFO by that name is passed over, and looking
// never blocks. A loose file gives its first `limit` bytes (fewer when it is shorter); an
// archive member is read whole and checked against its CRC first, then cut to `limit`.
FileContents read_kept_file(const char *root, const std::string &path, size_t limit);
