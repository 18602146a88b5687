// Finding a ROM image or a sample the way people keep them: as a loose file, under any letter
// case, or as a member of a zip archive named after the game.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class FileStatus {
    found,        // bytes holds the file's contents
    missing,      // nothing by that name in any of the places
    unreadable,   // a loose regular file that exists but cannot be opened or read, or a file in
                  // a folder that cannot be searched or listed, which no archive holds
    bad_archive,  // the archive that would hold it cannot be read; message says why
    too_large,    // wanted whole, but a loose file larger than the limit
    abandoned,    // the reading was given up (the program is asked to end)
};

struct FileContents {
    FileStatus status = FileStatus::missing;
    std::vector<uint8_t> bytes;
    std::string message;  // for bad_archive: one line naming the archive and the problem
    std::string problem;  // for bad_archive: the same in a few words, without the sentence around
                          // them ("'roms/invaders.zip': Not a zip archive")
};

// The largest archive member read, and the largest sample, so that a hostile file cannot
// exhaust memory or time.
constexpr size_t max_archive_member = 16 * 1024 * 1024;

// The program's calls into the file system for reading kept files and writing saved ones
// (host/savefile.h), so that tests can count and steer them.
struct FileIo {
    int (*open)(const char *path, int flags);
    ssize_t (*pread)(int fd, void *buffer, size_t size, off_t offset);
    ssize_t (*write)(int fd, const void *data, size_t size);
    int (*link)(const char *existing, const char *new_name);
};
extern FileIo file_io;

// The files read together from one root directory ("roms", "samples"): a game's ROM images,
// the board's samples. Each file `path` ("dir/file") comes from the first of these places that
// has it:
//   1. root/dir/file, exactly;
//   2. a file in root/dir/ whose name equals `file` ignoring letter case (of several, the first
//      in sorted order);
//   3. a member of root/dir.zip whose name, without any folder inside the archive, equals
//      `file` ignoring letter case (of several, the first in sorted order).
// Only regular files count: a directory or a FIFO by that name is passed over, and looking
// never blocks. Each archive is opened once, when a file is first looked for in it, and stays
// open until the object goes, however many of its members are read.
class KeptFiles {
public:
    // `give_up`, when given, is asked at every read from an archive; once it says yes, the
    // reading stops and the file is `abandoned`, as is every later one from that archive.
    explicit KeptFiles(const char *root, bool (*give_up)() = nullptr);
    // Several roots, searched in order: each file comes from the first root that has it, as
    // it would from that root alone. A root that does not exist has nothing.
    explicit KeptFiles(std::vector<std::string> roots, bool (*give_up)() = nullptr);
    ~KeptFiles();
    KeptFiles(const KeptFiles &) = delete;
    KeptFiles &operator=(const KeptFiles &) = delete;

    // A loose file gives its first `limit` bytes (fewer when it is shorter); an archive member
    // is read whole and checked against its CRC first, then cut to `limit`.
    FileContents read(const std::string &path, size_t limit);

    // The whole file, which may be `largest` bytes long: a loose file that is longer is
    // `too_large` and is not read.
    FileContents read_whole(const std::string &path, size_t largest);

    // Whether the file is there and can be read, reading none of it: a loose file is opened and
    // closed; an archive member is found in the archive's directory, and one over
    // max_archive_member makes the archive bad, as reading it would. Nothing goes into `bytes`.
    FileContents probe(const std::string &path);

    struct Archive;

private:
    enum class Reading { head, whole, probe };
    FileContents find(const std::string &path, size_t limit, Reading how);
    FileContents find_in(const std::string &root, const std::string &path, size_t limit, Reading how);
    Archive &archive(const std::string &path);

    std::vector<std::string> roots_;
    bool (*give_up_)();
    std::map<std::string, std::unique_ptr<Archive>> archives_;
};

// One file, as KeptFiles(root).read(path, limit) reads it.
FileContents read_kept_file(const char *root, const std::string &path, size_t limit);

// A name as a message shows it (a file's, an archive member's, an option's value): each control
// character as an escape ("\n", "\x1b", and "\u009b" for the C1 controls), each invisible
// character or one that turns the direction of the text ("\ufeff", "\u200b" to "\u200f",
// "\u2028", "\u2029", "\u202a" to "\u202e", "\u2066" to "\u2069") in the same way, a byte that
// is not UTF-8 as "\xNN", and a name longer than 200 characters cut there with "..." after it.
// A message then stays one line and shows every character it holds, in their order.
std::string name_for_message(std::string_view name);
